#pragma once
// What a window shows of an answer from the network (the connection test's log and its viewer):
// at most the answer's first 256 KiB, a line longer than 4,096 characters cut there and going
// on in the next line, then a line that says how many of the answer's bytes are not shown. An
// answer may be as long as the HTTP client lets it be (16 MiB) and may be one line; Qt lays out
// a line in time that grows with the square of its length, so an answer shown whole froze the
// window for minutes. Only what is shown is bounded: what a fetch returns and what is stored
// stay whole.

#include <QByteArrayView>
#include <QString>

namespace AnswerDisplay {

constexpr qsizetype kShownBytes = 256 * 1024;
constexpr qsizetype kShownLineLength = 4096;

struct Shown {
    QString text;             // the part shown; its lines end as the answer's do
    qint64 bytesNotShown = 0; // the answer's bytes past the part
    // The length of the part in the answer's own text (its bytes read as UTF-8): the part's
    // text without the line ends put in to cut long lines. The part is the answer's text up to
    // there, so a window that shows the answer from elsewhere (a page file) can show the same.
    qsizetype characters = 0;
    // The part holds a run of kShownLineLength characters or more with no blank, space, tab or
    // line end in it (a cut line of letters, say).
    bool longRun = false;
};

// The part of an answer that a window shows. head: the answer's first bytes, UTF-8, at least
// its first kShownBytes when it is longer (bytes past those are not looked at); totalBytes: the
// length of the whole answer. The part never ends inside a character: a character that the
// byte bound would cut is left out whole. A character is counted by its UTF-8 lead byte, so a
// byte that is not UTF-8 counts as one.
Shown shownPart(QByteArrayView head, qint64 totalBytes);

// A part bounded already (the first bytes of a page file that hold an answer's part) laid out
// as shownPart lays out its part: nothing is left out, long lines are cut; bytesNotShown is the
// answer's count, as given.
Shown shownLines(QByteArrayView part, qint64 bytesNotShown);

// The line shown after a part when bytes are not shown: the caption of MSG_PROXY06, ": " and
// the count in decimal.
QString notShownLine(qint64 bytesNotShown);

} // namespace AnswerDisplay
