// The two ways out of a batch cut short, on folders laid out as a kill leaves them, and the ".temp" names
// given back without a journal.
#include "commands/recovery.h"

#include "engine/batch_journal.h"
#include "engine/batch_rename.h"
#include "engine/rename_primitive.h"
#include "tests/support/environment.h"
#include "tests/support/other_file_system.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using kalvisto::testing::TempFolder;

// A shift by one of four files, f0 .. f3 to f1 .. f4, through the final name + ".temp".
kalvisto::JournalContent shiftJournal(const TempFolder& folder)
{
    kalvisto::JournalContent content;
    content.title = { kalvisto::CommandKind::PatternRenaming, folder.path(), "" };
    for (int file = 0; file < 4; ++file) {
        const std::string next = folder.at("f" + std::to_string(file + 1));
        content.entries.push_back({ folder.at("f" + std::to_string(file)), next + ".temp", next });
    }
    return content;
}

std::set<std::string> namesOf(std::initializer_list<int> files, const char* prefix = "f")
{
    std::set<std::string> names;
    for (const int file : files)
        names.insert(prefix + std::to_string(file));
    return names;
}

using Names = std::vector<std::pair<std::string, int>>; // name -> the file (its content)

struct Layout {
    const char* what;
    Names left; // as the cut left the folder
    bool phaseOneOver;
    std::uint64_t reached;
    std::uint64_t kept;
    std::vector<bool> moved;
    Names finished;
    Names givenBack;
    std::size_t finishLines; // log lines of Finish; giving back writes none in these layouts
};

TEST(Recovery, BothWaysFromEveryKindOfCutLeaveEveryFileOnceUnderOneNaming)
{
    const Names old { { "f0", 0 }, { "f1", 1 }, { "f2", 2 }, { "f3", 3 } };
    const Names renamed { { "f1", 0 }, { "f2", 1 }, { "f3", 2 }, { "f4", 3 } };
    const std::vector<Layout> layouts {
        // File 0 never existed (a gap of a range): finishing reports it as the batch would, nothing else.
        { "in phase one", { { "f2.temp", 1 }, { "f2", 2 }, { "f3", 3 } }, false, 0, 0, {},
            { { "f2", 1 }, { "f3", 2 }, { "f4", 3 } }, { { "f1", 1 }, { "f2", 2 }, { "f3", 3 } }, 3 },
        { "between the phases", { { "f1.temp", 0 }, { "f2.temp", 1 }, { "f3.temp", 2 }, { "f4.temp", 3 } },
            true, 4, 4, { true, true, true, true }, renamed, old, 0 },
        // Files 0 and 1 done: f2 holds file 1 and is also the current name of file 2, which has left it.
        { "in phase two", { { "f1", 0 }, { "f2", 1 }, { "f3.temp", 2 }, { "f4.temp", 3 } }, true, 4, 4,
            { true, true, true, true }, renamed, old, 0 },
        // Stopped after two entries of a shift: none can be kept, file 1 already has its name back.
        { "giving back after a stop", { { "f1.temp", 0 }, { "f1", 1 }, { "f2", 2 }, { "f3", 3 } }, true, 2, 0,
            { true, true, false, false }, renamed, old, 0 },
        // Entries left in place by the batch (files 0 and 1): f1 is the final name of entry 0 but holds file
        // 1,
        // which must not be taken for a finished file 0.
        { "entries left in place", { { "f0", 0 }, { "f1", 1 }, { "f3.temp", 2 }, { "f4", 3 } }, true, 4, 4,
            { false, false, true, true }, { { "f0", 0 }, { "f1", 1 }, { "f3", 2 }, { "f4", 3 } }, old, 0 },
    };
    for (const Layout& layout : layouts) {
        for (const auto way : { kalvisto::RecoveryWay::Finish, kalvisto::RecoveryWay::GiveBack }) {
            const bool finish = way == kalvisto::RecoveryWay::Finish;
            SCOPED_TRACE(std::string(layout.what) + (finish ? ", finished" : ", given back"));
            const TempFolder folder;
            for (const auto& [name, file] : layout.left)
                folder.write(name, std::to_string(file));
            kalvisto::JournalContent content = shiftJournal(folder);
            content.phaseOneOver = layout.phaseOneOver;
            content.reached = layout.reached;
            content.kept = layout.kept;
            content.moved = layout.moved;
            kalvisto::LineLog log;
            (void)kalvisto::recoverBatch(content, way, log);
            Names found;
            for (const std::string& name : folder.names())
                found.emplace_back(name, std::stoi(folder.read(name)));
            EXPECT_EQ(found, finish ? layout.finished : layout.givenBack);
            EXPECT_EQ(log.lines.size(), finish ? layout.finishLines : 0U);
        }
    }
}

