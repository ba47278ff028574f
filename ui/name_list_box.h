// A list control of file names, one per row, with extended multi-selection: the folder list, the source list.
// Names are kept as the bytes the file system gave; the rows show them decoded for reading only.
#pragma once

#include "commands/source_list.h"

#include <QListView>
#include <QPoint>

#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace kalvisto {

class NameListModel;

class NameListBox : public QListView, public NameList {
    Q_OBJECT

public:
    explicit NameListBox(QWidget* parent = nullptr);
    ~NameListBox() override;

    // NameList: none of these raises userSelectionChanged.
    [[nodiscard]] std::size_t count() const override;
    [[nodiscard]] const std::string& nameAt(std::size_t position) const override;
    [[nodiscard]] bool selectedAt(std::size_t position) const override;
    void append(std::string name) override;
    void deleteAt(std::size_t position) override;
    void replaceNameAt(std::size_t position, std::string name) override;
    void empty() override;
    void appendAll(std::vector<std::string> names) override;

    // Every entry replaced in one step, none selected, the first rows shown, no notification.
    void setNames(std::vector<std::string> names);
    [[nodiscard]] const std::vector<std::string>& names() const;
    // Exactly the given positions (ascending) selected, in one step, the first of them current and shown; no
    // notification.
    void selectPositions(const std::vector<std::size_t>& positions);
    // The selected positions, ascending.
    [[nodiscard]] std::vector<std::size_t> selectedPositions() const;
    // The lowest selected position, if any, read from the selection's ranges alone: a selection gesture in a
    // list of 100,000 names costs one look per range, not a pass over every position.
    [[nodiscard]] std::optional<std::size_t> firstSelectedPosition() const;

    // Drag and drop: whether the user can drag this list's selected entries, and the lists (this one among
    // them, for a move inside it) whose dragged entries it takes. A drop raises namesDropped and changes
    // nothing by itself.
    void setDraggable(bool draggable);
    void acceptDropsFrom(std::vector<const NameListBox*> sources);

Q_SIGNALS:
    // The user changed the selection with the mouse or the keyboard (for an arrow key even when the selection
    // stays the same). Never raised by the program's own changes.
    void userSelectionChanged();
    // The selected entries of source were dropped on this list, before its entry at position before (count:
    // at the end).
    void namesDropped(const kalvisto::NameListBox* source, std::size_t before);

protected:
    // The user's gestures: each one that changes the selection notifies once, after the view has applied it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The list a drag came from, when it is one this list takes drops from.
    [[nodiscard]] const NameListBox* dragSource(const QMimeData* mime) const;
    [[nodiscard]] std::size_t dropPosition(QPoint at) const;
    void updateDragDropMode();

    enum class Notify { IfChanged, Always };
    template <typename Gesture> void runGesture(Notify notify, const Gesture& gesture);
    void ensureFlags() const;

    NameListModel* model_;
    std::vector<const NameListBox*> dropSources_;
    // The selected flags, derived from the selection model (the one place where they live) and rebuilt
    // lazily after a selection change, so that a scan of every position costs one pass, not one search of
    // the selection per position. The list's own edits keep it in step instead of dropping it.
    mutable std::vector<char> flags_;
    mutable bool flagsValid_ = true;
    bool ownEdit_ = false;
    bool inGesture_ = false;
    bool changedInGesture_ = false;
};

} // namespace kalvisto
