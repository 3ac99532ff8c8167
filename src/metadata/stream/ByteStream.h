#pragma once
// The file byte stream that the photo and audio readers and the ID3 writer work through.
//
// Reads are buffered and never fail on their own: a number read at or past the end gives 0
// (and moves the position to the end), a byte string read gives the bytes that remain,
// possibly none. A read the system refuses (an input/output error of a failing disk or of a
// FUSE volume's program) reads as the end of the file does, so the walks end as they end at a
// file cut short, but the stream keeps the first such error (readError()): a reader's caller
// tells it, rather than taking what was read for the file's whole content. The byte order is switched per stream; every multi-byte read and write
// follows it. Positions and lengths are 64-bit, and no bound worked out from them overflows,
// also in a sparse file as long as a length can be. The stream never allocates more than the
// bytes that remain in the file, whatever count a caller asks for.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

#include <sys/types.h>

class QIODevice;

namespace metadata {

// Bytes read from a file as text: UTF-8 when they are valid UTF-8, else Latin-1 (one character
// per byte), so names built from tags are not garbled. Every character stays, embedded NULs and
// an initial byte-order mark included. The photo and the audio reader both take their byte
// strings this way. The bytes are checked before they are decoded, so the text is made once.
QString textFromBytes(QByteArrayView bytes);

// UTF-16 read from a file as text, two bytes to a unit in the given byte order; an odd last
// byte is left out. A surrogate that is not the first half of a pair followed by its second
// half becomes U+FFFD: a text holding one has no bytes of its own, so a name made from it
// would be written to disk as another name than the one shown. Every reader that takes
// UTF-16 from a file takes it through here.
QString textFromUtf16(QByteArrayView bytes, bool littleEndian);

// The call that reads a file's bytes for every ByteStream, in place of the system's pread (same
// arguments and result), for tests that make a read fail as a failing disk does; an empty call
// puts the system's back. Set it while no stream reads.
using ReadCall = std::function<ssize_t(int descriptor, void* into, size_t count, off_t offset)>;
void setReadCall(ReadCall call);

class ByteStream {
public:
    // An empty stream (length 0); isOpen() is false.
    ByteStream();
    // Reads bytes held in memory.
    explicit ByteStream(QByteArray data);
    ~ByteStream();
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // Opens a file read-only (or read-write). Returns nullptr when it cannot be opened or is
    // not a regular file.
    static std::unique_ptr<ByteStream> openRead(const QString& path);
    // The same for a file named by the bytes of its path, which need not be text (a name given
    // on a command line).
    static std::unique_ptr<ByteStream> openRead(const QByteArray& nativePath);
    static std::unique_ptr<ByteStream> openReadWrite(const QString& path);
    // Reads the bytes of source from its position up to end (within its current length) as
    // they stand for when unsynchronised: a zero byte that follows an FF byte was put there by
    // the writer and is left out ("FF 00 00" reads "FF 00"). The stretch is undone piece by
    // piece as the reading goes, from the source's read buffer, so no copy of it is made, and
    // only as far as the reading goes: a walk that only goes forward undoes each byte of it once,
    // and a move back starts again from where the last read began, or from the stretch's start.
    // How many bytes the stretch stands for is known once the undoing has reached its end: until
    // then length() is the stretch's own length, which the bytes it stands for never exceed, and
    // a read past them reads as at the end of a file (a number 0, a byte string what remains),
    // after which length() and eof() tell where they end. Passing bytes over undoes them
    // (passingOverReads). A pass that undoes more than EntryTurns::kBytesPerTurn bytes offers the
    // other threads turns (Yield.h) on the way, and throws what a turn throws. source must outlive
    // the stream; its own position is not moved, but its read buffer may be.
    static std::unique_ptr<ByteStream> resynchronised(ByteStream& source, qint64 end);

    bool isOpen() const { return open_; }
    void close();

    bool littleEndian = false;

