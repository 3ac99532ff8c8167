#pragma once
// Where an item's result goes and whether it may go there: the target folder, name and item
// formed from the working name, and the chain of checks whose first failure is the item's
// one error row. Nothing on disk is changed here; what the checks need of the disk and of
// the After list comes in through TargetProbes.

#include "engine/RunItem.h"

#include <QString>

#include <functional>

namespace engine {

enum class TargetCheck {
    Passed,
    SaveLocationMissing, // "Original location" clear and no save folder
    BadName,             // "MSG_RENAME16"
    IllegalName,         // "MSG_RENAME13"
    Exists,              // "MSG_RENAME3"
    Duplicate,           // "MSG_RENAME4"
    FolderWithinItself,  // "Cannot move folder within itself"
    DiffersFromTest,     // "Name differs from the last Test"
};

// The output options, as the check reads them.
struct TargetOptions {
    bool originalLocation = true;
    QString saveFolder; // empty: none chosen
    // "Delete originals": the item leaves its own name, so a target that the volume finds taken
    // by the item itself (a change of case alone on a volume that ignores case) is free for it.
    bool deleteOriginals = false;
};

struct TargetProbes {
    // Whether an entry (a dangling link included) is at the path.
    std::function<bool(const QString& path)> exists;
    // Whether the path names an existing folder.
    std::function<bool(const QString& path)> isFolder;
    // Whether an earlier item of this run already took the target path: compared whole and
    // exactly, since the file system tells names apart by letter case and two folders may
    // each hold the same name.
    std::function<bool(const QString& path)> isDupe;
    // The path with every link and "." or ".." resolved; empty when it cannot be.
    std::function<QString(const QString& path)> canonical;
    // Whether the entry at target is the item at source itself, found under another spelling of
    // its name by a volume that ignores case (fs::takenByItself); unset: never.
    std::function<bool(const QString& source, const QString& target)> isItself;
};

// Probes over the real disk; isDupe must be set by the caller. With a lookup, which must
// outlive the probes, existence is asked through it. Asked by a worker, each look at the disk is
// made on a system thread (fs::offTheWindow), but where the lookup knows the folder to be on this
// machine's own disks (EntryLookup::within).
TargetProbes diskProbes(EntryLookup* lookup = nullptr);

struct Target {
    TargetCheck check = TargetCheck::Passed;
    QString folder; // target folder
    QString name;   // target name
    QString path;   // target item: the folder's child by the name, or the folder itself when
                    // the child cannot be formed
};

// The target name: a folder's working name alone; a file's working name, then "." and the
// extension when it has one.
QString targetName(const WorkingName& working, bool isFolder);

// Whether a child of that name can be formed: not empty, not "." or "..", holding no "/",
// and coming back unchanged from its bytes (filerow::textSurvivesAsBytes: no NUL, no lone
// surrogate). A name that does not would be written to disk as another name than the row
// shows, which the next run could not find.
bool childNameFormable(const QString& name);

// The name rule: a name fails when it begins with "." or is longer than 255 characters, or
// longer than the 255 bytes a file name may have on disk.
bool breaksNameRule(const QString& name);

// True when the target lies inside the source folder. Both are canonical paths; a sibling
// whose name begins with the folder's name ("a-b" beside "a") is not inside it, and neither
// is the folder itself.
bool isFolderWithin(const QString& target, const QString& source);

// Forms the item's target and runs the checks in their order; the first that fails decides.
// shown: the whole target path the item's Test showed, which a renaming run must come to
// before any other check, or empty where no Test went before.
Target checkTarget(const RunItem& item, const WorkingName& working, const TargetOptions& options,
                   const TargetProbes& probes, const QString& shown = {});

// The text of a success row: the target's name under "Original location", else its path.
QString successRowText(const Target& target, bool originalLocation);
// The error row of a failed check, in the current language.
QString errorRowText(const Target& target);

} // namespace engine
