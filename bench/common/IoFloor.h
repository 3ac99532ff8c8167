#pragma once
// The I/O floor of a tag reader: what opening each file, reading its first 64 KB and its last
// 128 bytes and closing it costs, with nothing made of the bytes. Every container the readers
// know keeps its tags there in the usual case, so a reader cannot be much faster than this.

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

namespace bench {

// Files per second over passes rounds of the files; the sum of the bytes read goes to *bytes
// so the reads cannot be left out.
inline double ioFloorFilesPerSecond(const QStringList& files, int passes, qint64* bytes = nullptr)
{
    static char head[64 * 1024];
    char tail[128];
    qint64 total = 0;
    QList<QByteArray> names;
    for (const QString& file : files)
        names.append(QFile::encodeName(file));
    QElapsedTimer timer;
    timer.start();
    for (int p = 0; p < passes; ++p) {
        for (const QByteArray& name : names) {
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            total += ::read(fd, head, sizeof head);
            const off_t end = ::lseek(fd, 0, SEEK_END);
            if (end > off_t(sizeof tail))
                total += ::pread(fd, tail, sizeof tail, end - off_t(sizeof tail));
            ::close(fd);
        }
    }
    if (bytes)
        *bytes = total;
    return double(files.size()) * passes / (timer.nsecsElapsed() / 1e9);
}

} // namespace bench
