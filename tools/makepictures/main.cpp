// Draws every picture of the program's bundle into one folder, under the names the
// program loads them by, and the program's icon for the desktop at each size of the icon
// theme, under icons/hicolor/. Run it by hand and commit what it writes under resources/:
//
//   makepictures <folder> [--sheet <contact-sheet.png>]
//
// The contact sheet shows every picture at its own size and enlarged, the masked tool
// icons as the toolbar shows them (through the program's own mask rule), for looking over a
// change at a glance.

#include "Glyphs.h"
#include "platform/Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <functional>
#include <vector>

namespace {

using Draw = std::function<void(QPainter &, bool)>;

struct Picture
{
    QString file;
    QString maskFile; // empty: the picture carries its own transparency
    int size;
    Draw draw;
};

// Sizes: 32 for the toolbar, 16 for menus, list rows and the 16 × 16 social and about
// canvases, 20 for the icons of the 28 × 28 picture buttons.
const std::vector<Picture> &pictures()
{
    using namespace Glyphs;
    static const std::vector<Picture> table = {
        // toolbar: opaque pictures whose masks give them their shape
        {"v_1_06091.png", "v_1_0609Mask.png", 32, addFile},
        {"v_1_0201.png", "v_1_0201Mask.png", 32, addFolder},
        {"v_1_0106.png", "v_1_0106Mask.png", 32, search},
        {"v_1_06081.png", "v_1_0608Mask.png", 32, clearFiles},
        {"v_1_0507.png", "v_1_0507Mask.png", 32, test},
        {"zorvane32.png", {}, 32, renameMark},
        {"v_1_0908.png", "v_1_0908Mask.png", 32, preferences},
        {"v_1_0308.png", "v_1_0308Mask1.png", 32, website},
        // menus
        {"v_1_0610.png", {}, 16, copyPages},
        {"v_1_0907.png", {}, 16, quit},
        {"v_1_0709.png", {}, 16, undo},
        {"v_1_0608.png", {}, 16, clearFiles},
        {"v_1_0609.png", {}, 16, addFile},
        {"v_1_0809.png", {}, 16, eraser},
        {"v_1_0904.png", {}, 16, selectAll},
        {"v_1_02011.png", {}, 16, addFolder},
        {"v_1_01061.png", {}, 16, search},
        {"v_1_05071.png", {}, 16, test},
        {"zorvane16.png", {}, 16, renameMark},
        {"v_1_0413.png", {}, 16, languages},
        {"Symbol-Information.png", {}, 16, information},
        {"Symbol-Help.png", {}, 16, help},
        // list rows and picture buttons
        {"v_1_0603.png", {}, 16, file},
        {"v_1_0203.png", {}, 16, folder},
        {"v_1_0906.png", {}, 16, success},
        {"v_1_09071.png", {}, 16, failure},
        {"v_1_0901.png", {}, 20, moveUp},
        {"v_1_0902.png", {}, 20, moveDown},
        {"v_1_09072.png", {}, 20, trash},
        // social
        {"SocialRate.png", {}, 16, socialRate},
        {"SocialTweet.png", {}, 16, socialTweet},
        {"SocialFollow.png", {}, 16, socialFollow},
        {"SocialLike.png", {}, 16, socialLike},
        {"SocialFriends.png", {}, 16, socialFriends},
    };
    return table;
}

// The desktop shows the program's icon from 16 pixels in a panel to 256 in a software centre:
// each size is drawn for itself, the smallest in the mark's bolder form.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QString iconFile(int size)
{
    return QStringLiteral("icons/hicolor/%1x%1/apps/" ZV_APP_ID ".png").arg(size);
}

const QString splashFile = QStringLiteral("programsplash.jpg");
const QString bannerFile = QStringLiteral("programbanner.jpg");
const QString calendarFiles[2] = {QStringLiteral("gct_leftarrow.png"), QStringLiteral("gct_rightarrow.png")};

QImage blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage renderGlyph(int size, const Draw &draw)
{
    QImage image = blank(QSize(size, size));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    draw(p, size <= 20);
    return image;
}

struct Masked
{
    QImage picture;
    QImage mask;
};

// Splits a drawing with transparency into an opaque picture and its mask (black shows,
// white hides). Edge pixels keep their full colour in the picture, so the mask's grey
// alone decides how much of them shows; hidden pixels are white.
Masked splitMask(const QImage &drawn)
{
    const QImage argb = drawn.convertToFormat(QImage::Format_ARGB32);
    Masked out{QImage(argb.size(), QImage::Format_RGB32), QImage(argb.size(), QImage::Format_Grayscale8)};
    for (int y = 0; y < argb.height(); ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        auto *picture = reinterpret_cast<QRgb *>(out.picture.scanLine(y));
        uchar *mask = out.mask.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const int alpha = qAlpha(src[x]);
            picture[x] = alpha == 0 ? qRgb(255, 255, 255) : (src[x] | 0xff000000u);
            mask[x] = uchar(255 - alpha);
        }
    }
    return out;
}

