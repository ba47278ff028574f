// Page "Renomme" without the window: the checks of "Renommer", the batch of a command, its execution on
// real files and the inversion that "Défaire" applies.
#include "commands/pattern_renaming.h"

#include "tests/support/stop_after.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using kalvisto::LineLog;
using kalvisto::RenommerFields;
using kalvisto::TCmdRen;
using kalvisto::testing::nativePath;
using kalvisto::testing::StopAfter;
using kalvisto::testing::TempFolder;
using Names = std::set<std::string>;
using Lines = std::vector<std::string>;

// "prefix" + number written with digits places + "suffix".
std::string numbered(const char* prefix, unsigned number, int digits, const char* suffix)
{
    // Width comes from digits through the "*" of "%0*u", padding with zeros but never cutting, so
    // numbered("thumbs_no-", 1, 3, ".jpg") gives "thumbs_no-001.jpg" and numbered("n",
    // 4294967295u, 1, "") keeps all ten digits; 64 bytes is the most the result can take before
    // snprintf cuts it.
    char text[64];
    std::snprintf(text, sizeof text, "%s%0*u%s", prefix, digits, number, suffix);
    return text;
}

// Files prefix<first..last>suffix, each holding its own number as content.
void writeSeries(const TempFolder& folder, const char* prefix, unsigned first, unsigned last, int digits,
    const char* suffix)
{
    // Both ends are included, and the content is the number without padding, which is why the
    // tests compare what they read with std::to_string(number).
    for (unsigned number = first; number <= last; ++number)
        folder.write(numbered(prefix, number, digits, suffix), std::to_string(number));
}

// A command run without a progress to stop it: every number of its range is attempted.
void renameWhole(const TCmdRen& command, LineLog& log)
{
    // Without a progress the run cannot be stopped, so total is the count of the range; kept is
    // compared with it even in the gap test, where one number has no file, so kept counts numbers
    // gone through rather than files moved.
    const kalvisto::BatchRun run = kalvisto::executePatternRenaming(command, log);
    EXPECT_FALSE(run.interrupted);
    EXPECT_EQ(run.kept, run.total);
}

// Builds the names with the same formatting as writeSeries, so a set compared with folder.names()
// matches only when every name and padding agrees.
Names series(const char* prefix, unsigned first, unsigned last, int digits, const char* suffix)
{
    Names names;
    for (unsigned number = first; number <= last; ++number)
        names.insert(numbered(prefix, number, digits, suffix));
    return names;
}

// The braces follow the members' order: a source is { Debut, ValIni, ValFin, NbChi, Fin } and a
// destination is { Debut, ValIni, NbChi, Fin }, the destination needing no end because it runs as
// long as the source.
TCmdRen command(std::string dossier, kalvisto::TCmdRenSource source, kalvisto::TCmdRenDest dest)
{
    return { std::move(dossier), std::move(source), std::move(dest) };
}

