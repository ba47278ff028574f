// The no-replace rename through Windows's move-file call, on real files: the paths are built as the commands
// build them (backslashes, UTF-8 names with accents), handed over as UTF-16, and a failure must leave the
// folder exactly as it was. Windows compares names without letter case, so a name that differs from a taken
// one only in case is taken too.
#include "engine/names.h"
#include "engine/rename_primitive.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using kalvisto::renameWithoutReplacing;
using kalvisto::testing::TempFolder;

using Tree = std::map<std::string, std::string>;

void lay(const TempFolder& folder)
{
    folder.write("été.jpg", "E");
    folder.write("b.jpg", "B");
    folder.write("sous-dossier/dedans.jpg", "I");
    folder.makeFolder("vide");
}

TEST(WindowsRename, MovesOntoFreeNamesAndIntoExistingFoldersOnly)
{
    const Tree laid = { { "été.jpg", "f:E" }, { "b.jpg", "f:B" }, { "sous-dossier", "d" },
        { "sous-dossier/dedans.jpg", "f:I" }, { "vide", "d" } };
    struct Case {
        const char* what;
        std::string from;
        std::string to; // with "/", which the path function turns into "\"
        bool renamed;
        Tree after; // when renamed; a failure leaves the laid-out tree
    };
    const Case cases[] = {
        { "file to a free name with an accent", "été.jpg", "noël.jpg", true,
            { { "noël.jpg", "f:E" }, { "b.jpg", "f:B" }, { "sous-dossier", "d" },
                { "sous-dossier/dedans.jpg", "f:I" }, { "vide", "d" } } },
        { "file into an existing subfolder", "été.jpg", "sous-dossier/été.jpg", true,
            { { "b.jpg", "f:B" }, { "sous-dossier", "d" }, { "sous-dossier/dedans.jpg", "f:I" },
                { "sous-dossier/été.jpg", "f:E" }, { "vide", "d" } } },
        { "folder into an existing subfolder", "vide", "sous-dossier/vide", true,
            { { "été.jpg", "f:E" }, { "b.jpg", "f:B" }, { "sous-dossier", "d" },
                { "sous-dossier/dedans.jpg", "f:I" }, { "sous-dossier/vide", "d" } } },
        { "folder to a free name", "sous-dossier", "déplacé", true,
            { { "été.jpg", "f:E" }, { "b.jpg", "f:B" }, { "déplacé", "d" }, { "déplacé/dedans.jpg", "f:I" },
                { "vide", "d" } } },
        { "file into a subfolder that does not exist", "été.jpg", "manquant/été.jpg", false, {} },
        { "file onto a taken file name", "été.jpg", "b.jpg", false, {} },
        { "file onto a taken name in other letter case", "été.jpg", "B.JPG", false, {} },
        { "file onto a taken accented name in other letter case", "b.jpg", "ÉTÉ.JPG", false, {} },
        { "file onto the name of an empty folder", "été.jpg", "vide", false, {} },
        { "file onto the name of a folder with a file", "été.jpg", "sous-dossier", false, {} },
        { "folder onto a taken file name", "sous-dossier", "b.jpg", false, {} },
        { "folder onto the name of an empty folder", "sous-dossier", "vide", false, {} },
        { "folder into itself", "sous-dossier", "sous-dossier/plus-bas", false, {} },
        { "missing file", "absent.jpg", "c.jpg", false, {} },
        { "into a file as if it were a folder", "été.jpg", "b.jpg/été.jpg", false, {} },
        { "onto a name that is not UTF-8", "été.jpg", "\xff.jpg", false, {} },
        { "onto an over-long name", "été.jpg", std::string(300, 'n'), false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        lay(folder);
        ASSERT_EQ(folder.tree(), laid);

        const std::string from = kalvisto::path(folder.path(), c.from);
        const std::string to = kalvisto::path(folder.path(), c.to);
        EXPECT_EQ(to.find('/'), std::string::npos) << to;
        EXPECT_EQ(renameWithoutReplacing(from, to).renamed, c.renamed);
        EXPECT_EQ(folder.tree(), c.renamed ? c.after : laid);
    }
}

TEST(WindowsRename, GivesTheNameAsTheUtf16OfItsUtf8)
{
    const TempFolder folder;
    folder.write("a.jpg", "A");

    ASSERT_TRUE(renameWithoutReplacing(folder.at("a.jpg"), folder.at("Noël – été 😀.jpg")));

    // Looked up by its UTF-16 name, not through any conversion of the test's own.
    EXPECT_TRUE(fs::exists(fs::path(folder.path()) / L"No\u00ebl \u2013 \u00e9t\u00e9 \U0001F600.jpg"));
    EXPECT_EQ(folder.read("Noël – été 😀.jpg"), "A");
}

TEST(WindowsRename, AcceptsTheDoubledSeparatorOfAFolderThatEndsInOne)
{
    // A drive root such as C:\ gives C:\\name; the same doubling after any folder.
    const TempFolder folder;
    folder.write("a.jpg", "A");
    const std::string endingInSeparator = folder.path() + "\\";

    ASSERT_TRUE(renameWithoutReplacing(
        kalvisto::path(endingInSeparator, "a.jpg"), kalvisto::path(endingInSeparator, "b.jpg")));
    EXPECT_EQ(folder.tree(), (Tree { { "b.jpg", "f:A" } }));
}

} // namespace
