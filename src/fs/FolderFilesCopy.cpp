// The copy of a run of a folder's small files on a system thread, many in one hand-over
// (ManyFilesCopy), while the copy's worker takes each file done as the folder's entry, beside the
// next hand-over: the tree's walk hands it each run of entries its listing tells files.

#include "fs/CopyRun.h"
#include "fs/EntryPaths.h"
#include "platform/Threads.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>

namespace fs {
namespace {

// The files of a folder handed to the system thread at most at once: a folder of many more
// builds their requests in turns.
constexpr std::size_t kFilesListedAtOnce = 4096;

// The copy of a run of a folder's listed entries that the listing tells files, from at on, back
// to back on a system thread (ManyFilesCopy), many in one hand-over, with a yield after each
// hand-over. Each file is reached by its name in the two folders the copy holds, which stay open
// until the system thread is done with them: the copy returns, or a Stop unwinds it, only once no
// hand-over is under way. Each file done becomes the entry's child, as copyEntry makes it, told
// to the progress and checked against its source as copyEntry checks it (take), while the next
// hand-over already copies: the window's thread and the system thread work side by side. A file
// too long for a hand-over is left at at, for copyEntry. The first that fails ends the walk, and
// the files the hand-over beside it copied meanwhile become children too, for the clean-up to
// remove (endAll). A file met again under another name becomes a name of its first copy on the
// system thread, where that copy is known already (madeName), and is taken as such (take).
class FolderFilesCopy final : private NamesOfOneFile {
public:
    FolderFilesCopy(const QByteArray& source, const QByteArray& target, CopiedEntry& entry,
                    const std::vector<ListedEntry>& listed, std::size_t at, CopyRun& run)
        : entry_(entry),
          listed_(listed),
          at_(at),
          run_(run),
          itemCopy_(run.targets.depth() > 1 ? run.targets.item() : -1),
          laterNames_(std::min(listed.size() - at, kFilesListedAtOnce)),
          copy_(requests(source, target), itemCopy_ >= 0 ? this : nullptr)
    {
    }

    // Copies the files: how many from at on became the entry's children, each file done.
    FilesCopied run()
    {
        try {
            copy_.start();
            while (true) {
                copy_.wait();
                // The next hand-over copies while this one's files are taken. A file too long
                // for a hand-over ends the run (copyEntry copies it in pieces), and so does one
                // that failed, or that has several names: each file after it is looked at first,
                // to know it again under another name (copyFileOrName).
                const bool more = copy_.goesOn();
                if (more)
                    copy_.start();
                const DiskOutcome outcome = take();
                if (!outcome.done) {
                    endAll();
                    return {outcome, taken_};
                }
                if (!more)
                    break;
                platform::YieldToNextThread();
            }
        } catch (...) {
            endAll();
            throw;
        }
        return {DiskOutcome::ok(), taken_};
    }

private:
    std::vector<FileOfMany> requests(const QByteArray& source, const QByteArray& target) const
    {
        const CopyFlush flush = run_.flushEachEntry ? run_.flush : CopyFlush::None;
        const int sourceFolder = run_.sources.current();
        const int targetFolder = run_.targets.current();
        std::vector<FileOfMany> files;
        files.reserve(std::min(listed_.size() - at_, kFilesListedAtOnce));
        for (std::size_t i = at_; i < listed_.size() && listed_[i].type == DT_REG && files.size() < kFilesListedAtOnce;
             ++i) {
            const QByteArray& name = listed_[i].name;
            CopyRequest request = fileRequest(Place{sourceFolder, childOf(source, name)},
                                              Place{targetFolder, childOf(target, name)}, flush, CopiedEntry{}, run_,
                                              SourceRecord::AsItOpens);
            request.smallOnly = true;
            files.push_back({std::move(request), {}, false, {}});
        }
        return files;
    }

    // Makes the entry's child of each file handled not taken yet: recorded, where copied, so
    // that a clean-up removes it, told to the progress and checked against its source; told,
    // where not copied, what its own clean-up left. The first that fails ends it.
    DiskOutcome take()
    {
        DiskOutcome outcome = DiskOutcome::ok();
        const std::size_t first = taken_;
        const std::vector<EntryLook> looks = lookAtSources();
        for (; taken_ < copy_.handled() && outcome.done; ++taken_) {
            const FileOfMany& file = copy_.file(taken_);
            if (run_.progress) {
                const QString shown = QFile::decodeName(listed_[at_ + taken_].name);
                run_.progress(shown, shown);
            }
            CopiedEntry& child = childFor(file);
            outcome = takeFile(file, child);
            if (outcome.done)
                outcome = sourceAsLooked(file.request.source, child, looks[taken_ - first]);
        }
        return outcome;
    }

