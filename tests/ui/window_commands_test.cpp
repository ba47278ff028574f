// The commands through the window, end to end: folders accepted through the chooser's button, rows
// selected with clicks, fields filled, buttons clicked, and the files of a real temporary folder renamed.
#include "tests/support/name_loss_cases.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/interrupter.h"
#include "tests/ui/jpeg_bytes.h"
#include "tests/ui/window_driver.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using kalvisto::BatchProgressDialog;
using kalvisto::TForm1;
using kalvisto::testing::TempFolder;
using namespace kalvisto::testing;
using Names = std::set<std::string>;

namespace {

const QString kIllegal = QStringLiteral("*** Erreur: données illégales. Aucune action n'a été exécutée.");
const QString kNaturalExpected = QStringLiteral("Un nombre entier naturel est attendu");
const QString kFinalBelow = QStringLiteral("Est attendu un entier plus grand ou égal au nombre initial");
const QString kTooLong = QStringLiteral("La plage ne doit pas dépasser 100000 numéros");
const QString kNoFolder = QStringLiteral("Il faut d'abord définir le dossier de travail.");
const QString kHeader = QStringLiteral("*** Erreur: le fichier n'a pas pu être renommé.");
const QString kHeaderBlank = QStringLiteral("*** Erreur: le fichier n'a pas pu être renommé. ");

std::string jpegBytes()
{
    return kalvisto::testing::jpegBytes(kalvisto::testing::filledPicture(QSize(40, 30), QColor(30, 90, 160)));
}

// A shown window and a folder of its own, the error dialog answered OK. The window's batches report to
// progress dialogs that follow the fixture's two settings.
struct Fixture {
    Fixture()
        : window(std::make_unique<TForm1>([this](QWidget* parent) {
            return std::make_unique<BatchProgressDialog>(parent, progressDelayMs, stopBatchesAfter);
        }))
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the window was not exposed");
    }
    [[nodiscard]] QString at(const std::string& name) const { return fromUtf8(folder.at(name)); }

    TempFolder folder;
    AnswerErrorsOk errors;
    // How long a batch runs before its progress dialog may appear.
    int progressDelayMs = BatchProgressDialog::kShowAfterMs;
    // Every batch is stopped once phase one has attempted that many entries, as if the user had pressed
    // "Interrompre" then.
    std::optional<std::uint64_t> stopBatchesAfter;
    std::unique_ptr<TForm1> window;
};

} // namespace

class WindowCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void renommerDefaireDefaire();
    void renommerReportsAGapAndKeepsIt();
    void renommerFieldMessages_data();
    void renommerFieldMessages();
    void numberingThenUndo();
    void numeroteLogLines_data();
    void numeroteLogLines();
    void sourceListButtons();
    void acceptingAFolderThroughTheChooser();
    void acceptingTheSameFolderAgain();
    void removedFolderListsNothingAtTheNextRefresh();
    void nameThatIsNotUtf8();
    void folderNameWithANoBreakSpace();
    void longBatchesCanBeInterrupted();
    void interruptedRenommerAndItsUndo();
    void interruptedNumberingAndItsUndo();
    void shortBatchesShowNoProgress();
    void everyFileEndsUnderItsOldOrItsNewName_data();
    void everyFileEndsUnderItsOldOrItsNewName();
};

void WindowCommandsTest::renommerDefaireDefaire()
{
    Fixture f;
    const Names before { "thumbs_no-001.jpg", "thumbs_no-002.jpg", "thumbs_no-003.jpg", "notes.txt" };
    const Names after { "no-0100_tn.jpg", "no-0101_tn.jpg", "no-0102_tn.jpg", "notes.txt" };
    for (const auto& name : before)
        f.folder.write(name, name);
    acceptFolder(*f.window, f.folder.path());
    clickMenuBar(f.window->MainMenu1, f.window->MenuItemRenomme);
    fillRenomme(*f.window, "thumbs_no-", "1", "3", 3, ".jpg", "no-", "100", 4, "_tn.jpg");

    click(f.window->ButtonRenommer);
    QCOMPARE(f.folder.names(), after);
    QCOMPARE(f.folder.read("no-0101_tn.jpg"), std::string("thumbs_no-002.jpg"));
    QCOMPARE(logLines(f.window->MemoRenommeMessages), QStringList());
    QCOMPARE(kalvisto::activePage(f.window->NotebookRenommeAide), QStringLiteral("Messages"));
    QVERIFY(f.window->ButtonDefaire->isEnabled());
    // The folder list shows the new names.
    QCOMPARE(shownNames(f.window->FileListBox1),
        (QStringList { "no-0100_tn.jpg", "no-0101_tn.jpg", "no-0102_tn.jpg", "notes.txt" }));
    QCOMPARE(f.window->CmdRen.Dossier, f.folder.path());
    QCOMPARE(f.window->CmdRen.Source.ValFin, 3u);
    QCOMPARE(f.window->CmdRen.Dest.NbChi, std::uint8_t(4));

    // The undo reads no field: what is typed now changes nothing.
    fillRenomme(*f.window, "x", "7", "9", 1, "y", "z", "8", 1, "w");
    clickTab(f.window->NotebookRenommeAide, QStringLiteral("Exemple"));
    click(f.window->ButtonDefaire);
    QCOMPARE(f.folder.names(), before);
    QCOMPARE(f.folder.read("thumbs_no-002.jpg"), std::string("thumbs_no-002.jpg"));
    QCOMPARE(kalvisto::activePage(f.window->NotebookRenommeAide), QStringLiteral("Messages"));
    QCOMPARE(logLines(f.window->MemoRenommeMessages), QStringList());
    QVERIFY(f.window->ButtonDefaire->isEnabled());

    click(f.window->ButtonDefaire);
    QCOMPARE(f.folder.names(), after);
    QCOMPARE(f.folder.read("no-0102_tn.jpg"), std::string("thumbs_no-003.jpg"));
    QCOMPARE(f.errors.texts, QStringList());
}

