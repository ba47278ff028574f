// What the commands of both pages leave behind them, on real folders where every file holds its own name:
// each file ends under its old name or its new name, no file outside a command is renamed, the log says what
// was left and why, and "Défaire" renames back exactly what its command renamed. Then what each press leaves
// for the next "Défaire" after a success, a partial failure, a stop, or nothing renamed at all.
#include "commands/batch_report.h"
#include "commands/numbering.h"
#include "commands/pattern_renaming.h"
#include "engine/batch_journal.h"
#include "tests/support/name_loss_cases.h"
#include "tests/support/other_file_system.h"
#include "tests/support/stop_after.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using kalvisto::BatchPhase;
using kalvisto::LineLog;
using kalvisto::Regrets;
using kalvisto::TCmdRen;
using kalvisto::TRegretsNumerote;
using kalvisto::testing::FolderTree;
using kalvisto::testing::NameLossCase;
using kalvisto::testing::NumeroteTyped;
using kalvisto::testing::RenommeTyped;
using kalvisto::testing::StopAfter;
using kalvisto::testing::TempFolder;
using Lines = std::vector<std::string>;
using Strings = std::vector<std::string>;

std::string numbered(const char* prefix, unsigned number, int digits, const char* suffix)
{
    char text[300];
    std::snprintf(text, sizeof text, "%s%0*u%s", prefix, digits, number, suffix);
    return text;
}

Strings series(const char* prefix, unsigned first, unsigned last, int digits, const char* suffix)
{
    Strings names;
    for (unsigned number = first; number <= last; ++number)
        names.push_back(numbered(prefix, number, digits, suffix));
    return names;
}

// The old names of files an undo gives back, in their order.
Strings oldNamesOf(const std::vector<kalvisto::RenamedFile>& files)
{
    Strings names;
    for (const auto& file : files)
        names.push_back(file.oldName);
    return names;
}

// The entries of the user's folder: not those of another program, whose contents start with "foreign" (those
// must keep their names and contents, which the cases check by their names).
FolderTree filesOf(const TempFolder& folder, bool foreign = false)
{
    FolderTree files;
    for (const auto& [name, entry] : folder.tree()) {
        if (entry.starts_with("f:foreign") == foreign)
            files[name] = entry;
    }
    return files;
}

// Does something to the folder when phase two starts, as another program might between the phases.
class BetweenThePhases final : public kalvisto::BatchProgress {
public:
    explicit BetweenThePhases(std::function<void()> act)
        : act_(std::move(act))
    {
    }
    bool carryOn(BatchPhase phase, std::uint64_t, std::uint64_t) override
    {
        if (phase == BatchPhase::Two && act_) {
            act_();
            act_ = nullptr;
        }
        return true;
    }

private:
    std::function<void()> act_;
};

// Either page's command, and its undo, the way the window runs them.
struct Command {
    std::optional<TCmdRen> renommer; // page "Renomme", with "@" for the folder in Dossier
    std::optional<TRegretsNumerote> numeroter; // page "Numérote"
    Strings source; // the source list of a numbering
};

// What running a command and then its "Défaire" did.
struct Outcome {
    Lines log;
    bool undoLeft = false; // whether "Défaire" has something to undo afterwards
};

class Page {
public:
    Page(const TempFolder& folder, Command command)
        : command_(std::move(command))
    {
        if (command_.renommer)
            command_.renommer->Dossier = folder.path();
        if (command_.numeroter)
            command_.numeroter->Dossier = folder.path();
    }

    Outcome run(kalvisto::BatchProgress& progress)
    {
        Outcome outcome;
        LineLog log;
        if (command_.renommer) {
            auto step = kalvisto::renommer(*command_.renommer, log, progress);
            renommeUndo_ = std::move(step.undo);
            outcome.undoLeft = renommeUndo_.has_value();
        } else {
            auto step = kalvisto::numeroter(*command_.numeroter, command_.source, log, progress);
            regrets_ = std::move(step.regrets);
            outcome.undoLeft = regrets_.has_value();
        }
        outcome.log = log.lines;
        return outcome;
    }

