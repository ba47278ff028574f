// The main window: its controls built from the layout's tables, its pages and menus, the wiring of its
// controls to its handlers, and the handlers behind the buttons, the folder chooser, the folder list and the
// menu commands.
#include "ui/main_window.h"

#include "commands/file_groups.h"
#include "commands/recovery.h"
#include "commands/source_list.h"
#include "commands/source_order.h"
#include "engine/names.h"
#include "ui/apercu.h"
#include "ui/batch_progress.h"
#include "ui/client_area_style.h"
#include "ui/dispatch.h"
#include "ui/font_fitting.h"
#include "ui/layout.h"
#include "ui/name_list_box.h"
#include "ui/picture_box.h"
#include "ui/placing.h"
#include "ui/shown_text.h"
#include "ui/small_screens.h"
#include "ui/texts.h"
#include "ui/working_folder.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

namespace kalvisto {

using namespace layout;

namespace {

// The field's text, exactly as typed, as the commands read it.
std::string utf8(const QLineEdit* field)
{
    return field->text().toUtf8().toStdString();
}

std::uint8_t digitCount(const QComboBox* list)
{
    return static_cast<std::uint8_t>(list->currentIndex() + 1);
}

// The preview's test: the last four bytes with a to z made capitals are ".JPG".
bool endsWithJpg(std::string_view name)
{
    constexpr std::string_view kJpg = ".JPG";
    if (name.size() < kJpg.size())
        return false;
    const std::string_view last = name.substr(name.size() - kJpg.size());
    return std::equal(last.begin(), last.end(), kJpg.begin(), [](char byte, char expected) {
        const char capital = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
        return capital == expected;
    });
}

// The bytes that name a folder the folder dialog gave: on Windows the UTF-8 the file functions there take,
// elsewhere the file system's own encoding of the path.
std::string folderBytes(const QString& folder)
{
#ifdef _WIN32
    return folder.toUtf8().toStdString();
#else
    return QFile::encodeName(folder).toStdString();
#endif
}

} // namespace

void showPage(QTabWidget* container, const QString& caption)
{
    for (int index = 0; index < container->count(); ++index) {
        if (container->tabText(index) == caption) {
            if (index != container->currentIndex())
                container->setCurrentIndex(index);
            return;
        }
    }
}

QString activePage(const QTabWidget* container)
{
    const int index = container->currentIndex();
    return index < 0 ? QString() : container->tabText(index);
}

TForm1::TForm1(BatchProgressFactory makeProgress)
    : makeProgress_(std::move(makeProgress))
{
    if (!makeProgress_)
        makeProgress_ = [](QWidget* window) { return std::make_unique<BatchProgressDialog>(window); };
    setWindowTitle(shownText(texts::kWindowCaption));
    buildMenuBar();
    buildClientArea();
    buildSourceMenu();
    chainTabOrder();
    buildApercu();
    numeroteLog_.emplace(*MemoNumeroteMessages);
    renommeLog_.emplace(*MemoRenommeMessages);
    // Every container has selected its stored page by now, so binding the handlers only here keeps the
    // build itself from running any of them.
    connectHandlers();
    guard(this, [this] { FormCreate(this); });
}

TForm1::~TForm1() = default;

void TForm1::buildMenuBar()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MemuFichier = MainMenu1->addMenu(shownText(texts::kMenuFichier));
    MemuFichier->setObjectName(QStringLiteral("MemuFichier"));
    MemuFichier->menuAction()->setObjectName(QStringLiteral("MemuFichier"));
    MenuQuitter = MemuFichier->addAction(shownText(texts::kMenuQuitter));
    MenuQuitter->setObjectName(QStringLiteral("MenuQuitter"));
    // The one shortcut of the menus: every desktop program quits on it.
    MenuQuitter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Commands on the bar itself, with no drop-down.
    MenuItemNumerote = MainMenu1->addAction(shownText(texts::kMenuItemNumerote));
    MenuItemNumerote->setObjectName(QStringLiteral("MenuItemNumerote"));
    MenuItemRenomme = MainMenu1->addAction(shownText(texts::kMenuItemRenomme));
    MenuItemRenomme->setObjectName(QStringLiteral("MenuItemRenomme"));
    PopupFileListBox1 = new QMenu(this);
    PopupFileListBox1->setObjectName(QStringLiteral("PopupFileListBox1"));
    MenuItemSelectionnerExtension
        = PopupFileListBox1->addAction(shownText(texts::kMenuItemSelectionnerExtension));
    MenuItemSelectionnerExtension->setObjectName(QStringLiteral("MenuItemSelectionnerExtension"));
    MenuItemRendreTemp = PopupFileListBox1->addAction(shownText(texts::kMenuItemRendreTemp));
    MenuItemRendreTemp->setObjectName(QStringLiteral("MenuItemRendreTemp"));
    MenuItemAPropos = MainMenu1->addAction(shownText(texts::kMenuItemAPropos));
    MenuItemAPropos->setObjectName(QStringLiteral("MenuItemAPropos"));
}