    qint64 position() const { return pos_; }
    void setPosition(qint64 pos);          // clamped to 0 .. length()
    qint64 length() const { return length_; }
    qint64 remaining() const { return length_ - pos_; }
    bool eof() const { return pos_ >= length_; }
    void skip(qint64 count) { setPosition(pos_ + qMax<qint64>(0, qMin(count, remaining()))); }
    // True where the bytes a reading passes over are read all the same, as in a resynchronised
    // stream, which must undo every byte before a position to know which byte stands there.
    bool passingOverReads() const { return resync_ != nullptr; }

    quint8 readUInt8();
    quint16 readUInt16();
    quint32 readUInt32();
    quint64 readUInt64();
    qint8 readInt8() { return static_cast<qint8>(readUInt8()); }
    qint16 readInt16() { return static_cast<qint16>(readUInt16()); }
    qint32 readInt32() { return static_cast<qint32>(readUInt32()); }
    qint64 readInt64() { return static_cast<qint64>(readUInt64()); }
    float readSingle();
    double readDouble();
    // Up to count bytes; fewer (possibly none) at the end of the stream.
    QByteArray read(qint64 count);

    // Writing (streams opened read-write, or in memory). Returns false on any failure; the
    // stream's error() then tells why. Writes go straight to the device at the position.
    bool write(const QByteArray& bytes);
    bool writeUInt8(quint8 v);
    bool writeUInt16(quint16 v);
    bool writeUInt32(quint32 v);
    bool flush();
    // Cuts or extends the file to the given length.
    bool resize(qint64 length);
    QString error() const { return error_; }
    // The error number of the first read of the file that the system refused, or 0. A
    // resynchronised stream tells its source's.
    int readError() const { return resync_ ? resync_->source->readError() : readError_; }

    // The most bytes the stream has taken from its file (or from its memory) in one read, over
    // its life: a stream read piece by piece never takes more than a read buffer at once.
    qint64 largestRead() const { return largestRead_; }
    // The bytes the stream has taken from its file over its life, each time it took them, and
    // how many reads of the file took them. A stream of bytes in memory counts the bytes its
    // reads take from there (and makes no reads of a file); a resynchronised stream takes its
    // bytes through its source, and tells the source's count.
    qint64 bytesRead() const { return resync_ ? resync_->source->bytesRead() : bytesRead_; }
    qint64 fileReads() const { return fileReads_; }

    // The bytes of an in-memory stream (after writes).
    const QByteArray& memory() const { return memory_; }

    // Holds the stream to the bytes before end while it lives, so a nested structure (a chunk,
    // an atom, a tag) is read only within its parent: length(), remaining() and eof() speak of
    // that end, and reads and positions stop there. end is clamped to the current position and
    // the current end, so windows nest; each gives back the end it found when it closes.
    class Window {
    public:
        Window(ByteStream& stream, qint64 end);
        ~Window();
        Window(const Window&) = delete;
        Window& operator=(const Window&) = delete;

    private:
        ByteStream& stream_;
        qint64 outerLength_;
    };

private:
    static std::unique_ptr<ByteStream> openFile(const QString& path, int mode);
    // The bytes from pos on, as a read buffer (or the memory) holds them: at least need of them
    // where the stream has them, available telling how many follow the pointer; null when there
    // are none. Where neither buffer holds them, one is refilled around them, as far as the way
    // the reading goes makes worth it (the kinds of step below).
    const char* bytesAt(qint64 pos, qint64 need, qint64* available);
    // As bytesAt, but only what the memory or a read buffer holds already: null, and nothing
    // read, where neither holds need bytes from pos.
    const char* heldBytes(qint64 pos, qint64 need, qint64* available);
    // Forgets what the read buffers hold (the file has been written).
    void dropBuffers();
    // Reads count bytes at pos into into; the bytes read, or -1 when the device refused.
    qint64 readAt(qint64 pos, char* into, qint64 count);
    void noteRead(qint64 count) { largestRead_ = qMax(largestRead_, count); }
    void tookFromMemory(qint64 count)
    {
        noteRead(count);
        bytesRead_ += count;
    }
    quint64 readNumber(int size);
    bool writeNumber(quint64 v, int size);

