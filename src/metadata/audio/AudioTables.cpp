/*
 * Builds the genre and picture-type lookup maps from two fixed text arrays, with each array index
 * becoming its map key. Each accessor fills its map on the first call and returns that same map on
 * every later call. Callers get a const reference, so the tables are only read once they are
 * built.
 */
#include "metadata/audio/AudioTables.h"

#include <array>

namespace metadata::AudioTables {
namespace {

// Spelled letter for letter as the program has always shown them ("Psychadelic" included).
constexpr std::array<const char*, 126> kGenres = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American",
    "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk",
    "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic",
    "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour",
    "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A capella",
    "Euro-House", "Dance Hall"};

// The ID3v2 standard's texts, except that type 1 reads "file icon" alone.
constexpr std::array<const char*, 21> kPictureTypes = {
    "Other",
    "file icon",
    "Other file icon",
    "Cover (front)",
    "Cover (back)",
    "Leaflet page",
    "Media (e.g. lable side of CD)",
    "Lead artist/lead performer/soloist",
    "Artist/performer",
    "Conductor",
    "Band/Orchestra",
    "Composer",
    "Lyricist/text writer",
    "Recording Location",
    "During recording",
    "During performance",
    "Movie/video screen capture",
    "A bright coloured fish",
    "Illustration",
    "Band/artist logotype",
    "Publisher/Studio logotype"};

// Turns an array of N texts into a map from 0 to N-1. For example, kPictureTypes gives keys 0 to
// 20, and key 3 maps to "Cover (front)". N comes from the array's type, so the loop never reads
// past the end.
template <size_t N>
QMap<qint32, QString> build(const std::array<const char*, N>& texts)
{
    QMap<qint32, QString> table;
    for (size_t i = 0; i < N; ++i)
        table.insert(static_cast<qint32>(i), QString::fromLatin1(texts[i]));
    return table;
}

} // namespace

const QMap<qint32, QString>& genres()
{
    // Built on the first call, with keys 0 to 125. A genre number outside that range is absent
    // from the map, so a lookup by number finds nothing.
    static const QMap<qint32, QString> table = build(kGenres);
    return table;
}

const QMap<qint32, QString>& pictureTypes()
{
    // The same pattern for picture types, with keys 0 to 20.
    static const QMap<qint32, QString> table = build(kPictureTypes);
    return table;
}

} // namespace metadata::AudioTables
