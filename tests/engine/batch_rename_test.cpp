// The rename primitive and the two-phase batch, on real files in real temporary folders. Every file gets a
// content of its own, so that a rename that replaced something would show as a lost or changed content.
#include "engine/batch_rename.h"

#include "engine/command_kinds.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using kalvisto::BatchEntry;
using kalvisto::BatchPhase;
using kalvisto::EntryListBatch;
using kalvisto::LineLog;
using kalvisto::testing::TempFolder;
using Names = std::set<std::string>;
using Lines = std::vector<std::string>;

// Builds one batch entry from three names in the folder, in the order the batch uses them: the
// current name, the temporary name that phase one gives, and the final name that phase two gives.
BatchEntry entryIn(const TempFolder& folder, const char* current, const char* temporary, const char* final)
{
    return { folder.at(current), folder.at(temporary), folder.at(final) };
}

// What the tests of the primitive start from: a file, a second file, a folder holding a file, an empty
// folder.
// A batch run without a progress to stop it: every entry goes through both phases.
void runWhole(const kalvisto::Batch& batch, LineLog& log, const kalvisto::FailureBlock& phaseOne,
    const kalvisto::FailureBlock& phaseTwo)
{
    // Called without a progress object, so nothing can stop the run. Tests below call this even
    // where entries fail, and kept must still equal total, so kept does not count successful
    // renames only.
    const kalvisto::BatchRun run = kalvisto::runBatch(batch, log, phaseOne, phaseTwo);
    EXPECT_FALSE(run.interrupted);
    EXPECT_EQ(run.kept, run.total);
    // Ties the run's total to the entry count of the batch. For an empty batch both are zero.
    EXPECT_EQ(run.total, batch.size());
}

// The single call that writes sub/inside.jpg also creates sub, since the names expected after
// laying list sub with no makeFolder call for it.
void lay(const TempFolder& folder)
{
    folder.write("a.jpg", "A");
    folder.write("b.jpg", "B");
    folder.write("sub/inside.jpg", "I");
    folder.makeFolder("empty");
}

// Each case runs in a fresh folder and checks four things: the returned flag, the top-level
// listing, every file's content, and that the empty folder is still empty. Together these catch a
// rename that replaced something or moved it elsewhere.
TEST(RenameWithoutReplacing, RenamesOnlyOntoFreeNames)
{
    struct Case {
        const char* what;
        std::string from;
        std::string to;
        bool renamed;
        Names after;
        std::vector<std::pair<std::string, std::string>> contents; // every file there, with its content
    };
    // At 300 characters the name is longer than the 255-byte limit common file systems put on a
    // single name, so the rename has to fail without touching anything.
    const std::string longName(300, 'x');
    // The contents expected whenever the rename is refused: every file stays where lay put it.
    const std::vector<std::pair<std::string, std::string>> untouched
        = { { "a.jpg", "A" }, { "b.jpg", "B" }, { "sub/inside.jpg", "I" } };
    // The top-level listing right after lay, which is expected unchanged for every refused case.
    const Names laid = { "a.jpg", "b.jpg", "empty", "sub" };
    const Case cases[] = {
        { "a file to a free name", "a.jpg", "c.jpg", true, { "b.jpg", "c.jpg", "empty", "sub" },
            { { "c.jpg", "A" }, { "b.jpg", "B" }, { "sub/inside.jpg", "I" } } },
        { "a file into an existing subfolder", "a.jpg", "sub/a.jpg", true, { "b.jpg", "empty", "sub" },
            { { "sub/a.jpg", "A" }, { "b.jpg", "B" }, { "sub/inside.jpg", "I" } } },
        { "a folder to a free name", "sub", "moved", true, { "a.jpg", "b.jpg", "empty", "moved" },
            { { "a.jpg", "A" }, { "b.jpg", "B" }, { "moved/inside.jpg", "I" } } },
        { "a file onto a file", "a.jpg", "b.jpg", false, laid, untouched },
        { "a file onto a folder", "a.jpg", "sub", false, laid, untouched },
        { "a file onto an empty folder", "a.jpg", "empty", false, laid, untouched },
        // rename(2) would replace an empty folder by another folder.
        { "a folder onto an empty folder", "sub", "empty", false, laid, untouched },
        { "a folder onto a file", "sub", "a.jpg", false, laid, untouched },
        { "a missing file", "missing.jpg", "c.jpg", false, laid, untouched },
        { "into a missing folder", "a.jpg", "nowhere/a.jpg", false, laid, untouched },
        { "to an over-long name", "a.jpg", longName, false, laid, untouched },
    };
    // A new TempFolder per case, so no case sees what an earlier one renamed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        lay(folder);
        EXPECT_EQ(kalvisto::renameWithoutReplacing(folder.at(c.from), folder.at(c.to)).renamed, c.renamed);
        EXPECT_EQ(folder.names(), c.after);
        for (const auto& [name, content] : c.contents)
            EXPECT_EQ(folder.read(name), content) << name;
        // The "onto an empty folder" cases would leave something inside empty if the primitive
        // replaced the folder, so every case checks it is still empty.
        EXPECT_EQ(folder.names("empty"), Names {});
    }
}