void TForm1::buildClientArea()
{
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("ClientArea"));
    // Set once here so that every control inside uses it, while the menu bar and the dialogs keep the
    // platform's own font.
    client->setFont(
        contentsFont(shownText(texts::kLENRFinNomLabel), row(kFieldLabels, "LENRFinNomLabel").width));
    client->resize(1223, 897);
    setCentralWidget(scrollingClientArea(client));

    // Owned by the window and made before the controls that use it.
    clientAreaStyle_ = makeClientAreaStyle(this);
    QStyle* style = clientAreaStyle_;

    Image1 = place<PictureBox>(client, row(kClientArea, "Image1"));
    GroupBox1 = placeContainer<QGroupBox>(
        client, row(kClientArea, "GroupBox1"), row(kClientSizes, "GroupBox1"), style);
    GroupBox1->setTitle(shownText(texts::kGroupBox1));
    FileListBox1 = place<FolderListBox>(client, row(kClientArea, "FileListBox1"));
    NotebookOnglets = placeContainer<QTabWidget>(
        client, row(kClientArea, "NotebookOnglets"), row(kClientSizes, "NotebookOnglets"), style);

    TextDossier = placeStaticText(GroupBox1, row(kGroupBox1, "TextDossier"), shownText(texts::kTextDossier));
    constexpr Place kDirectoryEdit1 = row(kGroupBox1, "DirectoryEdit1");
    DirectoryEdit1 = place<FolderChooser>(GroupBox1, kDirectoryEdit1);
    DirectoryEdit1->resize(kDirectoryEdit1.width + kBrowseButtonWidth, kDirectoryEdit1.height);
    MemoDossier = placeTextBox(GroupBox1, row(kGroupBox1, "MemoDossier"), VerticalScrollBar::None);

    PageNumerote = addPage(NotebookOnglets, "PageNumerote", texts::kPageNumerote);
    buildPageNumerote();
    PageRenomme = addPage(NotebookOnglets, "PageRenomme", texts::kPageRenomme);
    buildPageRenomme();

    // The client area under the menu bar is the layout's; nothing inside follows the window's edges. The
    // menu bar's height is the one the window's layout gives it: the Windows style keeps a pixel below it
    // that the bar's size hint leaves out, and a client area short by that pixel would scroll.
    move(15, 39);
    resize(1223, 897 + MainMenu1->heightForWidth(1223));
    fitToScreen(*this);
}