void WindowCommandsTest::renommerReportsAGapAndKeepsIt()
{
    Fixture f;
    for (const char* name : { "p1.jpg", "p2.jpg", "p4.jpg" })
        f.folder.write(name);
    acceptFolder(*f.window, f.folder.path());
    f.window->MenuItemRenomme->trigger();
    fillRenomme(*f.window, "p", "1", "x", 1, ".jpg", "q", "11", 1, ".jpg");
    click(f.window->ButtonRenommer);
    QCOMPARE(logLines(f.window->MemoRenommeMessages), QStringList { kIllegal });

    // The command empties the log first; the missing number has its two blocks and the line that counts
    // it, and its gap moves along.
    f.window->EditValFin1->setText(QStringLiteral("4"));
    click(f.window->ButtonRenommer);
    QCOMPARE(f.folder.names(), (Names { "q11.jpg", "q12.jpg", "q14.jpg" }));
    const QStringList log { kHeaderBlank, "    Ancien nom    = " + f.at("p3.jpg"),
        "    Nom temporaire= " + f.at("q13.jpg.temp"), kHeader,
        "    Nom temporaire = " + f.at("q13.jpg.temp"), "    Nouveau nom    = " + f.at("q13.jpg"),
        QStringLiteral("*** 1 numéro de la plage n'a pas de fichier dans le dossier.") };
    QCOMPARE(logLines(f.window->MemoRenommeMessages), log);
}

void WindowCommandsTest::renommerFieldMessages_data()
{
    QTest::addColumn<bool>("withFolder");
    QTest::addColumn<QString>("valIni1");
    QTest::addColumn<QString>("valFin1");
    QTest::addColumn<QString>("valIni2");
    QTest::addColumn<QStringList>("fieldsAfter");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("final 5 below initial 7")
        << true << "7"
        << "5"
        << "1" << QStringList { "7", kFinalBelow, "1" } << QStringList { kIllegal };
    // The final value is compared with 1, what the invalid initial value became, and accepted.
    QTest::newRow("initial abc, final 3")
        << true << "abc"
        << "3"
        << "1" << QStringList { kNaturalExpected, "3", "1" } << QStringList { kIllegal };
    QTest::newRow("range of 100001 numbers")
        << true << "1"
        << "100001"
        << "1" << QStringList { "1", kTooLong, "1" } << QStringList { kIllegal };
    QTest::newRow("destination -1") << true << "1"
                                    << "1"
                                    << "-1" << QStringList { "1", "1", kNaturalExpected }
                                    << QStringList { kIllegal };
    QTest::newRow("no working folder")
        << false << "1"
        << "1"
        << "1" << QStringList { "1", "1", "1" } << QStringList { kNoFolder, kIllegal };
}

void WindowCommandsTest::renommerFieldMessages()
{
    QFETCH(bool, withFolder);
    QFETCH(QString, valIni1);
    QFETCH(QString, valFin1);
    QFETCH(QString, valIni2);
    QFETCH(QStringList, fieldsAfter);
    QFETCH(QStringList, log);
    Fixture f;
    f.folder.write("1.jpg");
    f.folder.write("5.jpg");
    f.folder.write("7.jpg");
    if (withFolder)
        acceptFolder(*f.window, f.folder.path());
    f.window->MenuItemRenomme->trigger();
    fillRenomme(*f.window, "", "", "", 1, ".jpg", "n", "", 1, ".jpg");
    f.window->EditValIni1->setText(valIni1);
    f.window->EditValFin1->setText(valFin1);
    f.window->EditValIni2->setText(valIni2);

    // A message left in its field is no number either: the second click fails on it again, now as a text
    // that is no natural number.
    for (int press = 0; press < 2; ++press) {
        click(f.window->ButtonRenommer);
        const QStringList fields { f.window->EditValIni1->text(), f.window->EditValFin1->text(),
            f.window->EditValIni2->text() };
        QCOMPARE(fields, fieldsAfter);
        QCOMPARE(logLines(f.window->MemoRenommeMessages), log);
        QCOMPARE(f.folder.names(), (Names { "1.jpg", "5.jpg", "7.jpg" }));
        QVERIFY(!f.window->ButtonDefaire->isEnabled());
        QCOMPARE(f.window->CmdRen.Dossier, std::string());
        for (auto& field : fieldsAfter) {
            if (field == kFinalBelow || field == kTooLong)
                field = kNaturalExpected;
        }
    }
    // The folder list was refreshed all the same: without a folder it stays empty.
    QCOMPARE(f.window->FileListBox1->count(), std::size_t(withFolder ? 3 : 0));
}