TEST(RenameWithoutReplacing, MovedFileKeepsItsContent)
{
    const TempFolder folder;
    lay(folder);
    // The result is used directly as a condition here, so it converts to bool as well as exposing
    // renamed.
    ASSERT_TRUE(kalvisto::renameWithoutReplacing(folder.at("a.jpg"), folder.at("sub/a.jpg")));
    EXPECT_EQ(folder.read("sub/a.jpg"), "A");
    EXPECT_EQ(folder.names("sub"), (Names { "a.jpg", "inside.jpg" }));
    // A refusal onto a name taken inside a subfolder must leave both the mover and the file
    // already there with their own contents.
    ASSERT_FALSE(kalvisto::renameWithoutReplacing(folder.at("b.jpg"), folder.at("sub/a.jpg")));
    EXPECT_EQ(folder.read("sub/a.jpg"), "A");
    EXPECT_EQ(folder.read("b.jpg"), "B");
}

TEST(RenameByLinking, RefusesATakenNameFailsOnAFolderAndMovesAFile)
{
#ifdef _WIN32
    // GTEST_SKIP returns from the test body, so none of the calls below run on Windows.
    GTEST_SKIP() << "no fallback by linking on Windows: its move-file call refuses a taken name itself";
#endif
    const TempFolder folder;
    lay(folder);

    // A taken file name is refused, and both files keep their contents.
    EXPECT_FALSE(kalvisto::detail::renameByLinking(folder.at("a.jpg").c_str(), folder.at("b.jpg").c_str()));
    EXPECT_EQ(folder.read("a.jpg"), "A");
    EXPECT_EQ(folder.read("b.jpg"), "B");

    // An empty folder as target is refused too, and nothing lands inside it.
    EXPECT_FALSE(kalvisto::detail::renameByLinking(folder.at("a.jpg").c_str(), folder.at("empty").c_str()));
    EXPECT_EQ(folder.read("a.jpg"), "A");
    EXPECT_EQ(folder.names("empty"), Names {});

    // A folder as source fails even though the new name is free, and it keeps its file.
    EXPECT_FALSE(kalvisto::detail::renameByLinking(folder.at("sub").c_str(), folder.at("moved").c_str()));
    EXPECT_EQ(folder.names("sub"), Names { "inside.jpg" });

    EXPECT_FALSE(kalvisto::detail::renameByLinking(folder.at("missing").c_str(), folder.at("c.jpg").c_str()));

    // On success the old name is gone from the listing, so the call removes it once the new name
    // exists.
    EXPECT_TRUE(kalvisto::detail::renameByLinking(folder.at("a.jpg").c_str(), folder.at("c.jpg").c_str()));
    EXPECT_EQ(folder.read("c.jpg"), "A");
    EXPECT_EQ(folder.names(), (Names { "b.jpg", "c.jpg", "empty", "sub" }));

    // The fallback can also move a file into an existing subfolder.
    EXPECT_TRUE(
        kalvisto::detail::renameByLinking(folder.at("c.jpg").c_str(), folder.at("sub/c.jpg").c_str()));
    EXPECT_EQ(folder.read("sub/c.jpg"), "A");
    EXPECT_EQ(folder.names(), (Names { "b.jpg", "empty", "sub" }));
}

// Each name is the other's final name. Phase one moves both files to temporary names, which frees
// A.jpg and B.jpg before phase two takes them. Renaming straight to the final names would find the
// first target taken.
TEST(RunBatch, SwapsTwoNamesThroughTheTemporaryNames)
{
    const TempFolder folder;
    folder.write("A.jpg", "was A");
    folder.write("B.jpg", "was B");
    LineLog log;
    const EntryListBatch batch(
        { entryIn(folder, "A.jpg", "B.jpg.temp", "B.jpg"), entryIn(folder, "B.jpg", "A.jpg.temp", "A.jpg") });

    const auto run = kalvisto::runBatch(batch, log, kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo);

    // A run where every entry succeeds writes nothing to the log.
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(run.kept, 2u);
    EXPECT_FALSE(run.interrupted);
    EXPECT_EQ(folder.names(), (Names { "A.jpg", "B.jpg" }));
    EXPECT_EQ(folder.read("A.jpg"), "was B");
    EXPECT_EQ(folder.read("B.jpg"), "was A");
}

