// The folder list FileListBox1, the name lists' selection and the folder chooser DirectoryEdit1, on real
// folders and real widgets driven with the mouse and the keyboard.
#include "tests/support/temp_folder.h"
#include "ui/name_list_box.h"
#include "ui/shown_text.h"
#include "ui/working_folder.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using kalvisto::FolderChooser;
using kalvisto::FolderListBox;
using kalvisto::NameListBox;
using kalvisto::testing::TempFolder;

namespace {

using Names = std::vector<std::string>;

// Converts each name with QString::fromStdString, which reads the bytes as UTF-8, so that QCOMPARE
// can print two lists of names readably; the order is kept.
QStringList shown(const Names& names)
{
    QStringList list;
    for (const auto& name : names)
        list.append(QString::fromStdString(name));
    return list;
}

// The reverse of shown: each QString becomes its UTF-8 bytes, in the same order, ready for the
// functions that take byte names.
Names bytes(const QStringList& list)
{
    Names names;
    for (const auto& text : list)
        names.push_back(text.toStdString());
    return names;
}

// Creates the entries in the folder, in the order given:
// "name" a file, "name/" a folder, "name->target" a symbolic link, "name|" a fifo.
void create(const TempFolder& folder, const QStringList& entries)
{
    // The arrow is looked for before the trailing '/' or '|', so a link whose target text ends in
    // either character is still made a link.
    for (const auto& entry : entries) {
        const std::string text = entry.toStdString();
        if (const auto arrow = text.find("->"); arrow != std::string::npos) {
            // create_symlink stores the target text as given and does not require it to exist,
            // which is how the dangling-link row gets a link to nowhere; a relative target
            // resolves against the link's own folder.
            std::filesystem::create_symlink(text.substr(arrow + 2), folder.at(text.substr(0, arrow)));
        } else if (text.back() == '/') {
            folder.makeFolder(text.substr(0, text.size() - 1));
        } else if (text.back() == '|') {
            // A fifo is neither a file nor a folder; mode 0600 gives the owner read and write.
            QVERIFY(::mkfifo(folder.at(text.substr(0, text.size() - 1)).c_str(), 0600) == 0);
        } else {
            // Every plain file gets the one byte "x", so no row depends on a file being empty.
            folder.write(text, "x");
        }
    }
}

// The flags as the list reports them.
QList<int> selectedRows(const NameListBox& box)
{
    // Asks the box position by position through its own accessor, so the result shows the flags
    // the box keeps, to be compared with truthRows.
    QList<int> rows;
    for (std::size_t position = 0; position < box.count(); ++position) {
        if (box.selectedAt(position))
            rows.append(static_cast<int>(position));
    }
    return rows;
}

// The first selected position as the list reports it, or -1 for none.
int firstRow(const NameListBox& box)
{
    const std::optional<std::size_t> first = box.firstSelectedPosition();
    // Maps an empty optional to -1 so it compares with the -1 the tests expect for no selection.
    return first ? static_cast<int>(*first) : -1;
}

// The flags where they live: the view's selection model.
QList<int> truthRows(const NameListBox& box)
{
    QList<int> rows;
    // Reads the view's selection model row by row, independently of what the box reports, so any
    // drift between the two shows up.
    for (int row = 0; row < static_cast<int>(box.count()); ++row) {
        if (box.selectionModel()->isRowSelected(row))
            rows.append(row);
    }
    return rows;
}

void click(NameListBox& box, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The click lands in the centre of the row's cell, so the view must be shown and laid out
    // first (see showBox) or the rectangle is empty.
    const QRect cell = box.visualRect(box.model()->index(row, 0));
    QTest::mouseClick(box.viewport(), Qt::LeftButton, modifiers, cell.center());
}

// Plays gestures such as "click 1; ctrl 3; shift 5; down; shift+down; up; ctrl+a" on box.
void play(NameListBox& box, const QString& gestures)
{
    // SkipEmptyParts lets a gesture string end with ';'. Each step is trimmed and split on single
    // spaces: the first word is the verb, the second, where there is one, the row number.
    for (const QString& step : gestures.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = step.trimmed().split(QLatin1Char(' '));
        const QString& verb = words.first();
        if (verb == QLatin1String("click"))
            click(box, words.at(1).toInt());
        else if (verb == QLatin1String("ctrl"))
            click(box, words.at(1).toInt(), Qt::ControlModifier);
        else if (verb == QLatin1String("shift"))
            click(box, words.at(1).toInt(), Qt::ShiftModifier);
        else if (verb == QLatin1String("down"))
            QTest::keyClick(&box, Qt::Key_Down);
        else if (verb == QLatin1String("up"))
            QTest::keyClick(&box, Qt::Key_Up);
        else if (verb == QLatin1String("shift+down"))
            QTest::keyClick(&box, Qt::Key_Down, Qt::ShiftModifier);
        else if (verb == QLatin1String("ctrl+a"))
            QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        else
            QFAIL(qPrintable(QLatin1String("unknown gesture ") + step));
    }
}

void showBox(NameListBox& box)
{
    // A fixed size keeps the rows' geometry the same from run to run. Focus is needed for the key
    // gestures to reach the box, and the window must be exposed before any mouse click lands on
    // it.
    box.resize(392, 640);
    box.show();
    box.setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
}

// The locales the order is checked under; the C locale stands for a session with LANG unset.
QLocale localeNamed(const QString& name)
{
    // Any other name goes to the QLocale constructor unchanged.
    return name == QLatin1String("C") ? QLocale::c() : QLocale(name);
}

} // namespace

