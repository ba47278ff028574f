// The look before a batch: the entries whose final path is out of reach, found from what the file system
// holds before phase one, and the lines that count them.
#include "look_ahead.h"

#include "engine/batch_rename.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#if defined(_WIN32)
#include "engine/windows_files.h"

#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(__linux__)
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

namespace kalvisto {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

bool isSeparator(char character)
{
#if defined(_WIN32)
    return character == '/' || character == '\\';
#else
    return character == '/';
#endif
}

// The folder part of a path (without its last separator) and its last name. A path without a separator is
// a name in the current folder.
std::string_view folderOf(std::string_view path)
{
    std::size_t at = path.size();
    while (at > 0 && !isSeparator(path[at - 1]))
        --at;
    if (at == 0)
        return ".";
    // "/name": the root itself.
    return at == 1 ? path.substr(0, 1) : path.substr(0, at - 1);
}

std::string_view nameOf(std::string_view path)
{
    std::size_t at = path.size();
    while (at > 0 && !isSeparator(path[at - 1]))
        --at;
    return path.substr(at);
}

// A file as the file system knows it, whatever name it was reached by.
struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const Identity&) const = default;
};

struct IdentityHash {
    std::size_t operator()(const Identity& identity) const
    {
        return std::hash<std::uint64_t> {}(identity.inode * 1000003u ^ identity.device);
    }
};

// What lstat tells of one path.
struct Probe {
    bool exists = false;
    bool known = false; // the identity below means something
    Identity identity;
    // No other name can stand for the same file: a folder, or a file with a single link. Two names of one
    // file with several links may be two entries of the folder, and moving one does not free the other.
    bool singleName = false;
};

// What the batch needs of one folder.
struct FolderFacts {
    enum class State { Folder, Missing, Unknown } state = State::Unknown;
    std::uint64_t device = 0;
    std::size_t nameMax = std::numeric_limits<std::size_t>::max();
    std::uint64_t size = 0; // of the folder itself, which grows with the names it holds
};

#if defined(_WIN32)
// Whether anything is at path, without its identity: Windows tells that only through an open handle, which
// the look pays for only where the text of the paths leaves the question open (see identified).
Probe probe(const std::string& path)
{
    Probe result;
    std::wstring name;
    if (toUtf16(path, name))
        result.exists = ::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
    return result;
}

// What path is by its volume's serial number and its index there, the way lstat's device and inode tell it.
Probe identified(const std::string& path)
{
    const WindowsFile file = windowsFile(path);
    Probe result;
    result.exists = file.exists;
    result.known = file.known;
    result.identity = { file.volume, file.index };
    result.singleName = file.folder || file.links == 1;
    return result;
}

FolderFacts folderFacts(std::string_view folder)
{
    FolderFacts facts;
    std::wstring name;
    if (!toUtf16(folder, name))
        return facts;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            facts.state = FolderFacts::State::Missing;
        return facts;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        facts.state = FolderFacts::State::Missing;
        return facts;
    }
    // The folder itself, through any link to it: its volume is its file system, and the volume tells the
    // longest name it takes. A folder that cannot be opened so is left unknown rather than guessed.
    const HANDLE handle = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return facts;
    BY_HANDLE_FILE_INFORMATION information {};
    if (::GetFileInformationByHandle(handle, &information)) {
        facts.state = FolderFacts::State::Folder;
        facts.device = information.dwVolumeSerialNumber;
        DWORD longestName = 0;
        if (::GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, &longestName, nullptr, nullptr, 0)
            && longestName > 0)
            facts.nameMax = longestName;
    }
    ::CloseHandle(handle);
    return facts;
}

// A name's length as the file system counts it against its limit: in UTF-16 units, one for each character
// of UTF-8 and two for one beyond the basic plane, which UTF-8 writes in four bytes.
std::size_t nameLength(std::string_view name)
{
    std::size_t units = 0;
    for (const char character : name) {
        const auto byte = static_cast<unsigned char>(character);
        if ((byte & 0xC0U) != 0x80U)
            ++units;
        if (byte >= 0xF0U)
            ++units;
    }
    return units;
}
#else
Probe probe(const std::string& path)
{
    Probe result;
    struct stat status { };
    if (::lstat(path.c_str(), &status) != 0)
        return result;
    result.exists = true;
    result.known = true;
    result.identity
        = { static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino) };
    result.singleName = S_ISDIR(status.st_mode) || status.st_nlink == 1;
    return result;
}

Probe identified(const std::string& path)
{
    return probe(path);
}