// Entry 2 has no file. Phase one fails on it, and phase two then has no temporary file to move, so
// it gets one block per phase while entries 1 and 3 are still renamed.
TEST(RunBatch, MissingFileGivesOneBlockInEachPhaseAndTheOthersAreRenamed)
{
    const TempFolder folder;
    folder.write("1.jpg", "one");
    folder.write("3.jpg", "three");
    LineLog log;
    const EntryListBatch batch({ entryIn(folder, "1.jpg", "a.jpg.temp", "a.jpg"),
        entryIn(folder, "2.jpg", "b.jpg.temp", "b.jpg"), entryIn(folder, "3.jpg", "c.jpg.temp", "c.jpg") });

    runWhole(batch, log, kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo);

    // The two headers differ by a trailing space, and the label padding differs between the
    // blocks. The comparison is exact, so these strings must stay byte for byte as they are.
    const Lines expected = {
        "*** Erreur: le fichier n'a pas pu être renommé. ",
        "    Ancien nom    = " + folder.at("2.jpg"),
        "    Nom temporaire= " + folder.at("b.jpg.temp"),
        "*** Erreur: le fichier n'a pas pu être renommé.",
        "    Nom temporaire = " + folder.at("b.jpg.temp"),
        "    Nouveau nom    = " + folder.at("b.jpg"),
    };
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(folder.names(), (Names { "a.jpg", "c.jpg" }));
    EXPECT_EQ(folder.read("a.jpg"), "one");
    EXPECT_EQ(folder.read("c.jpg"), "three");
}

// One entry whose file was never written fails in both phases. Each of the three kinds of batch is
// therefore checked on both of its blocks.
TEST(RunBatch, WritesEachOfTheSixFailureBlocksByteForByte)
{
    struct Case {
        const char* what;
        kalvisto::FailureBlock phaseOne;
        kalvisto::FailureBlock phaseTwo;
        const char* lines[6]; // the paths follow the second, third, fifth and sixth lines
    };
    const Case cases[] = {
        { "pattern renaming", kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo,
            { "*** Erreur: le fichier n'a pas pu être renommé. ", "    Ancien nom    = ",
                "    Nom temporaire= ", "*** Erreur: le fichier n'a pas pu être renommé.",
                "    Nom temporaire = ", "    Nouveau nom    = " } },
        { "numbering", kalvisto::kNumberingPhaseOne, kalvisto::kNumberingPhaseTwo,
            { "*** Erreur: le fichier n'a pas pu être renommé.", "    Ancien nom    = ",
                "    Nom temporaire= ", "*** Erreur: le fichier n'a pas pu être renommé. ",
                "    Nom temporaire= ", "    Nouveau nom   = " } },
        { "undo of numbering", kalvisto::kUndoPhaseOne, kalvisto::kUndoPhaseTwo,
            { "*** Erreur: le fichier n'a pas pu être renommé.", "    Ancien nom    = ",
                "    Nom temporaire= ", "*** Erreur: le fichier n'a pas pu être renommé.",
                "    Nom temporaire= ", "    Nouveau nom   = " } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        LineLog log;
        // old.jpg is never written, so phase one fails, and phase two finds no temporary file at
        // new.jpg.temp.
        const EntryListBatch batch({ entryIn(folder, "old.jpg", "new.jpg.temp", "new.jpg") });

        // runWhole still expects kept == total here, although nothing was renamed.
        runWhole(batch, log, c.phaseOne, c.phaseTwo);

        const Lines expected = {
            c.lines[0],
            c.lines[1] + folder.at("old.jpg"),
            c.lines[2] + folder.at("new.jpg.temp"),
            c.lines[3],
            c.lines[4] + folder.at("new.jpg.temp"),
            c.lines[5] + folder.at("new.jpg"),
        };
        EXPECT_EQ(log.lines, expected);
    }
}

// Phase one succeeds, so no phase-one block is written. Phase two finds 2.jpg held by a file
// outside the batch, writes its block plus a summary line, and moves the file back to 1.jpg.
TEST(RunBatch, FinalNameHeldOutsideTheBatchLeavesTheFileUnderItsName)
{
    const TempFolder folder;
    folder.write("1.jpg", "mine");
    folder.write("2.jpg", "outsider");
    LineLog log;
    const EntryListBatch batch({ entryIn(folder, "1.jpg", "2.jpg.temp", "2.jpg") });

    const auto run
        = kalvisto::runBatch(batch, log, kalvisto::kNumberingPhaseOne, kalvisto::kNumberingPhaseTwo);

    // The summary line gives the taken name bare (2.jpg), not its full path as the block lines do.
    const Lines expected = {
        "*** Erreur: le fichier n'a pas pu être renommé. ",
        "    Nom temporaire= " + folder.at("2.jpg.temp"),
        "    Nouveau nom   = " + folder.at("2.jpg"),
        "*** 1 fichier garde son nom : le nouveau nom 2.jpg est déjà pris.",
    };
    EXPECT_EQ(log.lines, expected);
    // No 2.jpg.temp is left behind: the file went back to its old name rather than staying under
    // the temporary one.
    EXPECT_EQ(folder.names(), (Names { "1.jpg", "2.jpg" }));
    EXPECT_EQ(folder.read("2.jpg"), "outsider");
    EXPECT_EQ(folder.read("1.jpg"), "mine");
    // leftInPlace counts the entry returned to its old name; renamed stays zero.
    EXPECT_EQ(run.leftInPlace, 1u);
    EXPECT_EQ(run.renamed, 0u);
}

TEST(RunBatch, ExistingFolderAsTargetIsLeftUntouched)
{
    const TempFolder folder;
    folder.write("1.jpg", "mine");
    folder.write("2.jpg/kept.jpg", "inside");
    folder.makeFolder("3.jpg");
    LineLog log;
    const EntryListBatch batch({ entryIn(folder, "1.jpg", "2.jpg.temp", "2.jpg") });

    runWhole(batch, log, kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo);

    // Four lines: the three-line phase-two block and the summary line. Phase one succeeded, so it
    // wrote nothing.
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[2], "    Nouveau nom    = " + folder.at("2.jpg"));
    EXPECT_EQ(folder.names("2.jpg"), Names { "kept.jpg" });
    EXPECT_EQ(folder.read("2.jpg/kept.jpg"), "inside");
    EXPECT_EQ(folder.read("1.jpg"), "mine");

    // An empty folder as target is not replaced either.
    log.empty();
    // Same entry again, this time towards an empty folder. The four lines expected after it show
    // the log was cleared before this run.
    const EntryListBatch again({ entryIn(folder, "1.jpg", "3.jpg.temp", "3.jpg") });
    runWhole(again, log, kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo);
    EXPECT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(folder.names("3.jpg"), Names {});
    EXPECT_EQ(folder.read("1.jpg"), "mine");
    // The empty folder 3.jpg is still listed and still empty, and 1.jpg is back.
    EXPECT_EQ(folder.names(), (Names { "1.jpg", "2.jpg", "3.jpg" }));
}

