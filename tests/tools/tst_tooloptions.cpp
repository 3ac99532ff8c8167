// zorvane, zorvane-run and zorvane-tags answer --help with their usage and --version with the
// package's version, on standard output with exit code 0, as command-line programs do, and
// without a display; a bad command line (an unknown option among them) gets the usage on
// standard error and exit code 2. An option is only an option where it stands as one: a file
// named "--help" is still read or run after "--", and "-" alone is a file. Output that cannot be
// written (a full disk, a closed descriptor) is told on standard error and ends with a failure,
// as cat and ls tell it, and a renaming run that has carried out says so.

#include "ChildProcess.h"
#include "TestFolders.h"
#include "app/StandardStreams.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class tst_ToolOptions : public QObject {
    Q_OBJECT

private slots:
    void answersOnItsOwnOutput_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output"); // what standard output begins with
        QTest::addColumn<QString>("errors"); // what standard error begins with

        const QString version = QStringLiteral(ZV_VERSION);
        QTest::newRow("zorvane --help") << "zorvane" << QStringList{"--help"} << 0 << "usage: zorvane [OPTION...] [--] [FILE...]\n" << "";
        QTest::newRow("zorvane --version") << "zorvane" << QStringList{"--version"} << 0 << "zorvane " + version + "\n"
                                           << "";
        QTest::newRow("zorvane --help after a file") << "zorvane" << QStringList{"a.jpg", "--help"} << 0
                                                     << "usage: zorvane" << "";
        QTest::newRow("run --help") << "zorvane-run" << QStringList{"--help"} << 0
                                    << "usage: zorvane-run FILE.act --test|--rename|--rename-now\n" << "";
        QTest::newRow("run --version") << "zorvane-run" << QStringList{"--version"} << 0
                                       << "zorvane-run " + version + "\n" << "";
        QTest::newRow("run without arguments") << "zorvane-run" << QStringList{} << 2 << ""
                                               << "zorvane-run: missing operand\nusage: zorvane-run";
        QTest::newRow("run without a mode") << "zorvane-run" << QStringList{"a.act"} << 2 << ""
                                            << "zorvane-run: missing mode";
        QTest::newRow("run a file named --help") << "zorvane-run" << QStringList{"--test", "--", "--help"} << 0
                                                 << "Complete - Success: 0" << "";
        QTest::newRow("run --help after a file") << "zorvane-run" << QStringList{"a.act", "--help"} << 0
                                                 << "usage: zorvane-run" << "";
        QTest::newRow("run a file named -") << "zorvane-run" << QStringList{"-", "--test"} << 0
                                            << "Complete - Success: 0" << "";
        QTest::newRow("run an unknown option") << "zorvane-run" << QStringList{"--bogus", "--test"} << 2 << ""
                                               << "zorvane-run: unrecognized option '--bogus'\nusage: zorvane-run";
        QTest::newRow("run two modes") << "zorvane-run" << QStringList{"a.act", "--test", "--rename"} << 2 << ""
                                       << "zorvane-run: more than one mode: '--rename'\nusage: zorvane-run";
        QTest::newRow("run a mode after --") << "zorvane-run" << QStringList{"a.act", "--", "--test"} << 2 << ""
                                             << "zorvane-run: extra operand '--test'\nusage: zorvane-run";
        QTest::newRow("run a missing file") << "zorvane-run" << QStringList{"missing.act", "--test"} << 2 << ""
                                            << "zorvane-run: cannot read missing.act: No such file or directory\n";
        QTest::newRow("run a folder") << "zorvane-run" << QStringList{"--test", "."} << 2 << ""
                                      << "zorvane-run: cannot read .: Is a directory\n";
        QTest::newRow("tags --help") << "zorvane-tags" << QStringList{"--help"} << 0
                                     << "usage: zorvane-tags [--] FILE...\n" << "";
        QTest::newRow("tags --version") << "zorvane-tags" << QStringList{"--version"} << 0
                                        << "zorvane-tags " + version + "\n" << "";
        QTest::newRow("tags --help after a file") << "zorvane-tags" << QStringList{"a.jpg", "--help"} << 0
                                                  << "usage: zorvane-tags" << "";
        QTest::newRow("tags without files") << "zorvane-tags" << QStringList{} << 2 << "" << "usage: zorvane-tags";
        QTest::newRow("tags only --") << "zorvane-tags" << QStringList{"--"} << 2 << "" << "usage: zorvane-tags";
        QTest::newRow("tags reads a file named --help") << "zorvane-tags" << QStringList{"--", "--help"} << 0
                                                        << "{\"audio\":" << "";
        QTest::newRow("tags reads a file named -") << "zorvane-tags" << QStringList{"-"} << 0
                                                   << "{\"audio\":" << "";
        // an unknown option is never taken as a file's name, wherever it stands before "--"
        for (const char* option : {"--bogus", "-h", "-V"}) {
            QTest::addRow("tags %s", option) << "zorvane-tags" << QStringList{option} << 2 << ""
                                             << "usage: zorvane-tags";
        }
        QTest::newRow("tags an unknown option after a file") << "zorvane-tags" << QStringList{"a.jpg", "--bogus"} << 2
                                                             << "" << "usage: zorvane-tags";
    }

    void answersOnItsOwnOutput()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, errors);
        // The working folder holds a file named "--help", which only "--" makes a file.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // a filter set without files, and no tag at all
        for (const char* name : {"--help", "-"})
            QVERIFY(testsupport::writeFile(folder.filePath(QString::fromLatin1(name)), "Make upper case\n"));

        // without a display: an answer on standard output needs none
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder.path());
        process.start(qEnvironmentVariable("ZV_BUILD_DIR") + QStringLiteral("/bin/") + tool, arguments);
        QVERIFY(process.waitForFinished(120000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        if (output.isEmpty())
            QVERIFY2(out.isEmpty(), qPrintable(out));
        else
            QVERIFY2(out.startsWith(output), qPrintable(out));
        if (output.endsWith(QLatin1Char('\n')) && !output.startsWith(QLatin1String("usage")))
            QCOMPARE(out, output); // the version alone
        if (errors.isEmpty())
            QVERIFY2(err.isEmpty(), qPrintable(err));
        else
            QVERIFY2(err.contains(errors), qPrintable(err));
        if (exitCode == 0 && output.startsWith(QLatin1String("usage")))
            QVERIFY2(out.contains(QLatin1String("--version")), qPrintable(out));
    }

    // zorvane takes the toolkit's own options, and no other: an unknown option gets the reason,
    // the usage and exit code 2 before the toolkit starts, so without a display, wherever it
    // stands among the options, and never becomes an item.
    void zorvaneNamesAnUnknownOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("--bogus") << QStringList{"--bogus"} << QByteArray("unrecognized option '--bogus'");
        QTest::newRow("a typo of --version") << QStringList{"--verison"} << QByteArray("unrecognized option '--verison'");
        QTest::newRow("-x after a file") << QStringList{"a.jpg", "-x"} << QByteArray("unrecognized option '-x'");
        QTest::newRow("after the toolkit's options") << QStringList{"-style", "fusion", "--reverse", "-q"}
                                                     << QByteArray("unrecognized option '-q'");
        QTest::newRow("a toolkit option without its value") << QStringList{"a.jpg", "-platform"}
                                                            << QByteArray("option requires an argument: '-platform'");
    }
    void zorvaneNamesAnUnknownOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, reason);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("ZV_BUILD_DIR") + QStringLiteral("/bin/zorvane"), arguments);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            QFAIL("the program started instead");
        }
        QCOMPARE(process.exitCode(), 2);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(errors.startsWith("zorvane: " + reason + "\nusage: zorvane [OPTION...] [--] [FILE...]\n"), errors.constData());
    }

    // A name in a message is quoted as coreutils quotes it: as it is where nothing in it needs
    // quoting, else so that it stays one line and a shell reads back the very bytes.
    void namesAreQuotedAsCoreutilsQuotesThem_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("always");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("plain") << QByteArray("a/b-1.txt") << false << QByteArray("a/b-1.txt");
        QTest::newRow("plain, always") << QByteArray("x") << true << QByteArray("'x'");
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9") << false << QByteArray("caf\xc3\xa9");
        QTest::newRow("a blank") << QByteArray("a b") << false << QByteArray("'a b'");
        QTest::newRow("a single quote") << QByteArray("it's") << false << QByteArray("\"it's\"");
        QTest::newRow("a single quote and a dollar") << QByteArray("it's $x") << false << QByteArray("'it'\\''s $x'");
        QTest::newRow("a newline") << QByteArray("a\nb") << false << QByteArray("'a'$'\\n''b'");
        QTest::newRow("not UTF-8") << QByteArray("bad\xff.txt") << false << QByteArray("'bad'$'\\377''.txt'");
        QTest::newRow("empty") << QByteArray() << false << QByteArray("''");
    }
    void namesAreQuotedAsCoreutilsQuotesThem()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, always);
        QFETCH(QByteArray, shown);
        QCOMPARE(standardstreams::quoted(name, always), shown);
    }

    // Without XDG_RUNTIME_DIR (cron, su), standard error holds no warning of the toolkit's.
    void noToolkitWarningWithoutARuntimeFolder()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(testsupport::writeFile(folder.filePath(QStringLiteral("job.act")), "Make upper case\n"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("ZV_BUILD_DIR") + QStringLiteral("/bin/zorvane-run"),
                      {folder.filePath(QStringLiteral("job.act")), QStringLiteral("--test")});
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardError(), QByteArray());
    }

    // Standard output full or closed: every program says so on standard error as cat does
    // ("PROGRAM: write error: REASON") and ends with a failure, after its usage, its version, a
    // file's tags or a run's rows; a renaming run has carried out all the same, and says so.
    void lostOutputIsAWriteError_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("renames");
        for (const char* tool : {"zorvane", "zorvane-run", "zorvane-tags"}) {
            const int failure = QByteArray(tool) == "zorvane-run" ? 4 : 1;
            for (const char* option : {"--help", "--version"})
                QTest::addRow("%s %s", tool, option) << tool << QStringList{option} << failure << false;
        }
        QTest::newRow("zorvane-tags FILE") << "zorvane-tags" << QStringList{"tagged.mp3"} << 1 << false;
        QTest::newRow("zorvane-run --test") << "zorvane-run" << QStringList{"job.act", "--test"} << 4 << false;
        QTest::newRow("zorvane-run --rename-now") << "zorvane-run" << QStringList{"job.act", "--rename-now"} << 4 << true;
    }
    void lostOutputIsAWriteError()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(bool, renames);
        const QByteArray program = QFile::encodeName(qEnvironmentVariable("ZV_BUILD_DIR") + QStringLiteral("/bin/") + tool);
        QList<QByteArray> bytes;
        for (const QString& argument : arguments)
            bytes << argument.toUtf8();
        for (const auto& [output, reason] : {std::pair{testsupport::ProgramOutput::Full, "No space left on device"},
                                             std::pair{testsupport::ProgramOutput::Closed, "Bad file descriptor"}}) {
            QTemporaryDir folder;
            QVERIFY(folder.isValid());
            QVERIFY(testsupport::writeFile(folder.filePath(QStringLiteral("tagged.mp3")), QByteArray("ID3\x03\0\0\0\0\0\x0b"
                                                                                                    "TIT2\0\0\0\x01\0\0\0", 21)));
            QVERIFY(testsupport::writeFile(folder.filePath(QStringLiteral("job.act")),
                                           "Add prefix > new-\nFILE=" + QFile::encodeName(folder.filePath(QStringLiteral("tagged.mp3")))
                                               + "\nSAVEIN=True\nDELORIG=True\n"));
            const testsupport::ProgramRun run = testsupport::runProgram(program, bytes, output, QFile::encodeName(folder.path()));
            const QByteArray said = tool.toUtf8() + ": write error: " + reason + "\n";
            QCOMPARE(run.exitCode, exitCode);
            QVERIFY2(run.errors.startsWith(said) || run.errors.contains("\n" + said), run.errors.constData());
            QCOMPARE(run.errors.contains("the renaming run had ended"), renames);
            QCOMPARE(QFile::exists(folder.filePath(QStringLiteral("new-tagged.mp3"))), renames);
        }
    }
};

QTEST_GUILESS_MAIN(tst_ToolOptions)
#include "tst_tooloptions.moc"
