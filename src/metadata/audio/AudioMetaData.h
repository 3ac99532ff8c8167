#pragma once
// The audio tag reader: one object per audio file. Read() recognises the container (an ID3v2
// tag at the start of the file, an ID3v1 tag at its end, MP4/QuickTime, AIFF, WAV or ASF) and
// fills the text and number fields, the Comments, Lyrics and artwork lists and AllTags, the
// container's own tags by their own ids.
//
// The object model and the read driver live in AudioMetaData.cpp; each container's reading
// code lives in its own source file (AudioID3.cpp, ...). The object is used by one thread; the
// genre and picture-type tables are shared by all objects and only read (AudioTables.h).
// Every list element is a value that may outlive the object.

#include "metadata/audio/AudioASF.h"
#include "metadata/audio/AudioMultiLanguageStringObject.h"
#include "metadata/audio/AudioPictureObject.h"
#include "metadata/audio/AudioTagDictionary.h"
#include "metadata/stream/ByteStream.h"
#include "metadata/stream/ValueText.h"
#include "metadata/stream/Yield.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <deque>
#include <limits>
#include <optional>
#include <utility>

namespace metadata {

namespace AudioID3 {
class FrameKey;
struct FrameRow;
} // namespace AudioID3

namespace AudioMP4 {
struct AtomRow;
} // namespace AudioMP4

class AudioMetaData {
public:
    // Container codes, as MetaDataKind() returns them.
    enum Kind : qint32 { KindNone = 0, KindID3 = 1, KindASF = 2, KindMP4 = 3, KindAIFF = 4,
                         KindWAV = 5 };
    // Read's only error code: no known container was recognised.
    static constexpr qint32 ErrorUnknownContainer = 6;

    // Makes sure the shared tables exist; reads the file when a path is given (with the dump
    // flag off), otherwise reads nothing and leaves AllTags absent.
    explicit AudioMetaData(const QString& path = QString(), bool dumpAllTags = false);

    // Reads the file's tags. Error becomes 0, or 6 when no container is recognised. A missing
    // path or a file that cannot be opened reads nothing and changes nothing else. Every Read
    // that opens its file starts from a clean object, so an object may be reused.
    //
    // Every nested structure (chunk, atom, object, tag, frame) is read only within its parent,
    // and a walk goes on after what it read, so the work grows linearly with the file. Every
    // entry a walk meets (a frame, an atom, an object, an attribute, a chunk, a comment), kept or
    // passed over, is one of the read's kMostEntries entries, and so are the bytes a walk reads
    // only to pass them over (the frames of a tag unsynchronised as a whole, which must be
    // undone to be passed) once the read has passed over as much as its tag holds, at most
    // kMostPassedOver (passOver), so the walks end within a fixed bound whatever length the file
    // claims (a sparse file of zeros holds an empty chunk every 9 bytes, however long); a walk
    // that meets one entry more ends there, with what was read, and cutShort() says so.
    // What a read keeps (frames, items, attributes, comments, pictures) shares one budget: the
    // file's size, at most kKeepCap, plus kKeepAllowance. Each entry is charged what keeping it
    // costs in memory before anything of it is read; an entry that no longer fits is passed over
    // (its header read, nothing else) and not kept. Every text the read makes of a value (a
    // field, a comment, an AllTags text, a picture's description) is cut as every value text of
    // both readers is (ValueText.h): at most ValueText::kLongestText characters and a mark, made
    // from no more bytes than that needs; the bytes of a value (a frame's payload, a picture) stay
    // whole. A value is read once and decoded once: its peak while it is read is what it keeps,
    // and a fixed few hundred kilobytes. Throws what the allocator throws (std::bad_alloc); the
    // callers take that as nothing read.
    void Read(const QString& path, bool dumpAllTags = false);
    // The same for a file named by the bytes of its path, which need not be text (a name given on
    // a command line); the default title is taken from the name decoded.
    void Read(const QByteArray& nativePath, bool dumpAllTags = false);
    // The same over bytes held in memory, with fileName standing for the file's name (the
    // default title comes from it).
    void ReadBytes(const QByteArray& bytes, const QString& fileName, bool dumpAllTags = false);

