// The pages "Aperçu" of the real window over real folders: each row's mark and the summary, then the press of
// the button, which must do what the rows said; and a field that never waits for the preview.
#include "ui/apercu.h"

#include "tests/support/photo_samples.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/window_driver.h"

#include <QDateTime>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using kalvisto::EntryMark;
using kalvisto::Preview;
using kalvisto::TForm1;
using kalvisto::testing::fromUtf8;
using kalvisto::testing::TempFolder;

namespace {

// One letter per mark, in the order of EntryMark.
constexpr char kMarkLetters[] = "MTWFOLPDN";

QString marksOf(const Preview& preview)
{
    QString marks;
    for (const EntryMark mark : preview.marks)
        marks += QLatin1Char(kMarkLetters[static_cast<int>(mark)]);
    return marks;
}

// Lays out files ("x/" a folder), each file holding its own name.
void lay(const TempFolder& folder, const QStringList& files)
{
    for (const QString& file : files) {
        if (file.endsWith(QLatin1Char('/')))
            folder.makeFolder(file.chopped(1).toStdString());
        else
            folder.write(file.toStdString(), file.toStdString());
    }
}

struct Row {
    std::string current;
    std::string next;
    EntryMark mark;
};

// What the page shows once it has caught up, and the rows as its model gives them.
std::vector<Row> settledRows(TForm1& window, kalvisto::ApercuPage& page)
{
    [&] { QTRY_VERIFY(window.apercuFeed->upToDate()); }();
    std::vector<Row> rows;
    const auto& preview = page.model->preview();
    if (!preview)
        return rows;
    for (std::uint64_t index = 0; index < preview->size(); ++index) {
        Row row;
        preview->namesAt(index, row.current, row.next);
        row.mark = preview->marks[index];
        rows.push_back(row);
        // The view shows what the preview says.
        const QModelIndex shown = page.model->index(static_cast<int>(index), 1);
        if (shown.data().toString() != fromUtf8(row.next))
            qWarning("row %d shows %s", static_cast<int>(index), qPrintable(shown.data().toString()));
    }
    return rows;
}

// After the press: each file the rows said would move bears its new name, each that keeps its name still
// bears it, and nothing else holds a file of the batch.
void expectTheClickDidWhatTheRowsSaid(const TempFolder& folder, const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        switch (row.mark) {
        case EntryMark::Moves:
            QVERIFY2(folder.exists(row.next), row.next.c_str());
            QCOMPARE(fromUtf8(folder.read(row.next)), fromUtf8(row.current));
            break;
        case EntryMark::NoFile:
        case EntryMark::Twice:
            QVERIFY2(!folder.exists(row.next) || folder.read(row.next) != row.current, row.next.c_str());
            break;
        default:
            QVERIFY2(folder.exists(row.current), row.current.c_str());
            QCOMPARE(fromUtf8(folder.read(row.current)), fromUtf8(row.current));
            break;
        }
    }
    for (const std::string& name : folder.names())
        QVERIFY2(!QString::fromStdString(name).endsWith(QStringLiteral(".temp")), name.c_str());
}

} // namespace

class ApercuTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numeroteShowsWhatTheClickDoes_data();
    void numeroteShowsWhatTheClickDoes();
    void renommeShowsWhatTheClickDoes_data();
    void renommeShowsWhatTheClickDoes();
    void refusedFieldsAreNamedAndLeftAsTyped();
    void aKeystrokeNeverWaitsForThePreview();
    void theDateSortShowsTheMomentOfEachRow();
};

