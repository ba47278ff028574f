// Bad input through the real window: a working folder removed after it was accepted, a file removed between
// its listing and its numbering, pictures that are empty, text, cut short or announce billions of pixels, and
// names the file system refuses. Each gives the report it should, failure blocks in the page's log or the
// error dialog for a picture, and nothing else: no file lost, no dialog where a log is due, no crash.
#include "tests/support/temp_folder.h"
#include "tests/ui/jpeg_bytes.h"
#include "tests/ui/window_driver.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

using kalvisto::TForm1;
using kalvisto::testing::TempFolder;
using namespace kalvisto::testing;
using Names = std::set<std::string>;

namespace {

const QString kHeader = QStringLiteral("*** Erreur: le fichier n'a pas pu être renommé.");
const QString kHeaderBlank = QStringLiteral("*** Erreur: le fichier n'a pas pu être renommé. ");

// More than the 255 bytes a name may have on every file system the program meets.
const std::string kOverLong(300, 'n');
const QString kNamesTooLong = QStringLiteral(
    "*** 2 fichiers gardent leur nom : les nouveaux noms sont trop longs pour le système de fichiers.");

// A JPEG file's bytes; with detail, so that a cut in it lands inside the picture's data.
std::string jpegBytes(QSize size, bool detailed = false)
{
    QImage image = filledPicture(size, QColor(30, 90, 160));
    if (detailed)
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7919 + y * 104729 + x * y) % 61 * 4));
    return kalvisto::testing::jpegBytes(image);
}

QString dialogText(const QString& message)
{
    return message
        + QStringLiteral(
            "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.");
}

// A shown window and a folder of its own, the error dialog answered OK and its texts kept.
struct Fixture {
    Fixture()
        : window(std::make_unique<TForm1>())
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the window was not exposed");
    }
    [[nodiscard]] QString at(const std::string& name) const { return fromUtf8(folder.at(name)); }

    // Every name of the folder list added to the source, in the list's order.
    void addAllToSource()
    {
        TForm1& w = *window;
        for (const auto& name : w.FileListBox1->names())
            clickRow(w.FileListBox1, name, Qt::ControlModifier);
        click(w.ButtonAjouterSelection);
    }

    TempFolder folder;
    AnswerErrorsOk errors;
    std::unique_ptr<TForm1> window;
};

// The failure blocks of the two phases, as each command words them.
QStringList renommeFirstPhase(const QString& old, const QString& temporary)
{
    return { kHeaderBlank, "    Ancien nom    = " + old, "    Nom temporaire= " + temporary };
}
QStringList renommeSecondPhase(const QString& temporary, const QString& final)
{
    return { kHeader, "    Nom temporaire = " + temporary, "    Nouveau nom    = " + final };
}
QStringList numeroteFirstPhase(const QString& old, const QString& temporary)
{
    return { kHeader, "    Ancien nom    = " + old, "    Nom temporaire= " + temporary };
}
QStringList numeroteSecondPhase(const QString& temporary, const QString& final)
{
    return { kHeaderBlank, "    Nom temporaire= " + temporary, "    Nouveau nom   = " + final };
}

} // namespace

class BadInputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void removedWorkingFolder();
    void fileRemovedBetweenListingAndNumbering();
    void pictureThatCannotBeShown_data();
    void pictureThatCannotBeShown();
    void namesTheFileSystemRefuses_data();
    void namesTheFileSystemRefuses();
};