// Each private slot is a test function. A slot ending in _data supplies the rows its namesake
// fetches with QFETCH, and cleanup runs after each test function.
class FolderListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function, so a locale set as the default by one row does not leak into
    // the tests that follow.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void listsFilesOnly_data();
    void listsFilesOnly();
    void ordersByCollationIgnoringCase_data();
    void ordersByCollationIgnoringCase();
    void naturalOrderCountsDigits_data();
    void naturalOrderCountsDigits();
    void unreadableFolderListsNothing_data();
    void unreadableFolderListsNothing();
    void sameFolderDoesNothingAtAll();
    void refreshSelectsNothingAndShowsTheTop();
    void gesturesNotifyAndSelect_data();
    void gesturesNotifyAndSelect();
    void programEditsKeepFlagsAndStaySilent();
    void selectionCommandsChangeTheListInOneStep();
    void nameNotInUtf8KeepsItsBytes();
    void displayNameIsReadable_data();
    void displayNameIsReadable();
    void chooserPreselectsAcceptsAndRemembers();
    void chooserIsAnIconButton();
};

void FolderListTest::listsFilesOnly_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("expected");

    // The folder d and the hidden .e.jpg are left out. The expected order ignores letter case:
    // A.jpg, then b.txt, then c.JPG.
    QTest::newRow("files, a folder, a hidden file") << QStringList { "b.txt", "A.jpg", "c.JPG", "d/",
        ".e.jpg" } << QStringList { "A.jpg", "b.txt", "c.JPG" };
    QTest::newRow("a link to a folder is a folder")
        << QStringList { "d/", "f.txt", "to-d->d" } << QStringList { "f.txt" };
    QTest::newRow("a link to a file is a file")
        << QStringList { "f.txt", "g.txt->f.txt" } << QStringList { "f.txt", "g.txt" };
    QTest::newRow("a dangling link is a file entry")
        << QStringList { "f.txt", "lost.jpg->nowhere.jpg" } << QStringList { "f.txt", "lost.jpg" };
    QTest::newRow("a hidden link and a fifo")
        << QStringList { "f.txt", ".h->f.txt", "pipe|" } << QStringList { "f.txt" };
    QTest::newRow("empty folder") << QStringList {} << QStringList {};
}

// Each row checks two things: the bare reader gives the right set of names, and the box lists them
// in the expected order.
void FolderListTest::listsFilesOnly()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, expected);
    const TempFolder folder;
    create(folder, entries);

    // The reader's order is not checked here, so both sides are sorted bytewise and only the set
    // of names is compared.
    Names listed = kalvisto::readFolderFiles(folder.path());
    std::sort(listed.begin(), listed.end());
    Names sortedExpected = bytes(expected);
    std::sort(sortedExpected.begin(), sortedExpected.end());
    QCOMPARE(shown(listed), shown(sortedExpected));

    // The box needs no showing here: only its names are read.
    FolderListBox box;
    box.setListedFolder(folder.path());
    QCOMPARE(shown(box.names()), expected);
}