void TForm1::buildPageNumerote()
{
    QWidget* page = PageNumerote;
    QStyle* style = clientAreaStyle_;
    Label1 = placeTextLabel(page, row(kPageNumerote, "Label1"), texts::kLabel1);
    Label4 = placeTextLabel(page, row(kPageNumerote, "Label4"), texts::kLabel4);
    FileListBoxSelection = place<NameListBox>(page, row(kPageNumerote, "FileListBoxSelection"));
    ButtonRetirerSelection
        = placeButton(page, row(kPageNumerote, "ButtonRetirerSelection"), texts::kButtonRetirerSelection);
    StaticText2 = placeStaticText(page, row(kPageNumerote, "StaticText2"), shownText(texts::kStaticText2));
    LENRDebutNom = placeLabeledField(page, row(kPageNumerote, "LENRDebutNom"),
        row(kFieldLabels, "LENRDebutNomLabel"), texts::kLENRDebutNomLabel, LENRDebutNomLabel);
    LENRValIni = placeLabeledField(page, row(kPageNumerote, "LENRValIni"),
        row(kFieldLabels, "LENRValIniLabel"), texts::kLENRValIniLabel, LENRValIniLabel);
    LENRFinNom = placeLabeledField(page, row(kPageNumerote, "LENRFinNom"),
        row(kFieldLabels, "LENRFinNomLabel"), texts::kLENRFinNomLabel, LENRFinNomLabel);
    // The page's help is the described text: the rule of ".*" lives where the end is typed.
    LENRFinNom->setToolTip(shownText(texts::kLENRFinNomToolTip));
    ButtonNumerote = placeButton(page, row(kPageNumerote, "ButtonNumerote"), texts::kButtonNumerote);
    NotebookNumerote = placeContainer<QTabWidget>(
        page, row(kPageNumerote, "NotebookNumerote"), row(kClientSizes, "NotebookNumerote"), style);
    PageNumeroteAide = addPage(NotebookNumerote, "PageNumeroteAide", texts::kPageAide);
    MemoNumeroteAide = placeTextBox(
        PageNumeroteAide, row(kPageNumeroteAide, "MemoNumeroteAide"), VerticalScrollBar::Shown);
    MemoNumeroteAide->setPlainText(joinedLines(texts::kHelpLines));
    PageNumeroteMessages = addPage(NotebookNumerote, "PageNumeroteMessages", texts::kPageMessages);
    MemoNumeroteMessages = placeTextBox(
        PageNumeroteMessages, row(kPageNumeroteMessages, "MemoNumeroteMessages"), VerticalScrollBar::Shown);
    ButtonAjouterSelection
        = placeButton(page, row(kPageNumerote, "ButtonAjouterSelection"), texts::kButtonAjouterSelection);
    ButtonNumeroteDefaire
        = placeButton(page, row(kPageNumerote, "ButtonNumeroteDefaire"), texts::kButtonNumeroteDefaire);
    // Nothing to undo before the first numbering.
    ButtonNumeroteDefaire->setEnabled(false);
    ComboNRNbChifr = placeDigitCountList(page, row(kPageNumerote, "ComboNRNbChifr"));
    ButtonPermute = placeButton(page, row(kPageNumerote, "ButtonPermute"), texts::kButtonPermute);
}

