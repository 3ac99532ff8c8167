#include "engine/RemovalMessages.h"

#include "lang/modLanguages.h"

#include <cerrno>
#include <cstring>

namespace engine {
namespace {

QString caption(const char* key)
{
    return modLanguages::getCaption(QString::fromLatin1(key));
}

// The system's reason for a refusal, in the loaded language where it is a common one.
QString refusalText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return caption("MSG_PERMISSIONDENIED");
    case EROFS:
        return caption("MSG_READONLYDISK");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

template <typename Entry, typename Line>
ListMessage listOf(const char* key, const std::vector<Entry>& entries, Line line)
{
    ListMessage message{caption(key), {}};
    const size_t named = std::min(entries.size(), kNamedEntries);
    for (size_t i = 0; i < named; ++i)
        message.lines << line(entries[i]);
    if (entries.size() > named)
        message.lines << caption("MSG_ANDMORE").arg(entries.size() - named);
    return message;
}

} // namespace

ListMessage setAsideMessage(const std::vector<SetAside>& setAside)
{
    return listOf("MSG_SETASIDE", setAside, [](const SetAside& entry) {
        const QString why = caption(entry.another ? "MSG_SETASIDE_ANOTHER" : "MSG_SETASIDE_NOTREMOVED");
        const QString notBack = entry.error == EEXIST ? caption("MSG_SETASIDE_TAKEN") : refusalText(entry.error) + '.';
        return caption("MSG_SETASIDE_NOW").arg(entry.path, entry.now) + QLatin1Char(' ') + why + QLatin1Char(' ') + notBack;
    });
}

ListMessage leftBehindMessage(const std::vector<LeftBehind>& leftBehind)
{
    return listOf("MSG_NOTREMOVED", leftBehind, [](const LeftBehind& entry) {
        QString why;
        switch (entry.why) {
        case LeftBehind::Changed:
            why = caption("MSG_NOTREMOVED_CHANGED");
            break;
        case LeftBehind::NotEmpty:
            why = caption("MSG_NOTREMOVED_NOTEMPTY");
            break;
        case LeftBehind::Refused:
            why = caption("MSG_NOTREMOVED_REFUSED").arg(refusalText(entry.error));
            break;
        case LeftBehind::Moved:
            why = caption("MSG_NOTREMOVED_MOVED");
            break;
        }
        return entry.path + QStringLiteral(": ") + why;
    });
}

} // namespace engine
