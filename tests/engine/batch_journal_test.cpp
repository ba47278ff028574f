// The batch journal on real files: there while the batch runs and only then, read back as written, and a
// journal with any byte damaged or cut short reported and set aside, never read as a batch nor deleted.
#include "engine/batch_journal.h"

#include "commands/recovery.h"
#include "engine/batch_rename.h"
#include "engine/names.h"
#include "tests/support/environment.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

using kalvisto::testing::ScopedEnvironment;
using kalvisto::testing::TempFolder;

// Where the program looks for the user's state folder.
#if defined(_WIN32)
constexpr const char* kStateVariable = "LOCALAPPDATA";
#else
constexpr const char* kStateVariable = "XDG_STATE_HOME";
#endif

// The journals of the tests go to a folder of their own, as they do for the program's user.
class JournalTest : public ::testing::Test {
protected:
    [[nodiscard]] std::string journals() const { return state_.at("kalvisto"); }

    TempFolder state_;
    TempFolder folder_;

private:
    ScopedEnvironment stateFolder_ { kStateVariable, state_.path() };
};

// Calls a function at each report of the batch.
class Watch final : public kalvisto::BatchProgress {
public:
    explicit Watch(std::function<bool(kalvisto::BatchPhase, std::uint64_t)> watch)
        : watch_(std::move(watch))
    {
    }
    bool carryOn(kalvisto::BatchPhase phase, std::uint64_t done, std::uint64_t) override
    {
        return watch_(phase, done);
    }
    [[nodiscard]] std::uint64_t reportEvery() const override { return 1; }

private:
    std::function<bool(kalvisto::BatchPhase, std::uint64_t)> watch_;
};

// A shift by one of files 0 .. count-1 of folder: every new name is the old name of the next file.
std::vector<kalvisto::BatchEntry> shift(const TempFolder& folder, int count)
{
    std::vector<kalvisto::BatchEntry> entries;
    for (int file = 0; file < count; ++file) {
        folder.write("f" + std::to_string(file), "file " + std::to_string(file));
        const std::string next = folder.at("f" + std::to_string(file + 1));
        entries.push_back({ folder.at("f" + std::to_string(file)), next + ".temp", next });
    }
    return entries;
}

TEST_F(JournalTest, IsOnDiskWhileTheBatchRunsAndTellsWhatItRuns)
{
    const auto entries = shift(folder_, 5);
    const kalvisto::EntryListBatch batch(entries);
    const kalvisto::JournalTitle title { kalvisto::CommandKind::Numbering, folder_.path(), "cinq fichiers" };
    std::vector<std::string> seen;
    bool readInPhaseTwo = false;
    Watch watch([&](kalvisto::BatchPhase phase, std::uint64_t done) {
        const auto found = kalvisto::journalsIn(journals());
        EXPECT_EQ(found.size(), 1U);
        if (found.size() == 1 && phase == kalvisto::BatchPhase::Two && done == 0) {
            // Held by the running batch: a second program must leave it be, and reads it only once it is
            // gone.
            EXPECT_FALSE(kalvisto::JournalFile::claim(found[0]));
            EXPECT_TRUE(kalvisto::findUnfinishedBatches(journals()).unfinished.empty());
            EXPECT_EQ(kalvisto::journalsIn(journals()).size(), 1U);
            readInPhaseTwo = true;
        }
        return true;
    });
    kalvisto::LineLog log;
    (void)kalvisto::runJournalledBatch(batch, log, watch, kalvisto::EntryOutcomes::Forget, title);
    EXPECT_TRUE(readInPhaseTwo);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(state_.exists("kalvisto")) << "the journal's folder outlived the batch";
    EXPECT_TRUE(folder_.exists("f5"));
}

