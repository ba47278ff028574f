// The one rename of the program: it gives a file or folder a new name and never replaces what already bears
// that name, on every platform and on file systems that do not offer an atomic way to refuse a taken name.
#pragma once

#include <cstdint>
#include <string>

namespace kalvisto {

// Gives the file or folder at from the path to, in one attempt. Fails, changing nothing, when to is taken
// by anything, when from does not exist, when the folder of to does not exist, or when the file system
// refuses. Every rename of the program goes through here.
[[nodiscard]] bool renameWithoutReplacing(const std::string& from, const std::string& to);

namespace detail {
// The fallback for file systems that refuse an atomic no-replace rename: a hard link that fails on a
// taken name, then the old name removed. Folders cannot be linked, so for them it simply fails.
[[nodiscard]] bool renameByLinking(const char* from, const char* to);

// For tests only: as many calls of renameWithoutReplacing as given, from the next one, act as if the file
// system had answered that it does not know the no-replace flag, so that the fallback runs on a file system
// that knows it; 0 ends it. No effect on Windows, whose rename has no fallback.
void refuseAtomicNoReplace(std::uint64_t calls = 1);
} // namespace detail

} // namespace kalvisto
