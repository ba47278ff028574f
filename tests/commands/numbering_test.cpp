// Page "Numérote" without the window: the checks of "Numéroter la source", the numbering of a source list
// on real files, and its undo, each as the window's button runs it.
#include "commands/numbering.h"

#include "engine/file_system.h"
#include "tests/support/stop_after.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using kalvisto::LineLog;
using kalvisto::NumeroteFields;
using kalvisto::TRegretsNumerote;
using kalvisto::testing::nativePath;
using kalvisto::testing::StopAfter;
using kalvisto::testing::TempFolder;
using Names = std::set<std::string>;
using Lines = std::vector<std::string>;
using Strings = std::vector<std::string>;

TRegretsNumerote record(
    std::string dossier, std::string debut, std::uint32_t valIni, std::uint8_t nbChi, std::string fin)
{
    return { std::move(dossier), { std::move(debut), valIni, nbChi, std::move(fin) } };
}

// Each file holds its own name, so that where every content ends up shows what was renamed to what.
void writeAll(const TempFolder& folder, const Strings& names)
{
    for (const auto& name : names)
        folder.write(name, name);
}

// "Numéroter la source" as the window presses it: what it keeps for "Défaire", nothing when it numbered
// nothing.
kalvisto::Regrets numberSource(const TRegretsNumerote& record, const Strings& source, LineLog& log,
    kalvisto::BatchProgress& progress = kalvisto::noProgress())
{
    return kalvisto::numeroter(record, source, log, progress).regrets.value_or(kalvisto::Regrets {});
}

// The old names of the files "Défaire" still has to give back, in the numbering's order.
Strings toGiveBack(const kalvisto::Regrets& regrets)
{
    Strings names;
    for (const auto& file : regrets.files)
        names.push_back(file.oldName);
    return names;
}

// "Défaire" of the numbering as the window presses it, with nothing to stop it: regrets becomes what the
// window keeps afterwards, and the source list it shows is returned.
Strings undoWhole(const TRegretsNumerote& record, kalvisto::Regrets& regrets, LineLog& log,
    const Strings& sourceBefore = {}, kalvisto::BatchProgress& progress = kalvisto::noProgress())
{
    kalvisto::NumeroteDefaireStep step
        = kalvisto::numeroteDefaire(record, regrets, sourceBefore, log, progress);
    regrets = std::move(step.regrets);
    return step.source;
}

