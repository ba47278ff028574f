// The one rename of the program: it gives a file or folder a new name and never replaces what already bears
// that name, on every platform and on file systems that do not offer an atomic way to refuse a taken name.
// Also the flush of the folders a batch changed, so that a medium pulled out right after it keeps the names.
#pragma once

#include "engine/file_system.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvisto {

// Gives the file or folder at from the path to, in one attempt. Fails, changing nothing, when to is taken
// by anything, when from does not exist, when the folder of to does not exist, or when the file system
// refuses. Every rename of the program goes through here. Its outcome tells why it failed: the reason a user
// can act on, and the system's own error number.
//
// The ways it has, tried in this order on Linux, each one only where the one before is not offered by the
// file system, and remembered per device so that a batch pays no failing call for every file:
//   1. renameat2 with RENAME_NOREPLACE: the kernel refuses a taken name in the same step as the rename.
//      Nothing can come between; files and folders alike.
//   2. A hard link to the new name, then the old name removed (NTFS through ntfs-3g, sshfs). The link itself
//      refuses a taken name in one step, so nothing is ever replaced; for an instant the file bears both
//      names, and a power cut at that instant leaves it under both. Files only.
//   3. A claim (exFAT and FAT through FUSE, which have neither): the new name is created as an empty file
//      with O_CREAT | O_EXCL, which refuses a taken name in one step, and the file is then renamed over that
//      claim, the one file that rename(2) may replace. The claim is lost only to another program that,
//      between the two steps, removes a name it did not create or replaces a name by a rename of its own:
//      that program's file would then be replaced. A failed rename removes the claim, only if it is still
//      the empty file that was created. A power cut between the two steps leaves the empty claim beside the
//      file under its old name. Files only.
// A folder is renamed by the first way or not at all. On macOS renamex_np with RENAME_EXCL comes first, then
// the link and the claim; on Windows MoveFileExW without MOVEFILE_REPLACE_EXISTING, which refuses a taken
// name itself.
[[nodiscard]] RenameOutcome renameWithoutReplacing(const std::string& from, const std::string& to);

// The folders a batch changed, each flushed to disk once when the batch ends (fsync on the folder), so that
// the renames are on the medium and not only in the system's memory. Folders are kept by the text of their
// paths; a batch changes one folder or a few, so the last one is compared first and a list does for the rest.
class ChangedFolders {
public:
    // After a successful rename from from to to: both folders changed.
    void add(std::string_view from, std::string_view to);
    // Flushes each folder once and forgets them. Nothing is reported: a rename has already succeeded, and a
    // medium that cannot flush still holds the names the system gave it.
    void flush();
    [[nodiscard]] const std::vector<std::string>& folders() const { return folders_; }

private:
    void addFolderOf(std::string_view path);
    std::vector<std::string> folders_;
};

namespace detail {
// The fallback for file systems that refuse an atomic no-replace rename: a hard link that fails on a
// taken name, then the old name removed. Folders cannot be linked, so for them it simply fails.
[[nodiscard]] RenameOutcome renameByLinking(const char* from, const char* to);

// The fallback for file systems that have neither the flag nor hard links: the new name claimed by an
// exclusive create, then the file renamed over the claim. Files only; see renameWithoutReplacing.
[[nodiscard]] RenameOutcome renameByClaiming(const char* from, const char* to);

enum class RenameWay { NoReplaceFlag, Link, Claim };

// For tests only: as many calls of renameWithoutReplacing as given, from the next one, act as if the file
// system had answered that it does not know the no-replace flag, so that the fallback runs on a file system
// that knows it; 0 ends it. No effect on Windows, whose rename has no fallback. What these calls find out is
// not remembered.
void refuseAtomicNoReplace(std::uint64_t calls = 1);
// The same for hard links: the link answers that the file system has none, so that the claim runs.
void refuseHardLinks(std::uint64_t calls = 1);

// For tests only: called in the claim way between the claim of the new name and the rename over it, the
// one moment when the file is still under its old name and an empty file stands at its new one; nullptr
// (the default) calls nothing. A test's process killed from here leaves that state as a power cut would.
using ClaimWindowHook = void (*)();
void setClaimWindowHook(ClaimWindowHook hook);
[[nodiscard]] ClaimWindowHook claimWindowHook();

// The way remembered for the device of path (by the device of the file or folder there), NoReplaceFlag
// where nothing was learnt; and forgetting all of it, so that a test starts from nothing.
[[nodiscard]] RenameWay rememberedWay(const std::string& path);
void forgetRememberedWays();
} // namespace detail

} // namespace kalvisto
