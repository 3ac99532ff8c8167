#pragma once
// The chunk ids that the AIFF and WAV walks (AudioChunks.cpp) act on; ids compare ignoring the
// case of letters (FourCC.h).

#include "metadata/audio/FourCC.h"

namespace metadata::AudioChunks {

inline constexpr quint32 kID3 = FourCC::of("ID3 ");
inline constexpr quint32 kComments = FourCC::of("COMT");
inline constexpr quint32 kName = FourCC::of("NAME");
inline constexpr quint32 kAuthor = FourCC::of("AUTH");
inline constexpr quint32 kCopyright = FourCC::of("(c) ");
inline constexpr quint32 kAnnotation = FourCC::of("ANNO");

// A chunk header: 4-byte id and 32-bit size (signed and big-endian in AIFF, unsigned and
// little-endian in WAV).
inline constexpr int kChunkHeaderSize = 8;

} // namespace metadata::AudioChunks