TEST(RunBatch, EmptyOrSuccessfulBatchLeavesTheLogAsItWas)
{
    const TempFolder folder;
    folder.write("1.jpg", "one");
    LineLog log;
    log.appendLine("earlier line");

    // An empty batch: the temporary EntryListBatch lives through the call, total and kept are both
    // zero, and the line already in the log is untouched.
    runWhole(EntryListBatch({}), log, kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo);
    EXPECT_EQ(log.lines, Lines { "earlier line" });

    const EntryListBatch batch({ entryIn(folder, "1.jpg", "2.jpg.temp", "2.jpg") });
    // A successful run appends nothing to a log that already holds lines.
    runWhole(batch, log, kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo);
    EXPECT_EQ(log.lines, Lines { "earlier line" });
    EXPECT_EQ(folder.read("2.jpg"), "one");
}

TEST(RunBatch, PhaseTwoLeavesAFileThatBoreTheTemporaryNameBeforeTheBatch)
{
    // The batch did not put that file there, so it is not the batch's to rename: another program's file, or
    // a file left by an earlier run, keeps its name, and the missing file reads as a block in each phase.
    const TempFolder folder;
    // The temporary name is taken before the run, so phase one could not have used it even if
    // missing.jpg existed.
    folder.write("5.jpg.temp", "left over");
    LineLog log;
    const EntryListBatch batch({ entryIn(folder, "missing.jpg", "5.jpg.temp", "5.jpg") });

    runWhole(batch, log, kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo);

    const Lines expected = {
        "*** Erreur: le fichier n'a pas pu être renommé. ",
        "    Ancien nom    = " + folder.at("missing.jpg"),
        "    Nom temporaire= " + folder.at("5.jpg.temp"),
        "*** Erreur: le fichier n'a pas pu être renommé.",
        "    Nom temporaire = " + folder.at("5.jpg.temp"),
        "    Nouveau nom    = " + folder.at("5.jpg"),
    };
    EXPECT_EQ(log.lines, expected);
    // The leftover file is neither renamed to 5.jpg nor moved, so phase two acts only on files its
    // own phase one moved.
    EXPECT_EQ(folder.names(), Names { "5.jpg.temp" });
    EXPECT_EQ(folder.read("5.jpg.temp"), "left over");
}

