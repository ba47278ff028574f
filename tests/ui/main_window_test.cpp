// The window as it stands at start-up: every control's kind, place, size, text and state against the
// layout's tables, the exact texts, the menu bar, the keyboard order, the font; the rules that decide which
// page each tabbed container shows; quitting.
#include "ui/main_window.h"

#include "tests/support/temp_folder.h"
#include "tests/ui/window_driver.h"
#include "ui/picture_box.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QWindow>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

using kalvisto::TForm1;
using kalvisto::testing::TempFolder;
using namespace kalvisto::testing;

namespace {

// How a control of the layout's tables takes its size: the stored one, or its text's for the labels (a text
// label from its stored top-left corner, a field's caption label from its left edge, above its field), or for
// a static text the stored one made taller where the face's lines need it.
enum class Sizing { Stored, TextLabel, CaptionLabel, StaticText };

const QString kNumerote = QStringLiteral("Numérote");
const QString kRenomme = QStringLiteral("Renomme");
const QString kAide = QStringLiteral("Aide");
const QString kMessages = QStringLiteral("Messages");
const QString kExemple = QStringLiteral("Exemple");
const QString kAPropos = QStringLiteral("A propos");

// clang-format off
// The help text of page "Numérote", 43 lines.
const char* const kHelp[] = {
    "1. Choisir le dossier de travail en cliquant sur l'icône.",
    "",
    "2. Dans la fenêtre de gauche (dossier de travail), ",
    "sélectionner les fichiers qui doivent porter les premiers ",
    "numéros, puis  cliquer sur le bouton \"Ajouter la sélection à ",
    "la source\".",
    "",
    "3. Répéter l'opération jusqu'à ce que vous ayez formé, dans ",
    "la  fenêtre centrale (la source), la liste des fichiers dans ",
    "l'ordre où ils doivent être numérotés.",
    "   Pour supprimer des fichiers dans la source, les ",
    "sélectionner puis cliquer sur le bouton \"Retirer la sélection ",
    "de la source\".",
    "   Pour permuter deux fichiers dans la source, les ",
    "sélectionner puis cliquer sur le bouton \"Rotation des ",
    "fichiers sélectionnés dans la source\".",
    "",
    "4. Remplir les champs qui se rapportent aux fichiers de ",
    "destination.",
    "4.1 Par exemple, pour produire la liste",
    "     Im-012.jpg, Im-013.jpg, ...",
    "Début du nom= Im-",
    "Valeur numérique initiale= 12",
    "Nombre de chiffres= 3",
    "Partie finale= .jpg",
    "",
    "4.2 Par exemple, pour réordonner des fichiers,",
    "     les placer dans l'ordre voulu dans la fenêtre source",
    "     Im_014.jpg, Im_012.jpg,  Im_015.jpg, Im_014.jpg",
    "Début du nom=                           (chaîne vide)",
    "Valeur numérique initiale= 1",
    "Nombre de chiffres= 3",
    "Partie finale= *",
    "     ce qui va renommer les fichiers comme suit:",
    "     001-Im_014.jpg, 002-Im_012.jpg,  003-Im_015.jpg, 004-",
    "Im_014.jpg",
    "",
    "",
    "5.  Cliquer sur le bouton \"Numéroter la source\".",
    "----------------------------------------------------",
    "",
    "Le bouton \"Defaire\" refait à l'envers la dernière action de ",
    "numéroter.",
};

// The example text of page "Renomme", 22 lines.
const char* const kExample[] = {
    "Dans le dossier C:\\Users\\Orlem\\Images, les fichiers",
    "     thumbs_no-001.jpg, thumbs_no-002.jpg, ..., thumbs_no-106.jpg",
    "doivent être renommés",
    "     no-0100_tn.jpg, no-0101_tn.jpg, ... , no-0205_tn.jpg",
    "",
    "Dossier=  C:\\Users\\Orlem\\Images",
    "",
    "Source, début du nom=  thumbs_no-",
    "Source, valeur initiale=  1",
    "Source, valeur finale=  106",
    "Source, nombre de chiffres=  3",
    "Source, fin du nom=  .jpg",
    "                                                              Dans les noms de fichiers, ne pas utiliser les caractères génériques ? et *",
    "Destination, début du nom=  no-",
    "Destination, valeur initiale=  100",
    "Destination, nombre de chiffres=  4",
    "Destination, fin du nom=  _tn.jpg",
    "",
    "Actionner le bouton \"Renommer\".",
    "---------------------------------------------------------------------------------------------------------",
    "",
    "Le bouton \"Défaire\" refait à l'envers la dernière action de renommer.",
};
// clang-format on

template <std::size_t N> QStringList lines(const char* const (&text)[N])
{
    // The table's strings are UTF-8, so each is decoded with fromUtf8; plain Latin-1 decoding
    // would turn the accented letters into two characters each and no line would match the box.
    QStringList list;
    for (const char* line : text)
        list.append(QString::fromUtf8(line));
    return list;
}

// The window at start-up, shown on the offscreen platform.
std::unique_ptr<TForm1> shownWindow()
{
    // A failed exposure is only reported as a warning, because QVERIFY returns from the enclosing
    // function and cannot be used in one that returns a value; the test that follows then fails on
    // its own checks.
    auto window = std::make_unique<TForm1>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("the window was not exposed");
    return window;
}

// The caption of the current page of each of the three tabbed containers, taken at one moment so
// that pageRules can compare the state before an action with the state after it.
struct Pages {
    QString onglets;
    QString numerote;
    QString renommeAide;
};

// Each member is whatever activePage reports for its container, which the tests compare with tab
// captions such as kNumerote or kAide.
Pages pagesOf(const TForm1& window)
{
    return { kalvisto::activePage(window.NotebookOnglets), kalvisto::activePage(window.NotebookNumerote),
        kalvisto::activePage(window.NotebookRenommeAide) };
}

// The name of whatever has the keyboard focus; a tab bar stands for its tabbed container.
QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("<none>");
    // A QTabWidget passes keyboard focus to its own tab bar, which is its direct child and has no
    // useful name; mapping it to the parent lets the expected keyboard order list names such as
    // "NotebookOnglets".
    if (qobject_cast<QTabBar*>(focus) && focus->parentWidget())
        return focus->parentWidget()->objectName();
    return focus->objectName();
}

// Every character the controls inside widget show: captions, titles, texts of fields, lists and text boxes.
QSet<QChar> shownCharacters(const QWidget& widget)
{
    // findChildren searches every descendant, including the controls of pages that are not shown,
    // so the characters of hidden tabs are measured too.
    QString shown;
    for (const QWidget* control : widget.findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(control))
            shown += label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            shown += button->text();
        else if (const auto* field = qobject_cast<const QLineEdit*>(control))
            shown += field->text();
        else if (const auto* box = qobject_cast<const QPlainTextEdit*>(control))
            shown += box->toPlainText();
        else if (const auto* group = qobject_cast<const QGroupBox*>(control))
            shown += group->title();
        else if (const auto* list = qobject_cast<const QComboBox*>(control)) {
            // Every item of a list is taken, not just the picked one, since any of them can be
            // shown once picked.
            for (int item = 0; item < list->count(); ++item)
                shown += list->itemText(item);
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(control)) {
            for (int tab = 0; tab < tabs->count(); ++tab)
                shown += tabs->tabText(tab);
        }
    }
    QSet<QChar> characters;
    // A line break is not drawn as a glyph and has no meaningful advance, so it is left out; the
    // set also keeps each character only once, so each one is measured only once.
    for (const QChar character : shown) {
        if (character != QLatin1Char('\n'))
            characters.insert(character);
    }
    return characters;
}

} // namespace