void TForm1::buildPageRenomme()
{
    QWidget* page = PageRenomme;
    QStyle* style = clientAreaStyle_;
    Label2 = placeTextLabel(page, row(kPageRenomme, "Label2"), texts::kLabel2);
    Label3 = placeTextLabel(page, row(kPageRenomme, "Label3"), texts::kLabel3);
    EditDebut1 = placeLabeledField(page, row(kPageRenomme, "EditDebut1"),
        row(kFieldLabels, "EditDebut1Label"), texts::kEditDebut1Label, EditDebut1Label);
    StaticText1
        = placeStaticText(page, row(kPageRenomme, "StaticText1"), joinedLines(texts::kStaticText1Lines));
    EditValIni1 = placeLabeledField(page, row(kPageRenomme, "EditValIni1"),
        row(kFieldLabels, "EditValIni1Label"), texts::kEditValIni1Label, EditValIni1Label);
    EditValIni1->setText(shownText(texts::kInitialNumber));
    EditValFin1 = placeLabeledField(page, row(kPageRenomme, "EditValFin1"),
        row(kFieldLabels, "EditValFin1Label"), texts::kEditValFin1Label, EditValFin1Label);
    EditValFin1->setText(shownText(texts::kInitialNumber));
    EditFin1 = placeLabeledField(page, row(kPageRenomme, "EditFin1"), row(kFieldLabels, "EditFin1Label"),
        texts::kEditFin1Label, EditFin1Label);
    EditDebut2 = placeLabeledField(page, row(kPageRenomme, "EditDebut2"),
        row(kFieldLabels, "EditDebut2Label"), texts::kEditDebut2Label, EditDebut2Label);
    EditValIni2 = placeLabeledField(page, row(kPageRenomme, "EditValIni2"),
        row(kFieldLabels, "EditValIni2Label"), texts::kEditValIni2Label, EditValIni2Label);
    EditValIni2->setText(shownText(texts::kInitialNumber));
    EditFin2 = placeLabeledField(page, row(kPageRenomme, "EditFin2"), row(kFieldLabels, "EditFin2Label"),
        texts::kEditFin2Label, EditFin2Label);
    ButtonRenommer = placeButton(page, row(kPageRenomme, "ButtonRenommer"), texts::kButtonRenommer);
    ButtonDefaire = placeButton(page, row(kPageRenomme, "ButtonDefaire"), texts::kButtonDefaire);
    NotebookRenommeAide = placeContainer<QTabWidget>(
        page, row(kPageRenomme, "NotebookRenommeAide"), row(kClientSizes, "NotebookRenommeAide"), style);
    PageRenommeExemple = addPage(NotebookRenommeAide, "PageRenommeExemple", texts::kPageExemple);
    MemoRenommeExemple = placeTextBox(
        PageRenommeExemple, row(kPageRenommeExemple, "MemoRenommeExemple"), VerticalScrollBar::Shown);
    MemoRenommeExemple->setPlainText(joinedLines(texts::kExampleLines));
    PageRenommeMessages = addPage(NotebookRenommeAide, "PageRenommeMessages", texts::kPageMessages);
    MemoRenommeMessages = placeTextBox(
        PageRenommeMessages, row(kPageRenommeMessages, "MemoRenommeMessages"), VerticalScrollBar::Shown);
    PageAPropos = addPage(NotebookRenommeAide, "PageAPropos", texts::kPageAPropos);
    MemoAPropos = placeTextBox(PageAPropos, row(kPageAPropos, "MemoAPropos"), VerticalScrollBar::None);
    MemoAPropos->setPlainText(joinedLines(texts::aboutLines()));
    // The layout stores the third page as the selected one; no handler is bound yet to see the change.
    NotebookRenommeAide->setCurrentWidget(PageAPropos);
    ComboNbChifr1 = placeDigitCountList(page, row(kPageRenomme, "ComboNbChifr1"));
    ComboNbChifr2 = placeDigitCountList(page, row(kPageRenomme, "ComboNbChifr2"));
}

void TForm1::chainTabOrder()
{
    // The keyboard order of the layout: siblings by their place in it, and a container's controls right
    // after the container. A tabbed container takes the focus on its tabs, so its tab bar stands for it:
    // Qt would move the container's whole subtree along with it. Labels, static texts and the picture box
    // take no focus.
    QWidget* const order[] = {
        DirectoryEdit1,
        MemoDossier,
        FileListBox1,
        NotebookOnglets->tabBar(),
        FileListBoxSelection,
        ButtonRetirerSelection,
        LENRDebutNom,
        LENRValIni,
        LENRFinNom,
        ButtonNumerote,
        NotebookNumerote->tabBar(),
        MemoNumeroteAide,
        MemoNumeroteMessages,
        ButtonAjouterSelection,
        ButtonNumeroteDefaire,
        ComboNRNbChifr,
        ButtonPermute,
        EditDebut1,
        EditValIni1,
        EditValFin1,
        EditFin1,
        EditDebut2,
        EditValIni2,
        EditFin2,
        ButtonRenommer,
        ButtonDefaire,
        NotebookRenommeAide->tabBar(),
        MemoRenommeExemple,
        MemoRenommeMessages,
        MemoAPropos,
        ComboNbChifr1,
        ComboNbChifr2,
    };
    for (std::size_t index = 0; index + 1 < std::size(order); ++index)
        QWidget::setTabOrder(order[index], order[index + 1]);
    // The containers themselves stay where they were made in the focus chain, and through their focus proxy
    // Tab would reach their tabs there a second time: the tabs take the focus on their own. A container
    // hands its focus policy on to its proxy, so the tabs' policy is set after.
    for (QTabWidget* container : { NotebookOnglets, NotebookNumerote, NotebookRenommeAide }) {
        container->setFocusPolicy(Qt::NoFocus);
        container->setFocusProxy(nullptr);
        container->tabBar()->setFocusPolicy(Qt::TabFocus);
    }
}