TEST(CheckNumerote, WritesTheMessagesOfTheChecksInOrder)
{
    struct Case {
        const char* what;
        std::size_t sourceCount;
        const char* valIni;
        Lines logLines;
    };
    const std::string empty = "La source est vide.";
    const std::string notWhole = "La valeur initiale doit être un nombre entier.";
    const std::string negative = "La valeur initiale doit être supérieure ou égale à 0.";
    const Case cases[] = {
        { "valid", 3, "12", {} },
        { "zero", 1, "0", {} },
        { "largest", 1, "2147483647", {} },
        { "hexadecimal", 1, "$7FFFFFFF", {} },
        { "empty source and x", 0, "x", { empty, notWhole } },
        { "empty source, valid value", 0, "1", { empty } },
        { "empty source and -1", 0, "-1", { empty, negative } },
        { "minus one", 2, "-1", { negative } },
        { "FFFFFFFF reads as minus one", 2, "$FFFFFFFF", { negative } },
        { "most negative", 2, "-2147483648", { negative } },
        { "beyond the signed range", 2, "2147483648", { notWhole } },
        { "empty text", 2, "", { notWhole } },
        { "trailing blank", 2, "12 ", { notWhole } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto check = kalvisto::checkNumerote({ .dossier = "/photos",
            .sourceCount = c.sourceCount,
            .debut = "Im-",
            .valIni = c.valIni,
            .nbChi = 3,
            .fin = ".jpg" });
        EXPECT_EQ(check.record.has_value(), c.logLines.empty());
        EXPECT_EQ(check.logLines, c.logLines);
    }
}

TEST(CheckNumerote, RecordHoldsFolderTextsValueAndDigitCount)
{
    const auto check = kalvisto::checkNumerote({ .dossier = "/home/orlem/Images",
        .sourceCount = 2,
        .debut = " Im-",
        .valIni = "\t+012",
        .nbChi = 5,
        .fin = "*" });

    ASSERT_TRUE(check.record);
    EXPECT_EQ(check.record->Dossier, "/home/orlem/Images");
    EXPECT_EQ(check.record->Dest.Debut, " Im-");
    EXPECT_EQ(check.record->Dest.ValIni, 12u);
    EXPECT_EQ(check.record->Dest.NbChi, 5);
    EXPECT_EQ(check.record->Dest.Fin, "*");
}

TEST(NumberingBatch, EntriesOfTheNumbering)
{
    const Strings source = { "b.jpg", "a.jpg" };
    const auto plain = record("/p", "Im-", 12, 3, ".jpg");
    const auto keeping = record("/p", "", 2147483647, 3, "*");
    const auto typed = record("/p", "sub/", 1, 1, ".jpg");

    struct Case {
        const char* what;
        const TRegretsNumerote& record;
        std::uint64_t index;
        kalvisto::BatchEntry numbering;
    };
    const Case cases[] = {
        { "plain", plain, 1, { "/p/a.jpg", "/p/a.jpg.temp", "/p/Im-013.jpg" } },
        // The number grows past 2147483647 instead of wrapping.
        { "keeping the old name", keeping, 1, { "/p/a.jpg", "/p/a.jpg.temp", "/p/2147483648-a.jpg" } },
        // The temporary name stays beside the old one, whatever folder the new name points into.
        { "into a subfolder", typed, 0,
            { "/p/b.jpg", "/p/b.jpg.temp", "/p/sub" + std::string(1, kalvisto::kSeparator) + "1.jpg" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kalvisto::BatchEntry entry { std::string(100, 'x'), std::string(100, 'y'), std::string(100, 'z') };
        const kalvisto::NumberingBatch numbering(c.record, source);
        EXPECT_EQ(numbering.size(), 2u);
        numbering.entryAt(c.index, entry);
        EXPECT_EQ(entry.current, nativePath(c.numbering.current));
        EXPECT_EQ(entry.temporary, nativePath(c.numbering.temporary));
        EXPECT_EQ(entry.final, nativePath(c.numbering.final));
    }
}

TEST(ExecuteNumbering, NumbersTheSourceInItsOrder)
{
    struct Case {
        const char* what;
        Strings source;
        const char* debut;
        std::uint32_t valIni;
        std::uint8_t nbChi;
        const char* fin;
        Strings expected; // the new name of each source entry, in source order
    };
    const Case cases[] = {
        { "the help example", { "c.jpg", "a.jpg", "b.jpg" }, "Im-", 12, 3, ".jpg",
            { "Im-012.jpg", "Im-013.jpg", "Im-014.jpg" } },
        { "keeping the old names", { "Im_014.jpg", "Im_012.jpg", "Im_015.jpg" }, "", 1, 3, "*",
            { "001-Im_014.jpg", "002-Im_012.jpg", "003-Im_015.jpg" } },
        { "998 to 1000", { "x", "y", "z" }, "n", 998, 3, "", { "n998", "n999", "n1000" } },
        { "new names among the old ones", { "2.jpg", "1.jpg", "3.jpg" }, "", 1, 1, ".jpg",
            { "1.jpg", "2.jpg", "3.jpg" } },
        // An end in ".*" keeps each file's own extension: mixed ones, none, a dot inside the stem.
        { "own extensions", { "IMG_4501.CR2", "DSC_0001.JPG", "LISEZMOI", "2024.06.01 plage.JPG" },
            "Vacances-", 1, 3, ".*",
            { "Vacances-001.CR2", "Vacances-002.JPG", "Vacances-003", "Vacances-004.JPG" } },
        { "own extensions after a text", { "IMG_4501.CR2", "b.tar.gz" }, "Vacances-", 1, 3, "_nice.*",
            { "Vacances-001_nice.CR2", "Vacances-002_nice.gz" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        writeAll(folder, c.source);
        LineLog log;

        const auto regrets
            = numberSource(record(folder.path(), c.debut, c.valIni, c.nbChi, c.fin), c.source, log);

        EXPECT_EQ(regrets.names, c.source);
        // A file numbered onto its own name did not move: "Défaire" has nothing to give it back.
        Strings moved;
        for (std::size_t i = 0; i < c.source.size(); ++i) {
            if (c.source[i] != c.expected[i])
                moved.push_back(c.source[i]);
        }
        EXPECT_EQ(toGiveBack(regrets), moved);
        EXPECT_EQ(log.lines, Lines {});
        EXPECT_EQ(folder.names(), Names(c.expected.begin(), c.expected.end()));
        for (std::size_t i = 0; i < c.source.size(); ++i)
            EXPECT_EQ(folder.read(c.expected[i]), c.source[i]) << c.expected[i];
    }
}

TEST(ExecuteNumbering, ThenUndoRestoresTheNamesAndRefillsTheSource)
{
    const TempFolder folder;
    const Strings source = { "z.jpg", "a.jpg", "m.jpg" };
    writeAll(folder, source);
    folder.write("other.jpg", "other");
    const auto rec = record(folder.path(), "Im-", 1, 2, "*");
    LineLog log;
    log.appendLine("what the numbering wrote");

    auto regrets = numberSource(rec, source, log);
    EXPECT_EQ(folder.names(), (Names { "Im-01-z.jpg", "Im-02-a.jpg", "Im-03-m.jpg", "other.jpg" }));

    EXPECT_EQ(undoWhole(rec, regrets, log, { "left" }), source);

    EXPECT_EQ(log.lines, Lines { "what the numbering wrote" });
    EXPECT_EQ(folder.names(), (Names { "a.jpg", "m.jpg", "other.jpg", "z.jpg" }));
    for (const auto& name : source)
        EXPECT_EQ(folder.read(name), name);
}

TEST(ExecuteNumbering, OwnExtensionsComeBackWithTheUndo)
{
    const TempFolder folder;
    const Strings source = { "b.CR2", "a.jpg", "notes" };
    writeAll(folder, source);
    const auto rec = record(folder.path(), "", 1, 2, "-x.*");
    LineLog log;
    auto regrets = numberSource(rec, source, log);
    EXPECT_EQ(folder.names(), (Names { "01-x.CR2", "02-x.jpg", "03-x" }));
    EXPECT_EQ(undoWhole(rec, regrets, log), source);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names(), Names(source.begin(), source.end()));
}

TEST(ExecuteNumbering, NameTwiceInTheSourceIsRenamedOnceWithItsFirstNumber)
{
    const TempFolder folder;
    const Strings source = { "a.jpg", "b.jpg", "a.jpg" };
    writeAll(folder, { "a.jpg", "b.jpg" });
    const auto rec = record(folder.path(), "", 1, 3, ".jpg");
    LineLog log;

    auto regrets = numberSource(rec, source, log);

    const Lines numbering = {
        "*** Erreur: le fichier n'a pas pu être renommé.",
        "    Ancien nom    = " + folder.at("a.jpg"),
        "    Nom temporaire= " + folder.at("a.jpg.temp"),
        "*** Erreur: le fichier n'a pas pu être renommé. ",
        "    Nom temporaire= " + folder.at("a.jpg.temp"),
        "    Nouveau nom   = " + folder.at("003.jpg"),
    };
    EXPECT_EQ(log.lines, numbering);
    EXPECT_EQ(regrets.names, source);
    EXPECT_EQ(toGiveBack(regrets), (Strings { "a.jpg", "b.jpg" }));
    EXPECT_EQ(folder.names(), (Names { "001.jpg", "002.jpg" }));
    EXPECT_EQ(folder.read("001.jpg"), "a.jpg");

    // The undo puts both files back. The third place numbered nothing, so it looks for no 003.jpg: a file of
    // that name made meanwhile is no file of the numbering and must not become a.jpg.
    folder.write("003.jpg", "made meanwhile");
    const Strings shown = undoWhole(rec, regrets, log);

    EXPECT_EQ(log.lines, numbering);
    EXPECT_EQ(shown, source);
    EXPECT_EQ(folder.names(), (Names { "003.jpg", "a.jpg", "b.jpg" }));
    EXPECT_EQ(folder.read("a.jpg"), "a.jpg");
    EXPECT_EQ(folder.read("003.jpg"), "made meanwhile");
}

TEST(ExecuteNumbering, NewNameHeldOutsideTheSourceLeavesTheFileUnderItsName)
{
    const TempFolder folder;
    writeAll(folder, { "a.jpg", "b.jpg", "002.jpg" });
    LineLog log;

    const auto rec = record(folder.path(), "", 1, 3, ".jpg");
    auto regrets = numberSource(rec, { "a.jpg", "b.jpg" }, log);
    EXPECT_EQ(regrets.names, (Strings { "a.jpg", "b.jpg" }));
    EXPECT_EQ(toGiveBack(regrets), Strings { "a.jpg" });

    const Lines expected = {
        "*** Erreur: le fichier n'a pas pu être renommé. ",
        "    Nom temporaire= " + folder.at("b.jpg.temp"),
        "    Nouveau nom   = " + folder.at("002.jpg"),
        "*** 1 fichier garde son nom : le nouveau nom 002.jpg est déjà pris.",
    };
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(folder.names(), (Names { "001.jpg", "002.jpg", "b.jpg" }));
    EXPECT_EQ(folder.read("002.jpg"), "002.jpg");
    EXPECT_EQ(folder.read("b.jpg"), "b.jpg");

    // The undo gives a.jpg back and leaves the file that held 002.jpg alone: it was never b.jpg.
    (void)undoWhole(rec, regrets, log);
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(folder.names(), (Names { "002.jpg", "a.jpg", "b.jpg" }));
    EXPECT_EQ(folder.read("002.jpg"), "002.jpg");
    EXPECT_EQ(folder.read("a.jpg"), "a.jpg");
}

TEST(ExecuteNumbering, SeparatorTypedInDebutPointsIntoASubfolder)
{
    for (const char* debut : { "sub/", "sub\\" }) {
        SCOPED_TRACE(debut);
        const TempFolder folder;
        writeAll(folder, { "a.jpg", "b.jpg" });
        folder.makeFolder("sub");
        LineLog log;

        EXPECT_EQ(numberSource(record(folder.path(), debut, 1, 1, ".jpg"), { "a.jpg" }, log).names,
            Strings { "a.jpg" });
        EXPECT_EQ(log.lines, Lines {});
        EXPECT_EQ(folder.names(), (Names { "b.jpg", "sub" }));
        EXPECT_EQ(folder.read("sub/1.jpg"), "a.jpg");

        // Into a missing subfolder the file is left where it is, with its phase-two block and the reason;
        // numbered nothing, it leaves nothing for "Défaire".
        EXPECT_EQ(numberSource(record(folder.path(), "nowhere/", 1, 1, ".jpg"), { "b.jpg" }, log).names,
            Strings {});
        const Lines expected = {
            "*** Erreur: le fichier n'a pas pu être renommé. ",
            "    Nom temporaire= " + folder.at("b.jpg.temp"),
            "    Nouveau nom   = " + folder.at("nowhere/1.jpg"),
            "*** 1 fichier garde son nom : le dossier " + folder.at("nowhere") + " n'existe pas.",
        };
        EXPECT_EQ(log.lines, expected);
        EXPECT_EQ(folder.names(), (Names { "b.jpg", "sub" }));
    }
}

#ifndef _WIN32
TEST(ExecuteNumbering, BackslashInAFileNameIsNoSeparator)
{
    // "a\b.jpg" is one file; the subfolder "a" holds another file "b.jpg", which must not be touched.
    const TempFolder folder;
    folder.write("a\\b.jpg", "backslash");
    folder.write("a/b.jpg", "nested");
    const Strings source = { "a\\b.jpg" };
    LineLog log;

    const auto plain = record(folder.path(), "n", 1, 1, ".jpg");
    auto regrets = numberSource(plain, source, log);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names(), (Names { "a", "n1.jpg" }));
    EXPECT_EQ(folder.read("n1.jpg"), "backslash");
    EXPECT_EQ(folder.read("a/b.jpg"), "nested");

    (void)undoWhole(plain, regrets, log);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names(), (Names { "a", "a\\b.jpg" }));
    EXPECT_EQ(folder.read("a\\b.jpg"), "backslash");

    // Kept after the number, the old name keeps its "\" as an ordinary character too.
    const auto keeping = record(folder.path(), "", 1, 2, "*");
    regrets = numberSource(keeping, source, log);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names(), (Names { "01-a\\b.jpg", "a" }));
    EXPECT_EQ(folder.names("a"), Names { "b.jpg" });
    (void)undoWhole(keeping, regrets, log);
    EXPECT_EQ(folder.names(), (Names { "a", "a\\b.jpg" }));
}
#endif

TEST(ExecuteNumbering, InterruptedNumberingRenamesNothingAndLeavesNothingToUndo)
{
    const TempFolder folder;
    Strings source;
    // Reversed: the new numbers are names that files further down the source still hold.
    for (int i = static_cast<int>(kalvisto::kProgressStep) + 4; i >= 0; --i)
        source.push_back(std::to_string(i));
    writeAll(folder, source);
    const Names before = folder.names();
    LineLog log;
    StopAfter progress(kalvisto::kProgressStep);

    auto regrets = numberSource(record(folder.path(), "", 0, 1, ""), source, log, progress);

    EXPECT_EQ(regrets.names, Strings {});
    const Lines stopped
        = { "*** Interrompu : 0 fichier renommé, 4096 rendus à leur ancien nom, 5 non tentés (sur 4101)." };
    EXPECT_EQ(log.lines, stopped);
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(folder.read("7"), "7");

    EXPECT_EQ(undoWhole(record(folder.path(), "", 0, 1, ""), regrets, log), Strings {});
    EXPECT_EQ(log.lines, stopped);
    EXPECT_EQ(folder.names(), before);
}

TEST(ExecuteNumbering, InterruptedNumberingAndUndoKeepWhatTheyDidAndNothingMore)
{
    const TempFolder folder;
    const Strings source = { "e.jpg", "c.jpg", "a.jpg", "d.jpg", "b.jpg" };
    writeAll(folder, source);
    const auto rec = record(folder.path(), "n", 1, 2, ".jpg");
    LineLog log;

    StopAfter numbering(3, 1);
    auto regrets = numberSource(rec, source, log, numbering);

    EXPECT_EQ(regrets.names, (Strings { "e.jpg", "c.jpg", "a.jpg" }));
    EXPECT_EQ(toGiveBack(regrets), (Strings { "e.jpg", "c.jpg", "a.jpg" }));
    EXPECT_EQ(log.lines,
        Lines { "*** Interrompu : 3 fichiers renommés, 0 rendu à son ancien nom, 2 non tentés (sur 5)." });
    EXPECT_EQ(folder.names(), (Names { "b.jpg", "d.jpg", "n01.jpg", "n02.jpg", "n03.jpg" }));
    EXPECT_EQ(folder.read("n03.jpg"), "a.jpg");

    // The undo stopped after one name gives back that one only; the rest stay numbered and undoable.
    log.empty();
    StopAfter undo(1, 1);
    EXPECT_EQ(undoWhole(rec, regrets, log, { "d.jpg", "b.jpg" }, undo), (Strings { "e.jpg" }));
    EXPECT_EQ(log.lines,
        Lines { "*** Interrompu : 1 fichier renommé, 0 rendu à son ancien nom, 2 non tentés (sur 3)." });
    EXPECT_EQ(toGiveBack(regrets), (Strings { "c.jpg", "a.jpg" }));
    EXPECT_EQ(folder.names(), (Names { "b.jpg", "d.jpg", "e.jpg", "n02.jpg", "n03.jpg" }));

    log.empty();
    EXPECT_EQ(undoWhole(rec, regrets, log, { "e.jpg" }), (Strings { "e.jpg", "c.jpg", "a.jpg" }));
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names(), (Names { "a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg" }));
}