void FolderListTest::ordersByCollationIgnoringCase_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QStringList>("expected");

    const QStringList digits { "IMG_10.jpg", "Img_2.jpg", "img_9.JPG" };
    const QStringList cases { "b.txt", "A.jpg", "c.JPG" };
    // Names that differ only in letter case fall back to their bytes, so the order never depends on the
    // order of the folder's entries.
    const QStringList twins { "A.jpg", "a.jpg", "B.jpg" };
    // For each locale, one row per creation order of the three digit names. The list is sorted
    // first because next_permutation only walks all orders from the smallest, so 3 names give 6
    // rows.
    for (const char* locale : { "C", "fr_FR", "en_US" }) {
        QStringList created = digits;
        std::sort(created.begin(), created.end());
        do {
            // All six orders expect the same list, which is not a natural order: ignoring case,
            // "img_10" comes before "img_2" because '1' sorts before '2'.
            QTest::addRow("%s digits %s", locale, qPrintable(created.join(QLatin1Char(' '))))
                << QString::fromLatin1(locale) << created << digits;
        } while (std::next_permutation(created.begin(), created.end()));
        QTest::addRow("%s case", locale)
            << QString::fromLatin1(locale) << cases << QStringList { "A.jpg", "b.txt", "c.JPG" };
        // Given B, a, A, the expected order is A, a, B: A and a tie once case is ignored, and the
        // byte 'A' sorts before 'a'.
        QTest::addRow("%s twins", locale)
            << QString::fromLatin1(locale) << QStringList { "B.jpg", "a.jpg", "A.jpg" } << twins;
        QTest::addRow("%s twins reversed", locale)
            << QString::fromLatin1(locale) << QStringList { "a.jpg", "A.jpg", "B.jpg" } << twins;
    }
    // Letters with accents sort with their base letter where the locale has a collation of its own.
    for (const char* locale : { "fr_FR", "en_US" }) {
        // The accented name is expected between e.txt and f.txt in both locales.
        QTest::addRow("%s accents", locale)
            << QString::fromLatin1(locale) << QStringList { "f.txt", "\u00c9t\u00e9.txt", "d.txt", "e.txt" }
            << QStringList { "d.txt", "e.txt", "\u00c9t\u00e9.txt", "f.txt" };
    }
}

// The row's locale becomes the default before either sort runs. Both the bare sortForDisplay and a
// box reading a real folder created in that order must give the same list.
void FolderListTest::ordersByCollationIgnoringCase()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, created);
    QFETCH(QStringList, expected);
    QLocale::setDefault(localeNamed(locale));

    Names names = bytes(created);
    kalvisto::sortForDisplay(names);
    QCOMPARE(shown(names), expected);

    const TempFolder folder;
    create(folder, created);
    FolderListBox box;
    box.setListedFolder(folder.path());
    QCOMPARE(shown(box.names()), expected);
}

void FolderListTest::naturalOrderCountsDigits_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("expected");
    for (const char* locale : { "C", "fr_FR", "en_US" }) {
        const QString name = QString::fromLatin1(locale);
        QTest::addRow("%s scans", locale) << name
                                          << QStringList { "scan1.png", "scan2.png", "scan9.png",
                                                 "scan10.png", "scan11.png", "scan100.png" };
        // Letter case still ignored; what follows the number still counts.
        QTest::addRow("%s photos", locale)
            << name << QStringList { "img_9.JPG", "IMG_10.jpg", "IMG_10b.jpg", "img_10c.jpg", "IMG_11.jpg" };
        // Each run of digits counts as a number on its own. 2024-6-2 comes before 2024-6-10
        // because 2 < 10, and 6 before 10 in the month.
        QTest::addRow("%s several runs", locale)
            << name
            << QStringList { "2024-6-2 a.jpg", "2024-6-10 a.jpg", "2024-10-1 a.jpg", "2025-1-1 a.jpg" };
        // Leading zeros count for nothing but a tie, which the plain order then breaks.
        QTest::addRow("%s zeros", locale)
            << name << QStringList { "p1.jpg", "p002.jpg", "p02.jpg", "p3.jpg", "p010.jpg" };
        // Longer than any count: a run of 70 digits still goes after every shorter number.
        QTest::addRow("%s long run", locale)
            << name << QStringList { "n5.txt", "n99.txt", "n" + QString(70, u'1') + ".txt" };
    }
}

void FolderListTest::naturalOrderCountsDigits()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, expected);
    QLocale::setDefault(localeNamed(locale));
    // Each row is sorted twice, from its expected order and from the reverse, so a sort that
    // merely keeps its input order cannot pass.
    QStringList reversed = expected;
    std::reverse(reversed.begin(), reversed.end());
    for (const QStringList& given : { expected, reversed }) {
        Names names = bytes(given);
        kalvisto::sortNaturally(names);
        QCOMPARE(shown(names), expected);
    }
}

void FolderListTest::unreadableFolderListsNothing_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("missing folder") << QStringLiteral("missing");
    QTest::newRow("a file given as folder") << QStringLiteral("plain.txt");
    // The placeholder name is taken from FolderListBox itself. The current folder set up in the
    // test body holds a readable folder called Nul.
    QTest::newRow("placeholder, though a folder of that name exists")
        << QString::fromLatin1(FolderListBox::kPlaceholder);
}