void TForm1::buildSourceMenu()
{
    // The source's orders live in a context menu and its drag gestures, so the page keeps its layout. A menu
    // like the menu bar's, in the platform's face: it belongs to the window, not to the client area.
    PopupMenuSource = new QMenu(this);
    PopupMenuSource->setObjectName(QStringLiteral("PopupMenuSource"));
    const auto item = [this](std::string_view text, const char* name) {
        QAction* action = PopupMenuSource->addAction(shownText(text));
        action->setObjectName(QLatin1String(name));
        return action;
    };
    MenuItemTrierParDate = item(texts::kMenuItemTrierParDate, "MenuItemTrierParDate");
    MenuItemTrierParNom = item(texts::kMenuItemTrierParNom, "MenuItemTrierParNom");
    MenuItemTrierParNomNumerique = item(texts::kMenuItemTrierParNomNumerique, "MenuItemTrierParNomNumerique");
    MenuItemInverser = item(texts::kMenuItemInverser, "MenuItemInverser");
    PopupMenuSource->addSeparator();
    MenuItemCompagnons = item(texts::kMenuItemCompagnons, "MenuItemCompagnons");
    MenuItemCompagnons->setCheckable(true);
    MenuItemCompagnons->setChecked(false);
    FileListBoxSelection->setContextMenuPolicy(Qt::CustomContextMenu);
    FileListBoxSelection->setToolTip(shownText(texts::kFileListBoxSelectionToolTip));

    FileListBox1->setDraggable(true);
    FileListBoxSelection->setDraggable(true);
    FileListBoxSelection->acceptDropsFrom({ FileListBoxSelection, FileListBox1 });
}

void TForm1::connectHandlers()
{
    const auto onClick = [this](QPushButton* button, void (TForm1::*handler)(QObject*)) {
        connect(button, &QPushButton::clicked, this,
            [this, button, handler] { guard(this, [this, button, handler] { (this->*handler)(button); }); });
    };
    onClick(ButtonAjouterSelection, &TForm1::ButtonAjouterSelectionClick);
    onClick(ButtonNumerote, &TForm1::ButtonNumeroteClick);
    onClick(ButtonNumeroteDefaire, &TForm1::ButtonNumeroteDefaireClick);
    onClick(ButtonPermute, &TForm1::ButtonPermuteClick);
    onClick(ButtonRetirerSelection, &TForm1::ButtonRetirerSelectionClick);
    onClick(ButtonDefaire, &TForm1::ButtonDefaireClick);
    onClick(ButtonRenommer, &TForm1::ButtonRenommerClick);

    const auto onTrigger = [this](QAction* action, void (TForm1::*handler)(QObject*)) {
        connect(action, &QAction::triggered, this,
            [this, action, handler] { guard(this, [this, action, handler] { (this->*handler)(action); }); });
    };
    onTrigger(MenuItemAPropos, &TForm1::MenuItemAProposClick);
    onTrigger(MenuItemNumerote, &TForm1::MenuItemNumeroteClick);
    onTrigger(MenuItemRenomme, &TForm1::MenuItemRenommeClick);
    onTrigger(MenuQuitter, &TForm1::MenuQuitterClick);
    onTrigger(MenuItemTrierParDate, &TForm1::MenuItemTrierParDateClick);
    onTrigger(MenuItemTrierParNom, &TForm1::MenuItemTrierParNomClick);
    onTrigger(MenuItemTrierParNomNumerique, &TForm1::MenuItemTrierParNomNumeriqueClick);
    onTrigger(MenuItemInverser, &TForm1::MenuItemInverserClick);
    // The position comes in the coordinates of the list's viewport. popup() rather than exec(): the menu
    // runs in the window's own event loop.
    connect(FileListBoxSelection, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        guard(
            this, [this, &at] { PopupMenuSource->popup(FileListBoxSelection->viewport()->mapToGlobal(at)); });
    });
    connect(FileListBoxSelection, &NameListBox::namesDropped, this,
        [this](const NameListBox* from, std::size_t before) {
            guard(this,
                [this, from, before] { FileListBoxSelectionDragDrop(FileListBoxSelection, from, before); });
        });
    onTrigger(MenuItemRendreTemp, &TForm1::MenuItemRendreTempClick);
    onTrigger(MenuItemSelectionnerExtension, &TForm1::MenuItemSelectionnerExtensionClick);
    FileListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FileListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        guard(this, [this, &position] { FileListBox1ContextPopup(FileListBox1, position); });
    });

    // Raised inside setCurrentIndex, so a page changed by a handler runs this one nested in it.
    connect(NotebookOnglets, &QTabWidget::currentChanged, this,
        [this] { guard(this, [this] { NotebookOngletsPageChanged(NotebookOnglets); }); });
    connect(FileListBox1, &NameListBox::userSelectionChanged, this,
        [this] { guard(this, [this] { FileListBox1SelectionChange(FileListBox1, true); }); });
    DirectoryEdit1->setAcceptHandler([this](QString& value) {
        guard(this, [this, &value] { DirectoryEdit1AcceptDirectory(DirectoryEdit1, value); });
    });
}

