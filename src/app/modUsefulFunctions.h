#pragma once
// Small shared helpers that every subsystem calls: conversions, the date mask, the program's
// folders, the entry into the file copy (fs/FileCopy.h) and the moving of selected list rows. None keeps state
// between calls (the calls a test puts in place aside) and none shows a message. Files and folders are absolute paths; an empty path stands
// for an absent handle.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>
#include <vector>

class QWidget;

namespace modUsefulFunctions {

// A new date holding the current local date and time.
QDateTime Now();

// Reads the leading decimal number of the text (blanks before it allowed, a fraction and an
// exponent too; trailing text ignored), truncates it towards zero and clamps it to the
// 32-bit range. Text without a leading number gives 0.
qint32 cInt(const QString& text);

// True when the whole text, blanks at either end aside, is one decimal number as cInt reads it
// ("12", "-3", "1.5", "2e3"); False for the empty text, "abc" and "12abc".
bool isNumeric(const QString& text);

// True for "true" in any letter case, "1" and "-1"; every other text gives False. Not trimmed.
bool cBool(const QString& text);

// Puts "0" in front of the text until it has at least `width` characters; never shortens
// it. The width is capped at 255.
QString PadZero(const QString& text, qint32 width);
// The number of "0" PadZero puts in front of a text of that length.
qsizetype zerosToPad(qsizetype length, qint32 width);

// Replaces every "YYYY", "MM", "DD", "hh", "mm" and "ss" of the mask, in that order and
// case-sensitively, by the date's year (unpadded), month, day, hour, minute and second (two
// digits at least).
QString formatDate(const QDateTime& date, const QString& mask);

// The date parser. Reads a date written with a Date mask, the reverse of formatDate: "YYYY"
// reads one to four digits, "MM", "DD", "hh", "mm" and "ss" two each, and every other
// character of the mask stands for itself; the mask needs at least one token. Failing that, it
// reads an ISO 8601 date ("2015-02-10") or date and time ("2015-02-10T08:30:00", also with a
// blank for the "T"), nothing before or after. On success the date takes what the text gives, the fields it does not give
// (the time of day of a date alone, the year under a mask without "YYYY") keep the date's own
// values, and the result is true. Otherwise the result is false and the date stays as it was.
bool parseDate(const QString& text, const QString& mask, QDateTime& date);

// The text after the last "." of the item's name; empty when the name holds no "." or no
// item is given.
QString getFileExtension(const QString& path);

// The user's application-data folder (XDG_DATA_HOME).
QString getApplicationData();
// The folder for preference files: the same as getApplicationData.
QString getPreferences();
// The program's folder: the child of the application-data folder named after the program.
// Created when missing; returned whether or not the creation succeeded.
QString getProgramFolder();
// The folder that stands for "the current folder" of the program: the developer tools write
// relative to it and an English help document "HelpEN.xml" may lie in it. It is
// "Developer/Templates/Work" inside the program's folder, so nothing the tools write lands
// outside that folder. Not created here: a writer makes it when it first needs it.
QString getDefaultFolder();

// Per-window button hook; changes nothing in this program.
void AdjustButtons(QWidget* window);

// Flagged rows are a row's text followed by "|||1" (selected) or "|||0" (not selected); the
// flag is the text after the last "|||", so a row text holding "|||" stays whole.
//
// Moves each block of selected rows one place up (towards index 0) or down; the unselected
// row beside a block goes to its other end. A selected row at the edge it moves towards, or
// an edge row without a flag, blocks the whole move: the rows come back unchanged.
QStringList moveArrayItems(const QStringList& rows, bool up);

// The order moveArrayItems gives: entry j is the old index of the row that goes to place j.
// Empty when nothing moves.
std::vector<qsizetype> moveOrder(const QStringList& rows, bool up);

// The row pictures in the order moveArrayItems gives the rows: returned picture j belongs to
// returned row j. The given pictures come back unchanged when nothing moves; a missing
// picture entry moves as an empty one.
template <typename Picture>
QList<Picture> moveArrayPictureItems(const QStringList& rows, bool up, const QList<Picture>& pictures)
{
    const std::vector<qsizetype> order = moveOrder(rows, up);
    if (order.empty())
        return pictures;
    QList<Picture> moved;
    moved.reserve(static_cast<qsizetype>(order.size()));
    for (qsizetype from : order)
        moved.append(pictures.value(from));
    return moved;
}

// Copies the source file to the destination, a new file, and tells whether the copy is complete:
// True when the destination then exists with the source's length. The file copy of the file
// system layer does the work (fs::copyFile), and its failure leaves nothing behind.
bool CopyFileToBinary(const QString& source, const QString& destination);

} // namespace modUsefulFunctions
