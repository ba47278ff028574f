// The undo of both pages: each file a command renamed found by its identity in one listing of its folder,
// and given its old name through the two-phase batch.
#include "undo.h"

#include "commands/numbering.h"
#include "commands/pattern_renaming.h"
#include "engine/names.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kalvisto {

namespace {

// The name within folder of a path made by appendPath(folder, name): its text after the folder and the
// separator, and after any more separators a typed start of name ("/") put there, which name no folder:
// the file's name in the folder's listing.
std::string_view nameWithin(std::string_view path, std::string_view folderPrefix)
{
    if (path.substr(0, folderPrefix.size()) != folderPrefix)
        return nameOf(path);
    std::string_view name = path.substr(folderPrefix.size());
    while (!name.empty() && isSeparator(name.front()))
        name.remove_prefix(1);
    return name;
}

bool holdsSeparator(std::string_view name)
{
    for (const char character : name) {
        if (isSeparator(character))
            return true;
    }
    return false;
}

// The names of one folder as its file system tells them apart: byte for byte, or with the letter case of
// ASCII letters folded where it may ignore case.
class ListedNames {
public:
    ListedNames(const std::string& folder, NameMatching matching)
        : folder_(folder)
        , foldsCase_(matching != NameMatching::Bytes)
    {
        if (!listing_.read(folder))
            return;
        byName_.reserve(listing_.size());
        for (std::size_t index = 0; index < listing_.size(); ++index) {
            const std::string_view name = listing_.name(index);
            if (name == "." || name == "..")
                continue;
            byName_.emplace(key(name), index);
            const FolderListing::Entry& entry = listing_.entry(index);
            if (entry.known)
                byIdentity_.emplace(entry.identity, index);
        }
    }

    [[nodiscard]] std::string key(std::string_view name) const
    {
        std::string folded(name);
        if (foldsCase_) {
            for (char& character : folded) {
                if (character >= 'A' && character <= 'Z')
                    character = static_cast<char>(character - 'A' + 'a');
            }
        }
        return folded;
    }

    // The listed name that stands for name, if any.
    [[nodiscard]] std::optional<std::string_view> find(std::string_view name) const
    {
        const auto found = byName_.find(key(name));
        if (found == byName_.end())
            return std::nullopt;
        return listing_.name(found->second);
    }

    // The identity of the file under name (within the folder): the listing's where it listed that name
    // with its identity, the file's own otherwise.
    [[nodiscard]] std::optional<FileIdentity> identityAt(std::string_view name) const
    {
        if (!holdsSeparator(name)) {
            const auto found = byName_.find(key(name));
            if (found != byName_.end()) {
                const FolderListing::Entry& entry = listing_.entry(found->second);
                if (entry.known && listing_.name(found->second) == name)
                    return entry.identity;
            }
        }
        return identityOf(path(folder_, name));
    }

    // The listed name of the file identity, if the folder holds it. The names the listing gave no identity
    // are looked at once, the first time a file is not found among the others.
    [[nodiscard]] std::optional<std::string_view> nameOfFile(const FileIdentity& identity)
    {
        auto found = byIdentity_.find(identity);
        if (found == byIdentity_.end() && !unknownLookedAt_) {
            unknownLookedAt_ = true;
            for (std::size_t index = 0; index < listing_.size(); ++index) {
                const std::string_view name = listing_.name(index);
                if (listing_.entry(index).known || name == "." || name == "..")
                    continue;
                if (const auto identityFound = identityOf(path(folder_, name)))
                    byIdentity_.emplace(*identityFound, index);
            }
            found = byIdentity_.find(identity);
        }
        if (found == byIdentity_.end())
            return std::nullopt;
        return listing_.name(found->second);
    }

private:
    const std::string& folder_;
    bool foldsCase_;
    FolderListing listing_;
    std::unordered_map<std::string, std::size_t> byName_;
    std::unordered_map<FileIdentity, std::size_t, FileIdentityHash> byIdentity_;
    bool unknownLookedAt_ = false;
};

std::string counted(std::uint64_t count, std::string_view one, std::string_view several)
{
    return std::to_string(count).append(count < 2 ? one : several);
}

} // namespace