void TForm1::FormCreate([[maybe_unused]] QObject* Sender)
{
    ButtonDefaire->setEnabled(false);
    workingFolder_.clear();
    MemoDossier->setPlainText(QString());
    FileListBox1->setListedFolder(FolderListBox::kPlaceholder);
    showPage(NotebookOnglets, shownText(texts::kPageNumerote));
    showPage(NotebookNumerote, shownText(texts::kPageAide));
}

void TForm1::NotebookOngletsPageChanged([[maybe_unused]] QObject* Sender)
{
    const QString active = activePage(NotebookOnglets);
    if (active == shownText(texts::kPageNumerote))
        showPage(NotebookNumerote, shownText(texts::kPageAide));
    else if (active == shownText(texts::kPageRenomme))
        showPage(NotebookRenommeAide, shownText(texts::kPageExemple));
}

void TForm1::MenuItemNumeroteClick([[maybe_unused]] QObject* Sender)
{
    showPage(NotebookOnglets, shownText(texts::kPageNumerote));
    showPage(NotebookNumerote, shownText(texts::kPageAide));
}

void TForm1::MenuItemRenommeClick([[maybe_unused]] QObject* Sender)
{
    showPage(NotebookOnglets, shownText(texts::kPageRenomme));
    showPage(NotebookRenommeAide, shownText(texts::kPageExemple));
}

void TForm1::MenuItemAProposClick([[maybe_unused]] QObject* Sender)
{
    showPage(NotebookOnglets, shownText(texts::kPageRenomme));
    showPage(NotebookRenommeAide, shownText(texts::kPageAPropos));
}

void TForm1::MenuQuitterClick([[maybe_unused]] QObject* Sender)
{
    close();
}

void TForm1::ButtonRenommerClick([[maybe_unused]] QObject* Sender)
{
    showPage(NotebookRenommeAide, shownText(texts::kPageMessages));
    const MessageLogView::FlushOnExit flushing(*renommeLog_);
    renommeLog_->empty();
    const RenommerCheck check = checkRenommer({ .dossier = workingFolder_,
        .debut1 = utf8(EditDebut1),
        .valIni1 = utf8(EditValIni1),
        .valFin1 = utf8(EditValFin1),
        .nbChi1 = digitCount(ComboNbChifr1),
        .fin1 = utf8(EditFin1),
        .debut2 = utf8(EditDebut2),
        .valIni2 = utf8(EditValIni2),
        .nbChi2 = digitCount(ComboNbChifr2),
        .fin2 = utf8(EditFin2) });
    for (const auto& line : check.logLines)
        renommeLog_->appendLine(line);
    if (check.valIni1Text)
        EditValIni1->setText(shownText(*check.valIni1Text));
    if (check.valFin1Text)
        EditValFin1->setText(shownText(*check.valFin1Text));
    if (check.valIni2Text)
        EditValIni2->setText(shownText(*check.valIni2Text));
    if (check.command) {
        CmdRen = *check.command;
        ExeCmdRen();
    }
    FileListBox1->refresh();
}

void TForm1::ButtonDefaireClick([[maybe_unused]] QObject* Sender)
{
    showPage(NotebookRenommeAide, shownText(texts::kPageMessages));
    const MessageLogView::FlushOnExit flushing(*renommeLog_);
    renommeLog_->empty();
    const std::unique_ptr<BatchProgressDialog> progress = makeProgress_(this);
    RenommeStep step = defaire(renommeUndo_, *renommeLog_, *progress);
    if (step.undo) {
        renommeUndo_ = std::move(*step.undo);
        CmdRen = renommeUndo_.command;
    }
    FileListBox1->refresh();
}

