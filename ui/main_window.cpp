// The main window: every control at its place in its parent's client area, the pages and menus, the page
// rules, and the handlers behind the buttons, the folder chooser, the folder list and the menu commands.
#include "ui/main_window.h"

#include "commands/source_list.h"
#include "engine/names.h"
#include "ui/batch_progress.h"
#include "ui/dispatch.h"
#include "ui/name_list_box.h"
#include "ui/picture_box.h"
#include "ui/texts.h"
#include "ui/working_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace kalvisto {

namespace {

// A control's place inside its parent's client area, and its outer size, as the layout stores them.
struct Place {
    const char* name;
    int left, top, width, height;
};

// The layout, one table per parent, each in the order in which the layout stores its controls: that is
// also the order in which they are made, so later ones lie above earlier ones.

constexpr std::array kClientArea {
    Place { "Image1", 8, 80, 392, 168 },
    Place { "GroupBox1", 8, 0, 816, 72 },
    Place { "FileListBox1", 8, 256, 392, 640 },
    Place { "NotebookOnglets", 408, 80, 815, 816 },
};

constexpr std::array kGroupBox1 {
    Place { "TextDossier", 14, 0, 784, 17 },
    // A text field 0 wide: only the browse button glued to its right edge shows.
    Place { "DirectoryEdit1", 14, 32, 0, 23 },
    Place { "MemoDossier", 54, 24, 744, 23 },
};

constexpr std::array kPageNumerote {
    Place { "Label1", 420, 136, 317, 16 },
    Place { "Label4", 427, 232, 299, 16 },
    Place { "FileListBoxSelection", 4, 80, 408, 640 },
    Place { "ButtonRetirerSelection", 4, 728, 408, 25 },
    Place { "StaticText2", 4, 8, 776, 32 },
    Place { "LENRDebutNom", 420, 64, 232, 23 },
    Place { "LENRValIni", 420, 112, 232, 23 },
    Place { "LENRFinNom", 420, 208, 232, 23 },
    Place { "ButtonNumerote", 420, 256, 232, 25 },
    Place { "NotebookNumerote", 420, 296, 384, 496 },
    Place { "ButtonAjouterSelection", 4, 48, 408, 25 },
    Place { "ButtonNumeroteDefaire", 660, 256, 120, 25 },
    Place { "ComboNRNbChifr", 420, 160, 232, 23 },
    Place { "ButtonPermute", 4, 760, 408, 25 },
};

constexpr std::array kPageNumeroteAide { Place { "MemoNumeroteAide", 4, 8, 376, 464 } };
constexpr std::array kPageNumeroteMessages { Place { "MemoNumeroteMessages", 4, 8, 368, 464 } };

// FileListBoxRegrets (588, 592, 136, 96) is never shown, so the window holds it as a plain list.
constexpr std::array kPageRenomme {
    Place { "Label2", 14, 216, 277, 16 },
    Place { "Label3", 396, 214, 317, 16 },
    Place { "EditDebut1", 14, 68, 224, 23 },
    Place { "StaticText1", 14, 8, 758, 32 },
    Place { "EditValIni1", 14, 124, 224, 23 },
    Place { "EditValFin1", 14, 180, 224, 23 },
    Place { "EditFin1", 14, 296, 224, 23 },
    Place { "EditDebut2", 396, 68, 224, 23 },
    Place { "EditValIni2", 396, 124, 224, 23 },
    Place { "EditFin2", 396, 296, 224, 23 },
    Place { "ButtonRenommer", 14, 336, 224, 25 },
    Place { "ButtonDefaire", 396, 336, 224, 25 },
    Place { "NotebookRenommeAide", 12, 384, 760, 352 },
    Place { "ComboNbChifr1", 14, 238, 224, 23 },
    Place { "ComboNbChifr2", 396, 240, 220, 23 },
};

constexpr std::array kPageRenommeExemple { Place { "MemoRenommeExemple", 4, 8, 744, 312 } };
constexpr std::array kPageRenommeMessages { Place { "MemoRenommeMessages", 4, 8, 744, 312 } };
constexpr std::array kPageAPropos { Place { "MemoAPropos", 4, 8, 744, 312 } };

// The caption labels of the labeled fields, on the field's page, as stored; each takes the size of its text
// and sits 3 pixels above its field.
constexpr std::array kFieldLabels {
    Place { "LENRDebutNomLabel", 420, 45, 196, 16 },
    Place { "LENRValIniLabel", 420, 93, 287, 16 },
    Place { "LENRFinNomLabel", 420, 189, 361, 16 },
    Place { "EditDebut1Label", 14, 49, 156, 16 },
    Place { "EditValIni1Label", 14, 105, 247, 16 },
    Place { "EditValFin1Label", 14, 161, 241, 16 },
    Place { "EditFin1Label", 14, 277, 321, 16 },
    Place { "EditDebut2Label", 396, 49, 196, 16 },
    Place { "EditValIni2Label", 396, 105, 271, 16 },
    Place { "EditFin2Label", 396, 277, 361, 16 },
};

// The client areas of the containers: the group box's contents below its title, the page area of each
// tabbed container.
struct ClientSize {
    const char* name;
    int width, height;
};

constexpr std::array kClientSizes {
    ClientSize { "GroupBox1", 812, 54 },
    ClientSize { "NotebookOnglets", 807, 788 },
    ClientSize { "NotebookNumerote", 376, 468 },
    ClientSize { "NotebookRenommeAide", 752, 324 },
};

// The browse button of the folder chooser.
constexpr int kBrowseButtonWidth = 23;
// Between the bottom of a field's caption label and the top of the field.
constexpr int kLabelToFieldGap = 3;
// How far the face may be condensed: narrower than half its width, letters stop being legible.
constexpr int kNarrowestStretch = 50;

template <typename Row, std::size_t N>
consteval Row row(const std::array<Row, N>& table, std::string_view name)
{
    for (const auto& entry : table) {
        if (name == entry.name)
            return entry;
    }
    throw "no such control in the table"; // consteval: a name missing from the table does not compile
}

// Creates a control, names it and puts it at its place inside the parent's client area.
template <typename Control> Control* place(QWidget* parent, const Place& at)
{
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(at.name));
    control->setGeometry(
        QRect(parent->contentsRect().topLeft() + QPoint(at.left, at.top), QSize(at.width, at.height)));
    return control;
}

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <std::size_t N> QString joinedLines(const std::array<std::string_view, N>& lines)
{
    QStringList joined;
    for (const auto line : lines)
        joined.append(qs(line));
    return joined.join(QLatin1Char('\n'));
}