void BadInputTest::removedWorkingFolder()
{
    Fixture f;
    f.folder.write("gone/001.jpg", jpegBytes({ 40, 30 }));
    f.folder.write("gone/002.jpg", jpegBytes({ 40, 30 }));
    TForm1& w = *f.window;
    const std::string gone = f.folder.at("gone");
    acceptFolder(w, gone);
    f.addAllToSource();
    QCOMPARE(shownNames(w.FileListBoxSelection), (QStringList { "001.jpg", "002.jpg" }));
    std::filesystem::remove_all(gone);
    const auto in = [&](const char* name) { return f.at(std::string("gone/") + name); };

    // Renommer: every number of the range fails in both phases, one line counts them, and the refresh
    // lists nothing.
    w.MenuItemRenomme->trigger();
    fillRenomme(w, "", "1", "2", 3, ".jpg", "n", "1", 1, ".jpg");
    click(w.ButtonRenommer);
    QCOMPARE(logLines(w.MemoRenommeMessages),
        renommeFirstPhase(in("001.jpg"), in("n1.jpg.temp"))
            + renommeFirstPhase(in("002.jpg"), in("n2.jpg.temp"))
            + renommeSecondPhase(in("n1.jpg.temp"), in("n1.jpg"))
            + renommeSecondPhase(in("n2.jpg.temp"), in("n2.jpg"))
            + QStringList {
                QStringLiteral("*** 2 numéros de la plage n'ont pas de fichier dans le dossier.") });
    QCOMPARE(w.FileListBox1->count(), std::size_t(0));
    QCOMPARE(w.MemoDossier->toPlainText(), fromUtf8(gone));
    // It renamed nothing, so "Défaire" has nothing to undo and stays as it was.
    QVERIFY(!w.ButtonDefaire->isEnabled());
    click(w.ButtonDefaire);
    QCOMPARE(logLines(w.MemoRenommeMessages).size(), 13);

    // Numéroter: the source listed before the removal fails name by name; it renamed nothing, so the source
    // stays for another try.
    w.MenuItemNumerote->trigger();
    fillNumerote(w, "p", "1", 1, ".jpg");
    click(w.ButtonNumerote);
    QCOMPARE(logLines(w.MemoNumeroteMessages),
        numeroteFirstPhase(in("001.jpg"), in("001.jpg.temp"))
            + numeroteFirstPhase(in("002.jpg"), in("002.jpg.temp"))
            + numeroteSecondPhase(in("001.jpg.temp"), in("p1.jpg"))
            + numeroteSecondPhase(in("002.jpg.temp"), in("p2.jpg")));
    QCOMPARE(w.FileListBox1->count(), std::size_t(0));
    QCOMPARE(w.FileListBoxSelection->count(), std::size_t(2));
    // Nothing was numbered, so "Défaire" has nothing to give back and stays as it was.
    QVERIFY(!w.ButtonNumeroteDefaire->isEnabled());
    click(w.ButtonNumeroteDefaire);
    QCOMPARE(logLines(w.MemoNumeroteMessages).size(), 12);
    QCOMPARE(w.FileListBoxSelection->count(), std::size_t(2));

    QVERIFY(!std::filesystem::exists(gone));
    QCOMPARE(f.errors.texts, QStringList());
}

void BadInputTest::fileRemovedBetweenListingAndNumbering()
{
    Fixture f;
    for (const char* name : { "a.txt", "b.txt", "c.txt" })
        f.folder.write(name, name);
    TForm1& w = *f.window;
    acceptFolder(w, f.folder.path());
    f.addAllToSource();
    std::filesystem::remove(f.folder.at("b.txt"));
    // Still listed: the list changes only when it is refreshed.
    QCOMPARE(shownNames(w.FileListBox1), (QStringList { "a.txt", "b.txt", "c.txt" }));

    fillNumerote(w, "n", "1", 1, ".txt");
    click(w.ButtonNumerote);
    // Its number stays unused; the others are numbered as if it were there.
    QCOMPARE(f.folder.names(), (Names { "n1.txt", "n3.txt" }));
    QCOMPARE(f.folder.read("n3.txt"), std::string("c.txt"));
    QCOMPARE(logLines(w.MemoNumeroteMessages),
        numeroteFirstPhase(f.at("b.txt"), f.at("b.txt.temp"))
            + numeroteSecondPhase(f.at("b.txt.temp"), f.at("n2.txt")));
    QCOMPARE(shownNames(w.FileListBox1), (QStringList { "n1.txt", "n3.txt" }));

    click(w.ButtonNumeroteDefaire);
    QCOMPARE(f.folder.names(), (Names { "a.txt", "c.txt" }));
    QCOMPARE(f.folder.read("c.txt"), std::string("c.txt"));
    QCOMPARE(logLines(w.MemoNumeroteMessages).size(), 6);
    QCOMPARE(f.errors.texts, QStringList());
}

void BadInputTest::pictureThatCannotBeShown_data()
{
    QTest::addColumn<QByteArray>("content");
    // Empty when the picture loads and replaces the one shown.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QSize>("shown");
    const QSize before(800, 100);
    QTest::newRow("empty") << QByteArray() << QStringLiteral("Empty input file.") << before;
    QTest::newRow("text") << QByteArray("Ceci n'est pas une image.\n")
                          << QStringLiteral("Not a JPEG file: starts with 0x43 0x65.") << before;
    const std::string whole = jpegBytes({ 640, 480 }, true);
    QTest::newRow("cut in half") << QByteArray::fromStdString(whole.substr(0, whole.size() / 2)) << QString()
                                 << QSize(640, 480);
    QTest::newRow("header only") << QByteArray::fromStdString(whole.substr(0, 700)) << QString()
                                 << QSize(640, 480);
    QTest::newRow("65000 x 65000 in its header")
        << QByteArray::fromStdString(withAnnouncedSize(jpegBytes({ 16, 16 }), { 65000, 65000 }))
        << QStringLiteral(
               "Image too big: 65000 x 65000 pixels, more than the 200000000 pixels a preview decodes.")
        << before;
}

