#pragma once
// Limits of the MP4/QuickTime atom walk (AudioMP4.cpp), and its table of the atom types it knows.

#include "metadata/stream/ValueText.h"

#include <QString>

namespace metadata::AudioMP4 {

// Containers nest no deeper than this; a deeper one is passed over by its size.
constexpr int kMaxDepth = 32;

// Of an item other than a picture, only its head is read: its numbers stand in its first 22
// bytes, its text from byte 4 or 16 on, of which the cut of a value text needs no more than
// ValueText::kTextBytes.
constexpr qint64 kItemHead = 16 + ValueText::kTextBytes;

// An atom type as the walk names it: the four bytes (the first highest) decoded as Mac Roman, so
// the byte A9 becomes "©" ("©nam").
QString atomName(quint32 type);

// A row of the table of atom types (AudioMP4.cpp).
struct AtomRow;

} // namespace metadata::AudioMP4