// The enum must be registered as a metatype so that QTest::addColumn<Sizing> and QFETCH can carry
// it through the data rows.
Q_DECLARE_METATYPE(Sizing)

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest::qExec runs each private slot as a test, in the order declared here; a slot named
    // X_data supplies the rows of X, which runs once per row, and each run builds its own window
    // through shownWindow.
    void startState();
    void controlsAsTheLayoutHasThem_data();
    void controlsAsTheLayoutHasThem();
    void clientAreasHaveTheLayoutsSizes();
    void labeledFieldsSitAboveTheirFields();
    void kindsBehaveAsTheirKind();
    void textBoxesAreReadOnlyWithTheirScrollBars_data();
    void textBoxesAreReadOnlyWithTheirScrollBars();
    void helpAndExampleLineByLine();
    void staticTextsAndAbout();
    void windowCaptionPlaceAndClientArea();
    void clientAreaWholeUnderTheWindowsStyle();
    void fixedPitchInsideTheMenuBarOutside();
    void menuBarItemsWithoutShortcutOrMnemonic();
    void keyboardOrderFollowsTheLayout_data();
    void keyboardOrderFollowsTheLayout();
    void pageRules_data();
    void pageRules();
    void logsKeepTheirLinesWhenHidden();
    void showPageFindsCaptionsOnlyInItsContainer();
    void quitterClosesTheWindow();
    void closingEndsTheEventLoop_data();
    void closingEndsTheEventLoop();
};

void MainWindowTest::startState()
{
    const auto window = shownWindow();
    // The inner container of Renomme already stands on "A propos" at start, even though its page
    // is hidden; a later "Renomme" from the menu moves it to "Exemple".
    QCOMPARE(pagesOf(*window).onglets, kNumerote);
    QCOMPARE(pagesOf(*window).numerote, kAide);
    QCOMPARE(pagesOf(*window).renommeAide, kAPropos);
    // isVisible is true only when every ancestor is shown too, so these lines check which outer
    // and inner pages are really on screen, not just which index is current.
    QVERIFY(window->PageNumerote->isVisible());
    QVERIFY(window->MemoNumeroteAide->isVisible());
    QVERIFY(!window->PageRenomme->isVisible());

    // Both undo buttons stay disabled until there is an action to undo.
    QVERIFY(!window->ButtonDefaire->isEnabled());
    QVERIFY(!window->ButtonNumeroteDefaire->isEnabled());
    QCOMPARE(window->MemoDossier->toPlainText(), QString());
    for (QComboBox* list : { window->ComboNRNbChifr, window->ComboNbChifr1, window->ComboNbChifr2 })
        QCOMPARE(list->currentText(), QStringLiteral("3"));
    for (QLineEdit* field : { window->EditValIni1, window->EditValFin1, window->EditValIni2 })
        QCOMPARE(field->text(), QStringLiteral("1"));
    for (QLineEdit* field : { window->EditDebut1, window->EditFin1, window->EditDebut2, window->EditFin2,
             window->LENRDebutNom, window->LENRValIni, window->LENRFinNom })
        QCOMPARE(field->text(), QString());
    // The folder list starts empty, with the listed folder reported as "Nul", before any working
    // folder is chosen.
    QCOMPARE(window->FileListBox1->count(), std::size_t(0));
    QCOMPARE(window->FileListBox1->listedFolder(), std::string("Nul"));
    QCOMPARE(window->FileListBoxSelection->count(), std::size_t(0));
    // FileListBoxRegrets is checked through its names member, not as a widget;
    // kindsBehaveAsTheirKind shows that no control carries that name.
    QVERIFY(window->FileListBoxRegrets.names.empty());
    QVERIFY(!window->Image1->hasPicture());
    QCOMPARE(window->MemoNumeroteMessages->toPlainText(), QString());
    QCOMPARE(window->MemoRenommeMessages->toPlainText(), QString());
    QVERIFY(window->DirectoryEdit1->rememberedFolder().isEmpty());

    // The records start with empty texts and zero numbers.
    QCOMPARE(window->CmdRen.Dossier, std::string());
    // The numbers are compared as unsigned and std::uint8_t values, matching the way these record
    // fields are compared here.
    QCOMPARE(window->CmdRen.Source.ValFin, 0u);
    QCOMPARE(window->CmdRen.Dest.NbChi, std::uint8_t(0));
    QCOMPARE(window->RegretsNumerote.Dossier, std::string());
    QCOMPARE(window->RegretsNumerote.Dest.ValIni, 0u);
}