TEST_F(JournalTest, IsRemovedAfterAStopAndNotWrittenForAnEmptyBatch)
{
    const auto entries = shift(folder_, 6);
    const kalvisto::EntryListBatch batch(entries);
    Watch stopAtThree([](kalvisto::BatchPhase phase, std::uint64_t done) {
        return phase != kalvisto::BatchPhase::One || done < 3;
    });
    kalvisto::LineLog log;
    const kalvisto::BatchRun run
        = kalvisto::runJournalledBatch(batch, log, stopAtThree, kalvisto::EntryOutcomes::Forget, {});
    EXPECT_TRUE(run.interrupted);
    EXPECT_FALSE(state_.exists("kalvisto"));

    bool called = false;
    Watch none([&](kalvisto::BatchPhase, std::uint64_t) { return called = true; });
    (void)kalvisto::runJournalledBatch(
        kalvisto::EntryListBatch({}), log, none, kalvisto::EntryOutcomes::Forget, {});
    EXPECT_FALSE(state_.exists("kalvisto"));
}

// A throw out of the batch (a progress that fails, memory that runs out) is no end of the batch: the journal
// stays for the next start, which brings every file to one naming either way.
TEST_F(JournalTest, StaysWhenTheBatchThrowsInEitherPhaseAndTheRecoveryMakesTheFolderWhole)
{
    struct Failed { };
    for (const kalvisto::BatchPhase phase : { kalvisto::BatchPhase::One, kalvisto::BatchPhase::Two }) {
        for (const kalvisto::RecoveryWay way :
            { kalvisto::RecoveryWay::Finish, kalvisto::RecoveryWay::GiveBack }) {
            const bool finish = way == kalvisto::RecoveryWay::Finish;
            SCOPED_TRACE(std::string(phase == kalvisto::BatchPhase::One ? "phase one, " : "phase two, ")
                + (finish ? "finished" : "given back"));
            TempFolder folder;
            const auto entries = shift(folder, 4);
            const kalvisto::EntryListBatch batch(entries);
            Watch throwAtTwo([phase](kalvisto::BatchPhase now, std::uint64_t done) {
                if (now == phase && done == 2)
                    throw Failed {};
                return true;
            });
            kalvisto::LineLog log;
            const kalvisto::JournalTitle title { kalvisto::CommandKind::Numbering, folder.path(), "" };
            EXPECT_THROW((void)kalvisto::runJournalledBatch(
                             batch, log, throwAtTwo, kalvisto::EntryOutcomes::Forget, title),
                Failed);

            kalvisto::StartUpJournals found = kalvisto::findUnfinishedBatches(journals());
            ASSERT_EQ(found.unfinished.size(), 1U);
            kalvisto::recoverAndForget(found.unfinished[0], way, log);
            std::set<std::string> expected;
            for (int file = 0; file < 4; ++file) {
                const std::string name = "f" + std::to_string(finish ? file + 1 : file);
                expected.insert(name);
                EXPECT_EQ(folder.read(name), "file " + std::to_string(file));
            }
            EXPECT_EQ(folder.names(), expected);
            EXPECT_FALSE(state_.exists("kalvisto"));
        }
    }
}

// A journal with a few entries, a stop's record and a path of every shape the encoding shares.
std::string sampleJournal(const TempFolder& folder)
{
    std::vector<kalvisto::BatchEntry> entries {
        { folder.at("a.jpg"), folder.at("a.jpg.temp"), folder.at("001-a.jpg") },
        { folder.at("b.jpg"), folder.at("b.jpg.temp"), folder.at("sous/002-b.jpg") },
        { folder.at("c"), folder.at("x.temp"), folder.at("c") },
    };
    const kalvisto::JournalTitle title { kalvisto::CommandKind::NumberingUndo, folder.path(), "Défaire" };
    return kalvisto::encodeJournalStart(title, kalvisto::EntryListBatch(entries))
        + kalvisto::encodeJournalPhaseOneOver(3, 1, { { 0, 1 }, { 2, 3 } });
}

TEST_F(JournalTest, ReadsBackWhatItWrote)
{
    const auto content = kalvisto::decodeJournal(sampleJournal(folder_));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->title.command, kalvisto::CommandKind::NumberingUndo);
    EXPECT_EQ(content->title.folder, folder_.path());
    EXPECT_EQ(content->title.description, "Défaire");
    ASSERT_EQ(content->entries.size(), 3U);
    EXPECT_EQ(content->entries[1].final, folder_.at("sous/002-b.jpg"));
    EXPECT_EQ(content->entries[2].temporary, folder_.at("x.temp"));
    EXPECT_EQ(content->entries[2].final, folder_.at("c"));
    EXPECT_TRUE(content->phaseOneOver);
    EXPECT_EQ(content->reached, 3U);
    EXPECT_EQ(content->kept, 1U);
    EXPECT_EQ(content->moved, (std::vector<bool> { true, false, true }));
}

