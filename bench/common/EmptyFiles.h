#pragma once
// The benchmarks' folder of many empty files: "file000000.jpg", "file000001.jpg", ...

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace bench {

// Makes count empty files in the folder; their paths in name order, or none (with the reason
// on standard error) when one cannot be made.
inline QStringList makeEmptyFiles(const QString& folder, int count)
{
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/file%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        if (fd < 0) {
            std::perror(native.constData());
            return {};
        }
        ::close(fd);
        paths.append(path);
    }
    return paths;
}

} // namespace bench