void MainWindowTest::controlsAsTheLayoutHasThem_data()
{
    // One row per control, tagged with the control's object name; place is x, y, width and height
    // relative to the top-left corner of the parent's contents rectangle.
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("place");
    // For a field its content, for a list its picked item; a null text is checked elsewhere.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<Sizing>("sizing");

    // A null pointer as text becomes a null QString, which the test reads as "do not check the
    // text"; the default "" becomes an empty but non-null string, which is checked, so a control
    // with no text must really show none.
    const auto row = [](const char* name, const char* parent, const char* kind, QRect place,
                         const char* text = "", bool enabled = true, Sizing sizing = Sizing::Stored) {
        QTest::newRow(name) << QString::fromLatin1(parent) << QString::fromLatin1(kind) << place
                            << (text ? QString::fromUtf8(text) : QString()) << enabled << sizing;
    };
    // The labels take the size of their text; place holds what the layout stores.
    const auto textLabel = [&row](const char* name, const char* parent, QRect place, const char* text) {
        row(name, parent, "QLabel", place, text, true, Sizing::TextLabel);
    };
    const auto captionLabel = [&row](const char* name, const char* parent, QRect place, const char* text) {
        row(name, parent, "QLabel", place, text, true, Sizing::CaptionLabel);
    };
    const auto staticText = [&row](const char* name, const char* parent, QRect place, const char* text) {
        row(name, parent, "QLabel", place, text, true, Sizing::StaticText);
    };
    // Directly on the client area.
    row("Image1", "ClientArea", "kalvisto::PictureBox", { 8, 80, 392, 168 });
    row("GroupBox1", "ClientArea", "QGroupBox", { 8, 0, 816, 72 }, "Dossier");
    row("FileListBox1", "ClientArea", "kalvisto::FolderListBox", { 8, 256, 392, 640 });
    // The outer container ends at 408 + 815 = 1223, the width of the client area that
    // windowCaptionPlaceAndClientArea checks, and at 80 + 816 = 896, level with the bottom of
    // FileListBox1.
    row("NotebookOnglets", "ClientArea", "QTabWidget", { 408, 80, 815, 816 });
    // Inside GroupBox1. The chooser's text field is 0 wide at 14, so its 23-wide button starts there.
    staticText("TextDossier", "GroupBox1", { 14, 0, 784, 17 },
        "Cliquer sur l'icône pour sélectionner le dossier de travail.");
    row("DirectoryEdit1", "GroupBox1", "kalvisto::FolderChooser", { 14, 32, 23, 23 });
    row("MemoDossier", "GroupBox1", "QPlainTextEdit", { 54, 24, 744, 23 });
    // On PageNumerote.
    textLabel("Label1", "PageNumerote", { 420, 136, 317, 16 },
        "Fichier de destination, partie numérique, nombre de chiffres");
    textLabel("Label4", "PageNumerote", { 427, 232, 299, 16 },
        "* signifie que la partie finale est le nom du fichier source.");
    row("FileListBoxSelection", "PageNumerote", "kalvisto::NameListBox", { 4, 80, 408, 640 });
    row("ButtonRetirerSelection", "PageNumerote", "QPushButton", { 4, 728, 408, 25 },
        "Retirer la sélection de la source");
    // The stored height of 32 is the smallest allowed; the test lets the label grow to what the
    // wrapped text needs at the stored width of 776.
    staticText("StaticText2", "PageNumerote", { 4, 8, 776, 32 },
        "\"Numérote\" s'applique à une liste de fichiers à renommer, appelée source; le nouveau nom inclut "
        "une "
        "partie numérique formée d'entiers consécutifs. Il faut sélectionner la source, puis l'ordonner "
        "avant "
        "de la numéroter.");
    // A caption label is sized by its text; the stored top 45 with height 16 ends at 61, three
    // pixels above the field at 64.
    captionLabel(
        "LENRDebutNomLabel", "PageNumerote", { 420, 45, 196, 16 }, "Fichier de destination, début du nom");
    row("LENRDebutNom", "PageNumerote", "QLineEdit", { 420, 64, 232, 23 });
    captionLabel("LENRValIniLabel", "PageNumerote", { 420, 93, 287, 16 },
        "Fichier de destination, partie numérique, valeur initiale");
    row("LENRValIni", "PageNumerote", "QLineEdit", { 420, 112, 232, 23 });
    captionLabel("LENRFinNomLabel", "PageNumerote", { 420, 189, 361, 16 },
        "Fichier de destination, partie finale du nom, point et extension inclus");
    row("LENRFinNom", "PageNumerote", "QLineEdit", { 420, 208, 232, 23 });
    row("ButtonNumerote", "PageNumerote", "QPushButton", { 420, 256, 232, 25 }, "Numéroter la source");
    row("NotebookNumerote", "PageNumerote", "QTabWidget", { 420, 296, 384, 496 });
    row("ButtonAjouterSelection", "PageNumerote", "QPushButton", { 4, 48, 408, 25 },
        "Ajouter la sélection à la source");
    // Listed as disabled, as startState also checks; nothing can be undone at start.
    row("ButtonNumeroteDefaire", "PageNumerote", "QPushButton", { 660, 256, 120, 25 }, "Défaire", false);
    row("ComboNRNbChifr", "PageNumerote", "QComboBox", { 420, 160, 232, 23 }, "3");
    row("ButtonPermute", "PageNumerote", "QPushButton", { 4, 760, 408, 25 },
        "Rotation des fichiers sélectionnés dans la source");
    // The help box's text has 43 lines and is compared line by line in helpAndExampleLineByLine,
    // so here only its kind and place are checked.
    row("MemoNumeroteAide", "PageNumeroteAide", "QPlainTextEdit", { 4, 8, 376, 464 }, nullptr);
    row("MemoNumeroteMessages", "PageNumeroteMessages", "QPlainTextEdit", { 4, 8, 368, 464 });
    // On PageRenomme.
    textLabel("Label2", "PageRenomme", { 14, 216, 277, 16 },
        "Fichier source, partie numérique, nombre de chiffres");
    textLabel("Label3", "PageRenomme", { 396, 214, 317, 16 },
        "Fichier de destination, partie numérique, nombre de chiffres");
    captionLabel("EditDebut1Label", "PageRenomme", { 14, 49, 156, 16 }, "Fichier source, début du nom");
    row("EditDebut1", "PageRenomme", "QLineEdit", { 14, 68, 224, 23 });
    staticText("StaticText1", "PageRenomme", { 14, 8, 758, 32 },
        "\"Renomme\" s'applique à des fichiers déjà numérotés dont on veut modifier les noms ou la "
        "numérotation.\nLa nouvelle numérotation est une translation de l'ancienne. Les lacunes sont "
        "signalées, mais non comblées.");
    captionLabel("EditValIni1Label", "PageRenomme", { 14, 105, 247, 16 },
        "Fichier source, partie numérique, valeur initiale");
    row("EditValIni1", "PageRenomme", "QLineEdit", { 14, 124, 224, 23 }, "1");
    captionLabel("EditValFin1Label", "PageRenomme", { 14, 161, 241, 16 },
        "Fichier source, partie numérique, valeur finale");
    row("EditValFin1", "PageRenomme", "QLineEdit", { 14, 180, 224, 23 }, "1");
    captionLabel("EditFin1Label", "PageRenomme", { 14, 277, 321, 16 },
        "Fichier source, partie finale du nom, point et extension inclus");
    row("EditFin1", "PageRenomme", "QLineEdit", { 14, 296, 224, 23 });
    captionLabel(
        "EditDebut2Label", "PageRenomme", { 396, 49, 196, 16 }, "Fichier de destination, début du nom");
    row("EditDebut2", "PageRenomme", "QLineEdit", { 396, 68, 224, 23 });
    captionLabel("EditValIni2Label", "PageRenomme", { 396, 105, 271, 16 },
        "Fichier destination, partie numérique, valeur initiale");
    row("EditValIni2", "PageRenomme", "QLineEdit", { 396, 124, 224, 23 }, "1");
    captionLabel("EditFin2Label", "PageRenomme", { 396, 277, 361, 16 },
        "Fichier de destination, partie finale du nom, point et extension inclus");
    row("EditFin2", "PageRenomme", "QLineEdit", { 396, 296, 224, 23 });
    row("ButtonRenommer", "PageRenomme", "QPushButton", { 14, 336, 224, 25 }, "Renommer");
    row("ButtonDefaire", "PageRenomme", "QPushButton", { 396, 336, 224, 25 }, "Défaire", false);
    row("NotebookRenommeAide", "PageRenomme", "QTabWidget", { 12, 384, 760, 352 });
    row("ComboNbChifr1", "PageRenomme", "QComboBox", { 14, 238, 224, 23 }, "3");
    // This list is stored 220 wide at top 240, unlike ComboNbChifr1's 224 at 238; the row records
    // the layout as it stands.
    row("ComboNbChifr2", "PageRenomme", "QComboBox", { 396, 240, 220, 23 }, "3");
    row("MemoRenommeExemple", "PageRenommeExemple", "QPlainTextEdit", { 4, 8, 744, 312 }, nullptr);
    row("MemoRenommeMessages", "PageRenommeMessages", "QPlainTextEdit", { 4, 8, 744, 312 });
    row("MemoAPropos", "PageAPropos", "QPlainTextEdit", { 4, 8, 744, 312 }, nullptr);
}

void MainWindowTest::controlsAsTheLayoutHasThem()
{
    QFETCH(QString, parent);
    QFETCH(QString, kind);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(Sizing, sizing);
    const auto window = shownWindow();
    // The row's tag is the control's object name, and findChild searches the whole window, so the
    // controls on hidden pages are found too.
    auto* control = window->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control);
    // inherits takes the class name as the meta-object system records it, namespace included (for
    // example "kalvisto::PictureBox"); on failure the message names the actual class.
    QVERIFY2(control->inherits(kind.toLatin1().constData()), control->metaObject()->className());
    QVERIFY(control->parentWidget());
    QCOMPARE(control->parentWidget()->objectName(), parent);

    // Inside the parent's client area: for a group box its contents below the title.
    const QPoint origin = control->parentWidget()->contentsRect().topLeft();
    // Geometry is moved into the parent's client coordinates: GroupBox1's contents begin at (2,
    // 16), so TextDossier, stored at (14, 0), sits at (16, 16) in the group box's own coordinates.
    const QRect geometry = control->geometry().translated(-origin);
    if (sizing == Sizing::Stored) {
        QCOMPARE(geometry, place);
    } else if (sizing == Sizing::StaticText) {
        auto* label = qobject_cast<QLabel*>(control);
        QVERIFY(label);
        QCOMPARE(geometry.topLeft(), place.topLeft());
        QCOMPARE(geometry.width(), place.width());
        // A static text keeps its stored place and width but is made taller when the wrapped text
        // needs it: if heightForWidth(776) gave 48, StaticText2 would have to be 48 high; if it
        // gave 30, it would stay at the stored 32.
        QCOMPARE(geometry.height(), std::max(place.height(), label->heightForWidth(place.width())));
    } else {
        // A label keeps its left edge and shows its whole text on one line, at the window's font.
        auto* label = qobject_cast<QLabel*>(control);
        QVERIFY(label);
        QCOMPARE(geometry.left(), place.left());
        // The width must hold the whole text measured with the label's own font, so the label
        // never cuts its text; the failure message gives the actual width.
        QVERIFY2(geometry.width() >= label->fontMetrics().horizontalAdvance(label->text()),
            qPrintable(QString::number(geometry.width())));
        QVERIFY(geometry.height() >= label->fontMetrics().height());
        QVERIFY(!label->wordWrap());
        if (sizing == Sizing::TextLabel) {
            QCOMPARE(geometry.top(), place.top());
        } else {
            // A caption label stays 3 pixels above its field, whatever its height.
            QVERIFY(label->buddy());
            // The gap is measured from the label's bottom edge, y plus height, to the field's top,
            // so it stays 3 even when the label is taller than its stored 16 pixels.
            QCOMPARE(label->buddy()->y() - (label->y() + label->height()), 3);
        }
    }
    QCOMPARE(control->isEnabled(), enabled);

    // A null text means the row does not check this control's text.
    if (text.isNull())
        return;
    // The casts are tried from the most specific class onwards; kinds without text, such as the
    // picture box, the list boxes, the folder chooser and the tabbed containers, fall through to
    // the last branch and must have an empty expected text.
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), text);
    else if (auto* field = qobject_cast<QLineEdit*>(control))
        QCOMPARE(field->text(), text);
    else if (auto* list = qobject_cast<QComboBox*>(control))
        QCOMPARE(list->currentText(), text);
    else if (auto* box = qobject_cast<QPlainTextEdit*>(control))
        QCOMPARE(box->toPlainText(), text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        QCOMPARE(group->title(), text);
    else
        QVERIFY(text.isEmpty());
}