TEST(Recovery, AFileUnderTwoNamesKeepsOneOfThem)
{
    for (const auto way : { kalvisto::RecoveryWay::Finish, kalvisto::RecoveryWay::GiveBack }) {
        const bool finish = way == kalvisto::RecoveryWay::Finish;
        const TempFolder folder;
        // Entry 1 was being renamed by link then unlink in phase two: f2.temp and f2 are one file.
        folder.write("f1", "0");
        folder.write("f2.temp", "1");
        ASSERT_TRUE(folder.link("f2.temp", "f2"));
        folder.write("f3.temp", "2");
        folder.write("f4.temp", "3");
        kalvisto::JournalContent content = shiftJournal(folder);
        content.phaseOneOver = true;
        content.reached = content.kept = 4;
        content.moved.assign(4, true);
        kalvisto::LineLog log;
        (void)kalvisto::recoverBatch(content, way, log);
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(folder.names(), finish ? namesOf({ 1, 2, 3, 4 }) : namesOf({ 0, 1, 2, 3 }));
        for (int file = 0; file < 4; ++file)
            EXPECT_EQ(folder.read("f" + std::to_string(finish ? file + 1 : file)), std::to_string(file));
    }
}

#if !defined(_WIN32)
// Cuts a batch short in phase one, once it has moved two files, as a kill would: in a process of its own
// that ends there without a step of clean-up, its journal left behind.
class EndsTheProcessInPhaseOne final : public kalvisto::BatchProgress {
public:
    explicit EndsTheProcessInPhaseOne(std::uint64_t at = 2)
        : at_(at)
    {
    }
    bool carryOn(kalvisto::BatchPhase phase, std::uint64_t done, std::uint64_t) override
    {
        if (phase == kalvisto::BatchPhase::One && done == at_)
            ::_exit(0);
        return true;
    }
    [[nodiscard]] std::uint64_t reportEvery() const override { return 1; }

private:
    std::uint64_t at_;
};

// Runs entries as a journalled batch in a child process killed in phase one once it has moved at files, and
// returns what the next start finds.
kalvisto::StartUpJournals cutInPhaseOne(const TempFolder& state, const std::string& folder,
    std::vector<kalvisto::BatchEntry> entries, std::uint64_t at)
{
    const pid_t child = ::fork();
    if (child == 0) {
        EndsTheProcessInPhaseOne cut(at);
        kalvisto::LineLog log;
        (void)kalvisto::runJournalledBatch(kalvisto::EntryListBatch(std::move(entries)), log, cut,
            kalvisto::EntryOutcomes::Forget, { kalvisto::CommandKind::Numbering, folder, "" });
        ::_exit(1);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the batch was not cut in phase one";
    return kalvisto::findUnfinishedBatches(state.at("kalvisto"));
}

// Each file holds its own old name, so that where it went shows.
std::map<std::string, std::string> filesOf(const TempFolder& folder)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : folder.names())
        files[name] = folder.read(name);
    return files;
}

