// The journal's file, through the file-system layer.
#include "engine/journal_file.h"

#include "engine/names.h"
#include "engine/rename_primitive.h"

#include <algorithm>

namespace kalvisto {

namespace {

constexpr std::string_view kJournalEnd = ".journal";
constexpr std::string_view kSetAsideEnd = ".illisible";
// A journal being written: it takes its journal name only once whole and on the disk, so that a kill while it
// is written (before any rename) leaves nothing that reads as a damaged journal at the next start.
constexpr std::string_view kUnfinishedEnd = ".journal.part";

// The folders a path needs, each as the text of the path up to it.
std::vector<std::string> foldersOf(const std::string& folder)
{
    std::vector<std::string> folders;
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at == folder.size() || isSeparator(folder[at]))
            folders.push_back(folder.substr(0, at));
    }
    return folders;
}

} // namespace

std::string journalFolder()
{
    const std::string state = userStateFolder();
    if (state.empty())
        return {};
    std::string folder = state;
    folder.push_back(kSeparator);
    folder.append("kalvisto");
    return folder;
}

std::vector<std::string> journalsIn(const std::string& folder)
{
    std::vector<std::string> found;
    FolderListing listing;
    if (folder.empty() || !listing.read(folder))
        return found;
    for (std::size_t index = 0; index < listing.size(); ++index) {
        const std::string_view name = listing.name(index);
        if (listing.entry(index).folder)
            continue;
        if (name.size() > kJournalEnd.size() && name.ends_with(kJournalEnd))
            found.push_back(path(folder, name));
        else if (name.size() > kUnfinishedEnd.size() && name.ends_with(kUnfinishedEnd))
            // A journal still being written when its process ended was never published, so its batch renamed
            // nothing: there is nothing to recover, and it goes once no process holds it.
            removeIfNotHeld(path(folder, name));
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::optional<JournalFile> JournalFile::create(const std::string& folder, std::string_view bytes)
{
    if (folder.empty())
        return std::nullopt;
    JournalFile journal;
    const std::string stem = kalvisto::path(folder, "batch-" + std::to_string(processNumber()) + "-");
    for (unsigned attempt = 0; attempt < 100 && !journal.handle_.isOpen(); ++attempt) {
        // Made again at each attempt: another program that has just finished its batch removes the folder
        // once empty, which may come between the making of the folder and of the journal.
        for (const std::string& step : foldersOf(folder)) {
            if (isFolder(step))
                continue;
            if (!makeFolder(step) && !isFolder(step)) {
                journal.finish();
                return std::nullopt;
            }
            if (std::find(journal.created_.begin(), journal.created_.end(), step) == journal.created_.end())
                journal.created_.push_back(step);
        }
        // A journal this process kept, its files under temporary names, holds the name of an earlier attempt.
        if (statusOf(stem + std::to_string(attempt) + std::string(kJournalEnd)).exists)
            continue;
        journal.path_ = stem + std::to_string(attempt) + std::string(kUnfinishedEnd);
        journal.handle_ = FileHandle::createHeld(journal.path_);
    }
    if (!journal.handle_.isOpen() || !journal.handle_.write(bytes) || !journal.handle_.sync()) {
        journal.finish();
        return std::nullopt;
    }
    // Published whole and flushed: its name, and the folder's record of it, on the disk before any rename.
    // The hold goes with the open file, not the name.
    std::string published
        = journal.path_.substr(0, journal.path_.size() - kUnfinishedEnd.size()) + std::string(kJournalEnd);
    if (!renameWithoutReplacing(journal.path_, published)) {
        journal.finish();
        return std::nullopt;
    }
    journal.path_ = std::move(published);
    if (!flushFolder(folder)) {
        journal.finish();
        return std::nullopt;
    }
    return journal;
}

std::optional<JournalFile> JournalFile::claim(const std::string& path)
{
    // A link (to /dev/zero, to a file of someone else's), a pipe or a device is no journal this program
    // wrote.
    const FileStatus status = statusOf(path);
    if (!status.exists || !status.regular)
        return std::nullopt;
    JournalFile journal;
    journal.path_ = path;
    journal.handle_ = FileHandle::openHeld(path);
    if (!journal.handle_.isOpen())
        return std::nullopt;
    return journal;
}

bool JournalFile::append(std::string_view bytes)
{
    return handle_.append(bytes);
}

std::optional<std::string> JournalFile::read() const
{
    const FileStatus status = statusOf(path_);
    if (!handle_.isOpen() || !status.regular || status.size > kLargestJournal)
        return std::nullopt;
    std::optional<std::string> bytes = handle_.readAll();
    if (bytes && bytes->size() > kLargestJournal)
        return std::nullopt;
    return bytes;
}

void JournalFile::finish()
{
    if (handle_.isOpen())
        handle_.removeAndClose(path_);
    if (created_.empty() && !path_.empty()) {
        // A claimed journal: its folder goes too once its last journal has, so that outside a batch nothing
        // of them is on disk.
        removeEmptyFolder(std::string(folderOf(path_)));
    }
    for (auto folder = created_.rbegin(); folder != created_.rend(); ++folder)
        removeEmptyFolder(*folder);
    created_.clear();
}

void JournalFile::close()
{
    (void)handle_.close();
}

std::string JournalFile::setAside()
{
    if (!handle_.isOpen())
        return {};
    // Renamed while still held, so that no other start reads it in between.
    std::string aside = setJournalAside(path_);
    close();
    return aside;
}

std::string setJournalAside(const std::string& path)
{
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        // Appended piece by piece: GCC 12 at -O3 takes the temporaries of an operator+ chain here for
        // overlapping copies (-Wrestrict), a false alarm that -Werror would make a failed build.
        std::string aside = path;
        aside.append(kSetAsideEnd);
        if (attempt != 0) {
            aside.push_back('-');
            aside.append(std::to_string(attempt));
        }
        if (renameWithoutReplacing(path, aside))
            return aside;
    }
    return {};
}

} // namespace kalvisto
