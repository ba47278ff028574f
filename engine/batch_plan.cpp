// The plan before a batch: the entries whose final path is out of reach, found from what is known of the
// paths before phase one, in three steps: each entry on its own, then who waits on whom, then along the
// chains of entries waiting on files that stay.
#include "batch_plan.h"

#include "engine/batch_rename.h"
#include "engine/file_system.h"
#include "engine/path_facts.h"
#include "engine/text_index.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace kalvisto {

const BatchPlan::Left* BatchPlan::leftAt(std::uint64_t index) const
{
    const auto found = std::lower_bound(
        left.begin(), left.end(), index, [](const Left& one, std::uint64_t at) { return one.index < at; });
    return found != left.end() && found->index == index ? &*found : nullptr;
}

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The reasons, the causes and the chains between entries, built up during the look.
class Staying {
public:
    explicit Staying(std::uint64_t total)
        : total_(total)
    {
    }

    // Entry index cannot reach its final path for reason, explained by cause (waiting on the file of entry
    // waitsOn, if any).
    void root(
        std::uint64_t index, StayReason reason, std::string_view cause, std::uint64_t waitsOn = kNoEntry)
    {
        auto [found, added]
            = causeIds_.emplace(std::string(cause), static_cast<std::uint32_t>(causes_.size()));
        if (added)
            causes_.emplace_back(cause);
        mark(index, static_cast<std::uint8_t>(static_cast<std::uint8_t>(reason) + 1), found->second, waitsOn);
    }

    // Entry index's file will not move, for a reason its own phase one meets and reports (its temporary
    // name is taken): it is tried all the same, and only the entries waiting on its file stay.
    void rootTried(std::uint64_t index) { mark(index, kTried, kNone, kNoEntry); }

    [[nodiscard]] bool tried(std::uint64_t index) const { return reasons_[index] == kTried; }

    [[nodiscard]] bool any() const { return !queue_.empty() || !reasons_.empty(); }
    [[nodiscard]] bool stays(std::uint64_t index) const { return !reasons_.empty() && reasons_[index] != 0; }

    // Entry index stays for the reason of entry from, whose file holds its final path.
    void inherit(std::uint64_t index, std::uint64_t from)
    {
        mark(index, reasons_[from], causeOf_[from], from);
    }

    // Drops an entry again, before the answer is made.
    void drop(std::uint64_t index) { reasons_[index] = 0; }

    // The next entry found to stay whose consequences are not drawn yet, or total when none is left.
    [[nodiscard]] std::uint64_t next()
    {
        if (queue_.empty())
            return total_;
        const std::uint64_t index = queue_.back();
        queue_.pop_back();
        return index;
    }

    void answer(BatchPlan& plan)
    {
        for (std::uint64_t index = 0; index < reasons_.size(); ++index) {
            if (reasons_[index] == kTried)
                plan.tried.push_back(index);
            else if (reasons_[index] != 0)
                plan.left.push_back({ index, static_cast<StayReason>(reasons_[index] - 1), causeOf_[index],
                    waitsOn_.empty() ? kNoEntry : waitsOn_[index] });
        }
        plan.causes = std::move(causes_);
    }

private:
    void mark(std::uint64_t index, std::uint8_t reason, std::uint32_t cause, std::uint64_t waitsOn)
    {
        // Made only once some entry stays, which most batches never see.
        if (reasons_.empty()) {
            reasons_.assign(total_, 0);
            causeOf_.assign(total_, kNone);
        }
        if (reasons_[index] != 0)
            return;
        reasons_[index] = reason;
        causeOf_[index] = cause;
        if (waitsOn != kNoEntry) {
            if (waitsOn_.empty())
                waitsOn_.assign(total_, kNoEntry);
            waitsOn_[index] = waitsOn;
        }
        queue_.push_back(index);
    }