    Outcome undo()
    {
        Outcome outcome;
        LineLog log;
        if (renommeUndo_) {
            auto step = kalvisto::defaire(*renommeUndo_, log);
            if (step.undo)
                renommeUndo_ = std::move(step.undo);
            outcome.undoLeft = true;
        } else if (regrets_) {
            auto step = kalvisto::numeroteDefaire(*command_.numeroter, *regrets_, {}, log);
            regrets_ = std::move(step.regrets);
            outcome.undoLeft = step.undoLeft;
        }
        outcome.log = log.lines;
        return outcome;
    }

private:
    Command command_;
    std::optional<kalvisto::RenommeUndo> renommeUndo_;
    std::optional<Regrets> regrets_;
};

// A case's command as the window would run it from its fields.
Command commandOf(const NameLossCase& c)
{
    const auto number = [](const std::string& text) { return static_cast<std::uint32_t>(std::stoul(text)); };
    const auto digits = [](int nbChi) { return static_cast<std::uint8_t>(nbChi); };
    if (c.renomme) {
        const RenommeTyped& r = *c.renomme;
        return { TCmdRen { "", { r.debut1, number(r.valIni1), number(r.valFin1), digits(r.nbChi1), r.fin1 },
                     { r.debut2, number(r.valIni2), digits(r.nbChi2), r.fin2 } },
            std::nullopt, {} };
    }
    const NumeroteTyped& n = *c.numerote;
    return { std::nullopt, TRegretsNumerote { "", { n.debut, number(n.valIni), digits(n.nbChi), n.fin } },
        n.source };
}

TEST(EveryFileEndsUnderItsOldOrItsNewName, TheCasesOfTheFieldAndTheirUndo)
{
    for (const NameLossCase& c : kalvisto::testing::nameLossCases()) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        kalvisto::testing::layOut(folder, c);
        const FolderTree before = filesOf(folder);
        Page page(folder, commandOf(c));
        FolderTree foreign = filesOf(folder, true);
        BetweenThePhases progress([&] {
            if (c.betweenPhases)
                c.betweenPhases(folder);
            foreign = filesOf(folder, true);
        });

        const Outcome outcome = page.run(progress);

        EXPECT_EQ(outcome.log, kalvisto::testing::inFolder(folder, c.log));
        EXPECT_EQ(outcome.undoLeft, c.undo);
        // Every file not renamed is where it was; what another program made meanwhile is there too.
        EXPECT_EQ(filesOf(folder), kalvisto::testing::treeAfter(before, c));
        EXPECT_EQ(filesOf(folder, true), foreign);

        // "Défaire" brings back the folder the command started from, and touches nothing else: only a file
        // that the log named as left under its temporary name is not the undo's to rename.
        if (c.undo) {
            const Outcome undone = page.undo();
            EXPECT_EQ(undone.log, Lines {});
            // Page "Renomme" keeps the inverted command for the next "Défaire"; page "Numérote" gave all
            // back.
            EXPECT_EQ(undone.undoLeft, c.renomme.has_value());
            FolderTree start = before;
            for (const auto& [old, end] : c.ends) {
                if (end.ends_with(".temp")) {
                    start.erase(old);
                    start[end] = "f:" + old;
                }
            }
            EXPECT_EQ(filesOf(folder), start);
            EXPECT_EQ(filesOf(folder, true), foreign);
        }
    }
}

#if !defined(_WIN32)
TEST(EveryFileEndsUnderItsOldOrItsNewName, ANewNameOnAnotherFileSystem)
{
    const TempFolder folder;
    const kalvisto::testing::OtherFileSystemFolder elsewhere(folder, "shm");
    if (!elsewhere.whyNot().empty())
        GTEST_SKIP() << elsewhere.whyNot();
    folder.write("a.tif", "a.tif");
    LineLog log;

    const auto step = kalvisto::numeroter({ folder.path(), { "shm/", 1, 3, ".tif" } }, { "a.tif" }, log);

    Lines expected = kalvisto::testing::inFolder(
        folder, kalvisto::testing::numeroteBlock(true, "a.tif.temp", "shm/001.tif"));
    expected.push_back("*** 1 fichier garde son nom : le dossier " + folder.at("shm")
        + " est sur un autre système de fichiers.");
    EXPECT_EQ(log.lines, expected);
    EXPECT_FALSE(step.regrets.has_value());
    EXPECT_EQ(folder.read("a.tif"), "a.tif");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}