// Relative folder texts resolve against the process's current folder, so it is pointed at a
// temporary folder for the test and set back at its end.
void FolderListTest::unreadableFolderListsNothing()
{
    QFETCH(QString, folder);
    // Relative names are read from the current folder, which holds a real folder "Nul" with files in it.
    const TempFolder current;
    current.write("plain.txt", "x");
    current.write("Nul/inside.jpg", "x");
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QString::fromStdString(current.path())));
    // Proves that a folder named Nul can really be read from the current folder, so an empty box
    // below comes from the box, not the file system.
    QVERIFY(!kalvisto::readFolderFiles("Nul").empty());

    // A real folder is listed and its first row clicked first, so the switch to an unreadable
    // folder has a selection to drop.
    const TempFolder listed;
    listed.write("a.txt", "x");
    FolderListBox box;
    showBox(box);
    box.setListedFolder(listed.path());
    click(box, 0);
    // Made after the click, so the click's own notification is not counted; any later count means
    // the switch or the refresh notified.
    QSignalSpy notified(&box, &NameListBox::userSelectionChanged);

    box.setListedFolder(folder.toStdString());
    // The text given is kept as the listed folder even though nothing can be listed from it.
    QCOMPARE(box.listedFolder(), folder.toStdString());
    QCOMPARE(box.count(), std::size_t { 0 });
    box.refresh();
    QCOMPARE(box.count(), std::size_t { 0 });
    QCOMPARE(notified.count(), 0);
    QVERIFY(QDir::setCurrent(previous));
}

// Setting the very folder that is already listed is expected to leave names and selection as they
// were, even though a new file appeared in the meantime.
void FolderListTest::sameFolderDoesNothingAtAll()
{
    const TempFolder folder;
    create(folder, { "a.txt", "b.txt", "c.txt" });
    FolderListBox box;
    showBox(box);
    box.setListedFolder(folder.path());
    play(box, QStringLiteral("click 0; ctrl 2"));
    folder.write("0-new.txt", "x");
    QSignalSpy notified(&box, &NameListBox::userSelectionChanged);

    box.setListedFolder(folder.path());
    QCOMPARE(shown(box.names()), (QStringList { "a.txt", "b.txt", "c.txt" }));
    QCOMPARE(selectedRows(box), (QList<int> { 0, 2 }));

    // Another text for the same folder is another listed folder: it is read afresh.
    box.setListedFolder(folder.path() + "/");
    // 0-new.txt comes first because '0' sorts before 'a'; the new reading drops the selection,
    // with no notification.
    QCOMPARE(shown(box.names()), (QStringList { "0-new.txt", "a.txt", "b.txt", "c.txt" }));
    QCOMPARE(selectedRows(box), QList<int> {});
    QCOMPARE(notified.count(), 0);
}

void FolderListTest::refreshSelectsNothingAndShowsTheTop()
{
    const TempFolder folder;
    // Files photo-1000.jpg to photo-1299.jpg, 300 in all.
    for (int number = 0; number < 300; ++number)
        folder.write("photo-" + std::to_string(1000 + number) + ".jpg", "x");
    FolderListBox box;
    showBox(box);
    box.setListedFolder(folder.path());
    QCOMPARE(box.count(), std::size_t { 300 });
    // Rows near the bottom need a visible cell to be clicked, so the view scrolls down first; this
    // is also why the scroll bar is above zero at the check.
    box.scrollToBottom();
    click(box, 290);
    play(box, QStringLiteral("ctrl 295"));
    QCOMPARE(selectedRows(box), (QList<int> { 290, 295 }));
    QVERIFY(box.verticalScrollBar()->value() > 0);
    QSignalSpy notified(&box, &NameListBox::userSelectionChanged);

    // photo-0999.jpg sorts before every other name, so after the refresh it is row 0 and every
    // earlier row moves down by one.
    folder.write("photo-0999.jpg", "x");
    box.refresh();
    QCOMPARE(box.count(), std::size_t { 301 });
    QCOMPARE(box.nameAt(0), std::string("photo-0999.jpg"));
    QCOMPARE(selectedRows(box), QList<int> {});
    QCOMPARE(truthRows(box), QList<int> {});
    QCOMPARE(box.verticalScrollBar()->value(), 0);
    // The row at the top-left corner of the viewport is row 0, which shows the view really went
    // back to the top.
    QCOMPARE(box.indexAt(QPoint(2, 2)).row(), 0);
    QCOMPARE(notified.count(), 0);
}