// A file under a name the batch would use, but not the batch's: another program's ".temp" file, where the
// entry's own file never was, and a source whose names are each other's temporary names. The recovery moves
// only the entries' own files, told by their marks, either way.
TEST(Recovery, MovesOnlyTheEntriesOwnFilesWhateverStandsAtTheirNames)
{
    for (const auto way : { kalvisto::RecoveryWay::Finish, kalvisto::RecoveryWay::GiveBack }) {
        const bool finish = way == kalvisto::RecoveryWay::Finish;
        SCOPED_TRACE(finish ? "finished" : "given back");
        const TempFolder state;
        const kalvisto::testing::ScopedEnvironment stateFolder("XDG_STATE_HOME", state.path());
        const TempFolder folder;
        std::vector<kalvisto::BatchEntry> entries;
        std::map<std::string, std::string> expected;
        for (int file = 1; file <= 10; ++file) {
            const std::string old = "img-00" + std::to_string(file);
            const std::string renamed = "pic-00" + std::to_string(file);
            if (file != 5)
                folder.write(old, old);
            entries.push_back({ folder.at(old), folder.at(renamed + ".temp"), folder.at(renamed) });
            if (file != 5)
                expected[finish ? renamed : old] = old;
        }
        folder.write("pic-005.temp", "another program's");
        expected["pic-005.temp"] = "another program's";
        kalvisto::StartUpJournals found = cutInPhaseOne(state, folder.path(), entries, 6);
        ASSERT_EQ(found.unfinished.size(), 1U);
        kalvisto::LineLog log;
        kalvisto::recoverAndForget(found.unfinished[0], way, log);
        EXPECT_EQ(filesOf(folder), expected);
        EXPECT_FALSE(state.exists("kalvisto"));
    }

    // Cut before any rename: nothing of the batch is under a temporary name, so nothing is asked or moved.
    const TempFolder state;
    const kalvisto::testing::ScopedEnvironment stateFolder("XDG_STATE_HOME", state.path());
    const TempFolder folder;
    std::vector<kalvisto::BatchEntry> entries;
    for (const std::string name : { "x.jpg", "x.jpg.temp", "x.jpg.temp.temp" }) {
        folder.write(name, name);
        entries.push_back({ folder.at(name), folder.at(name + ".temp"), folder.at("0" + name) });
    }
    const kalvisto::StartUpJournals found = cutInPhaseOne(state, folder.path(), entries, 0);
    EXPECT_TRUE(found.unfinished.empty());
    EXPECT_TRUE(found.setAside.empty());
    EXPECT_EQ(filesOf(folder),
        (std::map<std::string, std::string> { { "x.jpg", "x.jpg" }, { "x.jpg.temp", "x.jpg.temp" },
            { "x.jpg.temp.temp", "x.jpg.temp.temp" } }));
    EXPECT_FALSE(state.exists("kalvisto"));
}

// Finish after a cut in phase one takes the batch's own look: a file whose new name another file holds gets
// its old name back, as the uncut batch would have left it, instead of staying under ".temp".
TEST(Recovery, FinishTakesTheBatchsLookAndLeavesNothingUnderATemporaryName)
{
    const TempFolder state;
    const kalvisto::testing::ScopedEnvironment stateFolder("XDG_STATE_HOME", state.path());
    const TempFolder folder;
    std::vector<kalvisto::BatchEntry> entries;
    std::map<std::string, std::string> expected { { "Im-003.jpg", "outside" } };
    folder.write("Im-003.jpg", "outside");
    int number = 1;
    for (const std::string name : { "a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg" }) {
        folder.write(name, name);
        const std::string numbered = "Im-00" + std::to_string(number++) + ".jpg";
        entries.push_back({ folder.at(name), folder.at(name + ".temp"), folder.at(numbered) });
        expected[name == "c.jpg" ? name : numbered] = name;
    }
    kalvisto::StartUpJournals found = cutInPhaseOne(state, folder.path(), entries, 4);
    ASSERT_EQ(found.unfinished.size(), 1U);
    kalvisto::LineLog log;
    kalvisto::recoverAndForget(found.unfinished[0], kalvisto::RecoveryWay::Finish, log);
    EXPECT_EQ(filesOf(folder), expected);
    EXPECT_FALSE(state.exists("kalvisto"));
    EXPECT_FALSE(log.lines.empty()) << "the look said nothing of the file left in place";
}

