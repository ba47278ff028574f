// The source list's context menu and its drag gestures, through the real window: folders of small picture
// files written by the tests, the source built with the folder list and "Ajouter la sélection à la
// source", the menu opened by a context menu event on the list and its items clicked, and drops given to
// the list's viewport.
#include "tests/support/photo_samples.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/interrupter.h"
#include "tests/ui/window_driver.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using kalvisto::BatchProgressDialog;
using kalvisto::NameListBox;
using kalvisto::TForm1;
using kalvisto::testing::ExifTexts;
using kalvisto::testing::RawKind;
using kalvisto::testing::TempFolder;
using namespace kalvisto::testing;

namespace {

struct Fixture {
    Fixture()
        : window(std::make_unique<TForm1>([this](QWidget* parent) {
            return std::make_unique<BatchProgressDialog>(parent, progressDelayMs, stopAfter);
        }))
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the window was not exposed");
    }

    TempFolder folder;
    AnswerErrorsOk errors;
    int progressDelayMs = BatchProgressDialog::kShowAfterMs;
    std::optional<std::uint64_t> stopAfter;
    std::unique_ptr<TForm1> window;
};

// A file of the table: its bytes, and the modification time it is given (seconds since the epoch), if any.
struct File {
    File(std::string fileName, std::string fileBytes, std::optional<std::int64_t> modified = std::nullopt)
        : name(std::move(fileName))
        , bytes(std::move(fileBytes))
        , written(modified)
    {
    }
    std::string name;
    std::string bytes;
    std::optional<std::int64_t> written;
};

std::string jpegTaken(const char* dateTime, const char* subSeconds = "", const char* offset = "")
{
    return jpegFile(exifBlock(ExifTexts { dateTime, subSeconds, offset }));
}

void writeFiles(const TempFolder& folder, const std::vector<File>& files)
{
    for (const auto& file : files) {
        folder.write(file.name, file.bytes);
        if (file.written) {
            std::filesystem::last_write_time(folder.at(file.name),
                std::chrono::file_clock::from_sys(
                    std::chrono::sys_seconds(std::chrono::seconds(*file.written))));
        }
    }
}

// The whole folder list selected and appended to the source: the source in name order.
void addWholeFolder(TForm1& window)
{
    window.FileListBox1->setFocus();
    QTest::keyClick(window.FileListBox1, Qt::Key_A, Qt::ControlModifier);
    click(window.ButtonAjouterSelection);
}

// The context menu as the user opens it: a context menu event on the list, at a row or below the rows.
QMenu* openSourceMenu(TForm1& window)
{
    NameListBox* list = window.FileListBoxSelection;
    const QPoint at(10, list->count() == 0 ? 5 : list->visualRect(list->model()->index(0, 0)).center().y());
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu;
}

// Opens the context menu and clicks its item with that text.
void chooseInSourceMenu(TForm1& window, const QString& text)
{
    QMenu* menu = openSourceMenu(window);
    QVERIFY(menu != nullptr);
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            QTRY_VERIFY(!menu->isVisible());
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no item ") + text));
}

const QString kByDate = QStringLiteral("Trier par date de prise de vue");
const QString kByName = QStringLiteral("Trier par nom");
const QString kByNameCounted = QStringLiteral("Trier par nom, numéros dans l'ordre");
const QString kReverse = QStringLiteral("Inverser l'ordre");
const QString kCompanions = QStringLiteral("Numéroter aussi les fichiers compagnons");

bool noneSelected(const NameListBox* list)
{
    return list->selectedPositions().empty();
}

// Drag and drop as the view gets it from the platform: the dragged list's own drag data, for its
// selection, entering, moving over and dropped on the source list's viewport at a point.
void dropOnSource(TForm1& window, NameListBox* from, QPoint at, QMimeData* data = nullptr)
{
    std::unique_ptr<QMimeData> owned(
        data != nullptr ? data : from->model()->mimeData(from->selectionModel()->selectedIndexes()));
    QVERIFY(owned != nullptr);
    QWidget* viewport = window.FileListBoxSelection->viewport();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, owned.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted())
        return;
    QDragMoveEvent move(at, actions, owned.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), actions, owned.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // A move inside a list must never be carried out by the drag as well: it reports a copy.
    if (drop.isAccepted())
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
}