// The calendar takes its arrow and the arrow's mask side by side from one file.
QImage calendarArrowFile(bool left)
{
    QImage drawn = blank(QSize(12, 12));
    {
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        Glyphs::calendarArrow(p, left);
    }
    const Masked parts = splitMask(drawn);
    QImage file(24, 12, QImage::Format_RGB32);
    QPainter p(&file);
    p.drawImage(0, 0, parts.picture);
    p.drawImage(12, 0, parts.mask.convertToFormat(QImage::Format_RGB32));
    return file;
}

QFont font(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A rounded field with a file name in it, as in the program's lists.
void namePill(QPainter &p, const QRectF &box, const QString &name, const QColor &text)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(box, 8, 8);
    p.setPen(text);
    p.setFont(font(14, false));
    p.drawText(box, Qt::AlignCenter, name);
}

QImage splash()
{
    using namespace Glyphs::Palette;
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0, blue);
    sky.setColorAt(1, QColor(0x16, 0x3b, 0x80));
    p.fillRect(image.rect(), sky);

    // a faint halo behind the mark
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 16));
    p.drawEllipse(QPointF(108, 114), 96, 96);
    p.setBrush(QColor(255, 255, 255, 12));
    p.drawEllipse(QPointF(108, 114), 70, 70);

    // the mark is as blue as the sky behind it: a soft shadow lifts it off
    for (int spread = 6; spread >= 1; --spread) {
        p.setBrush(QColor(0, 20, 60, 10));
        p.drawRoundedRect(QRectF(52 + 3.5 - spread, 58 + 6.5 - spread, 105 + 2 * spread, 105 + 2 * spread),
                          24 + spread, 24 + spread);
    }

    p.save();
    p.translate(52, 58);
    p.scale(112 / 32.0, 112 / 32.0);
    Glyphs::renameMark(p, false);
    p.restore();

    p.setPen(Qt::white);
    p.setFont(font(52, true));
    p.drawText(QRectF(186, 62, 280, 66), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quendrel"));
    p.setPen(QColor(0xcf, 0xe0, 0xfa));
    p.setFont(font(18, false));
    p.drawText(QRectF(190, 128, 280, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Batch file renamer"));

    const QRectF before(52, 232, 156, 34);
    const QRectF after(272, 232, 156, 34);
    namePill(p, before, QStringLiteral("IMG_4021.JPG"), grey);
    namePill(p, after, QStringLiteral("Holiday 001.jpg"), blueDark);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(222, 249), QPointF(256, 249));
    p.drawPolyline(QPolygonF{QPointF(248, 241), QPointF(257, 249), QPointF(248, 257)});
    return image;
}

// The banner lies behind a black title written from its left edge, so its left part
// stays light and plain and the drawing sits at the right.
QImage banner()
{
    using namespace Glyphs::Palette;
    QImage image(501, 73, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient wash(0, 0, 501, 0);
    wash.setColorAt(0, Qt::white);
    wash.setColorAt(0.55, QColor(0xf4, 0xf8, 0xfe));
    wash.setColorAt(1, blueLight);
    p.fillRect(image.rect(), wash);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x6f, 0xd6, 22));
    p.drawEllipse(QPointF(470, 36), 70, 70);
    p.setBrush(QColor(0x2f, 0x6f, 0xd6, 30));
    p.drawEllipse(QPointF(470, 36), 46, 46);

    p.save();
    p.translate(438, 13);
    p.scale(44 / 32.0, 44 / 32.0);
    Glyphs::renameMark(p, false);
    p.restore();

    p.fillRect(QRect(0, 70, 501, 3), blue);
    return image;
}

bool save(const QImage &image, const QDir &dir, const QString &name, QTextStream &err)
{
    const bool jpeg = name.endsWith(QLatin1String(".jpg"));
    if (image.save(dir.filePath(name), jpeg ? "JPG" : "PNG", jpeg ? 92 : -1))
        return true;
    err << "cannot write " << dir.filePath(name) << '\n';
    return false;
}

