// The three buttons that edit the source list, over plain vectors of names with their selected flags.
#include "commands/source_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kalvisto::VectorNameList;
using Entries = std::vector<VectorNameList::Entry>;

// Takes the entries by value and moves them in, so each test can pass a braced list of name and
// flag pairs directly.
VectorNameList listOf(Entries entries)
{
    VectorNameList list;
    list.entries = std::move(entries);
    return list;
}

// Written "A*" for a selected entry, "A" for an unselected one, so a failure shows names and flags at once.
std::vector<std::string> shown(const VectorNameList& list)
{
    std::vector<std::string> out;
    for (const auto& entry : list.entries)
        out.push_back(entry.name + (entry.selected ? "*" : ""));
    return out;
}

using Shown = std::vector<std::string>;

// The folder's selected names a, c and d go to the end of the source in folder order and arrive
// unselected, while the source's own flags stay as they were.
TEST(AppendSelection, AppendsTheSelectedNamesInFolderOrderUnselected)
{
    const auto folderList
        = listOf({ { "a.jpg", true }, { "b.jpg", false }, { "c.jpg", true }, { "d.jpg", true } });
    auto source = listOf({ { "x.jpg", true }, { "y.jpg", false } });

    kalvisto::appendSelection(folderList, source);
    EXPECT_EQ(shown(source), (Shown { "x.jpg*", "y.jpg", "a.jpg", "c.jpg", "d.jpg" }));

    // A second press appends the same names again, each copy with its own position and flag.
    kalvisto::appendSelection(folderList, source);
    EXPECT_EQ(
        shown(source), (Shown { "x.jpg*", "y.jpg", "a.jpg", "c.jpg", "d.jpg", "a.jpg", "c.jpg", "d.jpg" }));

    // The folder list is not changed.
    EXPECT_EQ(shown(folderList), (Shown { "a.jpg*", "b.jpg", "c.jpg*", "d.jpg*" }));
}

// The first call gives a folder with nothing selected and the second an empty folder; both must
// leave the source's one selected entry untouched.
TEST(AppendSelection, NothingSelectedOrNoFolderChangesNothing)
{
    auto source = listOf({ { "x.jpg", true } });
    kalvisto::appendSelection(listOf({ { "a.jpg", false }, { "b.jpg", false } }), source);
    kalvisto::appendSelection(VectorNameList {}, source);
    EXPECT_EQ(shown(source), Shown { "x.jpg*" });
}