// Where on the source list a drop lands: a quarter or three quarters down the row at position, or below
// every row.
enum class Half { Upper, Lower };
QPoint onRow(TForm1& window, int position, Half half)
{
    const QRect rect
        = window.FileListBoxSelection->visualRect(window.FileListBoxSelection->model()->index(position, 0));
    return { rect.center().x(),
        half == Half::Upper ? rect.top() + rect.height() / 4 : rect.bottom() - rect.height() / 4 };
}

} // namespace

class SourceMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuHasItsItemsInOrder();
    void sortByDateTaken_data();
    void sortByDateTaken();
    void twoDevicesNumberInTheOrderTaken();
    void byNameAndReversed();
    void byNameWithNumbersCounted();
    void folderMenuSelectsOneType();
    void companionsAreNumberedWithTheirEntryAndUndone();
    void longSortShowsProgressAndInterruptLeavesTheSource();
    void shortSortShowsNoProgress();
    void dragInsideTheSource_data();
    void dragInsideTheSource();
    void dragFromTheFolderListAppends();
    void foreignDropsAreRefused();
};

void SourceMenuTest::menuHasItsItemsInOrder()
{
    Fixture f;
    f.folder.write("a.jpg");
    acceptFolder(*f.window, f.folder.path());
    addWholeFolder(*f.window);
    QMenu* menu = openSourceMenu(*f.window);
    QVERIFY(menu != nullptr);
    QCOMPARE(menu, f.window->PopupMenuSource);
    QVERIFY(menu->isVisible());
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->text());
    // A separator stands before the companions' item.
    QCOMPARE(texts, (QStringList { kByDate, kByName, kByNameCounted, kReverse, QString(), kCompanions }));
    QVERIFY(f.window->MenuItemCompagnons->isCheckable());
    QVERIFY(!f.window->MenuItemCompagnons->isChecked());
    // It opens over the list, where the user clicked.
    QVERIFY(menu->geometry().intersects(QRect(
        f.window->FileListBoxSelection->mapToGlobal(QPoint(0, 0)), f.window->FileListBoxSelection->size())));
    menu->close();
}

