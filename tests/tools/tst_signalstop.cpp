// zorvane-run stopped by a signal as the window's Stop stops a run: the item under way is cleaned
// up (a copy left half made is removed, never left under its new name), the rows of the items
// that ended are printed with the status line, and the program then ends by the same signal, so
// that a shell sees 130 or 143. A second signal while it stops is told on standard error.
//
// The signal comes at a moment the test holds rather than times: the runner writes its rows to a
// pipe that the test does not read, so it waits inside the run, its items part done, once the
// pipe is full; the signal comes there, and the run goes on to its Stop once the test reads.
// The same Stop comes at the moments of an item that a Stop must not cut in two, held there by
// the file-system seams, in the program's own process: inside a copy's file, between the two
// renames of a change of case on exFAT, and during a moved folder's removal: the item is
// cleaned up or finished, never left half done, and the rows of what ended are told.
// The window program takes SIGTERM and SIGHUP as its Quit, with no question left waiting: a
// renaming run under way is stopped and cleaned up as a Stop answered OK, a question open (the
// Stop's own, the agreement of a first start) is closed, the run's end is not waited for by any
// message, and the program ends by the signal. (An argument after "--" is an item however it is named, and a start without
// XDG_RUNTIME_DIR brings no warning of the toolkit's.)

#include "CarryOutWindow.h"
#include "ScratchFileSystem.h"
#include "TestFolders.h"
#include "ThreadTesting.h"
#include "app/QuitOnSignal.h"
#include "app/SignalStop.h"
#include "engine/RunReport.h"
#include "filters/FilterSetFile.h"
#include "fs/CallSeams.h"
#include "fs/DiskActions.h"
#include "fs/NoReplaceRename.h"
#include "mainwindow/frmMain.h"
#include "platform/Interaction.h"
#include "platform/Threads.h"

#include <QScopeGuard>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct StoppedRun {
    int signal = 0; // the signal that ended the program, or 0 where it exited
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs zorvane-run on the job with its rows going into a pipe; once the pipe is full (the
// program waits to write a row), sends each of the signals given, then reads everything.
StoppedRun stopWhenTheRowsWait(const QString& job, const QList<int>& signalNumbers, const QString& errorsFile)
{
    StoppedRun run;
    int rows[2];
    if (::pipe(rows) != 0)
        return run;
    const QByteArray program = QFile::encodeName(qEnvironmentVariable("ZV_BUILD_DIR") + QStringLiteral("/bin/zorvane-run"));
    const QByteArray jobPath = QFile::encodeName(job);
    const QByteArray errorsPath = QFile::encodeName(errorsFile);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(rows[1], STDOUT_FILENO);
        const int errors = ::open(errorsPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(errors, STDERR_FILENO);
        ::close(rows[0]);
        ::close(rows[1]);
        // A test runner may have left SIGINT ignored, as a shell leaves it for a background job:
        // the program would rightly keep it so.
        ::signal(SIGINT, SIG_DFL);
        ::execl(program.constData(), program.constData(), jobPath.constData(), "--rename-now", nullptr);
        ::_exit(127);
    }
    ::close(rows[1]);
    // The pipe's room is a few rows here, and the job has many times that. The program waits
    // once it is full: the system shows it waiting in a pipe's write (where it shows where a
    // process waits at all, else the rows queued stay the same for a second).
    ::fcntl(rows[0], F_SETPIPE_SZ, 4096);
    const QString waitChannel = QStringLiteral("/proc/%1/wchan").arg(child);
    int lastQueued = -1;
    int sameQueued = 0;
    for (;;) {
        QFile channel(waitChannel);
        const QByteArray where = channel.open(QIODevice::ReadOnly) ? channel.readAll() : QByteArray();
        if (where == "pipe_write" || where == "anon_pipe_write")
            break;
        int queued = 0;
        ::ioctl(rows[0], FIONREAD, &queued);
        sameQueued = queued > 0 && queued == lastQueued ? sameQueued + 1 : 0;
        lastQueued = queued;
        if (sameQueued >= 20)
            break;
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            ::close(rows[0]);
            return run;
        }
        ::usleep(50000);
    }
    // Each signal is taken before the next is sent: two of a kind that wait together are one.
    const auto pending = [child] {
        QFile status(QStringLiteral("/proc/%1/status").arg(child));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if ((line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) && line.mid(7).trimmed().toULongLong(nullptr, 16) != 0)
                return true;
        return false;
    };
    for (const int number : signalNumbers) {
        ::kill(child, number);
        for (int tries = 0; tries < 1000 && pending(); ++tries)
            ::usleep(10000);
    }
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(rows[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, got);
    ::close(rows[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    else if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    QFile errors(errorsFile);
    if (errors.open(QIODevice::ReadOnly))
        run.errors = errors.readAll();
    return run;
}

} // namespace

// Whether the process has its own handler for the signal (it has taken it), as the system shows.
bool takesSignal(pid_t process, int number)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (number - 1)) & 1;
    return false;
}

