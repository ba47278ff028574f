// The three buttons that edit the source list. Each walks only the positions that existed when it started,
// and each hands a list control as few steps as it can: a row inserted or removed one at a time costs a
// list control far more than one reset, and a folder can hold 100,000 names.
#include "source_list.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace kalvisto {

void appendSelection(const NameList& folderList, NameList& source)
{
    const std::size_t count = folderList.count();
    std::vector<std::string> selected;
    for (std::size_t position = 0; position < count; ++position) {
        if (folderList.selectedAt(position))
            selected.push_back(folderList.nameAt(position));
    }
    if (!selected.empty())
        source.appendAll(std::move(selected));
}

void removeSelection(NameList& source)
{
    // Emptying the list and appending what remains gives the same names in the same order, none selected,
    // as deleting the selected entries from the bottom up, in one step instead of one per entry.
    const std::size_t count = source.count();
    std::vector<std::string> remaining;
    remaining.reserve(count);
    bool anySelected = false;
    for (std::size_t position = 0; position < count; ++position) {
        if (source.selectedAt(position))
            anySelected = true;
        else
            remaining.push_back(source.nameAt(position));
    }
    if (!anySelected)
        return;
    source.empty();
    source.appendAll(std::move(remaining));
}

void rotateSelection(NameList& source)
{
    // Each selected name moves up to the selected position before it and the first one goes to the last.
    // Replacing a name keeps its position's flag, so the same positions stay selected.
    const std::size_t count = source.count();
    std::string remembered;
    bool met = false;
    std::size_t previous = 0;
    for (std::size_t position = 0; position < count; ++position) {
        if (!source.selectedAt(position))
            continue;
        if (!met) {
            remembered = source.nameAt(position);
            met = true;
        } else {
            source.replaceNameAt(previous, source.nameAt(position));
        }
        previous = position;
    }
    if (met)
        source.replaceNameAt(previous, std::move(remembered));
}

void moveSelection(NameList& source, std::size_t before)
{
    const std::size_t count = source.count();
    before = std::min(before, count);
    std::vector<std::string> moved;
    std::vector<std::string> others;
    others.reserve(count);
    // Where the moved entries go among the others: after every unselected entry above the drop point.
    std::size_t insertAt = 0;
    for (std::size_t position = 0; position < count; ++position) {
        if (source.selectedAt(position)) {
            moved.push_back(source.nameAt(position));
        } else {
            others.push_back(source.nameAt(position));
            if (position < before)
                ++insertAt;
        }
    }
    if (moved.empty())
        return;
    others.insert(others.begin() + static_cast<std::ptrdiff_t>(insertAt),
        std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
    source.empty();
    source.appendAll(std::move(others));
}

} // namespace kalvisto