void MainWindowTest::clientAreasHaveTheLayoutsSizes()
{
    const auto window = shownWindow();
    // The group box is stored 816 by 72; the frame takes 2 on the left and right (816 - 4 = 812)
    // and the title 16 at the top with 2 at the bottom (72 - 18 = 54).
    QCOMPARE(window->GroupBox1->contentsRect().size(), QSize(812, 54));
    // The title takes the top, the frame an equal margin on the other three sides.
    QCOMPARE(window->GroupBox1->contentsRect().topLeft(), QPoint(2, 16));

    struct Container {
        QTabWidget* container;
        QAction* reach;
        QSize client;
        QStringList pages;
        QStringList captions;
    };
    // Each container comes with the menu action that brings it on screen: both the outer one and
    // Numérote's inner one are reached by "Numérote", Renomme's by "Renomme". The last page of
    // each inner container is an "Aperçu" page.
    const Container containers[] = {
        { window->NotebookOnglets, window->MenuItemNumerote, { 807, 788 }, { "PageNumerote", "PageRenomme" },
            { kNumerote, kRenomme } },
        { window->NotebookNumerote, window->MenuItemNumerote, { 376, 468 },
            { "PageNumeroteAide", "PageNumeroteMessages", "PageNumeroteApercu" },
            { kAide, kMessages, QStringLiteral("Aperçu") } },
        { window->NotebookRenommeAide, window->MenuItemRenomme, { 752, 324 },
            { "PageRenommeExemple", "PageRenommeMessages", "PageAPropos", "PageRenommeApercu" },
            { kExemple, kMessages, kAPropos, QStringLiteral("Aperçu") } },
    };
    for (const auto& c : containers) {
        QCOMPARE(c.container->count(), c.pages.size());
        // Triggering the action puts the container on screen first, since a page that is not shown
        // has not been laid out and would not have its real size.
        c.reach->trigger();
        for (int index = 0; index < c.container->count(); ++index) {
            QCOMPARE(c.container->widget(index)->objectName(), c.pages[index]);
            QCOMPARE(c.container->tabText(index), c.captions[index]);
            // Every page has the client area of the layout, and every tab can be seen.
            clickTab(c.container, c.captions[index]);
            QCOMPARE(c.container->currentIndex(), index);
            // Every page gets the same client size: for the outer container, 815 by 816 outside
            // and 807 by 788 inside, so its frame and tab row take 8 pixels of width and 28 of
            // height.
            QCOMPARE(c.container->widget(index)->size(), c.client);
            // The right edge of the tab must lie inside the container, so no tab is cut off or
            // pushed off the tab row.
            QVERIFY(c.container->tabBar()->tabRect(index).right() < c.container->width());
        }
    }
}

void MainWindowTest::labeledFieldsSitAboveTheirFields()
{
    const auto window = shownWindow();
    // Each field has a caption label named after it with "Label" added; that name is how the pair
    // is found.
    const char* const fields[] = { "LENRDebutNom", "LENRValIni", "LENRFinNom", "EditDebut1", "EditValIni1",
        "EditValFin1", "EditFin1", "EditDebut2", "EditValIni2", "EditFin2" };
    for (const char* name : fields) {
        auto* field = window->findChild<QLineEdit*>(QLatin1String(name));
        auto* label = window->findChild<QLabel*>(QLatin1String(name) + QLatin1String("Label"));
        QVERIFY2(field && label, name);
        // Label and field share a parent and a left edge, the field lies exactly 3 pixels below
        // the label's bottom edge, and the label's buddy is the field.
        QCOMPARE(label->parentWidget(), field->parentWidget());
        QCOMPARE(label->x(), field->x());
        QCOMPARE(field->y() - (label->y() + label->height()), 3);
        QCOMPARE(label->buddy(), field);
    }
}

void MainWindowTest::kindsBehaveAsTheirKind()
{
    const auto window = shownWindow();
    // The expected items are the strings "1" to "9", in that order.
    QStringList digits;
    for (int digit = 1; digit <= 9; ++digit)
        digits.append(QString::number(digit));
    for (QComboBox* list : { window->ComboNRNbChifr, window->ComboNbChifr1, window->ComboNbChifr2 }) {
        // A list that cannot be edited allows only its nine items, so the number of digits is
        // always one of them.
        QVERIFY(!list->isEditable());
        QStringList items;
        for (int index = 0; index < list->count(); ++index)
            items.append(list->itemText(index));
        QCOMPARE(items, digits);
    }
    // The three static texts wrap and start at the top left of their box; the four numbered labels
    // keep one line, as the sizing rules in controlsAsTheLayoutHasThem require.
    for (QLabel* text : { window->TextDossier, window->StaticText1, window->StaticText2 }) {
        QVERIFY(text->wordWrap());
        QCOMPARE(text->alignment(), Qt::AlignLeft | Qt::AlignTop);
    }
    for (QLabel* label : { window->Label1, window->Label2, window->Label3, window->Label4 })
        QVERIFY(!label->wordWrap());
    // The regrets list is never shown: it is no control.
    QVERIFY(!window->findChild<QWidget*>(QStringLiteral("FileListBoxRegrets")));
}

void MainWindowTest::textBoxesAreReadOnlyWithTheirScrollBars_data()
{
    // Only the folder box and the "A propos" box have no vertical scroll bar; the help, example
    // and log boxes keep one at all times.
    QTest::addColumn<bool>("verticalScrollBar");
    QTest::newRow("MemoDossier") << false;
    QTest::newRow("MemoNumeroteAide") << true;
    QTest::newRow("MemoNumeroteMessages") << true;
    QTest::newRow("MemoRenommeExemple") << true;
    QTest::newRow("MemoRenommeMessages") << true;
    QTest::newRow("MemoAPropos") << false;
}