// Each case gives the fields as typed, whether a command comes out, the exact log lines and the
// text expected to be written back into each of the three number fields; an empty optional means
// checkRenommer puts no text in that field.
TEST(CheckRenommer, MarksEveryFaultyFieldAndRefuses)
{
    struct Case {
        const char* what;
        RenommerFields fields;
        bool accepted;
        Lines logLines;
        std::optional<std::string> valIni1Text;
        std::optional<std::string> valFin1Text;
        std::optional<std::string> valIni2Text;
    };
    // Expected texts, copied character for character, since the comparisons are exact.
    const std::string natural = "Un nombre entier naturel est attendu";
    const std::string below = "Est attendu un entier plus grand ou égal au nombre initial";
    const std::string illegal = "*** Erreur: données illégales. Aucune action n'a été exécutée.";
    const std::string noFolder = "Il faut d'abord définir le dossier de travail.";
    const std::string tooLong = "La plage ne doit pas dépasser 100000 numéros";
    // Only the folder and the three number texts vary from case to case; the prefixes, the
    // suffixes and the digit counts stay fixed and valid, so every refusal comes from the
    // arguments.
    const auto fields
        = [](const char* dossier, const char* valIni1, const char* valFin1, const char* valIni2) {
              return RenommerFields { .dossier = dossier,
                  .debut1 = "a",
                  .valIni1 = valIni1,
                  .valFin1 = valFin1,
                  .nbChi1 = 3,
                  .fin1 = ".jpg",
                  .debut2 = "b",
                  .valIni2 = valIni2,
                  .nbChi2 = 4,
                  .fin2 = ".jpg" };
          };
    // "invalid final" shows that a trailing space makes the text no number, while leading spaces
    // are accepted in the test after this one. "no working folder" puts its own line before the
    // common refusal line. The top range runs from 4294867296 to 4294967295, 4294967295 -
    // 4294867296 + 1 = 100000 numbers, the same length as 1 to 100000.
    const Case cases[] = {
        { "all valid", fields("/photos", "1", "106", "100"), true, {}, {}, {}, {} },
        { "one number", fields("/photos", "7", "7", "0"), true, {}, {}, {}, {} },
        { "final below initial", fields("/photos", "7", "5", "1"), false, { illegal }, {}, below, {} },
        // The final value is compared with 1, what the invalid initial value became.
        { "invalid initial", fields("/photos", "abc", "3", "1"), false, { illegal }, natural, {}, {} },
        { "invalid initial, final 0", fields("/photos", "abc", "0", "1"), false, { illegal }, natural, below,
            {} },
        { "invalid final", fields("/photos", "1", "3 ", "1"), false, { illegal }, {}, natural, {} },
        { "invalid destination", fields("/photos", "1", "3", "-1"), false, { illegal }, {}, {}, natural },
        { "no working folder", fields("", "1", "3", "1"), false, { noFolder, illegal }, {}, {}, {} },
        { "everything wrong", fields("", "x", "", "1.5"), false, { noFolder, illegal }, natural, natural,
            natural },
        // The longest range is accepted, one more number is refused; the length is only judged on a start
        // that was typed, and a range running below its start keeps its own message.
        { "longest range", fields("/photos", "1", "100000", "1"), true, {}, {}, {}, {} },
        { "longest range at the top", fields("/photos", "4294867296", "4294967295", "1"), true, {}, {}, {},
            {} },
        { "range too long", fields("/photos", "1", "100001", "1"), false, { illegal }, {}, tooLong, {} },
        { "whole 32-bit range", fields("/photos", "0", "4294967295", "1"), false, { illegal }, {}, tooLong,
            {} },
        { "too long after an invalid start", fields("/photos", "abc", "200000", "1"), false, { illegal },
            natural, {}, {} },
        { "too long and below", fields("/photos", "300000", "5", "1"), false, { illegal }, {}, below, {} },
        // A message left in a field is itself no number: the next click fails on it again.
        { "messages left in the fields", fields("/photos", natural.c_str(), below.c_str(), natural.c_str()),
            false, { illegal }, natural, natural, natural },
    };
    // SCOPED_TRACE tags each failure with the case's label, since one test walks all the cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto check = kalvisto::checkRenommer(c.fields);
        EXPECT_EQ(check.command.has_value(), c.accepted);
        EXPECT_EQ(check.logLines, c.logLines);
        EXPECT_EQ(check.valIni1Text, c.valIni1Text);
        EXPECT_EQ(check.valFin1Text, c.valFin1Text);
        EXPECT_EQ(check.valIni2Text, c.valIni2Text);
    }
}

