// The marks of a batch's files, on threads of their own.
#include "engine/journal_marks.h"

#include "engine/batch_rename.h"
#include "engine/file_system.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace kalvisto {

namespace {

// Entries per share of the work: large enough that claiming a share costs nothing beside its lstats, small
// enough that the threads end together.
constexpr std::size_t kChunk = 256;
// Below this a thread costs more to start than its lstats take.
constexpr std::size_t kEntriesWorthAThread = 4096;
// The lstats of one folder scale over a few threads; beyond, they wait on each other in the system.
constexpr unsigned kMostThreads = 3;

} // namespace

BackgroundMarks::BackgroundMarks(const Batch& batch)
{
    const std::uint64_t total = batch.size();
    ends_.reserve(total);
    BatchEntry entry;
    for (std::uint64_t index = 0; index < total; ++index) {
        batch.entryAt(index, entry);
        if (index == 0)
            paths_.reserve((entry.current.size() + 8) * total);
        paths_.append(entry.current);
        ends_.push_back(paths_.size());
    }
    marks_.resize(total);
    if (total < kEntriesWorthAThread)
        return;
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned threads = std::min(cores > 1 ? cores - 1 : 1, kMostThreads);
    threads_.reserve(threads);
    for (unsigned started = 0; started < threads; ++started) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No thread to be had: take() does the rest on the caller's thread.
            break;
        }
    }
}

BackgroundMarks::~BackgroundMarks()
{
    stop_.store(true, std::memory_order_relaxed);
    for (std::thread& thread : threads_)
        thread.join();
}

std::string_view BackgroundMarks::pathAt(std::size_t index) const
{
    const std::size_t start = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(paths_).substr(start, ends_[index] - start);
}

void BackgroundMarks::work()
{
    const std::size_t total = marks_.size();
    std::string path;
    while (!stop_.load(std::memory_order_relaxed)) {
        const std::size_t first = nextChunk_.fetch_add(1, std::memory_order_relaxed) * kChunk;
        if (first >= total)
            return;
        const std::size_t end = std::min(first + kChunk, total);
        for (std::size_t index = first; index < end; ++index) {
            path.assign(pathAt(index));
            const FileStatus status = statusOf(path);
            if (!status.exists)
                continue;
            EntryMarks& mark = marks_[index];
            mark.exists = true;
            mark.size = status.size;
            mark.modified = status.modified;
            // Kept for now wherever the system told it; take() drops it where the folder does not keep it.
            mark.identityKept = status.known;
            if (status.known)
                mark.identity = status.identity;
        }
    }
}

std::vector<EntryMarks> BackgroundMarks::take()
{
    work();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
    // A batch's files lie in one folder or few: their facts once each.
    std::map<std::string, bool, std::less<>> identitiesKept;
    std::string_view lastFolder;
    bool lastKept = false;
    bool looked = false;
    for (std::size_t index = 0; index < marks_.size(); ++index) {
        EntryMarks& mark = marks_[index];
        if (!mark.identityKept)
            continue;
        const std::string_view folder = folderOf(pathAt(index));
        if (!looked || folder != lastFolder) {
            auto kept = identitiesKept.find(folder);
            if (kept == identitiesKept.end())
                kept = identitiesKept
                           .emplace(
                               std::string(folder), folderFacts(folder).identities == IdentityLife::Stable)
                           .first;
            lastFolder = folder;
            lastKept = kept->second;
            looked = true;
        }
        if (!lastKept) {
            mark.identityKept = false;
            mark.identity = {};
        }
    }
    return std::move(marks_);
}

std::vector<EntryMarks> marksOf(const Batch& batch)
{
    BackgroundMarks marks(batch);
    return marks.take();
}

} // namespace kalvisto
