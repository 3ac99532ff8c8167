#pragma once
// The rename run's end messages that name entries, as the interaction seam records them, and the
// text of one that names a system error.

#include <QString>
#include <QStringList>

#include <cstring>

namespace testsupport {

// The message for the sources of moves left where they were, with its lines.
inline QString notRemovedMessage(const QStringList& lines)
{
    return QStringLiteral("message: These originals of moved items were copied but could not be removed. The copies "
                          "are complete; the originals stay where they are.\n")
           + lines.join(QLatin1Char('\n'));
}

// The message for what failed copies left, with its lines.
inline QString copyLeftMessage(const QStringList& lines)
{
    return QStringLiteral("message: A copy that failed removes what it made. These files and folders stay where "
                          "they are, each for the reason given:\n")
           + lines.join(QLatin1Char('\n'));
}

// The text of the message for a write refused by an input/output error (error), in the
// system's words.
inline QString ioErrorText(int error)
{
    return QStringLiteral("There was an error writing the new files to your disk: the disk could not write them (%1). "
                          "Please check the disk and its connection and try again.")
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace testsupport