#endif

Strings namesIn(const TempFolder& folder)
{
    const auto names = folder.names();
    return { names.begin(), names.end() };
}

TCmdRen shift(const TempFolder& folder, const char* from, unsigned first, unsigned last, const char* to,
    unsigned destFirst)
{
    return { folder.path(), { from, first, last, 2, ".jpg" }, { to, destFirst, 2, ".jpg" } };
}

TEST(RenommerAndDefaire, DefaireRenamesBackExactlyWhatItsCommandRenamedAndTheNextOneAgain)
{
    // A gap at 3: its destination name is free after the command, and a file that takes it meanwhile is
    // none of the command's (the inversion alone would have given it the name p03.jpg).
    const TempFolder folder;
    for (const char* name : { "p01.jpg", "p02.jpg", "p04.jpg" })
        folder.write(name, name);
    LineLog log;

    const auto forward = kalvisto::renommer(shift(folder, "p", 1, 4, "q", 11), log);
    ASSERT_TRUE(forward.undo);
    EXPECT_EQ(oldNamesOf(forward.undo->files), (Strings { "p01.jpg", "p02.jpg", "p04.jpg" }));
    EXPECT_EQ(forward.undo->command.Dest.Debut, "q");
    EXPECT_EQ(namesIn(folder), (Strings { "q11.jpg", "q12.jpg", "q14.jpg" }));
    folder.write("q13.jpg", "made meanwhile");

    log.empty();
    const auto back = kalvisto::defaire(*forward.undo, log);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(namesIn(folder), (Strings { "p01.jpg", "p02.jpg", "p04.jpg", "q13.jpg" }));
    EXPECT_EQ(folder.read("q13.jpg"), "made meanwhile");
    ASSERT_TRUE(back.undo);
    // The record is the inverted command, as "Défaire" has always left it.
    EXPECT_EQ(back.undo->command.Source.Debut, "q");
    EXPECT_EQ(back.undo->command.Source.ValFin, 14u);
    EXPECT_EQ(oldNamesOf(back.undo->files), (Strings { "q11.jpg", "q12.jpg", "q14.jpg" }));

    const auto again = kalvisto::defaire(*back.undo, log);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(namesIn(folder), (Strings { "q11.jpg", "q12.jpg", "q13.jpg", "q14.jpg" }));
    EXPECT_EQ(folder.read("q14.jpg"), "p04.jpg");
    ASSERT_TRUE(again.undo);
    EXPECT_EQ(again.undo->command.Source.Debut, "p");
}

TEST(RenommerAndDefaire, APressThatRenamesNothingLeavesDefaireAsItWas)
{
    const TempFolder folder;
    for (const char* name : { "p01.jpg", "p02.jpg" })
        folder.write(name, name);
    LineLog log;
    const auto first = kalvisto::renommer(shift(folder, "p", 1, 2, "q", 1), log);
    ASSERT_TRUE(first.undo);

    // A typo: no file of the range. Nothing for "Défaire" to change: it still undoes the first command.
    EXPECT_FALSE(kalvisto::renommer(shift(folder, "x", 1, 2, "q", 5), log).undo);
    // Every file of the command taken out of the folder meanwhile: its undo renames nothing, says so, and
    // leaves the same undo.
    const TempFolder elsewhere;
    std::filesystem::rename(folder.at("q01.jpg"), elsewhere.at("q01.jpg"));
    std::filesystem::rename(folder.at("q02.jpg"), elsewhere.at("q02.jpg"));
    log.empty();
    EXPECT_FALSE(kalvisto::defaire(*first.undo, log).undo);
    EXPECT_EQ(log.lines, Lines { "*** Laissés tels quels : 2 fichiers qui ne sont plus dans le dossier." });
    std::filesystem::rename(elsewhere.at("q01.jpg"), folder.at("q01.jpg"));
    std::filesystem::rename(elsewhere.at("q02.jpg"), folder.at("q02.jpg"));

    log.empty();
    EXPECT_TRUE(kalvisto::defaire(*first.undo, log).undo);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(namesIn(folder), (Strings { "p01.jpg", "p02.jpg" }));
}

