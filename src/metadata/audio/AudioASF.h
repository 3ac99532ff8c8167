#pragma once
// The ASF (WMA) header objects that the reader knows (AudioASF.cpp), by their GUIDs in the
// text form that AudioMetaData::ReadGUID builds.

namespace metadata::AudioASF {

inline constexpr const char* kHeaderObject = "75B22630-668E-11CF-A6D9-00AA0062CE6C";
inline constexpr const char* kContentDescription = "75B22633-668E-11CF-A6D9-00AA0062CE6C";
inline constexpr const char* kExtendedContentDescription = "D2D0A440-E307-11D2-97F0-00A0C95EA850";
inline constexpr const char* kHeaderExtension = "5FBF03B5-A92E-11CF-8EE3-00C00C205365";
inline constexpr const char* kMetadataLibrary = "44231C94-9498-49D1-A141-1D134E457054";

// Every object starts with its GUID and its 64-bit size, which counts these 24 bytes.
inline constexpr int kObjectHeaderSize = 24;

} // namespace metadata::AudioASF
