// The look before a batch, on real folders: which entries it leaves in place and why, and the lines that
// count them; then the batch around it, when the file system refuses what the look could not foresee.
#include "engine/look_ahead.h"

#include "engine/batch_rename.h"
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

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using kalvisto::BatchEntry;
using kalvisto::BatchPhase;
using kalvisto::EntryListBatch;
using kalvisto::LineLog;
using kalvisto::LookAhead;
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

std::vector<Left> leftOf(const LookAhead& ahead, const TempFolder& folder)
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

TEST(LookAhead, LeavesInPlaceWhatCannotReachItsFinalPathAndNothingElse)
{
#if defined(_WIN32)
    GTEST_SKIP() << "its table is written for a file system that keeps letter case and POSIX separators; not "
                    "yet for Windows";
#endif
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

        const std::vector<Left> left
            = leftOf(kalvisto::lookAhead(EntryListBatch(std::move(entries))), folder);

        EXPECT_EQ(left, c.left) << printed(left);
    }
}

// A large batch stops looking its final names up one by one and reads the folder once: a name taken before
// that point, one taken after it, a folder, a link that leads nowhere and a chain are found all the same.
TEST(LookAhead, ALargeBatchSeesEveryTakenNameAfterItReadsTheFolder)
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

TEST(LookAhead, ChainThroughALinkToTheFolderAgainstAFileOutsideIt)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the fixture links a folder, which Wine's file system does not do";
#endif
    // "3 keeps its name because 4 is taken" reaches back over two paths to one file as well: the shift runs
    // through a link to the folder itself, which its text does not show.
    const TempFolder folder;
    for (const char* name : { "1", "2", "3", "4" })
        folder.write(name, name);
    std::filesystem::create_directory_symlink(".", folder.at("alias"));
    const EntryListBatch batch(
        { moving(folder, "alias/1", "2"), moving(folder, "alias/2", "3"), moving(folder, "alias/3", "4") });

    const std::vector<Left> left = leftOf(kalvisto::lookAhead(batch), folder);

    const std::vector<Left> expected = { { 0, StayReason::NameTaken, "4" }, { 1, StayReason::NameTaken, "4" },
        { 2, StayReason::NameTaken, "4" } };
    EXPECT_EQ(left, expected) << printed(left);
}

#if !defined(_WIN32)
TEST(LookAhead, TellsTheFileOfAnEntryByItsIdentity)
{
    struct Case {
        const char* what;
        std::function<void(const TempFolder&)> lay;
        bool left;
    };
    const Case cases[] = {
        // The final path names the file of the entry through a link to the folder: it moves, so the name
        // is free by phase two.
        { "one file under two paths",
            [](const TempFolder& folder) {
                std::filesystem::create_directory_symlink(".", folder.at("alias"));
                folder.write("b", "b");
            },
            false },
        // A second name of the same file: moving one name does not free the other.
        { "a hard link of the entry's file",
            [](const TempFolder& folder) {
                folder.makeFolder("alias");
                folder.write("b", "b");
                ASSERT_EQ(::link(folder.at("b").c_str(), folder.at("alias/b").c_str()), 0);
            },
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        folder.write("a", "a");
        c.lay(folder);
        // a takes the name alias/b, b becomes c: alias/b is b itself only through the link to the folder.
        const EntryListBatch batch({ moving(folder, "a", "alias/b"), moving(folder, "b", "c") });

        const LookAhead ahead = kalvisto::lookAhead(batch);

        EXPECT_EQ(ahead.left.size(), c.left ? 1u : 0u);
    }
}

TEST(LookAhead, FolderOnAnotherFileSystem)
{
    const TempFolder folder;
    char pattern[] = "/dev/shm/kalvisto-test-XXXXXX";
    struct stat here { };
    struct stat there { };
    if (::mkdtemp(pattern) == nullptr)
        GTEST_SKIP() << "no /dev/shm to put a folder on another file system";
    const std::string elsewhere = pattern;
    if (::stat(folder.path().c_str(), &here) != 0 || ::stat(elsewhere.c_str(), &there) != 0
        || here.st_dev == there.st_dev) {
        std::filesystem::remove_all(elsewhere);
        GTEST_SKIP() << "/dev/shm and the temporary folders lie on one file system";
    }
    std::filesystem::create_directory_symlink(elsewhere, folder.at("shm"));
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
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    std::filesystem::remove_all(elsewhere);
}
#endif

TEST(LookAheadLines, OneLinePerReasonWithItsCount)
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
        LookAhead ahead;
        ahead.causes = causes;
        for (std::uint64_t index = 0; index < c.left.size(); ++index)
            ahead.left.push_back({ index, c.left[index].first, c.left[index].second });
        EXPECT_EQ(kalvisto::lookAheadLines(ahead, c.end), c.lines);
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
#if defined(_WIN32)
    GTEST_SKIP() << "its names differ in letter case only, one name on a file system that folds case";
#endif
    struct Case {
        const char* what;
        std::vector<std::string> madeMeanwhile;
        Names after;
        Lines lines; // after the phase-two block of b
    };
    const Case cases[] = {
        { "the final name taken", { "B" }, { "A", "B", "a", "b" }, {} },
        { "the current name taken too", { "B", "b" }, { "A", "B", "B.temp", "a", "b" },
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
        // c takes the name that a gives up.
        const EntryListBatch batch(
            { moving(folder, "a", "A"), moving(folder, "b", "B"), moving(folder, "c", "a") });

        const auto run = kalvisto::runBatch(batch, log, kalvisto::kPatternPhaseOne,
            kalvisto::kPatternPhaseTwo, &progress, kalvisto::EntryOutcomes::Keep);

        Lines expected = { "*** Erreur: le fichier n'a pas pu être renommé.",
            "    Nom temporaire = " + folder.at("B.temp"), "    Nouveau nom    = " + folder.at("B") };
        for (const auto& line : c.lines)
            expected.push_back(line + folder.at("B.temp"));
        EXPECT_EQ(log.lines, expected);
        EXPECT_EQ(folder.names(), c.after);
        EXPECT_EQ(folder.read("A"), "a");
        EXPECT_EQ(folder.read(c.lines.empty() ? "b" : "B.temp"), "b");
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