// The same where the new names' folder went missing, or another file system came in its place, between the
// cut and the next start, either way: the look leaves every file where the uncut batch would have, under its
// old name, with nothing under ".temp" and no journal.
TEST(Recovery, ACutBatchWhoseNewFolderIsOutOfReachEndsUnderTheOldNamesEitherWay)
{
    for (const bool missing : { true, false }) {
        for (const auto way : { kalvisto::RecoveryWay::Finish, kalvisto::RecoveryWay::GiveBack }) {
            SCOPED_TRACE(std::string(missing ? "folder missing" : "other file system")
                + (way == kalvisto::RecoveryWay::Finish ? ", finished" : ", given back"));
            const TempFolder state;
            const kalvisto::testing::ScopedEnvironment stateFolder("XDG_STATE_HOME", state.path());
            const TempFolder folder;
            std::filesystem::create_directory(folder.at("sub"));
            std::vector<kalvisto::BatchEntry> entries;
            std::map<std::string, std::string> expected;
            int number = 1;
            for (const std::string name : { "a.jpg", "b.jpg", "c.jpg" }) {
                folder.write(name, name);
                expected[name] = name;
                const std::string numbered = "sub/Im-00" + std::to_string(number++) + ".jpg";
                entries.push_back({ folder.at(name), folder.at(name + ".temp"), folder.at(numbered) });
            }
            kalvisto::StartUpJournals found = cutInPhaseOne(state, folder.path(), entries, 2);
            ASSERT_EQ(found.unfinished.size(), 1U);
            // Between the cut and the next start, the folder went, or another file system came in its place.
            std::filesystem::remove(folder.at("sub"));
            std::optional<kalvisto::testing::OtherFileSystemFolder> elsewhere;
            if (!missing) {
                elsewhere.emplace(folder, "sub");
                if (!elsewhere->whyNot().empty()) {
                    std::cout << elsewhere->whyNot() << ": its case is skipped\n";
                    break;
                }
            }
            kalvisto::LineLog log;
            kalvisto::recoverAndForget(found.unfinished[0], way, log);
            std::map<std::string, std::string> files;
            for (const std::string& name : folder.names()) {
                if (name != "sub")
                    files[name] = folder.read(name);
            }
            EXPECT_EQ(files, expected);
            for (const std::string& line : log.lines)
                EXPECT_NE(line.rfind(kalvisto::kStrandedLine, 0), 0U) << line;
            EXPECT_FALSE(state.exists("kalvisto"));
            if (elsewhere) {
                EXPECT_TRUE(std::filesystem::is_empty(elsewhere->path()));
            }
        }
    }
}

// The claim way cut between its claim and its rename leaves an empty file at the name it was moving the file
// to: never taken for the file, and removed, in whichever phase it came.
TEST(Recovery, AnEmptyClaimIsNeverTakenForTheFileAndGoes)
{
    struct Case {
        const char* what;
        const char* file; // where the cut left the photo
        const char* claim; // the empty claim beside it
    };
    const Case cases[] = {
        { "claim of the temporary name", "IMG_0003.JPG", "pic-003.jpg.temp" },
        { "claim of the new name", "pic-003.jpg.temp", "pic-003.jpg" },
    };
    for (const Case& cut : cases) {
        for (const auto way : { kalvisto::RecoveryWay::Finish, kalvisto::RecoveryWay::GiveBack }) {
            const bool finish = way == kalvisto::RecoveryWay::Finish;
            SCOPED_TRACE(std::string(cut.what) + (finish ? ", finished" : ", given back"));
            const TempFolder state;
            const kalvisto::testing::ScopedEnvironment stateFolder("XDG_STATE_HOME", state.path());
            const TempFolder folder;
            folder.write("IMG_0003.JPG", "the photo");
            const kalvisto::EntryListBatch batch(
                { { folder.at("IMG_0003.JPG"), folder.at("pic-003.jpg.temp"), folder.at("pic-003.jpg") } });
            const std::string journal
                = kalvisto::encodeJournalStart({ kalvisto::CommandKind::PatternRenaming, folder.path(), "" },
                    batch, kalvisto::marksOf(batch), kalvisto::fileClockNow());
            state.write("kalvisto/batch-1-0.journal", journal);
            if (std::string(cut.file) != "IMG_0003.JPG") {
                ASSERT_TRUE(kalvisto::renameWithoutReplacing(folder.at("IMG_0003.JPG"), folder.at(cut.file)));
            }
            folder.write(cut.claim, "");

            kalvisto::StartUpJournals found = kalvisto::findUnfinishedBatches(state.at("kalvisto"));
            if (std::string(cut.file) == "IMG_0003.JPG") {
                // Nothing of the batch under a temporary name: the claim goes, and so does the journal.
                EXPECT_TRUE(found.unfinished.empty());
            } else {
                ASSERT_EQ(found.unfinished.size(), 1U);
                kalvisto::LineLog log;
                kalvisto::recoverAndForget(found.unfinished[0], way, log);
                EXPECT_EQ(log.lines, std::vector<std::string> {});
            }
            const bool moved = finish && std::string(cut.file) != "IMG_0003.JPG";
            EXPECT_EQ(filesOf(folder),
                (std::map<std::string, std::string> {
                    { moved ? "pic-003.jpg" : "IMG_0003.JPG", "the photo" } }));
            EXPECT_FALSE(state.exists("kalvisto"));
        }
    }
}