// Debut and Fin keep their spaces as typed, while the number texts are parsed: "  $10" becomes 16,
// read as hexadecimal after the "$", and "+0020" becomes 20; 4294967295, the largest 32-bit value,
// is taken as a destination start.
TEST(CheckRenommer, AcceptedCommandHoldsTheTextsAsTypedAndTheFiveValues)
{
    const RenommerFields fields { .dossier = "/home/orlem/Images",
        .debut1 = " thumbs_no-",
        .valIni1 = "  $10",
        .valFin1 = "+0020",
        .nbChi1 = 3,
        .fin1 = ".jpg ",
        .debut2 = "no-",
        .valIni2 = "4294967295",
        .nbChi2 = 9,
        .fin2 = "_tn.jpg" };

    const auto check = kalvisto::checkRenommer(fields);

    // ASSERT rather than EXPECT: the lines below dereference the optional.
    ASSERT_TRUE(check.command);
    EXPECT_EQ(check.logLines, Lines {});
    const auto& cmd = *check.command;
    EXPECT_EQ(cmd.Dossier, "/home/orlem/Images");
    EXPECT_EQ(cmd.Source.Debut, " thumbs_no-");
    EXPECT_EQ(cmd.Source.ValIni, 16u);
    EXPECT_EQ(cmd.Source.ValFin, 20u);
    EXPECT_EQ(cmd.Source.NbChi, 3);
    EXPECT_EQ(cmd.Source.Fin, ".jpg ");
    EXPECT_EQ(cmd.Dest.Debut, "no-");
    EXPECT_EQ(cmd.Dest.ValIni, 4294967295u);
    EXPECT_EQ(cmd.Dest.NbChi, 9);
    EXPECT_EQ(cmd.Dest.Fin, "_tn.jpg");
}

