// The source list of page "Numérote": the ordered names to be numbered, and the three buttons that edit it.
// The commands see the window's lists through NameList, so that they run the same over a list control and
// over a plain vector.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kalvisto {

// A list of names, each with its own selected flag. The flags belong to the list (for the window: its list
// control's selection); none of these operations raises a selection notification.
class NameList {
public:
    virtual ~NameList() = default;
    [[nodiscard]] virtual std::size_t count() const = 0;
    [[nodiscard]] virtual const std::string& nameAt(std::size_t position) const = 0;
    [[nodiscard]] virtual bool selectedAt(std::size_t position) const = 0;
    // The new entry is not selected; every other entry keeps its flag.
    virtual void append(std::string name) = 0;
    // Entries after position move one up with their flags.
    virtual void deleteAt(std::size_t position) = 0;
    // The position keeps the flag it had.
    virtual void replaceNameAt(std::size_t position, std::string name) = 0;
    virtual void empty() = 0;
    // Several appends in one step; a list control overrides it to insert all rows at once.
    virtual void appendAll(std::vector<std::string> names)
    {
        for (auto& name : names)
            append(std::move(name));
    }
};

// A NameList over a vector, for the regrets list and for tests.
class VectorNameList final : public NameList {
public:
    struct Entry {
        std::string name;
        bool selected = false;
    };

    [[nodiscard]] std::size_t count() const override { return entries.size(); }
    [[nodiscard]] const std::string& nameAt(std::size_t position) const override
    {
        return entries[position].name;
    }
    [[nodiscard]] bool selectedAt(std::size_t position) const override { return entries[position].selected; }
    void append(std::string name) override { entries.push_back({ std::move(name), false }); }
    void deleteAt(std::size_t position) override
    {
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(position));
    }
    void replaceNameAt(std::size_t position, std::string name) override
    {
        entries[position].name = std::move(name);
    }
    void empty() override { entries.clear(); }

    std::vector<Entry> entries;
};

// "Ajouter la sélection à la source": the folder list's selected names, in its top-to-bottom order, appended
// unselected to the end of the source; the folder list is not changed.
void appendSelection(const NameList& folderList, NameList& source);

// "Retirer la sélection de la source": the selected entries dropped; the others stay in their order and none
// is selected afterwards.
void removeSelection(NameList& source);

// "Rotation des fichiers sélectionnés dans la source": with p1 < ... < pk the selected positions, the name at
// p2 goes to p1, ..., and the name at p1 to pk. The same positions stay selected.
void rotateSelection(NameList& source);

// Dragging entries inside the source list: the selected entries, in their order, moved to stand before the
// entry that was at position before (count: at the end). Dropped among the dragged entries themselves, they
// close up where the first of those after the drop point stood. No entry is selected afterwards; with
// nothing selected nothing changes.
void moveSelection(NameList& source, std::size_t before);

} // namespace kalvisto
