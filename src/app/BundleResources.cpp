/*
 * Serves the program's bundled pictures and texts from the resources folder, loading each on its
 * first request and caching it in one process-wide store. Pictures and texts are named by enum
 * items whose positions index both the file tables and the cache arrays. A picture with a mask
 * item is combined with that mask once, and the combined result is what gets cached. The folder
 * comes from an override when one is set, else from the executable's location; setting the
 * override empties both caches, so the next requests load from the new folder.
 */
#include "app/BundleResources.h"

#include "platform/Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringDecoder>

#include <array>

namespace bundle {
namespace {

// Items in the order of kPictures: the two are matched only by position, so an item added, removed
// or moved here must change that table at the same position; Count sizes both arrays.
enum class Picture {
    v_1_06091, v_1_0201, v_1_0106, v_1_06081, v_1_0507, zorvane32, v_1_0908, v_1_03081,
    v_1_0609Mask, v_1_0201Mask, v_1_0106Mask, v_1_0608Mask, v_1_0507Mask, v_1_0908Mask,
    v_1_0308Mask1,
    v_1_0610, v_1_0907, v_1_0709, v_1_0608, v_1_0609, v_1_0809, v_1_0904, v_1_02011, v_1_01061,
    v_1_05071, zorvane16, v_1_0413, SymbolInformation, SymbolHelp,
    programsplash, programbanner, imgFile, imgFolder, imgCheck, imgX, v_1_0901, v_1_0902,
    v_1_09071, gct_leftarrow, gct_rightarrow,
    SocialRate, SocialTweet, SocialFollow, SocialLike, SocialFriends,
    Count
};

// Marks a table entry whose picture is used just as loaded.
constexpr int kNoMask = -1;

struct PictureItem {
    const char* file;
    int mask; // index of the mask item, or kNoMask
};

// Index of an item into kPictures and the picture cache.
constexpr int idx(Picture p) { return static_cast<int>(p); }

// File names differ from item names in several places (imgX reads v_1_09071.png while the
// item v_1_09071 reads v_1_09072.png, v_1_03081 reads v_1_0308.png): keep them as listed.
constexpr std::array<PictureItem, idx(Picture::Count)> kPictures = {{
    {"v_1_06091.png", idx(Picture::v_1_0609Mask)},
    {"v_1_0201.png", idx(Picture::v_1_0201Mask)},
    {"v_1_0106.png", idx(Picture::v_1_0106Mask)},
    {"v_1_06081.png", idx(Picture::v_1_0608Mask)},
    {"v_1_0507.png", idx(Picture::v_1_0507Mask)},
    {"zorvane32.png", kNoMask},
    {"v_1_0908.png", idx(Picture::v_1_0908Mask)},
    {"v_1_0308.png", idx(Picture::v_1_0308Mask1)},
    {"v_1_0609Mask.png", kNoMask},
    {"v_1_0201Mask.png", kNoMask},
    {"v_1_0106Mask.png", kNoMask},
    {"v_1_0608Mask.png", kNoMask},
    {"v_1_0507Mask.png", kNoMask},
    {"v_1_0908Mask.png", kNoMask},
    {"v_1_0308Mask1.png", kNoMask},
    {"v_1_0610.png", kNoMask},
    {"v_1_0907.png", kNoMask},
    {"v_1_0709.png", kNoMask},
    {"v_1_0608.png", kNoMask},
    {"v_1_0609.png", kNoMask},
    {"v_1_0809.png", kNoMask},
    {"v_1_0904.png", kNoMask},
    {"v_1_02011.png", kNoMask},
    {"v_1_01061.png", kNoMask},
    {"v_1_05071.png", kNoMask},
    {"zorvane16.png", kNoMask},
    {"v_1_0413.png", kNoMask},
    {"Symbol-Information.png", kNoMask},
    {"Symbol-Help.png", kNoMask},
    {"programsplash.jpg", kNoMask},
    {"programbanner.jpg", kNoMask},
    {"v_1_0603.png", kNoMask},
    {"v_1_0203.png", kNoMask},
    {"v_1_0906.png", kNoMask},
    {"v_1_09071.png", kNoMask},
    {"v_1_0901.png", kNoMask},
    {"v_1_0902.png", kNoMask},
    {"v_1_09072.png", kNoMask},
    {"gct_leftarrow.png", kNoMask},
    {"gct_rightarrow.png", kNoMask},
    {"SocialRate.png", kNoMask},
    {"SocialTweet.png", kNoMask},
    {"SocialFollow.png", kNoMask},
    {"SocialLike.png", kNoMask},
    {"SocialFriends.png", kNoMask},
}};

// As with Picture, each item indexes kTexts and the text cache by position, so the two must list
// the same order.
enum class Text { installagreement, LocalizationLocal, LocalizationGlobal, HelpEN, Count };

constexpr std::array<const char*, static_cast<int>(Text::Count)> kTexts = {
    "installagreement.txt", "Localization.txt", "LocalizationGlobal.txt", "helpEN.txt"};

// read records that the file was tried, even when nothing was found, so an empty text is not a
// reason to try again.
struct TextCache {
    QString text;
    bool read = false;
};

// folderOverride, when not empty, replaces the folder worked out from the executable.
struct Caches {
    std::array<QPixmap, idx(Picture::Count)> pictures;
    std::array<TextCache, static_cast<int>(Text::Count)> texts;
    QString folderOverride;
};

// The cached pictures live until the process ends: they are never released, and a pixmap must
// not be destroyed after the application object, so the caches are deliberately not freed.
Caches& caches()
{
    static Caches* c = new Caches;
    return *c;
}

// Returns the cached pixmap when there is one; otherwise loads the file, applies its mask and
// caches the result. A missing folder or a file that gives no picture returns an empty pixmap and
// caches nothing, so the next call tries again.
QPixmap picture(Picture item)
{
    QPixmap& cached = caches().pictures[idx(item)];
    if (!cached.isNull())
        return cached;
    const QString folder = resourcesFolder();
    if (folder.isEmpty())
        return {};
    const PictureItem& entry = kPictures[idx(item)];
    QPixmap loaded(QDir(folder).filePath(QString::fromLatin1(entry.file)));
    if (loaded.isNull())
        return {};
    if (entry.mask != kNoMask) {
        // A mask item that gives no picture leaves the icon as it is.
        const QPixmap mask = picture(static_cast<Picture>(entry.mask));
        if (!mask.isNull())
            loaded = QPixmap::fromImage(platform::applyMask(loaded.toImage(), mask.toImage()));
    }
    cached = loaded;
    return cached;
}

// Returns the file's text decoded as UTF-8, cached for the run: once tried, a file that was
// missing or unreadable keeps giving an empty text until setResourcesFolder clears the cache. A
// text asked for before the application object exists is likewise marked read and stays empty.
QString text(Text item)
{
    TextCache& cached = caches().texts[static_cast<int>(item)];
    if (cached.read)
        return cached.text;
    // Marked read before anything is read: the file is tried once per run, whatever happens.
    cached.read = true;
    const QString folder = resourcesFolder();
    if (folder.isEmpty())
        return {};
    QFile file(QDir(folder).filePath(QString::fromLatin1(kTexts[static_cast<int>(item)])));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // As stored: a byte-order mark stays in the text, so a copy written back is byte-equal.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    cached.text = decoder(file.readAll());
    return cached.text;
}

// Frees the cached string but leaves it marked read, so a later request returns an empty text
// without reading the file again.
void release(Text item)
{
    caches().texts[static_cast<int>(item)].text.clear();
}

} // namespace

// Chooses, in order, the override, then the installed layout beside the executable, then the build
// layout; empty before the application object exists, because the executable's folder is unknown
// then.
QString resourcesFolder()
{
    if (!caches().folderOverride.isEmpty())
        return caches().folderOverride;
    if (!QCoreApplication::instance())
        return {};
    const QString exeFolder = QCoreApplication::applicationDirPath();
    if (exeFolder.isEmpty())
        return {};
    // An installed program (bin/zorvane) keeps them in share/zorvane, the build folder
    // (build/bin/zorvane) in build/Resources.
    const QString installed = QDir::cleanPath(exeFolder + QStringLiteral("/" ZV_RESOURCES_FROM_BIN));
    // Only an existing folder counts as the installed layout; the build folder is returned without
    // checking that it exists.
    if (QFileInfo(installed).isDir())
        return installed;
    return QDir::cleanPath(exeFolder + QStringLiteral("/../Resources"));
}

// Resets every cached picture and text, read marks included, before the new folder takes effect;
// an empty folder turns the override off and goes back to the executable's location.
void setResourcesFolder(const QString& folder)
{
    Caches& c = caches();
    c.pictures = {};
    c.texts = {};
    c.folderOverride = folder;
}

// One accessor per picture item, each loading and caching through picture().
QPixmap v_1_06091() { return picture(Picture::v_1_06091); }
QPixmap v_1_0201() { return picture(Picture::v_1_0201); }
QPixmap v_1_0106() { return picture(Picture::v_1_0106); }
QPixmap v_1_06081() { return picture(Picture::v_1_06081); }
QPixmap v_1_0507() { return picture(Picture::v_1_0507); }
QPixmap zorvane32() { return picture(Picture::zorvane32); }
QPixmap v_1_0908() { return picture(Picture::v_1_0908); }
QPixmap v_1_03081() { return picture(Picture::v_1_03081); }
QPixmap v_1_0609Mask() { return picture(Picture::v_1_0609Mask); }
QPixmap v_1_0201Mask() { return picture(Picture::v_1_0201Mask); }
QPixmap v_1_0106Mask() { return picture(Picture::v_1_0106Mask); }
QPixmap v_1_0608Mask() { return picture(Picture::v_1_0608Mask); }
QPixmap v_1_0507Mask() { return picture(Picture::v_1_0507Mask); }
QPixmap v_1_0908Mask() { return picture(Picture::v_1_0908Mask); }
QPixmap v_1_0308Mask1() { return picture(Picture::v_1_0308Mask1); }
QPixmap v_1_0610() { return picture(Picture::v_1_0610); }
QPixmap v_1_0907() { return picture(Picture::v_1_0907); }
QPixmap v_1_0709() { return picture(Picture::v_1_0709); }
QPixmap v_1_0608() { return picture(Picture::v_1_0608); }
QPixmap v_1_0609() { return picture(Picture::v_1_0609); }
QPixmap v_1_0809() { return picture(Picture::v_1_0809); }
QPixmap v_1_0904() { return picture(Picture::v_1_0904); }
QPixmap v_1_02011() { return picture(Picture::v_1_02011); }
QPixmap v_1_01061() { return picture(Picture::v_1_01061); }
QPixmap v_1_05071() { return picture(Picture::v_1_05071); }
QPixmap zorvane16() { return picture(Picture::zorvane16); }
QPixmap v_1_0413() { return picture(Picture::v_1_0413); }
QPixmap SymbolInformation() { return picture(Picture::SymbolInformation); }
QPixmap SymbolHelp() { return picture(Picture::SymbolHelp); }
QPixmap programsplash() { return picture(Picture::programsplash); }
QPixmap programbanner() { return picture(Picture::programbanner); }
QPixmap imgFile() { return picture(Picture::imgFile); }
QPixmap imgFolder() { return picture(Picture::imgFolder); }
QPixmap imgCheck() { return picture(Picture::imgCheck); }
QPixmap imgX() { return picture(Picture::imgX); }
QPixmap v_1_0901() { return picture(Picture::v_1_0901); }
QPixmap v_1_0902() { return picture(Picture::v_1_0902); }
QPixmap v_1_09071() { return picture(Picture::v_1_09071); }
QPixmap gct_leftarrow() { return picture(Picture::gct_leftarrow); }
QPixmap gct_rightarrow() { return picture(Picture::gct_rightarrow); }
QPixmap SocialRate() { return picture(Picture::SocialRate); }
QPixmap SocialTweet() { return picture(Picture::SocialTweet); }
QPixmap SocialFollow() { return picture(Picture::SocialFollow); }
QPixmap SocialLike() { return picture(Picture::SocialLike); }
QPixmap SocialFriends() { return picture(Picture::SocialFriends); }

// Each text is read at most once per run through text().
QString installagreement() { return text(Text::installagreement); }
QString LocalizationLocal() { return text(Text::LocalizationLocal); }
QString LocalizationGlobal() { return text(Text::LocalizationGlobal); }
QString HelpEN() { return text(Text::HelpEN); }

// Called at the program's end by App::run; each frees only its own text's string.
void releaseInstallagreement() { release(Text::installagreement); }
void releaseLocalizationLocal() { release(Text::LocalizationLocal); }
void releaseLocalizationGlobal() { release(Text::LocalizationGlobal); }
void releaseHelpEN() { release(Text::HelpEN); }

} // namespace bundle
