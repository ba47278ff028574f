// The plan of a batch: which of its entries cannot reach their final path and why, and who waits on whom.
// Those entries are left where they are in both phases, so that no file of theirs ends under a temporary
// name. Making the plan decides and renames nothing; the plan is a plain value that the batch follows at the
// click, that a stop reads again, and that a view of a command before it runs shows as well.
#pragma once

#include "engine/file_system.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kalvisto {

class Batch;
class PathFacts;

// Why an entry cannot reach its final path. The order is the order of the lines that report them.
enum class StayReason : std::uint8_t {
    // Something that does not move in this batch holds the final path: a file or a folder outside the batch,
    // or the file of an entry that itself stays.
    NameTaken,
    // The folder of the final path does not exist.
    FolderMissing,
    // The folder of the final path lies on another file system than the file.
    OtherFileSystem,
    // The final name is longer than the file system of its folder allows.
    NameTooLong,
};

inline constexpr std::uint64_t kNoEntry = std::numeric_limits<std::uint64_t>::max();

struct BatchPlan {
    struct Left {
        std::uint64_t index; // the entry in the batch
        StayReason reason;
        std::uint32_t cause; // into causes
        // The entry whose file holds this entry's final path and stays, when this one stays only because of
        // it; kNoEntry when the reason is this entry's own.
        std::uint64_t waitsOn = kNoEntry;
    };
    // The entries left in place, by ascending index. An entry that waits on the file of another entry that
    // stays has the reason and the cause of the entry at the end of that chain: for a shift by one against a
    // file outside the series, the whole shift stays because of that one file.
    std::vector<Left> left;
    // What each reason points at, once each: the path held (NameTaken, NameTooLong: the final path at the end
    // of the chain), the folder (FolderMissing, OtherFileSystem).
    std::vector<std::string> causes;
    // The entries that are tried although their own phase one will fail, its temporary path being held by
    // another file; the entries waiting on their files stay. By ascending index.
    std::vector<std::uint64_t> tried;

    // Who waits on whom, by the text of the paths as the file system compares them: each pair says that the
    // final path of waiter is the current path of holder, so that waiter can take its name only once holder
    // has moved. By ascending waiter, then holder.
    struct Wait {
        std::uint64_t waiter;
        std::uint64_t holder;
        bool operator==(const Wait&) const = default;
    };
    std::vector<Wait> waits;

    [[nodiscard]] bool empty() const { return left.empty(); }
    // The entry left in place at index, or nullptr when it is not left in place.
    [[nodiscard]] const Left* leftAt(std::uint64_t index) const;
};

// Whether a plan lists who waits on whom (BatchPlan::waits): the batch needs it to stop in the middle, a
// view of the plan does not.
enum class PlanWaits : std::uint8_t { Listed, Omitted };

// What a plan learns from the current paths of a batch alone: the same for every batch over the same current
// paths in the same order, whatever their final paths, as long as the facts asked tell the same. A caller
// that plans such batches one after the other (a view of the plan while a new name is typed) keeps it from
// plan to plan, and pays per plan only for the final paths.
class CurrentPaths {
public:
    // The text of every current path of batch: which entries name one path, as the file system compares
    // paths.
    explicit CurrentPaths(const Batch& batch);
    ~CurrentPaths();
    CurrentPaths(const CurrentPaths&) = delete;
    CurrentPaths& operator=(const CurrentPaths&) = delete;

    // Asks facts once what is at every current path, for every plan made with these facts afterwards.
    // Without it, each plan asks facts about the few current paths it needs.
    void lookAtFiles(const Batch& batch, PathFacts& facts);

    // What lookAtFiles saw at the current path of entry index; nullptr before it looked.
    [[nodiscard]] const FileStatus* fileAt(std::uint64_t index) const
    {
        return files_.empty() ? nullptr : &files_[index];
    }

    // The text of the paths as the plan reads it; known only to the plan.
    struct Text;

private:
    std::unique_ptr<Text> text_;
    std::vector<FileStatus> files_;
    friend BatchPlan planBatch(const Batch&, PathFacts&, const CurrentPaths&, PlanWaits);
};

// Plans batch from what facts tell of its paths. An entry whose temporary path is taken is not left in place:
// its own phase one fails and says so, but the entries waiting on its file are. Nor is an entry whose file is
// not there at all.
[[nodiscard]] BatchPlan planBatch(const Batch& batch, PathFacts& facts);
// The same, with what currents already holds of batch's current paths (made from a batch with the same
// current paths, looked at with the same facts if it looked at all).
[[nodiscard]] BatchPlan planBatch(
    const Batch& batch, PathFacts& facts, const CurrentPaths& currents, PlanWaits waits);

// Plans batch as the file system sees it now. It costs two lstats per entry (its final and its temporary
// path) and one stat per distinct folder; for a large batch into a folder whose names compare byte for byte,
// one reading of that folder instead, and an lstat only of the paths it holds. When some final path is taken
// under a name that matches no current path by its text, one more lstat per entry tells by the file's
// identity whether that is the file of an entry (letter case on a file system that ignores it, a link to a
// folder on the way). On Windows the same steps are an attribute lookup per path and an open per folder, and
// the identity, the volume's serial number and the file's index on it, costs an open of the path.
[[nodiscard]] BatchPlan lookAhead(const Batch& batch);

} // namespace kalvisto