// Final names may hold a separator. sub exists, so 1.jpg moves into it. nowhere does not, so entry
// 2 fails in phase two and goes back to 2.jpg.
TEST(RunBatch, SeparatorInANamePartMovesIntoAnExistingSubfolderOnly)
{
    const TempFolder folder;
    folder.write("1.jpg", "one");
    folder.write("2.jpg", "two");
    folder.makeFolder("sub");
    LineLog log;
    const EntryListBatch batch({ entryIn(folder, "1.jpg", "1.jpg.temp", "sub/1.jpg"),
        entryIn(folder, "2.jpg", "2.jpg.temp", "nowhere/2.jpg") });

    runWhole(batch, log, kalvisto::kNumberingPhaseOne, kalvisto::kNumberingPhaseTwo);

    const Lines expected = {
        "*** Erreur: le fichier n'a pas pu être renommé. ",
        "    Nom temporaire= " + folder.at("2.jpg.temp"),
        "    Nouveau nom   = " + folder.at("nowhere/2.jpg"),
        "*** 1 fichier garde son nom : le dossier " + folder.at("nowhere") + " n'existe pas.",
    };
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(folder.read("sub/1.jpg"), "one");
    EXPECT_EQ(folder.read("2.jpg"), "two");
    EXPECT_EQ(folder.names(), (Names { "2.jpg", "sub" }));
}

// Records every call and stops phase one once it has gone through stopAt entries.
class StoppingProgress final : public kalvisto::BatchProgress {
public:
    // stopAt counts entries done in phase one. every is returned by reportEvery and defaults to
    // the batch's own step.
    explicit StoppingProgress(std::uint64_t stopAt, std::uint64_t every = kalvisto::kProgressStep)
        : stopAt_(stopAt)
        , every_(every)
    {
    }
    // In phase two it always returns true, so only phase one can be stopped. In phase one the call
    // whose done reaches stopAt returns false: with stopAt 12 and every 1, the thirteenth call,
    // done 12, stops the run.
    bool carryOn(BatchPhase phase, std::uint64_t done, std::uint64_t total) override
    {
        calls.push_back({ phase, done, total });
        return phase == BatchPhase::Two || done < stopAt_;
    }
    // The tests show carryOn being called at done 0 and then every this many entries.
    std::uint64_t reportEvery() const override { return every_; }

    struct Call {
        BatchPhase phase;
        std::uint64_t done;
        std::uint64_t total;
        // The defaulted comparison lets EXPECT_EQ compare whole lists of recorded calls.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;

private:
    std::uint64_t stopAt_;
    std::uint64_t every_;
};

TEST(RunBatch, ReportsProgressAtEachPhaseAndEveryStep)
{
    const TempFolder folder;
    // Three entries past one step: each phase reports at 0 and at kProgressStep, and no call is
    // made at the end.
    const std::uint64_t count = kalvisto::kProgressStep + 3;
    std::vector<BatchEntry> entries;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::string name = std::to_string(i);
        // Written with no content given; only the names matter here.
        folder.write(name + ".a");
        entries.push_back({ folder.at(name + ".a"), folder.at(name + ".b.temp"), folder.at(name + ".b") });
    }
    LineLog log;
    // done never reaches count + 1, so the run is never stopped.
    StoppingProgress progress(count + 1);

    const auto run = kalvisto::runBatch(EntryListBatch(std::move(entries)), log, kalvisto::kPatternPhaseOne,
        kalvisto::kPatternPhaseTwo, progress);

    using Call = StoppingProgress::Call;
    const std::vector<Call> expected = {
        { BatchPhase::One, 0, count },
        { BatchPhase::One, kalvisto::kProgressStep, count },
        { BatchPhase::Two, 0, count },
        { BatchPhase::Two, kalvisto::kProgressStep, count },
    };
    EXPECT_EQ(progress.calls, expected);
    EXPECT_EQ(run.kept, count);
    EXPECT_FALSE(run.interrupted);
    EXPECT_EQ(log.lines, Lines {});
    // No .a or .temp name is left: all count files now carry their .b names.
    EXPECT_EQ(folder.names().size(), count);
    EXPECT_TRUE(folder.exists(std::to_string(count - 1) + ".b"));
}