void TForm1::ExeCmdRen()
{
    const MessageLogView::FlushOnExit flushing(*renommeLog_);
    const std::unique_ptr<BatchProgressDialog> progress = makeProgress_(this);
    RenommeStep step = renommer(CmdRen, *renommeLog_, *progress);
    if (step.undo) {
        renommeUndo_ = std::move(*step.undo);
        ButtonDefaire->setEnabled(true);
    }
    CmdRen = renommeUndo_.command;
}

void TForm1::ButtonAjouterSelectionClick([[maybe_unused]] QObject* Sender)
{
    appendSelection(*FileListBox1, *FileListBoxSelection);
}

void TForm1::ButtonRetirerSelectionClick([[maybe_unused]] QObject* Sender)
{
    removeSelection(*FileListBoxSelection);
}

void TForm1::ButtonPermuteClick([[maybe_unused]] QObject* Sender)
{
    rotateSelection(*FileListBoxSelection);
}

void TForm1::MenuItemTrierParDateClick([[maybe_unused]] QObject* Sender)
{
    // Interrupted, the sort has left the source as it was: there is nothing more to do either way.
    const std::unique_ptr<BatchProgressDialog> progress = makeProgress_(this);
    TakenMoments moments;
    if (sortByDateTaken(*FileListBoxSelection, workingFolder_, progress.get(), sortThreads_, &moments)
        == SortOutcome::Sorted)
        apercuFeed->setMoments(std::move(moments));
}

void TForm1::MenuItemTrierParNomClick([[maybe_unused]] QObject* Sender)
{
    sortByName(*FileListBoxSelection, [](std::vector<std::string>& names) { sortForDisplay(names); });
}

void TForm1::MenuItemTrierParNomNumeriqueClick([[maybe_unused]] QObject* Sender)
{
    sortByName(*FileListBoxSelection, [](std::vector<std::string>& names) { sortNaturally(names); });
}

void TForm1::MenuItemInverserClick([[maybe_unused]] QObject* Sender)
{
    reverseOrder(*FileListBoxSelection);
}

void TForm1::FileListBoxSelectionDragDrop(
    [[maybe_unused]] QObject* Sender, const NameListBox* From, std::size_t Before)
{
    if (From == FileListBoxSelection)
        moveSelection(*FileListBoxSelection, Before);
    else if (From == FileListBox1)
        appendSelection(*FileListBox1, *FileListBoxSelection);
}

void TForm1::ButtonNumeroteClick([[maybe_unused]] QObject* Sender)
{
    showPage(NotebookNumerote, shownText(texts::kPageMessages));
    const MessageLogView::FlushOnExit flushing(*numeroteLog_);
    numeroteLog_->empty();
    const NumeroteCheck check = checkNumerote({ .dossier = workingFolder_,
        .sourceCount = FileListBoxSelection->count(),
        .debut = utf8(LENRDebutNom),
        .valIni = utf8(LENRValIni),
        .nbChi = digitCount(ComboNRNbChifr),
        .fin = utf8(LENRFinNom) });
    for (const auto& line : check.logLines)
        numeroteLog_->appendLine(line);
    if (!check.record)
        return;

    // The companions are found in the folder as it is now, read once; the list shows that reading.
    const bool companions = MenuItemCompagnons->isChecked();
    std::vector<std::string> folderNames;
    if (companions) {
        FileListBox1->refresh();
        folderNames = FileListBox1->names();
    }
    const bool carriedOn = numeroteCarryOn_ && carriesOn(*numeroteCarryOn_, *check.record);
    const std::unique_ptr<BatchProgressDialog> progress = makeProgress_(this);
    NumeroteStep step = numeroter(*check.record, FileListBoxSelection->names(), *numeroteLog_, *progress,
        companions ? &folderNames : nullptr);
    if (step.regrets) {
        keepForUndo(*check.record, std::move(*step.regrets), carriedOn);
        ButtonNumeroteDefaire->setEnabled(true);
    }
    numeroteCarryOn_ = std::move(step.carryOn);
    if (!step.sourceKept)
        FileListBoxSelection->setNames(std::move(step.source));
    if (step.nextValIni)
        LENRValIni->setText(QString::number(*step.nextValIni));
    FileListBox1->refresh();
}

