// The pages "Aperçu": their rows and summary, and the thread that works the previews out.
#include "ui/apercu.h"

#include "engine/path_facts.h"
#include "ui/main_window.h"
#include "ui/name_list_box.h"
#include "ui/placing.h"
#include "ui/shown_text.h"
#include "ui/texts.h"
#include "ui/working_folder.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <utility>

namespace kalvisto {

namespace {

// Picks the singular text for 0 and 1 and the plural from 2 up, so counted(0, "fichier sera
// renommé", …) gives "0 fichier sera renommé" and counted(3, …) gives "3 fichiers seront
// renommés".
QString counted(std::uint64_t count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1Char(' ') + shownText(count < 2 ? one : many);
}

// The reason of each mark as the summary counts it.
constexpr const char* kMarkReasons[kEntryMarks] = {
    "",
    "nouveau nom déjà pris",
    "en attente d'un fichier qui garde son nom",
    "dossier inexistant",
    "dossier sur un autre système de fichiers",
    "nouveau nom trop long",
    "nom temporaire déjà pris",
    "deux fois dans la source",
    "fichier introuvable",
};

// Only the four number fields have a label; WorkingFolder and Source give an empty string, which
// summaryText takes as the sign to write the refusal message without a "label : " prefix.
QString fieldLabel(PreviewField field)
{
    switch (field) {
    case PreviewField::LENRValIni:
        return shownText(texts::kLENRValIniLabel);
    case PreviewField::EditValIni1:
        return shownText(texts::kEditValIni1Label);
    case PreviewField::EditValFin1:
        return shownText(texts::kEditValFin1Label);
    case PreviewField::EditValIni2:
        return shownText(texts::kEditValIni2Label);
    case PreviewField::WorkingFolder:
    case PreviewField::Source:
        break;
    }
    return {};
}

// The order sets the column indexes. Columns is the count of all four, and Taken being last lets
// columnCount hide it by returning Taken, which is 3, as the count.
enum Column { Current, Next, State, Taken, Columns };

// The moment a picture was taken, in the computer's own time zone, as the file manager shows file times.
QString momentText(const TakenMoment& taken)
{
    // fromSecsSinceEpoch reads the seconds in the local time zone, so the same picture shows a
    // different hour on a computer set to another zone.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(taken.moment.seconds);
    const QString shown = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return taken.fromFileTime ? shownText("sans date de prise de vue, fichier du ") + shown : shown;
}

} // namespace

// Gives the State cell and its tooltip. cause is fetched for every mark but only used by the marks
// whose text names a file, folder or temporary name.
QString markText(const Preview& preview, std::uint64_t index)
{
    const QString cause = shownText(preview.causeAt(index));
    const QString keeps = shownText("garde son nom : ");
    switch (preview.marks[index]) {
    case EntryMark::Moves:
        return {};
    case EntryMark::NameTaken:
        return keeps + shownText("le nouveau nom est déjà pris");
    case EntryMark::WaitsOnStaying:
        return keeps + shownText("attend ") + cause + shownText(", qui garde le sien");
    case EntryMark::FolderMissing:
        return keeps + shownText("le dossier ") + cause + shownText(" n'existe pas");
    case EntryMark::OtherFileSystem:
        return keeps + shownText("le dossier ") + cause + shownText(" est sur un autre système de fichiers");
    case EntryMark::NameTooLong:
        return keeps + shownText("le nouveau nom est trop long pour le système de fichiers");
    case EntryMark::TemporaryTaken:
        return keeps + shownText("le nom temporaire ") + cause + shownText(" est déjà pris");
    case EntryMark::Twice:
        return shownText("déjà plus haut dans la source");
    case EntryMark::NoFile:
        // On Numérote a NoFile row is a source name with no file behind it; on Renomme it is a
        // number of the range that no file bears.
        return preview.numbering ? shownText("aucun fichier de ce nom")
                                 : shownText("lacune : aucun fichier de ce numéro");
    }
    return {};
}

// With refusals, only they are listed and no count is given. Otherwise, for example on Renomme
// with 12 rows, 11 marked Moves and 1 NoFile: gaps is 1 and kept is 12 - 11 - 1 = 0, giving "11
// fichiers seront renommés, 1 numéro sans fichier."
QString summaryText(const Preview& preview)
{
    QString text;
    if (preview.numbering)
        text = shownText("Source : ") + counted(preview.sourceCount, "fichier. ", "fichiers. ");
    if (!preview.refusals.empty()) {
        text += shownText("Rien ne sera renommé.");
        for (const auto& refusal : preview.refusals) {
            text += QLatin1Char(' ');
            if (const QString label = fieldLabel(refusal.field); !label.isEmpty())
                text += label + shownText(" : ");
            text += shownText(refusal.message);
            // Each refusal ends as a sentence, so a message that already ends with a period is not
            // given a second one.
            if (!text.endsWith(QLatin1Char('.')))
                text += QLatin1Char('.');
        }
        return text;
    }
    const auto count = [&](EntryMark mark) { return preview.counts[static_cast<std::size_t>(mark)]; };
    // Only Renomme has gaps: there a NoFile row is a number without a file and is kept out of the
    // kept count, while on Numérote it stays among the kept files with its reason.
    const std::uint64_t gaps = preview.numbering ? 0 : count(EntryMark::NoFile);
    const std::uint64_t kept = preview.size() - count(EntryMark::Moves) - gaps;
    text += counted(count(EntryMark::Moves), "fichier sera renommé", "fichiers seront renommés");
    if (kept > 0) {
        text += shownText(", ") + counted(kept, "fichier garde son nom", "fichiers gardent leur nom")
            + shownText(" (");
        bool first = true;
        // Index 0 has an empty reason in kMarkReasons and is never listed; the loop writes "count
        // reason" pairs separated by commas, skipping marks with no row.
        for (std::size_t mark = 1; mark < kEntryMarks; ++mark) {
            // With gaps, NoFile is counted after the parentheses instead, so it is skipped here to
            // avoid counting it twice.
            if (preview.counts[mark] == 0
                || (gaps > 0 && mark == static_cast<std::size_t>(EntryMark::NoFile)))
                continue;
            if (!first)
                text += shownText(", ");
            first = false;
            text += QString::number(preview.counts[mark]) + QLatin1Char(' ') + shownText(kMarkReasons[mark]);
        }
        text += QLatin1Char(')');
    }
    if (gaps > 0)
        text += shownText(", ") + counted(gaps, "numéro sans fichier", "numéros sans fichier");
    return text + QLatin1Char('.');
}

// Row counts are capped at INT32_MAX because the view indexes rows with int. With an equal count,
// say 12 before and after, one dataChanged over rows 0 to 11 and all four columns keeps the view's
// scroll and selection; a different count needs a full reset.
void PreviewModel::setPreview(std::shared_ptr<const Preview> preview)
{
    const int before = rowCount();
    const int after = preview ? static_cast<int>(std::min<std::uint64_t>(preview->size(), INT32_MAX)) : 0;
    if (before == after) {
        // Only the rows that are drawn ask for their texts again: an edit costs the same at any size.
        preview_ = std::move(preview);
        if (after > 0)
            Q_EMIT dataChanged(index(0, 0), index(after - 1, Columns - 1));
        return;
    }
    beginResetModel();
    preview_ = std::move(preview);
    endResetModel();
}

// Flat table: a valid parent has no children, and no preview means no rows.
int PreviewModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !preview_)
        return 0;
    return static_cast<int>(std::min<std::uint64_t>(preview_->size(), INT32_MAX));
}