// Phase one moves "a.temp" away before "a" takes its name; the stop keeps nothing ("N1" is not reached), and
// only giving the names back last moved first frees each old name before its file needs it.
TEST(ExecuteNumbering, StoppedNumberingGivesTheNamesBackLastMovedFirst)
{
    const TempFolder folder;
    const Strings source = { "a.temp", "a", "N1" };
    writeAll(folder, source);
    LineLog log;
    StopAfter progress(2, 1);

    const auto regrets = numberSource(record(folder.path(), "N", 1, 1, ""), source, log, progress);

    EXPECT_EQ(regrets.names, Strings {});
    EXPECT_EQ(log.lines,
        Lines { "*** Interrompu : 0 fichier renommé, 2 rendus à leur ancien nom, 1 non tenté (sur 3)." });
    EXPECT_EQ(folder.names(), (Names { "N1", "a", "a.temp" }));
    for (const auto& name : source)
        EXPECT_EQ(folder.read(name), name);
}

} // namespace

namespace {

// "Numéroter la source" with "Numéroter aussi les fichiers compagnons" on: the folder's names as the folder
// list holds them.
kalvisto::NumeroteStep numberWithCompanions(
    const TRegretsNumerote& record, const Strings& source, const TempFolder& folder, LineLog& log)
{
    const std::set<std::string> listed = folder.names();
    const Strings names(listed.begin(), listed.end());
    return kalvisto::numeroter(record, source, log, kalvisto::noProgress(), &names);
}

TEST(NumberingWithCompanions, RawJpegAndSidecarsTakeTheirEntrysNumberThenComeBack)
{
    struct Case {
        const char* fin;
        Strings expected;
    };
    const Strings files { "IMG_4501.JPG", "IMG_4501.CR2", "IMG_4501.xmp", "IMG_4501.CR2.xmp",
        "IMG_4501.JPG.xmp", "IMG_4502.JPG", "DSC_0001.JPG", "DSC_0001.NEF", "notes.txt" };
    const Case cases[] = {
        { ".jpg",
            { "Vacances-001.jpg", "Vacances-001.CR2", "Vacances-001.xmp", "Vacances-001.CR2.xmp",
                "Vacances-001.JPG.xmp", "Vacances-002.jpg", "Vacances-003.jpg", "Vacances-003.NEF",
                "notes.txt" } },
        { "*",
            { "Vacances-001-IMG_4501.JPG", "Vacances-001-IMG_4501.CR2", "Vacances-001-IMG_4501.xmp",
                "Vacances-001-IMG_4501.CR2.xmp", "Vacances-001-IMG_4501.JPG.xmp", "Vacances-002-IMG_4502.JPG",
                "Vacances-003-DSC_0001.JPG", "Vacances-003-DSC_0001.NEF", "notes.txt" } },
        { ".*",
            { "Vacances-001.JPG", "Vacances-001.CR2", "Vacances-001.xmp", "Vacances-001.CR2.xmp",
                "Vacances-001.JPG.xmp", "Vacances-002.JPG", "Vacances-003.JPG", "Vacances-003.NEF",
                "notes.txt" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fin);
        const TempFolder folder;
        writeAll(folder, files);
        const auto rec = record(folder.path(), "Vacances-", 1, 3, c.fin);
        LineLog log;
        // The raw of the last pair is in the source too, after its JPEG: numbered once, as its companion.
        auto step = numberWithCompanions(
            rec, { "IMG_4501.JPG", "IMG_4502.JPG", "DSC_0001.JPG", "DSC_0001.NEF" }, folder, log);
        EXPECT_EQ(log.lines, Lines {});
        EXPECT_EQ(folder.names(), Names(c.expected.begin(), c.expected.end()));
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(folder.read(c.expected[i]), files[i]) << c.expected[i];
        ASSERT_TRUE(step.regrets);
        EXPECT_EQ(step.regrets->names, (Strings { "IMG_4501.JPG", "IMG_4502.JPG", "DSC_0001.JPG" }));
        EXPECT_EQ(step.regrets->files.size(), 8U);

        // "Défaire" gives every file its name back, and the source shows the entries that took a number.
        EXPECT_EQ(
            undoWhole(rec, *step.regrets, log), (Strings { "IMG_4501.JPG", "IMG_4502.JPG", "DSC_0001.JPG" }));
        EXPECT_EQ(log.lines, Lines {});
        EXPECT_EQ(folder.names(), Names(files.begin(), files.end()));
        for (const auto& name : files)
            EXPECT_EQ(folder.read(name), name);
        // Nothing is left to give back.
        LineLog again;
        const auto second = kalvisto::numeroteDefaire(rec, *step.regrets, {}, again);
        EXPECT_EQ(second.run.total, 0U);
        EXPECT_FALSE(second.undoLeft);
    }
}

TEST(NumberingWithCompanions, CompanionWhoseNameIsTakenStaysAndItsPictureMoves)
{
    const TempFolder folder;
    writeAll(folder, { "IMG_1.JPG", "IMG_1.CR2", "IMG_1.xmp", "V-1.CR2" });
    const auto rec = record(folder.path(), "V-", 1, 1, ".jpg");
    LineLog log;
    auto step = numberWithCompanions(rec, { "IMG_1.JPG" }, folder, log);

    EXPECT_EQ(folder.names(), (Names { "IMG_1.CR2", "V-1.CR2", "V-1.jpg", "V-1.xmp" }));
    EXPECT_EQ(folder.read("V-1.CR2"), "V-1.CR2");
    EXPECT_EQ(folder.read("IMG_1.CR2"), "IMG_1.CR2");
    const Lines expected = {
        "*** Erreur: le fichier n'a pas pu être renommé. ",
        "    Nom temporaire= " + folder.at("IMG_1.CR2.temp"),
        "    Nouveau nom   = " + folder.at("V-1.CR2"),
        "*** 1 fichier garde son nom : le nouveau nom V-1.CR2 est déjà pris.",
    };
    EXPECT_EQ(log.lines, expected);

    // The undo gives back what moved and leaves the file that held V-1.CR2 alone.
    ASSERT_TRUE(step.regrets);
    (void)undoWhole(rec, *step.regrets, log);
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(folder.names(), (Names { "IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp", "V-1.CR2" }));
    EXPECT_EQ(folder.read("V-1.CR2"), "V-1.CR2");
}

TEST(NumberingWithCompanions, LetterCaseOfTheStemIsIgnoredOnACaseSensitiveFolder)
{
    // Both names in one folder of a file system that tells letter case apart.
    const TempFolder folder;
    if (kalvisto::folderFacts(folder.path()).matching != kalvisto::NameMatching::Bytes)
        GTEST_SKIP() << "the temporary folder does not tell letter case apart";
    writeAll(folder, { "img_1.JPG", "IMG_1.cr2", "IMG_1.JPG" });
    const auto rec = record(folder.path(), "V-", 1, 1, ".*");
    LineLog log;
    (void)numberWithCompanions(rec, { "img_1.JPG", "IMG_1.JPG" }, folder, log);
    // The raw goes with the first entry and keeps its extension's case; "IMG_1.JPG", the same name but for
    // case, is a picture of its own with its own number.
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names(), (Names { "V-1.JPG", "V-1.cr2", "V-2.JPG" }));
    EXPECT_EQ(folder.read("V-1.JPG"), "img_1.JPG");
    EXPECT_EQ(folder.read("V-1.cr2"), "IMG_1.cr2");
    EXPECT_EQ(folder.read("V-2.JPG"), "IMG_1.JPG");
}

TEST(NumberingWithCompanions, WithoutTheFolderNamesNothingElseMoves)
{
    const TempFolder folder;
    writeAll(folder, { "IMG_1.JPG", "IMG_1.CR2" });
    LineLog log;
    (void)numberSource(record(folder.path(), "V-", 1, 1, ".jpg"), { "IMG_1.JPG" }, log);
    EXPECT_EQ(folder.names(), (Names { "IMG_1.CR2", "V-1.jpg" }));
}

} // namespace

