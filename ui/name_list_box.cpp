// The name lists of the window. The names stay the bytes the file system gave, so that a rename always
// names the very file that was listed; the rows decode them for reading only, and only the rows painted.
#include "name_list_box.h"

#include "ui/shown_text.h"

#include <QAbstractListModel>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

namespace kalvisto {

namespace {

constexpr const char* kNamesMimeType = "application/x-kalvisto-names";

} // namespace

// The names of a list, one row each. Every change is made in as few model steps as possible: one reset to
// replace them all, one insertion for many appended names, so that 100,000 names fill the view at once.
class NameListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] const std::vector<std::string>& names() const { return names_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(names_.size());
    }

    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.parent().isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole)
            return shownText(names_[static_cast<std::size_t>(index.row())]);
        return {};
    }

    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const Qt::ItemFlags always = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        return draggable ? always | Qt::ItemIsDragEnabled : always;
    }

    // A drag carries which list it left, not the names: the list that takes the drop reads the dragged
    // names, as bytes, from that list's selection, the one place where it lives.
    [[nodiscard]] QStringList mimeTypes() const override { return { QLatin1String(kNamesMimeType) }; }

    [[nodiscard]] QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        if (indexes.isEmpty())
            return nullptr;
        auto* data = new QMimeData;
        data->setData(
            QLatin1String(kNamesMimeType), QByteArray::number(reinterpret_cast<quintptr>(parent())));
        return data;
    }

    [[nodiscard]] Qt::DropActions supportedDragActions() const override
    {
        return Qt::CopyAction | Qt::MoveAction;
    }
    [[nodiscard]] Qt::DropActions supportedDropActions() const override
    {
        return Qt::CopyAction | Qt::MoveAction;
    }

    [[nodiscard]] bool canDropMimeData(
        const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const override
    {
        return data != nullptr && data->hasFormat(QLatin1String(kNamesMimeType));
    }

    // The list control takes the drop itself (NameListBox::dropEvent).
    bool dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&) override
    {
        return false;
    }

    bool draggable = false;

    void setNames(std::vector<std::string> names)
    {
        beginResetModel();
        names_ = std::move(names);
        endResetModel();
    }

    void appendAll(std::vector<std::string> names)
    {
        if (names.empty())
            return;
        const int first = rowCount();
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(names.size()) - 1);
        if (names_.empty()) {
            names_ = std::move(names);
        } else {
            names_.insert(
                names_.end(), std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
        }
        endInsertRows();
    }

    void append(std::string name)
    {
        const int row = rowCount();
        beginInsertRows(QModelIndex(), row, row);
        names_.push_back(std::move(name));
        endInsertRows();
    }

    void removeAt(std::size_t position)
    {
        const int row = static_cast<int>(position);
        beginRemoveRows(QModelIndex(), row, row);
        names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(position));
        endRemoveRows();
    }

    void replaceAt(std::size_t position, std::string name)
    {
        names_[position] = std::move(name);
        const QModelIndex changed = index(static_cast<int>(position));
        Q_EMIT dataChanged(changed, changed, { Qt::DisplayRole });
    }

private:
    std::vector<std::string> names_;
};

