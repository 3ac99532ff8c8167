// Prints the throughput of copying a 200 MB file with CopyFileToBinary (20480-byte chunks, a
// yield after each) next to the system's cp on the same file in the same run. The source is
// in the page cache for both; each tool runs three times and the best run counts. Target:
// at least half of cp's throughput.

#include "app/modUsefulFunctions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr qint64 fileSize = 200LL * 1024 * 1024;

double mbPerSecond(qint64 ns)
{
    return static_cast<double>(fileSize) / (1024.0 * 1024.0) / (static_cast<double>(ns) / 1e9);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const QString source = folder.filePath(QStringLiteral("source.bin"));
    const QString destination = folder.filePath(QStringLiteral("copy.bin"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 131) ^ (i >> 8));
        for (qint64 written = 0; written < fileSize; written += block.size())
            file.write(block);
    }

    QTextStream out(stdout);
    qint64 bestOurs = std::numeric_limits<qint64>::max();
    qint64 bestCp = std::numeric_limits<qint64>::max();
    bool copied = true;
    for (int run = 0; run < 3; ++run) {
        QFile::remove(destination);
        QElapsedTimer timer;
        timer.start();
        copied = modUsefulFunctions::CopyFileToBinary(source, destination) && copied;
        bestOurs = std::min(bestOurs, timer.nsecsElapsed());

        QFile::remove(destination);
        timer.restart();
        QProcess::execute(QStringLiteral("cp"), {source, destination});
        bestCp = std::min(bestCp, timer.nsecsElapsed());
    }
    out << "200 MB copy, best of 3 runs:\n";
    out << "  CopyFileToBinary: " << QString::number(mbPerSecond(bestOurs), 'f', 0) << " MB/s ("
        << QString::number(static_cast<double>(bestOurs) / 1e6, 'f', 0) << " ms)" << (copied ? "" : " FAILED") << "\n";
    out << "  cp:               " << QString::number(mbPerSecond(bestCp), 'f', 0) << " MB/s ("
        << QString::number(static_cast<double>(bestCp) / 1e6, 'f', 0) << " ms)\n";
    out << "  ratio to cp:      " << QString::number(static_cast<double>(bestCp) / static_cast<double>(bestOurs), 'f', 2) << "x\n";
    return 0;
}