void TForm1::ButtonNumeroteDefaireClick([[maybe_unused]] QObject* Sender)
{
    const MessageLogView::FlushOnExit flushing(*numeroteLog_);
    const std::unique_ptr<BatchProgressDialog> progress = makeProgress_(this);
    NumeroteDefaireStep step = numeroteDefaire(
        RegretsNumerote, FileListBoxRegrets, FileListBoxSelection->names(), *numeroteLog_, *progress);
    FileListBoxRegrets = std::move(step.regrets);
    FileListBoxSelection->setNames(std::move(step.source));
    ButtonNumeroteDefaire->setEnabled(step.undoLeft);
    numeroteCarryOn_.reset();
    FileListBox1->refresh();
}

void TForm1::keepForUndo(const TRegretsNumerote& record, Regrets regrets, bool carriedOn)
{
    // A press that carries on a stopped numbering is the rest of that numbering: "Défaire" gives back both.
    if (!carriedOn) {
        RegretsNumerote = record;
        FileListBoxRegrets = std::move(regrets);
        return;
    }
    carryOnRegrets(FileListBoxRegrets, std::move(regrets));
}

void TForm1::DirectoryEdit1AcceptDirectory([[maybe_unused]] QObject* Sender, QString& Value)
{
    workingFolder_ = folderBytes(Value);
    MemoDossier->setPlainText(shownPath(workingFolder_));
    FileListBox1->setListedFolder(workingFolder_);
    FileListBoxSelection->empty();
}

void TForm1::FileListBox1SelectionChange([[maybe_unused]] QObject* Sender, [[maybe_unused]] bool User)
{
    const std::optional<std::size_t> first = FileListBox1->firstSelectedPosition();
    if (!first) {
        Image1->clear();
        return;
    }
    const std::string& name = FileListBox1->nameAt(*first);
    if (endsWithJpg(name))
        Image1->loadFromFile(path(FileListBox1->listedFolder(), name));
    else
        Image1->clear();
}

void TForm1::FileListBox1ContextPopup([[maybe_unused]] QObject* Sender, const QPoint& MousePos)
{
    const QModelIndex under = FileListBox1->indexAt(MousePos);
    folderMenuEntry_.reset();
    if (under.isValid() && static_cast<std::size_t>(under.row()) < FileListBox1->count())
        folderMenuEntry_ = static_cast<std::size_t>(under.row());
    // Without a journal (another computer, one removed by hand) a batch cut short shows only as its ".temp"
    // names: the way back is offered where they are seen.
    const bool temporaryNames = holdsTemporaryNames(FileListBox1->names());
    if (!folderMenuEntry_ && !temporaryNames)
        return;
    MenuItemSelectionnerExtension->setVisible(folderMenuEntry_.has_value());
    MenuItemRendreTemp->setVisible(temporaryNames);
    PopupFileListBox1->popup(FileListBox1->viewport()->mapToGlobal(MousePos));
}

void TForm1::MenuItemSelectionnerExtensionClick([[maybe_unused]] QObject* Sender)
{
    if (!folderMenuEntry_)
        return;
    FileListBox1->selectPositions(positionsWithExtensionOf(FileListBox1->names(), *folderMenuEntry_));
    // The user's own gesture, through a menu: the preview follows the selection as after a click.
    FileListBox1SelectionChange(FileListBox1, true);
}

void TForm1::MenuItemRendreTempClick([[maybe_unused]] QObject* Sender)
{
    const std::vector<std::string> names = FileListBox1->names();
    const TemporaryNamesGivenBack result = giveBackTemporaryNames(FileListBox1->listedFolder(), names);
    if (!result.left.empty()) {
        showPage(NotebookRenommeAide, shownText(texts::kPageMessages));
        const MessageLogView::FlushOnExit flushing(*renommeLog_);
        renommeLog_->appendLine(temporaryNamesLeftLine(result.left));
    }
    FileListBox1->refresh();
}

} // namespace kalvisto