    // The ID3 tag writer (AudioMetaDataWrite.cpp).
    // WriteTo's codes in Error; 0 also after a False that wrote nothing because the object is
    // no ID3 tag. On every failure the file is left as it was.
    enum WriteError : qint32 {
        WriteErrorNoFile = 1,      // no path, or nothing exists there
        WriteErrorLocked = 2,      // the file is immutable or append-only
        WriteErrorOpen = 3,        // it could not be opened for reading and writing
        WriteErrorNotReadable = 4,
        WriteErrorNotWritable = 5,
        WriteErrorNoAudio = 6,     // no ID3v2 tag, no ID3v1 block and no MPEG frame sync
        WriteErrorWriteFailed = 7, // a write, flush or rename failed, or the file vanished
        WriteErrorTooLarge = 8,    // the tag or one frame does not fit its size field
        WriteErrorPartialRead = 9, // the read passed frames over (its budget): writing would lose them
    };
    // An empty tag object to fill and write: kind 1 with major version 2 and minor version 2, 3
    // or 4 for an ID3v2.2/2.3/2.4 tag, major version 1 for an ID3v1 block. Reads no file.
    AudioMetaData(qint32 kind, qint32 majorVersion, qint32 minorVersion);
    // Writes the object's ID3 tag into the MPEG audio file at path (through a symbolic link to
    // its target). True when a tag was written; otherwise Error tells why (WriteError). Throws
    // std::runtime_error, before anything is written, when the file's old ID3v2 tag declares a
    // size that runs past the end of the file.
    bool WriteTo(const QString& path);

    // "2.3.0" after an ID3v2.3.0 tag, "1.1.0" after an ID3v1 tag, "0.0.0" before any read.
    QString TagVersion() const;
    // "[none]", "ID3", "ASF", "Quicktime/MP4", "AIFF", "WAV"; empty for any other code.
    QString TagType() const;
    qint32 MetaDataKind() const { return IntMetaDataKind; }
    // True when the last Read's walk ended at its bound (the read's entries, see Read) before the
    // end of what the file holds: the results hold what was read up to there, and a file that
    // looks untagged may hold its tags past that point. A file read whole gives false.
    bool cutShort() const { return cutShort_; }
    // How many pictures the last Read met and passed over, whole, because the read's budget (see
    // Read) could no longer keep them: they are in neither artwork nor AllTags.
    qint64 picturesPassedOver() const { return picturesPassedOver_; }

    // The text a tag token takes from the raw tag under key (AllTags): an ID3v2 text or URL
    // frame ("TIT2", "TP1", "WOAR") of an MP3 file or of an AIFF or WAV file's ID3 chunk
    // decoded as its encoding byte says, any other value as AudioTagDictionary::valueText
    // gives it. Empty when AllTags holds no such key.
    QString TagText(const QString& key) const;

    // Decodes UTF-16 text that begins at start (byte-order mark FF FE or FE FF, else
    // little-endian when the first byte is FF and big-endian otherwise) up to the end of the
    // buffer or the first aligned pair FF FF. Big-endian pairs are swapped in place in buffer.
    static QString readUTF16String(QByteArray& buffer, qint32 start);

    // The shared tables: genre number 0..125 to name, picture type 0..20 to description.
    static const QMap<qint32, QString>& Genres();
    static const QMap<qint32, QString>& PictureTypes();

    // The leading decimal number of a text (after blanks, with an optional sign): 0 when the
    // text does not begin with one, fractions truncated, clamped to the 32-bit range.
    static qint32 TextAsNumber(const QString& text);