void MainWindowTest::textBoxesAreReadOnlyWithTheirScrollBars()
{
    QFETCH(bool, verticalScrollBar);
    const auto window = shownWindow();
    // The row's tag is the object name of the text box being checked.
    auto* box = window->findChild<QPlainTextEdit*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(box);
    QVERIFY(box->isReadOnly());
    // The boxes are read-only, yet their text can still be selected with the mouse.
    QVERIFY(box->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Long lines wrap at the box's width and never scroll sideways; the example's long indented
    // line therefore wraps instead of scrolling.
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(box->wordWrapMode(), QTextOption::WordWrap);
    QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(
        box->verticalScrollBarPolicy(), verticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);

    // Typing changes nothing.
    box->setFocus();
    const QString before = box->toPlainText();
    // Keys sent to a read-only box must leave its text exactly as it was.
    QTest::keyClicks(box, QStringLiteral("xyz"));
    QCOMPARE(box->toPlainText(), before);
}

void MainWindowTest::helpAndExampleLineByLine()
{
    const auto window = shownWindow();
    // Splitting on '\n' gives one entry per shown line; a trailing line break would add an empty
    // last entry and fail the count.
    const QStringList help = window->MemoNumeroteAide->toPlainText().split(QLatin1Char('\n'));
    const QStringList expectedHelp = lines(kHelp);
    // The table's own count is checked first, so a table that lost a line cannot match a box that
    // lost the same line.
    QCOMPARE(expectedHelp.size(), 43);
    QCOMPARE(help.size(), expectedHelp.size());
    // Comparing one line at a time makes a failure name the first line that differs instead of
    // printing both whole texts.
    for (int line = 0; line < help.size(); ++line)
        QCOMPARE(help[line], expectedHelp[line]);

    const QStringList example = window->MemoRenommeExemple->toPlainText().split(QLatin1Char('\n'));
    const QStringList expectedExample = lines(kExample);
    QCOMPARE(expectedExample.size(), 22);
    QCOMPARE(example.size(), expectedExample.size());
    for (int line = 0; line < example.size(); ++line)
        QCOMPARE(example[line], expectedExample[line]);
}

void MainWindowTest::staticTextsAndAbout()
{
    const auto window = shownWindow();
    const QStringList about = window->MemoAPropos->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(about.size(), 11);
    // A heading naming the program and its file, then the tools it was really built with.
    QVERIFY2(about[0].contains(QStringLiteral("Kalvisto")), qPrintable(about[0]));
    QVERIFY2(about[0].contains(QStringLiteral("kalvisto")), qPrintable(about[0]));
    QCOMPARE(about[1], QString());
    // QT_VERSION_STR is the Qt version this test was compiled with, joined to "Qt " at compile
    // time by the adjacent string literals.
    QVERIFY2(about[2].contains(QStringLiteral("Qt " QT_VERSION_STR)), qPrintable(about[2]));
    QVERIFY2(about[3].startsWith(QStringLiteral("Compilateur : ")), qPrintable(about[3]));
    QVERIFY2(about[4].contains(QStringLiteral("gratuit")), qPrintable(about[4]));
    // The anchored pattern allows nothing but "Version" and three dot-separated numbers on the
    // line.
    QVERIFY2(QRegularExpression(QStringLiteral("^Version \\d+\\.\\d+\\.\\d+$")).match(about[5]).hasMatch(),
        qPrintable(about[5]));
    QCOMPARE(about[6], QString());
    QVERIFY2(about[9].contains(QStringLiteral("les développeurs de Kalvisto")), qPrintable(about[9]));
    // No line of the about box may start or end with white space.
    for (const auto& line : about)
        QVERIFY2(line == line.trimmed(), qPrintable(line));
}

void MainWindowTest::windowCaptionPlaceAndClientArea()
{
    const auto window = shownWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Kalvisto"));
    // The client area scrolls inside the window, which shows it whole where the screen is large enough.
    QWidget* client = window->findChild<QWidget*>(QStringLiteral("ClientArea"));
    QVERIFY(client);
    // The client area, 1223 by 897, covers the outer container's right edge at 408 + 815 and the
    // lowest controls, which end at 896.
    QCOMPARE(client->size(), QSize(1223, 897));
    QCOMPARE(window->centralWidget()->size(), QSize(1223, 897));
    // The window is exactly the client area plus the menu bar's height above it, and it opens at
    // (15, 39), neither minimized nor maximized.
    QCOMPARE(window->size(), QSize(1223, 897 + window->MainMenu1->height()));
    QCOMPARE(window->pos(), QPoint(15, 39));
    QVERIFY(!window->isMinimized() && !window->isMaximized());

    // Nothing follows the window's edges.
    const QRect list = window->FileListBox1->geometry();
    const QRect notebook = window->NotebookOnglets->geometry();
    // The window is made larger and qWait(0) lets pending layout events run; unchanged geometries
    // show that no layout stretches the controls with the window.
    window->resize(1600, 1100);
    QTest::qWait(0);
    QCOMPARE(window->FileListBox1->geometry(), list);
    QCOMPARE(window->NotebookOnglets->geometry(), notebook);
}

// Windows's own style keeps a pixel below the menu bar; the window must still show its client area whole,
// with no scroll bar, as it does on a Windows desktop.
void MainWindowTest::clientAreaWholeUnderTheWindowsStyle()
{
    // The current style is remembered and restored by the scope guard when the test ends, even on
    // failure, so later tests in the same process run under the usual style.
    const QString before = QApplication::style()->name();
    QApplication::setStyle(QStringLiteral("Windows"));
    const auto restore = qScopeGuard([&] { QApplication::setStyle(before); });
    // setStyle does nothing when the style is not available, so the name is checked, in lower
    // case, before anything depends on it.
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("windows"));
    const auto window = shownWindow();
    QCOMPARE(window->centralWidget()->size(), QSize(1223, 897));
    // The central widget is the scroll area holding the client area; both of its scroll bars must
    // stay hidden at 1223 by 897.
    const auto* scroll = qobject_cast<QAbstractScrollArea*>(window->centralWidget());
    QVERIFY(scroll);
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
}

void MainWindowTest::fixedPitchInsideTheMenuBarOutside()
{
    const auto window = shownWindow();
    QWidget* client = window->findChild<QWidget*>(QStringLiteral("ClientArea"));
    // QFont::fixedPitch reports what the font requests, not what the resolved face does; the
    // measurements below check the face itself.
    QVERIFY(client->font().fixedPitch());
    // Under the tests' own font configuration the face is the one it gives as monospace.
    const QString monospace = qEnvironmentVariable("KALVISTO_TEST_MONOSPACE");
    // Without the variable the family is not checked, since the face then depends on the machine's
    // fonts.
    if (!monospace.isEmpty())
        QCOMPARE(QFontInfo(client->font()).family(), monospace);
    // Fixed pitch as the user sees it: every character the window shows takes the same advance. A face's
    // own spacing value is not that (fontconfig gives some monospace faces none).
    const QFontMetricsF metrics(client->font());
    // The advance of 'M' is the reference; requiring it to be positive stops a face that draws
    // nothing from passing every comparison with zeros.
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('M'));
    QVERIFY(advance > 0);
    for (const QChar character : shownCharacters(*client)) {
        // A difference under 0.01 pixel counts as equal; the failure message prints the character,
        // its code point in four hex digits (for example U+00e9 for é) and the face used.
        QVERIFY2(qAbs(metrics.horizontalAdvance(QString(character)) - advance) < 0.01,
            qPrintable(QStringLiteral("'%1' (U+%2) in %3")
                           .arg(character)
                           .arg(character.unicode(), 4, 16, QLatin1Char('0'))
                           .arg(QFontInfo(client->font()).family())));
    }
    // The client area keeps the application's point size, so only the face differs from the rest
    // of the desktop.
    QCOMPARE(client->font().pointSizeF(), QApplication::font().pointSizeF());
    // No control sets a font of its own: all of them show the client area's.
    for (QWidget* control : client->findChildren<QWidget*>()) {
        // Qt sets WA_SetFont on a widget only when setFont is called on that widget itself, so
        // this catches a control that sets a font even when it equals the inherited one.
        QVERIFY2(!control->testAttribute(Qt::WA_SetFont), qPrintable(control->objectName()));
        QCOMPARE(control->font(), client->font());
    }
    // The menu bar does not take the fixed-pitch face: it keeps the application's font.
    QVERIFY(!window->MainMenu1->testAttribute(Qt::WA_SetFont));
    QCOMPARE(window->MainMenu1->font(), QApplication::font());

    // The face is condensed where it must be, so that every text shows whole: no label runs past its page or
    // into a label beside it, and every static text holds all its lines in its box.
    for (QLabel* label : client->findChildren<QLabel*>()) {
        const QRect place = label->geometry();
        // A wrapping label passes when the height it needs at its current width fits in its
        // current height; the message gives both numbers.
        if (label->wordWrap()) {
            QVERIFY2(label->heightForWidth(place.width()) <= place.height(),
                qPrintable(QStringLiteral("%1 needs %2 pixels of height, has %3")
                               .arg(label->objectName())
                               .arg(label->heightForWidth(place.width()))
                               .arg(place.height())));
            continue;
        }
        // A page that is not shown has not been laid out yet: its width is the one of its stack.
        const QWidget* parent = label->parentWidget();
        const auto* stack = qobject_cast<const QStackedWidget*>(parent->parentWidget());
        // For a label on a page of a tabbed container, the page's parent is the container's stack,
        // whose width is known even when the page has not been laid out.
        const int width = stack ? stack->width() : parent->width();
        QVERIFY2(place.right() < width, qPrintable(label->objectName()));
        // Only labels with the same parent are compared, pair by pair; each pair is checked twice,
        // once from each side.
        for (QLabel* other : label->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (other != label)
                QVERIFY2(!place.intersects(other->geometry()),
                    qPrintable(label->objectName() + QStringLiteral(" / ") + other->objectName()));
        }
    }
}

