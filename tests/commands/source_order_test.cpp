// The orders of the source list's context menu, over real picture files in a real temporary folder.
#include "commands/source_order.h"

#include "tests/support/photo_samples.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using kalvisto::VectorNameList;
using kalvisto::testing::ExifTexts;
using kalvisto::testing::jpegFile;
using kalvisto::testing::RawKind;

VectorNameList listOf(const std::vector<std::string>& names, const std::vector<bool>& selected = {})
{
    VectorNameList list;
    for (std::size_t at = 0; at < names.size(); ++at)
        list.entries.push_back({ names[at], at < selected.size() && selected[at] });
    return list;
}

std::vector<std::string> namesOf(const VectorNameList& list)
{
    std::vector<std::string> names;
    for (const auto& entry : list.entries)
        names.push_back(entry.name);
    return names;
}

bool noneSelected(const VectorNameList& list)
{
    return std::none_of(
        list.entries.begin(), list.entries.end(), [](const VectorNameList::Entry& e) { return e.selected; });
}

std::string jpegTaken(const std::string& dateTime, const std::string& subSeconds = {},
    const std::string& offset = {}, const std::string& make = "Kalvisto")
{
    return jpegFile(kalvisto::testing::exifBlock(ExifTexts { dateTime, subSeconds, offset, make }));
}

void setWritten(
    const kalvisto::testing::TempFolder& folder, const std::string& name, std::int64_t secondsSinceEpoch)
{
    const auto when = std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(secondsSinceEpoch)));
    // Read as UTF-8, which a path made from a narrow string is not on Windows.
    const std::string file = folder.at(name);
    std::filesystem::last_write_time(std::filesystem::path(std::u8string(file.begin(), file.end())), when);
}

// Two devices on one trip: the camera names its files DSC_*, keeps no offset and stands on the computer's
// zone; the phone names them IMG_*, writes its offset and fractions of a second. Name order puts all the
// camera's pictures first; their dates interleave.
class TwoDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.write("DSC_0001.JPG", jpegTaken("2024:07:14 09:00:00", "", "", "Camera"));
        folder.write("DSC_0002.JPG", jpegTaken("2024:07:14 11:00:00", "", "", "Camera"));
        folder.write("DSC_0003.NEF",
            kalvisto::testing::rawFile({ "2024:07:14 13:00:00", "", "", "Camera" }, RawKind::Tiff));
        // The phone in another zone: 12:00 at -04:00 is 18:00 here, after everything else.
        folder.write("IMG_1001.jpg", jpegTaken("2024:07:14 12:00:00", "", "-04:00", "Phone"));
        folder.write("IMG_1002.jpg", jpegTaken("2024:07:14 10:00:00", "500", "+02:00", "Phone"));
        folder.write("IMG_1003.jpg", jpegTaken("2024:07:14 10:00:00", "250", "+02:00", "Phone"));
        // Taken at the same second as DSC_0002: equal moments keep the source's order.
        folder.write("IMG_1004.jpg", jpegTaken("2024:07:14 09:00:00", "", "+00:00", "Phone"));
    }

    kalvisto::testing::TempFolder folder;
};

TEST_F(TwoDevices, SortedByDateTakenInTheOrderTheyWereTaken)
{
    auto source = listOf({ "DSC_0001.JPG", "DSC_0002.JPG", "DSC_0003.NEF", "IMG_1001.jpg", "IMG_1002.jpg",
                             "IMG_1003.jpg", "IMG_1004.jpg" },
        { true, false, true });
    EXPECT_EQ(kalvisto::sortByDateTaken(source, folder.path(), nullptr), kalvisto::SortOutcome::Sorted);
    EXPECT_EQ(namesOf(source),
        (std::vector<std::string> { "DSC_0001.JPG", "IMG_1003.jpg", "IMG_1002.jpg", "DSC_0002.JPG",
            "IMG_1004.jpg", "DSC_0003.NEF", "IMG_1001.jpg" }));
    EXPECT_TRUE(noneSelected(source));

    // The same moments in the other order stay in that order: the sort is stable.
    auto swapped = listOf({ "IMG_1004.jpg", "DSC_0002.JPG" });
    EXPECT_EQ(kalvisto::sortByDateTaken(swapped, folder.path(), nullptr), kalvisto::SortOutcome::Sorted);
    EXPECT_EQ(namesOf(swapped), (std::vector<std::string> { "IMG_1004.jpg", "DSC_0002.JPG" }));
}