    QString Album;
    QString Artist;
    QList<AudioMultiLanguageStringObject> Comments;
    QString Genre;
    QString Title;
    qint32 Year = 0;
    qint32 TrackNumber = 0;
    qint32 TAGMajorVersion = 0;
    qint32 TAGMinorVersion = 0;
    qint32 TAGBugVersion = 0;
    QString Composer;
    QString Grouping;
    qint32 DiskNumber = 0;
    qint32 TrackCount = 0;
    qint32 DiskCount = 0;
    QString EncoderUsed;
    // Absent until a Read has opened a file.
    std::optional<AudioTagDictionary> AllTags;
    qint32 Error = 0;
    // The error number of the first read of the file that the system refused (Read), or 0: what
    // was read then ends where the refusal came, and is no whole read of the file.
    int ReadError = 0;
    qint32 FileFlags = 0;
    QString Publisher;
    QString Copyright;
    QList<AudioMultiLanguageStringObject> Lyrics;
    QList<AudioPictureObject> artwork;
    QString ModifiedBy;
    qint32 BeatsPerMInute = 0;
    QString AlbumArtist;
    bool Compilation = false;

private:
    // The tests reach the private decoders through this.
    friend struct AudioMetaDataTestAccess;
    // ... and the writer's tests its encoders and frame set through this.
    friend struct AudioMetaDataWriterTestAccess;

    void readStream(ByteStream& stream, const QString& fileName, bool dumpAllTags);
    void detect(ByteStream& stream);

    // ID3v1 and ID3v2 (AudioID3.cpp).
    void readID3v1(ByteStream& stream);
    void ReadID3Block(ByteStream& stream);
    // The stream is held to the tag (ByteStream::Window): its end is the tag's end.
    void readID3Frames(ByteStream& stream);
    // False when passing the header over ends the walk (passOver).
    bool skipExtendedHeader(ByteStream& stream);
    bool applyID3Frame(const AudioID3::FrameRow* row, const QByteArray& payload);
    // What keeping a frame of the frame table's row (nullptr for an id of no row) with bytes of
    // payload costs (the budget of Read).
    qint64 id3FrameCost(const AudioID3::FrameRow* row, qint64 bytes) const;
    static QString TagDataAsString(const QByteArray& data);
    // TagDataAsString of the encoding byte followed by the bytes of text, without putting them
    // together.
    static QString TagDataAsString(char encoding, QByteArrayView text);
    static qint32 AsInteger(const QByteArray& data);

    // MP4 and QuickTime atoms (AudioMP4.cpp).
    void readMP4(ByteStream& stream);
    void ReadQTAtom(ByteStream& stream, qint64 end, int depth);
    // Applies an item of the atom table's row (nullptr for an item that fills no field) and of
    // the type (its four bytes as read, the first highest). whole is false when payload is only
    // the head of the item (AudioMP4::kItemHead).
    void applyMP4Item(const AudioMP4::AtomRow* item, quint32 type, const QByteArray& payload, bool whole);
    // What keeping an item of the atom table's row (nullptr for an item that fills no field)
    // whose payload of bytes starts at the stream's position costs.
    qint64 mp4ItemCost(ByteStream& stream, const AudioMP4::AtomRow* item, qint64 bytes);

    // ASF header objects (AudioASF.cpp).
    void readASF(ByteStream& stream);
    bool readASFContentDescription(ByteStream& stream, qint64 end);
    bool readASFAttributes(ByteStream& stream, qint64 end, bool metadataLibrary);
    bool readASFHeaderExtension(ByteStream& stream, qint64 end);
    static QVariant readASFValue(ByteStream& stream, quint16 type, qint64 width);
    // Reads length bytes of UTF-16LE; the text is cut as every value text is, and only the bytes
    // of what stays are taken into memory.
    static QString ReadWindowsUTF16String(ByteStream& stream, qint64 length);
    void ProcessASFTag(const QString& name, const QVariant& value);
    // What keeping an attribute costs (the budget of Read), told by the row its name finds in
    // the attribute table (nullptr for a name that fills no field), its value's type and the
    // bytes of both.
    static qint64 asfAttributeCost(const AudioASF::AttributeRow* row, quint16 type, qint64 nameBytes,
                                   qint64 width);
    void readWMPicture(AudioPictureObject& picture, const QByteArray& data);