    static constexpr std::uint8_t kTried = 0xFF;
    std::uint64_t total_;
    std::vector<std::uint8_t> reasons_; // per entry: 0 moves, kTried tried, otherwise reason + 1
    std::vector<std::uint32_t> causeOf_;
    std::vector<std::uint64_t> waitsOn_;
    std::vector<std::string> causes_;
    std::unordered_map<std::string, std::uint32_t> causeIds_;
    std::vector<std::uint64_t> queue_;
};

} // namespace

// The current paths by their text: the group of entries naming each distinct path as the file system
// compares paths, and the members of each group, flattened: members[first[g] .. first[g + 1]).
struct CurrentPaths::Text {
    TextIndex groupOf; // the distinct paths, numbered as their groups
    std::vector<std::uint32_t> byText; // per entry: the group its current path names
    std::vector<std::uint64_t> first;
    std::vector<std::uint64_t> members;

    [[nodiscard]] std::uint32_t groups() const { return static_cast<std::uint32_t>(first.size() - 1); }

    // The group whose current path compares equal to path, or kNone; scratch holds the comparable text.
    [[nodiscard]] std::uint32_t find(std::string_view path, std::string& scratch) const
    {
        comparablePath(path, scratch);
        const std::uint32_t group = groupOf.find(scratch);
        return group == TextIndex::kNoText ? kNone : group;
    }
};

CurrentPaths::CurrentPaths(const Batch& batch)
    : text_(std::make_unique<Text>())
{
    const std::uint64_t total = batch.size();
    Text& text = *text_;
    text.byText.resize(total);
    BatchEntry entry;
    std::string comparable;
    for (std::uint64_t index = 0; index < total; ++index) {
        batch.entryAt(index, entry);
        comparablePath(entry.current, comparable);
        // The paths of a batch mostly have the length of the first.
        if (index == 0)
            text.groupOf.reserve(total, (comparable.size() + 8) * total);
        text.byText[index] = text.groupOf.add(comparable).first;
    }
    text.first.assign(text.groupOf.size() + 1, 0);
    for (const std::uint32_t group : text.byText)
        ++text.first[group + 1];
    for (std::size_t group = 0; group < text.groupOf.size(); ++group)
        text.first[group + 1] += text.first[group];
    text.members.resize(total);
    std::vector<std::uint64_t> next(text.first.begin(), text.first.end() - 1);
    for (std::uint64_t index = 0; index < total; ++index)
        text.members[next[text.byText[index]]++] = index;
}

CurrentPaths::~CurrentPaths() = default;

void CurrentPaths::lookAtFiles(const Batch& batch, PathFacts& facts)
{
    const std::uint64_t total = batch.size();
    files_.resize(total);
    BatchEntry entry;
    for (std::uint64_t index = 0; index < total; ++index) {
        batch.entryAt(index, entry);
        files_[index] = facts.status(entry.current);
    }
}

namespace {

// The files that hold final paths, each as the group of entries whose current path is that file: the file
// moves unless every entry of its group stays. An entry belongs to at most one group found by the text of
// its path and one found by the file's identity; the groups found by the text come first.
struct Holders {
    struct Group {
        std::uint64_t members = 0;
        std::uint64_t staying = 0;
    };
    Holders(const CurrentPaths::Text& text, std::uint64_t total)
        : byText(text.byText)
    {
        groups.resize(text.groups());
        for (std::uint32_t group = 0; group < text.groups(); ++group)
            groups[group].members = text.first[group + 1] - text.first[group];
        groupOfFinal.assign(total, kNone);
        byIdentity.assign(total, kNone);
    }

    std::vector<Group> groups;
    std::vector<std::uint32_t> groupOfFinal; // per entry: the group holding its final path
    const std::vector<std::uint32_t>& byText; // per entry: the group its current path names by text
    std::vector<std::uint32_t> byIdentity; // per entry: the group its file belongs to by identity
    // The entries waiting on each group, flattened: waiting[first[g] .. first[g + 1]).
    std::vector<std::uint64_t> first;
    std::vector<std::uint64_t> waiting;

