// The three orders of the source list's context menu. Each reads the names once, orders them apart, and
// gives the list its new order in one step: emptied and filled again, which also leaves no entry selected.
#include "source_order.h"

#include "engine/file_system.h"
#include "engine/names.h"
#include "photo_date/photo_date.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace kalvisto {

namespace {

std::vector<std::string> namesOf(const NameList& source)
{
    const std::size_t count = source.count();
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t position = 0; position < count; ++position)
        names.push_back(source.nameAt(position));
    return names;
}

void refill(NameList& source, std::vector<std::string> names)
{
    source.empty();
    source.appendAll(std::move(names));
}

// When an entry's picture was taken, or else when its file was last written; empty for a file that is not
// there, which sorts after every moment.
std::optional<TakenMoment> momentOf(const std::string& filePath)
{
    if (const auto taken = readPhotoDate(filePath))
        return TakenMoment { *taken, false };
#if defined(_WIN32)
    // A path built there from narrow text is read in the ANSI code page, which cannot name every file.
    std::wstring wide;
    if (!toUtf16(filePath, wide))
        return std::nullopt;
    const std::filesystem::path systemPath(wide);
#else
    const std::filesystem::path systemPath(filePath);
#endif
    std::error_code failed;
    const auto written = std::filesystem::last_write_time(systemPath, failed);
    if (failed)
        return std::nullopt;
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::file_clock::to_sys(written).time_since_epoch());
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    return TakenMoment { { seconds.count(), static_cast<std::int32_t>((sinceEpoch - seconds).count()) },
        true };
}

// The moments of the distinct names, read by threads threads that each take the next name left, while the
// calling thread tells progress how far they are. False when progress stopped it.
bool readMoments(const std::vector<const std::string*>& distinct,
    std::vector<std::optional<TakenMoment>>& moments, std::string_view folder, SortProgress* progress,
    std::uint64_t every, unsigned threads)
{
    const std::uint64_t total = distinct.size();
    std::atomic<std::uint64_t> next { 0 };
    std::atomic<std::uint64_t> done { 0 };
    std::atomic<bool> stop { false };
    std::mutex lock;
    std::condition_variable told;
    const auto work = [&] {
        std::string filePath;
        while (!stop.load(std::memory_order_relaxed)) {
            const std::uint64_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= total)
                break;
            filePath.clear();
            appendPath(filePath, folder, *distinct[index]);
            moments[index] = momentOf(filePath);
            const std::uint64_t now = done.fetch_add(1, std::memory_order_acq_rel) + 1;
            if (progress != nullptr && (now % every == 0 || now == total)) {
                const std::lock_guard<std::mutex> held(lock);
                told.notify_one();
            }
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned started = 0; started < threads; ++started)
        workers.emplace_back(work);
    bool carriedOn = true;
    if (progress != nullptr) {
        std::uint64_t reported = 0;
        while (reported < total) {
            {
                std::unique_lock<std::mutex> held(lock);
                told.wait(held, [&] {
                    const std::uint64_t now = done.load(std::memory_order_acquire);
                    return now >= reported + every || now == total;
                });
            }
            reported = done.load(std::memory_order_acquire);
            if (reported < total && !progress->carryOn(reported, total)) {
                carriedOn = false;
                break;
            }
        }
    }
    stop.store(!carriedOn, std::memory_order_relaxed);
    for (std::thread& worker : workers)
        worker.join();
    return carriedOn;
}

} // namespace

SortOutcome sortByDateTaken(
    NameList& source, std::string_view folder, SortProgress* progress, unsigned threads, TakenMoments* taken)
{
    std::vector<std::string> names = namesOf(source);
    const std::uint64_t every
        = progress != nullptr ? std::max<std::uint64_t>(progress->filesPerReport(), 1) : 1;

    // A name that stands at several positions is read once, and counts once in the progress.
    std::unordered_map<std::string_view, std::size_t> seen;
    seen.reserve(names.size());
    std::vector<const std::string*> distinct;
    std::vector<std::size_t> momentAt;
    momentAt.reserve(names.size());
    for (const std::string& name : names) {
        const auto [found, added] = seen.try_emplace(name, distinct.size());
        if (added)
            distinct.push_back(&name);
        momentAt.push_back(found->second);
    }
    std::vector<std::optional<TakenMoment>> read(distinct.size());
    const std::uint64_t total = distinct.size();

    if (threads == 0) {
        // Reading a file costs tens of microseconds; below a few hundred files a thread costs more than it
        // saves.
        constexpr std::size_t kFilesWorthAThread = 256;
        threads = distinct.size() < kFilesWorthAThread
            ? 1
            : std::clamp(std::thread::hardware_concurrency(), 1U, 16U);
    }
    if (threads <= 1) {
        std::string filePath;
        for (std::uint64_t done = 0; done < distinct.size(); ++done) {
            if (progress != nullptr && done % every == 0 && !progress->carryOn(done, total))
                return SortOutcome::Interrupted;
            filePath.clear();
            appendPath(filePath, folder, *distinct[done]);
            read[done] = momentOf(filePath);
        }
    } else {
        if (progress != nullptr && !progress->carryOn(0, total))
            return SortOutcome::Interrupted;
        if (!readMoments(distinct, read, folder, progress, every, threads))
            return SortOutcome::Interrupted;
    }
    if (progress != nullptr && !progress->carryOn(total, total))
        return SortOutcome::Interrupted;
    std::vector<std::optional<PhotoDate>> moments;
    moments.reserve(names.size());
    for (const std::size_t at : momentAt)
        moments.push_back(read[at] ? std::optional<PhotoDate>(read[at]->moment) : std::nullopt);
    if (taken != nullptr) {
        taken->clear();
        for (std::size_t at = 0; at < distinct.size(); ++at) {
            if (read[at])
                taken->emplace(*distinct[at], *read[at]);
        }
    }

    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t { 0 });
    std::stable_sort(order.begin(), order.end(), [&moments](std::size_t left, std::size_t right) {
        const auto& a = moments[left];
        const auto& b = moments[right];
        if (a && b)
            return *a < *b;
        return a.has_value() && !b.has_value();
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const std::size_t from : order)
        sorted.push_back(std::move(names[from]));
    refill(source, std::move(sorted));
    return SortOutcome::Sorted;
}

void sortByName(NameList& source, const std::function<void(std::vector<std::string>&)>& sortNames)
{
    std::vector<std::string> names = namesOf(source);
    sortNames(names);
    refill(source, std::move(names));
}

void reverseOrder(NameList& source)
{
    std::vector<std::string> names = namesOf(source);
    std::reverse(names.begin(), names.end());
    refill(source, std::move(names));
}

} // namespace kalvisto
