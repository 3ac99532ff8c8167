// Prints what answers past the HTTP client's bound cost: a plain answer of 20 MiB, a gzip
// answer that would expand to 1 GiB, an endless answer, and for comparison a plain answer right
// at the bound. Each is fetched twice from a loopback server: by the text fetch alone, and by
// the connection test (log area, page file, viewer), each in a process of its own (the bench
// runs itself again), so memory that one run freed cannot hide another's. For each it prints
// the result, the time, the peak resident memory of the run (VmHWM) above the resident memory
// before it, and what the data folder held at the end.
//
// Options: --gzip-mib N (the gzip answer's expanded size, default 1024), --timeout S (the text
// fetch's time-out, default 30), --text-only (no connection test, whose time-out is always 30
// s), --no-endless. The last three keep a run of a build without the bound short.

#include "LoopbackHttp.h"
#include "app/modOrvask.h"
#include "app/modUsefulFunctions.h"
#include "../common/PrivateData.h"
#include "../common/ProcStatus.h"
#include "net/HttpFetch.h"
#include "net/frmProxy.h"
#include "platform/HttpClient.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QLineEdit>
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

// One fetch in this process, by the text fetch or by the connection test; prints
// "result <tab> ms <tab> peak kB <tab> resident kB before <tab> data folder bytes".
int runOne(const QString& address, bool window, qint32 timeout)
{
    modVantrel::savePrefsData(QStringLiteral("iProxy"), QStringLiteral("0"));
    frmProxy* test = nullptr;
    if (window) {
        test = frmProxy::instance();
        test->show();
        test->txtURL->setText(address);
    }
    QCoreApplication::processEvents();
    resetPeak();
    const long rssBefore = bench::statusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    QString result;
    if (window) {
        test->cmdGO->click();
        result = test->ta1->toPlainText().mid(int(qstrlen("Proxy: None\n\n\n"))).chopped(1);
    } else {
        result = modUsefulFunctions::getURLSource(address, nullptr, 0, timeout);
    }
    const qint64 ms = timer.elapsed();
    const long peak = bench::statusKb("VmHWM");
    QTextStream(stdout) << (result.size() > 40 ? QStringLiteral("page of %1").arg(mib(result.size())) : result)
                        << '\t' << ms << '\t' << peak << '\t' << rssBefore << '\t'
                        << folderBytes(modUsefulFunctions::getProgramFolder()) << '\n';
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
        {QStringLiteral("plain, at the bound"), QStringLiteral("/big/%1").arg(bound)},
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
            if (figures.size() != 5) {
                out << "the run failed\n";
                continue;
            }
            out << figures[0] << " | " << figures[1] << " ms | peak " << figures[2].toLong() / 1024 << " MiB, "
                << (figures[2].toLong() - figures[3].toLong()) / 1024 << " MiB above the "
                << figures[3].toLong() / 1024 << " MiB before | data folder " << mib(figures[4].toLongLong())
                << "\n";
            out.flush();
        }
    }
    return 0;
}
