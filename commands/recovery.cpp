// Finishing or giving back a batch cut short, and the ".temp" names given back without a journal.
#include "recovery.h"

#include "commands/batch_report.h"
#include "engine/file_system.h"
#include "engine/names.h"
#include "engine/rename_primitive.h"

#include <algorithm>

namespace kalvisto {

namespace {

// Two names of one file, which the link fallback leaves when cut between its steps; on Windows, whose
// rename has no such fallback, only links made by hand, told the same way by the volume and the file's index.
bool sameFile(const FileStatus& one, const FileStatus& other)
{
    return one.known && other.known && one.identity == other.identity;
}

enum class At : std::uint8_t { Nowhere, Current, Temporary, Final, Untouched };

void appendBlock(
    MessageLog& log, const FailureBlock& block, const std::string& first, const std::string& second)
{
    log.appendLine(block.header);
    log.appendLine(std::string(block.firstLabel) + first);
    log.appendLine(std::string(block.secondLabel) + second);
}

// Where the file of each entry is. Which names it may bear follows from the phase the journal tells: before
// the end of phase one no file bears its final name; afterwards an entry phase one did not move was left as
// it was, and a moved one is under its temporary name or, depending on whether phase two was to finish it or
// to give it back, under its final or its current name. Looking only at the names that may be its own keeps
// a final name that another file of the batch still holds as its current name from being taken for this one.
std::vector<At> locate(const JournalContent& content, RecoveryWay way)
{
    std::vector<At> where(content.entries.size(), At::Nowhere);
    for (std::size_t index = 0; index < content.entries.size(); ++index) {
        const BatchEntry& entry = content.entries[index];
        const bool attempted = content.phaseOneOver && index < content.reached;
        const bool moved = attempted && index < content.moved.size() && content.moved[index];
        if (attempted && !moved) {
            where[index] = At::Untouched;
            continue;
        }
        const bool towardFinal = moved && index < content.kept;
        const std::string& other = towardFinal ? entry.final : entry.current;
        const At otherAt = towardFinal ? At::Final : At::Current;
        const FileStatus temporary = statusOf(entry.temporary);
        const FileStatus elsewhere = statusOf(other);
        if (temporary.exists && sameFile(temporary, elsewhere)) {
            // Keep the name the chosen way needs: the one further along for Finish, the one further back
            // for GiveBack.
            const bool keepOther = (way == RecoveryWay::Finish) == towardFinal;
            if (keepOther)
                where[index] = removeName(entry.temporary) ? otherAt : At::Temporary;
            else
                where[index] = ((void)removeName(other), At::Temporary);
        } else if (temporary.exists) {
            where[index] = At::Temporary;
        } else if (elsewhere.exists) {
            where[index] = otherAt;
        }
    }
    return where;
}

// What a recovery tells its journal at the end of a phase of its own: every entry whose file left its
// current name (and, giving back, those under it again) counts as moved, so that a recovery cut short in turn
// is read with the same rules.
EntryRuns movedRuns(const std::vector<At>& where, bool countCurrent)
{
    EntryRuns runs;
    for (std::uint64_t index = 0; index < where.size(); ++index) {
        const At at = where[index];
        const bool moved = at == At::Temporary || at == At::Final || (countCurrent && at == At::Current);
        if (!moved)
            continue;
        if (!runs.empty() && runs.back().second == index)
            ++runs.back().second;
        else
            runs.emplace_back(index, index + 1);
    }
    return runs;
}

} // namespace

void recoverBatch(const JournalContent& content, RecoveryWay way, MessageLog& log, JournalClaim* claim)
{
    const auto [phaseOne, phaseTwo] = failureBlocksOf(content.title.command);
    const auto& entries = content.entries;
    const std::uint64_t total = entries.size();
    std::vector<At> where = locate(content, way);

    if (way == RecoveryWay::Finish) {
        for (std::size_t index = 0; index < total; ++index) {
            const BatchEntry& entry = entries[index];
            if (where[index] == At::Current || where[index] == At::Nowhere) {
                if (renameWithoutReplacing(entry.current, entry.temporary))
                    where[index] = At::Temporary;
                else
                    appendBlock(log, phaseOne, entry.current, entry.temporary);
            }
        }
        if (claim)
            (void)claim->appendPhaseOneOver(total, total, movedRuns(where, false));
        for (std::size_t index = 0; index < total; ++index) {
            const BatchEntry& entry = entries[index];
            if (where[index] != At::Temporary)
                continue;
            if (renameWithoutReplacing(entry.temporary, entry.final))
                where[index] = At::Final;
            else
                appendBlock(log, phaseTwo, entry.temporary, entry.final);
        }
        return;
    }

    // Giving back goes through the temporary names too: in a shift, a file's old name is the new name of the
    // file before it, free only once that one has left it.
    for (std::size_t index = total; index-- > 0;) {
        const BatchEntry& entry = entries[index];
        if (where[index] != At::Final)
            continue;
        if (renameWithoutReplacing(entry.final, entry.temporary))
            where[index] = At::Temporary;
        else
            appendBlock(log, phaseOne, entry.final, entry.temporary);
    }
    if (claim)
        (void)claim->appendPhaseOneOver(total, 0, movedRuns(where, true));
    for (std::size_t index = total; index-- > 0;) {
        const BatchEntry& entry = entries[index];
        const bool movedBefore = content.phaseOneOver && index < content.moved.size() && content.moved[index];
        if (where[index] == At::Temporary) {
            if (renameWithoutReplacing(entry.temporary, entry.current))
                where[index] = At::Current;
            else
                appendBlock(log, phaseTwo, entry.temporary, entry.current);
        } else if (where[index] == At::Nowhere && movedBefore) {
            // A file the batch moved and that bears none of its names.
            appendBlock(log, phaseTwo, entry.temporary, entry.current);
        }
    }
}

void recoverAndForget(UnfinishedBatch& batch, RecoveryWay way, MessageLog& log)
{
    recoverBatch(batch.content, way, log, &batch.claim);
    batch.claim.remove();
}

StartUpJournals findUnfinishedBatches(const std::string& folder)
{
    StartUpJournals found;
    if (folder.empty())
        return found;
    for (const std::string& path : journalsIn(folder)) {
        // A journal whose lock cannot be taken belongs to a batch that runs now.
        std::optional<JournalClaim> claim = JournalClaim::take(path);
        if (!claim)
            continue;
        std::optional<JournalContent> content = claim->read();
        if (!content) {
            std::string aside = claim->setAside();
            if (aside.empty())
                aside = path;
            found.setAside.push_back(std::move(aside));
            continue;
        }
        found.unfinished.push_back({ std::move(*claim), std::move(*content) });
    }
    return found;
}

bool holdsTemporaryNames(const std::vector<std::string>& names)
{
    return std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return name.size() > kTemporarySuffix.size() && name.ends_with(kTemporarySuffix);
    });
}

