// The three buttons that edit the source list. Each walks only the positions that existed when it started,
// and each hands a list control as few steps as it can: a row inserted or removed one at a time costs a
// list control far more than one reset, and a folder can hold 100,000 names.
#include "source_list.h"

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

} // namespace kalvisto