std::string leftAsTheyWereLine(std::uint64_t gone, std::uint64_t taken)
{
    std::string line = gone + taken < 2 ? "*** Laissé tel quel : " : "*** Laissés tels quels : ";
    if (gone > 0)
        line.append(counted(
            gone, " fichier qui n'est plus dans le dossier", " fichiers qui ne sont plus dans le dossier"));
    if (gone > 0 && taken > 0)
        line.append(", ");
    if (taken > 0)
        line.append(counted(taken, " fichier dont l'ancien nom appartient à un autre fichier",
            " fichiers dont l'ancien nom appartient à d'autres fichiers"));
    line.push_back('.');
    return line;
}

std::string notWhereLeftLine(std::uint64_t count)
{
    return "*** Ce support ne permet pas de suivre un fichier renommé : "
        + counted(count,
            " fichier qui ne porte plus le nom que la commande lui a laissé est laissé tel quel.",
            " fichiers qui ne portent plus le nom que la commande leur a laissé sont laissés tels quels.");
}

namespace {

JournalTitle titleOf(const std::string& folder, const std::vector<RenamedFile>& files, const UndoPlan& plan,
    CommandKind command)
{
    JournalTitle title { command, folder, {} };
    const std::uint64_t count = plan.moving.size();
    if (command == CommandKind::NumberingUndo)
        title.description = describeNumberingUndo(count);
    else if (count != 0)
        title.description
            = describePatternRenaming(plan.present[plan.moving.front()], plan.present[plan.moving.back()],
                files[plan.moving.front()].oldName, files[plan.moving.back()].oldName, count);
    return title;
}

} // namespace

std::vector<RenamedFile> renamedFiles(const std::string& folder, const Batch& batch, const BatchRun& run)
{
    std::vector<RenamedFile> files;
    if (run.renamed == 0)
        return files;
    const std::string prefix = path(folder, "");
    const ListedNames listed(folder, folderFacts(folder).matching);
    BatchEntry entry;
    for (std::uint64_t index = 0; index < batch.size() && index < run.completed.size(); ++index) {
        if (!run.completed[index])
            continue;
        batch.entryAt(index, entry);
        RenamedFile file { {}, std::string(nameWithin(entry.current, prefix)),
            std::string(nameWithin(entry.final, prefix)) };
        // A file renamed onto its own name did not move: "Défaire", which follows each file wherever it
        // goes, must not give it that name again once another program or press has taken it elsewhere.
        // Its two paths are one when their texts differ only by a doubled separator; a change of letter case
        // alone is a rename.
        if (comparablePath(entry.current) == comparablePath(entry.final)
            && nameOf(entry.current) == nameOf(entry.final))
            continue;
        const std::optional<FileIdentity> identity = listed.identityAt(file.newName);
        if (!identity)
            continue;
        file.identity = *identity;
        files.push_back(std::move(file));
    }
    return files;
}

UndoBatch::UndoBatch(const std::string& folder, const std::vector<RenamedFile>& files, const UndoPlan& plan,
    TemporaryBeside beside)
    : folder_(folder)
    , files_(files)
    , plan_(plan)
    , beside_(beside)
{
}

void UndoBatch::entryAt(std::uint64_t index, BatchEntry& entry) const
{
    const std::size_t file = plan_.moving[index];
    entry.current.clear();
    appendPath(entry.current, folder_, plan_.present[file]);
    entry.final.clear();
    appendPath(entry.final, folder_, files_[file].oldName);
    entry.temporary.assign(beside_ == TemporaryBeside::PresentName ? entry.current : entry.final);
    entry.temporary.append(kTemporarySuffix);
}

