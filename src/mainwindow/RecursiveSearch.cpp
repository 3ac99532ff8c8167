#include "mainwindow/RecursiveSearch.h"

#include "engine/NameText.h"
#include "platform/Threads.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace modUsefulFunctions {
namespace {

QStringList cutList(const QString& patterns)
{
    if (patterns.contains(QLatin1Char(' ')))
        return patterns.split(QLatin1Char(' '));
    if (patterns.contains(QLatin1Char(',')))
        return patterns.split(QLatin1Char(','));
    return {patterns};
}

// The pieces of a pattern that take part in the test, as they stand (not trimmed).
QStringList nonBlankPieces(const QString& pattern)
{
    QStringList pieces;
    for (const QString& piece : pattern.split(QLatin1Char('*')))
        if (!piece.trimmed().isEmpty())
            pieces << piece;
    return pieces;
}

const QString kEverything = QStringLiteral("*.*");

// Include: the pieces occur in order; each later piece is looked for from one character after
// where the previous one was found, so neighbouring pieces may overlap.
bool includes(const QString& path, const QString& pattern)
{
    if (pattern == kEverything)
        return true;
    const QStringList pieces = nonBlankPieces(pattern);
    if (pieces.isEmpty())
        return false;
    qsizetype from = 0;
    for (const QString& piece : pieces) {
        const qsizetype at = path.indexOf(piece, from, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        from = at + 1;
    }
    return true;
}

struct Entry {
    QByteArray name;
    bool folder = false;
};

// The entries of a folder, "." and ".." left out, in byte order of their names; the type is
// that of the entry itself (a link to a folder is no folder). False when the folder cannot be
// read.
bool readFolder(const QByteArray& folder, std::vector<Entry>& entries)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.constData()), closedir);
    if (!dir)
        return false;
    while (const dirent* e = readdir(dir.get())) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = fstatat(dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                       && S_ISDIR(st.st_mode);
        }
        entries.push_back({name, isFolder});
        // A folder may hold a hundred thousand entries: the user interface gets its turns
        // while they are read too.
        platform::YieldToNextThread();
    }
    platform::sortYielding(entries, [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

// The walk on the folder's own bytes. faithful: every name on the way here survives as text,
// so the text path names exactly this folder.
void searchFolder(const QByteArray& native, const QString& text, bool faithful, const QString& include,
                  const QString& exclude, bool admitHidden)
{
    platform::YieldToNextThread();
    std::vector<Entry> entries;
    if (!readFolder(native, entries))
        ++mUnreadableFolders;
    mRecursiveItemCount = qint32(std::min<qint64>(INT32_MAX, qint64(mRecursiveItemCount) + qint64(entries.size())));
    const QByteArray nativePrefix = native.endsWith('/') ? native : native + '/';
    const QString prefix = text.endsWith(QLatin1Char('/')) ? text : text + QLatin1Char('/');
    for (const Entry& entry : entries) {
        const bool hidden = entry.name.startsWith('.');
        if (admitHidden || !hidden) {
            const QString path = prefix + QFile::decodeName(entry.name);
            const bool pathFaithful = faithful && engine::bytesSurviveAsText(entry.name);
            if (entry.folder) {
                searchFolder(nativePrefix + entry.name, path, pathFaithful, include, exclude, false);
            } else if (matchPathPattern(path, include, true) && matchPathPattern(path, exclude, false)) {
                // The entry has just been read from its folder, which answers ExistsUNC for
                // it; asking the disk again would cost two calls per file for nothing.
                if (pathFaithful)
                    mFileSearch << path;
                else
                    ++mNamesLeftOut;
            }
        }
        platform::YieldToNextThread();
    }
}

} // namespace

bool matchPathPattern(const QString& path, const QString& patterns, bool include)
{
    if (patterns.isEmpty())
        return true;
    const QStringList list = cutList(patterns);
    if (include) {
        return std::any_of(list.cbegin(), list.cend(),
                           [&path](const QString& p) { return includes(path, p); });
    }
    bool decidedBefore = false; // an earlier pattern had a piece that takes part
    for (const QString& pattern : list) {
        if (pattern == kEverything)
            return false;
        const QStringList pieces = nonBlankPieces(pattern);
        if (pieces.isEmpty()) {
            // A pattern of stars or blanks excludes everything only while no earlier pattern
            // had a real piece ("*", or a list text that begins with a blank).
            if (!decidedBefore)
                return false;
            continue;
        }
        decidedBefore = true;
        for (const QString& piece : pieces)
            if (path.contains(piece, Qt::CaseInsensitive))
                return false;
    }
    return true;
}

bool ExistsUNC(const QString& item)
{
    if (item.isEmpty())
        return false;
    struct stat st {};
    return lstat(QFile::encodeName(item).constData(), &st) == 0;
}

bool matchFilePattern(const QString& item, const QString& patterns, bool include)
{
    if (!ExistsUNC(item))
        return false;
    return matchPathPattern(item, patterns, include);
}

bool RecursiveSearch(const QString& folder, const QString& include, const QString& exclude,
                     bool admitHidden)
{
    searchFolder(QFile::encodeName(folder), folder, true, include, exclude, admitHidden);
    return true;
}

} // namespace modUsefulFunctions