// Ten files s01.jpg..s10.jpg laid in folder, each holding its own name, then "Renommer" of them to the
// names to + number from destFirst, stopped once phase one has come to stopAfter of them: its log is the
// line that says what the stop did, and nothing else.
kalvisto::RenommeStep renommerStopped(const TempFolder& folder, const char* to, unsigned destFirst,
    std::uint64_t stopAfter, const std::string& stopLine)
{
    for (const auto& name : series("s", 1, 10, 2, ".jpg"))
        folder.write(name, name);
    StopAfter progress(stopAfter, 1);
    LineLog log;
    auto step = kalvisto::renommer(shift(folder, "s", 1, 10, to, destFirst), log, progress);
    EXPECT_EQ(log.lines, Lines { stopLine });
    return step;
}

TEST(RenommerAndDefaire, AStoppedCommandIsUndoneForTheNumbersItRenamed)
{
    const TempFolder folder;

    const auto forward = renommerStopped(folder, "d", 1, 4,
        "*** Interrompu : 4 fichiers renommés, 0 rendu à son ancien nom, 6 non tentés (sur 10).");

    ASSERT_TRUE(forward.undo);
    EXPECT_EQ(oldNamesOf(forward.undo->files), series("s", 1, 4, 2, ".jpg"));
    LineLog log;
    const auto back = kalvisto::defaire(*forward.undo, log);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(namesIn(folder), series("s", 1, 10, 2, ".jpg"));
    ASSERT_TRUE(back.undo);
    EXPECT_EQ(oldNamesOf(back.undo->files), series("d", 1, 4, 2, ".jpg"));
}

TEST(RenommerAndDefaire, TheUndoOfADestinationThatWrappedPast4294967295GivesTheNamesBack)
{
    const TempFolder folder;
    for (const auto& name : series("s", 1, 10, 2, ".jpg"))
        folder.write(name, name);
    LineLog log;
    const TCmdRen command { folder.path(), { "s", 1, 10, 2, ".jpg" }, { "d", 4294967290u, 1, ".jpg" } };

    const auto forward = kalvisto::renommer(command, log);
    ASSERT_TRUE(forward.undo);
    EXPECT_TRUE(folder.exists("d0.jpg"));
    EXPECT_TRUE(folder.exists("d4294967295.jpg"));

    const auto back = kalvisto::defaire(*forward.undo, log);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(namesIn(folder), series("s", 1, 10, 2, ".jpg"));
    EXPECT_EQ(folder.read("s07.jpg"), "s07.jpg");
    ASSERT_TRUE(back.undo);
    (void)kalvisto::defaire(*back.undo, log);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.read("d0.jpg"), "s07.jpg");
}

TEST(InterruptedLine, SaysHowManyWereRenamedGivenBackAndNotTried)
{
    // A shift by one stopped after six entries: each of them waits on the name of the next, so all six are
    // given back, and four were never tried.
    const TempFolder folder;

    const auto step = renommerStopped(folder, "s", 2, 6,
        "*** Interrompu : 0 fichier renommé, 6 rendus à leur ancien nom, 4 non tentés (sur 10).");

    EXPECT_FALSE(step.undo);
    EXPECT_EQ(namesIn(folder), series("s", 1, 10, 2, ".jpg"));

    kalvisto::BatchRun run;
    run.total = 1;
    run.reached = 1;
    run.renamed = 1;
    run.givenBack = 1;
    EXPECT_EQ(kalvisto::interruptedLine(run),
        "*** Interrompu : 1 fichier renommé, 1 rendu à son ancien nom, 0 non tenté (sur 1).");
}

