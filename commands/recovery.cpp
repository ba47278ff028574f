// Finishing or giving back a batch cut short, and the ".temp" names given back without a journal.
#include "recovery.h"

#include "commands/batch_report.h"
#include "engine/file_system.h"
#include "engine/names.h"
#include "engine/rename_primitive.h"

#include <algorithm>
#include <unordered_map>

namespace kalvisto {

namespace {

// Where an entry's file stands.
enum class At : std::uint8_t { Nowhere, Current, Temporary, Final };

constexpr At kPositions[] = { At::Temporary, At::Current, At::Final };

const std::string& nameAt(const BatchEntry& entry, At at)
{
    return at == At::Temporary ? entry.temporary : at == At::Current ? entry.current : entry.final;
}

// What stands at each name the batch's entries can bear, looked at once per name: in a shift, one entry's
// final name is the next one's current name.
class Names {
public:
    const FileStatus& at(const std::string& path)
    {
        auto found = statuses_.find(path);
        if (found == statuses_.end())
            found = statuses_.emplace(path, statusOf(path)).first;
        return found->second;
    }
    void forget(const std::string& path) { statuses_.erase(path); }

private:
    std::unordered_map<std::string, FileStatus> statuses_;
};

// Whether a file of the entry's size whose modification time is not its mark's may still be the entry's file,
// moved by the batch over a claim: some FAT drivers give the file renamed over an empty claim the claim's
// time, and set any time asked of them back to the time now. Such a time is the batch's own (no older than
// its start, give or take the two seconds of FAT's clock). Only where the file's number tells nothing across
// a remount, as elsewhere renames keep their time; never for an empty file, which a claim would pass for.
bool renamedOverClaim(const JournalContent& content, const EntryMarks& mark, const FileStatus& status)
{
    return !mark.identityKept && mark.size != 0
        && status.modified >= content.startedAt - 2 * kFileClockSecond;
}

// Whether the file status shows is the entry's file by its marks. A journal without marks (its record lost)
// takes any file for it, as the names and the phases alone must then decide.
bool fits(const JournalContent& content, std::size_t index, const FileStatus& status)
{
    if (!status.exists || status.folder)
        return false;
    if (content.marks.empty())
        return true;
    const EntryMarks& mark = content.marks[index];
    if (!mark.exists || status.size != mark.size)
        return false;
    if (status.modified != mark.modified && !renamedOverClaim(content, mark, status))
        return false;
    // The device number may change with a remount (a card in another reader); the file's number does not.
    return !mark.identityKept || !status.known || status.identity.file == mark.identity.file;
}

// An empty file that a rename by claim made at one of the entry's names and had not yet renamed the file over
// when the batch was cut: made by the batch (no older than its start, give or take the two seconds of FAT's
// clock), and nobody's file by the marks.
bool isClaim(const JournalContent& content, const FileStatus& status)
{
    return !content.marks.empty() && status.exists && status.regular && status.size == 0
        && status.modified >= content.startedAt - 2 * kFileClockSecond;
}

// The order in which the names an entry could bear are taken when the marks and the other entries leave more
// than one: what the journal tells of the phases, where it got to tell it; otherwise phase one's names.
std::vector<At> preferred(const JournalContent& content, std::size_t index)
{
    if (!content.phaseOneOver)
        return { At::Temporary, At::Current, At::Final };
    const bool attempted = index < content.reached;
    const bool moved = attempted && index < content.moved.size() && content.moved[index];
    if (attempted && !moved)
        return { At::Current, At::Temporary, At::Final };
    if (moved && index < content.kept)
        return { At::Temporary, At::Final, At::Current };
    return { At::Temporary, At::Current, At::Final };
}

struct Located {
    std::vector<At> where;
    std::vector<std::string> claims; // empty claims found at the names of entries whose file stands elsewhere
};

// Where the file of each entry is. Each name holds one file, so it is given to one entry at most: an entry
// that only one of its names can hold takes it first, which leaves the others fewer names, until every entry
// has its file or none can; where several remain, the order of preferred() decides one, and the rest follows
// again. A file found under two of its names (a rename by link and unlink cut between its steps) keeps the
// one the way needs.
Located locate(const JournalContent& content, RecoveryWay way, Names& names)
{
    const std::size_t total = content.entries.size();
    Located located;
    located.where.assign(total, At::Nowhere);
    // Per entry, the names whose file is its own; per name, the entries it could be given to.
    std::vector<std::vector<At>> candidates(total);
    std::unordered_map<std::string, std::vector<std::size_t>> claimants;
    for (std::size_t index = 0; index < total; ++index) {
        const BatchEntry& entry = content.entries[index];
        std::vector<At>& own = candidates[index];
        for (const At at : kPositions) {
            const std::string& name = nameAt(entry, at);
            if (at != At::Temporary && name == entry.temporary)
                continue;
            if (at == At::Final && name == entry.current)
                continue;
            if (fits(content, index, names.at(name)))
                own.push_back(at);
        }
        if (own.size() == 2 || own.size() == 3) {
            // Two names of one file: the link way cut between its steps.
            const FileStatus& one = names.at(nameAt(entry, own[0]));
            for (std::size_t other = 1; other < own.size(); ++other) {
                const FileStatus& two = names.at(nameAt(entry, own[other]));
                if (!(one.known && two.known && one.identity == two.identity))
                    continue;
                // Finish keeps the name further along, giving back the one further back.
                const auto rank = [](At at) { return at == At::Current ? 0 : at == At::Temporary ? 1 : 2; };
                const bool keepFirst = (rank(own[0]) > rank(own[other])) == (way == RecoveryWay::Finish);
                const At dropped = keepFirst ? own[other] : own[0];
                if (removeName(nameAt(entry, dropped))) {
                    names.forget(nameAt(entry, dropped));
                    own.erase(std::find(own.begin(), own.end(), dropped));
                }
                break;
            }
        }
        for (const At at : own)
            claimants[nameAt(entry, at)].push_back(index);
    }

    std::vector<std::size_t> work;
    for (std::size_t index = 0; index < total; ++index)
        work.push_back(index);
    const auto give = [&](std::size_t index, At at) {
        located.where[index] = at;
        const std::string& name = nameAt(content.entries[index], at);
        for (const std::size_t other : claimants[name]) {
            if (other == index || located.where[other] != At::Nowhere)
                continue;
            auto& theirs = candidates[other];
            theirs.erase(std::remove_if(theirs.begin(), theirs.end(),
                             [&](At their) { return nameAt(content.entries[other], their) == name; }),
                theirs.end());
            if (theirs.size() <= 1)
                work.push_back(other);
        }
        candidates[index].clear();
    };
    for (;;) {
        while (!work.empty()) {
            const std::size_t index = work.back();
            work.pop_back();
            if (located.where[index] == At::Nowhere && candidates[index].size() == 1)
                give(index, candidates[index].front());
        }
        // Entries with more than one name left: the first in batch order takes its preferred one.
        std::size_t undecided = total;
        for (std::size_t index = 0; index < total && undecided == total; ++index) {
            if (located.where[index] == At::Nowhere && candidates[index].size() > 1)
                undecided = index;
        }
        if (undecided == total)
            break;
        for (const At at : preferred(content, undecided)) {
            const auto& own = candidates[undecided];
            if (std::find(own.begin(), own.end(), at) != own.end()) {
                give(undecided, at);
                break;
            }
        }
    }

    // Empty claims at the names of entries whose file is found elsewhere.
    for (std::size_t index = 0; index < total; ++index) {
        if (located.where[index] == At::Nowhere)
            continue;
        const BatchEntry& entry = content.entries[index];
        for (const At at : kPositions) {
            const std::string& name = nameAt(entry, at);
            if (at == located.where[index] || name == nameAt(entry, located.where[index]))
                continue;
            const FileStatus& status = names.at(name);
            if (!claimants.contains(name) && isClaim(content, status))
                located.claims.push_back(name);
        }
    }
    std::sort(located.claims.begin(), located.claims.end());
    located.claims.erase(std::unique(located.claims.begin(), located.claims.end()), located.claims.end());
    return located;
}

void removeClaims(const Located& located, Names& names)
{
    for (const std::string& claim : located.claims) {
        // Only while it is still the empty file found.
        const FileStatus now = statusOf(claim);
        if (now.exists && now.regular && now.size == 0 && removeName(claim))
            names.forget(claim);
    }
}

void appendBlock(
    MessageLog& log, const FailureBlock& block, const std::string& first, const std::string& second)
{
    log.appendLine(block.header);
    log.appendLine(std::string(block.firstLabel) + first);
    log.appendLine(std::string(block.secondLabel) + second);
}

// How many entries have their file under their temporary name now.
std::uint64_t underTemporaryNames(const JournalContent& content)
{
    std::uint64_t count = 0;
    for (std::size_t index = 0; index < content.entries.size(); ++index) {
        const BatchEntry& entry = content.entries[index];
        if (entry.temporary != entry.current && entry.temporary != entry.final
            && fits(content, index, statusOf(entry.temporary)))
            ++count;
    }
    return count;
}

// Whether the batch's files are out of sight: some entry had a file when the batch started, and none of those
// files stands under any of its entry's names. The card is out of its reader or mounted at another path, or
// the folder went: nothing can be told of where the files are, so the journal stays, for a start that sees
// them again. A single file found shows the folder is there, and the others are then missing.
bool outOfSight(const JournalContent& content)
{
    bool hadFiles = false;
    for (std::size_t index = 0; index < content.entries.size(); ++index) {
        if (!content.marks.empty() && !content.marks[index].exists)
            continue;
        hadFiles = true;
        for (const At at : kPositions) {
            if (fits(content, index, statusOf(nameAt(content.entries[index], at))))
                return false;
        }
    }
    return hadFiles;
}

} // namespace

bool recoverBatch(const JournalContent& content, RecoveryWay way, MessageLog& log, BatchProgress& progress)
{
    const auto [phaseOne, phaseTwo] = failureBlocksOf(content.title.command);
    const bool finish = way == RecoveryWay::Finish;
    Names names;
    const Located located = locate(content, way, names);
    removeClaims(located, names);

    // The batch that brings every file found to the chosen naming: from where it stands, through its
    // temporary name (where it stands already, if it is there), to its final or its current name.
    std::vector<BatchEntry> moves;
    std::vector<std::size_t> fromTemporary;
    for (std::size_t index = 0; index < content.entries.size(); ++index) {
        const BatchEntry& entry = content.entries[index];
        const At at = located.where[index];
        const std::string& target = finish ? entry.final : entry.current;
        const bool attempted = content.phaseOneOver && index < content.reached;
        const bool moved = attempted && index < content.moved.size() && content.moved[index];
        if (at == At::Nowhere) {
            // A file the batch had to move and that bears none of its names: reported as the batch would.
            const bool hadFile = content.marks.empty() ? !attempted || moved : content.marks[index].exists;
            if (hadFile && finish)
                appendBlock(log, phaseOne, entry.current, entry.temporary);
            else if (hadFile && (moved || !content.marks.empty()))
                appendBlock(log, phaseTwo, entry.temporary, target);
            continue;
        }
        // An entry the batch itself left in place, by its look, stays so.
        if (nameAt(entry, at) == target || (attempted && !moved && at == At::Current))
            continue;
        if (at == At::Temporary)
            fromTemporary.push_back(index);
        moves.push_back({ nameAt(entry, at), entry.temporary, target });
    }
    if (!moves.empty())
        (void)runBatch(EntryListBatch(std::move(moves)), log, phaseOne, phaseTwo, progress);

    // A file that was under its temporary name and that the look left there, its final name out of reach,
    // gets its old name back, as the batch uncut would have left it. Given back, it had only that name to
    // go to: where another file holds it now (or the rename failed), the block names the name it could not
    // take, and the line below the file where it stays, as for every file the batch leaves there.
    for (const std::size_t index : fromTemporary) {
        const BatchEntry& entry = content.entries[index];
        if (!fits(content, index, statusOf(entry.temporary)))
            continue;
        if (!finish) {
            log.appendLine(std::string(kStrandedLine) + entry.temporary);
        } else if (!renameWithoutReplacing(entry.temporary, entry.current)) {
            appendBlock(log, phaseTwo, entry.temporary, entry.current);
            log.appendLine(std::string(kStrandedLine) + entry.temporary);
        }
    }
    return underTemporaryNames(content) == 0;
}

void recoverAndForget(UnfinishedBatch& batch, RecoveryWay way, MessageLog& log, BatchProgress& progress)
{
    // The files went out of sight since the question was asked (a card pulled, or mounted elsewhere): a
    // failure for each would say nothing more, and the journal must outlive them.
    if (outOfSight(batch.content)) {
        log.appendLine(
            std::string(kOutOfSightLine) + batch.content.title.folder + std::string(kOutOfSightLineEnd));
        batch.journal.close();
        return;
    }
    if (recoverBatch(batch.content, way, log, progress)) {
        batch.journal.finish();
    } else {
        log.appendLine(kJournalKeptLine);
        batch.journal.close();
    }
}

StartUpJournals findUnfinishedBatches(const std::string& folder)
{
    StartUpJournals found;
    if (folder.empty())
        return found;
    const auto setAside = [&found](const std::string& path, std::string aside) {
        if (aside.empty())
            found.setAside.push_back(path);
        else
            found.setAside.push_back(std::move(aside));
    };
    for (const std::string& path : journalsIn(folder)) {
        const FileStatus status = statusOf(path);
        if (status.exists && !status.regular) {
            setAside(path, setJournalAside(path));
            continue;
        }
        // A journal that cannot be held belongs to a batch that runs now, or to another start's recovery.
        std::optional<JournalFile> journal = JournalFile::claim(path);
        if (!journal)
            continue;
        const std::optional<std::string> bytes = journal->read();
        std::optional<JournalContent> content;
        if (bytes)
            content = decodeJournal(*bytes);
        if (!content || !entriesInTitledFolder(*content)) {
            setAside(path, journal->setAside());
            continue;
        }
        // Its files out of sight, nothing can be done nor asked yet: the journal waits for a start that sees
        // them.
        if (outOfSight(*content)) {
            journal->close();
            continue;
        }
        // Nothing under a temporary name: the batch had ended, or not yet renamed anything. Claims it left
        // are its own and go.
        if (underTemporaryNames(*content) == 0) {
            Names names;
            const Located located = locate(*content, RecoveryWay::Finish, names);
            removeClaims(located, names);
            journal->finish();
            continue;
        }
        found.unfinished.push_back({ std::move(*journal), std::move(*content) });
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