    void index()
    {
        first.assign(groups.size() + 1, 0);
        for (const std::uint32_t group : groupOfFinal) {
            if (group != kNone)
                ++first[group + 1];
        }
        for (std::size_t group = 0; group < groups.size(); ++group)
            first[group + 1] += first[group];
        waiting.assign(first.back(), 0);
        std::vector<std::uint64_t> next(first.begin(), first.end() - 1);
        for (std::uint64_t entry = 0; entry < groupOfFinal.size(); ++entry) {
            if (groupOfFinal[entry] != kNone)
                waiting[next[groupOfFinal[entry]]++] = entry;
        }
    }
};

// What is at the current path of entry index: what currents saw there if it looked, otherwise facts's answer
// (status when identity counts, quickStatus when only the existence does).
enum class Identity : std::uint8_t { Needed, NotNeeded };

FileStatus currentFile(const CurrentPaths& currents, PathFacts& facts, std::uint64_t index,
    const std::string& current, Identity identity)
{
    if (const FileStatus* file = currents.fileAt(index))
        return *file;
    return identity == Identity::Needed ? facts.status(current) : facts.quickStatus(current);
}

// Whether the temporary path of entry is held by another file than the entry's own: its phase one then
// fails, and its file keeps its current path.
bool temporaryTaken(
    PathFacts& facts, const CurrentPaths& currents, std::uint64_t index, const BatchEntry& entry)
{
    if (entry.current == entry.temporary)
        return false;
    if (!facts.mayHold(folderOf(entry.temporary), entry.temporary))
        return false;
    // Identified where it exists, which costs Windows an open: only a file there needs telling apart.
    const FileStatus temporary = facts.status(entry.temporary);
    if (!temporary.exists)
        return false;
    // Where letter case is ignored, the temporary path may name the entry's file itself.
    if (!temporary.known)
        return !sameIgnoringCase(entry.current, entry.temporary);
    const FileStatus current = currentFile(currents, facts, index, entry.current, Identity::Needed);
    return !(current.known && current.identity == temporary.identity);
}

// A final path held by something when the look came to it, with what the look saw there and the group of
// entries whose current path names it by its text (kNone for none).
struct HeldFinal {
    std::uint64_t index;
    FileStatus status;
    std::uint32_t group;
};

// Each entry on its own: the reasons that are its own, the final paths already held by something, and where
// asked, who waits on whom by the text of the paths, for every entry.
std::vector<HeldFinal> lookAtEachEntry(const Batch& batch, PathFacts& facts, const CurrentPaths& currents,
    const CurrentPaths::Text& text, PlanWaits waits, Staying& staying, BatchPlan& plan)
{
    constexpr std::uint32_t kNotLooked = kNone - 1;
    std::vector<HeldFinal> held;
    BatchEntry entry;
    std::string comparable;
    for (std::uint64_t index = 0; index < batch.size(); ++index) {
        batch.entryAt(index, entry);
        std::uint32_t finalGroup = kNotLooked;
        if (waits == PlanWaits::Listed) {
            finalGroup = text.find(entry.final, comparable);
            if (finalGroup != kNone) {
                for (std::uint64_t at = text.first[finalGroup]; at < text.first[finalGroup + 1]; ++at)
                    plan.waits.push_back({ index, text.members[at] });
            }
        }
        const std::string_view finalFolder = folderOf(entry.final);
        // A folder of the current path that is not there: neither is the file, and phase one says so.
        const FolderFacts& from = facts.folder(folderOf(entry.current));
        if (from.state == FolderFacts::State::Missing)
            continue;
        const FolderFacts& to = facts.folder(finalFolder);
        if (to.state == FolderFacts::State::Missing) {
            staying.root(index, StayReason::FolderMissing, finalFolder);
            continue;
        }
        if (to.state == FolderFacts::State::Folder && from.state == FolderFacts::State::Folder
            && to.volume != from.volume) {
            staying.root(index, StayReason::OtherFileSystem, finalFolder);
            continue;
        }
        if (nameLength(nameOf(entry.final)) > to.nameMax) {
            staying.root(index, StayReason::NameTooLong, entry.final);
            continue;
        }
        if (temporaryTaken(facts, currents, index, entry)) {
            staying.rootTried(index);
            continue;
        }
        const FileStatus target = facts.quickStatusIn(finalFolder, entry.final);
        if (!target.exists)
            continue;
        // Only a final path that something holds now makes its entry wait on the file of its group.
        if (finalGroup == kNotLooked)
            finalGroup = text.find(entry.final, comparable);
        held.push_back({ index, target, finalGroup });
    }
    return held;
}

// The held final paths that no current path names by its text, told by the identity of their files. What
// stays unmatched is held by something outside the batch.
void linkByIdentity(const Batch& batch, PathFacts& facts, const CurrentPaths& currents,
    std::vector<HeldFinal>& held, Holders& holders, std::vector<std::uint64_t>& unmatched)
{
    const std::uint64_t total = batch.size();
    BatchEntry entry;
    std::unordered_map<FileIdentity, std::uint32_t, FileIdentityHash> identityGroups;
    for (auto& [index, target, group] : held) {
        if (holders.groupOfFinal[index] != kNone)
            continue;
        // Where the first look gave no identity (Windows, which tells it only through an open), the second
        // one does.
        if (!target.known) {
            batch.entryAt(index, entry);
            target = facts.status(entry.final);
        }
        if (target.known && target.singleName()) {
            auto [found, added]
                = identityGroups.emplace(target.identity, static_cast<std::uint32_t>(holders.groups.size()));
            if (added)
                holders.groups.emplace_back();
            holders.groupOfFinal[index] = found->second;
        } else {
            unmatched.push_back(index);
        }
    }
    if (!identityGroups.empty()) {
        for (std::uint64_t index = 0; index < total; ++index) {
            const FileStatus* seen = currents.fileAt(index);
            if (seen == nullptr)
                batch.entryAt(index, entry);
            const FileStatus file = seen != nullptr ? *seen : facts.status(entry.current);
            if (!file.known)
                continue;
            const auto group = identityGroups.find(file.identity);
            if (group == identityGroups.end())
                continue;
            holders.byIdentity[index] = group->second;
            ++holders.groups[group->second].members;
        }
    }
    // A held final path whose file is no entry's stays held: something outside the batch holds it.
    for (std::uint64_t index = 0; index < total; ++index) {
        const std::uint32_t group = holders.groupOfFinal[index];
        if (group != kNone && holders.groups[group].members == 0) {
            holders.groupOfFinal[index] = kNone;
            unmatched.push_back(index);
        }
    }
}

// Along the chains: once every entry of a group stays, its file holds the final paths of the entries
// waiting on it, and they stay too.
void followChains(const Batch& batch, Holders& holders, Staying& staying)
{
    const std::uint64_t total = batch.size();
    BatchEntry entry;
    holders.index();
    for (std::uint64_t index = staying.next(); index < total; index = staying.next()) {
        for (const std::uint32_t group : { holders.byText[index], holders.byIdentity[index] }) {
            if (group == kNone || ++holders.groups[group].staying != holders.groups[group].members)
                continue;
            for (std::uint64_t at = holders.first[group]; at < holders.first[group + 1]; ++at) {
                const std::uint64_t waiter = holders.waiting[at];
                if (staying.tried(index)) {
                    // The file stays for a reason of its own phase one; the entries waiting on it stay
                    // because their final name is taken.
                    batch.entryAt(waiter, entry);
                    staying.root(waiter, StayReason::NameTaken, entry.final, index);
                } else {
                    staying.inherit(waiter, index);
                }
            }
        }
    }
}

// The group of the entries whose current path is path in other letters, where the folder of path takes them
// for one name: exFAT and FAT through FUSE give each spelling a file identity of its own, so that only the
// letters tell a final path held by a file of the batch. Not where the folder lists path in its own letters
// beside the other spelling (it compares bytes), nor where no entry's current path is spelled so; kNone then.
class OtherLetters {
public:
    std::uint32_t groupOf(
        const Batch& batch, PathFacts& facts, const CurrentPaths::Text& text, const std::string& path)
    {
        const std::string_view folder = folderOf(path);
        if (facts.folder(folder).matching == NameMatching::Bytes)
            return kNone;
        if (!built_) {
            built_ = true;
            BatchEntry entry;
            for (std::uint64_t index = 0; index < batch.size(); ++index) {
                batch.entryAt(index, entry);
                groups_.try_emplace(lowered(entry.current), text.byText[index]);
            }
        }
        const auto found = groups_.find(lowered(path));
        if (found == groups_.end())
            return kNone;
        auto [listed, added] = listings_.try_emplace(std::string(folder));
        if (added) {
            FolderListing listing;
            if (listing.read(listed->first)) {
                for (std::size_t index = 0; index < listing.size(); ++index)
                    listed->second.emplace(listing.name(index));
            } else {
                listed->second.emplace(); // no name is empty: a folder that could not be read tells nothing
            }
        }
        if (listed->second.count({}) != 0 || listed->second.count(std::string(nameOf(path))) != 0)
            return kNone;
        return found->second;
    }

private:
    static std::string lowered(std::string_view path)
    {
        std::string text = comparablePath(path);
        for (char& character : text)
            character
                = character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
        return text;
    }
    bool built_ = false;
    std::unordered_map<std::string, std::uint32_t> groups_;
    std::unordered_map<std::string, std::unordered_set<std::string>> listings_; // the names each folder lists
};

} // namespace

