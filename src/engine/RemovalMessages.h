#pragma once
// The run's end messages for what its removals could not remove: entries left under a new name
// beside where they stood, sources of moves left where they were, and what failed copies made
// and left where it was; and for the source entries that failed copies could not copy. Each is a
// text and one line per entry, in the loaded language, giving the reason the removal or the copy
// met.

#include "fs/DiskActions.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace engine {

struct ListMessage {
    QString text;
    QStringList lines; // one entry a line, whole paths, every entry
    QString more;      // the line that counts the entries a dialog does not name (%1)
};

// A dialog names at most this many entries; a last line counts the rest.
inline constexpr size_t kNamedEntries = 500;

// An item whose rename or copy failed at its target for a reason that is no refusal of the disk
// to write (its target taken, its target's folder gone, a link put in the place of a folder): the
// target's path and the system's error number.
struct TargetRefusal {
    QString path;
    int error = 0;
};

ListMessage setAsideMessage(const std::vector<fs::SetAside>& setAside);
ListMessage leftBehindMessage(const std::vector<fs::LeftBehind>& leftBehind);
ListMessage copyLeftMessage(const std::vector<fs::LeftBehind>& copyLeft);
ListMessage copyStoppedMessage(const std::vector<fs::SourceStop>& stoppedBy);
ListMessage targetRefusedMessage(const std::vector<TargetRefusal>& refused);

} // namespace engine