// Each row lists the gestures played on six names, the rows expected selected afterwards, and how
// many userSelectionChanged notifications the gestures should raise.
void FolderListTest::gesturesNotifyAndSelect_data()
{
    QTest::addColumn<QString>("gestures");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("notifications");

    QTest::newRow("click") << "click 2" << QList<int> { 2 } << 1;
    QTest::newRow("click another") << "click 2; click 4" << QList<int> { 4 } << 2;
    QTest::newRow("ctrl adds") << "click 1; ctrl 3" << QList<int> { 1, 3 } << 2;
    QTest::newRow("ctrl removes") << "click 1; ctrl 3; ctrl 1" << QList<int> { 3 } << 3;
    // A Ctrl+click on the only selected row empties the selection and still notifies, so the count
    // is 2.
    QTest::newRow("ctrl removes the last one") << "click 2; ctrl 2" << QList<int> {} << 2;
    QTest::newRow("ctrl in any order") << "ctrl 4; ctrl 0; ctrl 2" << QList<int> { 0, 2, 4 } << 3;
    QTest::newRow("shift down the list") << "click 1; shift 4" << QList<int> { 1, 2, 3, 4 } << 2;
    QTest::newRow("shift up the list") << "click 4; shift 1" << QList<int> { 1, 2, 3, 4 } << 2;
    // The toolkit's own extended selection: a run after a Ctrl+click starts at that entry and joins what
    // was selected before it.
    QTest::newRow("shift from a ctrl anchor") << "click 0; ctrl 3; shift 5" << QList<int> { 0, 3, 4, 5 } << 3;
    QTest::newRow("arrow moves the selection") << "click 2; down" << QList<int> { 3 } << 2;
    // Up at row 0 changes nothing, yet each gesture is expected to notify, so the count is 2.
    QTest::newRow("arrow at the top still tells") << "click 0; up" << QList<int> { 0 } << 2;
    QTest::newRow("arrow at the bottom still tells") << "click 5; down; down" << QList<int> { 5 } << 3;
    QTest::newRow("shift arrows extend") << "click 1; shift+down; shift+down" << QList<int> { 1, 2, 3 } << 3;
    QTest::newRow("select all") << "click 1; ctrl+a" << QList<int> { 0, 1, 2, 3, 4, 5 } << 2;
    // The first selected entry is not always at the top of the first run the user made.
    QTest::newRow("ctrl takes the top off a run")
        << "click 1; shift 4; ctrl 1" << QList<int> { 2, 3, 4 } << 3;
    QTest::newRow("ctrl above a run") << "click 3; shift 5; ctrl 1" << QList<int> { 1, 3, 4, 5 } << 3;
    // Ctrl+A selects 0 to 5; ctrl 0 and ctrl 2 take those two out, leaving 1, 3, 4, 5.
    QTest::newRow("ctrl takes a hole out of all")
        << "ctrl+a; ctrl 0; ctrl 2" << QList<int> { 1, 3, 4, 5 } << 3;
}

// The same expected rows are checked four ways: the selection model, the per-position flags,
// selectedPositions, and the first selected position.
void FolderListTest::gesturesNotifyAndSelect()
{
    QFETCH(QString, gestures);
    QFETCH(QList<int>, selected);
    QFETCH(int, notifications);
    // A plain NameListBox with names given directly, so no folder is involved.
    NameListBox box;
    box.setNames({ "a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt" });
    showBox(box);
    QSignalSpy notified(&box, &NameListBox::userSelectionChanged);

    play(box, gestures);
    QCOMPARE(notified.count(), notifications);
    QCOMPARE(truthRows(box), selected);
    QCOMPARE(selectedRows(box), selected);
    std::vector<std::size_t> positions(selected.begin(), selected.end());
    QCOMPARE(box.selectedPositions(), positions);
    // The lowest selected position, or none when nothing is selected.
    QCOMPARE(firstRow(box), selected.isEmpty() ? -1 : selected.first());
    QCOMPARE(box.firstSelectedPosition().has_value(), !selected.isEmpty());
}

