// The journal of a running batch: a small file in the user's state folder, written and flushed before the
// first rename and removed when the batch ends, so that a batch cut short by a kill, a logout or a power cut
// can be finished or given back at the next start. Outside a batch nothing of it is on disk.
#pragma once

#include "engine/batch_rename.h"
#include "engine/command_kinds.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvisto {

// What the start-up question names: the command, its folder, and a line that tells the user which batch it
// is.
struct JournalTitle {
    CommandKind command = CommandKind::PatternRenaming; // decides the failure blocks, also of its recovery
    std::string folder;
    std::string description;
};

// Everything a journal holds, read back.
struct JournalContent {
    JournalTitle title;
    std::vector<BatchEntry> entries;
    // Whether phase one was over (and phase two, or the giving back of a stop, under way) when the batch was
    // cut. Until then no file of the batch bears its final name.
    bool phaseOneOver = false;
    // With phaseOneOver: the entries phase one attempted (from the first), how many of them phase two was to
    // finish (the others being given their names back) and, per entry, whether phase one moved its file.
    std::uint64_t reached = 0;
    std::uint64_t kept = 0;
    std::vector<bool> moved;
};

// The folder that holds the journals: $XDG_STATE_HOME/kalvisto, by default ~/.local/state/kalvisto; on
// Windows the local application data folder's kalvisto. Empty when none can be named.
[[nodiscard]] std::string journalFolder();

// runBatch with its journal in journalFolder(): written and flushed before the first rename, told when phase
// one is over, and removed once runBatch has returned. Whatever unwinds the batch instead (a throw out of a
// progress, memory run out) leaves the journal on disk, for the next start to finish or give back. A journal
// that cannot be written does not stop the batch, which then runs as it always did.
BatchRun runJournalledBatch(const Batch& batch, MessageLog& log, BatchProgress* progress,
    EntryOutcomes outcomes, const JournalTitle& title);

// The journals of folder, by path, sorted. A journal that its ended process never finished writing (its batch
// renamed nothing) is removed on the way.
[[nodiscard]] std::vector<std::string> journalsIn(const std::string& folder);

// A journal left by a batch whose process is gone, held by this process while it is recovered so that a
// second program started meanwhile leaves it alone.
class JournalClaim {
public:
    JournalClaim() = default;
    ~JournalClaim();
    JournalClaim(JournalClaim&& other) noexcept;
    JournalClaim& operator=(JournalClaim&& other) noexcept;
    JournalClaim(const JournalClaim&) = delete;
    JournalClaim& operator=(const JournalClaim&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] bool held() const { return handle_ != kNone; }

    // Opens and locks the journal at path; fails when its batch still runs in some process.
    [[nodiscard]] static std::optional<JournalClaim> take(const std::string& path);
    // The content, or nothing when the journal is damaged.
    [[nodiscard]] std::optional<JournalContent> read() const;
    // Tells the journal that a recovery has ended a phase of its own, with the same meaning as for the batch:
    // a recovery cut short in turn is then read right at the next start.
    bool appendPhaseOneOver(std::uint64_t reached, std::uint64_t kept, const EntryRuns& moved);
    // Done with: the journal is removed (and the folder too, once empty).
    void remove();
    // Unreadable: renamed beside itself with ".illisible" so that it is kept for a look but never read again.
    // Returns the new path, empty when even that failed.
    std::string setAside();

private:
#if defined(_WIN32)
    using Handle = void*;
    static constexpr Handle kNone = nullptr;
#else
    using Handle = int;
    static constexpr Handle kNone = -1;
#endif
    void release();

    std::string path_;
    Handle handle_ = kNone;
};

namespace detail {
// The bytes of a journal, and back: for the journal itself and for tests that damage one.
[[nodiscard]] std::string encodeJournalStart(const JournalTitle& title, const Batch& batch);
[[nodiscard]] std::string encodeJournalPhaseOneOver(
    std::uint64_t reached, std::uint64_t kept, const EntryRuns& moved);
[[nodiscard]] std::optional<JournalContent> decodeJournal(std::string_view bytes);
} // namespace detail

} // namespace kalvisto
