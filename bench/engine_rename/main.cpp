// The renaming run on disk, next to the tools a user would otherwise reach for, each side on
// fresh files of its own in the same run:
//   1. Rename in place of 100,000 empty files (prefix and counter) next to perl's
//      `file-rename` making the same names. Target: at most 0.6 times its time. Then the
//      floor: the same renames as bare renameat2 calls, alone and after the two look-ups
//      every item's checks need, best of two each.
//   2. Copy mode of 10,000 files of 100 KB, listed one by one and copied into a chosen
//      folder, and the same files as one listed folder (the folder copy), next to `cp -r`;
//      then moved ("Delete originals" ticked: within the one temporary folder, each is renamed
//      and its two folders flushed), listed one by one and as one folder, each after the disk
//      has written out what the set-up left in the page cache.
//   3. A move of one large file (1 GB by default) into another folder (a rename, as above),
//      next to `cp` and `sync FILE`; the window must keep answering meanwhile (target: longest
//      gap at most 100 ms). Moves across file systems, which copy, are bench_engine_move's.
// Every run prints its wall and processor time and the longest gap between two ticks of a
// 10 ms timer on the user-interface thread (target under 50 ms). Then, when strace is
// installed, the system calls per item of `zorvane-run --rename-now` (a run of many items
// less a run of one, so start-up does not count).
//     build/bin/bench_engine_rename [files to rename] [files to copy] [MB of the moved file]

#include "../common/EmptyFiles.h"
#include "../common/GapMeter.h"
#include "../common/PrivateData.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList kRenameRows = {QStringLiteral("Add prefix > pre_"),
                                 QStringLiteral("Add numbers > Start: 1 > Pad: 6 > Increment: 1 > Position: 1")};

// The same names by perl: "pre_" before the name, the counter before the extension.
const QString kPerlRename = QStringLiteral(
    "cd \"$1\" && find . -maxdepth 1 -type f -printf '%f\\0' | sort -z | file-rename -0 -E 's/^/pre_/' "
    "-E 'our $n; $n++; s/(\\.[^.]*)?$/sprintf(\"%06d\",$n).$1/e'");

qint64 timedShell(const QString& script, const QString& argument)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral("bash"), argument});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::printf("bash -c '%s' failed\n", qUtf8Printable(script));
        return -1;
    }
    return clock.elapsed();
}

// Files of the given size, "file000000.jpg" on, in name order.
QStringList makeFiles(const QString& folder, int count, qsizetype size)
{
    if (size == 0)
        return bench::makeEmptyFiles(folder, count);
    QStringList paths;
    const QByteArray bytes(size, 'z');
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/file%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
            return {};
        paths << path;
    }
    return paths;
}

// A file of the given size in MB whose blocks differ, written in blocks of 1 MB.
bool makeLargeFile(const QString& path, int megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < megabytes; ++i) {
        std::fill(block.begin(), block.end(), char(i));
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

// Runs one renaming run over the items and prints what it cost.
qint64 renamingRun(frmMain& window, const QStringList& items, const char* label)
{
    window.lstBefore->DeleteAllRows();
    for (const QString& path : items)
        window.lstBefore->AddRow(path);
    bench::settle();
    const bench::Measured m = bench::measure([&window] {
        window.doRename(true);
        platform::waitUntil([&window] { return window.thrRename->State() != platform::ThreadState::Running; });
    });
    std::printf("%-34s %6lld ms (processor %6lld ms)   longest UI gap %4lld ms\n%-34s \"%s\"\n", label,
                static_cast<long long>(m.ms), static_cast<long long>(m.processorMs),
                static_cast<long long>(m.longestGapMs), "", qUtf8Printable(window.txtStatus->text()));
    return m.ms;
}

// Calls per syscall of `strace -c` written to the file.
QMap<QString, qint64> syscallCounts(const QString& summary)
{
    QMap<QString, qint64> counts;
    QFile file(summary);
    if (!file.open(QIODevice::ReadOnly))
        return counts;
    while (!file.atEnd()) {
        const QStringList fields = QString::fromLatin1(file.readLine()).simplified().split(QLatin1Char(' '));
        // "% time  seconds  usecs/call  calls  [errors]  syscall"
        if (fields.size() < 5 || fields.first().startsWith(QLatin1Char('%')) || fields.first().startsWith(QLatin1Char('-'))
            || fields.last() == QLatin1String("total"))
            continue;
        bool ok = false;
        const qint64 calls = fields.at(3).toLongLong(&ok);
        if (ok)
            counts.insert(fields.last(), calls);
    }
    return counts;
}

QMap<QString, qint64> tracedRun(const QString& runner, const QString& folder, int count, const QStringList& rows,
                                const QString& extra)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QStringList files = bench::makeEmptyFiles(folder, count);
    QByteArray text = rows.join(QLatin1Char('\n')).toUtf8() + '\n';
    for (const QString& path : files)
        text += "FILE=" + QFile::encodeName(path) + '\n';
    text += extra.toUtf8();
    const QString set = folder + QStringLiteral(".act");
    QFile act(set);
    if (!act.open(QIODevice::WriteOnly) || act.write(text) != text.size())
        return {};
    act.close();
    const QString summary = folder + QStringLiteral(".strace");
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral("-o"), summary,
                                             runner, set, QStringLiteral("--rename-now")});
    process.waitForFinished(-1);
    return syscallCounts(summary);
}