const char* const kClientSizeProperty = "kalvistoClientSize";

// Pins the client areas of the group box and of the tabbed containers to the sizes of the layout, whatever
// height the platform's style gives to titles and tabs, so that the pages have the room the layout planned.
class ClientAreaStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        QRect area = QProxyStyle::subElementRect(element, option, widget);
        const QSize size = clientSize(widget);
        if (element == SE_TabWidgetTabContents && size.isValid()) {
            // Centred across the pane, right below the tabs.
            area = QRect(
                area.left() + (area.width() - size.width()) / 2, area.top(), size.width(), size.height());
        }
        return area;
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
        const QWidget* widget) const override
    {
        QRect area = QProxyStyle::subControlRect(control, option, part, widget);
        const QSize size = clientSize(widget);
        if (control == CC_GroupBox && part == SC_GroupBoxContents && size.isValid()) {
            // The same margin on the left, on the right and below; the title has the rest above.
            const QRect outer = option->rect;
            const int margin = (outer.width() - size.width()) / 2;
            area = QRect(QPoint(outer.left() + margin, outer.bottom() + 1 - margin - size.height()), size);
        }
        return area;
    }

private:
    static QSize clientSize(const QWidget* widget)
    {
        return widget ? widget->property(kClientSizeProperty).toSize() : QSize();
    }
};

// A container whose client area the layout fixes: the style keeps it at that size.
template <typename Container>
Container* placeContainer(QWidget* parent, const Place& at, const ClientSize& client, QStyle* style)
{
    auto* container = place<Container>(parent, at);
    container->setProperty(kClientSizeProperty, QSize(client.width, client.height));
    container->setStyle(style);
    return container;
}

QWidget* addPage(QTabWidget* container, const char* name, std::string_view caption)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    container->addTab(page, qs(caption));
    return page;
}

enum class VerticalScrollBar { None, Shown };

