// The look before a batch: the entries whose final path is out of reach, found from what the file system
// holds before phase one, and the lines that count them.
#include "look_ahead.h"

#include "engine/batch_rename.h"
#include "engine/file_system.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace kalvisto {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The names of one folder, read in one pass. Answers only where names compare byte for byte: a file system
// that folds letter case or normalises names would hold a name that no listed one equals.
class Listing {
public:
    // Whether the folder was read: false where it could not be, or where its names do not compare byte for
    // byte, which the lookups of the names one by one then answer.
    bool read(const std::string& folder, const FolderFacts& facts)
    {
        if (facts.matching != NameMatching::Bytes || !listing_.read(folder))
            return false;
        names_.reserve(listing_.size());
        for (std::size_t index = 0; index < listing_.size(); ++index)
            names_.insert(listing_.name(index));
        return true;
    }

    [[nodiscard]] bool holds(std::string_view name) const { return names_.contains(name); }

private:
    FolderListing listing_;
    std::unordered_set<std::string_view> names_;
};

// A folder of the batch: its facts, and its names once enough final names were looked up in it.
class Folder {
public:
    explicit Folder(std::string_view path)
        : facts(folderFacts(path))
    {
    }

    FolderFacts facts;

    // False only when name is surely not in the folder at path. A lookup of a missing name searches the
    // folder each time; past the point where that costs more than reading the whole folder once (a few
    // hundred lookups for a small folder, a twentieth of its names for a large one), the folder is read.
    bool mayHold(std::string_view path, std::string_view name)
    {
        if (state_ == State::NotRead && ++lookups_ > std::max<std::uint64_t>(kFewLookups, facts.size / 512))
            state_ = listing_.read(std::string(path), facts) ? State::Read : State::Unreadable;
        // A path ending in a separator names the folder itself, which no listed name stands for.
        return state_ != State::Read || name.empty() || listing_.holds(name);
    }

private:
    static constexpr std::uint64_t kFewLookups = 256;
    enum class State { NotRead, Read, Unreadable } state_ = State::NotRead;
    std::uint64_t lookups_ = 0;
    Listing listing_;
};

// The folders of a batch, each looked up once. Entries of a batch mostly share one folder, so the last one
// answers without a lookup.
class Folders {
public:
    Folder& of(std::string_view folder)
    {
        if (last_ && folder == last_->first)
            return last_->second;
        auto found = folders_.find(std::string(folder));
        if (found == folders_.end())
            found = folders_.try_emplace(std::string(folder), folder).first;
        last_ = &*found;
        return found->second;
    }

private:
    std::unordered_map<std::string, Folder> folders_;
    std::pair<const std::string, Folder>* last_ = nullptr;
};

// The reasons, the causes and the chains between entries, built up during the look.
class Staying {
public:
    explicit Staying(std::uint64_t total)
        : total_(total)
    {
    }

    // Entry index cannot reach its final path for reason, explained by cause.
    void root(std::uint64_t index, StayReason reason, std::string_view cause)
    {
        auto [found, added]
            = causeIds_.emplace(std::string(cause), static_cast<std::uint32_t>(causes_.size()));
        if (added)
            causes_.emplace_back(cause);
        mark(index, static_cast<std::uint8_t>(static_cast<std::uint8_t>(reason) + 1), found->second);
    }

    // Entry index's file will not move, for a reason its own phase one meets and reports (its temporary
    // name is taken): it is tried all the same, and only the entries waiting on its file stay.
    void rootTried(std::uint64_t index) { mark(index, kTried, kNone); }

    [[nodiscard]] bool tried(std::uint64_t index) const { return reasons_[index] == kTried; }

    [[nodiscard]] bool any() const { return !queue_.empty() || !reasons_.empty(); }
    [[nodiscard]] bool stays(std::uint64_t index) const { return !reasons_.empty() && reasons_[index] != 0; }

    // Entry index stays for the reason of entry from.
    void inherit(std::uint64_t index, std::uint64_t from) { mark(index, reasons_[from], causeOf_[from]); }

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