QImage checkerboard(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    for (int y = 0; y < size.height(); y += 8)
        for (int x = 0; x < size.width(); x += 8)
            p.fillRect(x, y, 8, 8, ((x + y) / 8) % 2 ? QColor(0xee, 0xee, 0xee) : QColor(0xd0, 0xd0, 0xd0));
    return image;
}

// Every picture as the program shows it (masks applied), at its own size and enlarged.
QImage contactSheet(const QDir &dir)
{
    QStringList names;
    for (const Picture &pic : pictures())
        names << pic.file;
    names << calendarFiles[0] << calendarFiles[1];

    const int cellW = 150, cellH = 130, columns = 6;
    const int rows = int((names.size() + columns - 1) / columns);
    const int extraH = 340 + 90 + 270;
    QImage sheet(columns * cellW, rows * cellH + extraH, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setFont(font(10, false));

    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        QImage shown(dir.filePath(name));
        for (const Picture &pic : pictures())
            if (pic.file == name && !pic.maskFile.isEmpty())
                shown = platform::applyMask(shown, QImage(dir.filePath(pic.maskFile)));
        if (name.startsWith(QLatin1String("gct_")))
            shown = platform::combineHalves(shown);

        const QPoint origin((i % columns) * cellW, (i / columns) * cellH);
        const QImage big = shown.scaled(shown.size() * (shown.width() <= 16 ? 4 : 3));
        p.drawImage(origin + QPoint(8, 8), checkerboard(big.size()));
        p.drawImage(origin + QPoint(8, 8), big);
        p.fillRect(QRect(origin + QPoint(108, 8), QSize(36, 36)), QColor(0xef, 0xf0, 0xf2));
        p.drawImage(origin + QPoint(110, 10), shown);
        p.fillRect(QRect(origin + QPoint(108, 50), QSize(36, 36)), QColor(0x3a, 0x3f, 0x46));
        p.drawImage(origin + QPoint(110, 52), shown);
        p.setPen(Qt::black);
        p.drawText(QRect(origin + QPoint(4, 112), QSize(cellW - 8, 16)), Qt::AlignLeft, name);
    }
    const int top = rows * cellH;
    p.drawImage(0, top, QImage(dir.filePath(splashFile)));
    const QImage bannerImage(dir.filePath(bannerFile));
    p.drawImage(0, top + 340, bannerImage);
    p.setFont(font(20, false));
    p.setPen(Qt::black);
    p.drawText(QRect(20, top + 340, 461, 73), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quendrel"));
    // the desktop icon at each of its sizes, side by side
    int x = 8;
    for (const int size : kIconSizes) {
        p.drawImage(x, top + 430, QImage(dir.filePath(iconFile(size))));
        x += size + 8;
    }
    return sheet;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || (args.size() != 1 && (args.size() != 3 || args.at(1) != QLatin1String("--sheet")))) {
        err << "usage: makepictures <folder> [--sheet <contact-sheet.png>]\n";
        return 2;
    }
    QDir dir(args.at(0));
    if (!dir.mkpath(QStringLiteral("."))) {
        err << "cannot create " << args.at(0) << '\n';
        return 1;
    }

    bool ok = true;
    for (const Picture &pic : pictures()) {
        const QImage drawn = renderGlyph(pic.size, pic.draw);
        if (pic.maskFile.isEmpty()) {
            ok &= save(drawn.convertToFormat(QImage::Format_ARGB32), dir, pic.file, err);
            continue;
        }
        const Masked parts = splitMask(drawn);
        ok &= save(parts.picture, dir, pic.file, err);
        ok &= save(parts.mask, dir, pic.maskFile, err);
    }
    for (const int size : kIconSizes) {
        const QString file = iconFile(size);
        if (!dir.mkpath(QFileInfo(dir.filePath(file)).path())) {
            err << "cannot create the folder of " << dir.filePath(file) << '\n';
            ok = false;
            continue;
        }
        ok &= save(renderGlyph(size, Glyphs::renameMark).convertToFormat(QImage::Format_ARGB32), dir, file, err);
    }
    ok &= save(calendarArrowFile(true), dir, calendarFiles[0], err);
    ok &= save(calendarArrowFile(false), dir, calendarFiles[1], err);
    ok &= save(splash(), dir, splashFile, err);
    ok &= save(banner(), dir, bannerFile, err);

    if (ok && args.size() == 3)
        ok &= contactSheet(dir).save(args.at(2));
    return ok ? 0 : 1;
}
