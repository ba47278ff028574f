// The look a batch takes before it renames anything: which of its entries cannot reach their final path, and
// why. Those entries are left where they are in both phases, so that no file of theirs ends under a temporary
// name. It decides and renames nothing, and its answer is a plain value, which a view of a command before it
// runs can show as well.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvisto {

class Batch;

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

struct LookAhead {
    struct Left {
        std::uint64_t index; // the entry in the batch
        StayReason reason;
        std::uint32_t cause; // into causes
    };
    // The entries left in place, by ascending index. An entry that waits on the file of another entry that
    // stays has the reason and the cause of the entry at the end of that chain: for a shift by one against a
    // file outside the series, the whole shift stays because of that one file.
    std::vector<Left> left;
    // What each reason points at, once each: the path held (NameTaken, NameTooLong: the final path at the end
    // of the chain), the folder (FolderMissing, OtherFileSystem).
    std::vector<std::string> causes;

    [[nodiscard]] bool empty() const { return left.empty(); }
};

// Looks at the batch's entries as the file system sees them now. It costs two lstats per entry (its final and
// its temporary path) and one stat per distinct folder; for a large batch into a folder whose names compare
// byte for byte, one reading of that folder instead, and an lstat only of the paths it holds. When some final
// path is taken under a name that matches no current path by its text, one more lstat per entry tells by the
// file's identity whether that is the file of an entry (letter case on a file system that ignores it, a link
// to a folder on the way). An entry whose temporary path is taken is not left in place: its own phase one
// fails and says so, but the entries waiting on its file are. Nor is an entry whose file is not there at all.
// On Windows the same steps are an attribute lookup per path and an open per folder, and the identity, the
// volume's serial number and the file's index on it, costs an open of the path.
[[nodiscard]] LookAhead lookAhead(const Batch& batch);

// The lines that tell, one per reason, how many of the entries before end were left in place (in French,
// each starting with "*** "). None when there are none.
[[nodiscard]] std::vector<std::string> lookAheadLines(const LookAhead& ahead, std::uint64_t end = UINT64_MAX);

} // namespace kalvisto