    [[nodiscard]] LookAhead answer()
    {
        LookAhead ahead;
        for (std::uint64_t index = 0; index < reasons_.size(); ++index) {
            if (reasons_[index] != 0 && reasons_[index] != kTried)
                ahead.left.push_back(
                    { index, static_cast<StayReason>(reasons_[index] - 1), causeOf_[index] });
        }
        ahead.causes = std::move(causes_);
        return ahead;
    }

private:
    void mark(std::uint64_t index, std::uint8_t reason, std::uint32_t cause)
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
        queue_.push_back(index);
    }

    static constexpr std::uint8_t kTried = 0xFF;
    std::uint64_t total_;
    std::vector<std::uint8_t> reasons_; // per entry: 0 moves, kTried tried, otherwise reason + 1
    std::vector<std::uint32_t> causeOf_;
    std::vector<std::string> causes_;
    std::unordered_map<std::string, std::uint32_t> causeIds_;
    std::vector<std::uint64_t> queue_;
};

// The files that hold final paths, each as the group of entries whose current path is that file: the file
// moves unless every entry of its group stays. An entry belongs to at most one group found by the text of
// its path and one found by the file's identity.
struct Holders {
    struct Group {
        std::uint64_t members = 0;
        std::uint64_t staying = 0;
    };
    std::vector<Group> groups;
    std::vector<std::uint32_t> groupOfFinal; // per entry: the group holding its final path
    std::vector<std::uint32_t> byText; // per entry: the group its current path names by text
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

// Whether the temporary path of entry is held by another file than the entry's own: its phase one then
// fails, and its file keeps its current path.
bool temporaryTaken(Folders& folders, const BatchEntry& entry)
{
    if (entry.current == entry.temporary)
        return false;
    const std::string_view folder = folderOf(entry.temporary);
    if (!folders.of(folder).mayHold(folder, nameOf(entry.temporary)))
        return false;
    // Identified where it exists, which costs Windows an open: only a file there needs telling apart.
    const FileStatus temporary = statusOf(entry.temporary);
    if (!temporary.exists)
        return false;
    // Where letter case is ignored, the temporary path may name the entry's file itself.
    if (!temporary.known)
        return !sameIgnoringCase(entry.current, entry.temporary);
    const FileStatus current = statusOf(entry.current);
    return !(current.known && current.identity == temporary.identity);
}

} // namespace

LookAhead lookAhead(const Batch& batch)
{
    const std::uint64_t total = batch.size();
    Staying staying(total);
    Folders folders;
    BatchEntry entry;

    // Final paths held by something, by their text; each with the entries that want it.
    std::unordered_map<std::string, std::vector<std::uint64_t>> held;
    std::vector<std::pair<std::uint64_t, FileStatus>> heldProbes;
    for (std::uint64_t index = 0; index < total; ++index) {
        batch.entryAt(index, entry);
        const std::string_view finalFolder = folderOf(entry.final);
        // A folder of the current path that is not there: neither is the file, and phase one says so.
        const FolderFacts from = folders.of(folderOf(entry.current)).facts;
        if (from.state == FolderFacts::State::Missing)
            continue;
        Folder& toFolder = folders.of(finalFolder);
        const FolderFacts& to = toFolder.facts;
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
        if (temporaryTaken(folders, entry)) {
            staying.rootTried(index);
            continue;
        }
        if (!toFolder.mayHold(finalFolder, nameOf(entry.final)))
            continue;
        const FileStatus target = quickStatusOf(entry.final);
        if (!target.exists)
            continue;
        held[comparablePath(entry.final)].push_back(index);
        heldProbes.emplace_back(index, target);
    }

    if (!held.empty()) {
        Holders holders;
        holders.groupOfFinal.assign(total, kNone);
        holders.byText.assign(total, kNone);
        holders.byIdentity.assign(total, kNone);
        // By text: a current path that is a held final path, byte for byte as compared, is that file.
        std::unordered_map<std::string, std::uint32_t> textGroups;
        for (std::uint64_t index = 0; index < total; ++index) {
            batch.entryAt(index, entry);
            const auto wanted = held.find(comparablePath(entry.current));
            if (wanted == held.end())
                continue;
            auto [group, added]
                = textGroups.emplace(wanted->first, static_cast<std::uint32_t>(holders.groups.size()));
            if (added) {
                holders.groups.emplace_back();
                for (const std::uint64_t waiter : wanted->second)
                    holders.groupOfFinal[waiter] = group->second;
            }
            holders.byText[index] = group->second;
            ++holders.groups[group->second].members;
        }

        // By identity, for the held final paths that no current path names by its text.
        std::unordered_map<FileIdentity, std::uint32_t, FileIdentityHash> identityGroups;
        std::vector<std::uint64_t> unmatched;
        for (auto& [index, target] : heldProbes) {
            if (holders.groupOfFinal[index] != kNone)
                continue;
            // Where the first look gave no identity (Windows, which tells it only through an open), the
            // second one does.
            if (!target.known) {
                batch.entryAt(index, entry);
                target = statusOf(entry.final);
            }
            if (target.known && target.singleName()) {
                auto [group, added] = identityGroups.emplace(
                    target.identity, static_cast<std::uint32_t>(holders.groups.size()));
                if (added)
                    holders.groups.emplace_back();
                holders.groupOfFinal[index] = group->second;
            } else {
                unmatched.push_back(index);
            }
        }
        if (!identityGroups.empty()) {
            for (std::uint64_t index = 0; index < total; ++index) {
                batch.entryAt(index, entry);
                const FileStatus file = statusOf(entry.current);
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
        for (const std::uint64_t index : unmatched) {
            batch.entryAt(index, entry);
            // A change of letter case alone, where the file system ignores it and gives no identity to tell
            // (FAT, exFAT through FUSE): the name is held by the file itself.
            if (sameIgnoringCase(entry.final, entry.current))
                continue;
            staying.root(index, StayReason::NameTaken, entry.final);
        }

        // Along the chains: once every entry of a group stays, its file holds the final paths of the entries
        // waiting on it, and they stay too.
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
                        staying.root(waiter, StayReason::NameTaken, entry.final);
                    } else {
                        staying.inherit(waiter, index);
                    }
                }
            }
        }
    }

    // An entry whose file is not there is left to phase one, which reports it as the missing file it is. It
    // holds nothing, so no other entry waits on it.
    if (staying.any()) {
        for (std::uint64_t index = 0; index < total; ++index) {
            if (!staying.stays(index))
                continue;
            batch.entryAt(index, entry);
            if (!quickStatusOf(entry.current).exists)
                staying.drop(index);
        }
    }
    return staying.answer();
}