// A multi-line text box that the user can scroll, select in and copy from, but not edit.
QPlainTextEdit* placeTextBox(QWidget* parent, const Place& at, VerticalScrollBar scrollBar)
{
    auto* box = place<QPlainTextEdit>(parent, at);
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setUndoRedoEnabled(false);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Word boundaries only: a long word runs out of the box rather than being cut.
    box->setWordWrapMode(QTextOption::WordWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(
        scrollBar == VerticalScrollBar::Shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Read-only, the box has no use for a tab character: Tab goes on to the next control.
    box->setTabChangesFocus(true);
    return box;
}

// One line of text that takes the size of its text at the window's font, from its stored top-left corner:
// the stored width and height were measured for another face and would cut the text off.
QLabel* placeTextLabel(QWidget* parent, const Place& at, std::string_view text)
{
    auto* label = place<QLabel>(parent, at);
    label->setTextFormat(Qt::PlainText);
    label->setText(qs(text));
    label->adjustSize();
    return label;
}

// Left-aligned text that wraps at word boundaries inside its box. The stored height holds the lines of the
// face the layout was drawn for; a face with taller lines (Noto Sans Mono's are a sixth taller) would lose
// the last one, so the box grows downwards to hold them all, into the gap the layout leaves below it.
QLabel* placeStaticText(QWidget* parent, const Place& at, const QString& text)
{
    auto* label = place<QLabel>(parent, at);
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->resize(at.width, std::max(at.height, label->heightForWidth(at.width)));
    return label;
}

QLineEdit* placeLabeledField(
    QWidget* parent, const Place& field, const Place& labelAt, std::string_view label, QLabel*& labelControl)
{
    labelControl = placeTextLabel(parent, labelAt, label);
    auto* edit = place<QLineEdit>(parent, field);
    // Sized to its text, the label keeps its left edge and stays 3 pixels above its field.
    labelControl->move(labelControl->x(), edit->y() - kLabelToFieldGap - labelControl->height());
    labelControl->setBuddy(edit);
    return edit;
}

QComboBox* placeDigitCountList(QWidget* parent, const Place& at)
{
    auto* list = place<QComboBox>(parent, at);
    list->setEditable(false);
    for (const auto item : texts::kDigitCounts)
        list->addItem(qs(item));
    list->setCurrentIndex(texts::kDigitCountAtStart);
    return list;
}

QPushButton* placeButton(QWidget* parent, const Place& at, std::string_view caption)
{
    auto* button = place<QPushButton>(parent, at);
    button->setText(qs(caption));
    return button;
}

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

TForm1::TForm1()
    : progressDelayMs(BatchProgressDialog::kShowAfterMs)
{
    setWindowTitle(qs(texts::kWindowCaption));
    buildMenuBar();
    buildClientArea();
    chainTabOrder();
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
    MemuFichier = MainMenu1->addMenu(qs(texts::kMenuFichier));
    MemuFichier->setObjectName(QStringLiteral("MemuFichier"));
    MemuFichier->menuAction()->setObjectName(QStringLiteral("MemuFichier"));
    MenuQuitter = MemuFichier->addAction(qs(texts::kMenuQuitter));
    MenuQuitter->setObjectName(QStringLiteral("MenuQuitter"));
    // Commands on the bar itself, with no drop-down.
    MenuItemNumerote = MainMenu1->addAction(qs(texts::kMenuItemNumerote));
    MenuItemNumerote->setObjectName(QStringLiteral("MenuItemNumerote"));
    MenuItemRenomme = MainMenu1->addAction(qs(texts::kMenuItemRenomme));
    MenuItemRenomme->setObjectName(QStringLiteral("MenuItemRenomme"));
    MenuItemAPropos = MainMenu1->addAction(qs(texts::kMenuItemAPropos));
    MenuItemAPropos->setObjectName(QStringLiteral("MenuItemAPropos"));
}

namespace {

// The places of the layout were drawn for a narrower face than the fixed-pitch faces most platforms
// offer: at their own width the longer captions are cut at the edge of their page or run into the
// caption beside them. Condensing the face just enough for the widest caption to fit in the width the
// layout gave it keeps every text whole, at the platform's size, and changes nothing where it fits.
QFont condensedToFit(QFont font, const QString& widest, int width)
{
    const int natural = QFontMetrics(font).horizontalAdvance(widest);
    if (natural <= width || natural <= 0)
        return font;
    int stretch = std::max(kNarrowestStretch, 100 * width / natural);
    for (;; --stretch) {
        font.setStretch(stretch);
        if (stretch == kNarrowestStretch || QFontMetrics(font).horizontalAdvance(widest) <= width)
            return font;
    }
}

} // namespace

void TForm1::buildClientArea()
{
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("ClientArea"));
    // Fixed pitch at the platform's default size, set once here so that every control inside uses it,
    // while the menu bar and the dialogs keep the platform's own font.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont standard = QApplication::font();
    if (standard.pointSizeF() > 0)
        fixed.setPointSizeF(standard.pointSizeF());
    else
        fixed.setPixelSize(standard.pixelSize());
    fixed.setFixedPitch(true);
    fixed.setStyleHint(QFont::TypeWriter);
    client->setFont(
        condensedToFit(fixed, qs(texts::kLENRFinNomLabel), row(kFieldLabels, "LENRFinNomLabel").width));
    setCentralWidget(client);

    // Owned by the window and made before the controls that use it.
    clientAreaStyle_ = new ClientAreaStyle(QStyleFactory::create(QApplication::style()->name()));
    clientAreaStyle_->setParent(this);
    QStyle* style = clientAreaStyle_;

    Image1 = place<PictureBox>(client, row(kClientArea, "Image1"));
    GroupBox1 = placeContainer<QGroupBox>(
        client, row(kClientArea, "GroupBox1"), row(kClientSizes, "GroupBox1"), style);
    GroupBox1->setTitle(qs(texts::kGroupBox1));
    FileListBox1 = place<FolderListBox>(client, row(kClientArea, "FileListBox1"));
    NotebookOnglets = placeContainer<QTabWidget>(
        client, row(kClientArea, "NotebookOnglets"), row(kClientSizes, "NotebookOnglets"), style);

    TextDossier = placeStaticText(GroupBox1, row(kGroupBox1, "TextDossier"), qs(texts::kTextDossier));
    constexpr Place kDirectoryEdit1 = row(kGroupBox1, "DirectoryEdit1");
    DirectoryEdit1 = place<FolderChooser>(GroupBox1, kDirectoryEdit1);
    DirectoryEdit1->resize(kDirectoryEdit1.width + kBrowseButtonWidth, kDirectoryEdit1.height);
    MemoDossier = placeTextBox(GroupBox1, row(kGroupBox1, "MemoDossier"), VerticalScrollBar::None);

    PageNumerote = addPage(NotebookOnglets, "PageNumerote", texts::kPageNumerote);
    buildPageNumerote();
    PageRenomme = addPage(NotebookOnglets, "PageRenomme", texts::kPageRenomme);
    buildPageRenomme();

    // The client area under the menu bar is the layout's; nothing inside follows the window's edges.
    move(15, 39);
    resize(1223, 897 + MainMenu1->sizeHint().height());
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
    StaticText2 = placeStaticText(page, row(kPageNumerote, "StaticText2"), qs(texts::kStaticText2));
    LENRDebutNom = placeLabeledField(page, row(kPageNumerote, "LENRDebutNom"),
        row(kFieldLabels, "LENRDebutNomLabel"), texts::kLENRDebutNomLabel, LENRDebutNomLabel);
    LENRValIni = placeLabeledField(page, row(kPageNumerote, "LENRValIni"),
        row(kFieldLabels, "LENRValIniLabel"), texts::kLENRValIniLabel, LENRValIniLabel);
    LENRFinNom = placeLabeledField(page, row(kPageNumerote, "LENRFinNom"),
        row(kFieldLabels, "LENRFinNomLabel"), texts::kLENRFinNomLabel, LENRFinNomLabel);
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
    EditValIni1->setText(qs(texts::kInitialNumber));
    EditValFin1 = placeLabeledField(page, row(kPageRenomme, "EditValFin1"),
        row(kFieldLabels, "EditValFin1Label"), texts::kEditValFin1Label, EditValFin1Label);
    EditValFin1->setText(qs(texts::kInitialNumber));
    EditFin1 = placeLabeledField(page, row(kPageRenomme, "EditFin1"), row(kFieldLabels, "EditFin1Label"),
        texts::kEditFin1Label, EditFin1Label);
    EditDebut2 = placeLabeledField(page, row(kPageRenomme, "EditDebut2"),
        row(kFieldLabels, "EditDebut2Label"), texts::kEditDebut2Label, EditDebut2Label);
    EditValIni2 = placeLabeledField(page, row(kPageRenomme, "EditValIni2"),
        row(kFieldLabels, "EditValIni2Label"), texts::kEditValIni2Label, EditValIni2Label);
    EditValIni2->setText(qs(texts::kInitialNumber));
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
    QStringList about;
    for (const auto& line : texts::aboutLines())
        about.append(qs(line));
    MemoAPropos->setPlainText(about.join(QLatin1Char('\n')));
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

    // Raised inside setCurrentIndex, so a page changed by a handler runs this one nested in it.
    connect(NotebookOnglets, &QTabWidget::currentChanged, this,
        [this] { guard(this, [this] { NotebookOngletsPageChanged(NotebookOnglets); }); });
    connect(FileListBox1, &NameListBox::userSelectionChanged, this,
        [this] { guard(this, [this] { FileListBox1SelectionChange(FileListBox1, true); }); });
    DirectoryEdit1->setAcceptHandler([this](QString& value) {
        guard(this, [this, &value] { DirectoryEdit1AcceptDirectory(DirectoryEdit1, value); });
    });
}

std::string TForm1::workingFolder() const
{
    // toPlainText() would turn a no-break space in a folder's name into a blank, and then no path built
    // from it would name the folder's files.
    QString text = MemoDossier->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text.toUtf8().toStdString();
}

void TForm1::FormCreate([[maybe_unused]] QObject* Sender)
{
    ButtonDefaire->setEnabled(false);
    MemoDossier->setPlainText(QString());
    FileListBox1->setListedFolder(FolderListBox::kPlaceholder);
    showPage(NotebookOnglets, qs(texts::kPageNumerote));
    showPage(NotebookNumerote, qs(texts::kPageAide));
}

void TForm1::NotebookOngletsPageChanged([[maybe_unused]] QObject* Sender)
{
    const QString active = activePage(NotebookOnglets);
    if (active == qs(texts::kPageNumerote))
        showPage(NotebookNumerote, qs(texts::kPageAide));
    else if (active == qs(texts::kPageRenomme))
        showPage(NotebookRenommeAide, qs(texts::kPageExemple));
}

void TForm1::MenuItemNumeroteClick([[maybe_unused]] QObject* Sender)
{
    showPage(NotebookOnglets, qs(texts::kPageNumerote));
    showPage(NotebookNumerote, qs(texts::kPageAide));
}

void TForm1::MenuItemRenommeClick([[maybe_unused]] QObject* Sender)
{
    showPage(NotebookOnglets, qs(texts::kPageRenomme));
    showPage(NotebookRenommeAide, qs(texts::kPageExemple));
}

void TForm1::MenuItemAProposClick([[maybe_unused]] QObject* Sender)
{
    showPage(NotebookOnglets, qs(texts::kPageRenomme));
    showPage(NotebookRenommeAide, qs(texts::kPageAPropos));
}

void TForm1::MenuQuitterClick([[maybe_unused]] QObject* Sender)
{
    close();
}

void TForm1::ButtonRenommerClick([[maybe_unused]] QObject* Sender)
{
    showPage(NotebookRenommeAide, qs(texts::kPageMessages));
    const MessageLogView::FlushOnExit flushing(*renommeLog_);
    renommeLog_->empty();
    const RenommerCheck check = checkRenommer({ .dossier = workingFolder(),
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
        EditValIni1->setText(qs(*check.valIni1Text));
    if (check.valFin1Text)
        EditValFin1->setText(qs(*check.valFin1Text));
    if (check.valIni2Text)
        EditValIni2->setText(qs(*check.valIni2Text));
    if (check.accepted) {
        const bool couldUndo = ButtonDefaire->isEnabled();
        TCmdRen previous = std::move(CmdRen);
        ButtonDefaire->setEnabled(true);
        CmdRen = check.command;
        ExeCmdRen();
        if (lastBatchInterrupted_) {
            if (lastBatchAttempted_ == 0) {
                // Nothing was renamed, so "Défaire" must keep undoing the command before this one: undoing
                // a command that never happened would rename files that it never touched.
                CmdRen = std::move(previous);
                ButtonDefaire->setEnabled(couldUndo);
            } else {
                shortenToAttempted(CmdRen);
            }
        }
    }
    FileListBox1->refresh();
}

void TForm1::ButtonDefaireClick([[maybe_unused]] QObject* Sender)
{
    showPage(NotebookRenommeAide, qs(texts::kPageMessages));
    const MessageLogView::FlushOnExit flushing(*renommeLog_);
    renommeLog_->empty();
    invertPatternRenaming(CmdRen);
    ExeCmdRen();
    if (lastBatchInterrupted_) {
        // Nothing renamed: the command stays the one the files went through, and the inversion, its own
        // inverse, restores it. Otherwise the next "Défaire" undoes the part of the range that was done.
        if (lastBatchAttempted_ == 0)
            invertPatternRenaming(CmdRen);
        else
            shortenToAttempted(CmdRen);
    }
    FileListBox1->refresh();
}

void TForm1::shortenToAttempted(TCmdRen& command) const
{
    command.Source.ValFin = static_cast<std::uint32_t>(command.Source.ValIni + lastBatchAttempted_ - 1);
}

void TForm1::ExeCmdRen()
{
    const MessageLogView::FlushOnExit flushing(*renommeLog_);
    BatchProgressDialog progress(this, progressDelayMs, stopBatchesAfter);
    const BatchRun run = executePatternRenaming(CmdRen, *renommeLog_, &progress);
    lastBatchInterrupted_ = run.interrupted;
    lastBatchAttempted_ = run.attempted;
    if (run.interrupted)
        renommeLog_->appendLine(texts::interruptedLine(run.total - run.attempted, run.total));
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

void TForm1::ButtonNumeroteClick([[maybe_unused]] QObject* Sender)
{
    showPage(NotebookNumerote, qs(texts::kPageMessages));
    const MessageLogView::FlushOnExit flushing(*numeroteLog_);
    numeroteLog_->empty();
    const NumeroteCheck check = checkNumerote({ .dossier = workingFolder(),
        .sourceCount = FileListBoxSelection->count(),
        .debut = utf8(LENRDebutNom),
        .valIni = utf8(LENRValIni),
        .nbChi = digitCount(ComboNRNbChifr),
        .fin = utf8(LENRFinNom) });
    for (const auto& line : check.logLines)
        numeroteLog_->appendLine(line);
    if (!check.accepted)
        return;

    BatchProgressDialog progress(this, progressDelayMs, stopBatchesAfter);
    const std::vector<std::string>& source = FileListBoxSelection->names();
    Regrets regrets = executeNumbering(check.record, source, *numeroteLog_, &progress);
    const std::size_t attempted = regrets.names.size();
    if (progress.interrupted()) {
        numeroteLog_->appendLine(texts::interruptedLine(source.size() - attempted, source.size()));
        if (attempted == 0) {
            // Nothing was renamed: the source, the undo of the numbering before it and its button stay as
            // they were.
            FileListBox1->refresh();
            return;
        }
    }
    RegretsNumerote = check.record;
    FileListBoxRegrets = std::move(regrets);
    FileListBox1->refresh();
    ButtonNumeroteDefaire->setEnabled(true);
    if (attempted == source.size()) {
        FileListBoxSelection->empty();
        return;
    }
    // Stopped: the names not attempted stay in the source, in their order, and the next number is the one
    // after the last name numbered, so that numbering the rest carries the series on.
    FileListBoxSelection->setNames({ source.begin() + static_cast<std::ptrdiff_t>(attempted), source.end() });
    LENRValIni->setText(QString::number(std::uint64_t { check.record.Dest.ValIni } + attempted));
}

void TForm1::ButtonNumeroteDefaireClick([[maybe_unused]] QObject* Sender)
{
    const MessageLogView::FlushOnExit flushing(*numeroteLog_);
    std::vector<std::string> sourceBefore = FileListBoxSelection->names();
    const auto toUndo = static_cast<std::uint64_t>(
        std::count(FileListBoxRegrets.numbered.begin(), FileListBoxRegrets.numbered.end(), true));
    BatchProgressDialog progress(this, progressDelayMs, stopBatchesAfter);
    const std::size_t covered = executeNumberingUndo(
        RegretsNumerote, FileListBoxRegrets, *FileListBoxSelection, *numeroteLog_, &progress);
    FileListBox1->refresh();
    if (progress.interrupted()) {
        const auto left = static_cast<std::uint64_t>(
            std::count(FileListBoxRegrets.numbered.begin(), FileListBoxRegrets.numbered.end(), true));
        numeroteLog_->appendLine(texts::interruptedLine(left, toUndo));
        // The names not given back are still numbered: the undo stays possible for them. With none given
        // back, the source shows what it showed before.
        if (covered == 0)
            FileListBoxSelection->setNames(std::move(sourceBefore));
        return;
    }
    ButtonNumeroteDefaire->setEnabled(false);
}

void TForm1::DirectoryEdit1AcceptDirectory([[maybe_unused]] QObject* Sender, QString& Value)
{
    MemoDossier->setPlainText(Value);
    FileListBox1->setListedFolder(QFile::encodeName(Value).toStdString());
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

} // namespace kalvisto