void MainWindowTest::menuBarItemsWithoutShortcutOrMnemonic()
{
    const auto window = shownWindow();
    QMenuBar* bar = window->MainMenu1;
    QCOMPARE(bar->objectName(), QStringLiteral("MainMenu1"));
    QCOMPARE(window->menuBar(), bar);
    // The bar holds four items: the "Fichier" drop-down, then three plain actions that act
    // directly from the bar.
    const QList<QAction*> items = bar->actions();
    QCOMPARE(items.size(), 4);
    QCOMPARE(items[0], window->MemuFichier->menuAction());
    QCOMPARE(items[1], window->MenuItemNumerote);
    QCOMPARE(items[2], window->MenuItemRenomme);
    QCOMPARE(items[3], window->MenuItemAPropos);
    // The menu and its bar action both carry the name "MemuFichier", spelled as it stands.
    QCOMPARE(window->MemuFichier->objectName(), QStringLiteral("MemuFichier"));
    QCOMPARE(window->MemuFichier->menuAction()->objectName(), QStringLiteral("MemuFichier"));
    QCOMPARE(window->MemuFichier->actions(), QList<QAction*> { window->MenuQuitter });

    struct Item {
        QAction* action;
        const char* name;
        const char* caption;
        bool dropDown;
    };
    const Item expected[] = {
        { window->MemuFichier->menuAction(), "MemuFichier", "Fichier", true },
        { window->MenuQuitter, "MenuQuitter", "Quitter", false },
        { window->MenuItemNumerote, "MenuItemNumerote", "Numérote", false },
        { window->MenuItemRenomme, "MenuItemRenomme", "Renomme", false },
        { window->MenuItemAPropos, "MenuItemAPropos", "A propos", false },
    };
    for (const auto& item : expected) {
        QCOMPARE(item.action->objectName(), QString::fromLatin1(item.name));
        QCOMPARE(item.action->text(), QString::fromUtf8(item.caption));
        // Only "Fichier" drops down; every other item acts when clicked.
        QCOMPARE(item.action->menu() != nullptr, item.dropDown);
        // Only "Quitter" has one, the shortcut every desktop program quits on.
        const QList<QKeySequence> shortcuts = item.action == window->MenuQuitter
            ? QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_Q) }
            : QList<QKeySequence> {};
        QCOMPARE(item.action->shortcuts(), shortcuts);
        // QKeySequence::mnemonic returns the Alt key that an '&' in the text would give; an empty
        // result and no '&' mean no item can be reached by an Alt key.
        QVERIFY2(QKeySequence::mnemonic(item.action->text()).isEmpty(), item.name);
        QVERIFY2(!item.action->text().contains(QLatin1Char('&')), item.name);
    }
}

void MainWindowTest::keyboardOrderFollowsTheLayout_data()
{
    QTest::addColumn<bool>("onRenomme");
    QTest::addColumn<QStringList>("order");
    // Both orders start at the folder chooser, pass the four controls outside the pages, and end
    // at the folder chooser again, which shows that Tab goes round in a closed loop.
    const QStringList around { "DirectoryEdit1", "MemoDossier", "FileListBox1", "NotebookOnglets" };
    // The disabled "Défaire" buttons are passed over.
    QTest::newRow("page Numérote") << false
                                   << around
            + QStringList { "FileListBoxSelection", "ButtonRetirerSelection", "LENRDebutNom", "LENRValIni",
                  "LENRFinNom", "ButtonNumerote", "NotebookNumerote", "MemoNumeroteAide",
                  "ButtonAjouterSelection", "ComboNRNbChifr", "ButtonPermute", "DirectoryEdit1" };
    // Only the text box of the inner page that is shown is visited: Aide's on Numérote, and on
    // Renomme the example box, because the menu selects "Exemple".
    QTest::newRow("page Renomme") << true
                                  << around
            + QStringList { "EditDebut1", "EditValIni1", "EditValFin1", "EditFin1", "EditDebut2",
                  "EditValIni2", "EditFin2", "ButtonRenommer", "NotebookRenommeAide", "MemoRenommeExemple",
                  "ComboNbChifr1", "ComboNbChifr2", "DirectoryEdit1" };
}

void MainWindowTest::keyboardOrderFollowsTheLayout()
{
    QFETCH(bool, onRenomme);
    QFETCH(QStringList, order);
    const auto window = shownWindow();
    // The window is activated and the test waits for it, because without an active window there is
    // no focus widget to send Tab to.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // "Renomme" is reached through the menu, which brings its page and its "Exemple" page on
    // screen before the walk begins.
    if (onRenomme)
        window->MenuItemRenomme->trigger();
    // TabFocusReason gives the first control focus as though it had been reached by Tab.
    window->DirectoryEdit1->setFocus(Qt::TabFocusReason);
    QStringList visited { focusName() };
    // Tab is pressed on whatever has focus until as many names were collected as expected; a loop
    // that closes too early then shows up as repeated names in the compared lists.
    while (visited.size() < order.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(focusName());
    }
    QCOMPARE(visited, order);

    // The picture box, the labels and the static texts take no focus.
    for (QWidget* control : std::initializer_list<QWidget*> { window->Image1, window->TextDossier,
             window->Label1, window->StaticText1, window->StaticText2, window->LENRValIniLabel })
        QCOMPARE(control->focusPolicy(), Qt::NoFocus);
}