void ApercuTest::numeroteShowsWhatTheClickDoes_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QString>("debut");
    QTest::addColumn<QString>("valIni");
    QTest::addColumn<QString>("fin");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("summary");

    const QStringList abc { "a.jpg", "b.jpg", "c.jpg" };
    QTest::newRow("a clean numbering") << abc << abc << "Im-"
                                       << "12"
                                       << ".jpg"
                                       << "MMM"
                                       << "Source : 3 fichiers. 3 fichiers seront renommés.";
    QTest::newRow("a new name held by a file outside the source")
        << QStringList { "a.jpg", "b.jpg", "Im-2.jpg" } << QStringList { "a.jpg", "b.jpg" } << "Im-"
        << "1"
        << ".jpg"
        << "MT"
        << "Source : 2 fichiers. 1 fichier sera renommé, 1 fichier garde son nom (1 nouveau nom déjà pris).";
    QTest::newRow("a new name held by a folder")
        << QStringList { "a.jpg", "Im-1.jpg/" } << QStringList { "a.jpg" } << "Im-"
        << "1"
        << ".jpg"
        << "T"
        << "Source : 1 fichier. 0 fichier sera renommé, 1 fichier garde son nom (1 nouveau nom déjà pris).";
    QTest::newRow("waiting on a file that keeps its name")
        << QStringList { "1", "2", "3" } << QStringList { "1", "2" } << ""
        << "2"
        << ""
        << "WT"
        << "Source : 2 fichiers. 0 fichier sera renommé, 2 fichiers gardent leur nom (1 nouveau nom déjà "
           "pris, 1 en attente d'un fichier qui garde son nom).";
    QTest::newRow("a swap") << QStringList { "1", "2" } << QStringList { "2", "1" } << ""
                            << "1"
                            << ""
                            << "MM"
                            << "Source : 2 fichiers. 2 fichiers seront renommés.";
    QTest::newRow("a subfolder that does not exist")
        << abc << QStringList { "a.jpg", "b.jpg" } << "nulle-part/"
        << "1"
        << ""
        << "FF"
        << "Source : 2 fichiers. 0 fichier sera renommé, 2 fichiers gardent leur nom (2 dossier inexistant).";
    QTest::newRow("an existing subfolder")
        << QStringList { "a.jpg", "vacances/" } << QStringList { "a.jpg" } << "vacances/"
        << "1"
        << ".jpg"
        << "M"
        << "Source : 1 fichier. 1 fichier sera renommé.";
    QTest::newRow("a name too long")
        << abc << QStringList { "a.jpg" } << QString(300, QLatin1Char('n')) << "1"
        << ""
        << "L"
        << "Source : 1 fichier. 0 fichier sera renommé, 1 fichier garde son nom (1 "
           "nouveau nom trop long).";
    QTest::newRow("a file twice in the source")
        << abc << QStringList { "a.jpg", "b.jpg", "a.jpg" } << "x"
        << "1"
        << "*"
        << "MMD"
        << "Source : 3 fichiers. 2 fichiers seront renommés, 1 fichier garde son nom (1 deux fois dans la "
           "source).";
    QTest::newRow("no file of that name")
        << abc << QStringList { "a.jpg", "z.jpg" } << "x"
        << "1"
        << "*"
        << "MN"
        << "Source : 2 fichiers. 1 fichier sera renommé, 1 fichier garde son "
           "nom (1 fichier introuvable).";
}

void ApercuTest::numeroteShowsWhatTheClickDoes()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, source);
    QFETCH(QString, debut);
    QFETCH(QString, valIni);
    QFETCH(QString, fin);
    QFETCH(QString, marks);
    QFETCH(QString, summary);
    const TempFolder folder;
    lay(folder, files);
    TForm1 window;
    window.show();
    kalvisto::testing::acceptFolder(window, folder.path());
    std::vector<std::string> names;
    for (const QString& name : source)
        names.push_back(name.toStdString());
    window.FileListBoxSelection->setNames(names);
    kalvisto::testing::fillNumerote(window, debut.toStdString(), valIni.toStdString(), 1, fin.toStdString());

    const std::vector<Row> rows = settledRows(window, *window.PageNumeroteApercu);

    QCOMPARE(marksOf(*window.PageNumeroteApercu->model->preview()), marks);
    QCOMPARE(window.PageNumeroteApercu->summary->text(), summary);
    QCOMPARE(window.PageNumeroteApercu->model->rowCount(), source.size());
    window.ButtonNumeroteClick();
    expectTheClickDidWhatTheRowsSaid(folder, rows);
    // A press that moved nothing keeps the source, so that a field can be mended and the button pressed
    // again.
    if (!marks.contains(QLatin1Char('M')))
        QCOMPARE(kalvisto::testing::shownNames(window.FileListBoxSelection), source);
}

void ApercuTest::renommeShowsWhatTheClickDoes_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("valFin");
    QTest::addColumn<QString>("debut2");
    QTest::addColumn<QString>("valIni2");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("summary");

    const QStringList five { "p1", "p2", "p3", "p4", "p5" };
    QTest::newRow("a shift by one") << five << "5"
                                    << "p"
                                    << "2"
                                    << "MMMMM"
                                    << "5 fichiers seront renommés.";
    QTest::newRow("a shift with a gap") << QStringList { "p1", "p2", "p4", "p5" } << "5"
                                        << "p"
                                        << "3"
                                        << "MMNMM"
                                        << "4 fichiers seront renommés, 1 numéro sans fichier.";
    QTest::newRow("a shift against a file outside the range")
        << QStringList { "p1", "p2", "p3", "p4" } << "3"
        << "p"
        << "2"
        << "WWT"
        << "0 fichier sera renommé, 3 fichiers gardent leur nom (1 nouveau nom déjà pris, 2 en attente d'un "
           "fichier qui garde son nom).";
    QTest::newRow("a new pattern") << five << "5"
                                   << "photo-"
                                   << "100"
                                   << "MMMMM"
                                   << "5 fichiers seront renommés.";
}

void ApercuTest::renommeShowsWhatTheClickDoes()
{
    QFETCH(QStringList, files);
    QFETCH(QString, valFin);
    QFETCH(QString, debut2);
    QFETCH(QString, valIni2);
    QFETCH(QString, marks);
    QFETCH(QString, summary);
    const TempFolder folder;
    lay(folder, files);
    TForm1 window;
    window.show();
    kalvisto::testing::acceptFolder(window, folder.path());
    kalvisto::testing::fillRenomme(
        window, "p", "1", valFin.toStdString(), 1, "", debut2.toStdString(), valIni2.toStdString(), 1, "");

    const std::vector<Row> rows = settledRows(window, *window.PageRenommeApercu);

    QCOMPARE(marksOf(*window.PageRenommeApercu->model->preview()), marks);
    QCOMPARE(window.PageRenommeApercu->summary->text(), summary);
    window.ButtonRenommerClick();
    expectTheClickDidWhatTheRowsSaid(folder, rows);
}