// A batch is numbered by an index into the source range; the count is wider than 32 bits because 0
// to 4294967295 holds 4294967296 numbers, a range ending below its start holds none, and the
// destination number is the index added to its start modulo 2^32.
TEST(PatternBatch, EntriesTranslateTheRangeAndTheDestinationCountsIn32Bits)
{
    const TCmdRen exemple
        = command("/photos", { "thumbs_no-", 1, 106, 3, ".jpg" }, { "no-", 100, 4, "_tn.jpg" });
    const TCmdRen whole = command("/p", { "", 0, 4294967295u, 1, "" }, { "n", 5, 1, "" });
    const TCmdRen wrapping = command("/p", { "s", 10, 20, 2, ".x" }, { "d", 4294967294u, 1, ".y" });
    const TCmdRen backwards = command("/p", { "s", 3, 2, 1, "" }, { "d", 1, 1, "" });
    const TCmdRen typed = command("/p", { "a/", 1, 1, 1, "\\b" }, { "c\\", 1, 1, "/d" });

    // 106 - 1 + 1 = 106 entries.
    EXPECT_EQ(kalvisto::PatternBatch(exemple).size(), 106u);
    EXPECT_EQ(kalvisto::PatternBatch(whole).size(), 4294967296u);
    EXPECT_EQ(kalvisto::PatternBatch(wrapping).size(), 11u);
    EXPECT_EQ(kalvisto::PatternBatch(backwards).size(), 0u);

    struct Case {
        const TCmdRen& command;
        std::uint64_t index;
        kalvisto::BatchEntry expected;
    };
    // Index 105 gives source 1 + 105 = 106 and destination 100 + 105 = 205, four digits wide. For
    // "whole", 5 + 4294967295 wraps to 4, and the source number keeps its ten digits although
    // NbChi is 1. For "wrapping", index 2 gives 4294967294 + 2 = 0. For "typed", both "/" and "\\"
    // typed in Debut or Fin become path separators.
    const Case cases[] = {
        { exemple, 0,
            { "/photos/thumbs_no-001.jpg", "/photos/no-0100_tn.jpg.temp", "/photos/no-0100_tn.jpg" } },
        { exemple, 105,
            { "/photos/thumbs_no-106.jpg", "/photos/no-0205_tn.jpg.temp", "/photos/no-0205_tn.jpg" } },
        { whole, 4294967295u, { "/p/4294967295", "/p/n4.temp", "/p/n4" } },
        { wrapping, 0, { "/p/s10.x", "/p/d4294967294.y.temp", "/p/d4294967294.y" } },
        { wrapping, 1, { "/p/s11.x", "/p/d4294967295.y.temp", "/p/d4294967295.y" } },
        { wrapping, 2, { "/p/s12.x", "/p/d0.y.temp", "/p/d0.y" } },
        { typed, 0, { "/p/a/1/b", "/p/c/1/d.temp", "/p/c/1/d" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.current);
        const kalvisto::PatternBatch batch(c.command);
        // The strings are reused from entry to entry: start from a longer entry to show nothing is left over.
        kalvisto::BatchEntry entry { std::string(100, 'x'), std::string(100, 'y'), std::string(100, 'z') };
        batch.entryAt(c.index, entry);
        // The expected paths are written with "/" and go through nativePath, so the same cases
        // hold where the platform's separator differs.
        EXPECT_EQ(entry.current, nativePath(c.expected.current));
        EXPECT_EQ(entry.temporary, nativePath(c.expected.temporary));
        EXPECT_EQ(entry.final, nativePath(c.expected.final));
    }
}

// Inversion exchanges source and destination; the new end is the old destination start plus the
// length of the range less one: 100 + (106 - 1) = 205, while the new destination start is the old
// source start 1.
TEST(InvertPatternRenaming, ExchangesTheSidesAndTranslatesTheEndOfRange)
{
    TCmdRen cmd = command("/photos", { "thumbs_no-", 1, 106, 3, ".jpg" }, { "no-", 100, 4, "_tn.jpg" });

    kalvisto::invertPatternRenaming(cmd);

    EXPECT_EQ(cmd.Dossier, "/photos");
    EXPECT_EQ(cmd.Source.Debut, "no-");
    EXPECT_EQ(cmd.Source.ValIni, 100u);
    EXPECT_EQ(cmd.Source.ValFin, 205u);
    EXPECT_EQ(cmd.Source.NbChi, 4);
    EXPECT_EQ(cmd.Source.Fin, "_tn.jpg");
    EXPECT_EQ(cmd.Dest.Debut, "thumbs_no-");
    EXPECT_EQ(cmd.Dest.ValIni, 1u);
    EXPECT_EQ(cmd.Dest.NbChi, 3);
    EXPECT_EQ(cmd.Dest.Fin, ".jpg");

    // A second inversion gives back the first command, end of range included.
    kalvisto::invertPatternRenaming(cmd);
    EXPECT_EQ(cmd.Source.Debut, "thumbs_no-");
    EXPECT_EQ(cmd.Source.ValIni, 1u);
    EXPECT_EQ(cmd.Source.ValFin, 106u);
    EXPECT_EQ(cmd.Dest.ValIni, 100u);

    // Modulo 2^32, from the values before any exchange.
    TCmdRen wrapped = command("/p", { "s", 1, 10, 1, "" }, { "d", 4294967290u, 1, "" });
    // The new end is 4294967290 + (10 - 1) = 4294967299, which modulo 2^32 is 3, below the new
    // start.
    kalvisto::invertPatternRenaming(wrapped);
    EXPECT_EQ(wrapped.Source.ValIni, 4294967290u);
    EXPECT_EQ(wrapped.Source.ValFin, 3u);
    EXPECT_EQ(wrapped.Dest.ValIni, 1u);
}

// The example of page "Exemple": forward, "Défaire", "Défaire" again.
TEST(ExecutePatternRenaming, ExampleRenamesForwardBackAndForwardAgain)
{
    // The files hold their own numbers, so each one can be followed through every rename by its
    // content.
    const TempFolder folder;
    writeSeries(folder, "thumbs_no-", 1, 106, 3, ".jpg");
    const auto check = kalvisto::checkRenommer({ .dossier = folder.path(),
        .debut1 = "thumbs_no-",
        .valIni1 = "1",
        .valFin1 = "106",
        .nbChi1 = 3,
        .fin1 = ".jpg",
        .debut2 = "no-",
        .valIni2 = "100",
        .nbChi2 = 4,
        .fin2 = "_tn.jpg" });
    ASSERT_TRUE(check.command);
    LineLog log;

    // As the window's buttons run them: "Renommer", then "Défaire" twice, each undoing the press before.
    const auto forward = kalvisto::renommer(*check.command, log);
    EXPECT_EQ(forward.run.kept, 106u);
    EXPECT_EQ(log.lines, Lines {});
    // Every source number n becomes n + 99: 1 becomes 0100 and 106 becomes 0205, each four digits
    // wide.
    EXPECT_EQ(folder.names(), series("no-", 100, 205, 4, "_tn.jpg"));
    EXPECT_EQ(folder.read("no-0100_tn.jpg"), "1");
    EXPECT_EQ(folder.read("no-0205_tn.jpg"), "106");
    ASSERT_TRUE(forward.undo);

    const auto back = kalvisto::defaire(*forward.undo, log);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names(), series("thumbs_no-", 1, 106, 3, ".jpg"));
    // The file back under thumbs_no-042.jpg still holds "42": the file itself went back, not only
    // its name.
    EXPECT_EQ(folder.read("thumbs_no-042.jpg"), "42");
    ASSERT_TRUE(back.undo);

    (void)kalvisto::defaire(*back.undo, log);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names(), series("no-", 100, 205, 4, "_tn.jpg"));
    // 42 + 99 = 141: the second "Défaire" redoes the first rename.
    EXPECT_EQ(folder.read("no-0141_tn.jpg"), "42");
}

