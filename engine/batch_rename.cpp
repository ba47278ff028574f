// The two-phase batch of renames, its failure blocks and the way back from a stopped batch.
#include "batch_rename.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>

namespace kalvisto {

namespace {

void appendBlock(MessageLog& log, std::string& line, const FailureBlock& block, const std::string& first,
    const std::string& second)
{
    log.appendLine(block.header);
    line.assign(block.firstLabel);
    line.append(first);
    log.appendLine(line);
    line.assign(block.secondLabel);
    line.append(second);
    log.appendLine(line);
}

// The entries whose phase one succeeded, as runs [first, end) of consecutive indexes. A run per stretch of
// files, not an element per file, keeps it small over any range.
class MovedEntries {
public:
    void add(std::uint64_t index)
    {
        if (!runs_.empty() && runs_.back().second == index)
            ++runs_.back().second;
        else
            runs_.emplace_back(index, index + 1);
    }

    [[nodiscard]] bool contains(std::uint64_t index) const
    {
        const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
            [](std::uint64_t value, const std::pair<std::uint64_t, std::uint64_t>& run) {
                return value < run.first;
            });
        return after != runs_.begin() && index < std::prev(after)->second;
    }

    // The moved entries at or beyond from, last first.
    template <typename Visit> void visitBackFrom(std::uint64_t from, Visit visit) const
    {
        for (auto run = runs_.rbegin(); run != runs_.rend() && run->second > from; ++run) {
            for (std::uint64_t index = run->second; index-- > std::max(run->first, from);)
                visit(index);
        }
    }

    [[nodiscard]] std::uint64_t countFrom(std::uint64_t from) const
    {
        std::uint64_t count = 0;
        visitBackFrom(from, [&count](std::uint64_t) { ++count; });
        return count;
    }

private:
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs_;
};

// After a stop once phase one has attempted the entries before reached: how many of them, from the first,
// can take their final names. Entry i cannot when its final path is the current path of an entry j that
// will still hold its file in phase two: one not attempted (j >= reached) or one given back (moved, and j
// at or beyond the kept count). So the kept count k is the largest k <= reached such that no entry before k
// waits on an entry at or beyond k. A name that only a file outside the batch holds is not in the way: an
// uninterrupted batch would fail on it just the same.
std::uint64_t entriesToFinish(const Batch& batch, std::uint64_t reached, const MovedEntries& moved)
{
    if (reached == 0)
        return 0;
    BatchEntry entry;
    std::unordered_multimap<std::string, std::uint64_t> waiting;
    waiting.reserve(reached);
    for (std::uint64_t index = 0; index < reached; ++index) {
        batch.entryAt(index, entry);
        waiting.emplace(std::move(entry.final), index);
    }
    // blocker[i]: one more than the last entry whose file stands on entry i's final path; 0 for none.
    std::vector<std::uint64_t> blocker(reached, 0);
    const std::uint64_t total = batch.size();
    for (std::uint64_t index = 0; index < total; ++index) {
        batch.entryAt(index, entry);
        const auto [first, end] = waiting.equal_range(entry.current);
        if (first == end || (index < reached && !moved.contains(index)))
            continue;
        for (auto wait = first; wait != end; ++wait)
            blocker[wait->second] = std::max(blocker[wait->second], index + 1);
    }
    std::uint64_t kept = 0;
    std::uint64_t lastBlocker = 0;
    for (std::uint64_t count = 1; count <= reached; ++count) {
        lastBlocker = std::max(lastBlocker, blocker[count - 1]);
        if (lastBlocker <= count)
            kept = count;
    }
    return kept;
}

} // namespace

BatchRun runBatch(const Batch& batch, MessageLog& log, const FailureBlock& phaseOne,
    const FailureBlock& phaseTwo, BatchProgress* progress, EntryOutcomes outcomes)
{
    BatchRun run;
    const std::uint64_t total = batch.size();
    run.total = total;
    const std::uint64_t every = progress ? std::max<std::uint64_t>(progress->reportEvery(), 1) : 0;
    BatchEntry entry;
    std::string line;
    MovedEntries moved;

    std::uint64_t reached = 0;
    for (; reached < total; ++reached) {
        if (progress && reached % every == 0 && !progress->carryOn(BatchPhase::One, reached, total)) {
            run.interrupted = true;
            break;
        }
        batch.entryAt(reached, entry);
        if (renameWithoutReplacing(entry.current, entry.temporary))
            moved.add(reached);
        else
            appendBlock(log, line, phaseOne, entry.current, entry.temporary);
    }

    std::uint64_t finishing = total;
    std::uint64_t reported = 0;
    std::uint64_t toReport = total;
    if (run.interrupted) {
        finishing = entriesToFinish(batch, reached, moved);
        const std::uint64_t givenBack = moved.countFrom(finishing);
        toReport = givenBack + finishing;
        // Undone in the reverse order of phase one, each current name is free again when its turn comes,
        // whatever chain of names phase one went through.
        moved.visitBackFrom(finishing, [&](std::uint64_t index) {
            if (reported % every == 0)
                (void)progress->carryOn(BatchPhase::Two, reported, toReport);
            ++reported;
            batch.entryAt(index, entry);
            if (!renameWithoutReplacing(entry.temporary, entry.current))
                appendBlock(log, line, phaseTwo, entry.temporary, entry.current);
        });
    }

    if (outcomes == EntryOutcomes::Keep)
        run.completed.assign(total, false);
    for (std::uint64_t index = 0; index < finishing; ++index, ++reported) {
        if (progress && reported % every == 0)
            (void)progress->carryOn(BatchPhase::Two, reported, toReport);
        batch.entryAt(index, entry);
        if (renameWithoutReplacing(entry.temporary, entry.final)) {
            if (outcomes == EntryOutcomes::Keep)
                run.completed[index] = true;
        } else {
            appendBlock(log, line, phaseTwo, entry.temporary, entry.final);
        }
    }

    run.attempted = finishing;
    return run;
}

} // namespace kalvisto
