// The two-phase batch of renames, its failure blocks and the way back from a stopped batch.
#include "batch_rename.h"

#include "engine/failure_reasons.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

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

// A path as the file system compares it, as far as its text tells: a run of separators names one folder, and
// where names ignore letter case, so does the comparison.
std::string comparable(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (const char character : path) {
#if defined(_WIN32)
        const bool separator = character == '/' || character == '\\';
#else
        const bool separator = character == '/';
#endif
        if (separator) {
            if (out.empty() || out.back() != '/')
                out.push_back('/');
            continue;
        }
#if defined(_WIN32) || defined(__APPLE__)
        out.push_back(
            character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character);
#else
        out.push_back(character);
#endif
    }
    return out;
}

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
        waiting.emplace(comparable(entry.final), index);
    }
    // blocker[i]: one more than the last entry whose file stands on entry i's final path; 0 for none.
    std::vector<std::uint64_t> blocker(reached, 0);
    const std::uint64_t total = batch.size();
    for (std::uint64_t index = 0; index < total; ++index) {
        batch.entryAt(index, entry);
        const auto [first, end] = waiting.equal_range(comparable(entry.current));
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

// The text of two paths can differ and still name one file (a link to a folder on the way, letter case on a
// file system the comparison above does not know). Once the files beyond the kept entries have their names
// back, asks the file system itself whether a file that stays where it is because of the stop (one not
// attempted or given back) bears the final name of a kept entry. Rare, so it looks only when some final name
// is taken at all.
bool fileThatStaysIsInTheWay(
    const Batch& batch, std::uint64_t kept, std::uint64_t reached, const MovedEntries& moved)
{
#if defined(_WIN32)
    (void)batch;
    (void)kept;
    (void)reached;
    (void)moved;
    return false;
#else
    BatchEntry entry;
    std::vector<std::pair<dev_t, ino_t>> taken;
    struct stat status { };
    for (std::uint64_t index = 0; index < kept; ++index) {
        batch.entryAt(index, entry);
        if (::lstat(entry.final.c_str(), &status) == 0)
            taken.emplace_back(status.st_dev, status.st_ino);
    }
    if (taken.empty())
        return false;
    std::sort(taken.begin(), taken.end());
    const std::uint64_t total = batch.size();
    for (std::uint64_t index = kept; index < total; ++index) {
        // A file whose phase one failed stays where it is in a whole batch too: not the stop's doing.
        if (index < reached && !moved.contains(index))
            continue;
        batch.entryAt(index, entry);
        if (::lstat(entry.current.c_str(), &status) == 0
            && std::binary_search(taken.begin(), taken.end(), std::pair { status.st_dev, status.st_ino }))
            return true;
    }
    return false;
#endif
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
    FailureTally tally;
    ChangedFolders changed;

    std::uint64_t reached = 0;
    for (; reached < total; ++reached) {
        if (progress && reached % every == 0 && !progress->carryOn(BatchPhase::One, reached, total)) {
            run.interrupted = true;
            break;
        }
        batch.entryAt(reached, entry);
        if (renameWithoutReplacing(entry.current, entry.temporary)) {
            moved.add(reached);
            changed.add(entry.current, entry.temporary);
        } else {
            tally.countLastFailure(entry.temporary);
            appendBlock(log, line, phaseOne, entry.current, entry.temporary);
        }
    }

    std::uint64_t finishing = total;
    std::uint64_t reported = 0;
    std::uint64_t toReport = total;
    // Only a progress stops a batch; saying so lets the checks see that progress is there.
    if (run.interrupted && progress != nullptr) {
        // Undone in the reverse order of phase one, each current name is free again when its turn comes,
        // whatever chain of names phase one went through.
        const auto giveBack = [&](std::uint64_t from, std::uint64_t end) {
            moved.visitBack(from, end, [&](std::uint64_t index) {
                if (reported % every == 0)
                    (void)progress->carryOn(BatchPhase::Two, reported, toReport);
                ++reported;
                batch.entryAt(index, entry);
                if (renameWithoutReplacing(entry.temporary, entry.current)) {
                    changed.add(entry.temporary, entry.current);
                } else {
                    tally.countLastFailure(entry.current);
                    appendBlock(log, line, phaseTwo, entry.temporary, entry.current);
                }
            });
        };
        finishing = entriesToFinish(batch, reached, moved);
        toReport = moved.count(finishing, reached) + finishing;
        progress->phaseOneOver(reached, finishing, moved.runs());
        giveBack(finishing, reached);
        if (fileThatStaysIsInTheWay(batch, finishing, reached, moved)) {
            // Which of the kept entries it stops is not known: none of them is finished, all go back.
            progress->phaseOneOver(reached, 0, moved.runs());
            giveBack(0, finishing);
            finishing = 0;
        }
    } else if (progress) {
        progress->phaseOneOver(reached, total, moved.runs());
    }

    if (outcomes == EntryOutcomes::Keep)
        run.completed.assign(total, false);
    for (std::uint64_t index = 0; index < finishing; ++index, ++reported) {
        if (progress && reported % every == 0)
            (void)progress->carryOn(BatchPhase::Two, reported, toReport);
        batch.entryAt(index, entry);
        if (renameWithoutReplacing(entry.temporary, entry.final)) {
            changed.add(entry.temporary, entry.final);
            if (outcomes == EntryOutcomes::Keep)
                run.completed[index] = true;
        } else {
            tally.countLastFailure(entry.final);
            appendBlock(log, line, phaseTwo, entry.temporary, entry.final);
        }
    }

    // Once per batch: a folder flushed after every rename would cost a disk write each.
    changed.flush();
    tally.writeTo(log);

    run.attempted = finishing;
    return run;
}

} // namespace kalvisto