// Where files have no lasting number, as on FAT, a file moved over a claim may come out with the claim's time
// (some FAT drivers give it so): of the entry's size and of the batch's time, it is still the entry's file,
// while the empty claim left by the cut is still nobody's, and the batch cut in the claim window is found.
TEST(Recovery, AFileMovedOverAClaimIsFoundByItsSizeWhereItTookTheClaimsTime)
{
    for (const auto way : { kalvisto::RecoveryWay::Finish, kalvisto::RecoveryWay::GiveBack }) {
        const bool finish = way == kalvisto::RecoveryWay::Finish;
        SCOPED_TRACE(finish ? "finished" : "given back");
        const TempFolder state;
        const kalvisto::testing::ScopedEnvironment stateFolder("XDG_STATE_HOME", state.path());
        const TempFolder folder;
        const auto taken = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        for (const std::string name : { "IMG_0001.JPG", "IMG_0002.JPG" }) {
            folder.write(name, "photo " + name);
            std::filesystem::last_write_time(folder.at(name), taken);
        }
        const kalvisto::EntryListBatch batch(
            { { folder.at("IMG_0001.JPG"), folder.at("pic-001.jpg.temp"), folder.at("pic-001.jpg") },
                { folder.at("IMG_0002.JPG"), folder.at("pic-002.jpg.temp"), folder.at("pic-002.jpg") } });
        std::vector<kalvisto::EntryMarks> marks = kalvisto::marksOf(batch);
        for (kalvisto::EntryMarks& mark : marks)
            mark.identityKept = false;
        state.write("kalvisto/batch-1-0.journal",
            kalvisto::encodeJournalStart({ kalvisto::CommandKind::PatternRenaming, folder.path(), "" }, batch,
                marks, kalvisto::fileClockNow()));
        ASSERT_TRUE(
            kalvisto::renameWithoutReplacing(folder.at("IMG_0001.JPG"), folder.at("pic-001.jpg.temp")));
        std::filesystem::last_write_time(
            folder.at("pic-001.jpg.temp"), std::filesystem::file_time_type::clock::now());
        folder.write("pic-002.jpg.temp", "");

        kalvisto::StartUpJournals found = kalvisto::findUnfinishedBatches(state.at("kalvisto"));
        ASSERT_EQ(found.unfinished.size(), 1U);
        kalvisto::LineLog log;
        kalvisto::recoverAndForget(found.unfinished[0], way, log);
        EXPECT_EQ(log.lines, std::vector<std::string> {});
        EXPECT_EQ(filesOf(folder),
            (std::map<std::string, std::string> {
                { finish ? "pic-001.jpg" : "IMG_0001.JPG", "photo IMG_0001.JPG" },
                { finish ? "pic-002.jpg" : "IMG_0002.JPG", "photo IMG_0002.JPG" } }));
        EXPECT_FALSE(state.exists("kalvisto"));
    }
}

