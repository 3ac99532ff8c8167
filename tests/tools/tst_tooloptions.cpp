// zorvane, zorvane-run and zorvane-tags answer --help with their usage and --version with the
// package's version, on standard output with exit code 0, as command-line programs do, and
// without a display; a bad command line (an unknown option among them) gets the usage on
// standard error and exit code 2. An option is only an option where it stands as one: a file
// named "--help" is still read or run.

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
        QTest::newRow("zorvane --help") << "zorvane" << QStringList{"--help"} << 0 << "usage: zorvane [FILE...]\n" << "";
        QTest::newRow("zorvane --version") << "zorvane" << QStringList{"--version"} << 0 << "zorvane " + version + "\n"
                                           << "";
        QTest::newRow("zorvane --help after a file") << "zorvane" << QStringList{"a.jpg", "--help"} << 0
                                                     << "usage: zorvane" << "";
        QTest::newRow("run --help") << "zorvane-run" << QStringList{"--help"} << 0
                                    << "usage: zorvane-run FILE.act --test|--rename|--rename-now\n" << "";
        QTest::newRow("run --version") << "zorvane-run" << QStringList{"--version"} << 0
                                       << "zorvane-run " + version + "\n" << "";
        QTest::newRow("run without arguments") << "zorvane-run" << QStringList{} << 2 << ""
                                               << "usage: zorvane-run";
        QTest::newRow("run a file named --help") << "zorvane-run" << QStringList{"--help", "--test"} << 0
                                                 << "Complete - Success: 0" << "";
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
        QFile file(folder.filePath(QStringLiteral("--help")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Make upper case\n"); // a filter set without files, and no tag at all
        file.close();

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
};

QTEST_GUILESS_MAIN(tst_ToolOptions)
#include "tst_tooloptions.moc"