TEST_F(JournalTest, TheMarksTakenOnSeveralThreadsAreEachFilesOwn)
{
    // Enough entries for the marks to be shared out among threads, in shares that do not divide them evenly;
    // files of different sizes, and some entries without a file.
    constexpr int kEntries = 5000;
    std::vector<kalvisto::BatchEntry> entries;
    for (int number = 0; number < kEntries; ++number) {
        const std::string name = "f" + std::to_string(number);
        if (number % 7 != 3)
            folder_.write(name, std::string(static_cast<std::size_t>(number % 11), 'x'));
        entries.push_back(
            { folder_.at(name), folder_.at(name + ".temp"), folder_.at("g" + std::to_string(number)) });
    }
    const kalvisto::EntryListBatch batch(entries);

    const std::vector<kalvisto::EntryMarks> marks = kalvisto::marksOf(batch);

    ASSERT_EQ(marks.size(), entries.size());
    const bool kept = kalvisto::folderFacts(folder_.path()).identities == kalvisto::IdentityLife::Stable;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        SCOPED_TRACE(entries[index].current);
        const kalvisto::FileStatus status = kalvisto::statusOf(entries[index].current);
        kalvisto::EntryMarks expected;
        if (status.exists) {
            expected.exists = true;
            expected.size = status.size;
            expected.modified = status.modified;
            expected.identityKept = kept && status.known;
            if (expected.identityKept)
                expected.identity = status.identity;
        }
        ASSERT_EQ(marks[index], expected);
    }
}

TEST_F(JournalTest, AJournalIsReadOnlyOnceNoProcessHoldsItAndGoesWithItsFolder)
{
    const std::string name = "kalvisto/batch-7-0.journal";
    state_.write(name, sampleJournal(folder_));
    // A file under its temporary name: the batch has something to finish.
    folder_.write("a.jpg.temp", "a");
    {
        // Held as the batch's own process holds it while it runs.
        const auto held = kalvisto::JournalFile::claim(state_.at(name));
        ASSERT_TRUE(held);
        const kalvisto::StartUpJournals found = kalvisto::findUnfinishedBatches(journals());
        EXPECT_TRUE(found.unfinished.empty());
        EXPECT_TRUE(found.setAside.empty());
    }
    kalvisto::StartUpJournals found = kalvisto::findUnfinishedBatches(journals());
    ASSERT_EQ(found.unfinished.size(), 1U);
    EXPECT_EQ(found.unfinished[0].journal.path(), state_.at(name));
    EXPECT_EQ(found.unfinished[0].content.title.description, "Défaire");
    // While it is recovered, a second start leaves it alone too.
    EXPECT_TRUE(kalvisto::findUnfinishedBatches(journals()).unfinished.empty());
    found.unfinished[0].journal.finish();
    EXPECT_FALSE(state_.exists("kalvisto"));
}

TEST_F(JournalTest, AJournalCutWhileBeingWrittenGoesOnceNoProcessHoldsIt)
{
    // Its batch renamed nothing yet: nothing to recover, nothing to report.
    const std::string name = "kalvisto/batch-7-0.journal.part";
    const std::string bytes = sampleJournal(folder_);
    state_.write(name, bytes.substr(0, bytes.size() / 2));
    {
        const auto held = kalvisto::JournalFile::claim(state_.at(name));
        ASSERT_TRUE(held);
        EXPECT_TRUE(kalvisto::journalsIn(journals()).empty());
        EXPECT_TRUE(state_.exists(name));
    }
    EXPECT_TRUE(kalvisto::journalsIn(journals()).empty());
    EXPECT_FALSE(state_.exists(name));
}