TEST(RunBatch, InterruptionGivesEveryMovedFileItsNameBack)
{
    // A shift by two: had phase two run over the entries reached, the last two of them would have wanted
    // names still held by files not reached, and kept their temporary names.
    const TempFolder folder;
    const std::uint64_t count = kalvisto::kProgressStep + 10;
    const auto name = [](std::uint64_t number) { return "s" + std::to_string(number); };
    std::vector<BatchEntry> entries;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (i != 7)
            folder.write(name(i), name(i));
        // Entry i goes from s<i> through s<i+2>.temp to s<i+2>, so every final name above s1 is
        // another entry's current name.
        entries.push_back({ folder.at(name(i)), folder.at(name(i + 2) + ".temp"), folder.at(name(i + 2)) });
    }
    // Entry 7 has no file, and a file left over by an earlier run bears its temporary name.
    folder.write(name(9) + ".temp", "left over");
    // Taken after the leftover file is written, so the check below expects it still there.
    const Names before = folder.names();
    LineLog log;
    // The phase-one call at done kProgressStep stops the run, so exactly kProgressStep entries are
    // attempted.
    StoppingProgress progress(kalvisto::kProgressStep);

    const auto run = kalvisto::runBatch(EntryListBatch(std::move(entries)), log, kalvisto::kPatternPhaseOne,
        kalvisto::kPatternPhaseTwo, progress);

    EXPECT_TRUE(run.interrupted);
    // Not one attempted entry is finished: every moved file is given back.
    EXPECT_EQ(run.kept, 0u);
    // Only the failures that really happened: entry 7 in phase one (its temporary name was taken).
    const Lines expected = {
        "*** Erreur: le fichier n'a pas pu être renommé. ",
        "    Ancien nom    = " + folder.at(name(7)),
        "    Nom temporaire= " + folder.at(name(9) + ".temp"),
    };
    EXPECT_EQ(log.lines, expected);
    // Same names as before the run: no temporary name is left, and the leftover keeps its name and
    // content.
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(folder.read(name(9) + ".temp"), "left over");
    for (std::uint64_t i = 0; i < count; ++i) {
        if (i != 7) {
            EXPECT_EQ(folder.read(name(i)), name(i));
        }
    }
    using Call = StoppingProgress::Call;
    // Entry 7 never moved in phase one, so kProgressStep - 1 files wait in phase two. That is the
    // total phase two reports, and since it is below the step, only its call at 0 is made.
    const std::uint64_t moved = kalvisto::kProgressStep - 1;
    const std::vector<Call> calls = {
        { BatchPhase::One, 0, count },
        { BatchPhase::One, kalvisto::kProgressStep, count },
        { BatchPhase::Two, 0, moved },
    };
    EXPECT_EQ(progress.calls, calls);
}

TEST(RunBatch, InterruptionFinishesTheEntriesAttemptedAndLeavesTheRest)
{
    const TempFolder folder;
    std::vector<BatchEntry> entries;
    for (int i = 0; i < 20; ++i) {
        const std::string a = "a" + std::to_string(i);
        const std::string b = "b" + std::to_string(i);
        folder.write(a, a);
        entries.push_back({ folder.at(a), folder.at(b + ".temp"), folder.at(b) });
    }
    // A name held outside the batch leaves its entry in place as in a whole run, and stops nothing else.
    folder.write("b3", "outside");
    LineLog log;
    // Reports every entry and stops phase one at done 12, so entries 0 to 11 are attempted.
    StoppingProgress progress(12, 1);

    const auto run = kalvisto::runBatch(EntryListBatch(std::move(entries)), log, kalvisto::kPatternPhaseOne,
        kalvisto::kPatternPhaseTwo, progress);

    EXPECT_TRUE(run.interrupted);
    EXPECT_EQ(run.total, 20u);
    // kept is 12, including entry 3, which was left under its old name. An entry left in place
    // counts as kept, not given back.
    EXPECT_EQ(run.kept, 12u);
    const Lines expected = { "*** Erreur: le fichier n'a pas pu être renommé.",
        "    Nom temporaire = " + folder.at("b3.temp"), "    Nouveau nom    = " + folder.at("b3"),
        "*** 1 fichier garde son nom : le nouveau nom b3 est déjà pris." };
    EXPECT_EQ(log.lines, expected);
    // Entry 3's file is back as a3 next to the outside b3. Attempted entries carry b names, the
    // rest keep a names.
    Names after = { "a3", "b3" };
    for (int i = 0; i < 20; ++i) {
        if (i != 3)
            after.insert((i < 12 ? "b" : "a") + std::to_string(i));
    }
    EXPECT_EQ(folder.names(), after);
    EXPECT_EQ(folder.read("b3"), "outside");
    EXPECT_EQ(folder.read("b11"), "a11");
    // Phase one reports at done 0 to 12, thirteen calls. Phase two reports once per attempted
    // entry, done 0 to 11.
    EXPECT_EQ(progress.calls.size(), 13u + 12u);
    EXPECT_EQ(progress.calls.back(), (StoppingProgress::Call { BatchPhase::Two, 11, 12 }));
}

