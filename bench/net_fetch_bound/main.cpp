// Prints what long answers cost: answers past the HTTP client's bound (a plain answer of 20 MiB,
// a gzip answer that would expand to 1 GiB, an endless answer), and answers under it that are
// long to show: 16 MiB of short lines (right at the bound), one-line answers of 1 MiB and
// 16 MiB, and 1 MiB in lines of 4,096 letters without a blank: the longest lines that are shown
// uncut, the hardest shape to lay out.
// Each is fetched twice from a loopback server: by the text fetch alone, and by the connection
// test with its window shown (log area, page file, viewer), each in a process of its own (the
// bench runs itself again), so memory that one run freed cannot hide another's. For each it
// prints the result (for the connection test: how much the log and the viewer show), the time
// (and the processor time, which a loaded machine does not inflate), the longest time the
// window could not react (over the fetch and the following second, in which the window lays
// out and paints what it got), the peak resident memory of the run (VmHWM) above the resident
// memory before it, and what the data folder held at the end.
//
// Options: --gzip-mib N (the gzip answer's expanded size, default 1024), --timeout S (the text
// fetch's time-out, default 30), --text-only (no connection test, whose time-out is always 30
// s), --no-endless, --only TEXT (only the cases whose name holds TEXT). The last four keep a
// run of a build without the bounds short.

#include "LoopbackHttp.h"
#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "../common/GapMeter.h"
#include "../common/PrivateData.h"
#include "../common/ProcStatus.h"
#include "net/HttpFetch.h"
#include "net/frmProxy.h"
#include "platform/HtmlViewer.h"
#include "platform/HttpClient.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

QString mib(qint64 bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MiB");
}

// Lets the event loop run for the time given, so that what a fetch put into the window is laid
// out and painted while the gap meter runs.
void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One fetch in this process, by the text fetch or by the connection test; prints
// "result <tab> ms <tab> processor ms <tab> longest gap ms <tab> peak kB <tab> resident kB before
// <tab> data folder bytes".
int runOne(const QString& address, bool window, qint32 timeout)
{
    modVantrel::savePrefsData(QStringLiteral("iProxy"), QStringLiteral("0"));
    frmProxy* test = nullptr;
    if (window) {
        test = frmProxy::instance();
        test->show();
        test->txtURL->setText(address);
    }
    bench::settle();
    resetPeak();
    const long rssBefore = bench::statusKb("VmRSS");
    QElapsedTimer timer;
    bench::GapMeter gap;
    gap.start();
    const qint64 processorBefore = bench::cpuMs();
    timer.start();
    QString result;
    if (window)
        test->cmdGO->click();
    else
        result = modUsefulFunctions::getURLSource(address, nullptr, 0, timeout);
    const qint64 ms = timer.elapsed();
    const qint64 processorMs = bench::cpuMs() - processorBefore;
    runEvents(1000);
    const qint64 longestGap = gap.stop();
    const long peak = bench::statusKb("VmHWM");
    if (window)
        result = test->ta1->toPlainText().mid(int(qstrlen("Proxy: None\n\n\n"))).chopped(1);
    if (window && result.size() > 40) {
        result = QStringLiteral("log shows %1 KiB, viewer %2 KiB")
                     .arg(test->ta1->toPlainText().toUtf8().size() / 1024)
                     .arg(test->HTMLViewer1->toPlainText().toUtf8().size() / 1024);
    } else if (result.size() > 40) {
        result = QStringLiteral("page of %1").arg(mib(result.toUtf8().size()));
    }
    QTextStream(stdout) << result << '\t' << ms << '\t' << processorMs << '\t' << longestGap << '\t' << peak << '\t'
                        << rssBefore << '\t' << folderBytes(modUsefulFunctions::getProgramFolder()) << '\n';
    delete test;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    bench::PrivateData data;
    if (qEnvironmentVariableIsEmpty("ZV_SOURCE_DIR"))
        qputenv("ZV_SOURCE_DIR", ZV_SOURCE_DIR_DEFAULT);
    QApplication app(argc, argv);
    bench::startServices();

    qint64 gzipMib = 1024;
    qint32 timeout = 30;
    bool textOnly = false;
    bool endless = true;
    QString only;
    QString runAddress;
    bool runWindow = false;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--text-only"))
            textOnly = true;
        else if (arguments[i] == QLatin1String("--no-endless"))
            endless = false;
        else if (arguments[i] == QLatin1String("--window"))
            runWindow = true;
        else if (i + 1 == arguments.size())
            break;
        else if (arguments[i] == QLatin1String("--gzip-mib"))
            gzipMib = arguments[i + 1].toLongLong();
        else if (arguments[i] == QLatin1String("--timeout"))
            timeout = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--run"))
            runAddress = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--only"))
            only = arguments[i + 1];
    }
    if (!runAddress.isEmpty())
        return runOne(runAddress, runWindow, timeout);

    QTemporaryDir serverFolder;
    testsupport::LoopbackServer server;
    if (!serverFolder.isValid() || !server.start(serverFolder.path())) {
        QTextStream(stderr) << "the loopback server did not start\n";
        return 1;
    }

    const qint64 bound = platform::HttpClient::kMaxAnswerBytes;
    QList<QPair<QString, QString>> cases{
        {QStringLiteral("short lines, 16 MiB (at the bound)"), QStringLiteral("/big/%1").arg(bound)},
        {QStringLiteral("one line, 1 MiB"), QStringLiteral("/line/%1").arg(1 << 20)},
        {QStringLiteral("one line, 16 MiB"), QStringLiteral("/line/%1").arg(bound)},
        {QStringLiteral("lines of 4,096 letters, 1 MiB"), QStringLiteral("/line/%1/4097").arg(1 << 20)},
        {QStringLiteral("plain, 20 MiB"), QStringLiteral("/big/%1").arg(20 << 20)},
        {QStringLiteral("gzip, %1 MiB expanded").arg(gzipMib), QStringLiteral("/gzip/%1").arg(gzipMib << 20)},
        {QStringLiteral("endless"), QStringLiteral("/endless")},
    };
    if (!endless)
        cases.removeLast();

    QTextStream out(stdout);
    out << "bound: " << mib(bound) << "; time-out of the text fetch " << timeout << " s\n";
    if (!resetPeak())
        out << "(the peak cannot be reset here: VmHWM includes the start-up)\n";
    for (const auto& [name, path] : cases) {
        if (!name.contains(only))
            continue;
        for (const bool window : {false, true}) {
            if (window && textOnly)
                continue;
            QStringList childArguments{QStringLiteral("--run"), server.url(path), QStringLiteral("--timeout"),
                                       QString::number(timeout)};
            if (window)
                childArguments << QStringLiteral("--window");
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), childArguments);
            child.waitForFinished(-1);
            const QStringList figures = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split('\t');
            out << name << (window ? " | connection test" : " | text fetch     ") << " | ";
            if (figures.size() != 7) {
                out << "the run failed\n";
                continue;
            }
            out << figures[0] << " | " << figures[1] << " ms (processor " << figures[2] << " ms) | longest gap "
                << figures[3] << " ms | peak " << figures[4].toLong() / 1024 << " MiB, "
                << (figures[4].toLong() - figures[5].toLong()) / 1024 << " MiB above the "
                << figures[5].toLong() / 1024 << " MiB before | data folder " << mib(figures[6].toLongLong())
                << "\n";
            out.flush();
        }
    }
    return 0;
}