void SourceMenuTest::sortByDateTaken_data()
{
    QTest::addColumn<std::vector<File>>("files");
    QTest::addColumn<QStringList>("expected");

    // The camera keeps no offset and stands on the computer's zone (summer time here, +02:00 in July).
    QTest::newRow("dates with and without offsets")
        << std::vector<File> { { "a.jpg", jpegTaken("2024:07:14 12:00:00", "", "-04:00") },
               { "b.jpg", jpegTaken("2024:07:14 15:00:00") },
               { "c.jpg", jpegTaken("2024:07:14 14:30:00", "", "+00:00") } }
        << QStringList { "b.jpg", "c.jpg", "a.jpg" };
    QTest::newRow("fractions of one second")
        << std::vector<File> { { "a.jpg", jpegTaken("2024:07:14 12:00:00", "9", "+02:00") },
               { "b.jpg", jpegTaken("2024:07:14 12:00:00", "10", "+02:00") },
               { "c.jpg", jpegTaken("2024:07:14 12:00:00", "", "+02:00") },
               { "d.jpg", jpegTaken("2024:07:14 12:00:00", "05", "+02:00") } }
        << QStringList { "c.jpg", "d.jpg", "b.jpg", "a.jpg" };
    QTest::newRow("equal dates keep their order")
        << std::vector<File> { { "a.jpg", jpegTaken("2024:07:14 12:00:00", "", "+02:00") },
               { "b.jpg", jpegTaken("2024:07:14 11:00:00", "", "+02:00") },
               { "c.jpg", jpegTaken("2024:07:14 12:00:00") }, { "d.jpg", jpegTaken("2024:07:14 12:00:00") } }
        << QStringList { "b.jpg", "a.jpg", "c.jpg", "d.jpg" };
    // 2024-07-14 10:00 UTC is 1720951200.
    std::string damaged = exifBlock({ "2024:07:14 12:00:00", "", "+02:00" });
    damaged[0] = 'X';
    QTest::newRow("no EXIF and damaged EXIF by modification time")
        << std::vector<File> { { "a.jpg", jpegTaken("2024:07:14 12:00:00", "", "+02:00") },
               { "b-no-exif.jpg", jpegFile(), 1720951200 - 60 },
               { "c-damaged.jpg", jpegFile(damaged), 1720951200 + 60 },
               { "d-cut.jpg", jpegTaken("2024:07:14 11:00:00", "", "+02:00").substr(0, 50), 1720951200 + 30 },
               { "e.txt", "notes", 1720951200 - 120 } }
        << QStringList { "e.txt", "b-no-exif.jpg", "a.jpg", "d-cut.jpg", "c-damaged.jpg" };
    QTest::newRow("raw files among JPEGs")
        << std::vector<File> { { "a.jpg", jpegTaken("2024:07:14 12:00:03", "", "+02:00") },
               { "b.nef", rawFile({ "2024:07:14 12:00:01", "", "+02:00" }, RawKind::Tiff) },
               { "c.cr2", rawFile({ "2024:07:14 12:00:02", "", "+02:00" }, RawKind::Cr2) },
               { "d.cr3", cr3File({ "2024:07:14 12:00:00", "", "+02:00" }) },
               { "e.heic", heicFile({ "2024:07:14 11:59:59", "", "+02:00" }) },
               { "f.orf", rawFile({ "2024:07:14 12:00:04", "", "+02:00" }, RawKind::Orf) },
               { "g.rw2", rawFile({ "2024:07:14 11:59:58", "", "+02:00" }, RawKind::Rw2) } }
        << QStringList { "g.rw2", "e.heic", "d.cr3", "b.nef", "c.cr2", "a.jpg", "f.orf" };
}

void SourceMenuTest::sortByDateTaken()
{
    QFETCH(std::vector<File>, files);
    QFETCH(QStringList, expected);
    Fixture f;
    TForm1& w = *f.window;
    writeFiles(f.folder, files);
    acceptFolder(w, f.folder.path());
    addWholeFolder(w);
    clickRow(w.FileListBoxSelection, w.FileListBoxSelection->nameAt(0));
    w.LENRDebutNom->setText(QStringLiteral("Im-"));
    const bool undoEnabled = w.ButtonNumeroteDefaire->isEnabled();

    chooseInSourceMenu(w, kByDate);
    QCOMPARE(shownNames(w.FileListBoxSelection), expected);
    QVERIFY(noneSelected(w.FileListBoxSelection));
    // Only the source list changed: not a file, not a field, not the undo.
    std::set<std::string> names;
    for (const auto& file : files)
        names.insert(file.name);
    QCOMPARE(f.folder.names(), names);
    QCOMPARE(w.LENRDebutNom->text(), QStringLiteral("Im-"));
    QCOMPARE(w.ButtonNumeroteDefaire->isEnabled(), undoEnabled);
    QCOMPARE(f.errors.texts, QStringList());
}