TEST(RunBatch, InterruptionGivesBackTheEntriesThatWaitOnFilesNotAttempted)
{
    // Entries 0 to 4 take names of their own; 5 to 9 shift a series up by one. Stopped after 8 entries,
    // entry 7 wants the name of entry 8, not attempted, so it goes back; then 6 wants 7's and 5 wants 6's.
    const TempFolder folder;
    std::vector<BatchEntry> entries;
    for (int i = 0; i < 5; ++i) {
        folder.write("a" + std::to_string(i), "a" + std::to_string(i));
        entries.push_back({ folder.at("a" + std::to_string(i)), folder.at("b" + std::to_string(i) + ".temp"),
            folder.at("b" + std::to_string(i)) });
    }
    for (int i = 5; i < 10; ++i) {
        const std::string to = "c" + std::to_string(i + 1);
        folder.write("c" + std::to_string(i), "c" + std::to_string(i));
        entries.push_back({ folder.at("c" + std::to_string(i)), folder.at(to + ".temp"), folder.at(to) });
    }
    LineLog log;
    // Stops at done 8, so entries 0 to 7 are attempted.
    StoppingProgress progress(8, 1);

    const auto run = kalvisto::runBatch(EntryListBatch(std::move(entries)), log, kalvisto::kPatternPhaseOne,
        kalvisto::kPatternPhaseTwo, progress);

    EXPECT_TRUE(run.interrupted);
    EXPECT_EQ(run.kept, 5u);
    // Giving a file its name back is not a failure: nothing is logged.
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names(), (Names { "b0", "b1", "b2", "b3", "b4", "c5", "c6", "c7", "c8", "c9" }));
    for (int i = 5; i < 10; ++i)
        EXPECT_EQ(folder.read("c" + std::to_string(i)), "c" + std::to_string(i));
    // Three names given back, then the five entries kept.
    EXPECT_EQ(progress.calls.size(), 9u + 3u + 5u);
    // Phase two's total is the eight entries attempted, and its last report is done 7. The
    // give-backs count among its steps.
    EXPECT_EQ(progress.calls.back(), (StoppingProgress::Call { BatchPhase::Two, 7, 8 }));
}

TEST(RunBatch, InterruptionFinishesASwapWhoseTwoEntriesWereAttempted)
{
    // Each entry of the swap waits on the other's file, and both were attempted: nothing stands in the way.
    const TempFolder folder;
    folder.write("A.jpg", "was A");
    folder.write("B.jpg", "was B");
    folder.write("c.jpg", "was c");
    LineLog log;
    // Stopped after two entries: both halves of the swap are attempted, and c.jpg is not.
    StoppingProgress progress(2, 1);
    const EntryListBatch batch({ entryIn(folder, "A.jpg", "B.jpg.temp", "B.jpg"),
        entryIn(folder, "B.jpg", "A.jpg.temp", "A.jpg"), entryIn(folder, "c.jpg", "d.jpg.temp", "d.jpg") });

    const auto run
        = kalvisto::runBatch(batch, log, kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo, progress);

    EXPECT_TRUE(run.interrupted);
    EXPECT_EQ(run.kept, 2u);
    EXPECT_EQ(run.givenBack, 0u);
    EXPECT_EQ(log.lines, Lines {});
    // c.jpg keeps its name and no d.jpg.temp appears, since that entry was never attempted.
    EXPECT_EQ(folder.names(), (Names { "A.jpg", "B.jpg", "c.jpg" }));
    EXPECT_EQ(folder.read("A.jpg"), "was B");
    EXPECT_EQ(folder.read("B.jpg"), "was A");
}

// Another program takes every new name between the two phases.
class NamesTakenBetweenThePhases final : public kalvisto::BatchProgress {
public:
    NamesTakenBetweenThePhases(const TempFolder& folder, std::vector<std::string> names)
        : folder_(folder)
        , names_(std::move(names))
    {
    }
    // Never stops the run. It exists only to act between the phases.
    bool carryOn(BatchPhase, std::uint64_t, std::uint64_t) override { return true; }
    // Runs when runBatch reports the end of phase one. It writes every listed name as a file, so
    // phase two finds all final names held.
    void phaseOneOver(std::uint64_t, std::uint64_t, const kalvisto::EntryRuns&) override
    {
        for (const std::string& name : names_)
            folder_.write(name, "taken");
    }

private:
    // Kept by reference, so the TempFolder must outlive this object. In the test it is declared
    // before it in the same scope.
    const TempFolder& folder_;
    std::vector<std::string> names_;
};

