// The plan before a batch, on real folders: which entries it leaves in place and why, the same from the
// folders' listings as from the file system, and the lines that count them; then the batch around it, when
// the file system refuses what the plan could not foresee.
#include "engine/batch_plan.h"

#include "engine/batch_rename.h"
#include "engine/command_kinds.h"
#include "engine/failure_reasons.h"
#include "engine/names.h"
#include "engine/path_facts.h"
#include "tests/support/other_file_system.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include "engine/file_system.h"

#include <cstring>
#include <windows.h>
#include <winioctl.h>
#else
#include <unistd.h>
#endif

namespace {

using kalvisto::BatchEntry;
using kalvisto::BatchPhase;
using kalvisto::BatchPlan;
using kalvisto::EntryListBatch;
using kalvisto::LineLog;
using kalvisto::StayReason;
using kalvisto::testing::TempFolder;
using Names = std::set<std::string>;
using Lines = std::vector<std::string>;

// An entry from current to final through final + ".temp", as pattern renaming builds them.
BatchEntry moving(const TempFolder& folder, const std::string& current, const std::string& final)
{
    return { folder.at(current), folder.at(final + ".temp"), folder.at(final) };
}

struct Left {
    std::uint64_t index;
    StayReason reason;
    std::string cause; // relative to the folder
    bool operator==(const Left&) const = default;
};

std::vector<Left> leftOf(const BatchPlan& ahead, const TempFolder& folder)
{
    std::vector<Left> left;
    for (const auto& entry : ahead.left) {
        std::string cause = ahead.causes[entry.cause];
        if (cause.rfind(folder.path(), 0) == 0)
            cause = cause.substr(folder.path().size() + 1);
        left.push_back({ entry.index, entry.reason, cause });
    }
    return left;
}

std::string printed(const std::vector<Left>& left)
{
    std::string text;
    for (const auto& entry : left)
        text += std::to_string(entry.index) + ":" + std::to_string(static_cast<int>(entry.reason)) + ":"
            + entry.cause + " ";
    return text;
}

TEST(BatchPlan, LeavesInPlaceWhatCannotReachItsFinalPathAndNothingElse)
{
    struct Case {
        const char* what;
        std::vector<std::string> files; // laid out first, each with its own name as content; "x/" a folder
        std::vector<std::pair<std::string, std::string>> entries; // current, final
        std::vector<Left> left;
    };
    const std::string longName(300, 'n');
    const Case cases[] = {
        { "free final names", { "a", "b" }, { { "a", "c" }, { "b", "d" } }, {} },
        { "a shift by one into a free name", { "1", "2", "3" }, { { "1", "2" }, { "2", "3" }, { "3", "4" } },
            {} },
        { "a swap", { "a", "b" }, { { "a", "b" }, { "b", "a" } }, {} },
        { "a rename to its own name", { "a" }, { { "a", "a" } }, {} },
        { "a name held outside the batch", { "a", "b" }, { { "a", "b" } },
            { { 0, StayReason::NameTaken, "b" } } },
        { "a shift by one against a file outside it: the whole chain stays", { "1", "2", "3", "4" },
            { { "1", "2" }, { "2", "3" }, { "3", "4" } },
            { { 0, StayReason::NameTaken, "4" }, { 1, StayReason::NameTaken, "4" },
                { 2, StayReason::NameTaken, "4" } } },
        { "the chain stops where a file is free again", { "1", "2", "3", "9" },
            { { "1", "2" }, { "2", "5" }, { "3", "9" } }, { { 2, StayReason::NameTaken, "9" } } },
        { "a folder as the final name", { "a", "d/" }, { { "a", "d" } },
            { { 0, StayReason::NameTaken, "d" } } },
        { "a missing folder", { "a", "b" }, { { "a", "nowhere/a" }, { "b", "c" } },
            { { 0, StayReason::FolderMissing, "nowhere" } } },
        { "a file where the folder should be", { "a", "f" }, { { "a", "f/a" } },
            { { 0, StayReason::FolderMissing, "f" } } },
        { "a name too long", { "a" }, { { "a", longName } }, { { 0, StayReason::NameTooLong, longName } } },
        { "a chain ending in a missing folder", { "a", "b" }, { { "a", "b" }, { "b", "nowhere/b" } },
            { { 0, StayReason::FolderMissing, "nowhere" }, { 1, StayReason::FolderMissing, "nowhere" } } },
        // Phase one will say that these files are missing; the look does not hide it.
        { "a missing file with a taken name", { "b" }, { { "a", "b" } }, {} },
        { "a missing file into a missing folder", {}, { { "a", "nowhere/a" } }, {} },
        { "a missing folder of the current path", {}, { { "gone/a", "nowhere/a" } }, {} },
        // The file of "a" moves with its first entry, so "b" may take its name.
        { "a name listed twice", { "a", "b" }, { { "a", "c" }, { "a", "d" }, { "b", "a" } }, {} },
        // Its first entry stays, but the second one moves it: "b" still waits on a file that moves.
        { "a name listed twice whose first entry stays", { "a", "b", "x" },
            { { "a", "x" }, { "a", "d" }, { "b", "a" } }, { { 0, StayReason::NameTaken, "x" } } },
        { "two outside names", { "1", "2", "3", "5" }, { { "1", "3" }, { "2", "5" } },
            { { 0, StayReason::NameTaken, "3" }, { 1, StayReason::NameTaken, "5" } } },
        // The first file cannot take its temporary name, so its phase one fails and says so; the file that
        // would take its name stays, and so does the rest of the chain.
        { "a temporary name held outside the batch", { "s1.temp", "s2", "s3", "s4" },
            { { "s2", "s1" }, { "s3", "s2" }, { "s4", "s3" } },
            { { 1, StayReason::NameTaken, "s2" }, { 2, StayReason::NameTaken, "s2" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        for (const auto& name : c.files) {
            if (name.back() == '/')
                folder.makeFolder(name);
            else
                folder.write(name, name);
        }
        std::vector<BatchEntry> entries;
        for (const auto& [current, final] : c.entries)
            entries.push_back(moving(folder, current, final));

        const EntryListBatch batch(std::move(entries));
        const BatchPlan ahead = kalvisto::lookAhead(batch);
        const std::vector<Left> left = leftOf(ahead, folder);
        kalvisto::ListedFacts listed;
        const std::vector<Left> fromListings = leftOf(kalvisto::planBatch(batch, listed), folder);
        // What a plan knows of the current paths, kept from a plan of the same files towards other names, as
        // a view of the plan keeps it while a new name is typed.
        std::vector<BatchEntry> elsewhere;
        for (const auto& [current, final] : c.entries)
            elsewhere.push_back(moving(folder, current, "elsewhere"));
        const EntryListBatch before(std::move(elsewhere));
        kalvisto::ListedFacts kept;
        kalvisto::CurrentPaths currents(before);
        currents.lookAtFiles(before, kept);
        (void)kalvisto::planBatch(before, kept, currents, kalvisto::PlanWaits::Omitted);
        const BatchPlan again = kalvisto::planBatch(batch, kept, currents, kalvisto::PlanWaits::Omitted);

        EXPECT_EQ(left, c.left) << printed(left);
        EXPECT_EQ(fromListings, c.left) << printed(fromListings);
        EXPECT_EQ(leftOf(again, folder), c.left) << printed(leftOf(again, folder));
        EXPECT_EQ(again.tried, ahead.tried);
        EXPECT_TRUE(again.waits.empty());
    }
}

// Who waits on whom, by the text of the paths, whether or not anything holds the names now; and along a chain
// that stays, the file each entry waits on.
TEST(BatchPlan, KnowsWhoWaitsOnWhom)
{
    const TempFolder folder;
    for (const char* name : { "1", "2", "3", "4", "s1", "s1.temp", "s2" })
        folder.write(name, name);
    // A shift against the file 4 outside it; "gone" is no file, and s2 waits on s1, whose temporary name is
    // taken.
    const EntryListBatch batch({ moving(folder, "1", "2"), moving(folder, "2", "3"), moving(folder, "3", "4"),
        moving(folder, "x", "gone"), moving(folder, "gone", "y"),
        { folder.at("s1"), folder.at("s1.temp"), folder.at("t1") },
        { folder.at("s2"), folder.at("s2.temp"), folder.at("s1") } });

    const BatchPlan plan = kalvisto::lookAhead(batch);

    using Wait = BatchPlan::Wait;
    EXPECT_EQ(plan.waits, (std::vector<Wait> { { 0, 1 }, { 1, 2 }, { 3, 4 }, { 6, 5 } }));
    EXPECT_EQ(plan.tried, (std::vector<std::uint64_t> { 5 }));
    ASSERT_EQ(plan.left.size(), 4U);
    const std::uint64_t waitsOn[] = { 1, 2, kalvisto::kNoEntry, 5 };
    const std::uint64_t index[] = { 0, 1, 2, 6 };
    for (std::size_t at = 0; at < 4; ++at) {
        EXPECT_EQ(plan.left[at].index, index[at]);
        EXPECT_EQ(plan.left[at].waitsOn, waitsOn[at]);
        EXPECT_EQ(plan.leftAt(index[at]), &plan.left[at]);
    }
    EXPECT_EQ(plan.leftAt(3), nullptr);
}

// A large batch stops looking its final names up one by one and reads the folder once: a name taken before
// that point, one taken after it, a folder, a link that leads nowhere and a chain are found all the same.
TEST(BatchPlan, ALargeBatchSeesEveryTakenNameAfterItReadsTheFolder)
{
    const TempFolder folder;
    const auto name = [](const char* start, int number) {
        char text[16];
        std::snprintf(text, sizeof text, "%s%04d", start, number);
        return std::string(text);
    };
    constexpr int kEntries = 2000;
    std::vector<BatchEntry> entries;
    for (int number = 0; number < kEntries; ++number) {
        folder.write(name("n", number), name("n", number));
        entries.push_back(moving(folder, name("n", number), name("m", number)));
    }
    folder.write(name("m", 5), "outside");
    folder.write(name("m", 1500), "outside");
    folder.makeFolder(name("m", 1600));
    // 1700 wants the name of 1701's file, which stays because its own final name is taken.
    entries[1700] = moving(folder, name("n", 1700), name("n", 1701));
    folder.write(name("m", 1701), "outside");
    std::vector<Left> expected = { { 5, StayReason::NameTaken, name("m", 5) },
        { 1500, StayReason::NameTaken, name("m", 1500) }, { 1600, StayReason::NameTaken, name("m", 1600) },
        { 1700, StayReason::NameTaken, name("m", 1701) }, { 1701, StayReason::NameTaken, name("m", 1701) } };
#if !defined(_WIN32)
    ASSERT_EQ(::symlink("nowhere", folder.at(name("m", 1800)).c_str()), 0);
    expected.push_back({ 1800, StayReason::NameTaken, name("m", 1800) });
#endif

    const std::vector<Left> left = leftOf(kalvisto::lookAhead(EntryListBatch(std::move(entries))), folder);

    EXPECT_EQ(left, expected) << printed(left);
}

#if defined(_WIN32)
std::wstring toWide(const std::string& path)
{
    std::wstring wide;
    EXPECT_TRUE(kalvisto::toUtf16(path, wide)) << path;
    return wide;
}
#endif

// A link to the folder named name inside it: a symbolic link, or on Windows a junction, which needs no
// privilege. Empty where none can be made.
std::string linkToTheFolder(const TempFolder& folder, const std::string& name)
{
#if defined(_WIN32)
    const std::wstring link = toWide(folder.at(name));
    const std::wstring target = toWide("\\??\\" + folder.path());
    if (!::CreateDirectoryW(link.c_str(), nullptr))
        return {};
    // A mount point's reparse data: its tag and length, the offsets and lengths of the target and of an empty
    // name to print, then both names, each ended by a zero.
    const auto targetBytes = static_cast<WORD>(target.size() * sizeof(wchar_t));
    std::vector<char> data(16 + targetBytes + 2 * sizeof(wchar_t), '\0');
    const auto put = [&](std::size_t at, auto value) { std::memcpy(data.data() + at, &value, sizeof value); };
    put(0, DWORD { IO_REPARSE_TAG_MOUNT_POINT });
    put(4, static_cast<WORD>(data.size() - 8));
    put(10, targetBytes);
    put(12, static_cast<WORD>(targetBytes + sizeof(wchar_t)));
    std::memcpy(data.data() + 16, target.data(), targetBytes);
    const HANDLE handle = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD returned = 0;
    const bool made = handle != INVALID_HANDLE_VALUE
        && ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
            nullptr, 0, &returned, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    if (!made) {
        ::RemoveDirectoryW(link.c_str());
        return {};
    }
#else
    std::filesystem::create_directory_symlink(".", folder.at(name));
#endif
    return folder.at(name);
}

// A shift by one of the files 1, 2 and 3 of base, their current paths written through other, another text
// for the same folder, against the file 4 outside the shift: the whole shift stays because of 4.
void expectTheWholeShiftToStay(const std::string& base, const std::string& other)
{
    const auto in
        = [](const std::string& folder, const char* name) { return folder + kalvisto::kSeparator + name; };
    const EntryListBatch batch({ { in(other, "1"), in(base, "2.temp"), in(base, "2") },
        { in(other, "2"), in(base, "3.temp"), in(base, "3") },
        { in(other, "3"), in(base, "4.temp"), in(base, "4") } });

    const BatchPlan ahead = kalvisto::lookAhead(batch);

    ASSERT_EQ(ahead.left.size(), 3U);
    for (std::uint64_t index = 0; index < 3; ++index) {
        EXPECT_EQ(ahead.left[index].index, index);
        EXPECT_EQ(ahead.left[index].reason, StayReason::NameTaken);
        EXPECT_EQ(ahead.causes[ahead.left[index].cause], in(base, "4"));
    }
}

TEST(BatchPlan, ChainThroughALinkToTheFolderAgainstAFileOutsideIt)
{
    // "3 keeps its name because 4 is taken" reaches back over two paths to one file as well: the shift runs
    // through a link to the folder itself, which its text does not show.
    const TempFolder folder;
    for (const char* name : { "1", "2", "3", "4" })
        folder.write(name, name);
    const std::string alias = linkToTheFolder(folder, "alias");
#if defined(_WIN32)
    if (alias.empty() || !folder.exists("alias/1"))
        GTEST_SKIP() << "no link to a folder can be made here: Wine answers FSCTL_SET_REPARSE_POINT with "
                        "ERROR_NOT_SUPPORTED, and its CreateSymbolicLinkW reports success but makes no link; "
                        "ChainThroughAnotherTextOfTheFolder runs the same shift through other texts";
#endif
    ASSERT_FALSE(alias.empty());
    expectTheWholeShiftToStay(folder.path(), alias);
}

#if defined(_WIN32)
TEST(BatchPlan, ChainThroughAnotherTextOfTheFolderAgainstAFileOutsideIt)
{
    // Texts that Windows takes for one folder, which the look tells by the volume and the index of the files.
    struct Case {
        const char* what;
        const char* folder; // made in the temporary folder, holding the files
        std::function<std::string(const std::string&)> other; // another text for it
    };
    const Case cases[] = {
        // Given to a name that does not fit 8.3, where the volume keeps short names (Wine always does).
        { "its short name", "dossier-des-photos",
            [](const std::string& path) {
                wchar_t shortPath[MAX_PATH];
                const DWORD length = ::GetShortPathNameW(toWide(path).c_str(), shortPath, MAX_PATH);
                EXPECT_GT(length, 0U);
                EXPECT_LT(length, DWORD { MAX_PATH });
                return kalvisto::toUtf8(std::wstring_view(shortPath, length));
            } },
        // Windows folds the case of every letter, accented ones too, not only of ASCII ones.
        { "its name in other letter case, accents included", "dossier-été",
            [](const std::string& path) {
                return path.substr(0, path.size() - std::strlen("dossier-été")) + "DOSSIER-ÉTÉ";
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        for (const char* name : { "1", "2", "3", "4" })
            folder.write(std::string(c.folder) + "/" + name, name);
        const std::string base = folder.at(c.folder);
        const std::string other = c.other(base);
        ASSERT_NE(other, base);
        expectTheWholeShiftToStay(base, other);
    }
}
#endif

#if defined(_WIN32)
// The short name Windows gives to name in folder, where the volume keeps short names (Wine always does).
std::string shortNameOf(const TempFolder& folder, const std::string& name)
{
    wchar_t shortPath[MAX_PATH];
    const DWORD length = ::GetShortPathNameW(toWide(folder.at(name)).c_str(), shortPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    const std::string path = kalvisto::toUtf8(std::wstring_view(shortPath, length));
    return path.substr(path.find_last_of('\\') + 1);
}
#endif

TEST(BatchPlan, TellsTheFileOfAnEntryByItsIdentity)
{
    struct Case {
        const char* what;
        const char* moving; // the file of the entry that moves to c
        // Lays out the folder beside a and the file that moves; returns the final name of a.
        std::function<std::string(const TempFolder&)> lay;
        bool left;
    };
    const Case cases[] = {
#if !defined(_WIN32)
        // The final path names the file of the entry through a link to the folder: it moves, so the name
        // is free by phase two. (On Windows a link to a folder is a junction, which Wine cannot make:
        // ChainThroughALinkToTheFolder tries one wherever it can be made.)
        { "one file under two paths", "b",
            [](const TempFolder& folder) {
                EXPECT_FALSE(linkToTheFolder(folder, "alias").empty());
                return std::string("alias/b");
            },
            false },
#endif
        // A second name of the same file: moving one name does not free the other.
        { "a hard link of the entry's file", "b",
            [](const TempFolder& folder) {
                folder.makeFolder("alias");
                EXPECT_TRUE(folder.link("b", "alias/b"));
                return std::string("alias/b");
            },
            true },
#if defined(_WIN32)
        { "one file under its name in other letter case, an accented one", "é",
            [](const TempFolder&) { return std::string("É"); }, false },
        { "one file under its short name", "fichier-de-b.jpeg",
            [](const TempFolder& folder) { return shortNameOf(folder, "fichier-de-b.jpeg"); }, false },
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        folder.write("a", "a");
        folder.write(c.moving, "b");
        const std::string final = c.lay(folder);
        // a takes the name final, the file that moves becomes c: the final path of a is that file only
        // through another text for it.
        const EntryListBatch batch({ moving(folder, "a", final), moving(folder, c.moving, "c") });

        const BatchPlan ahead = kalvisto::lookAhead(batch);

        EXPECT_EQ(ahead.left.size(), c.left ? 1u : 0u);
    }
}

#if !defined(_WIN32)
TEST(BatchPlan, FolderOnAnotherFileSystem)
{
    const TempFolder folder;
    const kalvisto::testing::OtherFileSystemFolder elsewhere(folder, "shm");
    if (!elsewhere.whyNot().empty())
        GTEST_SKIP() << elsewhere.whyNot();
    folder.write("a", "a");
    folder.write("b", "b");
    LineLog log;
    const EntryListBatch batch({ moving(folder, "a", "shm/a"), moving(folder, "b", "c") });

    EXPECT_EQ(leftOf(kalvisto::lookAhead(batch), folder),
        (std::vector<Left> { { 0, StayReason::OtherFileSystem, "shm" } }));
    const auto run = kalvisto::runBatch(batch, log, kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo);

    const Lines expected = { "*** Erreur: le fichier n'a pas pu être renommé.",
        "    Nom temporaire = " + folder.at("shm/a.temp"), "    Nouveau nom    = " + folder.at("shm/a"),
        "*** 1 fichier garde son nom : le dossier " + folder.at("shm")
            + " est sur un autre système de fichiers." };
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(run.renamed, 1u);
    EXPECT_EQ(folder.names(), (Names { "a", "c", "shm" }));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}
#endif

TEST(KeptNameLines, OneLinePerReasonWithItsCount)
{
    struct Case {
        const char* what;
        std::vector<std::pair<StayReason, std::uint32_t>> left; // reason, cause
        std::uint64_t end;
        Lines lines;
    };
    const std::vector<std::string> causes
        = { "/f/IMG_0005.tif", "/f/IMG_0009.tif", "/f/Vacances", "/f/Nice" };
    const Case cases[] = {
        { "none", {}, UINT64_MAX, {} },
        { "one file", { { StayReason::NameTaken, 0 } }, UINT64_MAX,
            { "*** 1 fichier garde son nom : le nouveau nom IMG_0005.tif est déjà pris." } },
        { "a chain of four",
            { { StayReason::NameTaken, 0 }, { StayReason::NameTaken, 0 }, { StayReason::NameTaken, 0 },
                { StayReason::NameTaken, 0 } },
            UINT64_MAX, { "*** 4 fichiers gardent leur nom : le nouveau nom IMG_0005.tif est déjà pris." } },
        { "two names taken", { { StayReason::NameTaken, 0 }, { StayReason::NameTaken, 1 } }, UINT64_MAX,
            { "*** 2 fichiers gardent leur nom : les nouveaux noms IMG_0005.tif et 1 autre sont déjà "
              "pris." } },
        { "every reason, in their order",
            { { StayReason::NameTooLong, 0 }, { StayReason::FolderMissing, 2 },
                { StayReason::FolderMissing, 3 }, { StayReason::FolderMissing, 3 },
                { StayReason::OtherFileSystem, 3 }, { StayReason::NameTaken, 1 },
                { StayReason::NameTooLong, 1 } },
            UINT64_MAX,
            { "*** 1 fichier garde son nom : le nouveau nom IMG_0009.tif est déjà pris.",
                "*** 3 fichiers gardent leur nom : les dossiers /f/Vacances et 1 autre n'existent pas.",
                "*** 1 fichier garde son nom : le dossier /f/Nice est sur un autre système de fichiers.",
                "*** 2 fichiers gardent leur nom : les nouveaux noms sont trop longs pour le système de "
                "fichiers." } },
        { "only the entries before the end",
            { { StayReason::NameTaken, 0 }, { StayReason::FolderMissing, 2 } }, 1,
            { "*** 1 fichier garde son nom : le nouveau nom IMG_0005.tif est déjà pris." } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BatchPlan ahead;
        ahead.causes = causes;
        for (std::uint64_t index = 0; index < c.left.size(); ++index)
            ahead.left.push_back({ index, c.left[index].first, c.left[index].second });
        EXPECT_EQ(kalvisto::keptNameLines(ahead, c.end), c.lines);
    }
}

// Does something to the folder once, when phase two starts: what another program might do between the
// phases, which no look before phase one can foresee.
class BetweenThePhases final : public kalvisto::BatchProgress {
public:
    explicit BetweenThePhases(std::function<void()> act)
        : act_(std::move(act))
    {
    }
    bool carryOn(BatchPhase phase, std::uint64_t done, std::uint64_t) override
    {
        if (phase == BatchPhase::Two && done == 0 && act_) {
            act_();
            act_ = nullptr;
        }
        return true;
    }

private:
    std::function<void()> act_;
};

TEST(RunBatch, FinalNameTakenBetweenThePhasesGivesTheCurrentNameBack)
{
    struct Case {
        const char* what;
        std::vector<std::string> madeMeanwhile;
        Names after;
        Lines lines; // after the phase-two block of b
    };
    const Case cases[] = {
        { "the final name taken", { "e" }, { "a", "b", "d", "e" }, {} },
        { "the current name taken too", { "e", "b" }, { "a", "b", "d", "e", "e.temp" },
            { "*** Resté sous un nom temporaire : " } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        for (const char* name : { "a", "b", "c" })
            folder.write(name, name);
        LineLog log;
        BetweenThePhases progress([&] {
            for (const auto& name : c.madeMeanwhile)
                folder.write(name, "made meanwhile");
        });
        // c takes the name that a gives up. No two names differ in letter case only, which a file system that
        // ignores it takes for one.
        const EntryListBatch batch(
            { moving(folder, "a", "d"), moving(folder, "b", "e"), moving(folder, "c", "a") });

        const auto run = kalvisto::runBatch(batch, log, kalvisto::kPatternPhaseOne,
            kalvisto::kPatternPhaseTwo, progress, kalvisto::EntryOutcomes::Keep);

        Lines expected = { "*** Erreur: le fichier n'a pas pu être renommé.",
            "    Nom temporaire = " + folder.at("e.temp"), "    Nouveau nom    = " + folder.at("e") };
        for (const auto& line : c.lines)
            expected.push_back(line + folder.at("e.temp"));
        EXPECT_EQ(log.lines, expected);
        EXPECT_EQ(folder.names(), c.after);
        EXPECT_EQ(folder.read("d"), "a");
        EXPECT_EQ(folder.read(c.lines.empty() ? "b" : "e.temp"), "b");
        EXPECT_EQ(folder.read("a"), "c");
        EXPECT_EQ(run.completed, (std::vector<bool> { true, false, true }));
        EXPECT_EQ(run.renamed, 2u);
        EXPECT_EQ(run.givenBack, c.lines.empty() ? 1u : 0u);
        EXPECT_EQ(run.stranded, c.lines.empty() ? 0u : 1u);
    }
}

TEST(RunBatch, FilesAlreadyUnderTheirTemporaryNamesTakeTheirNamesWithoutABlock)
{
    // The way a user gives names back to files that an earlier run left as ".temp": from "IMG_N.JPG.temp" to
    // "IMG_N.JPG", whose temporary name is the current name itself.
    const TempFolder folder;
    std::vector<BatchEntry> entries;
    for (int number = 1; number <= 20; ++number) {
        const std::string name = "IMG_" + std::to_string(number) + ".JPG";
        if (number != 7)
            folder.write(name + ".temp", name);
        entries.push_back({ folder.at(name + ".temp"), folder.at(name + ".temp"), folder.at(name) });
    }
    folder.write("IMG_9.JPG", "outside");
    LineLog log;

    const auto run = kalvisto::runBatch(
        EntryListBatch(std::move(entries)), log, kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo);

    // Only the one missing file and the one whose name is taken say so.
    const Lines expected = { "*** Erreur: le fichier n'a pas pu être renommé.",
        "    Nom temporaire = " + folder.at("IMG_7.JPG.temp"),
        "    Nouveau nom    = " + folder.at("IMG_7.JPG"), "*** Erreur: le fichier n'a pas pu être renommé.",
        "    Nom temporaire = " + folder.at("IMG_9.JPG.temp"),
        "    Nouveau nom    = " + folder.at("IMG_9.JPG"),
        "*** 1 fichier garde son nom : le nouveau nom IMG_9.JPG est déjà pris." };
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(run.renamed, 18u);
    EXPECT_EQ(folder.read("IMG_1.JPG"), "IMG_1.JPG");
    EXPECT_EQ(folder.read("IMG_9.JPG.temp"), "IMG_9.JPG");
    EXPECT_EQ(folder.names().size(), 20u);
}

} // namespace
