// The rules by which names make files of one type, on plain vectors of names.
#include "commands/file_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using Positions = std::vector<std::size_t>;

// Each case also checks that stem and extension put back together give the whole name, so both
// split at the same dot. A leading dot (".profil") gives no extension, and a trailing dot gives
// "." on its own.
TEST(FileGroups, ExtensionIsFromTheLastDot)
{
    struct Case {
        const char* name;
        const char* extension;
    };
    const Case cases[] = { { "IMG_4501.CR2", ".CR2" }, { "IMG_4501.CR2.xmp", ".xmp" },
        { "2024.06.01 plage.JPG", ".JPG" }, { "LISEZMOI", "" }, { ".profil", "" }, { "fin.", "." } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kalvisto::extensionOf(c.name), c.extension);
        // For example, "IMG_4501.CR2.xmp" splits into the stem "IMG_4501.CR2" and the extension
        // ".xmp", and the two rebuild the name.
        EXPECT_EQ(std::string(kalvisto::stemOf(c.name)) + c.extension, c.name);
    }
}

// The second argument is a position in names, and the result lists every position whose extension
// matches that one's.
TEST(FileGroups, SameExtensionIgnoresLetterCase)
{
    const Names names { "a.jpg", "B.JPG", "c.jpeg", "d.Jpg", "e", "f.jpg.xmp", "g", "h.cr2" };
    // For 1 ("B.JPG"), "a.jpg", "B.JPG" and "d.Jpg" match, but "c.jpeg" does not and "f.jpg.xmp"
    // ends in ".xmp". Names without an extension match each other (4 gives 4 and 6), and 8 lies
    // past the last of the eight names, so it gives nothing.
    EXPECT_EQ(kalvisto::positionsWithExtensionOf(names, 1), (Positions { 0, 1, 3 }));
    EXPECT_EQ(kalvisto::positionsWithExtensionOf(names, 4), (Positions { 4, 6 }));
    EXPECT_EQ(kalvisto::positionsWithExtensionOf(names, 5), (Positions { 5 }));
    EXPECT_EQ(kalvisto::positionsWithExtensionOf(names, 8), Positions {});
}

// The plan written "entry: companion companion ..." per numbered entry.
std::vector<std::string> shown(const kalvisto::NumberingPlan& plan)
{
    // A file that is not a companion starts a new line, and each companion is added to the line of
    // the entry seen last. This relies on every companion in plan.files coming after some entry.
    std::vector<std::string> out;
    for (const auto& file : plan.files) {
        if (!file.companion)
            out.push_back(file.name + ":");
        else
            out.back() += " " + file.name;
    }
    return out;
}