    // AIFF and WAV chunks (AudioChunks.cpp).
    void readAIFF(ByteStream& stream);
    void readWAV(ByteStream& stream);
    // sizesInDs64: the file is an RF64 or BW64 one, whose ds64 chunk holds the long sizes.
    void walkChunks(ByteStream& stream, bool sizesInDs64);
    // The sizes a ds64 chunk gives: the data chunk's, and those of its table by chunk id (folded
    // as FourCC::folded folds them), each at most the longest a file can be.
    struct Ds64 {
        qint64 dataSize = 0;
        QHash<quint32, qint64> table;
        // The size of a chunk of the id whose size field says to look here; the field itself
        // where the chunk has no size here.
        qint64 sizeOf(quint32 id) const;
    };
    // Reads a ds64 chunk's data, the stream held to it. False when the walk ends there, cut short.
    bool readDs64(ByteStream& stream, Ds64& ds64);
    // The id as FourCC::folded gives it. False when the walk ends there, cut short.
    bool readChunk(ByteStream& stream, quint32 id, bool aiff);

    // Tables.
    static void CreateDictionaries();
    static QString GenreFromID(qint32 id);
    static qint32 GenreID(const QString& genre);

    // Element makers, by the container being read.
    AudioMultiLanguageStringObject createAMLSO(const QByteArray& data) const;
    // Where the description of an ID3 comment or lyrics frame ends (it starts at byte 4) and
    // where its text starts.
    struct CommentLayout {
        qsizetype descriptionEnd;
        qsizetype textStart;
    };
    static CommentLayout commentLayout(const QByteArray& data);
    // createAMLSO of an ID3 comment or lyrics frame of the given layout; its description stays
    // empty unless withDescription.
    AudioMultiLanguageStringObject commentFrame(const QByteArray& data, CommentLayout layout,
                                                bool withDescription) const;
    AudioMultiLanguageStringObject createAMLSO(const QString& text) const;
    // A picture shares the bytes it is made from; its description is charged to the read's
    // budget when it is decoded (its size is known only then) and stays empty when it does not
    // fit.
    AudioPictureObject createPicture(const QByteArray& data);
    void readAPIC(AudioPictureObject& picture, const QByteArray& data);
    void readPIC(AudioPictureObject& picture, const QByteArray& data);

    // A GUID's 16 bytes (a half that the stream ends inside reads as zero), compared as they are
    // stored and shown as AudioASF::Guid::text() gives them; the stream's byte order stays as it
    // was.
    static AudioASF::Guid ReadGUID(ByteStream& stream);
    // The bytes of whole from offset from to its end, sharing whole's memory (no copy): a
    // cover picture is held once, by the payload in AllTags and the picture object alike.
    static QByteArray sharedTail(const QByteArray& whole, qsizetype from);

    // The ID3 tag writer (AudioMetaDataWrite.cpp).
    static double AsSynchSafe(double size);
    QByteArray StringAsTagData(const QString& text) const;
    void UpdateTagInfo(const QString& frameId, const QString& value);
    QByteArray AMLSOAsRAWData(const AudioMultiLanguageStringObject& item) const;
    QByteArray APOasRawData(const AudioPictureObject& picture) const;
    // The frames read, by id in one letter case, each id's frames in file order. A write makes
    // it once, so looking up an id does not walk every frame read.
    struct ID3Frame;
    using FramesReadIndex = QHash<AudioID3::FrameKey, QList<const ID3Frame*>>;
    FramesReadIndex indexFramesRead() const;
    void updateFrameSet(const FramesReadIndex& framesRead);
    void setListEntry(const QString& frameId, const QVariantList& payloads);
    bool buildFrames(const FramesReadIndex& framesRead, QByteArray& frames) const;
    QByteArray id3v2Header(qint64 tagSize) const;
    QByteArray id3v1Block() const;