TEST(SortByDateTaken, FilesWithoutADateTakeTheirModificationTime)
{
    kalvisto::testing::TempFolder folder;
    // Two of the names are outside Windows-1252, which narrow paths on Windows could not reach.
    const std::string a = "a été Ελλάδα.jpg";
    const std::string noExif = "sans EXIF Ελλάδα.jpg";
    // 2024-07-14 10:30 UTC and 11:30 UTC.
    folder.write(a, jpegTaken("2024:07:14 12:30:00", "", "+02:00"));
    folder.write("b.jpg", jpegTaken("2024:07:14 13:30:00", "", "+02:00"));
    folder.write(noExif, jpegFile());
    setWritten(folder, noExif, 1720953000 + 1800);
    std::string damaged = kalvisto::testing::exifBlock({ "2024:07:14 12:30:00", "", "+02:00" });
    damaged[0] = 'X';
    folder.write("damaged.jpg", jpegFile(damaged));
    setWritten(folder, "damaged.jpg", 1720953000 - 60);
    folder.write("notes.txt", "2024:07:14 12:30:00");
    setWritten(folder, "notes.txt", 1720953000 + 7200);

    auto source = listOf({ "missing.jpg", "notes.txt", "b.jpg", noExif, a, "damaged.jpg", "b.jpg" });
    EXPECT_EQ(kalvisto::sortByDateTaken(source, folder.path(), nullptr), kalvisto::SortOutcome::Sorted);
    // A name twice stays twice; a file that is not there goes last.
    EXPECT_EQ(namesOf(source),
        (std::vector<std::string> {
            "damaged.jpg", a, noExif, "b.jpg", "b.jpg", "notes.txt", "missing.jpg" }));
}

// A burst: a camera that writes no fractions of a second gives many pictures one moment. Far more of them
// than a sort handles by insertion alone, so that only a stable sort keeps them in the source's order.
TEST(SortByDateTaken, ABurstOfPicturesTakenInOneSecondKeepsTheSourcesOrder)
{
    kalvisto::testing::TempFolder folder;
    const std::string burst = jpegTaken("2024:07:14 09:00:00");
    std::vector<std::string> source { "later.jpg" };
    std::vector<std::string> expected { "earlier.jpg" };
    // Neither name order nor its reverse: every seventh of 50, wrapping around.
    for (int step = 0; step < 50; ++step) {
        const std::string name = "BURST_" + std::to_string(step * 7 % 50) + ".JPG";
        folder.write(name, burst);
        source.push_back(name);
        expected.push_back(name);
    }
    folder.write("later.jpg", jpegTaken("2024:07:14 09:00:01"));
    folder.write("earlier.jpg", jpegTaken("2024:07:14 08:59:59"));
    source.push_back("earlier.jpg");
    expected.push_back("later.jpg");

    auto list = listOf(source);
    EXPECT_EQ(kalvisto::sortByDateTaken(list, folder.path(), nullptr), kalvisto::SortOutcome::Sorted);
    EXPECT_EQ(namesOf(list), expected);
}

class StopAt final : public kalvisto::SortProgress {
public:
    explicit StopAt(std::uint64_t at)
        : at_(at)
    {
    }
    bool carryOn(std::uint64_t done, std::uint64_t total) override
    {
        reports.push_back(done);
        EXPECT_EQ(total, 7U);
        return done < at_;
    }
    std::uint64_t filesPerReport() const override { return 2; }

    std::vector<std::uint64_t> reports;

private:
    std::uint64_t at_;
};