// The start record is on the disk whole before any rename: any damage to it, or to a record after it, makes
// the journal unreadable, reported and set aside, never read as a batch nor deleted. Only the last record,
// which a power cut can leave cut short or as zeros, is lost alone: the journal is read without it.
TEST_F(JournalTest, ADamagedJournalIsSetAsideUnreadAndOnlyItsLastRecordMayBeLostAlone)
{
    const std::string journal = sampleJournal(folder_);
    const std::size_t startEnd
        = journal.size() - kalvisto::encodeJournalPhaseOneOver(3, 1, { { 0, 1 }, { 2, 3 } }).size();
    const auto withoutLast = kalvisto::decodeJournal(journal.substr(0, startEnd));
    ASSERT_TRUE(withoutLast);
    EXPECT_FALSE(withoutLast->phaseOneOver);
    std::string zeros = journal;
    std::fill(zeros.begin() + static_cast<std::ptrdiff_t>(startEnd), zeros.end(), '\0');
    const auto zeroed = kalvisto::decodeJournal(zeros);
    ASSERT_TRUE(zeroed);
    EXPECT_FALSE(zeroed->phaseOneOver);
    EXPECT_EQ(zeroed->entries.size(), 3U);

    const std::string name = "kalvisto/batch-1-0.journal";
    const std::string path = state_.at(name);
    folder_.write("a.jpg.temp", "a");
    for (std::size_t at = 0; at <= journal.size(); ++at) {
        for (const bool cut : { false, true }) {
            if (!cut && at == journal.size())
                continue;
            std::string damaged = journal;
            if (cut)
                damaged.resize(at);
            else
                damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
            SCOPED_TRACE((cut ? "cut at " : "byte ") + std::to_string(at));
            const auto read = kalvisto::decodeJournal(damaged);
            if (at >= startEnd && read) {
                // Never a wrong record: the whole journal, or the journal without its last record.
                EXPECT_EQ(read->phaseOneOver, cut && at == journal.size());
                EXPECT_EQ(read->entries.size(), 3U);
                continue;
            }
            EXPECT_FALSE(read);
            EXPECT_TRUE(at < startEnd || !cut) << "a record cut short at the end lost the journal";
            state_.write(name, damaged);
            const kalvisto::StartUpJournals found = kalvisto::findUnfinishedBatches(journals());
            EXPECT_TRUE(found.unfinished.empty());
            ASSERT_EQ(found.setAside.size(), 1U);
            EXPECT_EQ(found.setAside[0], path + ".illisible");
            EXPECT_FALSE(state_.exists(name));
            // Kept as it was, for a look, and never listed again.
            EXPECT_EQ(state_.read(name + ".illisible"), damaged);
            EXPECT_TRUE(kalvisto::findUnfinishedBatches(journals()).setAside.empty());
            state_.remove(name + ".illisible");
        }
    }
}

// What the start finds is untrusted: a name that is no plain file (a link to a device that never ends), a
// file too large to be a journal, and a journal whose checksums hold but whose entries lie outside its folder
// are each set aside without being read or acted on.
TEST_F(JournalTest, OnlyAPlainJournalOfBoundedSizeNamingFilesInsideItsFolderIsRead)
{
#if !defined(_WIN32)
    state_.makeFolder("kalvisto");
    ASSERT_EQ(::symlink("/dev/zero", state_.at("kalvisto/batch-1-0.journal").c_str()), 0);
    state_.write("kalvisto/batch-2-0.journal", "");
    ASSERT_EQ(::truncate(state_.at("kalvisto/batch-2-0.journal").c_str(),
                  static_cast<off_t>(kalvisto::kLargestJournal + 1)),
        0);
#endif
    const TempFolder elsewhere;
    elsewhere.write("victim.temp", "someone's");
    const std::vector<kalvisto::BatchEntry> outside {
        { elsewhere.at("victim"), elsewhere.at("victim.temp"), elsewhere.at("renamed") },
    };
    state_.write("kalvisto/batch-3-0.journal",
        kalvisto::encodeJournalStart(
            { kalvisto::CommandKind::Numbering, folder_.path(), "" }, kalvisto::EntryListBatch(outside)));
    const std::vector<kalvisto::BatchEntry> upward {
        { folder_.at("../victim"), folder_.at("../victim.temp"), folder_.at("renamed") },
    };
    state_.write("kalvisto/batch-4-0.journal",
        kalvisto::encodeJournalStart(
            { kalvisto::CommandKind::Numbering, folder_.path(), "" }, kalvisto::EntryListBatch(upward)));

    const kalvisto::StartUpJournals found = kalvisto::findUnfinishedBatches(journals());
    EXPECT_TRUE(found.unfinished.empty());
#if defined(_WIN32)
    EXPECT_EQ(found.setAside.size(), 2U);
#else
    EXPECT_EQ(found.setAside.size(), 4U);
#endif
    EXPECT_TRUE(kalvisto::journalsIn(journals()).empty());
    EXPECT_EQ(elsewhere.read("victim.temp"), "someone's");
}