// A file under its temporary name whose old name another file took before the next start (and, to finish,
// whose new name too): it can only stay where it is, and the log names it there, under the name it now
// bears, whichever way is taken. The journal stays, and once the name is free again the next start's
// recovery brings it home.
TEST(Recovery, AFileThatCanOnlyStayUnderItsTemporaryNameIsNamedThereInTheLog)
{
    for (const auto way : { kalvisto::RecoveryWay::Finish, kalvisto::RecoveryWay::GiveBack }) {
        const bool finish = way == kalvisto::RecoveryWay::Finish;
        SCOPED_TRACE(finish ? "finished" : "given back");
        const TempFolder state;
        const kalvisto::testing::ScopedEnvironment stateFolder("XDG_STATE_HOME", state.path());
        const TempFolder folder;
        std::vector<kalvisto::BatchEntry> entries;
        int number = 1;
        for (const std::string name : { "a.jpg", "b.jpg", "c.jpg" }) {
            folder.write(name, name);
            const std::string numbered = "Im-00" + std::to_string(number++) + ".jpg";
            entries.push_back({ folder.at(name), folder.at(name + ".temp"), folder.at(numbered) });
        }
        kalvisto::StartUpJournals found = cutInPhaseOne(state, folder.path(), entries, 2);
        ASSERT_EQ(found.unfinished.size(), 1U);
        folder.write("a.jpg", "another a");
        if (finish)
            folder.write("Im-001.jpg", "another Im-001");

        kalvisto::LineLog log;
        kalvisto::recoverAndForget(found.unfinished[0], way, log);
        std::map<std::string, std::string> expected { { "a.jpg", "another a" }, { "a.jpg.temp", "a.jpg" } };
        if (finish)
            expected.insert(
                { { "Im-001.jpg", "another Im-001" }, { "Im-002.jpg", "b.jpg" }, { "Im-003.jpg", "c.jpg" } });
        else
            expected.insert({ { "b.jpg", "b.jpg" }, { "c.jpg", "c.jpg" } });
        EXPECT_EQ(filesOf(folder), expected);
        const std::string left = std::string(kalvisto::kStrandedLine) + folder.at("a.jpg.temp");
        EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), left), log.lines.end())
            << "the file left under its temporary name is not named there";
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.back(), kalvisto::kJournalKeptLine);

        // The other file gone, the next start asks again, and either way ends at one naming.
        std::filesystem::remove(folder.at("a.jpg"));
        kalvisto::StartUpJournals again = kalvisto::findUnfinishedBatches(state.at("kalvisto"));
        ASSERT_EQ(again.unfinished.size(), 1U);
        kalvisto::LineLog second;
        kalvisto::recoverAndForget(again.unfinished[0], way, second);
        expected.erase("a.jpg.temp");
        expected["a.jpg"] = "a.jpg";
        EXPECT_EQ(filesOf(folder), expected);
        // Finishing, the new name still taken: the look's block and line, and nothing under a temporary name.
        EXPECT_EQ(second.lines.size(), finish ? 4U : 0U);
        for (const std::string& line : second.lines)
            EXPECT_NE(line.rfind(kalvisto::kStrandedLine, 0), 0U) << line;
        EXPECT_FALSE(state.exists("kalvisto"));
    }
}

// A card out of its reader at the next start, or pulled once the question is asked (or mounted at another
// path: the same to the journal): none of the batch's files is to be seen, so nothing is renamed, and the
// journal stays until a start that sees them asks again.
TEST(Recovery, ABatchWhoseFilesAreOutOfSightKeepsItsJournalUntilTheyAreBack)
{
    for (const auto way : { kalvisto::RecoveryWay::Finish, kalvisto::RecoveryWay::GiveBack }) {
        const bool finish = way == kalvisto::RecoveryWay::Finish;
        SCOPED_TRACE(finish ? "finished" : "given back");
        const TempFolder state;
        const kalvisto::testing::ScopedEnvironment stateFolder("XDG_STATE_HOME", state.path());
        const TempFolder media;
        const std::string card = media.at("card");
        std::filesystem::create_directory(card);
        std::vector<kalvisto::BatchEntry> entries;
        for (const std::string name : { "a.jpg", "b.jpg", "c.jpg" }) {
            media.write("card/" + name, name);
            entries.push_back({ card + "/" + name, card + "/" + name + ".temp", card + "/1-" + name });
        }
        ASSERT_EQ(cutInPhaseOne(state, card, entries, 2).unfinished.size(), 1U);
        const std::set<std::string> cut = media.names("card");

        std::filesystem::rename(card, media.at("elsewhere"));
        const kalvisto::StartUpJournals away = kalvisto::findUnfinishedBatches(state.at("kalvisto"));
        EXPECT_TRUE(away.unfinished.empty());
        EXPECT_TRUE(away.setAside.empty());
        ASSERT_TRUE(state.exists("kalvisto"));
        EXPECT_EQ(kalvisto::journalsIn(state.at("kalvisto")).size(), 1U);

        std::filesystem::rename(media.at("elsewhere"), card);
        kalvisto::StartUpJournals asked = kalvisto::findUnfinishedBatches(state.at("kalvisto"));
        ASSERT_EQ(asked.unfinished.size(), 1U);
        std::filesystem::rename(card, media.at("elsewhere"));
        kalvisto::LineLog log;
        kalvisto::recoverAndForget(asked.unfinished[0], way, log);
        EXPECT_EQ(log.lines,
            std::vector<std::string> {
                std::string(kalvisto::kOutOfSightLine) + card + std::string(kalvisto::kOutOfSightLineEnd) });
        EXPECT_EQ(media.names("elsewhere"), cut);
        EXPECT_EQ(kalvisto::journalsIn(state.at("kalvisto")).size(), 1U);

        std::filesystem::rename(media.at("elsewhere"), card);
        kalvisto::StartUpJournals back = kalvisto::findUnfinishedBatches(state.at("kalvisto"));
        ASSERT_EQ(back.unfinished.size(), 1U);
        kalvisto::LineLog recovered;
        kalvisto::recoverAndForget(back.unfinished[0], way, recovered);
        EXPECT_EQ(recovered.lines, std::vector<std::string> {});
        EXPECT_EQ(media.names("card"),
            finish ? (std::set<std::string> { "1-a.jpg", "1-b.jpg", "1-c.jpg" })
                   : (std::set<std::string> { "a.jpg", "b.jpg", "c.jpg" }));
        EXPECT_FALSE(state.exists("kalvisto"));
    }
}