// Every selected entry is dropped, and each survivor keeps its relative order and shows no star
// afterwards.
TEST(RemoveSelection, KeepsTheOthersInOrderWithNoneSelected)
{
    struct Case {
        const char* what;
        Entries before;
        Shown after;
    };
    // The case with a name twice shows that removal goes by entry and not by name: only the
    // selected copy of A goes, and the unselected A stays.
    const Case cases[] = {
        { "first and last of five",
            { { "A", true }, { "B", false }, { "C", false }, { "D", false }, { "E", true } },
            { "B", "C", "D" } },
        { "every other", { { "A", false }, { "B", true }, { "C", false }, { "D", true } }, { "A", "C" } },
        { "all", { { "A", true }, { "B", true } }, {} },
        { "a name twice, one copy selected", { { "A", false }, { "A", true }, { "B", false } },
            { "A", "B" } },
        { "nothing selected", { { "A", false }, { "B", false } }, { "A", "B" } },
        { "empty list", {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = listOf(c.before);
        kalvisto::removeSelection(source);
        EXPECT_EQ(shown(source), c.after);
    }
}

// appendSelection adds C unselected even though C is selected in its own list, so removal takes
// only A and keeps the appended C.
TEST(RemoveSelection, EntriesAppendedAfterASelectionDoNotJoinIt)
{
    auto source = listOf({ { "A", true }, { "B", false } });
    kalvisto::appendSelection(listOf({ { "C", true } }), source);

    kalvisto::removeSelection(source);

    EXPECT_EQ(shown(source), (Shown { "B", "C" }));
}

// The selected slots 0, 2 and 3 hold A, C and D; each press gives each slot the name of the next
// selected slot, and the last slot takes the first's name. Three selected entries therefore come
// back after three presses.
TEST(RotateSelection, WorkedExampleComesBackAfterThreePresses)
{
    auto source = listOf({ { "A", true }, { "B", false }, { "C", true }, { "D", true }, { "E", false } });

    // The first press puts C into slot 0, D into slot 2 and A into slot 3, while the unselected B
    // and E stay put.
    kalvisto::rotateSelection(source);
    EXPECT_EQ(shown(source), (Shown { "C*", "B", "D*", "A*", "E" }));
    kalvisto::rotateSelection(source);
    EXPECT_EQ(shown(source), (Shown { "D*", "B", "A*", "C*", "E" }));
    kalvisto::rotateSelection(source);
    EXPECT_EQ(shown(source), (Shown { "A*", "B", "C*", "D*", "E" }));
}

TEST(RotateSelection, MovesOnlyTheSelectedNames)
{
    struct Case {
        const char* what;
        Entries before;
        Shown after;
    };
    // With one selected entry the rotation changes nothing, and with two it swaps them; unselected
    // entries never move.
    const Case cases[] = {
        { "two selected are swapped", { { "A", false }, { "B", true }, { "C", false }, { "D", true } },
            { "A", "D*", "C", "B*" } },
        { "one selected stays", { { "A", false }, { "B", true }, { "C", false } }, { "A", "B*", "C" } },
        { "none selected", { { "A", false }, { "B", false } }, { "A", "B" } },
        { "all selected", { { "A", true }, { "B", true }, { "C", true } }, { "B*", "C*", "A*" } },
        { "non-adjacent, unselected ones stay",
            { { "A", true }, { "B", false }, { "C", false }, { "D", true }, { "E", false }, { "F", true },
                { "G", false } },
            { "D*", "B", "C", "F*", "E", "A*", "G" } },
        { "empty list", {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = listOf(c.before);
        kalvisto::rotateSelection(source);
        EXPECT_EQ(shown(source), c.after);
    }
}

TEST(RotateSelection, KPressesOnKSelectedEntriesRestoreTheOrder)
{
    const Entries before
        = { { "A", true }, { "B", false }, { "C", true }, { "D", true }, { "E", false }, { "F", true } };
    auto source = listOf(before);
    const Shown original = shown(source);
    // The four selected names A, C, D and F must differ from the start after presses one to three
    // and match it again only after press four.
    for (int press = 1; press <= 4; ++press) {
        kalvisto::rotateSelection(source);
        // Compares two bools, so a single check covers both "still different" and "back again";
        // streaming the press number names the press that failed.
        EXPECT_EQ(shown(source) == original, press == 4) << press;
    }
}

} // namespace

namespace {

// The drop point is an index into the list before the move. The selected entries go, in their
// order, before the number of unselected entries that precede that index, and they end unselected.
TEST(MoveSelection, MovesTheSelectedEntriesInTheirOrderToTheDropPoint)
{
    struct Case {
        const char* what;
        Entries before;
        std::size_t dropBefore;
        Shown after;
    };
    // Trace for drop point 3: the unselected entries before index 3 are A and C, which is 2, so B
    // and D land after C. The same count gives drop point 4 the same result, and 99 goes to the
    // end.
    const Entries bAndD { { "A", false }, { "B", true }, { "C", false }, { "D", true }, { "E", false } };
    const Case cases[] = {
        { "to the top", bAndD, 0, { "B", "D", "A", "C", "E" } },
        { "to the end", bAndD, 5, { "A", "C", "E", "B", "D" } },
        { "past the end", bAndD, 99, { "A", "C", "E", "B", "D" } },
        { "between them", bAndD, 3, { "A", "C", "B", "D", "E" } },
        { "onto the first of them", bAndD, 1, { "A", "B", "D", "C", "E" } },
        { "just after the last of them", bAndD, 4, { "A", "C", "B", "D", "E" } },
        { "one entry down", { { "A", true }, { "B", false }, { "C", false } }, 2, { "B", "A", "C" } },
        { "one entry up", { { "A", false }, { "B", false }, { "C", true } }, 1, { "A", "C", "B" } },
        { "a name twice", { { "A", false }, { "B", true }, { "A", true } }, 0, { "B", "A", "A" } },
        { "nothing selected", { { "A", false }, { "B", false } }, 0, { "A", "B" } },
        { "empty list", {}, 0, {} },
    };
    // Each case starts from its own copy of its entries, so one case's move cannot leak into the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = listOf(c.before);
        kalvisto::moveSelection(source, c.dropBefore);
        EXPECT_EQ(shown(source), c.after);
    }
}

} // namespace