void WindowCommandsTest::numberingThenUndo()
{
    Fixture f;
    for (const char* name : { "Im_012.jpg", "Im_014.jpg", "Im_015.jpg" })
        f.folder.write(name, jpegBytes());
    f.folder.write("zz.txt", "z");
    acceptFolder(*f.window, f.folder.path());
    TForm1& w = *f.window;

    // The help's own example: Im_014.jpg first, then Im_012.jpg and Im_015.jpg in one gesture, then
    // Im_014.jpg once more.
    clickRow(w.FileListBox1, "Im_014.jpg");
    click(w.ButtonAjouterSelection);
    clickRow(w.FileListBox1, "Im_015.jpg");
    clickRow(w.FileListBox1, "Im_012.jpg", Qt::ControlModifier);
    click(w.ButtonAjouterSelection);
    clickRow(w.FileListBox1, "Im_014.jpg");
    click(w.ButtonAjouterSelection);
    const QStringList source { "Im_014.jpg", "Im_012.jpg", "Im_015.jpg", "Im_014.jpg" };
    QCOMPARE(shownNames(w.FileListBoxSelection), source);
    QVERIFY(w.Image1->hasPicture());

    fillNumerote(w, "", "1", 3, "*");
    click(w.ButtonNumerote);
    QCOMPARE(f.folder.names(), (Names { "001-Im_014.jpg", "002-Im_012.jpg", "003-Im_015.jpg", "zz.txt" }));
    // The second Im_014.jpg finds its file gone: one block in each phase.
    const QStringList numbered { kHeader, "    Ancien nom    = " + f.at("Im_014.jpg"),
        "    Nom temporaire= " + f.at("Im_014.jpg.temp"), kHeaderBlank,
        "    Nom temporaire= " + f.at("Im_014.jpg.temp"), "    Nouveau nom   = " + f.at("004-Im_014.jpg") };
    QCOMPARE(logLines(w.MemoNumeroteMessages), numbered);
    QCOMPARE(kalvisto::activePage(w.NotebookNumerote), QStringLiteral("Messages"));
    QCOMPARE(w.FileListBoxSelection->count(), std::size_t(0));
    QVERIFY(w.ButtonNumeroteDefaire->isEnabled());
    QCOMPARE(shownNames(w.FileListBox1),
        (QStringList { "001-Im_014.jpg", "002-Im_012.jpg", "003-Im_015.jpg", "zz.txt" }));
    QVERIFY(w.FileListBox1->selectedPositions().empty());
    // A refresh is no selection change: the picture stays.
    QVERIFY(w.Image1->hasPicture());
    QCOMPARE(w.RegretsNumerote.Dossier, f.folder.path());
    QCOMPARE(w.RegretsNumerote.Dest.Fin, std::string("*"));

    // The source is empty now: a second press only says so, and the undo stays possible.
    click(w.ButtonNumerote);
    QCOMPARE(logLines(w.MemoNumeroteMessages), QStringList { "La source est vide." });
    QVERIFY(w.ButtonNumeroteDefaire->isEnabled());
    clickTab(w.NotebookNumerote, QStringLiteral("Aide"));
    click(w.ButtonNumerote);

    click(w.ButtonNumeroteDefaire);
    QCOMPARE(f.folder.names(), (Names { "Im_012.jpg", "Im_014.jpg", "Im_015.jpg", "zz.txt" }));
    QCOMPARE(shownNames(w.FileListBoxSelection), source);
    QVERIFY(w.FileListBoxSelection->selectedPositions().empty());
    QVERIFY(!w.ButtonNumeroteDefaire->isEnabled());
    // The log was not emptied; the second Im_014.jpg was never numbered, so the undo looks for no
    // 004-Im_014.jpg and writes nothing.
    QCOMPARE(logLines(w.MemoNumeroteMessages), QStringList { "La source est vide." });
    QCOMPARE(
        shownNames(w.FileListBox1), (QStringList { "Im_012.jpg", "Im_014.jpg", "Im_015.jpg", "zz.txt" }));

    // Ready for a new numbering, in the order that was numbered.
    fillNumerote(w, "Im-", "12", 3, ".jpg");
    click(w.ButtonNumerote);
    QCOMPARE(f.folder.names(), (Names { "Im-012.jpg", "Im-013.jpg", "Im-014.jpg", "zz.txt" }));
    QCOMPARE(logLines(w.MemoNumeroteMessages).size(), 6);
    QCOMPARE(f.errors.texts, QStringList());
}

void WindowCommandsTest::numeroteLogLines_data()
{
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<QString>("valIni");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("empty source, initial x")
        << false << "x"
        << QStringList { "La source est vide.", "La valeur initiale doit être un nombre entier." };
    QTest::newRow("initial -1") << true << "-1"
                                << QStringList { "La valeur initiale doit être supérieure ou égale à 0." };
    QTest::newRow("empty source, initial $FFFFFFFF")
        << false << "$FFFFFFFF"
        << QStringList { "La source est vide.", "La valeur initiale doit être supérieure ou égale à 0." };
}