UndoPlan planUndo(const std::string& folder, const std::vector<RenamedFile>& files)
{
    using State = UndoPlan::State;
    const FolderFacts facts = folderFacts(folder);
    const bool followed = facts.identities == IdentityLife::Stable;
    ListedNames listed(folder, facts.matching);

    UndoPlan plan;
    plan.states.assign(files.size(), State::Gone);
    plan.present.resize(files.size());
    std::vector<State>& states = plan.states;
    std::vector<std::string>& present = plan.present;
    std::unordered_map<std::string, std::size_t> movingByPresentKey;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const RenamedFile& file = files[index];
        if (listed.identityAt(file.newName) == file.identity) {
            present[index] = file.newName;
        } else if (listed.identityAt(file.oldName) == file.identity) {
            // Back under its old name already (another press gave it back, maybe in a subfolder the listing
            // does not see into): nothing to do, and the next "Défaire" may take it the other way again.
            states[index] = State::AtOldName;
            continue;
        } else if (!followed) {
            states[index] = State::NotWhereLeft;
            continue;
        } else if (const auto now = listed.nameOfFile(file.identity)) {
            present[index] = std::string(*now);
        } else {
            continue;
        }
        if (present[index] == file.oldName) {
            states[index] = State::AtOldName;
            continue;
        }
        states[index] = State::Moving;
        movingByPresentKey.emplace(listed.key(present[index]), index);
    }

    // A file whose old name a file outside the undo holds keeps its name, and so does a file waiting on the
    // name of one that keeps it. Files whose names go round in a circle all move, through the batch's two
    // phases.
    std::unordered_map<std::size_t, std::vector<std::size_t>> waiters;
    std::vector<std::size_t> blocked;
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (states[index] != State::Moving)
            continue;
        const auto holder = listed.find(files[index].oldName);
        if (!holder || listed.key(*holder) == listed.key(present[index]))
            continue;
        const auto waitedOn = movingByPresentKey.find(listed.key(*holder));
        if (waitedOn == movingByPresentKey.end())
            blocked.push_back(index);
        else
            waiters[waitedOn->second].push_back(index);
    }
    for (const std::size_t index : blocked)
        states[index] = State::Taken;
    while (!blocked.empty()) {
        const std::size_t index = blocked.back();
        blocked.pop_back();
        const auto found = waiters.find(index);
        if (found == waiters.end())
            continue;
        for (const std::size_t waiter : found->second) {
            if (states[waiter] == State::Moving) {
                states[waiter] = State::Taken;
                blocked.push_back(waiter);
            }
        }
    }

    for (std::size_t index = 0; index < files.size(); ++index) {
        switch (states[index]) {
        case State::Moving:
            plan.moving.push_back(index);
            break;
        case State::Gone:
            ++plan.gone;
            break;
        case State::Taken:
            ++plan.taken;
            break;
        case State::NotWhereLeft:
            ++plan.notWhereLeft;
            break;
        case State::AtOldName:
            break;
        }
    }
    return plan;
}

UndoRun giveBackOldNames(const std::string& folder, const std::vector<RenamedFile>& files,
    const UndoKind& kind, MessageLog& log, BatchProgress& progress)
{
    const UndoPlan plan = planUndo(folder, files);
    const UndoBatch batch(folder, files, plan, kind.temporary);
    UndoRun undo;
    undo.run = runJournalledBatch(
        batch, log, progress, EntryOutcomes::Keep, titleOf(folder, files, plan, kind.command));
    if (plan.gone + plan.taken > 0)
        log.appendLine(leftAsTheyWereLine(plan.gone, plan.taken));
    if (plan.notWhereLeft > 0)
        log.appendLine(notWhereLeftLine(plan.notWhereLeft));

    std::vector<bool> renamed(files.size(), false);
    for (std::size_t at = 0; at < plan.moving.size() && at < undo.run.completed.size(); ++at)
        renamed[plan.moving[at]] = undo.run.completed[at];
    for (std::size_t index = 0; index < files.size(); ++index) {
        const RenamedFile& file = files[index];
        if (renamed[index] || plan.states[index] == UndoPlan::State::AtOldName)
            undo.givenBack.push_back({ file.identity, file.newName, file.oldName });
        else
            undo.left.push_back(file);
    }
    return undo;
}

} // namespace kalvisto