class tst_SignalStop : public QObject {
    Q_OBJECT

    testsupport::ScratchFileSystems fileSystems{{
        {QStringLiteral("exFAT through FUSE"), {.type = QStringLiteral("exfat"), .mountType = QStringLiteral("exfat-fuse")}},
    }};
    testsupport::CarryOutWindow carrying;
    QTemporaryDir folder;

private slots:
    void aSignalStopsAnItemWhereAStopMay_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("a copy, inside one file") << "copy";
        QTest::newRow("a change of case on exFAT, between its two renames") << "case";
        QTest::newRow("a folder move, during its removal") << "removal";
    }
    void aSignalStopsAnItemWhereAStopMay()
    {
        QFETCH(QString, moment);
        QString root;
        if (moment == QLatin1String("case")) {
            root = fileSystems.rowFolder(QStringLiteral("exFAT through FUSE"));
            if (root.isEmpty())
                QSKIP(qPrintable(fileSystems.reason(QStringLiteral("exFAT through FUSE"))));
        } else {
            QVERIFY(folder.isValid());
            root = folder.filePath(moment);
        }
        const QDir at(root);
        QVERIFY(at.mkpath(QStringLiteral("items/album")) && at.mkpath(QStringLiteral("out")));
        for (int i = 0; i < 5; ++i)
            QVERIFY(testsupport::writeFile(at.filePath(QStringLiteral("items/album/p%1.jpg").arg(i)), QByteArray(70000, 'p')));
        QVERIFY(testsupport::writeFile(at.filePath(QStringLiteral("items/later.jpg")), "later"));
        QByteArray job;
        if (moment == QLatin1String("case"))
            job = "Make upper case\nSAVEIN=True\nDELORIG=True\n";
        else
            job = "Add prefix > new-\nSAVEIN=False\nDELORIG=" + QByteArray(moment == QLatin1String("removal") ? "True" : "False")
                  + "\nNEWFOLDER=" + QFile::encodeName(at.filePath(QStringLiteral("out"))) + '\n';
        job += "FILE=" + QFile::encodeName(at.filePath(QStringLiteral("items/album"))) + '\n';
        job += "FILE=" + QFile::encodeName(at.filePath(QStringLiteral("items/later.jpg"))) + '\n';

        // The signal comes once, at the moment held.
        std::atomic<bool> raised{false};
        const auto raiseOnce = [&raised] {
            if (!raised.exchange(true))
                ::raise(SIGTERM);
        };
        if (moment == QLatin1String("copy")) {
            fs::setKernelCopyCall([&](int from, off_t* fromOffset, int to, off_t* toOffset, size_t length) -> ssize_t {
                raiseOnce();
                return ::copy_file_range(from, fromOffset, to, toOffset, qMin<size_t>(length, 4096), 0);
            });
        } else if (moment == QLatin1String("case")) {
            fs::setNoReplaceRenameCall([&](int, const char*, int, const char* to, const fs::SystemNoReplaceRename& system) {
                const fs::NoReplaceRename done = system();
                if (QByteArray(to).contains(fs::kCaseChangePrefix))
                    raiseOnce();
                return done;
            });
        } else {
            // The move goes as between two file systems: a copy, then the removal of its source.
            fs::setMoveRenameCall([](const QString&, const QString&) { return fs::DiskOutcome::targetFailed(EXDEV); });
            fs::setRemovalCheckedCall([&](int, const QByteArray&, bool) { raiseOnce(); });
        }
        // Each yield of the run returns to the event loop, where a signal is taken: the run stops
        // at its first yield after the moment held, not some milliseconds later.
        const std::chrono::milliseconds slice = platform::timeSlice();
        platform::setTimeSlice(std::chrono::milliseconds(0));
        const auto systemCalls = qScopeGuard([slice] {
            platform::setTimeSlice(slice);
            fs::setMoveRenameCall({});
            fs::setKernelCopyCall({});
            fs::setNoReplaceRenameCall({});
            fs::setRemovalCheckedCall({});
        });
        QStringList rows;
        engine::setRowWatcher([&rows](const engine::EndedRow& row) {
            rows << (row.success ? QStringLiteral("ok ") + row.target : QStringLiteral("error ") + row.text);
        });
        const auto noWatcher = qScopeGuard([] { engine::setRowWatcher({}); });

        frmMain& window = carrying.window();
        const SignalStop stop({SIGTERM}, [&window](int) { quitonsignal::stopRun(window); }, {});
        window.applyFilterSet(filters::parseFilterSet(job));
        window.doRename(true);
        QVERIFY(testsupport::threadEnds(*window.thrRename, 60000));
        QVERIFY(raised);
        QCOMPARE(SignalStop::received(), SIGTERM);

        // The item after the one under way was never begun.
        QCOMPARE(testsupport::readFile(at.filePath(QStringLiteral("items/later.jpg"))), QByteArray("later"));
        QVERIFY(!rows.join(QLatin1Char('\n')).contains(QLatin1String("LATER")) && !rows.join(QLatin1Char('\n')).contains(QLatin1String("new-later")));
        // The album stands whole in one place, under one name, and no hidden name is left.
        const QStringList hidden = QDir(at.filePath(QStringLiteral("items"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name : hidden)
            QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));
        // Names as the folders list them: exFAT finds "album" under "ALBUM" too.
        QString album;
        for (const QString& candidate : {QStringLiteral("items/album"), QStringLiteral("items/ALBUM"), QStringLiteral("out/new-album")}) {
            const QFileInfo entry(at.filePath(candidate));
            if (QDir(entry.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).contains(entry.fileName()))
                album = album.isEmpty() ? candidate : album + QLatin1Char('+') + candidate;
        }
        if (moment == QLatin1String("copy")) {
            // A copy cut short is removed: the source alone, no row.
            QCOMPARE(album, QStringLiteral("items/album"));
            QCOMPARE(rows, QStringList());
        } else if (moment == QLatin1String("removal")) {
            // The removal a Stop lets finish: the album moved whole, its row told.
            QCOMPARE(album, QStringLiteral("out/new-album"));
            QCOMPARE(rows, QStringList{"ok " + at.filePath(QStringLiteral("out/new-album"))});
        } else {
            QVERIFY2(album == QLatin1String("items/album") || album == QLatin1String("items/ALBUM"), qPrintable(album));
            QCOMPARE(rows.isEmpty(), album == QLatin1String("items/album"));
        }
        for (int i = 0; i < 5; ++i)
            QCOMPARE(QFileInfo(at.filePath(album + QStringLiteral("/p%1.jpg").arg(i))).size(), qint64(70000));
    }

    // The window at SIGTERM or SIGHUP while its renaming run copies a folder, the Stop's own
    // question open or not, or as an item's row ends: the run stops as a Stop answered OK stops
    // it (the copy cut short inside one file removed, the next item not begun), its end message
    // (a failing disk met by the item before) is told on standard error, not waited for, and the
    // program closes as its Quit closes it: its event loop ended with Quit's exit code once the
    // main window has closed, no window or question left. The signal comes while the folder's
    // first piece waits in the kernel's copy call, or on the run's own thread.
    void theWindowStopsItsRunAndQuits_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("moment");
        QTest::newRow("SIGTERM, inside a file's copy") << SIGTERM << "copy";
        QTest::newRow("SIGHUP, inside a file's copy") << SIGHUP << "copy";
        QTest::newRow("SIGTERM, the Stop's question open") << SIGTERM << "question";
        QTest::newRow("SIGTERM, as the first item's row ends") << SIGTERM << "row";
    }
    void theWindowStopsItsRunAndQuits()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, moment);
        const bool questionOpen = moment == QLatin1String("question");
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QDir at(scratch.path());
        QVERIFY(at.mkpath(QStringLiteral("items/album")) && at.mkpath(QStringLiteral("out")));
        for (int i = 0; i < 5; ++i)
            QVERIFY(testsupport::writeFile(at.filePath(QStringLiteral("items/album/p%1.jpg").arg(i)), QByteArray(70000, 'p')));
        QVERIFY(testsupport::writeFile(at.filePath(QStringLiteral("items/later.jpg")), "later"));
        QVERIFY(testsupport::writeFile(at.filePath(QStringLiteral("items/a-first.jpg")), "first"));
        const QByteArray job = "Add prefix > new-\nSAVEIN=False\nDELORIG=False\nNEWFOLDER="
                               + QFile::encodeName(at.filePath(QStringLiteral("out"))) + "\nFILE="
                               + QFile::encodeName(at.filePath(QStringLiteral("items/a-first.jpg"))) + "\nFILE="
                               + QFile::encodeName(at.filePath(QStringLiteral("items/album"))) + "\nFILE="
                               + QFile::encodeName(at.filePath(QStringLiteral("items/later.jpg"))) + '\n';

        frmMain& window = carrying.window();
        // Quit closes the windows shown.
        window.show();
        const std::unique_ptr<SignalStop> stop = quitonsignal::quitOnSignals("tst_signalstop");
        platform::Interaction& interaction = platform::interaction();
        std::atomic<int> closes{0};
        // The first item's copy meets a failing disk at its close, which an end message tells.
        fs::setDestinationCall([&closes](fs::DestinationStep step, const fs::SystemDestinationCall& system) -> ssize_t {
            const ssize_t done = system();
            if (step == fs::DestinationStep::Close && closes++ == 0) {
                errno = EIO;
                return -1;
            }
            return done;
        });
        std::atomic<bool> held{false};
        bool askedWhenSignalled = false;
        // The album's first piece waits, on its system thread, until the signal has come: sent
        // from here, or from inside the Stop's question, opened on the window meanwhile.
        fs::setKernelCopyCall([&](int from, off_t* fromOffset, int to, off_t* toOffset, size_t length) -> ssize_t {
            struct stat source {};
            if (moment != QLatin1String("row") && ::fstat(from, &source) == 0 && source.st_size == 70000 && !held.exchange(true)) {
                if (questionOpen) {
                    QMetaObject::invokeMethod(
                        &window,
                        [&window, &askedWhenSignalled, signalNumber] {
                            // Comes in the question's own loop, once it is open.
                            QTimer::singleShot(0, &window, [&askedWhenSignalled, signalNumber] {
                                askedWhenSignalled = QApplication::activeModalWidget() != nullptr;
                                ::raise(signalNumber);
                            });
                            window.bCancelPushed = true;
                            window.doRename(true);
                        },
                        Qt::QueuedConnection);
                } else {
                    ::raise(signalNumber);
                }
                for (int tries = 0; tries < 60000 && SignalStop::received() == 0; ++tries)
                    ::usleep(1000);
            }
            return ::copy_file_range(from, fromOffset, to, toOffset, qMin<size_t>(length, 4096), 0);
        });
        const std::chrono::milliseconds slice = platform::timeSlice();
        platform::setTimeSlice(std::chrono::milliseconds(0));
        // Or it comes on the run's own thread, as the first item's row ends: the run stops at
        // its next yield, where it waits for no system call.
        if (moment == QLatin1String("row"))
            engine::setRowWatcher([&held, signalNumber](const engine::EndedRow&) {
                if (!held.exchange(true))
                    ::raise(signalNumber);
            });
        const auto restore = qScopeGuard([&] {
            engine::setRowWatcher({});
            platform::setTimeSlice(slice);
            fs::setKernelCopyCall({});
            fs::setDestinationCall({});
            platform::setInteraction(&interaction);
            carrying.reset();
        });

        window.applyFilterSet(filters::parseFilterSet(job));
        window.doRename(true);
        // The program's own loop, as it runs it: Quit's exit ends it, with 0.
        QTimer leftWaiting;
        leftWaiting.setSingleShot(true);
        connect(&leftWaiting, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
        leftWaiting.start(60000);
        // What the program tells on standard error, in a file of the row's own meanwhile.
        std::fflush(stderr);
        const int errorsBefore = ::dup(STDERR_FILENO);
        const QByteArray errorsPath = QFile::encodeName(at.filePath(QStringLiteral("errors.txt")));
        const int errorsFile = ::open(errorsPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(errorsFile, STDERR_FILENO);
        const int exitCode = QApplication::exec();
        std::fflush(stderr);
        ::dup2(errorsBefore, STDERR_FILENO);
        ::close(errorsBefore);
        ::close(errorsFile);
        leftWaiting.stop();
        QVERIFY(held);
        QCOMPARE(askedWhenSignalled, questionOpen);
        QCOMPARE(SignalStop::received(), signalNumber);
        QVERIFY2(exitCode == 0, "the program was left waiting");
        QCOMPARE(window.thrRename->State(), platform::ThreadState::NotRunning);
        for (QWidget* shown : QApplication::topLevelWidgets())
            QVERIFY2(!shown->isVisible(), qPrintable(shown->metaObject()->className()));

        // The end message was told, not waited for.
        QVERIFY2(testsupport::readFile(at.filePath(QStringLiteral("errors.txt"))).contains(std::strerror(EIO)),
                 testsupport::readFile(at.filePath(QStringLiteral("errors.txt"))).constData());
        // The copy cut short left nothing; the album and the later item are as they were.
        QCOMPARE(QDir(at.filePath(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(QFileInfo(at.filePath(QStringLiteral("items/album/p%1.jpg").arg(i))).size(), qint64(70000));
        QCOMPARE(testsupport::readFile(at.filePath(QStringLiteral("items/later.jpg"))), QByteArray("later"));
    }

    void theWindowProgramQuitsOnSigterm()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("HOME"), home.path());
        // Started as cron or su start it, with an item named like an option after "--".
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("ZV_BUILD_DIR") + QStringLiteral("/bin/zorvane"),
                      QStringList{QStringLiteral("--"), QStringLiteral("--bogus")});
        QVERIFY(process.waitForStarted());
        for (int tries = 0; tries < 3000 && !takesSignal(pid_t(process.processId()), SIGTERM); ++tries)
            QTest::qWait(10);
        QVERIFY(takesSignal(pid_t(process.processId()), SIGTERM));
        // Its first window, the agreement, is up or comes up: either way it asks nothing more.
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            QFAIL("the program was left waiting");
        }
        // Ended by the signal, not by an exit of its own.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(!errors.contains("unrecognized") && !errors.contains("XDG_RUNTIME_DIR"), errors.constData());
    }

    // A copy and a move of many files into another folder, stopped by SIGINT or SIGTERM (once or
    // twice): every item whose row was printed stands whole at its target, the others are where
    // they were, and nothing else is in the target folder (no copy cut short under its new
    // name); the status line says the run was canceled, and the program ended by the signal.
    void aSignalIsTheRunsStop_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QList<int>>("signalNumbers");
        QTest::newRow("a copy, SIGINT") << false << QList<int>{SIGINT};
        QTest::newRow("a move, SIGTERM") << true << QList<int>{SIGTERM};
        QTest::newRow("a copy, SIGHUP twice") << false << QList<int>{SIGHUP, SIGHUP};
    }
    void aSignalIsTheRunsStop()
    {
        QFETCH(bool, move);
        QFETCH(QList<int>, signalNumbers);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QDir root(folder.path());
        QVERIFY(root.mkpath(QStringLiteral("items")) && root.mkpath(QStringLiteral("out")));
        // Long names make long rows: the pipe fills within the first items.
        const QString stem = QString(120, QLatin1Char('n'));
        constexpr int kItems = 800;
        QByteArray job = "Add prefix > new-\n";
        for (int i = 0; i < kItems; ++i) {
            const QString path = root.filePath(QStringLiteral("items/%1-%2.bin").arg(stem).arg(i, 4, 10, QLatin1Char('0')));
            QVERIFY(testsupport::writeFile(path, QByteArray(4096 + i, char('a' + i % 26))));
            job += "FILE=" + QFile::encodeName(path) + '\n';
        }
        job += "SAVEIN=False\nDELORIG=" + QByteArray(move ? "True" : "False") + "\nNEWFOLDER="
               + QFile::encodeName(root.filePath(QStringLiteral("out"))) + '\n';
        QVERIFY(testsupport::writeFile(root.filePath(QStringLiteral("job.act")), job));

        const StoppedRun run = stopWhenTheRowsWait(root.filePath(QStringLiteral("job.act")), signalNumbers,
                                                   root.filePath(QStringLiteral("errors.txt")));
        QCOMPARE(run.signal, signalNumbers.first());
        QList<QByteArray> lines = run.output.split('\n');
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines.takeLast(), QByteArray());
        QCOMPARE(lines.takeLast(), QByteArray("Canceled"));
        QVERIFY2(lines.size() < kItems, "the run went on to its end");
        QSet<QString> targets;
        for (const QByteArray& line : std::as_const(lines)) {
            const QList<QByteArray> fields = line.split('\t');
            QCOMPARE(fields.size(), 3);
            QCOMPARE(fields.at(0), QByteArray("ok"));
            const QString source = QString::fromUtf8(fields.at(1));
            const QString target = QString::fromUtf8(fields.at(2));
            QCOMPARE(QFileInfo(target).fileName(), QStringLiteral("new-") + QFileInfo(source).fileName());
            QCOMPARE(QFileInfo::exists(source), !move);
            targets.insert(QFileInfo(target).fileName());
        }
        const QStringList made = QDir(root.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden | QDir::System);
        QCOMPARE(QSet<QString>(made.cbegin(), made.cend()), targets);
        for (int i = 0; i < kItems; ++i) {
            const QString name = QStringLiteral("%1-%2.bin").arg(stem).arg(i, 4, 10, QLatin1Char('0'));
            const QString source = root.filePath(QStringLiteral("items/") + name);
            const QString target = root.filePath(QStringLiteral("out/new-") + name);
            if (targets.contains(QStringLiteral("new-") + name))
                QCOMPARE(QFileInfo(target).size(), qint64(4096 + i));
            else
                QCOMPARE(QFileInfo(source).size(), qint64(4096 + i));
        }
        QCOMPARE(run.errors.contains("zorvane-run: stopping: finishing"), signalNumbers.size() > 1);
    }
};

QTEST_MAIN(tst_SignalStop)
#include "tst_signalstop.moc"