void WindowCommandsTest::numeroteLogLines()
{
    QFETCH(bool, withSource);
    QFETCH(QString, valIni);
    QFETCH(QStringList, log);
    Fixture f;
    f.folder.write("a.txt");
    f.folder.write("b.txt");
    acceptFolder(*f.window, f.folder.path());
    TForm1& w = *f.window;
    if (withSource) {
        clickRow(w.FileListBox1, "a.txt");
        clickRow(w.FileListBox1, "b.txt", Qt::ControlModifier);
        click(w.ButtonAjouterSelection);
        clickRow(w.FileListBoxSelection, "b.txt");
    }
    const QStringList sourceBefore = shownNames(w.FileListBoxSelection);
    const auto selectionBefore = w.FileListBoxSelection->selectedPositions();
    fillNumerote(w, "n", "", 3, ".txt");
    w.LENRValIni->setText(valIni);

    click(w.ButtonNumerote);
    QCOMPARE(logLines(w.MemoNumeroteMessages), log);
    // Refused: no file, list, field or button changes.
    QCOMPARE(f.folder.names(), (Names { "a.txt", "b.txt" }));
    QCOMPARE(shownNames(w.FileListBoxSelection), sourceBefore);
    QCOMPARE(w.FileListBoxSelection->selectedPositions(), selectionBefore);
    QCOMPARE(w.LENRValIni->text(), valIni);
    QVERIFY(!w.ButtonNumeroteDefaire->isEnabled());
    QVERIFY(w.FileListBoxRegrets.names.empty());
}

void WindowCommandsTest::sourceListButtons()
{
    Fixture f;
    for (const char* name : { "A.txt", "B.txt", "C.txt", "D.txt", "E.txt" })
        f.folder.write(name);
    acceptFolder(*f.window, f.folder.path());
    TForm1& w = *f.window;
    // Ctrl+click in the order third, first, second: added in the folder list's order.
    clickRow(w.FileListBox1, "C.txt");
    clickRow(w.FileListBox1, "A.txt", Qt::ControlModifier);
    clickRow(w.FileListBox1, "B.txt", Qt::ControlModifier);
    click(w.ButtonAjouterSelection);
    clickRow(w.FileListBox1, "D.txt");
    clickRow(w.FileListBox1, "E.txt", Qt::ShiftModifier);
    click(w.ButtonAjouterSelection);
    QCOMPARE(
        shownNames(w.FileListBoxSelection), (QStringList { "A.txt", "B.txt", "C.txt", "D.txt", "E.txt" }));
    QCOMPARE(w.FileListBox1->selectedPositions(), (std::vector<std::size_t> { 3, 4 }));

    // The worked example: the first, third and fourth entries rotated, three presses bring them back.
    clickRow(w.FileListBoxSelection, "A.txt");
    clickRow(w.FileListBoxSelection, "C.txt", Qt::ControlModifier);
    clickRow(w.FileListBoxSelection, "D.txt", Qt::ControlModifier);
    click(w.ButtonPermute);
    QCOMPARE(
        shownNames(w.FileListBoxSelection), (QStringList { "C.txt", "B.txt", "D.txt", "A.txt", "E.txt" }));
    QCOMPARE(w.FileListBoxSelection->selectedPositions(), (std::vector<std::size_t> { 0, 2, 3 }));
    click(w.ButtonPermute);
    click(w.ButtonPermute);
    QCOMPARE(
        shownNames(w.FileListBoxSelection), (QStringList { "A.txt", "B.txt", "C.txt", "D.txt", "E.txt" }));

    click(w.ButtonRetirerSelection);
    QCOMPARE(shownNames(w.FileListBoxSelection), (QStringList { "B.txt", "E.txt" }));
    QVERIFY(w.FileListBoxSelection->selectedPositions().empty());
    // Nothing was renamed and nothing was written.
    QCOMPARE(f.folder.names(), (Names { "A.txt", "B.txt", "C.txt", "D.txt", "E.txt" }));
    QCOMPARE(w.MemoNumeroteMessages->toPlainText(), QString());
}

