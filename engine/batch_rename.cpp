// The two-phase batch of renames, its failure blocks and the way back from a stopped batch.
#include "batch_rename.h"

#include "engine/failure_reasons.h"
#include "engine/file_system.h"
#include "engine/names.h"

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

    // The moved entries in [from, end), last first.
    template <typename Visit> void visitBack(std::uint64_t from, std::uint64_t end, Visit visit) const
    {
        for (auto run = runs_.rbegin(); run != runs_.rend() && run->second > from; ++run) {
            for (std::uint64_t index = std::min(run->second, end); index-- > std::max(run->first, from);)
                visit(index);
        }
    }

    [[nodiscard]] const EntryRuns& runs() const { return runs_; }

    [[nodiscard]] std::uint64_t count(std::uint64_t from, std::uint64_t end) const
    {
        std::uint64_t moved = 0;
        for (const auto& [first, last] : runs_) {
            const std::uint64_t low = std::max(first, from);
            const std::uint64_t high = std::min(last, end);
            moved += high > low ? high - low : 0;
        }
        return moved;
    }

private:
    EntryRuns runs_;
};

// After a stop once phase one has attempted the entries before reached: how many of them, from the first,
// can take their final names. Entry i cannot when its final path is the current path of an entry j that
// will still hold its file in phase two: one not attempted (j >= reached) or one given back (moved, and j
// at or beyond the kept count). So the kept count k is the largest k <= reached such that no entry before k
// waits on an entry at or beyond k. A name that only a file outside the batch holds is not in the way: an
// uninterrupted batch would fail on it just the same. Who waits on whom is the plan's.
std::uint64_t keptRun(const BatchPlan& plan, std::uint64_t reached, const MovedEntries& moved)
{
    if (reached == 0)
        return 0;
    // blocker[i]: one more than the last entry whose file stands on entry i's final path; 0 for none.
    std::vector<std::uint64_t> blocker(reached, 0);
    for (const auto& [waiter, holder] : plan.waits) {
        if (waiter >= reached)
            break;
        if (holder < reached && !moved.contains(holder))
            continue;
        blocker[waiter] = std::max(blocker[waiter], holder + 1);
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

// The text of two paths can differ and still name one file (a link to a folder on the way, letter case on a
// file system the comparison above does not know). Once the files beyond the kept entries have their names
// back, asks the file system itself whether a file that stays where it is because of the stop (one not
// attempted or given back) bears the final name of a kept entry. Rare, so it looks only when some final name
// is taken at all.
bool fileThatStaysIsInTheWay(
    const Batch& batch, std::uint64_t kept, std::uint64_t reached, const MovedEntries& moved)
{
    BatchEntry entry;
    std::vector<FileIdentity> taken;
    for (std::uint64_t index = 0; index < kept; ++index) {
        batch.entryAt(index, entry);
        if (const std::optional<FileIdentity> identity = identityOf(entry.final))
            taken.push_back(*identity);
    }
    if (taken.empty())
        return false;
    const auto before = [](const FileIdentity& one, const FileIdentity& other) {
        return one.volume != other.volume ? one.volume < other.volume : one.file < other.file;
    };
    std::sort(taken.begin(), taken.end(), before);
    const std::uint64_t total = batch.size();
    for (std::uint64_t index = kept; index < total; ++index) {
        // A file whose phase one failed stays where it is in a whole batch too: not the stop's doing.
        if (index < reached && !moved.contains(index))
            continue;
        batch.entryAt(index, entry);
        const std::optional<FileIdentity> identity = identityOf(entry.current);
        if (identity && std::binary_search(taken.begin(), taken.end(), *identity, before))
            return true;
    }
    return false;
}

// Walks the entries left in place in the order of a phase.
class LeftInPlace {
public:
    explicit LeftInPlace(const BatchPlan& plan)
        : left_(plan.left)
    {
    }
    // Whether entry index is left in place; indexes must come in ascending order.
    [[nodiscard]] bool at(std::uint64_t index)
    {
        while (next_ < left_.size() && left_[next_].index < index)
            ++next_;
        return next_ < left_.size() && left_[next_].index == index;
    }

private:
    const std::vector<BatchPlan::Left>& left_;
    std::size_t next_ = 0;
};

// The entries whose current path is the temporary path of an entry before them, for phase one. Such an
// entry has no file of its own there once that entry has moved: its rename could put its file there only
// because the path was free. Whatever phase one then finds at the path is the other entry's file, so the
// entry's own rename must fail as it would for the missing file it is. Only a current path that ends in the
// temporary suffix can be such a path, so the temporary paths are indexed at the first one phase one meets.
class TemporariesBefore {
public:
    explicit TemporariesBefore(const Batch& batch)
        : batch_(batch)
    {
    }

    // Whether the current path of the entry at index is the temporary path of an entry before it that
    // phase one has moved.
    [[nodiscard]] bool anotherEntrysFile(
        std::uint64_t index, const BatchEntry& entry, const MovedEntries& moved)
    {
        const std::string_view current = entry.current;
        if (current.size() < kTemporarySuffix.size()
            || !sameIgnoringCase(current.substr(current.size() - kTemporarySuffix.size()), kTemporarySuffix))
            return false;
        if (!indexed_) {
            indexed_ = true;
            BatchEntry other;
            entriesWith_.reserve(batch_.size());
            for (std::uint64_t at = 0; at < batch_.size(); ++at) {
                batch_.entryAt(at, other);
                if (other.current != other.temporary)
                    entriesWith_[comparablePath(other.temporary)].push_back(at);
            }
        }
        // A name twice in the source gives two entries one temporary path: any of them may have moved.
        const auto found = entriesWith_.find(comparablePath(current));
        if (found == entriesWith_.end())
            return false;
        return std::any_of(found->second.begin(), found->second.end(),
            [&](std::uint64_t other) { return other < index && moved.contains(other); });
    }

private:
    const Batch& batch_;
    bool indexed_ = false;
    std::unordered_map<std::string, std::vector<std::uint64_t>> entriesWith_;
};

void appendStranded(MessageLog& log, std::string& line, const std::string& temporary)
{
    line.assign(kStrandedLine);
    line.append(temporary);
    log.appendLine(line);
}

} // namespace

BatchProgress& noProgress()
{
    static NoProgress none;
    return none;
}

BatchRun runBatch(const Batch& batch, MessageLog& log, const FailureBlock& phaseOne,
    const FailureBlock& phaseTwo, BatchProgress& progress, EntryOutcomes outcomes)
{
    return runBatch(batch, lookAhead(batch), log, phaseOne, phaseTwo, progress, outcomes);
}

BatchRun runBatch(const Batch& batch, const BatchPlan& plan, MessageLog& log, const FailureBlock& phaseOne,
    const FailureBlock& phaseTwo, BatchProgress& progress, EntryOutcomes outcomes)
{
    BatchRun run;
    const std::uint64_t total = batch.size();
    run.total = total;
    const std::uint64_t every = std::max<std::uint64_t>(progress.reportEvery(), 1);
    BatchEntry entry;
    std::string line;
    MovedEntries moved;
    FailureTally tally;
    ChangedFolders changed;
    run.leftInPlace = plan.left.size();

    std::uint64_t reached = 0;
    LeftInPlace leftInPhaseOne(plan);
    TemporariesBefore temporariesBefore(batch);
    for (; reached < total; ++reached) {
        if (reached % every == 0 && !progress.carryOn(BatchPhase::One, reached, total)) {
            run.interrupted = true;
            break;
        }
        if (leftInPhaseOne.at(reached))
            continue;
        batch.entryAt(reached, entry);
        if (temporariesBefore.anotherEntrysFile(reached, entry, moved)) {
            tally.count(FailureReason::Unreported, entry.temporary);
            appendBlock(log, line, phaseOne, entry.current, entry.temporary);
            continue;
        }
        // A file already under its temporary name (names given back to files that an earlier batch left
        // there) is where phase one would put it.
        if (entry.current == entry.temporary) {
            moved.add(reached);
        } else if (const RenameOutcome outcome = renameWithoutReplacing(entry.current, entry.temporary)) {
            moved.add(reached);
            changed.add(entry.current, entry.temporary);
        } else {
            tally.count(outcome.reason, entry.temporary);
            appendBlock(log, line, phaseOne, entry.current, entry.temporary);
        }
    }
    run.reached = reached;

    std::uint64_t kept = total;
    std::uint64_t reported = 0;
    std::uint64_t toReport = total;
    // Gives the file of entry its current name back. A file that can have neither name is named, after the
    // block of the failed rename back when the log does not have one for it yet.
    const auto nameBack = [&](bool withBlock) {
        // A file that was already under its temporary name never moved: nothing to give back.
        if (entry.current == entry.temporary)
            return;
        const RenameOutcome outcome = renameWithoutReplacing(entry.temporary, entry.current);
        if (outcome) {
            changed.add(entry.temporary, entry.current);
            ++run.givenBack;
            return;
        }
        tally.count(outcome.reason, entry.current);
        if (withBlock)
            appendBlock(log, line, phaseTwo, entry.temporary, entry.current);
        appendStranded(log, line, entry.temporary);
        ++run.stranded;
    };
    if (run.interrupted) {
        // Undone in the reverse order of phase one, each current name is free again when its turn comes,
        // whatever chain of names phase one went through.
        const auto giveBack = [&](std::uint64_t from, std::uint64_t end) {
            moved.visitBack(from, end, [&](std::uint64_t index) {
                if (reported % every == 0)
                    (void)progress.carryOn(BatchPhase::Two, reported, toReport);
                ++reported;
                batch.entryAt(index, entry);
                nameBack(true);
            });
        };
        kept = keptRun(plan, reached, moved);
        toReport = moved.count(kept, reached) + kept;
        progress.phaseOneOver(reached, kept, moved.runs());
        giveBack(kept, reached);
        if (fileThatStaysIsInTheWay(batch, kept, reached, moved)) {
            // Which of the kept entries it stops is not known: none of them is finished, all go back.
            progress.phaseOneOver(reached, 0, moved.runs());
            giveBack(0, kept);
            kept = 0;
        }
    } else {
        progress.phaseOneOver(reached, total, moved.runs());
    }

    // Phase two moves only the files that this batch's phase one moved: a file that bears a temporary name
    // of the batch without having been moved there is not the batch's to rename. Every other entry keeps its
    // block, so that a missing file still reads as one block in each phase.
    if (outcomes == EntryOutcomes::Keep)
        run.completed.assign(total, false);
    std::vector<std::uint64_t> refused;
    LeftInPlace leftInPhaseTwo(plan);
    for (std::uint64_t index = 0; index < kept; ++index, ++reported) {
        if (reported % every == 0)
            (void)progress.carryOn(BatchPhase::Two, reported, toReport);
        batch.entryAt(index, entry);
        if (leftInPhaseTwo.at(index) || !moved.contains(index)) {
            appendBlock(log, line, phaseTwo, entry.temporary, entry.final);
        } else if (const RenameOutcome outcome = renameWithoutReplacing(entry.temporary, entry.final)) {
            changed.add(entry.temporary, entry.final);
            ++run.renamed;
            if (outcomes == EntryOutcomes::Keep)
                run.completed[index] = true;
        } else {
            tally.count(outcome.reason, entry.final);
            appendBlock(log, line, phaseTwo, entry.temporary, entry.final);
            refused.push_back(index);
        }
    }

    // What the look could not foresee (no space left, a file system turned read-only, a name another program
    // took meanwhile): each file refused its final name gets its current name back, last first, as a stop
    // gives names back. A file that can have neither is named.
    for (auto index = refused.rbegin(); index != refused.rend(); ++index) {
        batch.entryAt(*index, entry);
        nameBack(false);
    }

    // Once per batch: a folder flushed after every rename would cost a disk write each.
    changed.flush();
    for (const auto& lookLine : keptNameLines(plan, kept))
        log.appendLine(lookLine);
    tally.writeTo(log);

    run.kept = kept;
    return run;
}

} // namespace kalvisto
