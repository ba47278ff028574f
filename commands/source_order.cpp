// The three orders of the source list's context menu. Each reads the names once, orders them apart, and
// gives the list its new order in one step: emptied and filled again, which also leaves no entry selected.
#include "source_order.h"

#include "engine/names.h"
#include "photo_date/photo_date.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <optional>
#include <system_error>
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
std::optional<PhotoDate> momentOf(const std::string& filePath)
{
    if (const auto taken = readPhotoDate(filePath))
        return taken;
    std::error_code failed;
    const auto written = std::filesystem::last_write_time(std::filesystem::path(filePath), failed);
    if (failed)
        return std::nullopt;
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::file_clock::to_sys(written).time_since_epoch());
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    return PhotoDate { seconds.count(), static_cast<std::int32_t>((sinceEpoch - seconds).count()) };
}

} // namespace

SortOutcome sortByDateTaken(NameList& source, std::string_view folder, SortProgress* progress)
{
    std::vector<std::string> names = namesOf(source);
    const std::uint64_t total = names.size();
    const std::uint64_t every
        = progress != nullptr ? std::max<std::uint64_t>(progress->filesPerReport(), 1) : 0;

    // A name that stands at several positions is read once.
    std::unordered_map<std::string, std::optional<PhotoDate>> read;
    read.reserve(names.size());
    std::vector<std::optional<PhotoDate>> moments;
    moments.reserve(names.size());
    std::string filePath;
    for (std::uint64_t done = 0; done < total; ++done) {
        if (progress != nullptr && done % every == 0 && !progress->carryOn(done, total))
            return SortOutcome::Interrupted;
        const std::string& name = names[done];
        auto [found, added] = read.try_emplace(name);
        if (added) {
            filePath.clear();
            appendPath(filePath, folder, name);
            found->second = momentOf(filePath);
        }
        moments.push_back(found->second);
    }
    if (progress != nullptr && !progress->carryOn(total, total))
        return SortOutcome::Interrupted;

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