FolderFacts folderFacts(std::string_view folder)
{
    FolderFacts facts;
    const std::string text(folder);
    struct stat status { };
    if (::stat(text.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            facts.state = FolderFacts::State::Missing;
        return facts;
    }
    if (!S_ISDIR(status.st_mode)) {
        facts.state = FolderFacts::State::Missing;
        return facts;
    }
    facts.state = FolderFacts::State::Folder;
    facts.device = static_cast<std::uint64_t>(status.st_dev);
    facts.size = static_cast<std::uint64_t>(status.st_size);
    const long nameMax = ::pathconf(text.c_str(), _PC_NAME_MAX);
    if (nameMax > 0)
        facts.nameMax = static_cast<std::size_t>(nameMax);
    return facts;
}

// The file system's limit is in bytes.
std::size_t nameLength(std::string_view name)
{
    return name.size();
}
#endif

// The names of one folder, read in one pass. Answers only where names compare byte for byte: a file system
// that folds letter case or normalises names would hold a name that no listed one equals.
class Listing {
public:
    // Whether the folder was read: false where it could not be, or where its names do not compare byte for
    // byte, which the lookups of the names one by one then answer.
    bool read(const std::string& folder)
    {
#if defined(__linux__)
        const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        if (!comparesBytes(descriptor)) {
            ::close(descriptor);
            return false;
        }
        DIR* const stream = ::fdopendir(descriptor);
        if (stream == nullptr) {
            ::close(descriptor);
            return false;
        }
        std::vector<std::size_t> ends;
        errno = 0;
        while (const dirent* entry = ::readdir(stream)) {
            arena_.append(entry->d_name);
            ends.push_back(arena_.size());
        }
        const bool whole = errno == 0;
        ::closedir(stream);
        if (!whole)
            return false;
        // The views are taken once the arena has stopped growing.
        names_.reserve(ends.size());
        std::size_t start = 0;
        for (const std::size_t end : ends) {
            names_.emplace(arena_.data() + start, end - start);
            start = end;
        }
        return true;
#else
        (void)folder;
        return false;
#endif
    }

    [[nodiscard]] bool holds(std::string_view name) const
    {
        return names_.contains(name);
    }

private:
#if defined(__linux__)
    // The local file systems whose names are bytes, where no folder of theirs is marked to fold letter case.
    static bool comparesBytes(int descriptor)
    {
        struct statfs system { };
        if (::fstatfs(descriptor, &system) != 0)
            return false;
        constexpr long kExt = 0xEF53;
        constexpr long kTmpfs = 0x01021994;
        constexpr long kBtrfs = 0x9123683E;
        constexpr long kF2fs = 0xF2F52010;
        const auto type = static_cast<long>(system.f_type);
        if (type != kExt && type != kTmpfs && type != kBtrfs && type != kF2fs)
            return false;
        int flags = 0;
        if (::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        return (static_cast<unsigned>(flags) & FS_CASEFOLD_FL) == 0;
    }
#endif

    std::string arena_;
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
            state_ = listing_.read(std::string(path)) ? State::Read : State::Unreadable;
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

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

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
    const Probe temporary = identified(entry.temporary);
    if (!temporary.exists)
        return false;
    // Where letter case is ignored, the temporary path may name the entry's file itself.
    if (!temporary.known)
        return !sameIgnoringCase(entry.current, entry.temporary);
    const Probe current = identified(entry.current);
    return !(current.known && current.identity == temporary.identity);
}

} // namespace

std::string comparablePath(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (const char character : path) {
        if (isSeparator(character)) {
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

LookAhead lookAhead(const Batch& batch)
{
    const std::uint64_t total = batch.size();
    Staying staying(total);
    Folders folders;
    BatchEntry entry;

    // Final paths held by something, by their text; each with the entries that want it.
    std::unordered_map<std::string, std::vector<std::uint64_t>> held;
    std::vector<std::pair<std::uint64_t, Probe>> heldProbes;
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
            && to.device != from.device) {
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
        const Probe target = probe(entry.final);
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
        std::unordered_map<Identity, std::uint32_t, IdentityHash> identityGroups;
        std::vector<std::uint64_t> unmatched;
        for (auto& [index, target] : heldProbes) {
            if (holders.groupOfFinal[index] != kNone)
                continue;
#if defined(_WIN32)
            batch.entryAt(index, entry);
            target = identified(entry.final);
#endif
            if (target.known && target.singleName) {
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
                const Probe file = identified(entry.current);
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
            if (!probe(entry.current).exists)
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