TEST(RunBatch, FilesRefusedTheirNewNamesGetTheirOldNamesBackWhereOneOldNameIsTheOthersTemporaryName)
{
    // The first file bears a temporary name an earlier run left; the second file's phase one takes that name
    // once the first has left it. Given back in the order of phase one, the first would find its old name
    // held by the second and stay under a temporary name.
    const TempFolder folder;
    folder.write("n2.jpg.temp", "left over");
    folder.write("photo.jpg", "photo");
    LineLog log;
    NamesTakenBetweenThePhases progress(folder, { "n1.jpg", "n2.jpg" });
    // The first entry starts from n2.jpg.temp, which is the second entry's temporary name, so the
    // second can only take it after the first has moved on to n1.jpg.temp.
    const EntryListBatch batch({ entryIn(folder, "n2.jpg.temp", "n1.jpg.temp", "n1.jpg"),
        entryIn(folder, "photo.jpg", "n2.jpg.temp", "n2.jpg") });

    const auto run = kalvisto::runBatch(
        batch, log, kalvisto::kNumberingPhaseOne, kalvisto::kNumberingPhaseTwo, progress);

    EXPECT_EQ(run.renamed, 0u);
    EXPECT_EQ(run.givenBack, 2u);
    EXPECT_EQ(run.stranded, 0u);
    const auto tree = folder.tree();
    // tree() maps each name to "f:" followed by the file's content. The first file is back under
    // n2.jpg.temp and the photo under photo.jpg.
    const std::map<std::string, std::string> expected { { "n1.jpg", "f:taken" }, { "n2.jpg", "f:taken" },
        { "n2.jpg.temp", "f:left over" }, { "photo.jpg", "f:photo" } };
    EXPECT_EQ(tree, expected);
    // rfind with position 0 returns 0 only when the line starts with kStrandedLine, so this checks
    // that no log line reports a file left under a temporary name.
    for (const std::string& line : log.lines)
        EXPECT_NE(line.rfind(kalvisto::kStrandedLine, 0), 0u) << line;
}

#ifndef _WIN32
TEST(RunBatch, InterruptionSeesNamesThatTheirTextHides)
{
    // A shift by one where each current path names its file another way: through a doubled separator, or
    // through a link to the folder itself. Either way the files not attempted stand in the way of the last
    // files attempted, so none is finished and all get their names back.
    const TempFolder folder;
    // A relative target of "." makes alias lead to the folder itself, so alias/1 reaches the same
    // file as 1.
    std::filesystem::create_directory_symlink(".", folder.at("alias"));
    // Each pass writes files 1 to 5 afresh. The second pass can do so because the first removes
    // them at its end.
    for (const std::string way : { "/", "alias/" }) {
        SCOPED_TRACE(way);
        std::vector<BatchEntry> entries;
        for (int i = 1; i <= 5; ++i) {
            folder.write(std::to_string(i), std::to_string(i));
            const std::string next = std::to_string(i + 1);
            entries.push_back(
                { folder.at(way + std::to_string(i)), folder.at(next + ".temp"), folder.at(next) });
        }
        LineLog log;
        // Entries 1 to 3 are attempted. Entry 3 wants name 4, held by entry 4's file, whose
        // current path is spelled another way.
        StoppingProgress progress(3, 1);

        const auto run = kalvisto::runBatch(EntryListBatch(std::move(entries)), log,
            kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo, progress);

        EXPECT_EQ(run.kept, 0u);
        EXPECT_EQ(log.lines, Lines {});
        // alias is still listed: the run neither followed nor removed it.
        EXPECT_EQ(folder.names(), (Names { "1", "2", "3", "4", "5", "alias" }));
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(folder.read(std::to_string(i)), std::to_string(i));
            // Removed so that the next pass starts with only alias in the folder.
            std::filesystem::remove(folder.at(std::to_string(i)));
        }
    }
}
#endif

TEST(RunBatch, StopAtTheStartRenamesNothing)
{
    const TempFolder folder;
    folder.write("a", "A");
    LineLog log;
    // The very first call, at done 0, already returns false, since 0 < 0 fails. No entry is
    // attempted.
    StoppingProgress progress(0);

    const auto run = kalvisto::runBatch(EntryListBatch({ entryIn(folder, "a", "b.temp", "b") }), log,
        kalvisto::kPatternPhaseOne, kalvisto::kPatternPhaseTwo, progress);

    EXPECT_TRUE(run.interrupted);
    EXPECT_EQ(log.lines, Lines {});
    // The run counts as interrupted, yet nothing is logged and a keeps its name.
    EXPECT_EQ(folder.names(), Names { "a" });
}

} // namespace