void syscallsPerItem(const QString& runner, const QString& scratch, const QString& label, const QString& extra)
{
    constexpr int many = 5000;
    const QMap<QString, qint64> one = tracedRun(runner, scratch + QStringLiteral("/one"), 1, kRenameRows, extra);
    const QMap<QString, qint64> lots = tracedRun(runner, scratch + QStringLiteral("/many"), many, kRenameRows, extra);
    QStringList parts;
    double total = 0;
    for (auto it = lots.cbegin(); it != lots.cend(); ++it) {
        const double perItem = double(it.value() - one.value(it.key())) / double(many - 1);
        if (perItem >= 0.05) {
            parts << QStringLiteral("%1 %2").arg(it.key()).arg(perItem, 0, 'f', 2);
            total += perItem;
        }
    }
    std::printf("system calls per item, %s: %.1f (%s)\n", qUtf8Printable(label), total, qUtf8Printable(parts.join(", ")));
}

// The floor of a rename in place, without the program: the same new names given straight to
// renameat2, alone, and after the two look-ups the checks make of every item (the item must
// be there, its target must not); each twice, in turns, on fresh files. Returns the best time
// with the look-ups, in ms.
qint64 renameFloor(int files)
{
    qint64 best[2] = {-1, -1};
    for (int round = 0; round < 4; ++round) {
        const bool lookUps = round % 2 == 1;
        QTemporaryDir folder;
        const QStringList items = bench::makeEmptyFiles(folder.path(), files);
        if (items.isEmpty())
            return -1;
        QList<QByteArray> from;
        QList<QByteArray> to;
        for (int i = 0; i < items.size(); ++i) {
            const QFileInfo item(items.at(i));
            from << QFile::encodeName(item.filePath());
            to << QFile::encodeName(item.path() + QStringLiteral("/pre_") + item.completeBaseName()
                                    + QStringLiteral("%1.").arg(i + 1, 6, 10, QLatin1Char('0')) + item.suffix());
        }
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < from.size(); ++i) {
            struct statx st {};
            if (lookUps
                && (statx(AT_FDCWD, from.at(i).constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) != 0
                    || statx(AT_FDCWD, to.at(i).constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) == 0))
                return -1;
            if (renameat2(AT_FDCWD, from.at(i).constData(), AT_FDCWD, to.at(i).constData(), RENAME_NOREPLACE) != 0)
                return -1;
        }
        const qint64 ms = clock.elapsed();
        best[lookUps] = best[lookUps] < 0 ? ms : std::min(best[lookUps], ms);
    }
    std::printf("%-34s %6lld ms\n%-34s %6lld ms\n", "floor: renameat2 alone, best", static_cast<long long>(best[0]),
                "floor: 2 look-ups + renameat2, best", static_cast<long long>(best[1]));
    return best[1];
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrivateData home;
    QApplication app(argc, argv);
    const int renameFiles = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int copyFiles = argc > 2 ? std::max(1, atoi(argv[2])) : 10000;
    const int movedMb = argc > 3 ? std::max(1, atoi(argv[3])) : 1024;
    bench::startServices();

    frmMain window;
    window.bAutoTest = false;
    window.show();
    for (const QString& row : kRenameRows)
        window.lstFilters->AddRow(row);

    // 1. Rename in place, in turns with perl, each on fresh files.
    std::printf("1. rename in place of %d empty files; rows: %s\n", renameFiles,
                qUtf8Printable(kRenameRows.join(QStringLiteral(" | "))));
    window.chkSaveFiles->setChecked(true);
    window.chkDelete->setChecked(true);
    qint64 best = -1;
    qint64 perlBest = -1;
    for (int round = 1; round <= 2; ++round) {
        QTemporaryDir perlFolder;
        if (bench::makeEmptyFiles(perlFolder.path(), renameFiles).isEmpty())
            return 1;
        const qint64 perl = timedShell(kPerlRename, perlFolder.path());
        std::printf("%-34s %6lld ms\n", "file-rename", static_cast<long long>(perl));
        QTemporaryDir ours;
        const QStringList items = bench::makeEmptyFiles(ours.path(), renameFiles);
        if (items.isEmpty())
            return 1;
        const qint64 ms = renamingRun(window, items, round == 1 ? "Rename in place, first run" : "Rename in place, second run");
        best = best < 0 ? ms : std::min(best, ms);
        perlBest = perlBest < 0 ? perl : std::min(perlBest, perl);
    }
    std::printf("Rename / file-rename, best of each: %.2f (target at most 0.6)\n", double(best) / double(perlBest));
    const qint64 floor = renameFloor(renameFiles);
    if (floor > 0)
        std::printf("floor with the look-ups / file-rename: %.2f\n", double(floor) / double(perlBest));
    std::printf("\n");

    // 2. Copy mode: listed files into a chosen folder, and one listed folder, next to cp -r.
    std::printf("2. copy mode of %d files of 100 KB\n", copyFiles);
    window.lstFilters->DeleteAllRows();
    window.lstFilters->AddRow(QStringLiteral("Add prefix > c_"));
    window.chkSaveFiles->setChecked(false);
    window.chkDelete->setChecked(false);
    for (int round = 1; round <= 2; ++round) {
        QTemporaryDir work;
        const QString source = work.filePath(QStringLiteral("source"));
        QDir().mkpath(source);
        const QStringList files = makeFiles(source, copyFiles, 100 * 1024);
        if (files.isEmpty())
            return 1;
        const qint64 cp = timedShell(QStringLiteral("cp -r \"$1/source\" \"$1/by-cp\""), work.path());
        std::printf("%-34s %6lld ms\n", "cp -r", static_cast<long long>(cp));
        QDir().mkpath(work.filePath(QStringLiteral("out-files")));
        window.fSaveAs = work.filePath(QStringLiteral("out-files"));
        renamingRun(window, files, "Rename, files copied into a folder");
        QDir().mkpath(work.filePath(QStringLiteral("out-folder")));
        window.fSaveAs = work.filePath(QStringLiteral("out-folder"));
        renamingRun(window, {source}, "Rename, one folder copied");

        window.chkDelete->setChecked(true);
        QDir().mkpath(work.filePath(QStringLiteral("moved-files")));
        window.fSaveAs = work.filePath(QStringLiteral("moved-files"));
        ::sync();
        renamingRun(window, files, "Rename, files moved into a folder");
        const QString second = work.filePath(QStringLiteral("source-2"));
        QDir().mkpath(second);
        if (makeFiles(second, copyFiles, 100 * 1024).isEmpty())
            return 1;
        QDir().mkpath(work.filePath(QStringLiteral("moved-folder")));
        window.fSaveAs = work.filePath(QStringLiteral("moved-folder"));
        ::sync();
        renamingRun(window, {second}, "Rename, one folder moved");
        window.chkDelete->setChecked(false);
    }

    // 3. One large file moved into another folder, next to cp and a flush of the copy.
    std::printf("\n3. move of one file of %d MB into another folder (target: longest UI gap at most 100 ms)\n", movedMb);
    window.lstFilters->DeleteAllRows();
    window.lstFilters->AddRow(QStringLiteral("Add prefix > m_"));
    window.chkSaveFiles->setChecked(false);
    window.chkDelete->setChecked(true);
    for (int round = 1; round <= 2; ++round) {
        QTemporaryDir work;
        const QString source = work.filePath(QStringLiteral("large.bin"));
        if (!makeLargeFile(source, movedMb))
            return 1;
        QDir().mkpath(work.filePath(QStringLiteral("by-cp")));
        ::sync();
        const qint64 cp = timedShell(QStringLiteral("cp \"$1/large.bin\" \"$1/by-cp/\" && sync \"$1/by-cp/large.bin\""),
                                     work.path());
        std::printf("%-34s %6lld ms\n", "cp + sync FILE", static_cast<long long>(cp));
        const QString moved = work.filePath(QStringLiteral("moved"));
        QDir().mkpath(moved);
        window.fSaveAs = moved;
        ::sync();
        renamingRun(window, {source}, "Rename, one large file moved");
        if (QFileInfo::exists(source) || QFileInfo(moved + QStringLiteral("/m_large.bin")).size() != qint64(movedMb) << 20)
            std::printf("the move FAILED\n");
    }

    // 4. System calls per item of the command-line runner.
    const QString runner = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zorvane-run"));
    if (QFileInfo::exists(runner) && !QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty()) {
        QTemporaryDir scratch;
        std::printf("\n");
        syscallsPerItem(runner, scratch.path(), QStringLiteral("rename in place"),
                        QStringLiteral("SAVEIN=True\nDELORIG=True\n"));
        syscallsPerItem(runner, scratch.path(), QStringLiteral("copy beside (empty files)"),
                        QStringLiteral("SAVEIN=True\nDELORIG=False\n"));
    }
    return 0;
}
