// The two-phase batch of renames, its failure blocks and the way back from a stopped batch.
#include "batch_rename.h"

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

} // namespace

BatchRun runBatch(const Batch& batch, MessageLog& log, const FailureBlock& phaseOne,
    const FailureBlock& phaseTwo, BatchProgress* progress, EntryOutcomes outcomes)
{
    BatchRun run;
    const std::uint64_t total = batch.size();
    BatchEntry entry;
    std::string line;
    // The entries whose phase one succeeded, as runs [first, end) of consecutive indexes: what a stop must
    // put back. A run per stretch of files, not an element per file, keeps it small over any range.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> moved;

    std::uint64_t reached = 0;
    for (; reached < total; ++reached) {
        if (progress && reached % kProgressStep == 0 && !progress->carryOn(BatchPhase::One, reached, total)) {
            run.interrupted = true;
            break;
        }
        batch.entryAt(reached, entry);
        if (renameWithoutReplacing(entry.current, entry.temporary)) {
            if (!moved.empty() && moved.back().second == reached)
                ++moved.back().second;
            else
                moved.emplace_back(reached, reached + 1);
        } else {
            appendBlock(log, line, phaseOne, entry.current, entry.temporary);
        }
    }

    if (run.interrupted) {
        // Undone in the reverse order of phase one, each current name is free again when its turn comes,
        // whatever chain of names phase one went through.
        std::uint64_t toRestore = 0;
        for (const auto& [first, end] : moved)
            toRestore += end - first;
        std::uint64_t done = 0;
        for (auto stretch = moved.rbegin(); stretch != moved.rend(); ++stretch) {
            for (std::uint64_t index = stretch->second; index-- > stretch->first; ++done) {
                if (progress && done % kProgressStep == 0)
                    (void)progress->carryOn(BatchPhase::Two, done, toRestore);
                batch.entryAt(index, entry);
                if (!renameWithoutReplacing(entry.temporary, entry.current))
                    appendBlock(log, line, phaseTwo, entry.temporary, entry.current);
            }
        }
        if (outcomes == EntryOutcomes::Keep)
            run.completed.assign(total, false);
        return run;
    }

    if (outcomes == EntryOutcomes::Keep)
        run.completed.assign(total, false);
    for (std::uint64_t index = 0; index < total; ++index) {
        if (progress && index % kProgressStep == 0)
            (void)progress->carryOn(BatchPhase::Two, index, total);
        batch.entryAt(index, entry);
        if (renameWithoutReplacing(entry.temporary, entry.final)) {
            if (outcomes == EntryOutcomes::Keep)
                run.completed[index] = true;
        } else {
            appendBlock(log, line, phaseTwo, entry.temporary, entry.final);
        }
    }

    run.attempted = total;
    return run;
}

} // namespace kalvisto