// A file left under its temporary name (its new and its old name both taken meanwhile) keeps the journal,
// and the log says so: the next start asks again, and again after a recovery that could not bring it back,
// until its name is free.
TEST_F(JournalTest, StaysWhileAFileIsUnderItsTemporaryNameAndTheNextStartsAskUntilItIsNot)
{
    folder_.write("a", "a");
    folder_.write("b", "b");
    const kalvisto::EntryListBatch batch({ { folder_.at("a"), folder_.at("a.temp"), folder_.at("1-a") },
        { folder_.at("b"), folder_.at("b.temp"), folder_.at("1-b") } });
    Watch takeBothNamesOfB([this](kalvisto::BatchPhase phase, std::uint64_t done) {
        if (phase == kalvisto::BatchPhase::Two && done == 0) {
            folder_.write("1-b", "foreign");
            folder_.write("b", "foreign too");
        }
        return true;
    });
    kalvisto::LineLog log;
    const kalvisto::BatchRun run = kalvisto::runJournalledBatch(batch, log, takeBothNamesOfB,
        kalvisto::EntryOutcomes::Forget, { kalvisto::CommandKind::Numbering, folder_.path(), "" });
    EXPECT_EQ(run.stranded, 1U);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back(), kalvisto::kJournalKeptLine);

    for (const bool free : { false, true }) {
        SCOPED_TRACE(free ? "its old name free again" : "its old name still taken");
        if (free)
            folder_.remove("b");
        kalvisto::StartUpJournals found = kalvisto::findUnfinishedBatches(journals());
        ASSERT_EQ(found.unfinished.size(), 1U);
        kalvisto::LineLog recovered;
        kalvisto::recoverAndForget(found.unfinished[0], kalvisto::RecoveryWay::GiveBack, recovered);
        EXPECT_EQ(state_.exists("kalvisto"), !free);
        EXPECT_EQ(!recovered.lines.empty() && recovered.lines.back() == kalvisto::kJournalKeptLine, !free);
    }
    EXPECT_EQ(folder_.read("a"), "a");
    EXPECT_EQ(folder_.read("b"), "b");
    EXPECT_EQ(folder_.read("1-b"), "foreign");
}

// Without a journal a batch cut short would leave names nothing knows of: it does not start, and says why.
TEST_F(JournalTest, ABatchWhoseJournalCannotBeWrittenDoesNotStartAndSaysWhy)
{
    // The state folder's place is taken by a file: no journal can be made there.
    const TempFolder blocked;
    blocked.write("kalvisto", "a file");
    const ScopedEnvironment stateFolder(kStateVariable, blocked.path());
    const auto entries = shift(folder_, 3);
    kalvisto::LineLog log;
    const kalvisto::BatchRun run = kalvisto::runJournalledBatch(
        kalvisto::EntryListBatch(entries), log, kalvisto::noProgress(), kalvisto::EntryOutcomes::Keep, {});
    EXPECT_TRUE(run.notStarted);
    EXPECT_EQ(run.renamed, 0U);
    EXPECT_EQ(log.lines,
        std::vector<std::string> { std::string(kalvisto::kNoJournalLine) + blocked.at("kalvisto") });
    EXPECT_EQ(folder_.names(), (std::set<std::string> { "f0", "f1", "f2" }));
}

} // namespace