BatchPlan planBatch(const Batch& batch, PathFacts& facts)
{
    const CurrentPaths currents(batch);
    return planBatch(batch, facts, currents, PlanWaits::Listed);
}

BatchPlan planBatch(const Batch& batch, PathFacts& facts, const CurrentPaths& currents, PlanWaits waits)
{
    const std::uint64_t total = batch.size();
    const CurrentPaths::Text& text = *currents.text_;
    BatchPlan plan;
    Staying staying(total);
    std::vector<HeldFinal> held = lookAtEachEntry(batch, facts, currents, text, waits, staying, plan);

    // Only a held final path makes its entry wait on another: with none, no chain leads anywhere.
    if (!held.empty()) {
        Holders holders(text, total);
        for (const HeldFinal& final : held)
            holders.groupOfFinal[final.index] = final.group;
        std::vector<std::uint64_t> unmatched;
        linkByIdentity(batch, facts, currents, held, holders, unmatched);
        BatchEntry entry;
        OtherLetters otherLetters;
        for (const std::uint64_t index : unmatched) {
            batch.entryAt(index, entry);
            // A change of letter case alone, where the file system ignores it and gives no identity to tell
            // (FAT, exFAT through FUSE): the name is held by the file itself.
            if (sameIgnoringCase(entry.final, entry.current))
                continue;
            // Or by the file of another entry, which moves away first.
            if (const std::uint32_t group = otherLetters.groupOf(batch, facts, text, entry.final);
                group != kNone) {
                holders.groupOfFinal[index] = group;
                continue;
            }
            staying.root(index, StayReason::NameTaken, entry.final);
        }
        followChains(batch, holders, staying);
    }

    // An entry whose file is not there is left to phase one, which reports it as the missing file it is. It
    // holds nothing, so no other entry waits on it.
    if (staying.any()) {
        BatchEntry entry;
        for (std::uint64_t index = 0; index < total; ++index) {
            if (!staying.stays(index))
                continue;
            batch.entryAt(index, entry);
            if (!currentFile(currents, facts, index, entry.current, Identity::NotNeeded).exists)
                staying.drop(index);
        }
    }
    staying.answer(plan);
    return plan;
}

BatchPlan lookAhead(const Batch& batch)
{
    LiveFacts facts(batch.size());
    return planBatch(batch, facts);
}

} // namespace kalvisto