std::vector<std::string> lookAheadLines(const LookAhead& ahead, std::uint64_t end)
{
    constexpr std::size_t kReasons = 4;
    struct Count {
        std::uint64_t entries = 0;
        std::uint64_t causes = 0;
        std::uint32_t firstCause = kNone;
    };
    std::array<Count, kReasons> counts {};
    std::vector<bool> seen(ahead.causes.size(), false);
    for (const auto& left : ahead.left) {
        if (left.index >= end)
            break;
        Count& count = counts[static_cast<std::size_t>(left.reason)];
        ++count.entries;
        if (count.firstCause == kNone)
            count.firstCause = left.cause;
        if (!seen[left.cause]) {
            seen[left.cause] = true;
            ++count.causes;
        }
    }

    std::vector<std::string> lines;
    for (std::size_t reason = 0; reason < kReasons; ++reason) {
        const Count& count = counts[reason];
        if (count.entries == 0)
            continue;
        std::string line = "*** " + std::to_string(count.entries)
            + (count.entries < 2 ? " fichier garde son nom : " : " fichiers gardent leur nom : ");
        const std::string& cause = ahead.causes[count.firstCause];
        const std::string others
            = " et " + std::to_string(count.causes - 1) + (count.causes - 1 < 2 ? " autre" : " autres");
        // One cause is named; further ones are counted after it.
        const auto tell = [&](std::string_view one, std::string_view many, std::string_view named,
                              std::string_view endOne, std::string_view endMany) {
            line.append(count.causes < 2 ? one : many).append(named);
            if (count.causes >= 2)
                line.append(others);
            line.append(count.causes < 2 ? endOne : endMany);
        };
        switch (static_cast<StayReason>(reason)) {
        case StayReason::NameTaken:
            tell("le nouveau nom ", "les nouveaux noms ", nameOf(cause), " est déjà pris.",
                " sont déjà pris.");
            break;
        case StayReason::FolderMissing:
            tell("le dossier ", "les dossiers ", cause, " n'existe pas.", " n'existent pas.");
            break;
        case StayReason::OtherFileSystem:
            tell("le dossier ", "les dossiers ", cause, " est sur un autre système de fichiers.",
                " sont sur un autre système de fichiers.");
            break;
        case StayReason::NameTooLong:
            line += count.entries < 2 ? "le nouveau nom est trop long pour le système de fichiers."
                                      : "les nouveaux noms sont trop longs pour le système de fichiers.";
            break;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace kalvisto
