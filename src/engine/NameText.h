#pragma once
// A name's trip between the bytes the disk holds and the text the program shows and acts on.
// An item is acted on through its text, so only a name whose trip is faithful both ways can be
// renamed as the row shows it: every way into the file list, the filter-set loader and the
// run's checks of a row's path and of a target name ask these two.

#include <QByteArrayView>
#include <QString>

namespace engine {

// Whether a name or path given as bytes (read from the disk, carried by a drop, written in a
// filter-set file) comes back as the same bytes after the trip to text, and so can be acted
// on through its text: it is valid UTF-8 and holds no NUL. Bytes that are not valid UTF-8
// become text with U+FFFD in place of the bad ones, and that text names another item, or
// none; a NUL ends the path the system sees, so the text names one item and the system
// another. Every way into the file list, and the filter-set loader, tests with this one
// function, and leaves out what fails it.
bool bytesSurviveAsText(QByteArrayView bytes);
// Whether a text comes back unchanged after the trip to bytes and back, so that the item its
// bytes name is the item it shows: it holds no NUL and no lone surrogate.
bool textSurvivesAsBytes(const QString& text);

} // namespace engine