TemporaryNamesGivenBack giveBackTemporaryNames(
    const std::string& folder, const std::vector<std::string>& names)
{
    TemporaryNamesGivenBack result;
    for (const std::string& name : names) {
        if (name.size() <= kTemporarySuffix.size() || !name.ends_with(kTemporarySuffix))
            continue;
        const std::string_view without
            = std::string_view(name).substr(0, name.size() - kTemporarySuffix.size());
        if (renameWithoutReplacing(path(folder, name), path(folder, without)))
            ++result.renamed;
        else
            result.left.push_back(name);
    }
    return result;
}

std::string temporaryNamesLeftLine(const std::vector<std::string>& left)
{
    // One line however many: the first names tell which, the count tells how many.
    constexpr std::size_t kNamed = 5;
    std::string line = std::to_string(left.size())
        + (left.size() == 1 ? " fichier garde" : " fichiers gardent")
        + " son nom .temp, le nom sans .temp étant pris : ";
    if (left.size() != 1)
        line.replace(line.find(" son "), 5, " leur ");
    for (std::size_t index = 0; index < left.size() && index < kNamed; ++index) {
        if (index != 0)
            line += ", ";
        line += quotedName(left[index]);
    }
    if (left.size() > kNamed)
        line += ", …";
    return line;
}

} // namespace kalvisto
