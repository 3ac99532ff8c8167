#include "engine/RunItem.h"

#include "fs/CallSeams.h"
#include "fs/VolumeKind.h"
#include "mainwindow/FileRow.h"
#include "platform/Threads.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

fs::CallSeam<EntryLookCall>& entryLookSeam()
{
    static fs::CallSeam<EntryLookCall> seam;
    return seam;
}

// Where a test put a call, it is told of the look about to be made.
void tellOfLook(const QString& path)
{
    if (const auto told = entryLookSeam().current())
        (*told)(path);
}

// The look itself, by the whole path, on the thread it is called on.
std::optional<struct statx> statByPath(const QString& path, unsigned int mask)
{
    struct statx st {};
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, mask, &st) != 0)
        return std::nullopt;
    return st;
}

std::optional<struct statx> statEntry(const QString& path, unsigned int mask)
{
    // A look may wait for a volume that stalls: it is made on a system thread, the run's worker
    // parked meanwhile, so that neither the window nor its Stop waits with it.
    return fs::offTheWindow([&] {
        tellOfLook(path);
        return statByPath(path, mask);
    });
}

QDateTime localDate(const struct statx_timestamp& stamp)
{
    return QDateTime::fromSecsSinceEpoch(stamp.tv_sec);
}

// Folds repeated "/" and drops a trailing one. False when the path has a "." or ".." part:
// then the text's last part would not be the entry's own name, nor the text before it the
// entry's folder.
bool tidyPath(QString& path)
{
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return !(path.contains(QLatin1String("/./")) || path.contains(QLatin1String("/../"))
             || path.endsWith(QLatin1String("/.")) || path.endsWith(QLatin1String("/..")));
}

// Whether tidyPath could change or refuse the path: it has a "/" followed by "/" or ".", or
// ends with a "/". A path as the file list writes it has none, and is read through once.
bool mayNeedTidying(const QString& path)
{
    const QChar* text = path.constData();
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != u'/')
            continue;
        if (i + 1 == size)
            return size > 1;
        if (text[i + 1] == u'/' || text[i + 1] == u'.')
            return true;
    }
    return false;
}

std::optional<RunItem> resolveWith(const QString& rowPath, EntryLookup* lookup)
{
    // A text that does not come back from its bytes (a NUL, a lone surrogate) would have the
    // run look up, and act on, another item than the one its row shows.
    if (!rowPath.startsWith(QLatin1Char('/')) || !filerow::textSurvivesAsBytes(rowPath))
        return std::nullopt;
    QString path = rowPath;
    if (mayNeedTidying(path) && !tidyPath(path))
        return std::nullopt;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const std::optional<struct statx> st = lookup ? lookup->stat(path, slash, STATX_TYPE) : statEntry(path, STATX_TYPE);
    if (!st)
        return std::nullopt;
    RunItem item;
    item.path = path;
    item.isFolder = S_ISDIR(st->stx_mode);
    item.name = path.mid(slash + 1);
    if (path.size() > 1)
        item.folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    return item;
}

} // namespace

EntryLookup::~EntryLookup()
{
    forget();
}

void EntryLookup::forget()
{
    for (Handle& handle : handles_) {
        if (handle.fd >= 0)
            ::close(handle.fd);
        handle = Handle();
    }
}

void EntryLookup::forgetWithin(const QString& path)
{
    for (Handle& handle : handles_) {
        const bool within = handle.folder.startsWith(path)
                            && (handle.folder.size() == path.size() || handle.folder.at(path.size()) == u'/');
        if (!within)
            continue;
        if (handle.fd >= 0)
            ::close(handle.fd);
        handle = Handle();
    }
}

void EntryLookup::forgetAfterASwitch()
{
    if (switches_ != platform::switchCount()) {
        forget();
        switches_ = platform::switchCount();
    }
}