TEST(ExecutePatternRenaming, ShiftByOneSucceedsAlthoughTheNewNamesWereInUse)
{
    const TempFolder folder;
    writeSeries(folder, "img-", 1, 106, 3, ".jpg");
    LineLog log;

    // Every new name but img-107 is held by a file of the range when the run begins, so the run
    // only succeeds by moving all the files to the temporary names before giving any of them its
    // final name.
    renameWhole(command(folder.path(), { "img-", 1, 106, 3, ".jpg" }, { "img-", 2, 3, ".jpg" }), log);

    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names(), series("img-", 2, 107, 3, ".jpg"));
    // Each number comes out one higher: img-002 holds "1" and img-107 holds "106".
    for (unsigned number = 1; number <= 106; ++number)
        EXPECT_EQ(folder.read(numbered("img-", number + 1, 3, ".jpg")), std::to_string(number));
}

TEST(ExecutePatternRenaming, GapGivesItsTwoBlocksAndMovesToTheNewNumbering)
{
    const TempFolder folder;
    writeSeries(folder, "p", 1, 2, 2, ".jpg");
    writeSeries(folder, "p", 4, 5, 2, ".jpg");
    folder.write("p06.jpg", "outside the range");
    LineLog log;

    // p03 is missing, so each phase logs a block for number 3: old name to temporary name, then
    // temporary name to new name; the first message keeps its trailing space in the comparison.
    renameWhole(command(folder.path(), { "p", 1, 5, 2, ".jpg" }, { "q", 11, 3, ".png" }), log);

    const Lines expected = {
        "*** Erreur: le fichier n'a pas pu être renommé. ",
        "    Ancien nom    = " + folder.at("p03.jpg"),
        "    Nom temporaire= " + folder.at("q013.png.temp"),
        "*** Erreur: le fichier n'a pas pu être renommé.",
        "    Nom temporaire = " + folder.at("q013.png.temp"),
        "    Nouveau nom    = " + folder.at("q013.png"),
    };
    EXPECT_EQ(log.lines, expected);
    // The destination number is the source number plus 10: p01 becomes q011 and p05 becomes q015.
    // p06.jpg, beyond the range end of 5, is not touched.
    EXPECT_EQ(folder.names(), (Names { "p06.jpg", "q011.png", "q012.png", "q014.png", "q015.png" }));
    EXPECT_EQ(folder.read("q014.png"), "4");
    EXPECT_EQ(folder.read("p06.jpg"), "outside the range");
}

