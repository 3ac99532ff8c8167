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
inline constexpr quint32 kData = FourCC::of("data");
inline constexpr quint32 kDs64 = FourCC::of("ds64");

// The forms of a WAV file: "RIFF", and for a file over 4 GiB "RF64" or "BW64", whose long
// chunks write kSizeInDs64 as their size and the true size in the ds64 chunk.
inline constexpr quint32 kRiff = FourCC::of("RIFF");
inline constexpr quint32 kRf64 = FourCC::of("RF64");
inline constexpr quint32 kBw64 = FourCC::of("BW64");
inline constexpr quint32 kSizeInDs64 = 0xFFFFFFFF;
// A row of a ds64 chunk's table: a chunk id and its 64-bit size.
inline constexpr int kDs64RowSize = 12;

// A chunk header: 4-byte id and unsigned 32-bit size (big-endian in AIFF, little-endian in WAV).
inline constexpr int kChunkHeaderSize = 8;

} // namespace metadata::AudioChunks
