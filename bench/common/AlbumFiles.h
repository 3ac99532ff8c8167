#pragma once
// The Stop benches' folder item: "f000000.jpg", "f000001.jpg", ..., of 1 KiB each.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace bench {

// Makes the folder (with its parents) and files files of 1 KiB in it; false where one of them
// cannot be made or written.
inline bool makeAlbum(const QString& path, int files)
{
    if (!QDir().mkpath(path))
        return false;
    const QByteArray bytes(1024, 'f');
    for (int i = 0; i < files; ++i) {
        QFile file(path + QStringLiteral("/f%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

} // namespace bench