TEST(PlanNumbering, EachEntryBringsItsCompanions)
{
    struct Case {
        const char* what;
        Names source;
        // The order matters because the expected companions are written in this order after their
        // entry.
        Names folder; // in the folder list's order
        Names expected;
    };
    const Case cases[] = {
        { "raw and JPEG, sidecars of both forms, a JPEG alone", { "IMG_4501.JPG", "IMG_4502.JPG" },
            { "IMG_4501.CR2", "IMG_4501.CR2.xmp", "IMG_4501.JPG", "IMG_4501.JPG.xmp", "IMG_4501.xmp",
                "IMG_4502.JPG", "IMG_45010.CR2", "IMG_4501 copie.JPG" },
            { "IMG_4501.JPG: IMG_4501.CR2 IMG_4501.CR2.xmp IMG_4501.JPG.xmp IMG_4501.xmp",
                "IMG_4502.JPG:" } },
        { "the stem ends at the last dot", { "2024.06.01 plage.JPG" },
            { "2024.06.01 plage.JPG", "2024.06.01 plage.NEF", "2024.06.01 soir.JPG", "2024.06.JPG",
                "2024.xmp" },
            { "2024.06.01 plage.JPG: 2024.06.01 plage.NEF" } },
        { "letter case ignored; a twin by case alone is another picture", { "img_1.JPG" },
            { "IMG_1.cr2", "img_1.JPG", "IMG_1.JPG", "Img_1.JPG.XMP" },
            { "img_1.JPG: IMG_1.cr2 Img_1.JPG.XMP" } },
        { "a companion also in the source is numbered once, with the first entry that brings it",
            { "IMG_1.CR2", "IMG_2.JPG", "IMG_1.JPG" }, { "IMG_1.CR2", "IMG_1.JPG", "IMG_2.JPG" },
            { "IMG_1.CR2: IMG_1.JPG", "IMG_2.JPG:" } },
        { "a name twice keeps its two places, its companions go with the first", { "a.jpg", "a.jpg" },
            { "a.jpg", "a.raw" }, { "a.jpg: a.raw", "a.jpg:" } },
        { "a later entry brought by an earlier one", { "a.raw", "a.jpg" }, { "a.jpg", "a.raw", "a.xmp" },
            { "a.raw: a.jpg a.xmp" } },
        { "an earlier entry is no companion of a later one", { "a.jpg.xmp", "a.jpg" },
            { "a.jpg", "a.jpg.xmp", "a.raw" }, { "a.jpg.xmp:", "a.jpg: a.raw" } },
        { "temporary names and sidecars of sidecars stay", { "a.jpg" },
            { "a.jpg", "a.jpg.temp", "a.raw.temp", "a.jpg.xmp.bak" }, { "a.jpg:" } },
        { "a name without an extension", { "scan" }, { "scan", "scan.xmp", "scanner.xmp" },
            { "scan: scan.xmp" } },
        { "an entry that is not in the folder still brings its companions", { "gone.jpg" }, { "gone.raw" },
            { "gone.jpg: gone.raw" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Passing the folder's names turns on companion search, while nullptr numbers each entry
        // alone.
        const kalvisto::NumberingPlan plan = kalvisto::planNumbering(c.source, &c.folder);
        EXPECT_EQ(shown(plan), c.expected);
        // sourcePositions gives, for each entry, its index in the source list. A name listed twice
        // keeps both of its positions.
        ASSERT_EQ(plan.entries.size(), plan.sourcePositions.size());
        for (std::size_t entry = 0; entry < plan.entries.size(); ++entry)
            EXPECT_EQ(c.source[plan.sourcePositions[entry]], plan.entries[entry]);
    }
    // Without the folder's names, every entry alone, duplicates and all.
    const Names source { "b.jpg", "a.jpg", "b.jpg" };
    // Without folder names, even the repeated "b.jpg" stays two separate entries.
    EXPECT_EQ(shown(kalvisto::planNumbering(source, nullptr)), (Names { "b.jpg:", "a.jpg:", "b.jpg:" }));
}

// The companion keeps whatever follows the entry's stem. With stem "IMG_4501", "IMG_4501.CR2.xmp"
// brings ".CR2.xmp". The tail of the pattern is handled three ways: a "*" end keeps the whole old
// name after the number and a dash, a ".*" end takes the companion's own extension, and "_nice.*"
// puts "_nice" before that extension.
TEST(PlanNumbering, CompanionTakesItsEntrysNewNameWithItsOwnExtension)
{
    struct Case {
        kalvisto::NamePattern pattern;
        const char* entry;
        const char* companion;
        const char* expected;
    };
    const Case cases[] = {
        { { "Vacances-", 3, ".jpg" }, "IMG_4501.JPG", "IMG_4501.CR2", "Vacances-001.CR2" },
        { { "Vacances-", 3, ".jpg" }, "IMG_4501.JPG", "IMG_4501.xmp", "Vacances-001.xmp" },
        { { "Vacances-", 3, ".jpg" }, "IMG_4501.JPG", "IMG_4501.CR2.xmp", "Vacances-001.CR2.xmp" },
        { { "Vacances-", 3, ".jpg" }, "IMG_4501.JPG", "IMG_4501.JPG.xmp", "Vacances-001.JPG.xmp" },
        { { "", 3, "*" }, "IMG_4501.JPG", "IMG_4501.CR2", "001-IMG_4501.CR2" },
        { { "", 3, "*" }, "2024.06.01 plage.JPG", "2024.06.01 plage.NEF", "001-2024.06.01 plage.NEF" },
        { { "Vacances-", 3, ".*" }, "IMG_4501.JPG", "img_4501.cr2", "Vacances-001.cr2" },
        { { "Vacances-", 3, "_nice.*" }, "IMG_4501.JPG", "IMG_4501.CR2", "Vacances-001_nice.CR2" },
        // No extension in the new name: the companion's is added. A dot of Debut is none.
        { { "Vacances-", 3, "" }, "IMG_4501.JPG", "IMG_4501.CR2", "Vacances-001.CR2" },
        { { "2024.06.", 3, "" }, "IMG_4501.JPG", "IMG_4501.CR2", "2024.06.001.CR2" },
        { { "V", 1, ".*" }, "scan", "scan.xmp", "V1.xmp" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The "kept|" prefix checks that appendCompanionName adds to the string and leaves what it
        // already held.
        std::string name = "kept|";
        // Number 1 with three digits gives "001", as every expected name shows.
        kalvisto::appendCompanionName(name, c.pattern, 1, c.entry, c.companion);
        EXPECT_EQ(name, std::string("kept|") + c.expected);
    }
}

} // namespace