void BadInputTest::pictureThatCannotBeShown()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(QSize, shown);
    Fixture f;
    f.folder.write("photo.jpg", jpegBytes({ 800, 100 }));
    f.folder.write("x.jpg", content.toStdString());
    TForm1& w = *f.window;
    acceptFolder(w, f.folder.path());
    clickRow(w.FileListBox1, "photo.jpg");
    QCOMPARE(w.Image1->pictureSize(), QSize(800, 100));

    clickRow(w.FileListBox1, "x.jpg");
    QCOMPARE(f.errors.texts, message.isEmpty() ? QStringList() : QStringList { dialogText(message) });
    QVERIFY(w.Image1->hasPicture());
    QCOMPARE(w.Image1->pictureSize(), shown);
    // The list, its selection and the working folder stay; the next selection change tries again.
    QCOMPARE(shownNames(w.FileListBox1), (QStringList { "photo.jpg", "x.jpg" }));
    QCOMPARE(w.FileListBox1->selectedPositions(), std::vector<std::size_t> { 1 });
    clickRow(w.FileListBox1, "photo.jpg");
    QCOMPARE(w.Image1->pictureSize(), QSize(800, 100));
    QCOMPARE(f.errors.texts.size(), message.isEmpty() ? 0 : 1);
}

void BadInputTest::namesTheFileSystemRefuses_data()
{
    // Which field gets the over-long text; the log's lines depend on the folder, so the test makes them.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("namesAfter");
    // The line that ends the log: how many renames met a name too long, or how many files kept their names
    // because their new names would have been too long.
    QTest::addColumn<QString>("reason");
    QTest::newRow("EditDebut1: no file of that name")
        << QStringLiteral("EditDebut1") << QStringList { "001.txt", "002.txt" }
        << QStringLiteral("*** 2 renommages ont échoué : le nom est trop long pour ce système de fichiers.");
    // A new name too long for the file system is seen before anything is renamed: the files keep their
    // names, each with its phase-two block, and one line says why.
    QTest::newRow("EditDebut2: no final name")
        << QStringLiteral("EditDebut2") << QStringList { "001.txt", "002.txt" } << kNamesTooLong;
    QTest::newRow("LENRDebutNom: no final name")
        << QStringLiteral("LENRDebutNom") << QStringList { "001.txt", "002.txt" } << kNamesTooLong;
}

void BadInputTest::namesTheFileSystemRefuses()
{
    QFETCH(QString, field);
    QFETCH(QStringList, namesAfter);
    QFETCH(QString, reason);
    Fixture f;
    f.folder.write("001.txt", "1");
    f.folder.write("002.txt", "2");
    TForm1& w = *f.window;
    acceptFolder(w, f.folder.path());
    QStringList log;
    QPlainTextEdit* messages = w.MemoRenommeMessages;
    if (field == QLatin1String("LENRDebutNom")) {
        f.addAllToSource();
        fillNumerote(w, kOverLong, "1", 1, ".txt");
        click(w.ButtonNumerote);
        messages = w.MemoNumeroteMessages;
        log = numeroteSecondPhase(f.at("001.txt.temp"), f.at(kOverLong + "1.txt"))
            + numeroteSecondPhase(f.at("002.txt.temp"), f.at(kOverLong + "2.txt"));
    } else {
        w.MenuItemRenomme->trigger();
        const bool source = field == QLatin1String("EditDebut1");
        fillRenomme(
            w, source ? kOverLong : "", "1", "2", 3, ".txt", source ? "n" : kOverLong, "1", 1, ".txt");
        click(w.ButtonRenommer);
        const std::string debut1 = source ? kOverLong : "";
        const std::string debut2 = source ? "n" : kOverLong;
        if (source) {
            for (const char* number : { "1", "2" })
                log += renommeFirstPhase(
                    f.at(debut1 + "00" + number + ".txt"), f.at(debut2 + number + ".txt.temp"));
        }
        for (const char* number : { "1", "2" })
            log += renommeSecondPhase(f.at(debut2 + number + ".txt.temp"), f.at(debut2 + number + ".txt"));
    }
    log.append(reason);
    // No file can bear a name the file system refuses: the numbers of the range have none.
    if (field == QLatin1String("EditDebut1"))
        log.append(QStringLiteral("*** 2 numéros de la plage n'ont pas de fichier dans le dossier."));
    QCOMPARE(logLines(messages), log);
    QStringList names;
    for (const auto& name : f.folder.names())
        names.append(fromUtf8(name));
    QCOMPARE(names, namesAfter);
    QCOMPARE(f.folder.read(namesAfter.back().toStdString()), std::string("2"));
    QCOMPARE(f.errors.texts, QStringList());
}

QTEST_MAIN(BadInputTest)
#include "bad_input_test.moc"
