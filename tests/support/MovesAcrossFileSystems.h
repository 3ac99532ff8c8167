#pragma once
// While it lives, every move of the engine takes the path of a move across file systems: the
// rename a move tries first is refused as another file system refuses it (EXDEV), so the copy,
// its flush and the delete of what was copied run within one temporary folder too.

#include "fs/CallSeams.h"
#include "fs/DiskActions.h"

#include <cerrno>

namespace testsupport {

class MovesAcrossFileSystems {
public:
    MovesAcrossFileSystems()
    {
        fs::setMoveRenameCall([](const QString&, const QString&) { return fs::DiskOutcome{false, EXDEV, true}; });
    }
    ~MovesAcrossFileSystems() { fs::setMoveRenameCall({}); }
    MovesAcrossFileSystems(const MovesAcrossFileSystems&) = delete;
    MovesAcrossFileSystems& operator=(const MovesAcrossFileSystems&) = delete;
};

} // namespace testsupport
