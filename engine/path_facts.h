// What the plan of a batch asks about the paths of its entries: the facts of their folders and what lies at a
// path. Two answers to the same questions: the file system as it is now, asked at the click, and the
// listings of folders read once beforehand, which a view of the plan asks again after each edit without one
// call to the system per entry.
#pragma once

#include "engine/file_system.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kalvisto {

class PathFacts {
public:
    virtual ~PathFacts() = default;
    // The facts of the folder at path; the reference lasts as long as this object.
    [[nodiscard]] virtual const FolderFacts& folder(std::string_view path) = 0;
    // False only when nothing is surely at path, whose folder is folder (a cheap answer before a status).
    [[nodiscard]] virtual bool mayHold(std::string_view folder, std::string_view path) = 0;
    // What is at path, with its identity where that comes at no further cost.
    [[nodiscard]] virtual FileStatus quickStatus(const std::string& path) = 0;
    // What is at path, with its identity.
    [[nodiscard]] virtual FileStatus status(const std::string& path) = 0;
    // What is at path, whose folder is folder, as quickStatus tells it, asked only where mayHold does not
    // rule it out.
    [[nodiscard]] virtual FileStatus quickStatusIn(std::string_view folder, const std::string& path)
    {
        return mayHold(folder, path) ? quickStatus(path) : FileStatus {};
    }
};

// The file system itself: a stat and a statfs per distinct folder, an lstat per path asked, and for a large
// batch into a folder whose names compare byte for byte one reading of that folder, after which the paths it
// does not hold cost nothing.
class LiveFacts final : public PathFacts {
public:
    LiveFacts();
    // For the look of a batch of entries entries, which asks of two paths per entry (its temporary and its
    // final path): a folder is read at its first lookup where that many would cost more than reading it.
    explicit LiveFacts(std::uint64_t entries);
    ~LiveFacts() override;
    [[nodiscard]] const FolderFacts& folder(std::string_view path) override;
    [[nodiscard]] bool mayHold(std::string_view folder, std::string_view path) override;
    [[nodiscard]] FileStatus quickStatus(const std::string& path) override { return quickStatusOf(path); }
    [[nodiscard]] FileStatus status(const std::string& path) override { return statusOf(path); }

private:
    class Folder;
    Folder& of(std::string_view folder);
    std::unordered_map<std::string, std::unique_ptr<Folder>> folders_;
    std::pair<std::string, Folder*> last_;
    std::uint64_t lookupsToCome_ = 0;
};

// The folders as they were listed once: each folder asked for is read whole the first time (its facts and
// its names, folders and hidden files included) and answered from memory afterwards. A file's identity is
// its place in its folder's listing, the same for every name the folder's comparison takes for it (letter
// case, where the folder ignores it). Nothing is renamed and nothing is written.
class ListedFacts final : public PathFacts {
public:
    ListedFacts();
    ~ListedFacts() override;
    ListedFacts(ListedFacts&&) noexcept;
    ListedFacts& operator=(ListedFacts&&) noexcept;

    [[nodiscard]] const FolderFacts& folder(std::string_view path) override;
    [[nodiscard]] bool mayHold(std::string_view folder, std::string_view path) override;
    [[nodiscard]] FileStatus quickStatus(const std::string& path) override { return status(path); }
    [[nodiscard]] FileStatus status(const std::string& path) override;
    // One lookup, where mayHold and a status would make two.
    [[nodiscard]] FileStatus quickStatusIn(std::string_view folder, const std::string& path) override;

private:
    class Listed;
    Listed& of(std::string_view folder);
    std::unordered_map<std::string, std::unique_ptr<Listed>> folders_;
    std::pair<std::string, Listed*> last_;
};

} // namespace kalvisto