TEST(ExecutePatternRenaming, EqualInitialAndFinalRenameExactlyOneFile)
{
    const TempFolder folder;
    writeSeries(folder, "p", 1, 3, 1, ".jpg");
    LineLog log;

    // A range whose two ends are 2 gives exactly one entry: p2 becomes x9, and p1 and p3 stay.
    renameWhole(command(folder.path(), { "p", 2, 2, 1, ".jpg" }, { "x", 9, 1, ".jpg" }), log);

    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names(), (Names { "p1.jpg", "p3.jpg", "x9.jpg" }));
    EXPECT_EQ(folder.read("x9.jpg"), "2");
}

TEST(ExecutePatternRenaming, FinalNameHeldOutsideTheRangeKeepsTheWholeShiftInPlace)
{
    // p3 cannot become p4, so p3 keeps its name, so p2 cannot become p3, and so on down the chain.
    const TempFolder folder;
    writeSeries(folder, "p", 1, 3, 1, ".jpg");
    folder.write("p4.jpg", "outsider");
    LineLog log;

    // Called without renameWhole: the run's renamed and leftInPlace counts are checked instead of
    // kept.
    const auto run = kalvisto::executePatternRenaming(
        command(folder.path(), { "p", 1, 3, 1, ".jpg" }, { "p", 2, 1, ".jpg" }), log);

    // One block of phase two for each new name p2, p3 and p4, in that order, then one line giving
    // the count of files kept and the name that blocked them.
    Lines expected;
    for (const char* name : { "p2.jpg", "p3.jpg", "p4.jpg" }) {
        expected.push_back("*** Erreur: le fichier n'a pas pu être renommé.");
        expected.push_back("    Nom temporaire = " + folder.at(name) + ".temp");
        expected.push_back("    Nouveau nom    = " + folder.at(name));
    }
    expected.push_back("*** 3 fichiers gardent leur nom : le nouveau nom p4.jpg est déjà pris.");
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(folder.names(), (Names { "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg" }));
    EXPECT_EQ(folder.read("p4.jpg"), "outsider");
    EXPECT_EQ(folder.read("p3.jpg"), "3");
    // Nothing is renamed and all three files end where they began, the range's files under their
    // old names.
    EXPECT_EQ(run.renamed, 0u);
    EXPECT_EQ(run.leftInPlace, 3u);
}

// The inverted command alone: its range wraps and ends below its start, so it names no file. "Défaire" gives
// these names back all the same, by the numbers its command renamed (see undo_policy_test.cpp).
TEST(ExecutePatternRenaming, WrapOfTheDestinationCounterAndItsBareInversionThatRenamesNothing)
{
    const TempFolder folder;
    writeSeries(folder, "s", 1, 10, 2, ".jpg");
    // Ten source numbers from a start six below 2^32: s07 gets 4294967290 + 6 = 4294967296, which
    // wraps to 0, so d0.jpg must hold "7".
    TCmdRen cmd = command(folder.path(), { "s", 1, 10, 2, ".jpg" }, { "d", 4294967290u, 1, ".jpg" });
    LineLog log;

    renameWhole(cmd, log);

    EXPECT_EQ(log.lines, Lines {});
    const Names forward = { "d4294967290.jpg", "d4294967291.jpg", "d4294967292.jpg", "d4294967293.jpg",
        "d4294967294.jpg", "d4294967295.jpg", "d0.jpg", "d1.jpg", "d2.jpg", "d3.jpg" };
    EXPECT_EQ(folder.names(), forward);
    EXPECT_EQ(folder.read("d0.jpg"), "7");

    // After inversion the source runs from 4294967290 to 4294967290 + 9 modulo 2^32 = 3, an end
    // below the start, so the batch holds no entry and the run leaves every file as it is, without
    // any log line.
    kalvisto::invertPatternRenaming(cmd);
    const auto run = kalvisto::executePatternRenaming(cmd, log);

    EXPECT_EQ(run.kept, 0u);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names(), forward);
}

