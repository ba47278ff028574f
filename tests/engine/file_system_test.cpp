// The file-system layer on real folders: the text of paths, a file known by its identity through any of its
// names, a listing that agrees with a look at each name, the facts of a folder, and a file held by one
// handle at a time.
#include "engine/file_system.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_set>
#include <utility>

namespace {

using kalvisto::testing::nativePath;
using kalvisto::testing::TempFolder;

TEST(FileSystemPaths, FolderAndNameOfAPath)
{
    struct Case {
        std::string path;
        std::string folder;
        std::string name;
    };
    const Case cases[] = {
        { nativePath("/photos/a.jpg"), nativePath("/photos"), "a.jpg" },
        { nativePath("/a.jpg"), nativePath("/"), "a.jpg" },
        { "a.jpg", ".", "a.jpg" },
        { nativePath("/photos/"), nativePath("/photos"), "" },
        { nativePath("photos//a.jpg"), nativePath("photos/"), "a.jpg" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(kalvisto::folderOf(c.path), c.folder);
        EXPECT_EQ(kalvisto::nameOf(c.path), c.name);
    }
    // A run of separators names one folder; letter case counts only where the system's names do.
    EXPECT_EQ(kalvisto::comparablePath(nativePath("/photos//A.jpg")),
        kalvisto::kNamesIgnoreCase ? "/photos/a.jpg" : "/photos/A.jpg");
    {
        struct Comparable {
            std::string path;
            std::string expected;
        };
        const Comparable comparables[] = {
            { nativePath("///photos///b.jpg"), "/photos/b.jpg" },
            { nativePath("photos/b.jpg/"), "photos/b.jpg/" },
            { nativePath("//"), "/" },
            { "b.jpg", "b.jpg" },
            { "", "" },
        };
        // Written into a text that held a longer path before, as the plan reuses one.
        std::string out = "/a/longer/path/than/any/of/the/cases.jpg";
        for (const auto& c : comparables) {
            SCOPED_TRACE(c.path);
            EXPECT_EQ(kalvisto::comparablePath(c.path), c.expected);
            kalvisto::comparablePath(c.path, out);
            EXPECT_EQ(out, c.expected);
        }
    }
    // Every letter from A to Z folds, and nothing on either side of them: "@" and "[" are not "`" and "{".
    EXPECT_TRUE(kalvisto::sameIgnoringCase("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"));
    EXPECT_FALSE(kalvisto::sameIgnoringCase("@", "`"));
    EXPECT_FALSE(kalvisto::sameIgnoringCase("[", "{"));
    EXPECT_FALSE(kalvisto::sameIgnoringCase("a", "ab"));
}

TEST(FileSystemIdentity, OneFileThroughEveryNameAndNoLinkFollowed)
{
    const TempFolder folder;
    folder.write("a.jpg", "A");
    folder.write("b.jpg", "B");
    const auto a = kalvisto::identityOf(folder.at("a.jpg"));
    const auto b = kalvisto::identityOf(folder.at("b.jpg"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(a->volume, b->volume);
    EXPECT_FALSE(kalvisto::identityOf(folder.at("missing.jpg")));
    EXPECT_FALSE(kalvisto::statusOf(folder.at("missing.jpg")).exists);

    const std::unordered_set<kalvisto::FileIdentity, kalvisto::FileIdentityHash> seen { *a, *b, *a };
    EXPECT_EQ(seen.size(), 2U);

    if (folder.link("a.jpg", "second.jpg")) {
        EXPECT_EQ(kalvisto::identityOf(folder.at("second.jpg")), a);
        const kalvisto::FileStatus status = kalvisto::statusOf(folder.at("a.jpg"));
        EXPECT_EQ(status.links, 2U);
        EXPECT_FALSE(status.singleName());
    }
    // Renamed, a file keeps its identity: that is how a file is found again under another name.
    ASSERT_TRUE(kalvisto::detail::renameByFlag(folder.at("a.jpg").c_str(), folder.at("c.jpg").c_str()).result
        == kalvisto::detail::StepResult::Done);
    EXPECT_EQ(kalvisto::identityOf(folder.at("c.jpg")), a);

    folder.makeFolder("sub");
    const kalvisto::FileStatus sub = kalvisto::statusOf(folder.at("sub"));
    EXPECT_TRUE(sub.exists && sub.folder && sub.singleName());
}

TEST(FileSystemListing, EveryNameOnceWithTheIdentityALookGives)
{
    const TempFolder folder;
    folder.write("a.jpg", "A");
    folder.write("Noël.jpg", "N");
    folder.makeFolder("sub");
    kalvisto::FolderListing listing;
    ASSERT_TRUE(listing.read(folder.path()));
    std::set<std::string> names;
    for (std::size_t index = 0; index < listing.size(); ++index) {
        const std::string name(listing.name(index));
        if (name == "." || name == "..")
            continue;
        names.insert(name);
        const auto& entry = listing.entry(index);
        SCOPED_TRACE(name);
        // A listing that gives an identity gives the one a look at the name gives; a folder gets none.
        if (entry.known) {
            EXPECT_EQ(kalvisto::identityOf(folder.at(name)), entry.identity);
        }
        if (name == "sub") {
            EXPECT_FALSE(entry.known);
        }
    }
    EXPECT_EQ(names, folder.names());
    // On a local file system whose identities last, the listing gives them.
    if (kalvisto::folderFacts(folder.path()).matching == kalvisto::NameMatching::Bytes) {
        for (std::size_t index = 0; index < listing.size(); ++index) {
            if (listing.name(index) == "a.jpg") {
                EXPECT_TRUE(listing.entry(index).known);
            }
        }
    }
    EXPECT_FALSE(listing.read(folder.at("missing")));
    EXPECT_EQ(listing.size(), 0U);
}

TEST(FileSystemFolder, FactsOfAFolderAndOfWhatIsNone)
{
    const TempFolder folder;
    folder.write("a.jpg", "A");
    const kalvisto::FolderFacts facts = kalvisto::folderFacts(folder.path());
    ASSERT_EQ(facts.state, kalvisto::FolderFacts::State::Folder);
    EXPECT_EQ(facts.volume, kalvisto::identityOf(folder.at("a.jpg"))->volume);
    EXPECT_GE(facts.nameMax, 255U);
    EXPECT_EQ(kalvisto::folderFacts(folder.at("missing")).state, kalvisto::FolderFacts::State::Missing);
    EXPECT_EQ(kalvisto::folderFacts(folder.at("a.jpg")).state, kalvisto::FolderFacts::State::Missing);
    EXPECT_TRUE(kalvisto::flushFolder(folder.path()));
}

TEST(FileSystemHandle, AFileIsHeldByOneHandleAtATime)
{
    const TempFolder folder;
    const std::string path = folder.at("held");
    {
        kalvisto::FileHandle held = kalvisto::FileHandle::createHeld(path);
        ASSERT_TRUE(held.isOpen());
        EXPECT_FALSE(kalvisto::FileHandle::createNew(path).isOpen()) << "a taken name was created again";
        ASSERT_TRUE(held.write("one "));
        ASSERT_TRUE(held.append("two"));
        ASSERT_TRUE(held.sync());
        EXPECT_EQ(held.readAll(), "one two");
        EXPECT_EQ(held.identity(), kalvisto::identityOf(path));

        EXPECT_FALSE(kalvisto::FileHandle::openHeld(path).isOpen());
        kalvisto::removeIfNotHeld(path);
        EXPECT_TRUE(folder.exists("held"));

        // Moved, the handle goes on holding it.
        kalvisto::FileHandle moved = std::move(held);
        EXPECT_FALSE(held.isOpen()); // NOLINT(bugprone-use-after-move): a moved-from handle holds nothing
        EXPECT_FALSE(kalvisto::FileHandle::openHeld(path).isOpen());
    }
    kalvisto::FileHandle again = kalvisto::FileHandle::openHeld(path);
    ASSERT_TRUE(again.isOpen());
    EXPECT_EQ(again.readAll(), "one two");
    ASSERT_TRUE(again.close());
    kalvisto::removeIfNotHeld(path);
    EXPECT_FALSE(folder.exists("held"));

    kalvisto::FileHandle removed = kalvisto::FileHandle::createHeld(path);
    ASSERT_TRUE(removed.isOpen());
    removed.removeAndClose(path);
    EXPECT_FALSE(removed.isOpen());
    EXPECT_FALSE(folder.exists("held"));
}

} // namespace
