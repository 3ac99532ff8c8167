#pragma once
// The chunk ids that the AIFF and WAV walks (AudioChunks.cpp) act on; ids compare ignoring the
// case of letters.

namespace metadata::AudioChunks {

inline constexpr const char* kID3 = "ID3 ";
inline constexpr const char* kComments = "COMT";
inline constexpr const char* kName = "NAME";
inline constexpr const char* kAuthor = "AUTH";
inline constexpr const char* kCopyright = "(c) ";
inline constexpr const char* kAnnotation = "ANNO";

// A chunk header: 4-byte id and signed 32-bit size (big-endian in AIFF, little-endian in WAV).
inline constexpr int kChunkHeaderSize = 8;

} // namespace metadata::AudioChunks