TEST(ExecutePatternRenaming, SeparatorTypedInDebutPointsIntoASubfolder)
{
    struct Case {
        const char* debut;
        bool subfolderExists;
    };
    // Both separators are tried, each with the subfolder present and absent, to show that the two
    // behave alike.
    const Case cases[] = { { "sub/", true }, { "sub\\", true }, { "sub/", false }, { "sub\\", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.debut << (c.subfolderExists ? " existing" : " missing"));
        const TempFolder folder;
        folder.write("p1.jpg", "one");
        if (c.subfolderExists)
            folder.makeFolder("sub");
        LineLog log;

        // Debut "sub/" with two digits and 5 puts the new name at sub/05.jpg, one level down.
        renameWhole(command(folder.path(), { "p", 1, 1, 1, ".jpg" }, { c.debut, 5, 2, ".jpg" }), log);

        if (c.subfolderExists) {
            EXPECT_EQ(log.lines, Lines {});
            // The listing shows only the subfolder's name, so p1.jpg has left the working folder.
            EXPECT_EQ(folder.names(), Names { "sub" });
            EXPECT_EQ(folder.read("sub/05.jpg"), "one");
        } else {
            // Seen before phase one: the file stays, with its phase-two block and the reason.
            const Lines expected = {
                "*** Erreur: le fichier n'a pas pu être renommé.",
                "    Nom temporaire = " + folder.at("sub/05.jpg.temp"),
                "    Nouveau nom    = " + folder.at("sub/05.jpg"),
                "*** 1 fichier garde son nom : le dossier " + folder.at("sub") + " n'existe pas.",
            };
            EXPECT_EQ(log.lines, expected);
            EXPECT_EQ(folder.names(), Names { "p1.jpg" });
        }
    }
}

#ifndef _WIN32
// Built only where a backslash may appear inside a file name; unlike one typed in Debut, a
// backslash in the working folder's own path stays part of the folder's name.
TEST(ExecutePatternRenaming, WorkingFolderWhosePathHoldsABackslash)
{
    // "we\ird" is one folder; "we/ird" is another, which must not be touched.
    const TempFolder folder;
    folder.write("we\\ird/p1.jpg", "backslash");
    folder.write("we/ird/p1.jpg", "nested");
    LineLog log;

    renameWhole(command(folder.at("we\\ird"), { "p", 1, 1, 1, ".jpg" }, { "q", 1, 1, ".jpg" }), log);

    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names("we\\ird"), Names { "q1.jpg" });
    EXPECT_EQ(folder.read("we\\ird/q1.jpg"), "backslash");
    // The nested folder we/ird still holds its p1.jpg: the backslash was not read as a separator.
    EXPECT_EQ(folder.names("we/ird"), Names { "p1.jpg" });
}
#endif

TEST(ExecutePatternRenaming, InterruptedBatchLeavesEveryFileAsItWas)
{
    const TempFolder folder;
    // Five files more than kProgressStep, so that the stop set at kProgressStep comes with numbers
    // of the range still to do.
    const unsigned count = kalvisto::kProgressStep + 5;
    writeSeries(folder, "s", 1, count, 5, "");
    const Names before = folder.names();
    LineLog log;
    StopAfter progress(kalvisto::kProgressStep);

    // The new names overlap the old ones, the case where stopping half-way is hardest.
    const auto run = kalvisto::executePatternRenaming(
        command(folder.path(), { "s", 1, count, 5, "" }, { "s", 3, 5, "" }), log, progress);

    // The test expects that the stop leaves kept at 0 and every name and content as before,
    // including the first file and the last one.
    EXPECT_TRUE(run.interrupted);
    EXPECT_EQ(run.kept, 0u);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(folder.read("s00001"), "1");
    EXPECT_EQ(folder.read(numbered("s", count, 5, "")), std::to_string(count));
}