TEST(Recovery, AFinishCutBeforeItsJournalWentLeavesTheNewNamesAndItsJournalGoesWithoutAWord)
{
    const TempFolder state;
    const kalvisto::testing::ScopedEnvironment stateFolder("XDG_STATE_HOME", state.path());
    const TempFolder folder;
    for (int file = 0; file < 4; ++file)
        folder.write("f" + std::to_string(file), std::to_string(file));
    const kalvisto::JournalContent shift = shiftJournal(folder);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        EndsTheProcessInPhaseOne cut;
        kalvisto::LineLog log;
        (void)kalvisto::runJournalledBatch(
            kalvisto::EntryListBatch(shift.entries), log, cut, kalvisto::EntryOutcomes::Forget, shift.title);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the batch was not cut in phase one";

    // Finished to its last rename, then cut before its journal was removed: every file is at its new name,
    // which the marks tell, so the next start neither asks nor moves anything.
    {
        kalvisto::StartUpJournals found = kalvisto::findUnfinishedBatches(state.at("kalvisto"));
        ASSERT_EQ(found.unfinished.size(), 1U);
        kalvisto::LineLog log;
        EXPECT_TRUE(kalvisto::recoverBatch(found.unfinished[0].content, kalvisto::RecoveryWay::Finish, log));
        EXPECT_EQ(log.lines, std::vector<std::string> {});
        EXPECT_EQ(folder.names(), namesOf({ 1, 2, 3, 4 }));
    }
    const kalvisto::StartUpJournals again = kalvisto::findUnfinishedBatches(state.at("kalvisto"));
    EXPECT_TRUE(again.unfinished.empty());
    EXPECT_TRUE(again.setAside.empty());
    EXPECT_FALSE(state.exists("kalvisto"));
    for (int file = 0; file < 4; ++file)
        EXPECT_EQ(folder.read("f" + std::to_string(file + 1)), std::to_string(file));
}
#endif

TEST(Recovery, TemporaryNamesTakeTheirNameWhereItIsFreeAndTheOthersAreCountedInOneLine)
{
    const TempFolder folder;
    folder.write("a.jpg.temp", "a");
    folder.write("b.jpg.temp", "b");
    folder.write("b.jpg", "other b");
    folder.write(".temp", "only the suffix");
    folder.write("c.jpg", "c");
    const std::vector<std::string> listed { ".temp", "a.jpg.temp", "b.jpg", "b.jpg.temp", "c.jpg" };
    EXPECT_TRUE(kalvisto::holdsTemporaryNames(listed));
    EXPECT_FALSE(kalvisto::holdsTemporaryNames({ ".temp", "c.jpg" }));
    const kalvisto::TemporaryNamesGivenBack result = kalvisto::giveBackTemporaryNames(folder.path(), listed);
    EXPECT_EQ(result.renamed, 1U);
    EXPECT_EQ(result.left, std::vector<std::string> { "b.jpg.temp" });
    EXPECT_EQ(folder.read("a.jpg"), "a");
    EXPECT_EQ(folder.read("b.jpg"), "other b");
    EXPECT_EQ(folder.read("b.jpg.temp"), "b");
    EXPECT_EQ(kalvisto::temporaryNamesLeftLine(result.left),
        "1 fichier garde son nom .temp, le nom sans .temp étant pris : « b.jpg.temp »");
    EXPECT_EQ(kalvisto::temporaryNamesLeftLine({ "1", "2", "3", "4", "5", "6" }),
        "6 fichiers gardent leur nom .temp, le nom sans .temp étant pris : « 1 », « 2 », « 3 », « 4 », « 5 "
        "», …");
}

} // namespace