void WindowCommandsTest::acceptingAFolderThroughTheChooser()
{
    Fixture f;
    for (const char* name : { "b.txt", "A.jpg", "c.JPG" })
        f.folder.write(name);
    f.folder.makeFolder("d");
    TForm1& w = *f.window;
    QStringList preselected;
    // The parent of every dialog opened: the dialog is modal to the window.
    QList<QWidget*> parents;
    std::optional<QString> answer;
    w.DirectoryEdit1->setFolderDialog(
        [&preselected, &parents, &answer](QWidget* parent, const QString& folder) {
            preselected.append(folder);
            parents.append(parent);
            return answer;
        });

    // Cancelled: nothing changes.
    QTest::mouseClick(w.DirectoryEdit1, Qt::LeftButton);
    QCOMPARE(w.MemoDossier->toPlainText(), QString());
    QCOMPARE(w.FileListBox1->listedFolder(), std::string("Nul"));

    w.FileListBoxSelection->append("gone.txt");
    answer = fromUtf8(f.folder.path());
    QTest::mouseClick(w.DirectoryEdit1, Qt::LeftButton);
    QCOMPARE(w.MemoDossier->toPlainText(), fromUtf8(f.folder.path()));
    QCOMPARE(w.FileListBox1->listedFolder(), f.folder.path());
    QCOMPARE(shownNames(w.FileListBox1), (QStringList { "A.jpg", "b.txt", "c.JPG" }));
    QCOMPARE(w.FileListBoxSelection->count(), std::size_t(0));
    QCOMPARE(w.DirectoryEdit1->rememberedFolder(), fromUtf8(f.folder.path()));
    // The next time the dialog starts from the folder accepted last.
    answer.reset();
    QTest::mouseClick(w.DirectoryEdit1, Qt::LeftButton);
    // "UserPath" names nothing here: the dialog opens at the user's pictures or home.
    const QString fallback = kalvisto::FolderChooser::fallbackFolder();
    QCOMPARE(preselected, (QStringList { fallback, fallback, fromUtf8(f.folder.path()) }));
    QCOMPARE(w.MemoDossier->toPlainText(), fromUtf8(f.folder.path()));
    QCOMPARE(parents, (QList<QWidget*> { &w, &w, &w }));
}

void WindowCommandsTest::acceptingTheSameFolderAgain()
{
    Fixture f;
    f.folder.write("a.txt");
    f.folder.write("b.txt");
    TForm1& w = *f.window;
    acceptFolder(w, f.folder.path());
    clickRow(w.FileListBox1, "b.txt");
    click(w.ButtonAjouterSelection);
    QCOMPARE(w.FileListBoxSelection->count(), std::size_t(1));

    f.folder.write("c.txt");
    acceptFolder(w, f.folder.path());
    // Not read again: the new file is absent and the selection stays; the source is emptied all the same.
    QCOMPARE(shownNames(w.FileListBox1), (QStringList { "a.txt", "b.txt" }));
    QCOMPARE(w.FileListBox1->selectedPositions(), std::vector<std::size_t> { 1 });
    QCOMPARE(w.FileListBoxSelection->count(), std::size_t(0));
    QCOMPARE(w.MemoDossier->toPlainText(), fromUtf8(f.folder.path()));
}

void WindowCommandsTest::removedFolderListsNothingAtTheNextRefresh()
{
    Fixture f;
    const std::string gone = f.folder.at("gone");
    f.folder.write("gone/001.jpg");
    TForm1& w = *f.window;
    acceptFolder(w, gone);
    QCOMPARE(shownNames(w.FileListBox1), QStringList { "001.jpg" });

    std::filesystem::remove_all(gone);
    w.MenuItemRenomme->trigger();
    click(w.ButtonRenommer);
    QCOMPARE(w.FileListBox1->count(), std::size_t(0));
    // Still the working folder; the command reports its own failures: two blocks and the count of
    // numbers without a file.
    QCOMPARE(w.MemoDossier->toPlainText(), fromUtf8(gone));
    QCOMPARE(logLines(w.MemoRenommeMessages).size(), 7);
    QCOMPARE(f.errors.texts, QStringList());
}

void WindowCommandsTest::nameThatIsNotUtf8()
{
    Fixture f;
    const std::string cafe = "caf\xe9.jpg";
    f.folder.write(cafe, jpegBytes());
    f.folder.write("other.txt");
    TForm1& w = *f.window;
    acceptFolder(w, f.folder.path());
    QCOMPARE(w.FileListBox1->names(), (std::vector<std::string> { cafe, "other.txt" }));

    clickRow(w.FileListBox1, cafe);
    QVERIFY(w.Image1->hasPicture());
    click(w.ButtonAjouterSelection);
    QCOMPARE(w.FileListBoxSelection->names(), std::vector<std::string> { cafe });

    fillNumerote(w, "n-", "1", 3, "*");
    click(w.ButtonNumerote);
    QCOMPARE(f.folder.names(), (Names { "n-001-caf\xe9.jpg", "other.txt" }));
    QCOMPARE(w.MemoNumeroteMessages->toPlainText(), QString());
    QCOMPARE(w.FileListBoxRegrets.names, std::vector<std::string> { cafe });

    click(w.ButtonNumeroteDefaire);
    QCOMPARE(f.folder.names(), (Names { cafe, "other.txt" }));
    QCOMPARE(w.FileListBoxSelection->names(), std::vector<std::string> { cafe });
    QCOMPARE(w.FileListBox1->names(), (std::vector<std::string> { cafe, "other.txt" }));
    QCOMPARE(f.errors.texts, QStringList());
}

void WindowCommandsTest::folderNameWithANoBreakSpace()
{
    Fixture f;
    // "Photos d'été" as French typography writes it, with a no-break space.
    const std::string photos = f.folder.at("Photos\xc2\xa0"
                                           "d'\xc3\xa9t\xc3\xa9");
    for (const char* name : { "/im1.jpg", "/im2.jpg" })
        f.folder.write(photos.substr(f.folder.path().size() + 1) + name);
    TForm1& w = *f.window;
    acceptFolder(w, photos);
    QCOMPARE(w.FileListBox1->count(), std::size_t(2));
    w.MenuItemRenomme->trigger();
    fillRenomme(w, "im", "1", "2", 1, ".jpg", "photo-", "1", 2, ".jpg");
    click(w.ButtonRenommer);
    QCOMPARE(logLines(w.MemoRenommeMessages), QStringList());
    QCOMPARE(shownNames(w.FileListBox1), (QStringList { "photo-01.jpg", "photo-02.jpg" }));
    QCOMPARE(w.CmdRen.Dossier, photos);
}