TEST(ExecutePatternRenaming, InterruptedBatchFinishesTheNumbersAttempted)
{
    const TempFolder folder;
    writeSeries(folder, "s", 1, 10, 2, ".jpg");
    LineLog log;
    // Here the test expects four numbers kept: those four reach their final names, and the
    // remaining six keep their old ones.
    StopAfter progress(4, 1);

    const auto run = kalvisto::executePatternRenaming(
        command(folder.path(), { "s", 1, 10, 2, ".jpg" }, { "d", 100, 3, ".jpg" }), log, progress);

    EXPECT_TRUE(run.interrupted);
    EXPECT_EQ(run.total, 10u);
    // total is the whole range of 10 even though the run stopped early.
    EXPECT_EQ(run.kept, 4u);
    EXPECT_EQ(log.lines, Lines {});
    EXPECT_EQ(folder.names(),
        (Names { "d100.jpg", "d101.jpg", "d102.jpg", "d103.jpg", "s05.jpg", "s06.jpg", "s07.jpg", "s08.jpg",
            "s09.jpg", "s10.jpg" }));
    // d103 is source number 4, 100 + 3, and holds "4".
    EXPECT_EQ(folder.read("d103.jpg"), "4");
}

} // namespace

namespace {

// A range renamed onto itself moves no file, even where a doubled separator makes the two paths' texts
// differ: "Défaire", which follows each file wherever it goes, must not take it back from where another
// program put it since.
TEST(Renommer, RangeRenamedOntoItselfLeavesNothingForDefaire)
{
    // "/p" joins the working folder with a doubled separator, so the two paths' texts differ while
    // naming the same file; both spellings must come out alike.
    for (const char* debut : { "p", "/p" }) {
        SCOPED_TRACE(debut);
        const TempFolder folder;
        writeSeries(folder, "p", 1, 2, 1, ".jpg");
        LineLog log;

        const kalvisto::RenommeStep step
            = kalvisto::renommer(command(folder.path(), { "p", 1, 2, 1, ".jpg" }, { debut, 1, 1, ".jpg" }),
                log, kalvisto::noProgress());

        // renamed counts the two numbers even though neither file moved, while no undo command is
        // produced.
        EXPECT_EQ(step.run.renamed, 2U);
        EXPECT_FALSE(step.undo.has_value());
        EXPECT_EQ(folder.names(), (Names { "p1.jpg", "p2.jpg" }));
    }
}

// A file another program gave back its old name in a subfolder, which the folder's listing does not see into:
// a "Défaire" stopped before its first rename still counts it as back, so that the next press can take it the
// other way again.
TEST(Renommer, FileBackUnderItsOldNameInASubfolderStaysForTheNextDefaire)
{
    const TempFolder folder;
    folder.makeFolder("sub");
    writeSeries(folder, "sub/x", 1, 2, 1, "");
    LineLog log;
    // Debut "sub/x" takes the source files from the subfolder and gives them names y1 and y2 in
    // the working folder.
    const kalvisto::RenommeStep renamed = kalvisto::renommer(
        command(folder.path(), { "sub/x", 1, 2, 1, "" }, { "y", 1, 1, "" }), log, kalvisto::noProgress());
    ASSERT_TRUE(renamed.undo.has_value());
    // Another program's move, done outside renommer: y1 goes back to sub/x1, its old name.
    ASSERT_EQ(
        std::rename(nativePath(folder.path() + "/y1").c_str(), nativePath(folder.path() + "/sub/x1").c_str()),
        0);

    StopAfter stop(0, 1);
    // The stop given to defaire is expected to end it before its first rename; the undo it returns
    // must still hold the one file already under its old name, sub/x1.
    const kalvisto::RenommeStep undone = kalvisto::defaire(*renamed.undo, log, stop);

    ASSERT_TRUE(undone.undo.has_value());
    EXPECT_EQ(undone.undo->files.size(), 1U);
    // The file read back at sub/x1 is the one the outside move put there, with its content "1".
    EXPECT_EQ(folder.read("sub/x1"), "1");
}

} // namespace