// Edits made by the program must keep the flags in step with the selection model and never emit
// userSelectionChanged.
void FolderListTest::programEditsKeepFlagsAndStaySilent()
{
    NameListBox box;
    showBox(box);
    QSignalSpy notified(&box, &NameListBox::userSelectionChanged);
    box.setNames({ "A", "B", "C", "D", "E" });
    QCOMPARE(selectedRows(box), QList<int> {});
    // Clears whatever setNames may have raised, so the count below is the three clicks alone.
    notified.clear();

    // Selected by the user: A, C, D.
    play(box, QStringLiteral("click 0; ctrl 2; ctrl 3"));
    QCOMPARE(notified.count(), 3);
    QCOMPARE(selectedRows(box), (QList<int> { 0, 2, 3 }));
    notified.clear();

    // Each step is checked against the selection model right after it. Most steps start with the flags
    // just read (kept in step by the edit itself); the one after the programmatic select starts with them
    // out of date (rebuilt from the selection model).
    struct Step {
        const char* what;
        std::function<void()> edit;
        QStringList names;
        QList<int> selected;
    };
    // Traced on the deletes: with {0, 2, 3} selected, deleting row 2 drops it and moves 3 to 2,
    // giving {0, 2}; deleting unselected row 1 then moves 2 to 1, giving {0, 1}.
    const Step steps[] = {
        { "append", [&box] { box.append("F"); }, { "A", "B", "C", "D", "E", "F" }, { 0, 2, 3 } },
        { "replace a selected name", [&box] { box.replaceNameAt(2, "c2"); },
            { "A", "B", "c2", "D", "E", "F" }, { 0, 2, 3 } },
        { "replace an unselected name", [&box] { box.replaceNameAt(1, "b2"); },
            { "A", "b2", "c2", "D", "E", "F" }, { 0, 2, 3 } },
        { "delete a selected entry", [&box] { box.deleteAt(2); }, { "A", "b2", "D", "E", "F" }, { 0, 2 } },
        { "delete an unselected entry", [&box] { box.deleteAt(1); }, { "A", "D", "E", "F" }, { 0, 1 } },
        { "append all",
            [&box] {
                box.appendAll({ "G", "H" });
            },
            { "A", "D", "E", "F", "G", "H" }, { 0, 1 } },
        { "append nothing", [&box] { box.appendAll({}); }, { "A", "D", "E", "F", "G", "H" }, { 0, 1 } },
        { "programmatic select",
            [&box] { box.selectionModel()->select(box.model()->index(5, 0), QItemSelectionModel::Select); },
            { "A", "D", "E", "F", "G", "H" }, { 0, 1, 5 } },
        { "delete the first", [&box] { box.deleteAt(0); }, { "D", "E", "F", "G", "H" }, { 0, 4 } },
        // D was clicked last: deleting the current entry moves the current row without selecting it.
        { "delete the current entry", [&box] { box.deleteAt(0); }, { "E", "F", "G", "H" }, { 3 } },
        { "delete the last", [&box] { box.deleteAt(3); }, { "E", "F", "G" }, {} },
        { "empty", [&box] { box.empty(); }, {}, {} },
        { "append all to an empty list",
            [&box] {
                box.appendAll({ "x", "y" });
            },
            { "x", "y" }, {} },
        { "set names",
            [&box] {
                box.setNames({ "p", "q", "r" });
            },
            { "p", "q", "r" }, {} },
    };
    // Every step is checked on names, model, flags, first selected row and count before the next
    // edit runs, so a failure names the step that broke.
    for (const auto& step : steps) {
        step.edit();
        QVERIFY2(shown(box.names()) == step.names, step.what);
        QVERIFY2(truthRows(box) == step.selected, step.what);
        QVERIFY2(selectedRows(box) == step.selected, step.what);
        QVERIFY2(firstRow(box) == (step.selected.isEmpty() ? -1 : step.selected.first()), step.what);
        QVERIFY2(box.count() == static_cast<std::size_t>(step.names.size()), step.what);
    }
    // None of the steps, not even the direct select on the selection model, may have raised a
    // notification.
    QCOMPARE(notified.count(), 0);

    // The worked rotation: names move among the selected positions, which stay selected.
    box.setNames({ "A", "B", "C", "D", "E" });
    play(box, QStringLiteral("click 0; ctrl 2; ctrl 3"));
    notified.clear();
    // With A, C and D selected the positions are 0, 2, 3. Each position takes the name of the next
    // one, and the last takes the saved first name, giving C, B, D, A, E.
    const std::vector<std::size_t> positions = box.selectedPositions();
    // Saved before position 0 is overwritten by the loop.
    std::string first = box.nameAt(positions.front());
    for (std::size_t k = 0; k + 1 < positions.size(); ++k)
        box.replaceNameAt(positions[k], box.nameAt(positions[k + 1]));
    box.replaceNameAt(positions.back(), first);
    QCOMPARE(shown(box.names()), (QStringList { "C", "B", "D", "A", "E" }));
    QCOMPARE(selectedRows(box), (QList<int> { 0, 2, 3 }));
    QCOMPARE(truthRows(box), (QList<int> { 0, 2, 3 }));
    QCOMPARE(notified.count(), 0);
}

