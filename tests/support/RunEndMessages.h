#pragma once
// The rename run's end messages that name entries, as the interaction seam records them.

#include <QString>
#include <QStringList>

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

} // namespace testsupport