void ApercuTest::refusedFieldsAreNamedAndLeftAsTyped()
{
    const TempFolder folder;
    lay(folder, { "a.jpg" });
    TForm1 window;
    window.show();
    kalvisto::testing::fillRenomme(window, "p", "7", "5", 1, "", "q", "x", 1, "");
    settledRows(window, *window.PageRenommeApercu);
    QCOMPARE(window.PageRenommeApercu->summary->text(),
        QStringLiteral("Rien ne sera renommé. Il faut d'abord définir le dossier de travail. Fichier source, "
                       "partie numérique, valeur finale : Est attendu un entier plus grand ou égal au nombre "
                       "initial. Fichier destination, partie numérique, valeur initiale : Un nombre entier "
                       "naturel est attendu."));
    QCOMPARE(window.EditValFin1->text(), QStringLiteral("5"));
    QCOMPARE(window.EditValIni2->text(), QStringLiteral("x"));

    kalvisto::testing::acceptFolder(window, folder.path());
    window.FileListBoxSelection->setNames({ "a.jpg" });
    kalvisto::testing::fillNumerote(window, "Im-", "-1", 3, ".jpg");
    settledRows(window, *window.PageNumeroteApercu);
    QCOMPARE(window.PageNumeroteApercu->summary->text(),
        QStringLiteral("Source : 1 fichier. Rien ne sera renommé. Fichier de destination, partie numérique, "
                       "valeur initiale : La valeur initiale doit être supérieure ou égale à 0."));
    QCOMPARE(window.LENRValIni->text(), QStringLiteral("-1"));
    QCOMPARE(window.PageNumeroteApercu->model->rowCount(), 0);
}

// Over a range of 100,000 numbers the preview takes far longer than a keystroke: the field takes the next key
// while the preview of the first one is still being worked out, and the page catches up afterwards.
void ApercuTest::aKeystrokeNeverWaitsForThePreview()
{
    const TempFolder folder;
    lay(folder, { "p1" });
    TForm1 window;
    window.show();
    kalvisto::testing::acceptFolder(window, folder.path());
    kalvisto::testing::fillRenomme(window, "p", "1", "100000", 1, "", "q", "1", 1, "");
    settledRows(window, *window.PageRenommeApercu);
    window.EditDebut2->setFocus();

    QTest::keyClick(window.EditDebut2, Qt::Key_A);
    // The request goes out at the next turn of the event loop; the preview is then worked out elsewhere.
    QCoreApplication::processEvents();
    QTest::keyClick(window.EditDebut2, Qt::Key_B);

    QCOMPARE(window.EditDebut2->text(), QStringLiteral("qab"));
    QVERIFY(!window.apercuFeed->upToDate());
    settledRows(window, *window.PageRenommeApercu);
    QCOMPARE(window.PageRenommeApercu->summary->text(),
        QStringLiteral("1 fichier sera renommé, 99999 numéros sans fichier."));
    QCOMPARE(window.PageRenommeApercu->model->index(0, 1).data().toString(), QStringLiteral("qab1"));
}

// After "Trier par date de prise de vue" each row tells when its photo was taken, or that it has no date and
// sorted by its file's time.
void ApercuTest::theDateSortShowsTheMomentOfEachRow()
{
    const TempFolder folder;
    folder.write("b.jpg",
        kalvisto::testing::jpegFile(kalvisto::testing::exifBlock({ "2024:07:12 10:14:05", "", "+02:00" })));
    folder.write("a.txt", "no date inside");
    const auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 4000);
    std::filesystem::last_write_time(folder.at("a.txt"), written);
    TForm1 window;
    window.show();
    kalvisto::testing::acceptFolder(window, folder.path());
    window.FileListBoxSelection->setNames({ "b.jpg", "a.txt" });
    kalvisto::testing::fillNumerote(window, "x", "1", 1, "*");
    settledRows(window, *window.PageNumeroteApercu);
    QCOMPARE(window.PageNumeroteApercu->model->columnCount(), 3);

    window.MenuItemTrierParDateClick();
    settledRows(window, *window.PageNumeroteApercu);

    const auto* model = window.PageNumeroteApercu->model;
    QCOMPARE(model->columnCount(), 4);
    QCOMPARE(
        model->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Prise de vue"));
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("a.txt"));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(written).time_since_epoch())
                             .count();
    QCOMPARE(model->index(0, 3).data().toString(),
        QStringLiteral("sans date de prise de vue, fichier du ")
            + QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    QCOMPARE(model->index(1, 3).data().toString(),
        QDateTime::fromSecsSinceEpoch(
            QDateTime(QDate(2024, 7, 12), QTime(8, 14, 5), Qt::UTC).toSecsSinceEpoch())
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QTEST_MAIN(ApercuTest)
#include "apercu_test.moc"