    // Looks again at the source of each file handled and not taken yet that was copied or named,
    // by its name, on a system thread beside the next hand-over's copies: the window's thread
    // makes no call on the disk per file.
    std::vector<EntryLook> lookAtSources() const
    {
        const std::size_t from = taken_;
        const std::size_t to = copy_.handled();
        return offTheWindow([&] {
            std::vector<EntryLook> looks(to - from);
            for (std::size_t i = from; i < to; ++i) {
                const FileOfMany& file = copy_.file(i);
                if (!file.copied)
                    continue;
                const Place source{file.request.sourceFolder, file.request.source};
                looks[i - from] = readEntry(source.folder, source.name(), Handle::Skipped);
            }
            return looks;
        });
    }

    // Takes what became of the file, copied or made a name of a first copy, as its child.
    DiskOutcome takeFile(const FileOfMany& file, CopiedEntry& child)
    {
        if (!file.named)
            return takeFileCopy(file.request, file.copied, file.result, child, run_, SourceRecord::AsItOpens);
        readSource(child, child.name, file.result.readStatus, file.result.read);
        return takeLaterName(child, run_, Place{file.request.destinationFolder, file.request.destination},
                             laterNames_[taken_], file.request.sourceFolder);
    }

    // On the system thread: a file of several names whose first copy is known becomes a name of
    // it; what became of it waits for take.
    bool madeName(std::size_t index, FileOfMany& file) override
    {
        const struct stat& read = file.result.readStatus;
        const std::optional<FirstCopies::Known> first = run_.firstCopies.find(read.st_dev, read.st_ino);
        if (!first)
            return false;
        LaterName& later = laterNames_[index];
        later = linkLaterName(itemCopy_, *first, Place{file.request.destinationFolder, file.request.destination}, read,
                              targetRunByTheKernel_);
        if (!later.linksTaken)
            return false;
        file.copied = later.outcome.done;
        return true;
    }

    // On the system thread: a file of several names copied is known as its first copy at once,
    // for its later names in this hand-over and the next.
    void copied(std::size_t, const FileOfMany& file) override
    {
        const struct stat& read = file.result.readStatus;
        if (read.st_nlink > 1 && file.result.made.device == madeDevice_)
            run_.firstCopies.add(read.st_dev, read.st_ino, firstCopyOf(file.request, file.result, run_.top));
    }

    // After a Stop or a failure while a hand-over is under way: waits for its file under way and
    // makes a child of each file copied not taken yet, recorded for the clean-up to remove, or
    // told what its own clean-up left; nothing more.
    void endAll()
    {
        copy_.stopAndWait();
        for (; taken_ < copy_.handled(); ++taken_) {
            const FileOfMany& file = copy_.file(taken_);
            takeFile(file, childFor(file));
        }
    }

    CopiedEntry& childFor(const FileOfMany& file)
    {
        entry_.children.emplace_back();
        CopiedEntry& child = entry_.children.back();
        child.name = listed_[at_ + taken_].name;
        child.readFrom = file.begun;
        return child;
    }

    CopiedEntry& entry_;
    const std::vector<ListedEntry>& listed_;
    const std::size_t at_; // the first file's place in the listing
    CopyRun& run_;
    // What the system thread reads beside the files: the item's own copy, where later names are
    // linked from, and its device, which a first copy must be on to be known as the copy's.
    const int itemCopy_;
    const dev_t madeDevice_ = run_.madeDevice.value_or(0);
    // What became of each file made a name of its first copy, by its index: written by the
    // system thread during a hand-over, read by the worker once it has waited.
    std::vector<LaterName> laterNames_;
    // Whether the item's copy lies on a volume run by the kernel (linkLaterName): the system
    // thread's alone.
    std::optional<bool> targetRunByTheKernel_;
    ManyFilesCopy copy_;
    std::size_t taken_ = 0; // the files handled that are the entry's children
};

} // namespace

FilesCopied copyFolderFiles(const QByteArray& source, const QByteArray& target, CopiedEntry& entry,
                            const std::vector<ListedEntry>& listed, std::size_t at, CopyRun& run)
{
    return FolderFilesCopy(source, target, entry, listed, at, run).run();
}

} // namespace fs