TEST_F(TwoDevices, AnInterruptedSortLeavesTheSourceAsItWas)
{
    const std::vector<std::string> names { "IMG_1001.jpg", "IMG_1002.jpg", "IMG_1003.jpg", "IMG_1004.jpg",
        "DSC_0001.JPG", "DSC_0002.JPG", "DSC_0003.NEF" };
    struct Case {
        std::uint64_t stopAt;
        kalvisto::SortOutcome expected;
        std::vector<std::uint64_t> reports;
    };
    const Case cases[] = {
        { 0, kalvisto::SortOutcome::Interrupted, { 0 } },
        { 4, kalvisto::SortOutcome::Interrupted, { 0, 2, 4 } },
        // Stopped after the last file was read, before the list changed.
        { 7, kalvisto::SortOutcome::Interrupted, { 0, 2, 4, 6, 7 } },
        { 8, kalvisto::SortOutcome::Sorted, { 0, 2, 4, 6, 7 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopAt);
        auto source = listOf(names, { false, true });
        StopAt progress(c.stopAt);
        EXPECT_EQ(kalvisto::sortByDateTaken(source, folder.path(), &progress), c.expected);
        EXPECT_EQ(progress.reports, c.reports);
        if (c.expected == kalvisto::SortOutcome::Interrupted) {
            EXPECT_EQ(namesOf(source), names);
            EXPECT_TRUE(source.entries[1].selected);
        } else {
            EXPECT_EQ(namesOf(source).front(), "DSC_0001.JPG");
        }
    }
}

// Reports how far the sort is and stops it at a count; records the thread of each report.
class Watcher final : public kalvisto::SortProgress {
public:
    bool carryOn(std::uint64_t done, std::uint64_t total) override
    {
        reports.push_back(done);
        sameThread = sameThread && std::this_thread::get_id() == caller;
        EXPECT_EQ(total, expectedTotal);
        return !stopAt || done < *stopAt;
    }
    std::uint64_t filesPerReport() const override { return 50; }

    std::vector<std::uint64_t> reports;
    std::thread::id caller = std::this_thread::get_id();
    bool sameThread = true;
    std::uint64_t expectedTotal = 0;
    std::optional<std::uint64_t> stopAt;
};

TEST(SortByDateTaken, ThreadsGiveTheOrderOneThreadGives)
{
    // Many files of few moments: runs of equal moments far longer than any sort's small runs, files with
    // no date (their modification time, equal too), missing files, names twice.
    kalvisto::testing::TempFolder folder;
    std::vector<std::string> names;
    for (int number = 0; number < 600; ++number) {
        const std::string name = "p" + std::to_string(number) + ".jpg";
        names.push_back(name);
        if (number % 7 == 3)
            continue;
        if (number % 5 == 0) {
            folder.write(name, jpegFile());
            setWritten(folder, name, 1720953000);
        } else {
            folder.write(
                name, jpegTaken("2024:07:14 1" + std::to_string(number % 3) + ":00:00", "", "+00:00"));
        }
    }
    names.push_back("p1.jpg");
    names.push_back("p3.jpg");
    std::reverse(names.begin(), names.end());
    const std::size_t distinct = 600;

    auto alone = listOf(names);
    EXPECT_EQ(kalvisto::sortByDateTaken(alone, folder.path(), nullptr, 1), kalvisto::SortOutcome::Sorted);
    for (const unsigned threads : { 2U, 4U, 0U }) {
        SCOPED_TRACE(threads);
        auto together = listOf(names);
        Watcher watcher;
        watcher.expectedTotal = distinct;
        EXPECT_EQ(kalvisto::sortByDateTaken(together, folder.path(), &watcher, threads),
            kalvisto::SortOutcome::Sorted);
        EXPECT_EQ(namesOf(together), namesOf(alone));
        EXPECT_TRUE(watcher.sameThread);
        ASSERT_FALSE(watcher.reports.empty());
        EXPECT_EQ(watcher.reports.front(), 0U);
        EXPECT_EQ(watcher.reports.back(), distinct);
        EXPECT_TRUE(std::is_sorted(watcher.reports.begin(), watcher.reports.end()));
    }
    // The order itself: 10:00 (the files with no date, written at 10:30 UTC, after), 11:00, 12:00, then the
    // missing files, each run in the source's order.
    const auto rank = [&](const std::string& name) {
        const int number = std::stoi(name.substr(1));
        if (number % 7 == 3)
            return 4;
        if (number % 5 == 0)
            return 1;
        return number % 3 == 0 ? 0 : number % 3 + 1;
    };
    std::vector<std::string> expected = names;
    std::stable_sort(expected.begin(), expected.end(),
        [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    EXPECT_EQ(namesOf(alone), expected);

    // Stopped while the threads read: the source as it was.
    auto stopped = listOf(names, { true });
    Watcher watcher;
    watcher.expectedTotal = distinct;
    watcher.stopAt = 100;
    EXPECT_EQ(
        kalvisto::sortByDateTaken(stopped, folder.path(), &watcher, 4), kalvisto::SortOutcome::Interrupted);
    EXPECT_EQ(namesOf(stopped), names);
    EXPECT_TRUE(stopped.entries[0].selected);
}

TEST(SourceOrder, ByNameAndReversedLeaveNoEntrySelected)
{
    const auto byLength = [](std::vector<std::string>& names) {
        std::stable_sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    };
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> byName;
        std::vector<std::string> reversed;
    };
    const Case cases[] = {
        { "empty", {}, {}, {} },
        { "one", { "a" }, { "a" }, { "a" } },
        { "several, a name twice", { "ccc", "a", "bb", "a" }, { "a", "a", "bb", "ccc" },
            { "a", "bb", "a", "ccc" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = listOf(c.names, { true, true, false, true });
        kalvisto::sortByName(source, byLength);
        EXPECT_EQ(namesOf(source), c.byName);
        EXPECT_TRUE(noneSelected(source));
        source = listOf(c.names, { true, false, true });
        kalvisto::reverseOrder(source);
        EXPECT_EQ(namesOf(source), c.reversed);
        EXPECT_TRUE(noneSelected(source));
    }
}

} // namespace
