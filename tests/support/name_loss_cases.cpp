/*
 * Builds, once, a table of renaming and numbering cases, plus the helpers that turn one case into
 * a folder, expected log lines and an expected tree. Each case gives the files and folders to
 * create, one typed command, two lists of old-to-new name pairs, the expected error lines with '@'
 * before each name, a letter string and a summary line, and two cases also give a step to run
 * between the phases. layOut writes each file with its own name as its content. That lets
 * treeAfter and misplacedFile recognise a file by its content, whatever it is called later.
 * inFolder replaces each '@' name with that name's path in the folder, because the expected lines
 * are written with bare names.
 */
#include "tests/support/name_loss_cases.h"

#include "engine/batch_journal.h"

#include <cstdio>

namespace kalvisto::testing {

namespace {

// Every block built below begins with this line or with kHeaderBlank; which one depends on the
// command and the phase.
const std::string kHeader = "*** Erreur: le fichier n'a pas pu être renommé.";
// Phase one of "Renomme" and phase two of "Numérote" end their first line with a blank.
const std::string kHeaderBlank = kHeader + " ";

// Makes one name per number from first to last inclusive, padding the number with zeros to four
// digits: numberedNames("DSC_", 1, 3, ".tif") gives DSC_0001.tif, DSC_0002.tif and DSC_0003.tif.
// If first is greater than last, the list is empty.
std::vector<std::string> numberedNames(const char* prefix, int first, int last, const char* suffix)
{
    std::vector<std::string> names;
    for (int number = first; number <= last; ++number) {
        char name[64];
        // snprintf cuts any result longer than 63 bytes rather than writing past name; numbers of
        // five digits or more print in full, without padding.
        std::snprintf(name, sizeof name, "%s%04d%s", prefix, number, suffix);
        names.emplace_back(name);
    }
    return names;
}

std::vector<NameLossCase> makeCases()
{
    // img(1, 20) is IMG_0001.tif to IMG_0020.tif, and img(1, 5) stops at IMG_0005.tif, the photo
    // the shift case runs into.
    const auto img = [](int first, int last) { return numberedNames("IMG_", first, last, ".tif"); };
    // dsc is used both as the files laid out and as the Numerote source list, so every source
    // entry exists.
    const auto dsc = numberedNames("DSC_", 1, 3, ".tif");
    // 246 bytes plus ".tif" make 250; adding ".temp" gives a 255-byte temporary name.
    const std::string long250 = std::string(246, 'x') + ".tif";
    // 300 bytes; numbering from 1 with width 1 and no suffix appends "1", giving the 301-byte new
    // name that the case expects to be refused.
    const std::string n300(300, 'n');
    // abc and five also serve as both the laid-out files and the source or range, so any missing
    // entry in those cases is a name the case itself adds.
    const std::vector<std::string> abc { "a.jpg", "b.jpg", "c.jpg" };
    const std::vector<std::string> five { "p1", "p2", "p3", "p4", "p5" };
    // Every case sets exactly one of the two typed commands and leaves the other as std::nullopt.
    // In each case the flag after the log lines is true exactly when the second list of pairs is
    // non-empty. The letter string has one letter per source entry or per number of the range, for
    // example "MMNMM" for p1 to p5 with p3 missing. It is empty in the two cases that run a step
    // between the phases.
    return {
        // Three digits where the files have four: none of the command's files is there (six blocks and the
        // line that counts them), and the files that bear the new names are none of the command's either.
        { "a typo, then Défaire", img(1, 20), {},
            RenommeTyped { "IMG_", "1", "3", 3, ".tif", "IMG_", "11", 4, ".tif" }, std::nullopt, {}, {},
            joined({ renommeBlock(false, "IMG_001.tif", "IMG_0011.tif.temp"),
                renommeBlock(false, "IMG_002.tif", "IMG_0012.tif.temp"),
                renommeBlock(false, "IMG_003.tif", "IMG_0013.tif.temp"),
                renommeBlock(true, "IMG_0011.tif.temp", "IMG_0011.tif"),
                renommeBlock(true, "IMG_0012.tif.temp", "IMG_0012.tif"),
                renommeBlock(true, "IMG_0013.tif.temp", "IMG_0013.tif"),
                { "*** 3 numéros de la plage n'ont pas de fichier dans le dossier." } }),
            false, "NNN", "0 fichier sera renommé, 3 numéros sans fichier." },
        // IMG_0005 belongs to no command: photo 4 cannot take its name, so photo 3 cannot take photo 4's,
        // and the whole shift stays.
        { "a shift against a photo outside the series", img(1, 5), {},
            RenommeTyped { "IMG_", "1", "4", 4, ".tif", "IMG_", "2", 4, ".tif" }, std::nullopt,
            { { "IMG_0001.tif", "IMG_0002.tif" }, { "IMG_0002.tif", "IMG_0003.tif" },
                { "IMG_0003.tif", "IMG_0004.tif" }, { "IMG_0004.tif", "IMG_0005.tif" } },
            {},
            joined({ renommeBlock(true, "IMG_0002.tif.temp", "IMG_0002.tif"),
                renommeBlock(true, "IMG_0003.tif.temp", "IMG_0003.tif"),
                renommeBlock(true, "IMG_0004.tif.temp", "IMG_0004.tif"),
                renommeBlock(true, "IMG_0005.tif.temp", "IMG_0005.tif"),
                { "*** 4 fichiers gardent leur nom : le nouveau nom IMG_0005.tif est déjà pris." } }),
            false, "WWWT",
            "0 fichier sera renommé, 4 fichiers gardent leur nom (1 nouveau nom déjà pris, 3 en attente d'un "
            "fichier qui garde son nom)." },
        // Another program's a.tif.temp keeps its name and its content; a.tif keeps its own.
        { "another program's .temp file", { "a.tif", "a.tif.temp", "b.tif" }, {}, std::nullopt,
            NumeroteTyped { "", "1", 3, ".tif", { "a.tif", "b.tif" } },
            { { "a.tif", "001.tif" }, { "b.tif", "002.tif" } }, { { "b.tif", "002.tif" } },
            joined({ numeroteBlock(false, "a.tif", "a.tif.temp"),
                numeroteBlock(true, "a.tif.temp", "001.tif") }),
            true, "PM",
            "Source : 2 fichiers. 1 fichier sera renommé, 1 fichier garde son nom (1 nom temporaire déjà "
            "pris)." },
        // The first file cannot take its temporary name, so it keeps its name, and so does the file that
        // wants it, and the next one: no file is left under a temporary name.
        { "another program's .temp file in the middle of a shift",
            { "s1.tif.temp", "s2.tif", "s3.tif", "s4.tif" }, {},
            RenommeTyped { "s", "2", "4", 1, ".tif", "s", "1", 1, ".tif" }, std::nullopt,
            { { "s2.tif", "s1.tif" }, { "s3.tif", "s2.tif" }, { "s4.tif", "s3.tif" } }, {},
            joined(
                { renommeBlock(false, "s2.tif", "s1.tif.temp"), renommeBlock(true, "s1.tif.temp", "s1.tif"),
                    renommeBlock(true, "s2.tif.temp", "s2.tif"), renommeBlock(true, "s3.tif.temp", "s3.tif"),
                    { "*** 2 fichiers gardent leur nom : le nouveau nom s2.tif est déjà pris." } }),
            false, "PWW",
            "0 fichier sera renommé, 3 fichiers gardent leur nom (2 en attente d'un fichier qui garde son "
            "nom, 1 "
            "nom temporaire déjà pris)." },
        { "a subfolder that does not exist", dsc, {}, std::nullopt,
            NumeroteTyped { "Vacances/Nice_", "1", 3, ".tif", dsc },
            { { "DSC_0001.tif", "Vacances/Nice_001.tif" }, { "DSC_0002.tif", "Vacances/Nice_002.tif" },
                { "DSC_0003.tif", "Vacances/Nice_003.tif" } },
            {},
            joined({ numeroteBlock(true, "DSC_0001.tif.temp", "Vacances/Nice_001.tif"),
                numeroteBlock(true, "DSC_0002.tif.temp", "Vacances/Nice_002.tif"),
                numeroteBlock(true, "DSC_0003.tif.temp", "Vacances/Nice_003.tif"),
                { "*** 3 fichiers gardent leur nom : le dossier @Vacances n'existe pas." } }),
            false, "FFF",
            "Source : 3 fichiers. 0 fichier sera renommé, 3 fichiers gardent leur nom (3 dossier "
            "inexistant)." },
        { "a new name held by a folder outside the source", { "a.tif", "b.tif" }, { "001.tif" }, std::nullopt,
            NumeroteTyped { "", "1", 3, ".tif", { "a.tif", "b.tif" } },
            { { "a.tif", "001.tif" }, { "b.tif", "002.tif" } }, { { "b.tif", "002.tif" } },
            joined({ numeroteBlock(true, "a.tif.temp", "001.tif"),
                { "*** 1 fichier garde son nom : le nouveau nom 001.tif est déjà pris." } }),
            true, "TM",
            "Source : 2 fichiers. 1 fichier sera renommé, 1 fichier garde son nom (1 nouveau nom déjà "
            "pris)." },
        { "a new name held by a folder outside the series", { "p1.jpg", "p2.jpg", "p3.jpg" }, { "q2.jpg" },
            RenommeTyped { "p", "1", "3", 1, ".jpg", "q", "1", 1, ".jpg" }, std::nullopt,
            { { "p1.jpg", "q1.jpg" }, { "p2.jpg", "q2.jpg" }, { "p3.jpg", "q3.jpg" } },
            { { "p1.jpg", "q1.jpg" }, { "p3.jpg", "q3.jpg" } },
            joined({ renommeBlock(true, "q2.jpg.temp", "q2.jpg"),
                { "*** 1 fichier garde son nom : le nouveau nom q2.jpg est déjà pris." } }),
            true, "MTM", "2 fichiers seront renommés, 1 fichier garde son nom (1 nouveau nom déjà pris)." },
        { "a new name held by a file outside the source", { "002.tif", "a.tif", "b.tif" }, {}, std::nullopt,
            NumeroteTyped { "", "1", 3, ".tif", { "a.tif", "b.tif" } },
            { { "a.tif", "001.tif" }, { "b.tif", "002.tif" } }, { { "a.tif", "001.tif" } },
            joined({ numeroteBlock(true, "b.tif.temp", "002.tif"),
                { "*** 1 fichier garde son nom : le nouveau nom 002.tif est déjà pris." } }),
            true, "MT",
            "Source : 2 fichiers. 1 fichier sera renommé, 1 fichier garde son nom (1 nouveau nom déjà "
            "pris)." },
        // "Nice_002-" before a name of 250 bytes makes 259: the temporary name fits, the new one does not.
        { "a new name longer than the file system allows", { "a.tif", long250 }, {}, std::nullopt,
            NumeroteTyped { "Nice_", "1", 3, "*", { "a.tif", long250 } },
            { { "a.tif", "Nice_001-a.tif" }, { long250, "Nice_002-" + long250 } },
            { { "a.tif", "Nice_001-a.tif" } },
            joined({ numeroteBlock(true, long250 + ".temp", "Nice_002-" + long250),
                { "*** 1 fichier garde son nom : le nouveau nom est trop long pour le système de "
                  "fichiers." } }),
            true, "ML",
            "Source : 2 fichiers. 1 fichier sera renommé, 1 fichier garde son nom (1 nouveau nom trop "
            "long)." },
        // A name another program creates between the phases: the file gets its old name back.
        { "a new name taken between the phases", { "a.tif", "b.tif" }, {}, std::nullopt,
            NumeroteTyped { "", "1", 3, ".tif", { "a.tif", "b.tif" } },
            { { "a.tif", "001.tif" }, { "b.tif", "002.tif" } }, { { "a.tif", "001.tif" } },
            numeroteBlock(true, "b.tif.temp", "002.tif"), true, "", "",
            [](const TempFolder& folder) { folder.write("002.tif", "foreign"); } },
        { "a new name and the old one taken between the phases", { "a.tif", "b.tif" }, {}, std::nullopt,
            NumeroteTyped { "", "1", 3, ".tif", { "a.tif", "b.tif" } },
            { { "a.tif", "001.tif" }, { "b.tif", "002.tif" } },
            { { "a.tif", "001.tif" }, { "b.tif", "b.tif.temp" } },
            joined({ numeroteBlock(true, "b.tif.temp", "002.tif"),
                { "*** Resté sous un nom temporaire : @b.tif.temp", std::string(kJournalKeptLine) } }),
            true, "", "",
            [](const TempFolder& folder) {
                // Writing both 002.tif and b.tif leaves the file neither its new name nor its old
                // one. It is therefore expected to end as b.tif.temp, with a log line that names
                // that temporary name.
                folder.write("002.tif", "foreign");
                folder.write("b.tif", "foreign too");
            } },
        { "a clean numbering", abc, {}, std::nullopt, NumeroteTyped { "Im-", "12", 1, ".jpg", abc },
            { { "a.jpg", "Im-12.jpg" }, { "b.jpg", "Im-13.jpg" }, { "c.jpg", "Im-14.jpg" } },
            { { "a.jpg", "Im-12.jpg" }, { "b.jpg", "Im-13.jpg" }, { "c.jpg", "Im-14.jpg" } }, {}, true, "MMM",
            "Source : 3 fichiers. 3 fichiers seront renommés." },
        { "a new name held by a file outside the numbered source", { "a.jpg", "b.jpg", "Im-2.jpg" }, {},
            std::nullopt, NumeroteTyped { "Im-", "1", 1, ".jpg", { "a.jpg", "b.jpg" } },
            { { "a.jpg", "Im-1.jpg" }, { "b.jpg", "Im-2.jpg" } }, { { "a.jpg", "Im-1.jpg" } },
            joined({ numeroteBlock(true, "b.jpg.temp", "Im-2.jpg"),
                { "*** 1 fichier garde son nom : le nouveau nom Im-2.jpg est déjà pris." } }),
            true, "MT",
            "Source : 2 fichiers. 1 fichier sera renommé, 1 fichier garde son nom (1 nouveau nom déjà "
            "pris)." },
        { "a new name held by a folder", { "a.jpg" }, { "Im-1.jpg" }, std::nullopt,
            NumeroteTyped { "Im-", "1", 1, ".jpg", { "a.jpg" } }, { { "a.jpg", "Im-1.jpg" } }, {},
            joined({ numeroteBlock(true, "a.jpg.temp", "Im-1.jpg"),
                { "*** 1 fichier garde son nom : le nouveau nom Im-1.jpg est déjà pris." } }),
            false, "T",
            "Source : 1 fichier. 0 fichier sera renommé, 1 fichier garde son nom (1 nouveau nom déjà "
            "pris)." },
        { "waiting on a file that keeps its name", { "1", "2", "3" }, {}, std::nullopt,
            NumeroteTyped { "", "2", 1, "", { "1", "2" } }, { { "1", "2" }, { "2", "3" } }, {},
            joined({ numeroteBlock(true, "1.temp", "2"), numeroteBlock(true, "2.temp", "3"),
                { "*** 2 fichiers gardent leur nom : le nouveau nom 3 est déjà pris." } }),
            false, "WT",
            "Source : 2 fichiers. 0 fichier sera renommé, 2 fichiers gardent leur nom (1 nouveau nom déjà "
            "pris, 1 en attente d'un fichier qui garde son nom)." },
        { "a swap", { "1", "2" }, {}, std::nullopt, NumeroteTyped { "", "1", 1, "", { "2", "1" } },
            { { "2", "1" }, { "1", "2" } }, { { "2", "1" }, { "1", "2" } }, {}, true, "MM",
            "Source : 2 fichiers. 2 fichiers seront renommés." },
        { "a numbering into a subfolder that does not exist", abc, {}, std::nullopt,
            NumeroteTyped { "nulle-part/", "1", 1, "", { "a.jpg", "b.jpg" } },
            { { "a.jpg", "nulle-part/1" }, { "b.jpg", "nulle-part/2" } }, {},
            joined({ numeroteBlock(true, "a.jpg.temp", "nulle-part/1"),
                numeroteBlock(true, "b.jpg.temp", "nulle-part/2"),
                { "*** 2 fichiers gardent leur nom : le dossier @nulle-part n'existe pas." } }),
            false, "FF",
            "Source : 2 fichiers. 0 fichier sera renommé, 2 fichiers gardent leur nom (2 dossier "
            "inexistant)." },
        { "an existing subfolder", { "a.jpg" }, { "vacances" }, std::nullopt,
            NumeroteTyped { "vacances/", "1", 1, ".jpg", { "a.jpg" } }, { { "a.jpg", "vacances/1.jpg" } },
            { { "a.jpg", "vacances/1.jpg" } }, {}, true, "M", "Source : 1 fichier. 1 fichier sera renommé." },
        { "a name too long", abc, {}, std::nullopt, NumeroteTyped { n300, "1", 1, "", { "a.jpg" } },
            { { "a.jpg", n300 + "1" } }, {},
            joined({ numeroteBlock(true, "a.jpg.temp", n300 + "1"),
                { "*** 1 fichier garde son nom : le nouveau nom est trop long pour le système de "
                  "fichiers." } }),
            false, "L",
            "Source : 1 fichier. 0 fichier sera renommé, 1 fichier garde son nom (1 nouveau nom trop "
            "long)." },
        { "a file twice in the source", abc, {}, std::nullopt,
            NumeroteTyped { "x", "1", 1, "*", { "a.jpg", "b.jpg", "a.jpg" } },
            { { "a.jpg", "x1-a.jpg" }, { "b.jpg", "x2-b.jpg" } },
            { { "a.jpg", "x1-a.jpg" }, { "b.jpg", "x2-b.jpg" } },
            joined({ numeroteBlock(false, "a.jpg", "a.jpg.temp"),
                numeroteBlock(true, "a.jpg.temp", "x3-a.jpg") }),
            true, "MMD",
            "Source : 3 fichiers. 2 fichiers seront renommés, 1 fichier garde son nom (1 deux fois dans la "
            "source)." },
        { "no file of that name", abc, {}, std::nullopt,
            NumeroteTyped { "x", "1", 1, "*", { "a.jpg", "z.jpg" } }, { { "a.jpg", "x1-a.jpg" } },
            { { "a.jpg", "x1-a.jpg" } },
            joined({ numeroteBlock(false, "z.jpg", "z.jpg.temp"),
                numeroteBlock(true, "z.jpg.temp", "x2-z.jpg") }),
            true, "MN",
            "Source : 2 fichiers. 1 fichier sera renommé, 1 fichier garde son nom (1 fichier introuvable)." },
        { "a shift by one", five, {}, RenommeTyped { "p", "1", "5", 1, "", "p", "2", 1, "" }, std::nullopt,
            { { "p1", "p2" }, { "p2", "p3" }, { "p3", "p4" }, { "p4", "p5" }, { "p5", "p6" } },
            { { "p1", "p2" }, { "p2", "p3" }, { "p3", "p4" }, { "p4", "p5" }, { "p5", "p6" } }, {}, true,
            "MMMMM", "5 fichiers seront renommés." },
        { "a shift with a gap", { "p1", "p2", "p4", "p5" }, {},
            RenommeTyped { "p", "1", "5", 1, "", "p", "3", 1, "" }, std::nullopt,
            { { "p1", "p3" }, { "p2", "p4" }, { "p4", "p6" }, { "p5", "p7" } },
            { { "p1", "p3" }, { "p2", "p4" }, { "p4", "p6" }, { "p5", "p7" } },
            joined({ renommeBlock(false, "p3", "p5.temp"), renommeBlock(true, "p5.temp", "p5") }), true,
            "MMNMM", "4 fichiers seront renommés, 1 numéro sans fichier." },
        { "a shift against a file outside the range", { "p1", "p2", "p3", "p4" }, {},
            RenommeTyped { "p", "1", "3", 1, "", "p", "2", 1, "" }, std::nullopt,
            { { "p1", "p2" }, { "p2", "p3" }, { "p3", "p4" } }, {},
            joined({ renommeBlock(true, "p2.temp", "p2"), renommeBlock(true, "p3.temp", "p3"),
                renommeBlock(true, "p4.temp", "p4"),
                { "*** 3 fichiers gardent leur nom : le nouveau nom p4 est déjà pris." } }),
            false, "WWT",
            "0 fichier sera renommé, 3 fichiers gardent leur nom (1 nouveau nom déjà pris, 2 en attente d'un "
            "fichier qui garde son nom)." },
        { "a new pattern", five, {}, RenommeTyped { "p", "1", "5", 1, "", "photo-", "100", 1, "" },
            std::nullopt,
            { { "p1", "photo-100" }, { "p2", "photo-101" }, { "p3", "photo-102" }, { "p4", "photo-103" },
                { "p5", "photo-104" } },
            { { "p1", "photo-100" }, { "p2", "photo-101" }, { "p3", "photo-102" }, { "p4", "photo-103" },
                { "p5", "photo-104" } },
            {}, true, "MMMMM", "5 fichiers seront renommés." },
    };
}

} // namespace

const std::vector<NameLossCase>& nameLossCases()
{
    // Built on the first call only: C++ initialises a function-local static exactly once, even
    // with several threads, and the returned reference stays valid until the program ends.
    static const std::vector<NameLossCase> cases = makeCases();
    return cases;
}

// Returns the three lines of one Renomme error. Phase one names the old name and the temporary
// name; phase two names the temporary name and the new one. Each name follows '@' so that inFolder
// can later give it the folder's path.
LogLines renommeBlock(bool phaseTwo, const std::string& first, const std::string& second)
{
    // In phase two the header has no trailing blank, and "Nom temporaire" has a space before '='.
    // In numeroteBlock's phase two the header ends with a blank and that label has no space, so
    // the two builders cannot stand in for each other.
    if (phaseTwo)
        return { kHeader, "    Nom temporaire = @" + first, "    Nouveau nom    = @" + second };
    return { kHeaderBlank, "    Ancien nom    = @" + first, "    Nom temporaire= @" + second };
}

// Same three-line shape for Numerote. The phase-one labels match renommeBlock's; only the header
// differs, with the trailing blank here in phase two instead of phase one.
LogLines numeroteBlock(bool phaseTwo, const std::string& first, const std::string& second)
{
    if (phaseTwo)
        return { kHeaderBlank, "    Nom temporaire= @" + first, "    Nouveau nom   = @" + second };
    return { kHeader, "    Ancien nom    = @" + first, "    Nom temporaire= @" + second };
}

// Concatenates the blocks in the order given. An empty list yields no lines, which is what the
// cases that expect no error use.
LogLines joined(std::initializer_list<LogLines> parts)
{
    LogLines all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Gives each file its own name as content; that content is how misplacedFile and the "f:" entries
// of treeAfter identify the file after renames.
void layOut(const TempFolder& folder, const NameLossCase& c)
{
    for (const auto& name : c.files)
        folder.write(name, name);
    for (const auto& name : c.folders)
        folder.makeFolder(name);
}

// Only the first '@' counts. Everything after it is taken as one name relative to the folder and
// replaced by folder.at of that name. So "    Nouveau nom    = @002.tif" keeps its label and gains
// the folder's path for 002.tif. A line without '@' comes back unchanged.
std::string inFolder(const TempFolder& folder, const std::string& line)
{
    const std::size_t at = line.find('@');
    return at == std::string::npos ? line : line.substr(0, at) + folder.at(line.substr(at + 1));
}

// Applies the single-line form to each line, keeping their order.
LogLines inFolder(const TempFolder& folder, const LogLines& lines)
{
    LogLines shown;
    for (const auto& line : lines)
        shown.push_back(inFolder(folder, line));
    return shown;
}

// Takes the tree by value and returns it with every pair of c.ends applied: the old name is
// removed and the new name holds "f:" plus the old name. That two-character prefix is the one
// misplacedFile strips.
FolderTree treeAfter(FolderTree before, const NameLossCase& c)
{
    // Every old name first: in a swap or a shift one file's new name is another's old one.
    for (const auto& moved : c.ends)
        before.erase(moved.first);
    // Worked swap {2→1, 1→2}: both names are erased first, then 1 gets f:2 and 2 gets f:1. In a
    // single loop, handling the second pair would erase 1 and lose the f:2 just stored there.
    for (const auto& [old, end] : c.ends)
        before[end] = "f:" + old;
    return before;
}

// Walks the tree in order and returns the first file whose name is neither its content (its name
// when laid out) nor the new name c.meant gives that content. The result reads "old is now new";
// an empty string means no such file was found.
std::string misplacedFile(const TempFolder& folder, const NameLossCase& c)
{
    for (const auto& [name, entry] : folder.tree()) {
        // Folders, with entry "d", have no content to check.
        if (entry == "d")
            continue;
        // Drops the two-character type prefix, leaving the name the file was written under.
        const std::string content = entry.substr(2);
        const auto intended = c.meant.find(content);
        // A file under its planned new name counts as renamed, not lost. In the swap, the file now
        // called 1 holds 2, and c.meant sends 2 to 1.
        const bool renamed = intended != c.meant.end() && name == intended->second;
        // When c.meant has no entry for the content, any file whose name differs from its content
        // is reported, for example "IMG_0001.tif is now IMG_0002.tif".
        if (name != content && !renamed)
            return content + " is now " + name;
    }
    return {};
}

} // namespace kalvisto::testing
