#include "engine/TargetChecks.h"

#include "fs/NoReplaceRename.h"
#include "fs/SystemThreadCall.h"
#include "lang/modLanguages.h"
#include "mainwindow/FileRow.h"

#include <QFile>
#include <QStringBuilder>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace engine {
namespace {

constexpr qsizetype kLongestName = 255; // characters, and bytes on disk (NAME_MAX)

QString childPath(const QString& folder, const QString& name)
{
    // Built in one allocation (QStringBuilder): this runs for every item.
    return folder.endsWith(QLatin1Char('/')) ? QString(folder % name) : QString(folder % QLatin1Char('/') % name);
}

QString lastPart(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString captionOf(const char* key)
{
    return modLanguages::getCaption(QString::fromLatin1(key));
}

// Compared as canonical paths, so a save folder reached through a link inside the source is
// caught as well. The target itself does not exist yet (an earlier check saw to that): its
// folder is resolved and its name put after it.
bool folderGoesWithinItself(const Target& target, const RunItem& item, const TargetProbes& probes)
{
    const QString folder = probes.canonical(target.folder);
    return !folder.isEmpty() && isFolderWithin(childPath(folder, target.name), probes.canonical(item.path));
}

} // namespace

TargetProbes diskProbes(EntryLookup* lookup)
{
    // Each probe that reaches the disk may wait for a volume that stalls: where a worker asks,
    // it is made on a system thread, the worker parked meanwhile (fs::offTheWindow), so that
    // neither the window nor its Stop waits with it. With a lookup, a look in a folder that it
    // knows to be on this machine's own disks is made right here (EntryLookup::within).
    TargetProbes probes;
    probes.exists = [lookup](const QString& path) {
        if (lookup)
            return lookup->stat(path, STATX_TYPE).has_value();
        return fs::offTheWindow([&path] {
            struct stat st {};
            return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        });
    };
    probes.isFolder = [lookup](const QString& path) {
        const auto look = [&path] {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        };
        return lookup ? lookup->within(path, look) : fs::offTheWindow(look);
    };
    probes.isItself = [](const QString& source, const QString& target) {
        return fs::offTheWindow([&] {
            return fs::takenByItself(AT_FDCWD, QFile::encodeName(source).constData(), AT_FDCWD,
                                     QFile::encodeName(target).constData());
        });
    };
    probes.canonical = [](const QString& path) {
        return fs::offTheWindow([&path] {
            char resolved[PATH_MAX];
            if (!::realpath(QFile::encodeName(path).constData(), resolved))
                return QString();
            return QFile::decodeName(resolved);
        });
    };
    return probes;
}

QString targetName(const WorkingName& working, bool isFolder)
{
    if (isFolder || working.extension.isEmpty())
        return working.name;
    return working.name % QLatin1Char('.') % working.extension;
}

bool childNameFormable(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && filerow::textSurvivesAsBytes(name);
}

bool breaksNameRule(const QString& name)
{
    // A UTF-16 unit takes at most three bytes on disk (a pair four), so a short name needs
    // no encoding to know that it fits.
    return name.startsWith(QLatin1Char('.')) || name.size() > kLongestName
           || (name.size() > kLongestName / 3 && QFile::encodeName(name).size() > kLongestName);
}

bool isFolderWithin(const QString& target, const QString& source)
{
    if (target.isEmpty() || source.isEmpty() || target == source)
        return false;
    const QString inside = source.endsWith(QLatin1Char('/')) ? source : source + QLatin1Char('/');
    return target.startsWith(inside);
}

Target checkTarget(const RunItem& item, const WorkingName& working, const TargetOptions& options,
                   const TargetProbes& probes, const QString& shown)
{
    Target target;
    // A save folder that has gone since it was chosen is no save location either: results
    // could not go there.
    if (!options.originalLocation
        && (options.saveFolder.isEmpty() || !probes.isFolder(options.saveFolder))) {
        target.check = TargetCheck::SaveLocationMissing;
        return target;
    }
    target.folder = options.originalLocation ? item.folder : options.saveFolder;
    target.name = targetName(working, item.isFolder);

    // An item without a folder ("/") has no place for a child either.
    const bool illegalName = target.folder.isEmpty() || !childNameFormable(target.name);
    if (illegalName)
        target.path = target.folder.isEmpty() ? item.path : target.folder;
    else
        target.path = childPath(target.folder, target.name);
    const bool badName = breaksNameRule(illegalName ? lastPart(target.path) : target.name);

    if (!shown.isEmpty() && target.path != shown)
        target.check = TargetCheck::DiffersFromTest;
    else if (badName)
        target.check = TargetCheck::BadName;
    else if (illegalName)
        target.check = TargetCheck::IllegalName;
    else if (probes.exists(target.path)
             && !(options.deleteOriginals && probes.isItself && probes.isItself(item.path, target.path)))
        target.check = TargetCheck::Exists;
    else if (probes.isDupe(target.path))
        target.check = TargetCheck::Duplicate;
    else if (item.isFolder && folderGoesWithinItself(target, item, probes))
        target.check = TargetCheck::FolderWithinItself;
    return target;
}

QString successRowText(const Target& target, bool originalLocation)
{
    return originalLocation ? target.name : target.path;
}

QString errorRowText(const Target& target)
{
    const QString error = captionOf("MSG_RENAME0") + QStringLiteral(": ");
    switch (target.check) {
    case TargetCheck::SaveLocationMissing:
        return error + captionOf("MSG_RENAME12");
    case TargetCheck::FolderWithinItself:
        return error + QStringLiteral("Cannot move folder within itself - ") + target.path;
    case TargetCheck::DiffersFromTest:
        return error + QStringLiteral("Name differs from the last Test - ") + target.path;
    case TargetCheck::BadName:
        return error + captionOf("MSG_RENAME16") + QStringLiteral(" - ") + target.path;
    case TargetCheck::IllegalName:
        return error + captionOf("MSG_RENAME13") + QStringLiteral(" - ") + target.path;
    case TargetCheck::Exists:
        return error + captionOf("MSG_RENAME3") + QStringLiteral(" - ") + target.path;
    case TargetCheck::Duplicate:
        return error + captionOf("MSG_RENAME4") + QStringLiteral(" - ") + target.path;
    case TargetCheck::Passed:
        break;
    }
    return {};
}

} // namespace engine