void SourceMenuTest::twoDevicesNumberInTheOrderTaken()
{
    // A camera (DSC_*, no offset, the computer's zone) and a phone (IMG_*, its offset and fractions) on one
    // trip: name order puts the whole camera first.
    Fixture f;
    TForm1& w = *f.window;
    writeFiles(f.folder,
        { { "DSC_0001.JPG", jpegTaken("2024:07:14 09:00:00") },
            { "DSC_0002.JPG", jpegTaken("2024:07:14 11:00:00") },
            { "DSC_0003.NEF", rawFile({ "2024:07:14 13:00:00", "", "", "Camera" }, RawKind::Tiff) },
            { "IMG_1001.jpg", jpegTaken("2024:07:14 10:00:00", "500", "+02:00") },
            { "IMG_1002.jpg", jpegTaken("2024:07:14 10:00:00", "250", "+02:00") },
            { "IMG_1003.jpg", jpegTaken("2024:07:14 08:00:00", "", "-04:00") } });
    acceptFolder(w, f.folder.path());
    addWholeFolder(w);
    QCOMPARE(shownNames(w.FileListBoxSelection),
        (QStringList { "DSC_0001.JPG", "DSC_0002.JPG", "DSC_0003.NEF", "IMG_1001.jpg", "IMG_1002.jpg",
            "IMG_1003.jpg" }));
    chooseInSourceMenu(w, kByDate);

    w.LENRDebutNom->setText(QStringLiteral("Voyage-"));
    w.LENRValIni->setText(QStringLiteral("1"));
    w.LENRFinNom->setText(QStringLiteral("*"));
    click(w.ButtonNumerote);
    QCOMPARE(f.folder.names(),
        (std::set<std::string> { "Voyage-001-DSC_0001.JPG", "Voyage-002-IMG_1002.jpg",
            "Voyage-003-IMG_1001.jpg", "Voyage-004-DSC_0002.JPG", "Voyage-005-DSC_0003.NEF",
            "Voyage-006-IMG_1003.jpg" }));
    QCOMPARE(f.errors.texts, QStringList());
}

void SourceMenuTest::byNameAndReversed()
{
    Fixture f;
    TForm1& w = *f.window;
    // Real pictures: the preview shows each one clicked in the folder list.
    for (const char* name : { "b.jpg", "A.jpg", "c.jpg", "D.jpg" })
        f.folder.write(name, jpegFile());
    acceptFolder(w, f.folder.path());
    // The source built out of order, a name twice.
    for (const char* name : { "c.jpg", "A.jpg", "D.jpg", "b.jpg", "A.jpg" }) {
        clickRow(w.FileListBox1, name);
        click(w.ButtonAjouterSelection);
    }
    clickRow(w.FileListBoxSelection, "D.jpg");
    chooseInSourceMenu(w, kByName);
    // The folder list's own order: letter case ignored.
    QCOMPARE(
        shownNames(w.FileListBoxSelection), (QStringList { "A.jpg", "A.jpg", "b.jpg", "c.jpg", "D.jpg" }));
    QCOMPARE(shownNames(w.FileListBox1), (QStringList { "A.jpg", "b.jpg", "c.jpg", "D.jpg" }));
    QVERIFY(noneSelected(w.FileListBoxSelection));

    clickRow(w.FileListBoxSelection, "b.jpg");
    chooseInSourceMenu(w, kReverse);
    QCOMPARE(
        shownNames(w.FileListBoxSelection), (QStringList { "D.jpg", "c.jpg", "b.jpg", "A.jpg", "A.jpg" }));
    QVERIFY(noneSelected(w.FileListBoxSelection));
    QCOMPARE(f.errors.texts, QStringList());
}

void SourceMenuTest::byNameWithNumbersCounted()
{
    Fixture f;
    TForm1& w = *f.window;
    for (const char* name : { "scan1.png", "scan2.png", "scan10.png", "Scan3.png" })
        f.folder.write(name);
    acceptFolder(w, f.folder.path());
    addWholeFolder(w);
    // The folder list compares digits one by one; the menu's second order counts them.
    QCOMPARE(shownNames(w.FileListBoxSelection),
        (QStringList { "scan1.png", "scan10.png", "scan2.png", "Scan3.png" }));
    clickRow(w.FileListBoxSelection, "scan2.png");
    chooseInSourceMenu(w, kByNameCounted);
    QCOMPARE(shownNames(w.FileListBoxSelection),
        (QStringList { "scan1.png", "scan2.png", "Scan3.png", "scan10.png" }));
    QVERIFY(noneSelected(w.FileListBoxSelection));
    QCOMPARE(
        shownNames(w.FileListBox1), (QStringList { "scan1.png", "scan10.png", "scan2.png", "Scan3.png" }));
}