namespace {

// Whatever a stop left, every file is there once, and none under a temporary name.
void expectNoFileLost(const TempFolder& folder, const std::set<std::string>& contents)
{
    std::set<std::string> found;
    for (const auto& name : folder.names()) {
        QVERIFY2(!QString::fromStdString(name).endsWith(QStringLiteral(".temp")), name.c_str());
        QVERIFY2(found.insert(folder.read(name)).second, name.c_str());
    }
    QCOMPARE(found, contents);
}

} // namespace

void WindowCommandsTest::longBatchesCanBeInterrupted()
{
    Fixture f;
    TForm1& w = *f.window;
    constexpr int kFiles = 10000;
    std::set<std::string> contents;
    for (int number = 1; number <= kFiles; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "f-%05d.x", number);
        f.folder.write(name, name);
        contents.insert(name);
    }
    acceptFolder(w, f.folder.path());
    f.progressDelayMs = 0;
    Interrupter interrupter(&w);

    // The button of the dialog: the numbering stops somewhere in phase one, finishes what it attempted and
    // keeps the rest in the source.
    w.MenuItemNumerote->trigger();
    w.FileListBox1->setFocus();
    QTest::keyClick(w.FileListBox1, Qt::Key_A, Qt::ControlModifier);
    click(w.ButtonAjouterSelection);
    fillNumerote(w, "g-", "1", 5, ".x");
    interrupter.arm();
    click(w.ButtonNumerote);
    QCOMPARE(interrupter.clicks, 1);
    QVERIFY(interrupter.shown >= 1);
    QVERIFY(!w.findChild<QProgressDialog*>());
    expectNoFileLost(f.folder, contents);
    const std::size_t numbered = w.FileListBoxRegrets.names.size();
    QVERIFY(numbered < std::size_t(kFiles));
    QCOMPARE(w.FileListBoxSelection->count(), kFiles - numbered);
    const QStringList log = logLines(w.MemoNumeroteMessages);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.last(),
        QStringLiteral(
            "*** Interrompu : %1 fichiers renommés, 0 rendu à son ancien nom, %2 non tentés (sur 10000).")
            .arg(numbered)
            .arg(kFiles - numbered));
    QCOMPARE(f.errors.texts, QStringList());

    // Left to run, the rest is numbered on from where the series stopped.
    click(w.ButtonNumerote);
    QCOMPARE(interrupter.clicks, 1);
    QVERIFY(f.folder.exists("g-10000.x"));
    QCOMPARE(f.folder.read("g-10000.x"), std::string("f-10000.x"));
    QCOMPARE(f.folder.read("g-00001.x"), std::string("f-00001.x"));
    QCOMPARE(w.FileListBoxSelection->count(), std::size_t(0));
}

void WindowCommandsTest::interruptedRenommerAndItsUndo()
{
    Fixture f;
    TForm1& w = *f.window;
    std::set<std::string> contents;
    Names before;
    for (int number = 1; number <= 10; ++number) {
        const std::string name = "s" + std::to_string(number) + ".jpg";
        f.folder.write(name, name);
        contents.insert(name);
        before.insert(name);
    }
    acceptFolder(w, f.folder.path());
    w.MenuItemRenomme->trigger();

    // A shift by one stopped anywhere: each attempted file wants a name that one not attempted still holds,
    // so nothing is renamed and the command counts as not done.
    fillRenomme(w, "s", "1", "10", 1, ".jpg", "s", "2", 1, ".jpg");
    f.stopBatchesAfter = 3;
    click(w.ButtonRenommer);
    QCOMPARE(f.folder.names(), before);
    QCOMPARE(logLines(w.MemoRenommeMessages),
        QStringList { QStringLiteral(
            "*** Interrompu : 0 fichier renommé, 3 rendus à leur ancien nom, 7 non tentés (sur 10).") });
    QVERIFY(!w.ButtonDefaire->isEnabled());
    QCOMPARE(w.CmdRen.Dossier, std::string());

    // Into a pattern of its own: the first three numbers are renamed, and those are what "Défaire" undoes.
    fillRenomme(w, "s", "1", "10", 1, ".jpg", "d", "100", 3, ".jpg");
    click(w.ButtonRenommer);
    QCOMPARE(f.folder.names(),
        (Names { "d100.jpg", "d101.jpg", "d102.jpg", "s4.jpg", "s5.jpg", "s6.jpg", "s7.jpg", "s8.jpg",
            "s9.jpg", "s10.jpg" }));
    QCOMPARE(logLines(w.MemoRenommeMessages),
        QStringList { QStringLiteral(
            "*** Interrompu : 3 fichiers renommés, 0 rendu à son ancien nom, 7 non tentés (sur 10).") });
    QVERIFY(w.ButtonDefaire->isEnabled());
    QCOMPARE(w.CmdRen.Source.ValIni, 1u);
    QCOMPARE(w.CmdRen.Dest.Debut, std::string("d"));
    expectNoFileLost(f.folder, contents);

    // Its undo gives back exactly those three, no more.
    f.stopBatchesAfter.reset();
    click(w.ButtonDefaire);
    QCOMPARE(f.folder.names(), before);
    QCOMPARE(logLines(w.MemoRenommeMessages), QStringList());

    // An undo stopped half-way: the next undo renames forward only what it gave back.
    fillRenomme(w, "s", "1", "10", 1, ".jpg", "d", "100", 3, ".jpg");
    click(w.ButtonRenommer);
    f.stopBatchesAfter = 4;
    click(w.ButtonDefaire);
    QCOMPARE(f.folder.names(),
        (Names { "s1.jpg", "s2.jpg", "s3.jpg", "s4.jpg", "d104.jpg", "d105.jpg", "d106.jpg", "d107.jpg",
            "d108.jpg", "d109.jpg" }));
    QCOMPARE(logLines(w.MemoRenommeMessages),
        QStringList { QStringLiteral(
            "*** Interrompu : 4 fichiers renommés, 0 rendu à son ancien nom, 6 non tentés (sur 10).") });
    QCOMPARE(w.CmdRen.Source.Debut, std::string("d"));
    QCOMPARE(w.CmdRen.Source.ValIni, 100u);
    f.stopBatchesAfter.reset();
    click(w.ButtonDefaire);
    QCOMPARE(f.folder.names(),
        (Names { "d100.jpg", "d101.jpg", "d102.jpg", "d103.jpg", "d104.jpg", "d105.jpg", "d106.jpg",
            "d107.jpg", "d108.jpg", "d109.jpg" }));
    expectNoFileLost(f.folder, contents);
    QCOMPARE(f.errors.texts, QStringList());
}