    // One frame of the last ID3v2 tag read. AllTags keeps one payload per id; the writer needs
    // every frame of an id, and the flags of frames whose body reads only with them
    // (compression, encryption), to write back what the user's file held.
    struct ID3Frame {
        QString id;
        quint16 flags = 0;  // as read, with the unsynchronisation flag cleared
        QByteArray body;    // as written back: unsynchronisation undone, nothing else
        QByteArray payload; // what AllTags got for this frame
    };
    // True when AllTags still holds under id the payload of the last frame of id that was
    // read in the version being written: the frames read there are written back as they were.
    bool keptAsRead(const FramesReadIndex& framesRead, const QString& id) const;
    // A frame read, as a write in TAGMinorVersion puts it back: its body and flags, or nothing
    // when that version cannot carry it.
    std::optional<std::pair<QByteArray, quint16>> carriedOver(const ID3Frame& frame) const;
    // The fields as the frames read set them, for telling which fields a caller changed.
    AudioMetaData fieldsAsRead() const;

    // Diagnostic lines of the dump flag go nowhere; the flag is kept for the callers' sake.
    void Log(const QString&) const {}

    // The budget of what one read keeps (see Read). The cap bounds the memory of a read of any
    // file; the allowance lets a small file keep its few entries. An object that has read no
    // file charges nothing (the writer and the tests make element objects of their own).
    static constexpr qint64 kKeepCap = 64 * 1024 * 1024;
    static constexpr qint64 kKeepAllowance = 256 * 1024;
    // What keeping an entry costs beside each copy of its bytes that stays (as read, a body kept
    // apart for the writer, a text decoded from them at two bytes a character): the records
    // that hold them. Reads of millions of entries take no more resident memory than this says.
    // A byte string or text of its own: its block's header and the allocator's rounding.
    static constexpr qint64 kStringCost = 48;
    // An ID3 frame kept for the writer: its record in framesRead_ and the blocks of its id and
    // payload.
    static constexpr qint64 kFrameRecordCost = sizeof(ID3Frame) + 2 * kStringCost;
    // An AllTags entry: its place in the ordered list, its node in the index (kept at most half
    // full) and its folded key.
    static constexpr qint64 kTagEntryCost = sizeof(std::pair<QString, QVariant>)
                                            + 2 * (sizeof(QString) + sizeof(int)) + kStringCost;
    // A comment, lyrics or picture object in its list, with the blocks of its short strings.
    static constexpr qint64 kListElementCost = qMax(sizeof(AudioMultiLanguageStringObject),
                                                    sizeof(AudioPictureObject))
                                               + 2 * kStringCost;
    // A row of a ds64 table kept: its node in the table's index, kept at most half full.
    static constexpr qint64 kDs64RowCost = 2 * (sizeof(quint32) + sizeof(qint64) + sizeof(void*));
    // Charges cost to the budget; false, charging nothing, when it does not fit: the read then
    // no longer holds everything the file does. A negative cost can only come of a fault in
    // working it out: it is refused like one that does not fit, never taken as a credit.
    bool keep(qint64 cost);
    // What a text of its own costs, decoded from bytes of the file: at most one character a byte,
    // two bytes a character, no more characters than a cut value text holds.
    static qint64 textCost(qint64 bytes) { return kStringCost + 2 * qMin<qint64>(bytes, kLongestValueText); }
    // The most characters a cut value text holds, and its end.
    static constexpr qint64 kLongestValueText = ValueText::kLongestCutText + 1;
    // Charges a text of its own decoded from bytes of the file.
    bool keepText(qint64 bytes) { return keep(textCost(bytes)); }
    // The one step for every entry a read may keep (a frame, an item, an attribute, a comment, a
    // text chunk): once the budget has granted cost, fill reads the entry and makes what keeping
    // it makes, and the stream then stands at end; otherwise nothing of it is kept, and it is
    // passed over (passOver), and counted where it is a picture. False when the walk ends there,
    // cut short.
    template <typename Fill>
    bool keepOrPass(ByteStream& stream, qint64 end, qint64 cost, Fill&& fill, bool picture = false)
    {
        if (!keep(cost)) {
            if (picture)
                ++picturesPassedOver_;
            return passOver(stream, end);
        }
        fill();
        stream.setPosition(end);
        return true;
    }
    // Moves the stream on to end. Where the next read there would read the bytes passed over all
    // the same (ByteStream::passingOverReads: a tag unsynchronised as a whole), they are paid for
    // first: from the read's pass allowance while it lasts, then from the read's entries, one for
    // every kPassedBytesPerEntry bytes, so that no claimed length makes a read's work grow past
    // a fixed bound; false, the stream left where it stands, when they do not fit: the walk ends
    // there, cut short.
    bool passOver(ByteStream& stream, qint64 end);
    qint64 keepBudget_ = std::numeric_limits<qint64>::max();
    // The bytes a read may pass over before its passes are charged to its entries: the bytes its
    // tag unsynchronised as a whole holds in the file (allowUnsynchronisedPasses), at most
    // kMostPassedOver. Undoing a byte takes about a nanosecond and a read walks one such tag, so
    // pictures that the budget does not keep, hundreds of megabytes of them, are passed over and
    // the frames after them read, in a second at most (a tag of FF bytes, each stored with the
    // zero byte after it, is the slowest); only a tag that claims more than a syncsafe size can
    // state pays for the rest of its passes with its entries.
    qint64 passAllowance_ = std::numeric_limits<qint64>::max();
    // The most a read's pass allowance grants: the largest tag a syncsafe size states.
    static constexpr qint64 kMostPassedOver = qint64(256) << 20;
    // Gives the passes over a tag unsynchronised as a whole, of tagBytes in the file, an allowance
    // of the tag's own size, within what the read's allowance has left.
    void allowUnsynchronisedPasses(qint64 tagBytes) { passAllowance_ = qBound<qint64>(0, tagBytes, passAllowance_); }
    // False once a read has passed an entry over for the budget, or ended a walk for the entries.
    bool keptAll_ = true;
    // True once a read has ended a walk for the entries (cutShort).
    bool cutShort_ = false;
    qint64 picturesPassedOver_ = 0;
    // Ends the walk for the entries: the read no longer holds all the file does.
    void cutShortHere()
    {
        keptAll_ = false;
        cutShort_ = true;
    }