// Selection commands are checked by counting the model's reset, insertion and removal signals on
// the receiving list.
void FolderListTest::selectionCommandsChangeTheListInOneStep()
{
    // Each step of the model is a relayout of the view: a command over 100,000 names must cost one, not one
    // per name.
    const auto select = [](NameListBox& box, std::initializer_list<int> rows) {
        box.clearSelection();
        for (const int row : rows)
            box.selectionModel()->select(box.model()->index(row, 0), QItemSelectionModel::Select);
    };
    NameListBox folder;
    folder.setNames({ "a", "b", "c", "d" });
    // a, c and d are selected in the folder list.
    select(folder, { 0, 2, 3 });
    NameListBox source;
    source.setNames({ "x", "y" });
    // The spies watch only the source list's model, the one the commands change.
    QSignalSpy resets(source.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(source.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(source.model(), &QAbstractItemModel::rowsRemoved);
    const auto steps = [&] { return QList<qsizetype> { resets.count(), inserted.count(), removed.count() }; };

    kalvisto::appendSelection(folder, source);
    QCOMPARE(source.names(), (std::vector<std::string> { "x", "y", "a", "c", "d" }));
    // The three selected names are appended in their list order after x and y, in one insertion
    // with no reset.
    QCOMPARE(steps(), (QList<qsizetype> { 0, 1, 0 }));

    // The names kept are set again in one reset and one insertion, whatever was removed.
    select(source, { 0, 3 });
    resets.clear();
    inserted.clear();
    kalvisto::removeSelection(source);
    QCOMPARE(source.names(), (std::vector<std::string> { "y", "a", "d" }));
    // The removal spy is never cleared and must still be 0: the command resets and inserts rather
    // than removing rows.
    QCOMPARE(steps(), (QList<qsizetype> { 1, 1, 0 }));

    // Nothing selected: no step at all.
    resets.clear();
    inserted.clear();
    kalvisto::removeSelection(source);
    // The folder's selection is cleared too, so the append below has nothing to add.
    folder.clearSelection();
    kalvisto::appendSelection(folder, source);
    QCOMPARE(steps(), (QList<qsizetype> { 0, 0, 0 }));
}

// Two names: one whose bytes are not UTF-8 and one that is UTF-8.
void FolderListTest::nameNotInUtf8KeepsItsBytes()
{
    const TempFolder folder;
    const std::string latin1Name = "caf\xe9.jpg";
    folder.write(latin1Name, "x");
    folder.write("d\xc3\xa9j\xc3\xa0.txt", "x");
    FolderListBox box;
    box.setListedFolder(folder.path());

    QCOMPARE(box.count(), std::size_t { 2 });
    // nameAt must give back the exact bytes read from the folder, not a round trip through
    // QString.
    QCOMPARE(box.nameAt(0), latin1Name);
    QCOMPARE(box.nameAt(1), std::string("d\xc3\xa9j\xc3\xa0.txt"));
    // The model's display text is the readable form, which is separate from the bytes nameAt
    // returns.
    QCOMPARE(box.model()->index(0, 0).data().toString(), QString::fromUtf8("caf\xc3\xa9.jpg"));
    QCOMPARE(box.model()->index(1, 0).data().toString(), QString::fromUtf8("d\xc3\xa9j\xc3\xa0.txt"));
    // The kept bytes must still name a real file on disk.
    QVERIFY(folder.exists(box.nameAt(0)));
}

void FolderListTest::displayNameIsReadable_data()
{
    // Each row pairs the raw bytes of a name with the text expected on screen; the expected texts
    // are written as UTF-8 literals.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << QByteArray("IMG_0001.JPG") << QStringLiteral("IMG_0001.JPG");
    QTest::newRow("utf-8") << QByteArray("\xc3\xa9t\xc3\xa9.jpg")
                           << QString::fromUtf8("\xc3\xa9t\xc3\xa9.jpg");
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x93\xb7.jpg")
                                << QString::fromUtf8("\xf0\x9f\x93\xb7.jpg");
    QTest::newRow("latin-1") << QByteArray("caf\xe9.jpg") << QString::fromUtf8("caf\xc3\xa9.jpg");
    QTest::newRow("latin-1 beside utf-8")
        << QByteArray("\xe9t\xc3\xa9") << QString::fromUtf8("\xc3\xa9t\xc3\xa9");
    // The rows from here on hold bytes that are not valid UTF-8 under the standard: an overlong
    // form, a surrogate, a sequence cut short, a code point past the Unicode range.
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << QString::fromUtf8("a\xc3\x80\xc2\xaf");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QString::fromUtf8("\xc3\xad\xc2\xa0\xc2\x80");
    QTest::newRow("truncated at the end")
        << QByteArray("a\xe2\x82") << QString::fromUtf8("a\xc3\xa2\xc2\x82");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80")
                                     << QString::fromUtf8("\xc3\xb4\xc2\x90\xc2\x80\xc2\x80");
}

void FolderListTest::displayNameIsReadable()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, expected);
    // QByteArray::toStdString keeps every byte, including those that are not valid UTF-8.
    QCOMPARE(kalvisto::shownText(name.toStdString()), expected);
    // Invalid rows must not turn into U+FFFD; they still give readable text.
    QVERIFY(!kalvisto::shownText(name.toStdString()).contains(QChar::ReplacementCharacter));
}

