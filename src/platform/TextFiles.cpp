/*
 * Saves text as UTF-8 through QSaveFile, which writes beside the target and replaces it only at
 * commit.
 */
#include "platform/TextFiles.h"

#include <QSaveFile>

namespace platform {

bool writeTextAtomically(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    // A short write cancels the save, so the old file stays unchanged.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace platform