namespace {

bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

NameListBox::NameListBox(QWidget* parent)
    : QListView(parent)
    , model_(new NameListModel(this))
{
    setModel(model_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // All rows have the font's height: the view then measures one row instead of every name, which is what
    // keeps the first paint of 100,000 names short.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
}

NameListBox::~NameListBox() = default;

void NameListBox::setDraggable(bool draggable)
{
    model_->draggable = draggable;
    setDragEnabled(draggable);
    updateDragDropMode();
}

void NameListBox::acceptDropsFrom(std::vector<const NameListBox*> sources)
{
    dropSources_ = std::move(sources);
    setAcceptDrops(!dropSources_.empty());
    setDropIndicatorShown(!dropSources_.empty());
    updateDragDropMode();
}

void NameListBox::updateDragDropMode()
{
    const bool drops = !dropSources_.empty();
    if (model_->draggable)
        setDragDropMode(drops ? QAbstractItemView::DragDrop : QAbstractItemView::DragOnly);
    else
        setDragDropMode(drops ? QAbstractItemView::DropOnly : QAbstractItemView::NoDragDrop);
    // The dropped entries are moved or appended by the list's owner, never removed by the drag itself.
    setDefaultDropAction(Qt::CopyAction);
}

const NameListBox* NameListBox::dragSource(const QMimeData* mime) const
{
    if (mime == nullptr || !mime->hasFormat(QLatin1String(kNamesMimeType)))
        return nullptr;
    bool read = false;
    const quintptr from = mime->data(QLatin1String(kNamesMimeType)).toULongLong(&read);
    if (!read)
        return nullptr;
    for (const NameListBox* source : dropSources_) {
        if (reinterpret_cast<quintptr>(source) == from)
            return source;
    }
    return nullptr;
}

std::size_t NameListBox::dropPosition(QPoint at) const
{
    // Above the middle of a row is before it, below is after it, as the drop indicator shows it; under the
    // last row, the end.
    const QModelIndex index = indexAt(at);
    if (!index.isValid())
        return count();
    const auto row = static_cast<std::size_t>(index.row());
    return at.y() < visualRect(index).center().y() ? row : row + 1;
}

void NameListBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (dragSource(event->mimeData()) == nullptr) {
        event->ignore();
        return;
    }
    QListView::dragEnterEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void NameListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (dragSource(event->mimeData()) == nullptr) {
        event->ignore();
        return;
    }
    // The view draws the drop indicator; the drop is accepted anywhere in the list.
    QListView::dragMoveEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void NameListBox::dropEvent(QDropEvent* event)
{
    const NameListBox* source = dragSource(event->mimeData());
    if (source == nullptr) {
        event->ignore();
        return;
    }
    const std::size_t before = dropPosition(event->position().toPoint());
    // Told as a copy, so that the drag leaves the list it came from as it is.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
    Q_EMIT namesDropped(source, before);
}

std::size_t NameListBox::count() const
{
    return model_->names().size();
}

const std::string& NameListBox::nameAt(std::size_t position) const
{
    Q_ASSERT(position < count());
    return model_->names()[position];
}

bool NameListBox::selectedAt(std::size_t position) const
{
    Q_ASSERT(position < count());
    ensureFlags();
    return flags_[position] != 0;
}

void NameListBox::append(std::string name)
{
    const QScopedValueRollback<bool> editing(ownEdit_, true);
    model_->append(std::move(name));
    if (flagsValid_)
        flags_.push_back(0);
}

void NameListBox::deleteAt(std::size_t position)
{
    Q_ASSERT(position < count());
    const QScopedValueRollback<bool> editing(ownEdit_, true);
    model_->removeAt(position);
    if (flagsValid_)
        flags_.erase(flags_.begin() + static_cast<std::ptrdiff_t>(position));
}

void NameListBox::replaceNameAt(std::size_t position, std::string name)
{
    Q_ASSERT(position < count());
    const QScopedValueRollback<bool> editing(ownEdit_, true);
    model_->replaceAt(position, std::move(name));
}

void NameListBox::empty()
{
    setNames({});
}

void NameListBox::appendAll(std::vector<std::string> names)
{
    const QScopedValueRollback<bool> editing(ownEdit_, true);
    const std::size_t added = names.size();
    model_->appendAll(std::move(names));
    if (flagsValid_)
        flags_.resize(flags_.size() + added, 0);
}

void NameListBox::setNames(std::vector<std::string> names)
{
    // A reset drops the selection and the current row without a word from the selection model.
    const QScopedValueRollback<bool> editing(ownEdit_, true);
    model_->setNames(std::move(names));
    flags_.assign(count(), 0);
    flagsValid_ = true;
    scrollToTop();
}

const std::vector<std::string>& NameListBox::names() const
{
    return model_->names();
}

std::vector<std::size_t> NameListBox::selectedPositions() const
{
    ensureFlags();
    std::vector<std::size_t> positions;
    for (std::size_t position = 0; position < flags_.size(); ++position) {
        if (flags_[position] != 0)
            positions.push_back(position);
    }
    return positions;
}

void NameListBox::selectPositions(const std::vector<std::size_t>& positions)
{
    // One range per run of neighbours, so that a selection of every JPEG of 100,000 files is one change.
    QItemSelection selection;
    for (std::size_t at = 0; at < positions.size();) {
        std::size_t last = at;
        while (last + 1 < positions.size() && positions[last + 1] == positions[last] + 1)
            ++last;
        selection.select(model_->index(static_cast<int>(positions[at]), 0),
            model_->index(static_cast<int>(positions[last]), 0));
        at = last + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!positions.empty()) {
        const QModelIndex first = model_->index(static_cast<int>(positions.front()), 0);
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        scrollTo(first);
    }
}

std::optional<std::size_t> NameListBox::firstSelectedPosition() const
{
    const int rows = static_cast<int>(count());
    std::optional<int> lowest;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (!range.isValid() || range.parent().isValid())
            continue;
        const int top = std::max(range.top(), 0);
        if (top < rows && top <= range.bottom() && (!lowest || top < *lowest))
            lowest = top;
    }
    if (!lowest)
        return std::nullopt;
    return static_cast<std::size_t>(*lowest);
}

template <typename Gesture> void NameListBox::runGesture(Notify notify, const Gesture& gesture)
{
    // A gesture can nest (a double click replays a press); only the outermost one notifies.
    if (inGesture_) {
        gesture();
        return;
    }
    inGesture_ = true;
    changedInGesture_ = false;
    gesture();
    inGesture_ = false;
    if (changedInGesture_ || notify == Notify::Always)
        Q_EMIT userSelectionChanged();
}

void NameListBox::mousePressEvent(QMouseEvent* event)
{
    runGesture(Notify::IfChanged, [this, event] { QListView::mousePressEvent(event); });
}

void NameListBox::mouseMoveEvent(QMouseEvent* event)
{
    runGesture(Notify::IfChanged, [this, event] { QListView::mouseMoveEvent(event); });
}

void NameListBox::mouseReleaseEvent(QMouseEvent* event)
{
    runGesture(Notify::IfChanged, [this, event] { QListView::mouseReleaseEvent(event); });
}

void NameListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    runGesture(Notify::IfChanged, [this, event] { QListView::mouseDoubleClickEvent(event); });
}

void NameListBox::keyPressEvent(QKeyEvent* event)
{
    // A list control tells of every arrow key, also at the end of the list where nothing moves; an empty
    // list has nothing to tell.
    const Notify notify = isNavigationKey(event->key()) && count() > 0 ? Notify::Always : Notify::IfChanged;
    runGesture(notify, [this, event] { QListView::keyPressEvent(event); });
}

void NameListBox::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QListView::selectionChanged(selected, deselected);
    // During the list's own edits the flags are kept in step by the edit itself; the selection model only
    // reports rows that the edit removed.
    if (!ownEdit_)
        flagsValid_ = false;
    if (inGesture_)
        changedInGesture_ = true;
}

void NameListBox::ensureFlags() const
{
    if (flagsValid_)
        return;
    flags_.assign(count(), 0);
    const int rows = static_cast<int>(flags_.size());
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (range.parent().isValid())
            continue;
        const int last = std::min(range.bottom(), rows - 1);
        for (int row = std::max(range.top(), 0); row <= last; ++row)
            flags_[static_cast<std::size_t>(row)] = 1;
    }
    flagsValid_ = true;
}

} // namespace kalvisto
