/*
 * Builds each end message through listOf: a heading caption, one line per record and the
 * MSG_ANDMORE caption for the count a dialog leaves out. Each record's reason passes through
 * reasonText, which picks a caption by the kind of failure, and refusalText, which turns a system
 * error number into words. Lines are "path: reason" except for set-aside entries, which join three
 * sentences. Every text comes from the loaded language's caption table, so a caption's %1 is
 * filled with arg where the caption takes a value.
 */
#include "engine/RemovalMessages.h"

#include "lang/modLanguages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {
namespace {

using Why = fs::RemovalOutcome::Why;

QString caption(const char* key)
{
    return modLanguages::getCaption(QString::fromLatin1(key));
}

// The system's reason for a refusal, in the loaded language where it is a common one.
QString refusalText(int error)
{
    // EACCES, EPERM and EROFS get translated captions; any other number gets the system's own
    // strerror text, read as local 8-bit.
    switch (error) {
    case EACCES:
        return caption("MSG_PERMISSIONDENIED");
    case EPERM:
        return caption("MSG_NOTPERMITTED");
    case EROFS:
        return caption("MSG_READONLYDISK");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Whose entries a list names: the sources of moves, or what failed copies made.
enum class Whose { Source, Copy };

// The reason the removal met, as the end message gives it.
QString reasonText(Why why, int error, Whose whose)
{
    // Only NotEmpty and HoldsKept differ by whose entries they are, and for a copy both give
    // MSG_COPYLEFT_NOTEMPTY. Refused and CopyRefused put the refusal text into their caption's %1.
    switch (why) {
    case Why::Changed:
        return caption("MSG_NOTREMOVED_CHANGED");
    case Why::NotEmpty:
        return caption(whose == Whose::Source ? "MSG_NOTREMOVED_NOTEMPTY" : "MSG_COPYLEFT_NOTEMPTY");
    case Why::HoldsKept:
        return caption(whose == Whose::Source ? "MSG_NOTREMOVED_HOLDSKEPT" : "MSG_COPYLEFT_NOTEMPTY");
    case Why::Refused:
        return caption("MSG_NOTREMOVED_REFUSED").arg(refusalText(error));
    case Why::Unproven:
        return caption("MSG_NOTREMOVED_UNPROVEN");
    case Why::Moved:
        return caption("MSG_NOTREMOVED_MOVED");
    case Why::CopyGone:
        return caption("MSG_NOTREMOVED_COPYGONE");
    case Why::CopyReplaced:
        return caption("MSG_NOTREMOVED_COPYREPLACED");
    case Why::CopyRefused:
        return caption("MSG_NOTREMOVED_COPYREFUSED").arg(refusalText(error));
    }
    // Reached only by a value outside the enum's cases: the reason is then empty.
    return {};
}

template <typename Entry, typename Line>
ListMessage listOf(const char* key, const std::vector<Entry>& entries, Line line)
{
    ListMessage message{caption(key), {}, caption("MSG_ANDMORE")};
    // Every entry gets its line here; capping at kNamedEntries is the dialog's work.
    message.lines.reserve(qsizetype(entries.size()));
    for (const Entry& entry : entries)
        message.lines << line(entry);
    return message;
}

ListMessage leftList(const char* key, const std::vector<fs::LeftBehind>& left, Whose whose)
{
    return listOf(key, left, [whose](const fs::LeftBehind& entry) {
        return entry.path + QStringLiteral(": ") + reasonText(entry.why, entry.error, whose);
    });
}

} // namespace

ListMessage setAsideMessage(const std::vector<fs::SetAside>& setAside)
{
    return listOf("MSG_SETASIDE", setAside, [](const fs::SetAside& entry) {
        // Three parts joined by spaces: where the entry now stands, why it stayed, and what became
        // of its name.
        const QString where = caption(entry.alsoUnderItsName ? "MSG_SETASIDE_ALSO" : "MSG_SETASIDE_NOW").arg(entry.path, entry.now);
        // Refused and every reason about the copy bring their own sentence, closed with a full
        // stop; any other reason gets the general not-removed caption.
        const QString why = entry.why == Why::Changed   ? caption("MSG_SETASIDE_ANOTHER")
                            : entry.why == Why::Refused || fs::RemovalOutcome::aboutTheCopy(entry.why)
                                ? reasonText(entry.why, entry.error, Whose::Source) + '.'
                                : caption("MSG_SETASIDE_NOTREMOVED");
        // EEXIST picks MSG_SETASIDE_TAKEN only when the entry is not also under its name; e.g.
        // Changed with EEXIST gives the NOW, ANOTHER and TAKEN captions.
        const QString name = entry.alsoUnderItsName  ? caption("MSG_SETASIDE_SECONDNAME").arg(refusalText(entry.nameError))
                             : entry.nameError == EEXIST ? caption("MSG_SETASIDE_TAKEN")
                                                         : caption("MSG_SETASIDE_NOTBACK").arg(refusalText(entry.nameError));
        return where + QLatin1Char(' ') + why + QLatin1Char(' ') + name;
    });
}

ListMessage leftBehindMessage(const std::vector<fs::LeftBehind>& leftBehind)
{
    // Where a source stays for its copy, not every copy is complete.
    const bool forACopy = std::any_of(leftBehind.cbegin(), leftBehind.cend(),
                                      [](const fs::LeftBehind& entry) { return fs::RemovalOutcome::aboutTheCopy(entry.why); });
    // A single copy-related entry switches the heading of the whole list.
    return leftList(forACopy ? "MSG_NOTREMOVED_COPIES" : "MSG_NOTREMOVED", leftBehind, Whose::Source);
}

ListMessage copyLeftMessage(const std::vector<fs::LeftBehind>& copyLeft)
{
    return leftList("MSG_COPYLEFT", copyLeft, Whose::Copy);
}

ListMessage copyStoppedMessage(const std::vector<fs::SourceStop>& stoppedBy)
{
    return listOf("MSG_COPYSTOPPED", stoppedBy, [](const fs::SourceStop& entry) {
        // A loop within itself wins over an error; an error of zero means the entry could not be
        // copied for its kind, not for a refusal.
        const QString why = entry.withinItself ? caption("MSG_COPYSTOPPED_LOOP")
                            : entry.error  ? caption("MSG_COPYSTOPPED_UNREAD").arg(refusalText(entry.error))
                                           : caption("MSG_COPYSTOPPED_SPECIAL");
        return entry.path + QStringLiteral(": ") + why;
    });
}

ListMessage targetRefusedMessage(const std::vector<TargetRefusal>& refused)
{
    return listOf("MSG_TARGETREFUSED", refused, [](const TargetRefusal& entry) {
        return entry.path + QStringLiteral(": ") + refusalText(entry.error);
    });
}

} // namespace engine