int EntryLookup::handleOf(QStringView folder)
{
    if (handles_[0].folder != folder)
        std::swap(handles_[0], handles_[1]);
    if (handles_[0].folder == folder && handles_[0].fd >= 0)
        return handles_[0].fd;
    // The handle least used of late makes room.
    if (handles_[0].fd >= 0)
        ::close(handles_[0].fd);
    handles_[0].folder = folder.toString();
    handles_[0].fd = ::open(QFile::encodeName(handles_[0].folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    handles_[0].ownDisk = handles_[0].fd >= 0 && fs::VolumeKind::of(handles_[0].fd).onOwnDisk();
    return handles_[0].fd;
}

bool EntryLookup::onOwnDisk(QStringView folder) const
{
    for (const Handle& handle : handles_)
        if (handle.fd >= 0 && handle.folder == folder)
            return handle.ownDisk;
    return false;
}

std::optional<struct statx> EntryLookup::stat(const QString& path, unsigned int mask)
{
    return stat(path, path.lastIndexOf(QLatin1Char('/')), mask);
}

std::optional<struct statx> EntryLookup::stat(const QString& path, qsizetype slash, unsigned int mask)
{
    // The root, and a name right under it, gain nothing from a handle.
    if (slash <= 0 || slash + 1 >= path.size())
        return statEntry(path, mask);
    // Whether the handles may still be trusted is told by the worker's own count of switches,
    // read on the worker; the opening of a handle and the look, which may each wait for a
    // stalled volume, go to a system thread together, while the worker is parked and touches
    // nothing of this lookup. A park for a long look is a switch: the handles of a folder that
    // stalled are opened again at the next look.
    return within(QStringView(path).left(slash), [&] { return statThroughHandle(path, slash, mask); });
}

std::optional<struct statx> EntryLookup::statThroughHandle(const QString& path, qsizetype slash, unsigned int mask)
{
    tellOfLook(path);
    const int fd = handleOf(QStringView(path).left(slash));
    if (fd < 0)
        return statByPath(path, mask);
    const QStringView name = QStringView(path).mid(slash + 1);
    // The name as QFile::encodeName writes it; a name of ASCII characters alone, as most are,
    // is copied byte for byte without the general encoder, which costs more than the look-up.
    char ascii[256];
    QByteArray encoded;
    const char* bytes = ascii;
    qsizetype copied = 0;
    if (name.size() < qsizetype(sizeof ascii))
        for (; copied < name.size() && name[copied].unicode() - 1u < 0x7Fu; ++copied)
            ascii[copied] = char(name[copied].unicode());
    if (copied == name.size()) {
        ascii[copied] = '\0';
    } else {
        encoded = name.toLocal8Bit();
        bytes = encoded.constData();
    }
    struct statx st {};
    if (statx(fd, bytes, AT_SYMLINK_NOFOLLOW, mask, &st) != 0)
        return std::nullopt;
    return st;
}

std::optional<RunItem> resolveItem(const QString& path)
{
    return resolveWith(path, nullptr);
}

std::optional<RunItem> resolveItem(const QString& path, EntryLookup& lookup)
{
    return resolveWith(path, &lookup);
}

void setEntryLookCall(EntryLookCall call)
{
    entryLookSeam().set(std::move(call));
}

void tellOfEntryLook(const QString& path)
{
    tellOfLook(path);
}

WorkingName splitItemName(const RunItem& item)
{
    WorkingName working;
    splitItemName(item, working);
    return working;
}

void splitItemName(const RunItem& item, WorkingName& working)
{
    const auto assign = [](QString& to, QStringView text) {
        // resize keeps the room a string has (and makes a string of its own of one shared).
        to.resize(text.size());
        if (!text.isEmpty())
            std::copy(text.begin(), text.end(), to.data());
    };
    const QStringView name(item.name);
    // The extension is the text after the name's last ".", when there is any.
    const qsizetype dot = item.isFolder ? -1 : name.lastIndexOf(u'.');
    if (dot < 0 || dot + 1 == name.size()) {
        assign(working.name, name);
        assign(working.extension, {});
    } else {
        assign(working.name, name.left(dot));
        assign(working.extension, name.sliced(dot + 1));
    }
}

namespace {

QDateTime creationDate(const std::optional<struct statx>& st)
{
    if (!st)
        return {};
    return localDate((st->stx_mask & STATX_BTIME) ? st->stx_btime : st->stx_mtime);
}

QDateTime modificationDate(const std::optional<struct statx>& st)
{
    return st ? localDate(st->stx_mtime) : QDateTime();
}

} // namespace

QDateTime itemCreationDate(const QString& path)
{
    return creationDate(statEntry(path, STATX_BTIME | STATX_MTIME));
}

QDateTime itemModificationDate(const QString& path)
{
    return modificationDate(statEntry(path, STATX_MTIME));
}

QDateTime itemCreationDate(const QString& path, EntryLookup& lookup)
{
    return creationDate(lookup.stat(path, STATX_BTIME | STATX_MTIME));
}

QDateTime itemModificationDate(const QString& path, EntryLookup& lookup)
{
    return modificationDate(lookup.stat(path, STATX_MTIME));
}

} // namespace engine