void SourceMenuTest::folderMenuSelectsOneType()
{
    Fixture f;
    TForm1& w = *f.window;
    for (const char* name : { "a.jpg", "b.CR2", "c.JPG", "d.xmp", "e.Jpg", "f.cr2" })
        f.folder.write(name, jpegFile());
    acceptFolder(w, f.folder.path());
    clickRow(w.FileListBox1, "b.CR2");
    // The menu opened over "c.JPG" as the user opens it, and its item clicked.
    NameListBox* list = w.FileListBox1;
    const QPoint at = list->visualRect(list->model()->index(2, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QCOMPARE(menu, w.PopupFileListBox1);
    QVERIFY(!w.MenuItemRendreTemp->isVisible());
    QCOMPARE(w.MenuItemSelectionnerExtension->text(),
        QStringLiteral("Sélectionner les fichiers de même extension"));
    QTest::mouseClick(
        menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(w.MenuItemSelectionnerExtension).center());
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(list->selectedPositions(), (std::vector<std::size_t> { 0, 2, 4 }));
    // The preview follows the selection: its first entry, a picture, is shown.
    QVERIFY(w.Image1->hasPicture());
    click(w.ButtonAjouterSelection);
    QCOMPARE(shownNames(w.FileListBoxSelection), (QStringList { "a.jpg", "c.JPG", "e.Jpg" }));
    QCOMPARE(f.errors.texts, QStringList());
}

void SourceMenuTest::companionsAreNumberedWithTheirEntryAndUndone()
{
    Fixture f;
    TForm1& w = *f.window;
    for (const char* name : { "IMG_4501.JPG", "IMG_4502.JPG" })
        f.folder.write(name, jpegFile());
    for (const char* name : { "IMG_4501.CR2", "IMG_4501.CR2.xmp", "IMG_4502.xmp" })
        f.folder.write(name, name);
    acceptFolder(w, f.folder.path());
    clickRow(w.FileListBox1, "IMG_4501.JPG");
    clickRow(w.FileListBox1, "IMG_4502.JPG", Qt::ControlModifier);
    click(w.ButtonAjouterSelection);
    fillNumerote(w, "Vacances-", "1", 3, ".jpg");
    // The end field tells the rule of an end in ".*", which the page's help does not.
    QVERIFY(w.LENRFinNom->toolTip().startsWith(QStringLiteral(
        "Terminée par .*, la partie finale garde l'extension de chaque fichier telle quelle")));

    // Off at start: the JPEGs alone.
    click(w.ButtonNumerote);
    QCOMPARE(shownNames(w.FileListBox1),
        (QStringList {
            "IMG_4501.CR2", "IMG_4501.CR2.xmp", "IMG_4502.xmp", "Vacances-001.jpg", "Vacances-002.jpg" }));
    click(w.ButtonNumeroteDefaire);
    QCOMPARE(shownNames(w.FileListBoxSelection), (QStringList { "IMG_4501.JPG", "IMG_4502.JPG" }));

    // Checked through the menu, and it stays checked: each raw and sidecar takes its picture's number.
    chooseInSourceMenu(w, kCompanions);
    QVERIFY(w.MenuItemCompagnons->isChecked());
    click(w.ButtonNumerote);
    QCOMPARE(logLines(w.MemoNumeroteMessages), QStringList());
    QCOMPARE(shownNames(w.FileListBox1),
        (QStringList { "Vacances-001.CR2", "Vacances-001.CR2.xmp", "Vacances-001.jpg", "Vacances-002.jpg",
            "Vacances-002.xmp" }));
    QVERIFY(w.MenuItemCompagnons->isChecked());
    click(w.ButtonNumeroteDefaire);
    QCOMPARE(shownNames(w.FileListBox1),
        (QStringList { "IMG_4501.CR2", "IMG_4501.CR2.xmp", "IMG_4501.JPG", "IMG_4502.JPG", "IMG_4502.xmp" }));
    QCOMPARE(f.folder.read("IMG_4501.CR2.xmp"), std::string("IMG_4501.CR2.xmp"));
    QVERIFY(!w.ButtonNumeroteDefaire->isEnabled());
    QCOMPARE(f.errors.texts, QStringList());
}

void SourceMenuTest::longSortShowsProgressAndInterruptLeavesTheSource()
{
    Fixture f;
    TForm1& w = *f.window;
    constexpr int kFiles = 1200;
    for (int number = 0; number < kFiles; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "p%04d.jpg", number);
        char date[32];
        std::snprintf(date, sizeof date, "2024:07:14 12:%02d:%02d", (kFiles - number) / 60 % 60,
            (kFiles - number) % 60);
        f.folder.write(name, jpegTaken(date, "", "+02:00"));
    }
    acceptFolder(w, f.folder.path());
    addWholeFolder(w);
    clickRow(w.FileListBoxSelection, "p0003.jpg");
    const QStringList before = shownNames(w.FileListBoxSelection);

    // "Interrompre" pressed in the dialog, shown at once. Read on one thread, the sort reports at every step
    // however loaded the machine is, so that the dialog is there to be pressed before the last file.
    w.setSortThreads(1);
    f.progressDelayMs = 0;
    {
        Interrupter interrupter(&w);
        interrupter.arm();
        chooseInSourceMenu(w, kByDate);
        QCOMPARE(interrupter.clicks, 1);
        QVERIFY(interrupter.label.startsWith(QStringLiteral("Lecture des dates de prise de vue\n")));
    }
    QVERIFY(!w.findChild<QProgressDialog*>());
    QCOMPARE(shownNames(w.FileListBoxSelection), before);
    QCOMPARE(w.FileListBoxSelection->selectedPositions(), std::vector<std::size_t> { 3 });

    // Stopped after the last file was read: still the source as it was.
    f.stopAfter = kFiles;
    chooseInSourceMenu(w, kByDate);
    QCOMPARE(shownNames(w.FileListBoxSelection), before);

    // Left to run, the source is last taken last.
    f.stopAfter.reset();
    chooseInSourceMenu(w, kByDate);
    QCOMPARE(w.FileListBoxSelection->nameAt(0), std::string("p1199.jpg"));
    QCOMPARE(w.FileListBoxSelection->nameAt(kFiles - 1), std::string("p0000.jpg"));
    QCOMPARE(f.errors.texts, QStringList());
}

void SourceMenuTest::shortSortShowsNoProgress()
{
    Fixture f;
    TForm1& w = *f.window;
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" })
        f.folder.write(name, jpegTaken("2024:07:14 12:00:00"));
    acceptFolder(w, f.folder.path());
    addWholeFolder(w);
    Interrupter interrupter(&w);
    interrupter.arm();
    chooseInSourceMenu(w, kByDate);
    QCOMPARE(interrupter.shown, 0);
    QCOMPARE(shownNames(w.FileListBoxSelection), (QStringList { "a.jpg", "b.jpg", "c.jpg" }));
}

void SourceMenuTest::dragInsideTheSource_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("half");
    QTest::addColumn<QStringList>("expected");
    // B and D are dragged.
    QTest::newRow("onto the top of the first row")
        << 0 << int(Half::Upper) << QStringList { "B", "D", "A", "C", "E" };
    QTest::newRow("onto the bottom of the first row")
        << 0 << int(Half::Lower) << QStringList { "A", "B", "D", "C", "E" };
    QTest::newRow("onto the top of C") << 2 << int(Half::Upper) << QStringList { "A", "B", "D", "C", "E" };
    QTest::newRow("onto the bottom of C") << 2 << int(Half::Lower) << QStringList { "A", "C", "B", "D", "E" };
    QTest::newRow("onto one of them") << 3 << int(Half::Upper) << QStringList { "A", "C", "B", "D", "E" };
    QTest::newRow("onto the bottom of the last row")
        << 4 << int(Half::Lower) << QStringList { "A", "C", "E", "B", "D" };
    QTest::newRow("below every row") << -1 << 0 << QStringList { "A", "C", "E", "B", "D" };
}

