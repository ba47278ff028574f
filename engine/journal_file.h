// The journals' folder and the file of one journal: made and published whole before a batch's first rename,
// added to, claimed by a later start, removed, or set aside. One handle type for all of it, which holds the
// file (engine/file_system.h) so that a journal whose hold can be taken is one whose batch was cut short.
#pragma once

#include "engine/file_system.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvisto {

// The folder that holds the journals: $XDG_STATE_HOME/kalvisto, by default ~/.local/state/kalvisto; on
// Windows the local application data folder's kalvisto. Empty when none can be named.
[[nodiscard]] std::string journalFolder();

// The journals of folder, by path, sorted. A journal that its ended process never finished writing (its batch
// renamed nothing) is removed on the way.
[[nodiscard]] std::vector<std::string> journalsIn(const std::string& folder);

// The largest journal read: a batch of several million files. A file beyond it was not written by this
// program, and reading it could take all the memory there is.
inline constexpr std::uint64_t kLargestJournal = std::uint64_t { 256 } << 20;

class JournalFile {
public:
    JournalFile() = default;

    // A new journal in folder (made where missing) holding bytes, on the medium with its name before this
    // returns, held by this process; nothing when any of that failed, and then nothing is left of it.
    [[nodiscard]] static std::optional<JournalFile> create(const std::string& folder, std::string_view bytes);
    // The journal at path, held, for a recovery: nothing while its batch still runs in some process (or
    // another start recovers it), or when the name is no plain file.
    [[nodiscard]] static std::optional<JournalFile> claim(const std::string& path);

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] bool held() const { return handle_.isOpen(); }

    // Adds bytes at the end. Not flushed: that would make the file system commit every rename made so far
    // there and then, a cost of its own on a large batch; the journal's reader loses no more than this record
    // when the power goes before it is written.
    bool append(std::string_view bytes);
    // The whole journal; nothing when it is larger than kLargestJournal or cannot be read.
    [[nodiscard]] std::optional<std::string> read() const;
    // The batch is over: the journal goes, with the folders made for it or, claimed, its folder once empty.
    void finish();
    // Lets the journal go, left on the disk for the next start.
    void close();
    // Unreadable: renamed beside itself with ".illisible", still held, so that it is kept for a look but
    // never read again. Returns the new path, empty when even that failed.
    std::string setAside();

private:
    FileHandle handle_;
    std::string path_;
    std::vector<std::string> created_;
};

// The name path, which is no journal to read (no plain file), renamed beside itself with ".illisible", so
// that it is never looked at again. Returns the new path, empty when that failed.
std::string setJournalAside(const std::string& path);

} // namespace kalvisto