namespace {

// A name in the source whose file does not exist, and which is the temporary name of an entry before it:
// once that entry's file is there, it is not this entry's file, which takes neither it nor its number.
TEST(ExecuteNumbering, NameWithNoFileAtTheTemporaryNameOfAnEntryBeforeTakesNoFile)
{
    const TempFolder folder;
    writeAll(folder, { "b.jpg" });
    LineLog log;

    (void)numberSource(record(folder.path(), "n", 1, 2, ".jpg"), { "b.jpg", "b.jpg.temp" }, log);

    EXPECT_EQ(folder.names(), (Names { "n01.jpg" }));
    EXPECT_EQ(folder.read("n01.jpg"), "b.jpg");
    // The blocks of both phases, as for any name of the source with no file.
    const std::string at = nativePath(folder.path() + "/");
    EXPECT_EQ(log.lines,
        (Lines { "*** Erreur: le fichier n'a pas pu être renommé.",
            "    Ancien nom    = " + at + "b.jpg.temp", "    Nom temporaire= " + at + "b.jpg.temp.temp",
            "*** Erreur: le fichier n'a pas pu être renommé. ",
            "    Nom temporaire= " + at + "b.jpg.temp.temp", "    Nouveau nom   = " + at + "n02.jpg" }));
}

// The same where the file is twice in the source and its first entry stays: the second, which moves, is
// the entry whose temporary name the name with no file bears.
TEST(ExecuteNumbering, NameWithNoFileAtTheTemporaryNameOfASecondEntryOfAFileTakesNoFile)
{
    const TempFolder folder;
    writeAll(folder, { "b.jpg", "n01.jpg" });
    LineLog log;

    (void)numberSource(record(folder.path(), "n", 1, 2, ".jpg"), { "b.jpg", "b.jpg", "b.jpg.temp" }, log);

    EXPECT_EQ(folder.names(), (Names { "n01.jpg", "n02.jpg" }));
    EXPECT_EQ(folder.read("n02.jpg"), "b.jpg");
    for (const auto& line : log.lines)
        EXPECT_NE(line.rfind("*** Resté sous un nom temporaire", 0), 0U) << line;
}

// A start of name typed as "/" puts a separator before each new name, which names no folder: "Défaire" still
// sees that the files swapped their names and gives them back.
TEST(ExecuteNumbering, SwapUnderASeparatorTypedBeforeTheNamesIsUndone)
{
    const TempFolder folder;
    const TRegretsNumerote numbering = record(folder.path(), "/", 1, 1, ".jpg");
    writeAll(folder, { "2.jpg", "1.jpg" });
    LineLog log;
    kalvisto::Regrets regrets = numberSource(numbering, { "2.jpg", "1.jpg" }, log);
    ASSERT_EQ(folder.read("1.jpg"), "2.jpg");

    (void)undoWhole(numbering, regrets, log);

    EXPECT_EQ(folder.read("1.jpg"), "1.jpg");
    EXPECT_EQ(folder.read("2.jpg"), "2.jpg");
    EXPECT_EQ(toGiveBack(regrets), Strings {});
}

// A numbering stopped, then carried on after another program swapped a numbered file with a name of the rest
// of the source: the press that carries on renames that file a second time. One "Défaire" gives it the name
// it had before the numbering, leaves the file it swapped with (which the numbering never moved) where it is,
// and has nothing left for a second press.
TEST(ExecuteNumbering, FileRenamedByBothPartsOfACarriedOnNumberingGoesBackOnce)
{
    const TempFolder folder;
    writeAll(folder, { "a", "b", "c" });
    const TRegretsNumerote first = record(folder.path(), "n", 1, 2, "");
    LineLog log;
    StopAfter stop(1, 1);
    kalvisto::NumeroteStep stopped = kalvisto::numeroter(first, { "a", "b", "c" }, log, stop);
    ASSERT_TRUE(stopped.carryOn && stopped.regrets);
    ASSERT_EQ(folder.names(), (Names { "n01", "b", "c" }));
    ASSERT_EQ(
        std::rename(nativePath(folder.path() + "/n01").c_str(), nativePath(folder.path() + "/x").c_str()), 0);
    ASSERT_EQ(
        std::rename(nativePath(folder.path() + "/b").c_str(), nativePath(folder.path() + "/n01").c_str()), 0);
    ASSERT_EQ(
        std::rename(nativePath(folder.path() + "/x").c_str(), nativePath(folder.path() + "/b").c_str()), 0);

    kalvisto::Regrets regrets = std::move(*stopped.regrets);
    kalvisto::NumeroteStep rest
        = kalvisto::numeroter(*stopped.carryOn, stopped.source, log, kalvisto::noProgress());
    ASSERT_TRUE(rest.regrets);
    kalvisto::carryOnRegrets(regrets, std::move(*rest.regrets));
    ASSERT_EQ(folder.names(), (Names { "n01", "n02", "n03" }));
    ASSERT_EQ(folder.read("n02"), "a");

    const kalvisto::NumeroteDefaireStep undone
        = kalvisto::numeroteDefaire(first, regrets, {}, log, kalvisto::noProgress());

    EXPECT_EQ(folder.names(), (Names { "a", "c", "n01" }));
    EXPECT_EQ(folder.read("a"), "a");
    EXPECT_EQ(folder.read("n01"), "b");
    EXPECT_FALSE(undone.undoLeft);
}

} // namespace