void SourceMenuTest::dragInsideTheSource()
{
    QFETCH(int, row);
    QFETCH(int, half);
    QFETCH(QStringList, expected);
    Fixture f;
    TForm1& w = *f.window;
    for (const char* name : { "A", "B", "C", "D", "E" })
        f.folder.write(name);
    acceptFolder(w, f.folder.path());
    addWholeFolder(w);
    // Selected by the user's clicks, D first: the dragged entries keep the list's order all the same.
    clickRow(w.FileListBoxSelection, "D");
    clickRow(w.FileListBoxSelection, "B", Qt::ControlModifier);
    const QPoint at
        = row >= 0 ? onRow(w, row, Half(half)) : QPoint(10, w.FileListBoxSelection->viewport()->height() - 3);
    dropOnSource(w, w.FileListBoxSelection, at);
    QCOMPARE(shownNames(w.FileListBoxSelection), expected);
    QVERIFY(noneSelected(w.FileListBoxSelection));
    QCOMPARE(f.errors.texts, QStringList());
}

void SourceMenuTest::dragFromTheFolderListAppends()
{
    Fixture f;
    TForm1& w = *f.window;
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg", "d.jpg" })
        f.folder.write(name, jpegFile());
    acceptFolder(w, f.folder.path());
    clickRow(w.FileListBox1, "b.jpg");
    click(w.ButtonAjouterSelection);
    clickRow(w.FileListBoxSelection, "b.jpg");
    // Selected c then a: appended in the folder list's order, at the end wherever they are dropped.
    clickRow(w.FileListBox1, "c.jpg");
    clickRow(w.FileListBox1, "a.jpg", Qt::ControlModifier);
    dropOnSource(w, w.FileListBox1, onRow(w, 0, Half::Upper));
    QCOMPARE(shownNames(w.FileListBoxSelection), (QStringList { "b.jpg", "a.jpg", "c.jpg" }));
    // As "Ajouter la sélection à la source": the source's own selection stays, the new entries arrive
    // unselected, the folder list keeps its selection.
    QCOMPARE(w.FileListBoxSelection->selectedPositions(), std::vector<std::size_t> { 0 });
    QCOMPARE(w.FileListBox1->selectedPositions(), (std::vector<std::size_t> { 0, 2 }));
    click(w.ButtonAjouterSelection);
    QCOMPARE(
        shownNames(w.FileListBoxSelection), (QStringList { "b.jpg", "a.jpg", "c.jpg", "a.jpg", "c.jpg" }));
}

void SourceMenuTest::foreignDropsAreRefused()
{
    Fixture f;
    TForm1& w = *f.window;
    for (const char* name : { "a.jpg", "b.jpg" })
        f.folder.write(name, jpegFile());
    acceptFolder(w, f.folder.path());
    addWholeFolder(w);
    clickRow(w.FileListBoxSelection, "b.jpg");
    // Text from another program.
    auto* text = new QMimeData;
    text->setText(QStringLiteral("a.jpg"));
    dropOnSource(w, w.FileListBoxSelection, onRow(w, 0, Half::Upper), text);
    QCOMPARE(shownNames(w.FileListBoxSelection), (QStringList { "a.jpg", "b.jpg" }));
    // The folder list takes no drops at all.
    QVERIFY(!w.FileListBox1->acceptDrops());
    QVERIFY(!w.FileListBox1->viewport()->acceptDrops());
    QCOMPARE(w.FileListBoxSelection->selectedPositions(), std::vector<std::size_t> { 1 });
}

QTEST_MAIN(SourceMenuTest)
#include "source_menu_test.moc"