void WindowCommandsTest::interruptedNumberingAndItsUndo()
{
    Fixture f;
    TForm1& w = *f.window;
    const std::vector<std::string> source { "e.jpg", "c.jpg", "a.jpg", "d.jpg", "b.jpg" };
    std::set<std::string> contents;
    for (const auto& name : source) {
        f.folder.write(name, name);
        contents.insert(name);
    }
    acceptFolder(w, f.folder.path());
    w.MenuItemNumerote->trigger();

    // Stopped after two names: those two are numbered and are what the undo knows; the other three stay in
    // the source, in their order, and the next number is the one after the last given.
    w.FileListBoxSelection->setNames(source);
    fillNumerote(w, "n", "7", 2, ".jpg");
    f.stopBatchesAfter = 2;
    click(w.ButtonNumerote);
    QCOMPARE(f.folder.names(), (Names { "n07.jpg", "n08.jpg", "a.jpg", "d.jpg", "b.jpg" }));
    QCOMPARE(f.folder.read("n08.jpg"), std::string("c.jpg"));
    QCOMPARE(w.FileListBoxRegrets.names, (std::vector<std::string> { "e.jpg", "c.jpg" }));
    QCOMPARE(w.FileListBoxSelection->names(), (std::vector<std::string> { "a.jpg", "d.jpg", "b.jpg" }));
    QCOMPARE(w.LENRValIni->text(), QStringLiteral("9"));
    QVERIFY(w.ButtonNumeroteDefaire->isEnabled());
    QCOMPARE(logLines(w.MemoNumeroteMessages),
        QStringList { QStringLiteral(
            "*** Interrompu : 2 fichiers renommés, 0 rendu à son ancien nom, 3 non tentés (sur 5).") });

    // The rest goes on from there.
    f.stopBatchesAfter.reset();
    click(w.ButtonNumerote);
    QCOMPARE(f.folder.names(), (Names { "n07.jpg", "n08.jpg", "n09.jpg", "n10.jpg", "n11.jpg" }));
    QCOMPARE(f.folder.read("n11.jpg"), std::string("b.jpg"));
    QCOMPARE(w.FileListBoxSelection->count(), std::size_t(0));

    // Carried on, it is one numbering: its undo stopped after one name gives that one back; the others stay
    // numbered, and the undo stays possible for them, both parts of the numbering alike.
    f.stopBatchesAfter = 1;
    click(w.ButtonNumeroteDefaire);
    QCOMPARE(f.folder.names(), (Names { "e.jpg", "n08.jpg", "n09.jpg", "n10.jpg", "n11.jpg" }));
    QCOMPARE(w.FileListBoxSelection->names(), (std::vector<std::string> { "e.jpg" }));
    QVERIFY(w.ButtonNumeroteDefaire->isEnabled());
    QCOMPARE(logLines(w.MemoNumeroteMessages).last(),
        QStringLiteral(
            "*** Interrompu : 1 fichier renommé, 0 rendu à son ancien nom, 4 non tentés (sur 5)."));
    f.stopBatchesAfter.reset();
    click(w.ButtonNumeroteDefaire);
    QCOMPARE(f.folder.names(), (Names { "e.jpg", "c.jpg", "a.jpg", "d.jpg", "b.jpg" }));
    QCOMPARE(w.FileListBoxSelection->names(), source);
    QVERIFY(!w.ButtonNumeroteDefaire->isEnabled());
    expectNoFileLost(f.folder, contents);
    QCOMPARE(f.errors.texts, QStringList());
}

