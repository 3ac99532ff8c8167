#pragma once
// Limits and names of the MP4/QuickTime atom walk (AudioMP4.cpp).

#include <QByteArray>
#include <QString>

namespace metadata::AudioMP4 {

// Containers nest no deeper than this; a deeper one is passed over by its size.
constexpr int kMaxDepth = 32;

// An atom type as the walk names it: the four bytes decoded as Mac Roman, so the byte A9
// becomes "©" ("©nam").
QString atomName(const QByteArray& type);

} // namespace metadata::AudioMP4