// The page each container shows after an action, against what it showed before ("=" for unchanged).
// Steps: "menu:<action>" a click on the menu bar, "tab:<container>:<caption>" a click on a tab,
// "button:<name>" a click, "type:<field>:<text>", "folder" a folder with a.txt and b.txt accepted,
// "select:<name>" a click on a row of the folder list.
void MainWindowTest::pageRules_data()
{
    // Each row lists the setup steps, then one action, then the expected caption of each
    // container's page, with "=" for "as before the action", and the number of page changes each
    // spy must see.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("onglets");
    QTest::addColumn<QString>("numerote");
    QTest::addColumn<QString>("renommeAide");
    QTest::addColumn<int>("ongletsChanges");
    QTest::addColumn<int>("renommeAideChanges");

    const QString same = QStringLiteral("=");
    const QString menuNumerote = QStringLiteral("menu:MenuItemNumerote");
    const QString menuRenomme = QStringLiteral("menu:MenuItemRenomme");
    const QString menuAPropos = QStringLiteral("menu:MenuItemAPropos");
    const auto tab = [](const char* container, const QString& caption) {
        return QStringLiteral("tab:%1:%2").arg(QLatin1String(container), caption);
    };

    // With no action at all, the row checks the pages at start and that no page-change signal
    // fires.
    QTest::newRow("start") << QStringList {} << QString() << kNumerote << kAide << kAPropos << 0 << 0;
    // The menu brings Numérote's inner container back to "Aide" even when its log was shown; the
    // outer container does not change, since it already stands on Numérote.
    QTest::newRow("menu Numérote while its log is shown")
        << QStringList { tab("NotebookNumerote", kMessages) } << menuNumerote << kNumerote << kAide << same
        << 0 << 0;
    QTest::newRow("menu Numérote from Renomme")
        << QStringList { tab("NotebookNumerote", kMessages), menuRenomme } << menuNumerote << kNumerote
        << kAide << same << 1 << 0;
    // Going from Numérote to Renomme changes the outer page once and moves Renomme's inner
    // container from "A propos" to "Exemple", one change as well.
    QTest::newRow("menu Renomme from Numérote")
        << QStringList {} << menuRenomme << kRenomme << same << kExemple << 1 << 1;
    // With Renomme already shown, the menu moves only its inner container from "Messages" back to
    // "Exemple".
    QTest::newRow("menu Renomme while its log is shown")
        << QStringList { menuRenomme, tab("NotebookRenommeAide", kMessages) } << menuRenomme << kRenomme
        << same << kExemple << 0 << 1;
    // Through "Exemple", by the page-changed handler nested in the change of page, then "A propos".
    QTest::newRow("menu A propos from Numérote")
        << QStringList {} << menuAPropos << kRenomme << same << kAPropos << 1 << 2;
    // With Renomme already on "Exemple", "A propos" costs one inner change and none outside.
    QTest::newRow("menu A propos from Renomme")
        << QStringList { menuRenomme } << menuAPropos << kRenomme << same << kAPropos << 0 << 1;
    // A click on the outer tab resets the inner container as the menu does: Numérote comes back on
    // "Aide".
    QTest::newRow("tab Numérote while Renomme is shown")
        << QStringList { tab("NotebookNumerote", kMessages), menuRenomme }
        << tab("NotebookOnglets", kNumerote) << kNumerote << kAide << same << 1 << 0;
    QTest::newRow("tab Renomme while Numérote is shown")
        << QStringList { menuRenomme, tab("NotebookRenommeAide", kMessages), menuNumerote }
        << tab("NotebookOnglets", kRenomme) << kRenomme << same << kExemple << 1 << 1;
    // Unlike the menu in the row "menu Numérote while its log is shown", a click on the tab
    // already shown changes nothing, and the inner "Messages" stays.
    QTest::newRow("tab of the page already shown")
        << QStringList { tab("NotebookNumerote", kMessages) } << tab("NotebookOnglets", kNumerote) << same
        << same << same << 0 << 0;
    // Clicks on inner tabs change only their own container; the outer one never moves.
    QTest::newRow("inner tab Messages of Numérote")
        << QStringList {} << tab("NotebookNumerote", kMessages) << same << kMessages << same << 0 << 0;
    QTest::newRow("inner tab Aide") << QStringList { tab("NotebookNumerote", kMessages) }
                                    << tab("NotebookNumerote", kAide) << same << kAide << same << 0 << 0;
    QTest::newRow("inner tab Messages of Renomme")
        << QStringList { menuRenomme } << tab("NotebookRenommeAide", kMessages) << same << same << kMessages
        << 0 << 1;
    QTest::newRow("inner tab A propos") << QStringList { menuRenomme } << tab("NotebookRenommeAide", kAPropos)
                                        << same << same << kAPropos << 0 << 1;
    QTest::newRow("inner tab Exemple") << QStringList { menuAPropos } << tab("NotebookRenommeAide", kExemple)
                                       << same << same << kExemple << 0 << 1;
    // Running "Numéroter la source" with nothing set up brings its log, "Messages", to the front.
    QTest::newRow("Numéroter la source")
        << QStringList {} << QStringLiteral("button:ButtonNumerote") << same << kMessages << same << 0 << 0;
    // "Renommer" does the same for Renomme's inner container, one change from "Exemple" to
    // "Messages".
    QTest::newRow("Renommer") << QStringList { menuRenomme } << QStringLiteral("button:ButtonRenommer")
                              << same << same << kMessages << 0 << 1;
    // A Renommer that renames a file, so that "Défaire" has something to undo.
    QTest::newRow("Défaire of Renomme")
        << QStringList { QStringLiteral("folder"), menuRenomme, QStringLiteral("type:EditDebut1:n"),
               QStringLiteral("type:EditFin1:.txt"), QStringLiteral("type:EditDebut2:m"),
               QStringLiteral("type:EditFin2:.txt"), QStringLiteral("button:ButtonRenommer"),
               tab("NotebookRenommeAide", kExemple) }
        << QStringLiteral("button:ButtonDefaire") << same << same << kMessages << 0 << 1;
    // Numérote's "Défaire" leaves the inner container on "Aide"; a valid initial value, and a
    // source filled from a.txt, let the numbering run so that "Défaire" becomes enabled.
    QTest::newRow("Défaire of Numérote")
        << QStringList { QStringLiteral("folder"), QStringLiteral("type:LENRValIni:1"),
               QStringLiteral("select:a.txt"), QStringLiteral("button:ButtonAjouterSelection"),
               QStringLiteral("button:ButtonNumerote"), tab("NotebookNumerote", kAide) }
        << QStringLiteral("button:ButtonNumeroteDefaire") << same << same << same << 0 << 0;
}

void MainWindowTest::pageRules()
{
    QFETCH(QStringList, before);
    QFETCH(QString, action);
    QFETCH(QString, onglets);
    QFETCH(QString, numerote);
    QFETCH(QString, renommeAide);
    QFETCH(int, ongletsChanges);
    QFETCH(int, renommeAideChanges);

    // Each row gets its own folder holding a.txt, b.txt and n001.txt; only the "folder" step makes
    // the window use it.
    TempFolder folder;
    folder.write("a.txt", "a");
    folder.write("b.txt", "b");
    folder.write("n001.txt", "n");
    // errors.texts is compared with an empty list at the end, so no row may produce an error
    // message along the way.
    AnswerErrorsOk errors;
    const auto window = shownWindow();
    const auto perform = [&window, &folder](const QString& step) {
        // Steps are split on ':'; no caption or name used in the rows contains one, so parts[1]
        // and parts[2] come out whole.
        const QStringList parts = step.split(QLatin1Char(':'));
        if (parts[0] == QLatin1String("menu")) {
            clickMenuBar(window->MainMenu1, window->findChild<QAction*>(parts[1]));
        } else if (parts[0] == QLatin1String("tab")) {
            clickTab(window->findChild<QTabWidget*>(parts[1]), parts[2]);
        } else if (parts[0] == QLatin1String("button")) {
            auto* button = window->findChild<QPushButton*>(parts[1]);
            // A disabled button fails the row instead of having its click silently ignored; this
            // is how the "Défaire" rows show that their setup enabled the button.
            QVERIFY2(button && button->isEnabled(), qPrintable(step));
            click(button);
        } else if (parts[0] == QLatin1String("type")) {
            window->findChild<QLineEdit*>(parts[1])->setText(parts[2]);
        } else if (parts[0] == QLatin1String("folder")) {
            acceptFolder(*window, folder.path());
        } else if (parts[0] == QLatin1String("select")) {
            clickRow(window->FileListBox1, parts[1].toStdString());
        } else {
            // QFAIL and QVERIFY2 inside the lambda return only from the lambda, which is why the
            // loop below checks for failure after each step.
            QFAIL(qPrintable(step));
        }
    };
    for (const auto& step : before) {
        perform(step);
        if (QTest::currentTestFailed())
            return;
    }

    // The snapshot and both spies are taken after the setup steps, so only what the action itself
    // does is counted.
    const Pages earlier = pagesOf(*window);
    QSignalSpy ongletsSpy(window->NotebookOnglets, &QTabWidget::currentChanged);
    QSignalSpy renommeAideSpy(window->NotebookRenommeAide, &QTabWidget::currentChanged);
    if (!action.isEmpty())
        perform(action);
    const Pages now = pagesOf(*window);
    // "=" stands for the caption seen before the action; any other value is the caption expected
    // after it.
    QCOMPARE(now.onglets, onglets == QLatin1String("=") ? earlier.onglets : onglets);
    QCOMPARE(now.numerote, numerote == QLatin1String("=") ? earlier.numerote : numerote);
    QCOMPARE(now.renommeAide, renommeAide == QLatin1String("=") ? earlier.renommeAide : renommeAide);
    // The handler of NotebookOnglets runs once per real change of its page, and only then.
    QCOMPARE(ongletsSpy.count(), ongletsChanges);
    // The count includes changes made while another change of page is being handled, such as the
    // two of "menu A propos from Numérote".
    QCOMPARE(renommeAideSpy.count(), renommeAideChanges);
    QCOMPARE(errors.texts, QStringList());
}