TEST(NumeroterAndDefaire, WhatEachPressLeavesForTheNextDefaire)
{
    struct Case {
        const char* what;
        Strings files;
        std::uint64_t stopAfter; // the entries phase one comes to
        bool numbered; // whether Défaire has something to undo
        Strings regrets;
        Strings toGiveBack; // the old names of the files Défaire gives back
        Strings sourceAfter;
        std::optional<std::uint64_t> nextValIni;
    };
    const std::uint64_t never = UINT64_MAX;
    const Strings source = { "c", "a", "b" };
    const Case cases[] = {
        { "all numbered", { "a", "b", "c" }, never, true, source, source, {}, std::nullopt },
        { "one missing", { "a", "c" }, never, true, source, { "c", "a" }, {}, std::nullopt },
        { "none there", {}, never, false, {}, {}, {}, std::nullopt },
        { "stopped after two", { "a", "b", "c" }, 2, true, { "c", "a" }, { "c", "a" }, { "b" }, 12 },
        { "stopped at once", { "a", "b", "c" }, 0, false, {}, {}, source, std::nullopt },
        // Two reached, neither numbered: the undo stays as it was; the series carries on all the same.
        { "stopped after two missing", { "b" }, 2, false, {}, {}, { "b" }, 12 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        for (const auto& name : c.files)
            folder.write(name, name);
        LineLog log;
        StopAfter progress(c.stopAfter, 1);

        const auto step = kalvisto::numeroter({ folder.path(), { "n", 10, 1, "" } }, source, log, progress);

        ASSERT_EQ(step.regrets.has_value(), c.numbered);
        if (step.regrets) {
            EXPECT_EQ(step.regrets->names, c.regrets);
            EXPECT_EQ(oldNamesOf(step.regrets->files), c.toGiveBack);
        }
        EXPECT_EQ(step.source, c.sourceAfter);
        EXPECT_EQ(step.nextValIni, c.nextValIni);
        EXPECT_EQ(step.run.interrupted, c.stopAfter != never);
    }
}

// Two files a and b laid in folder, each holding its own name, numbered by record without a failure.
Regrets numberedAAndB(const TempFolder& folder, const TRegretsNumerote& record)
{
    for (const char* name : { "a", "b" })
        folder.write(name, name);
    LineLog log;
    auto step = kalvisto::numeroter(record, { "a", "b" }, log);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_TRUE(step.regrets);
    return step.regrets.value_or(Regrets {});
}

TEST(NumeroterAndDefaire, ANameThatCannotBeGivenBackStaysToUndo)
{
    const TempFolder folder;
    const TRegretsNumerote record { folder.path(), { "n", 1, 1, "" } };
    const Regrets numbered = numberedAAndB(folder, record);
    LineLog log;
    folder.write("b", "made meanwhile");

    const auto undone = kalvisto::numeroteDefaire(record, numbered, {}, log);

    // n2 cannot become b: it keeps its numbered name, untouched, and stays for a later "Défaire".
    EXPECT_EQ(log.lines,
        Lines { "*** Laissé tel quel : 1 fichier dont l'ancien nom appartient à un autre fichier." });
    EXPECT_EQ(oldNamesOf(undone.regrets.files), Strings { "b" });
    EXPECT_TRUE(undone.undoLeft);
    EXPECT_EQ(undone.source, (Strings { "a", "b" }));
    EXPECT_EQ(namesIn(folder), (Strings { "a", "b", "n2" }));

    std::filesystem::remove(folder.at("b"));
    log.empty();
    const auto again = kalvisto::numeroteDefaire(record, undone.regrets, {}, log);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_FALSE(again.undoLeft);
    EXPECT_EQ(namesIn(folder), (Strings { "a", "b" }));
    EXPECT_EQ(folder.read("b"), "b");
}

TEST(NumeroterAndDefaire, AStoppedUndoThatGaveNothingBackKeepsTheSource)
{
    const TempFolder folder;
    const TRegretsNumerote record { folder.path(), { "n", 1, 1, "" } };
    const Regrets numbered = numberedAAndB(folder, record);
    LineLog log;
    StopAfter atOnce(0, 1);

    const auto undone = kalvisto::numeroteDefaire(record, numbered, { "x" }, log, atOnce);

    EXPECT_EQ(log.lines,
        Lines { "*** Interrompu : 0 fichier renommé, 0 rendu à son ancien nom, 2 non tentés (sur 2)." });
    EXPECT_EQ(undone.source, Strings { "x" });
    EXPECT_TRUE(undone.undoLeft);
    EXPECT_EQ(undone.regrets.files, numbered.files);
    EXPECT_EQ(namesIn(folder), (Strings { "n1", "n2" }));
}

} // namespace