void WindowCommandsTest::shortBatchesShowNoProgress()
{
    Fixture f;
    for (const char* name : { "s1.jpg", "s2.jpg", "s3.jpg" })
        f.folder.write(name);
    TForm1& w = *f.window;
    acceptFolder(w, f.folder.path());
    Interrupter watcher(&w);
    w.MenuItemRenomme->trigger();
    fillRenomme(w, "s", "1", "3", 1, ".jpg", "t", "1", 1, ".jpg");
    click(w.ButtonRenommer);
    click(w.ButtonDefaire);
    QCOMPARE(f.folder.names(), (Names { "s1.jpg", "s2.jpg", "s3.jpg" }));
    QCOMPARE(watcher.shown, 0);
}

namespace {

// The source of a case as the user makes it: the rows clicked in the folder list, with Ctrl after the first,
// then "Ajouter la sélection". A source no clicks can give (a name twice, a file that is not there, an order
// of its own) is put in the list as a drop into it would leave it, and so is one with a name of a JPEG
// picture: a click on it would preview a file that holds its own name, and rightly show the decoder's error.
void chooseSource(TForm1& w, const std::vector<std::string>& source)
{
    const std::vector<std::string>& listed = w.FileListBox1->names();
    auto row = listed.begin();
    bool clickable = std::set<std::string>(source.begin(), source.end()).size() == source.size();
    for (const auto& name : source) {
        row = std::find(row, listed.end(), name);
        clickable = clickable && row != listed.end() && !name.ends_with(".jpg");
    }
    if (!clickable) {
        w.FileListBoxSelection->setNames(source);
        return;
    }
    for (std::size_t index = 0; index < source.size(); ++index)
        clickRow(w.FileListBox1, source[index], index == 0 ? Qt::NoModifier : Qt::ControlModifier);
    click(w.ButtonAjouterSelection);
}

} // namespace

// The cases where names were once lost, replayed through the window on a folder where every file holds its
// own name: each file ends under its old name or its new one, no file outside the command is renamed, the
// log says what stayed and why, and "Défaire" brings the folder back to where it started. What another
// program does between the phases is for the commands' own test, which can act there.
void WindowCommandsTest::everyFileEndsUnderItsOldOrItsNewName_data()
{
    QTest::addColumn<int>("index");
    const std::vector<NameLossCase>& cases = nameLossCases();
    for (std::size_t index = 0; index < cases.size(); ++index) {
        if (!cases[index].betweenPhases)
            QTest::newRow(cases[index].what.c_str()) << static_cast<int>(index);
    }
}

void WindowCommandsTest::everyFileEndsUnderItsOldOrItsNewName()
{
    QFETCH(int, index);
    const NameLossCase& c = nameLossCases()[static_cast<std::size_t>(index)];
    Fixture f;
    TForm1& w = *f.window;
    layOut(f.folder, c);
    const FolderTree start = f.folder.tree();
    acceptFolder(w, f.folder.path());

    QPlainTextEdit* log = nullptr;
    QPushButton* defaire = nullptr;
    if (c.renomme) {
        const RenommeTyped& r = *c.renomme;
        clickMenuBar(w.MainMenu1, w.MenuItemRenomme);
        fillRenomme(
            w, r.debut1, r.valIni1, r.valFin1, r.nbChi1, r.fin1, r.debut2, r.valIni2, r.nbChi2, r.fin2);
        click(w.ButtonRenommer);
        log = w.MemoRenommeMessages;
        defaire = w.ButtonDefaire;
    } else {
        const NumeroteTyped& n = *c.numerote;
        clickMenuBar(w.MainMenu1, w.MenuItemNumerote);
        chooseSource(w, n.source);
        QCOMPARE(w.FileListBoxSelection->names(), n.source);
        fillNumerote(w, n.debut, n.valIni, n.nbChi, n.fin);
        click(w.ButtonNumerote);
        log = w.MemoNumeroteMessages;
        defaire = w.ButtonNumeroteDefaire;
    }

    const std::string misplaced = misplacedFile(f.folder, c);
    QVERIFY2(misplaced.empty(), misplaced.c_str());
    QCOMPARE(f.folder.tree(), treeAfter(start, c));
    QStringList expectedLog;
    for (const auto& line : inFolder(f.folder, c.log))
        expectedLog.append(fromUtf8(line));
    const QStringList shown = logLines(log);
    QCOMPARE(shown, expectedLog);
    // "Défaire" is there only for a command that renamed something.
    QCOMPARE(defaire->isEnabled(), !c.ends.empty());

    click(defaire);
    QCOMPARE(f.folder.tree(), start);
    // Page "Renomme" starts its log afresh; page "Numérote" adds to it, and an undo that gives every name
    // back adds nothing.
    QCOMPARE(logLines(log), c.renomme && !c.ends.empty() ? QStringList() : shown);
    QVERIFY(!c.numerote || !defaire->isEnabled());
    QCOMPARE(f.errors.texts, QStringList());
}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    WindowCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_commands_test.moc"
