#pragma once

// The drawings behind the bundle's pictures. Every glyph draws into a 32 × 32 unit box;
// the caller scales the painter to the picture's size. `small` asks for the simpler,
// bolder form that stays readable at 16 pixels.

#include <QColor>

class QPainter;

namespace Glyphs {

// One palette for every picture, so the toolbar, the menus and the lists match.
namespace Palette {
inline const QColor ink{0x3c, 0x46, 0x50};
inline const QColor paper{0xff, 0xff, 0xff};
inline const QColor fold{0xd5, 0xdd, 0xe6};
inline const QColor textLine{0x93, 0xb2, 0xe0};
inline const QColor blue{0x2f, 0x6f, 0xd6};
inline const QColor blueDark{0x1d, 0x4f, 0xa8};
inline const QColor blueLight{0xdc, 0xe8, 0xfa};
inline const QColor green{0x2e, 0x9e, 0x4f};
inline const QColor red{0xd9, 0x44, 0x3a};
inline const QColor amber{0xf4, 0xb6, 0x3f};
inline const QColor amberDark{0xd8, 0x92, 0x1f};
inline const QColor orange{0xf0, 0x8a, 0x24};
inline const QColor grey{0x6b, 0x78, 0x86};
inline const QColor purple{0x7a, 0x5b, 0xd0};
inline const QColor teal{0x1f, 0x9f, 0xc4};
inline const QColor pink{0xe0, 0x44, 0x6a};
}

void addFile(QPainter &p, bool small);       // a page with a green plus
void addFolder(QPainter &p, bool small);     // a folder with a green plus
void search(QPainter &p, bool small);        // a magnifying glass
void clearFiles(QPainter &p, bool small);    // a page with a red cross
void test(QPainter &p, bool small);          // a flask with green liquid
void renameMark(QPainter &p, bool small);        // the program's own mark: a name field with a caret
void preferences(QPainter &p, bool small);   // a gear
void website(QPainter &p, bool small);       // a globe
void copyPages(QPainter &p, bool small);     // two pages, one over the other
void quit(QPainter &p, bool small);          // a power sign
void undo(QPainter &p, bool small);          // an arrow turning back
void eraser(QPainter &p, bool small);         // an eraser
void selectAll(QPainter &p, bool small);     // a dashed selection frame
void languages(QPainter &p, bool small);     // two speech bubbles
void information(QPainter &p, bool small);   // "i" in a blue disc
void help(QPainter &p, bool small);          // "?" in a purple disc
void file(QPainter &p, bool small);          // a plain page
void folder(QPainter &p, bool small);        // a plain folder
void success(QPainter &p, bool small);       // a check mark in a green disc
void failure(QPainter &p, bool small);       // a cross in a red disc
void moveUp(QPainter &p, bool small);
void moveDown(QPainter &p, bool small);
void trash(QPainter &p, bool small);         // a bin, for removing the selected rows
void socialRate(QPainter &p, bool small);    // a star
void socialTweet(QPainter &p, bool small);   // a speech bubble
void socialFollow(QPainter &p, bool small);  // a person with a plus
void socialLike(QPainter &p, bool small);    // a heart
void socialFriends(QPainter &p, bool small); // two people
void calendarArrow(QPainter &p, bool left);  // the calendar's month arrow, in a 12 × 12 box

} // namespace Glyphs