    // The entries of one read (see Read): more than twice what the read's budget can keep (an
    // entry kept costs 150 bytes and more), far more than a real file holds, and few enough that
    // a walk of that many entries passed over takes a few tens of milliseconds (20 ms over atom
    // sizes of zero, 40 ms over empty chunks).
    static constexpr qint64 kMostEntries = qint64(1) << 20;
    // What undoing bytes passed over costs, in entries: a byte undone takes about a nanosecond,
    // an entry passed over 20 to 40, so all the read's entries spent on undoing take a few tens
    // of milliseconds as well. The bytes undone to pass over a stretch are at most twice those it
    // stands for (each FF may be followed by a zero byte left out). A pass shorter than this
    // costs nothing beyond the entry it belongs to, as a header read does.
    static constexpr qint64 kPassedBytesPerEntry = 32;
    // Every walk's step to its next entry: charges the entry to the read's entries and offers the
    // other threads a turn where one is due (EntryTurns), by the entries met and the bytes the
    // read has taken of its file so far (ByteStream::bytesRead, which a resynchronised stretch
    // takes from its source). False once the entries are spent: the walk ends there, and the read
    // no longer holds all the file does.
    bool nextEntry(const ByteStream& stream);
    qint64 entriesLeft_ = std::numeric_limits<qint64>::max();
    // The other threads' turns during a read.
    EntryTurns turns_;

    bool DumpAllTags = false;
    qint32 IntMetaDataKind = KindNone;
    // A deque: it grows without moving the frames already read (a tag may hold very many).
    std::deque<ID3Frame> framesRead_;
    // The ID3v2 minor version the frames were read in.
    qint32 framesReadVersion_ = 0;
};

} // namespace metadata
