// The marks of a batch's files, on threads of their own.
#include "engine/journal_marks.h"

#include "engine/batch_rename.h"
#include "engine/file_system.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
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

// Whether the folders of the files keep identities across a remount: a batch's files lie in one folder or
// few, whose facts are asked once each.
class IdentitiesKept {
public:
    bool in(std::string_view folder)
    {
        if (looked_ && folder == last_)
            return lastKept_;
        auto kept = kept_.find(folder);
        if (kept == kept_.end())
            kept = kept_.emplace(std::string(folder), folderFacts(folder).identities == IdentityLife::Stable)
                       .first;
        last_ = kept->first;
        lastKept_ = kept->second;
        looked_ = true;
        return lastKept_;
    }

private:
    std::map<std::string, bool, std::less<>> kept_;
    std::string_view last_; // into kept_, whose keys stay where they are
    bool lastKept_ = false;
    bool looked_ = false;
};

} // namespace

BackgroundMarks::BackgroundMarks(const Batch& batch)
    : batch_(batch)
    , marks_(batch.size())
{
    if (marks_.size() < kEntriesWorthAThread)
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

void BackgroundMarks::work()
{
    try {
        takeChunks();
    } catch (...) {
        // Handed to take(), which throws it on the caller's thread as the batch would have done without
        // threads; the other threads stop.
        const std::lock_guard<std::mutex> held(thrownLock_);
        if (!thrown_)
            thrown_ = std::current_exception();
        stop_.store(true, std::memory_order_relaxed);
    }
}

void BackgroundMarks::takeChunks()
{
    const std::size_t total = marks_.size();
    BatchEntry entry;
    IdentitiesKept identitiesKept;
    while (!stop_.load(std::memory_order_relaxed)) {
        const std::size_t first = nextChunk_.fetch_add(1, std::memory_order_relaxed) * kChunk;
        if (first >= total)
            return;
        const std::size_t end = std::min(first + kChunk, total);
        for (std::size_t index = first; index < end; ++index) {
            batch_.entryAt(index, entry);
            const FileStatus status = statusOf(entry.current);
            if (!status.exists)
                continue;
            EntryMarks& mark = marks_[index];
            mark.exists = true;
            mark.size = status.size;
            mark.modified = status.modified;
            if (status.known && identitiesKept.in(folderOf(entry.current))) {
                mark.identityKept = true;
                mark.identity = status.identity;
            }
        }
    }
}

std::vector<EntryMarks> BackgroundMarks::take()
{
    takeChunks();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
    if (thrown_)
        std::rethrow_exception(thrown_);
    return std::move(marks_);
}

std::vector<EntryMarks> marksOf(const Batch& batch)
{
    BackgroundMarks marks(batch);
    return marks.take();
}

} // namespace kalvisto