// A full reset because the moments decide whether the Taken column exists at all.
void PreviewModel::setMoments(std::shared_ptr<const TakenMoments> moments)
{
    beginResetModel();
    moments_ = std::move(moments);
    endResetModel();
}

int PreviewModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The Taken column appears only on Numérote with moments loaded; otherwise the count stops
    // before it.
    return moments_ && preview_ && preview_->numbering ? Columns : Taken;
}

// Rows past rowCount, possible when the preview is larger than INT32_MAX, give nothing. The
// display and tooltip roles return the same text, so a narrow column can still be read whole in
// its tooltip.
QVariant PreviewModel::data(const QModelIndex& index, int role) const
{
    if (!preview_ || !index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<std::uint64_t>(index.row());
    const EntryMark mark = preview_->marks[row];
    // Every row that keeps its name gets a shaded background, whatever the column.
    if (role == Qt::BackgroundRole && mark != EntryMark::Moves)
        return QPalette().color(QPalette::AlternateBase).darker(110);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (index.column() == State)
        return markText(*preview_, row);
    std::string current;
    std::string next;
    // Both names are asked for even when one column needs only one; Taken is looked up by the
    // current name.
    preview_->namesAt(row, current, next);
    if (index.column() == Taken) {
        if (!moments_)
            return {};
        const auto found = moments_->find(current);
        return found == moments_->end() ? QVariant() : QVariant(momentText(found->second));
    }
    return shownText(index.column() == Current ? current : next);
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Current:
        return shownText("Nom actuel");
    case Next:
        return shownText("Nouveau nom");
    case State:
        return shownText("État");
    case Taken:
        return shownText("Prise de vue");
    default:
        return {};
    }
}

