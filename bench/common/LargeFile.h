#pragma once
// The large file a copy benchmark copies.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <unistd.h>

namespace bench {

// Writes a file of that many bytes that compress badly, one MiB at a time, and writes it out to
// the disk (its pages stay in the page cache).
inline bool makeFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += block.size()) {
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char((i * 131) ^ (i >> 8) ^ (written >> 20));
        if (file.write(block.constData(), std::min<qint64>(block.size(), size - written)) < 0)
            return false;
    }
    return file.flush() && ::fsync(file.handle()) == 0;
}

} // namespace bench