void MainWindowTest::logsKeepTheirLinesWhenHidden()
{
    const auto window = shownWindow();
    window->MenuItemRenomme->trigger();
    // Renommer with no working folder writes exactly these two lines to its log.
    click(window->ButtonRenommer);
    const QStringList renommeLines { QStringLiteral("Il faut d'abord définir le dossier de travail."),
        QStringLiteral("*** Erreur: données illégales. Aucune action n'a été exécutée.") };
    QCOMPARE(logLines(window->MemoRenommeMessages), renommeLines);

    // Away and back: the example is shown again, and the log, behind its tab, still holds its lines.
    clickTab(window->NotebookOnglets, kNumerote);
    // Numéroter with an empty source and an empty initial value writes its own two lines to the
    // other log.
    click(window->ButtonNumerote);
    const QStringList numeroteLines { QStringLiteral("La source est vide."),
        QStringLiteral("La valeur initiale doit être un nombre entier.") };
    QCOMPARE(logLines(window->MemoNumeroteMessages), numeroteLines);
    // The menu brings Numérote back on "Aide", hiding its log; the lines must remain all the same.
    window->MenuItemNumerote->trigger();
    QCOMPARE(pagesOf(*window).numerote, kAide);
    clickTab(window->NotebookOnglets, kRenomme);
    QCOMPARE(pagesOf(*window).renommeAide, kExemple);
    clickTab(window->NotebookRenommeAide, kMessages);
    // Once its tab is clicked, the log is on screen again with its earlier lines, and the hidden
    // Numérote log still has its own.
    QVERIFY(window->MemoRenommeMessages->isVisible());
    QCOMPARE(logLines(window->MemoRenommeMessages), renommeLines);
    QCOMPARE(logLines(window->MemoNumeroteMessages), numeroteLines);
}

void MainWindowTest::showPageFindsCaptionsOnlyInItsContainer()
{
    const auto window = shownWindow();
    QSignalSpy spy(window->NotebookOnglets, &QTabWidget::currentChanged);
    // A caption of another container, a caption differing in case or accent, an empty one: nothing happens.
    for (const QString& caption :
        { kMessages, QStringLiteral("renomme"), QStringLiteral("Numerote"), QString() })
        kalvisto::showPage(window->NotebookOnglets, caption);
    QCOMPARE(pagesOf(*window).onglets, kNumerote);
    QCOMPARE(spy.count(), 0);

    // The two pages captioned "Messages" do not interfere.
    kalvisto::showPage(window->NotebookNumerote, kMessages);
    QCOMPARE(pagesOf(*window).numerote, kMessages);
    QCOMPARE(pagesOf(*window).renommeAide, kAPropos);

    // A container with no pages reports an empty caption, and showPage leaves its current index at
    // -1.
    QTabWidget empty;
    QCOMPARE(kalvisto::activePage(&empty), QString());
    kalvisto::showPage(&empty, kAide);
    QCOMPARE(empty.currentIndex(), -1);
}

void MainWindowTest::quitterClosesTheWindow()
{
    const auto window = shownWindow();
    // A log with lines does not make the window ask anything.
    click(window->ButtonNumerote);
    QVERIFY(!window->MemoNumeroteMessages->toPlainText().isEmpty());

    // The click opens the "Fichier" drop-down; QTRY_VERIFY polls until it is visible or the
    // default timeout runs out.
    clickMenuBar(window->MainMenu1, window->MemuFichier->menuAction());
    QTRY_VERIFY(window->MemuFichier->isVisible());
    // The click lands at the center of the "Quitter" entry as the open drop-down places it.
    QTest::mouseClick(window->MemuFichier, Qt::LeftButton, Qt::NoModifier,
        window->MemuFichier->actionGeometry(window->MenuQuitter).center());
    // The window must close and no modal dialog may be waiting for an answer.
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
}

void MainWindowTest::closingEndsTheEventLoop_data()
{
    // "menu" quits through "Quitter", "close" through the window system's close request; main
    // passes the value on to runUntilQuit.
    QTest::addColumn<QString>("how");
    QTest::newRow("menu Quitter") << QStringLiteral("menu");
    QTest::newRow("close command of the window system") << QStringLiteral("close");
}

void MainWindowTest::closingEndsTheEventLoop()
{
    QFETCH(QString, how);
    // The program's own loop runs in a child: this test's loop must go on.
    QProcess child;
    // The same test program is started again with "--quit-by", which main sends to runUntilQuit
    // instead of the tests.
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--quit-by"), how });
    // The wait of 30 seconds is longer than the child's own 20-second limit, so a loop that never
    // ends shows up as exit code 3 and not as a timeout here.
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // The line is printed only after exec returns, so seeing it, with code 0 and a normal exit,
    // proves the loop ended on its own.
    QCOMPARE(child.readAllStandardOutput(), QByteArray("event loop ended\n"));
}

namespace {

// The program's start and loop, ended by a menu command or by the window system's close command.
int runUntilQuit(const char* how)
{
    // The window lives on this function's stack; the zero-delay timer runs its lambda only once
    // the event loop has started, so the quit happens inside the running loop.
    TForm1 window;
    window.show();
    QTimer::singleShot(0, &window, [&window, how] {
        // A message log with lines, as a user would have it.
        window.ButtonNumeroteClick();
        if (std::strcmp(how, "menu") == 0)
            window.MenuQuitter->trigger();
        else
            window.windowHandle()->close();
    });
    // Ends the child if closing failed to end the loop.
    QTimer::singleShot(20000, [] { std::_Exit(3); });
    // exec returns when the loop ends; with Qt's default quit-on-last-window-closed, closing the
    // only window ends it.
    const int code = QApplication::exec();
    std::printf("event loop ended\n");
    return code;
}

} // namespace

int main(int argc, char* argv[])
{
    // One QApplication serves both paths: the child run by closingEndsTheEventLoop and the normal
    // test run.
    QApplication application(argc, argv);
    // The child is recognized only by exactly two arguments, "--quit-by" followed by its value;
    // any other command line runs the tests.
    if (argc == 3 && std::strcmp(argv[1], "--quit-by") == 0)
        return runUntilQuit(argv[2]);
    MainWindowTest test;
    // qExec receives the command line, so QTest's own options, such as picking a single test
    // function, still work.
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