// The page adds itself as a tab of container and lays itself out with fixed geometry from area.
// For example, area 400 x 300 with a line spacing of 16 gives a summary of 392 x 48 at (4, 4) and
// a table at y 56 that is 240 high, leaving a 4-pixel margin all round.
ApercuPage::ApercuPage(QTabWidget* container, QSize area, const char* name, const char* prefix)
{
    setObjectName(QLatin1String(name));
    container->addTab(this, shownText("Aperçu"));
    const int width = area.width() - 8;
    summary = new QLabel(this);
    summary->setObjectName(QLatin1String(prefix) + QStringLiteral("Summary"));
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int summaryHeight = 3 * summary->fontMetrics().lineSpacing();
    summary->setGeometry(4, 4, width, summaryHeight);
    rows = new QTableView(this);
    rows->setObjectName(QLatin1String(prefix) + QStringLiteral("Rows"));
    model = new PreviewModel(rows);
    rows->setModel(model);
    rows->setGeometry(4, 8 + summaryHeight, width, area.height() - 12 - summaryHeight);
    // Fixed rows and no row header: the view then never measures the rows one by one, whatever their count.
    rows->verticalHeader()->hide();
    rows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    rows->verticalHeader()->setDefaultSectionSize(rows->fontMetrics().height() + 4);
    rows->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    rows->horizontalHeader()->setStretchLastSection(true);
    // The names take what they need on a wide page; on a narrow one the state keeps a third, and shows whole
    // in its tooltip.
    rows->horizontalHeader()->setDefaultSectionSize(width * 3 / 10);
    rows->setShowGrid(false);
    rows->setWordWrap(false);
    rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rows->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

// Sizes are looked up by the notebook's name in layout::kClientSizes, and a name not found gives
// an empty QSize. The feed is made last because its constructor connects to the window's fields
// and to both pages' models.
void TForm1::buildApercu()
{
    const auto area = [](const char* name) {
        for (const auto& size : layout::kClientSizes) {
            if (std::string_view(size.name) == name)
                return QSize(size.width, size.height);
        }
        return QSize();
    };
    PageNumeroteApercu
        = new ApercuPage(NotebookNumerote, area("NotebookNumerote"), "PageNumeroteApercu", "Numerote");
    PageRenommeApercu
        = new ApercuPage(NotebookRenommeAide, area("NotebookRenommeAide"), "PageRenommeApercu", "Renomme");
    apercuFeed = new ApercuFeed(*this, *PageNumeroteApercu, *PageRenommeApercu);
}

// The summary is set before the model, both from the same preview; null empties both.
void ApercuPage::show(std::shared_ptr<const Preview> preview)
{
    summary->setText(preview ? summaryText(*preview) : QString());
    model->setPreview(std::move(preview));
}

// The feed is a child of the window, so it lives in the window's thread and is deleted with it.
// The worker starts before the first two asks, which only arm the timer, so both pages get their
// first preview once the event loop turns.
ApercuFeed::ApercuFeed(TForm1& window, ApercuPage& numerote, ApercuPage& renomme)
    : QObject(&window)
    , window_(window)
    , numerote_(numerote)
    , renomme_(renomme)
    , coalesce_(new QTimer(this))
{
    // Every edit of one turn of the event loop makes one request: a paste, a sort or a refresh that changes
    // many rows asks once.
    coalesce_->setSingleShot(true);
    coalesce_->setInterval(0);
    connect(coalesce_, &QTimer::timeout, this, [this] { sendAsked(); });
    watch();
    worker_ = std::thread([this] { work(); });
    ask(Command::Numerote);
    ask(Command::Renomme);
}

// stopping_ is set under the lock so the worker's wait predicate sees it; join waits for a preview
// under way to finish.
ApercuFeed::~ApercuFeed()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

// True only when nothing is waiting for the timer, no page is flagged, and each page shows the
// answer to its latest request; the screenshot program polls this before grabbing.
bool ApercuFeed::upToDate() const
{
    return !coalesce_->isActive() && !askNumerote_ && !askRenomme_ && numeroteShown_ == numeroteAsked_
        && renommeShown_ == renommeAsked_;
}

void ApercuFeed::watch()
{
    TForm1& w = window_;
    const auto numerote = [this] { ask(Command::Numerote); };
    const auto renomme = [this] { ask(Command::Renomme); };
    for (QLineEdit* field : { w.LENRDebutNom, w.LENRValIni, w.LENRFinNom })
        connect(field, &QLineEdit::textChanged, this, numerote);
    connect(w.ComboNRNbChifr, &QComboBox::currentIndexChanged, this, numerote);
    connect(w.MenuItemCompagnons, &QAction::toggled, this, numerote);
    for (QLineEdit* field :
        { w.EditDebut1, w.EditValIni1, w.EditValFin1, w.EditFin1, w.EditDebut2, w.EditValIni2, w.EditFin2 })
        connect(field, &QLineEdit::textChanged, this, renomme);
    for (QComboBox* list : { w.ComboNbChifr1, w.ComboNbChifr2 })
        connect(list, &QComboBox::currentIndexChanged, this, renomme);

    // The source list, however it changed: added to, removed from, rotated, sorted, dragged, emptied.
    const auto sourceChanged = [this] {
        // The flag makes sendAsked copy the source names again; a change in a field alone reuses
        // the last copy.
        sourceChanged_ = true;
        ask(Command::Numerote);
    };
    QAbstractItemModel* source = w.FileListBoxSelection->model();
    connect(source, &QAbstractItemModel::modelReset, this, sourceChanged);
    connect(source, &QAbstractItemModel::rowsInserted, this, sourceChanged);
    connect(source, &QAbstractItemModel::rowsRemoved, this, sourceChanged);
    connect(source, &QAbstractItemModel::rowsMoved, this, sourceChanged);
    connect(source, &QAbstractItemModel::dataChanged, this, sourceChanged);
    connect(source, &QAbstractItemModel::layoutChanged, this, sourceChanged);

    // The folder list is read again after every batch and for every new folder: the folders' listings are
    // read again too.
    const auto folderChanged = [this] {
        // A new folderSerial_ makes the worker drop its cached facts and memos. The moments are
        // dropped only when the window has moved to another folder than the one they were read
        // for.
        ++folderSerial_;
        folderNamesChanged_ = true;
        if (!momentsFolder_.empty() && momentsFolder_ != window_.workingFolder()) {
            momentsFolder_.clear();
            numerote_.model->setMoments({});
        }
        ask(Command::Numerote);
        ask(Command::Renomme);
    };
    QAbstractItemModel* folder = w.FileListBox1->model();
    connect(folder, &QAbstractItemModel::modelReset, this, folderChanged);
    connect(folder, &QAbstractItemModel::rowsInserted, this, folderChanged);
    connect(folder, &QAbstractItemModel::rowsRemoved, this, folderChanged);
}

void ApercuFeed::setMoments(TakenMoments moments)
{
    momentsFolder_ = window_.workingFolder();
    numerote_.model->setMoments(std::make_shared<const TakenMoments>(std::move(moments)));
}

// Sets the page's flag and arms the zero-interval timer only if it is idle, so ten edits in one
// turn lead to a single sendAsked.
void ApercuFeed::ask(Command command)
{
    (command == Command::Numerote ? askNumerote_ : askRenomme_) = true;
    if (!coalesce_->isActive())
        coalesce_->start();
}

namespace {

std::string utf8(const QLineEdit* field)
{
    return field->text().toUtf8().toStdString();
}

// The lists offer 1 to 9 digits from index 0, so index 3 asks for 4 digits.
std::uint8_t digitCount(const QComboBox* list)
{
    return static_cast<std::uint8_t>(list->currentIndex() + 1);
}

} // namespace

// Both pages flagged in one turn share one serial. Each page's slot under the lock is overwritten,
// so a request the worker has not yet taken is replaced by the newer one.
void ApercuFeed::sendAsked()
{
    TForm1& w = window_;
    Request request;
    request.serial = ++serial_;
    request.folderSerial = folderSerial_;
    const std::string& folder = w.workingFolder();
    if (askNumerote_) {
        // Copied once per change of the source, not per keystroke in a field.
        if (sourceChanged_ || !source_) {
            source_ = std::make_shared<const std::vector<std::string>>(w.FileListBoxSelection->names());
            sourceChanged_ = false;
        }
        request.source = source_;
        // The folder's names are sent only with "Numéroter aussi les fichiers compagnons" checked,
        // and copied again only after the folder list changed.
        if (w.MenuItemCompagnons->isChecked()) {
            if (folderNamesChanged_ || !folderNames_) {
                folderNames_ = std::make_shared<const std::vector<std::string>>(w.FileListBox1->names());
                folderNamesChanged_ = false;
            }
            request.companionsFrom = folderNames_;
        }
        request.numerote = NumeroteFields { .dossier = folder,
            .sourceCount = source_->size(),
            .debut = utf8(w.LENRDebutNom),
            .valIni = utf8(w.LENRValIni),
            .nbChi = digitCount(w.ComboNRNbChifr),
            .fin = utf8(w.LENRFinNom) };
        // Recorded so that showAnswer drops any older answer for this page.
        numeroteAsked_ = request.serial;
    }
    if (askRenomme_) {
        request.renomme = RenommerFields { .dossier = folder,
            .debut1 = utf8(w.EditDebut1),
            .valIni1 = utf8(w.EditValIni1),
            .valFin1 = utf8(w.EditValFin1),
            .nbChi1 = digitCount(w.ComboNbChifr1),
            .fin1 = utf8(w.EditFin1),
            .debut2 = utf8(w.EditDebut2),
            .valIni2 = utf8(w.EditValIni2),
            .nbChi2 = digitCount(w.ComboNbChifr2),
            .fin2 = utf8(w.EditFin2) };
        renommeAsked_ = request.serial;
    }
    askNumerote_ = askRenomme_ = false;
    {
        const std::lock_guard lock(mutex_);
        // Split into one request per page, so the worker works out one preview per turn of its
        // loop and can answer each page separately.
        if (request.numerote) {
            Request numerote;
            numerote.serial = request.serial;
            numerote.folderSerial = request.folderSerial;
            numerote.numerote = std::move(request.numerote);
            numerote.source = std::move(request.source);
            numerote.companionsFrom = std::move(request.companionsFrom);
            numeroteRequest_ = std::move(numerote);
        }
        if (request.renomme) {
            Request renomme;
            renomme.serial = request.serial;
            renomme.folderSerial = request.folderSerial;
            renomme.renomme = std::move(request.renomme);
            renommeRequest_ = std::move(renomme);
        }
    }
    // Notified after the lock is released, so the worker can take the request at once.
    wake_.notify_one();
}

// Runs on the worker thread. facts and the memos outlive single requests and are kept while the
// folder serial stays the same.
void ApercuFeed::work()
{
    std::uint64_t factsSerial = 0;
    ListedFacts facts;
    // What each page's last preview learnt of its current names, good as long as the facts are.
    PreviewMemo numeroteMemo;
    PreviewMemo renommeMemo;
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || numeroteRequest_ || renommeRequest_; });
            if (stopping_)
                return;
            // Only the latest request of each page counts; one asked meanwhile replaces it.
            std::optional<Request>& next = numeroteRequest_ ? numeroteRequest_ : renommeRequest_;
            request = std::move(*next);
            next.reset();
        }
        // A new folder serial means the listings may have changed, so everything learnt from them
        // is dropped.
        if (request.folderSerial != factsSerial) {
            facts = ListedFacts();
            numeroteMemo = PreviewMemo();
            renommeMemo = PreviewMemo();
            factsSerial = request.folderSerial;
        }
        const Command command = request.numerote ? Command::Numerote : Command::Renomme;
        std::shared_ptr<const Preview> preview = request.numerote
            ? previewNumerote(*request.numerote, request.source, request.companionsFrom, facts, numeroteMemo)
            : previewRenommer(*request.renomme, facts, renommeMemo);
        // Queued onto the feed's own thread, the window's, because the pages and their models must
        // only be touched there.
        QMetaObject::invokeMethod(
            this,
            [this, command, serial = request.serial, preview = std::move(preview)]() mutable {
                showAnswer(command, serial, std::move(preview));
            },
            Qt::QueuedConnection);
    }
}

// After showing, shown() tells listeners that a page has changed; upToDate turns true once both
// shown serials match the asked ones.
void ApercuFeed::showAnswer(Command command, std::uint64_t serial, std::shared_ptr<const Preview> preview)
{
    const bool numerote = command == Command::Numerote;
    // An answer overtaken by a newer request is not shown: the newer one is on its way.
    if (serial != (numerote ? numeroteAsked_ : renommeAsked_))
        return;
    (numerote ? numerote_ : renomme_).show(std::move(preview));
    (numerote ? numeroteShown_ : renommeShown_) = serial;
    Q_EMIT shown();
}

} // namespace kalvisto
