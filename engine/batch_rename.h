// The one way Kalvisto changes the file system: a batch of renames in two phases through temporary names,
// each failed rename reported as a block of three lines in a message log. Nothing here ever replaces an
// existing file or folder.
#pragma once

#include "engine/batch_plan.h"
#include "engine/rename_primitive.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalvisto {

// A page's message log: it can be emptied and it can receive lines at its end, nothing else.
class MessageLog {
public:
    virtual ~MessageLog() = default;
    virtual void empty() = 0;
    virtual void appendLine(std::string_view line) = 0;
};

// A log that keeps its lines in memory, for callers that hand them on afterwards.
class LineLog final : public MessageLog {
public:
    void empty() override { lines.clear(); }
    void appendLine(std::string_view line) override { lines.emplace_back(line); }

    std::vector<std::string> lines;
};

struct BatchEntry {
    std::string current;
    std::string temporary;
    std::string final;
};

// The entries of a batch, produced one at a time so that a range of millions of numbers needs no list of
// millions of paths. entryAt may be called twice for the same index (once per phase) and must give the
// same entry both times; it changes nothing of the batch, so that several threads may make entries at once
// (the journal's marks are taken while the look is made).
class Batch {
public:
    virtual ~Batch() = default;
    [[nodiscard]] virtual std::uint64_t size() const = 0;
    // Writes the entry into entry, whose strings are reused from call to call.
    virtual void entryAt(std::uint64_t index, BatchEntry& entry) const = 0;
};

// A batch whose entries are all known beforehand.
class EntryListBatch final : public Batch {
public:
    explicit EntryListBatch(std::vector<BatchEntry> entries)
        : entries_(std::move(entries))
    {
    }
    [[nodiscard]] std::uint64_t size() const override { return entries_.size(); }
    void entryAt(std::uint64_t index, BatchEntry& entry) const override { entry = entries_[index]; }

private:
    std::vector<BatchEntry> entries_;
};

// The three lines of a failed rename: the header, then each label followed directly by its path. Each kind of
// command has its own (engine/command_kinds.h).
struct FailureBlock {
    std::string_view header;
    std::string_view firstLabel;
    std::string_view secondLabel;
};

// The line of the program's own that names a file left under its temporary name, followed by that path.
inline constexpr std::string_view kStrandedLine = "*** Resté sous un nom temporaire : ";

enum class BatchPhase { One, Two };

inline constexpr std::uint64_t kProgressStep = 4096;

// Runs [first, end) of consecutive entry indexes, ascending.
using EntryRuns = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Told how far a long batch has gone, so that the window can show it and let the user stop it.
class BatchProgress {
public:
    virtual ~BatchProgress() = default;
    // Called at the start of each phase and then every reportEvery() entries. Returning false during phase
    // one stops it before its next entry; phase two cannot be stopped. Phase two then runs over the entries
    // that phase one attempted, so that no file is left under its temporary name. Where one of those would
    // take a name that a file not attempted still holds (new names overlapping old ones, a shift by one),
    // it could not: the batch then keeps only the longest run of attempted entries from the first one that
    // no such file stands in the way of, and gives the files beyond it their names back, last moved first.
    // Where the file system shows such a file that the text of the paths did not (two paths for one file),
    // it gives every name back.
    // The calls after a stop count those names given back and then phase two as phase Two.
    [[nodiscard]] virtual bool carryOn(BatchPhase phase, std::uint64_t done, std::uint64_t total) = 0;
    [[nodiscard]] virtual std::uint64_t reportEvery() const { return kProgressStep; }
    // Called once phase one is over, before phase two or the giving back of a stop renames anything, and
    // again whenever a stop decides to give back more: the entries phase one attempted (from the first), how
    // many of them phase two finishes, the others being given back, and the runs of entries it moved. What a
    // journal keeps so that a batch cut short can be finished or given back.
    virtual void phaseOneOver([[maybe_unused]] std::uint64_t reached, [[maybe_unused]] std::uint64_t kept,
        [[maybe_unused]] const EntryRuns& moved)
    {
    }
};

// The progress of a batch nobody watches: it shows nothing and never stops the batch.
class NoProgress final : public BatchProgress {
public:
    [[nodiscard]] bool carryOn(BatchPhase, std::uint64_t, std::uint64_t) override { return true; }
};

// One NoProgress for every batch that is given none; it holds nothing, so batches may share it.
[[nodiscard]] BatchProgress& noProgress();

// Whether runBatch tells, entry by entry, which ones reached their final path. Only a batch whose undo must
// know it asks, since the answer takes a flag per entry.
enum class EntryOutcomes { Forget, Keep };

struct BatchRun {
    std::uint64_t total = 0; // entries in the batch
    // The kept run: the entries, from the first, that phase two finishes; all of them unless the batch was
    // stopped. The entries beyond were not attempted, or were given their names back, and no rename of
    // theirs remains. The journal keeps the same count under the same name.
    std::uint64_t kept = 0;
    std::uint64_t reached = 0; // entries phase one came to: all of them unless the batch was stopped
    std::uint64_t renamed = 0; // entries whose file now bears its final path
    // Files that phase one moved and that got their current names back: after a stop, or when the file
    // system refused the final name.
    std::uint64_t givenBack = 0;
    std::uint64_t leftInPlace = 0; // entries the look before phase one left where they were
    std::uint64_t stranded = 0; // files left under a temporary name, each named in the log
    bool interrupted = false; // stopped in phase one
    // Not started at all, its journal not written (engine/batch_journal.h): interrupted before its first
    // entry.
    bool notStarted = false;
    std::vector<bool> completed; // with EntryOutcomes::Keep: per entry, renamed to its final path
};

// Before phase one, the plan (engine/batch_plan.h) finds the entries that cannot reach their final path;
// those are renamed in neither phase. Phase one then renames every other current path to its temporary path
// (an entry already under its temporary path stays there), phase two every temporary path that phase one
// filled to its final path, both in batch order; each failure appends its block and the batch goes on. An
// entry left in place, or whose phase one failed, is not tried in phase two but still gets its phase-two
// block. A file refused its final path in phase two gets its current path back at the end; should that fail
// too, a line starting with kStrandedLine names it. After the blocks, one line per reason counts the entries
// left in place, then one line per reason the failed renames (engine/failure_reasons.h). A stopped batch
// (see BatchProgress) renames each temporary path it gives back to its current path; should one of those
// fail, its block is the phase-two block with the current path as the new name, followed by the line that
// names it.
[[nodiscard]] BatchRun runBatch(const Batch& batch, MessageLog& log, const FailureBlock& phaseOne,
    const FailureBlock& phaseTwo, BatchProgress& progress = noProgress(),
    EntryOutcomes outcomes = EntryOutcomes::Forget);
// The same after a plan of batch made beforehand (lookAhead), which the caller made as close before the call
// as it could: what the file system looked like then is what the batch goes by.
[[nodiscard]] BatchRun runBatch(const Batch& batch, const BatchPlan& plan, MessageLog& log,
    const FailureBlock& phaseOne, const FailureBlock& phaseTwo, BatchProgress& progress,
    EntryOutcomes outcomes);

} // namespace kalvisto
