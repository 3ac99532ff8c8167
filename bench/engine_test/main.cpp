// Test (the preview run) over a folder of 100,000 empty files made in a temporary folder, with
// three filter rows (a prefix, a replacement and numbers) and every check of each target, next
// to perl's `rename -n` (file-rename) making the same names over the same folder in the same
// run. Prints the wall time, the processor time, the peak memory and the longest gap between
// two ticks of a 10 ms timer on the user-interface thread; then the same Test through
// `zorvane-run --test` when it stands beside this program. Targets: at most 0.75 times the
// time of `rename -n`, gap under 50 ms.
// The floor: the two look-ups the checks make of every item (the item must be there, its
// target must not), as bare statx calls through a handle of the folder, nothing else around
// them; before the first Test (no target name looked up yet) and after it.
//     build/bin/bench_engine_test [files]

#include "../common/EmptyFiles.h"
#include "../common/GapMeter.h"
#include "../common/PrivateData.h"
#include "mainwindow/frmMain.h"
#include "platform/ListControl.h"
#include "platform/Threads.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using bench::statusKb;

const QStringList kRows = {QStringLiteral("Add prefix > pre_"), QStringLiteral("Replace text > Find: file > Replace: photo"),
                           QStringLiteral("Add numbers > Start: 1 > Pad: 6 > Increment: 1 > Position: 1")};

// The same three changes as perl expressions for file-rename.
const QString kPerlRename = QStringLiteral(
    "find \"$1\" -type f -print0 | file-rename -0 -n -d -E 's/^/pre_/' -E 's/file/photo/i' "
    "-E 'our $n; $n++; s/(\\.[^.]*)?$/sprintf(\"%06d\",$n).$1/e' > /dev/null");

qint64 testOnce(frmMain& window, const char* label)
{
    const bench::Measured m = bench::measure([&window] {
        window.doRename(false);
        platform::waitUntil([&window] { return window.thrRename->State() != platform::ThreadState::Running; });
    });
    std::printf("%-26s %6lld ms (processor %6lld ms)   results %7d   peak RSS %7.1f MB   longest UI gap %4lld ms\n"
                "%-26s \"%s\"\n",
                label, static_cast<long long>(m.ms), static_cast<long long>(m.processorMs), window.lstAfter->ListCount(),
                statusKb("VmHWM") / 1024.0, static_cast<long long>(m.longestGapMs), "",
                qUtf8Printable(window.txtStatus->text()));
    return m.ms;
}

// The two look-ups of every item alone, over the names the Test makes: the item's own entry
// and its target; ms, or -1 when an item is missing or a target is there.
qint64 lookUpFloor(const QString& folder, const QStringList& paths)
{
    QList<QByteArray> items;
    QList<QByteArray> targets;
    for (int i = 0; i < paths.size(); ++i) {
        const QFileInfo item(paths.at(i));
        items << QFile::encodeName(item.fileName());
        targets << QFile::encodeName(QStringLiteral("pre_") + item.completeBaseName().replace(QStringLiteral("file"), QStringLiteral("photo"))
                                     + QStringLiteral("%1.").arg(i + 1, 6, 10, QLatin1Char('0')) + item.suffix());
    }
    const int handle = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return -1;
    QElapsedTimer clock;
    clock.start();
    bool found = true;
    for (int i = 0; i < items.size() && found; ++i) {
        struct statx st {};
        found = statx(handle, items.at(i).constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) == 0
                && statx(handle, targets.at(i).constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &st) != 0;
    }
    const qint64 ms = clock.elapsed();
    ::close(handle);
    return found ? ms : -1;
}

qint64 timedProcess(const QString& program, const QStringList& arguments, QByteArray* lastLine = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::printf("%s failed (exit code %d)\n", qUtf8Printable(program), process.exitCode());
        return -1;
    }
    const qint64 ms = clock.elapsed();
    if (lastLine) {
        const QByteArray out = process.readAllStandardOutput().trimmed();
        *lastLine = out.mid(out.lastIndexOf('\n') + 1);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    bench::PrivateData home;
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    bench::startServices();

    QTemporaryDir tree;
    const QStringList paths = bench::makeEmptyFiles(tree.path(), files);
    if (paths.isEmpty())
        return 1;
    std::printf("%d empty files; rows: %s\n", files, qUtf8Printable(kRows.join(QStringLiteral(" | "))));

    frmMain window;
    window.bAutoTest = false;
    window.show();
    for (const QString& path : paths)
        window.lstBefore->AddRow(path);
    for (const QString& row : kRows)
        window.lstFilters->AddRow(row);
    bench::settle();
    std::printf("peak RSS with the window and its rows: %.1f MB\n", statusKb("VmHWM") / 1024.0);

    // Each side runs twice, taking turns: the first lookups of names that do not exist yet
    // cost the file system more than later ones, and a busy machine may slow either side.
    const auto perlOnce = [&tree] {
        const qint64 ms = timedProcess(QStringLiteral("bash"), {QStringLiteral("-c"), kPerlRename, QStringLiteral("bash"), tree.path()});
        std::printf("%-26s %6lld ms\n", "rename -n (file-rename)", static_cast<long long>(ms));
        return ms;
    };
    const qint64 perlFirst = perlOnce();
    const qint64 floorFirst = lookUpFloor(tree.path(), paths);
    const qint64 first = testOnce(window, "Test, first run");
    const qint64 perlSecond = perlOnce();
    const qint64 second = testOnce(window, "Test, second run");
    const qint64 floorSecond = lookUpFloor(tree.path(), paths);
    const qint64 perl = std::min(perlFirst, perlSecond);
    std::printf("floor: the 2 look-ups alone    %6lld ms before the first Test, %lld ms after it\n",
                static_cast<long long>(floorFirst), static_cast<long long>(floorSecond));
    std::printf("Test / rename -n, best of each: %.2f (first runs %.2f; target at most 0.75); floor / rename -n: %.2f\n",
                double(std::min(first, second)) / double(perl), double(first) / double(perlFirst),
                double(floorSecond) / double(perl));

    // The same Test through the command-line runner, start-up and loading included.
    const QString runner = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zorvane-run"));
    if (QFileInfo::exists(runner)) {
        const QString set = home.filePath(QStringLiteral("bench.act"));
        QFile act(set);
        if (!act.open(QIODevice::WriteOnly))
            return 1;
        QByteArray text = kRows.join(QLatin1Char('\n')).toUtf8() + '\n';
        for (const QString& path : paths)
            text += "FILE=" + QFile::encodeName(path) + '\n';
        text += "SAVEIN=True\n";
        act.write(text);
        act.close();
        // Twice, like the other sides; the best counts.
        qint64 best = -1;
        for (int round = 0; round < 2; ++round) {
            QByteArray status;
            const qint64 ms = timedProcess(runner, {set, QStringLiteral("--test")}, &status);
            std::printf("%-26s %6lld ms   (/ rename -n: %.2f)   \"%s\"\n", "zorvane-run --test", static_cast<long long>(ms),
                        double(ms) / double(perl), status.constData());
            best = best < 0 ? ms : std::min(best, ms);
        }
        std::printf("zorvane-run --test / rename -n, best: %.2f\n", double(best) / double(perl));
    }
    return 0;
}