// The real dialog is replaced by a lambda, so no window opens and each click only records what the
// chooser asked for.
void FolderListTest::chooserPreselectsAcceptsAndRemembers()
{
    QWidget window;
    FolderChooser button(&window);
    FolderChooser* const chooser = &button;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList preselected;
    QList<QWidget*> parents;
    std::optional<QString> answer;
    // Each call appends, so last() is the most recent click. Returning answer decides the outcome:
    // std::nullopt stands for cancel, a value for a folder accepted.
    chooser->setFolderDialog([&preselected, &parents, &answer](QWidget* parent, const QString& folder) {
        parents.append(parent);
        preselected.append(folder);
        return answer;
    });
    QStringList accepted;
    QString replacement;
    // The handler gets the accepted value by reference. It overwrites the value only when
    // replacement is not null, and "" is not null, which the empty-value step relies on.
    chooser->setAcceptHandler([&accepted, &replacement](QString& value) {
        accepted.append(value);
        if (!replacement.isNull())
            value = replacement;
    });
    const auto clickChooser = [chooser] { QTest::mouseClick(chooser, Qt::LeftButton); };

    // Folders that exist, so that each one is preselected as it is.
    const TempFolder remembered;
    remembered.makeFolder("photos");
    remembered.makeFolder("pictures");
    const QString photos = QString::fromStdString(remembered.at("photos"));
    const QString pictures = QString::fromStdString(remembered.at("pictures"));
    // Cancelled: no handler, nothing remembered.
    answer = std::nullopt;
    // First click, before anything is remembered.
    clickChooser();
    // "UserPath" names nothing here, so the dialog opens where photos are, its name field empty.
    const QString fallback = FolderChooser::fallbackFolder();
    QVERIFY(QFileInfo(fallback).isDir());
    QCOMPARE(preselected, QStringList { fallback });
    QCOMPARE(accepted, QStringList {});
    QCOMPARE(chooser->rememberedFolder(), QString());

    // Accepted: the handler, then the folder is remembered and preselected next time.
    answer = photos;
    // An accepted folder is not yet the preselection for this click: it still opens at the
    // fallback.
    clickChooser();
    QCOMPARE(preselected.last(), fallback);
    QCOMPARE(accepted, QStringList { photos });
    QCOMPARE(chooser->rememberedFolder(), photos);

    // Cancelled again: still the same remembered folder.
    answer = std::nullopt;
    clickChooser();
    QCOMPARE(preselected.last(), photos);
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(chooser->rememberedFolder(), photos);

    // The handler changes the value: what it leaves is remembered; an empty value is not.
    answer = QStringLiteral("/");
    replacement = pictures;
    clickChooser();
    QCOMPARE(accepted.last(), QStringLiteral("/"));
    QCOMPARE(chooser->rememberedFolder(), pictures);
    replacement = QString(QLatin1String(""));
    // The handler now empties the value; it is still called (three accepted in all), but the
    // remembered folder stays pictures.
    clickChooser();
    QCOMPARE(preselected.last(), pictures);
    QCOMPARE(chooser->rememberedFolder(), pictures);
    QCOMPARE(accepted.size(), 3);
    // A remembered folder that names nothing any more: the dialog opens where photos are again.
    remembered.remove("pictures");
    clickChooser();
    QCOMPARE(preselected.last(), fallback);
    // Modal to the window, not to the button.
    QCOMPARE(parents, QList<QWidget*>(preselected.size(), &window));
}

// Checks the chooser as a square, icon-only button.
void FolderListTest::chooserIsAnIconButton()
{
    QWidget window;
    FolderChooser button(&window);
    FolderChooser* const chooser = &button;
    // A width of 0 with a height of 23 is asked for; the button is expected to come out 23 wide,
    // as wide as it is tall.
    chooser->setGeometry(14, 32, 0, 23);
    QCOMPARE(chooser->width(), 23);
    QVERIFY(chooser->text().isEmpty());
    QVERIFY(!chooser->icon().isNull());
    QCOMPARE(chooser->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

// Creates the application and runs every test slot. The .moc include that follows is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(FolderListTest)
#include "folder_list_test.moc"