    // A stream opened read-only reads through a file descriptor; one opened for writing, through
    // a QFile; a resynchronised one, through its source.
    int fd_ = -1;
    std::unique_ptr<QIODevice> device_;
    QByteArray memory_;
    bool inMemory_ = false;
    bool open_ = false;
    qint64 pos_ = 0;
    qint64 length_ = 0;
    // The length outside every Window.
    qint64 fileLength_ = 0;
    // Two read buffers, so that a walk that goes back and forth between a directory and the
    // values or blocks it points to far away keeps the directory's bytes in one while the other
    // follows the far reads.
    enum class Direction { Either, Forward, Back };
    struct ReadBuffer {
        QByteArray bytes; // size bytes of the file from start (the array may be larger)
        qint64 start = 0;
        qint64 size = 0;
        // The bytes the last read it served asked for: where the reading it follows stands.
        qint64 lastRead = 0;
        qint64 lastReadEnd = 0;
        // Which way its last refill followed the reading (Either after a jump).
        Direction grew = Direction::Either;
        bool holds(qint64 pos, qint64 count) const { return pos >= start && count <= start + size - pos; }
    };
    ReadBuffer buffers_[2];
    int lastUsed_ = 0;
    // How often the read buffers have been refilled.
    qint64 refills_ = 0;
    // What a refill takes: size bytes of the file from start into buffer, following the reading
    // in the direction grew.
    struct Refill {
        int buffer;
        qint64 start;
        qint64 size;
        Direction grew;
    };
    // The kinds of step the reading takes to bytes that no buffer holds; each states its cost
    // where it is defined.
    Refill nextRefill(qint64 pos, qint64 need) const;
    Refill followingTheReading(qint64 pos, qint64 need) const;
    // The first byte a refill may read: the stream gives the bytes from there on without
    // starting again from its first byte.
    qint64 rereadableFrom() const;
    int continuedBuffer(qint64 pos, Direction* way) const;
    bool passingOverPays() const;
    Refill readingOn(int buffer, qint64 pos) const;
    Refill steppingBack(int buffer, qint64 pos, qint64 need) const;
    Refill jump(qint64 pos) const;
    int leastRecentlyUsed() const;
    bool takesWholeFile() const;
    // Refills as planned; the buffer, or null when it does not hold pos after all (the file ends
    // before it, or the device refused).
    ReadBuffer* refill(const Refill& plan, qint64 pos, qint64 need);
    // The bytes of buffer from pos on, for a read of need bytes, which marks where the reading
    // that buffer follows now stands.
    static const char* served(ReadBuffer& buffer, qint64 pos, qint64 need, qint64* available);
    QString error_;
    int readError_ = 0;
    qint64 largestRead_ = 0;
    qint64 bytesRead_ = 0;
    qint64 fileReads_ = 0;

    // Where a resynchronised stream stands in its source: the source byte at raw is the next one
    // to undo, and it gives the stream's byte at pos unless it is a zero byte after an FF.
    struct Cursor {
        qint64 raw = 0;
        qint64 pos = 0;
        bool afterFF = false;
    };
    struct Resynchronising {
        ByteStream* source = nullptr;
        qint64 rawEnd = 0;
        Cursor start;
        Cursor at;
        // Where the last read began: a read of the bytes behind the cursor starts again from
        // here, not from the stretch's start, and no refill reads before it (rereadableFrom).
        Cursor lastRead;
    };
    std::unique_ptr<Resynchronising> resync_;
    // Undoes source bytes from the resynchronising cursor on (from where the last read began, or
    // the stretch's start, when pos lies behind it), passing over the stream's bytes before pos
    // and writing up to count of them from pos into into; the bytes written. Where it reaches the
    // stretch's end, the stream's length becomes the bytes the stretch stands for.
    qint64 resynchronise(qint64 pos, char* into, qint64 count);
};

} // namespace metadata
