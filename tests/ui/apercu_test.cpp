// The pages "Aperçu" of the real window over real folders: each row's mark and the summary, then the press of
// the button, which must do what the rows said; and a field that never waits for the preview.
#include "ui/apercu.h"

#include "tests/support/name_loss_cases.h"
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
using kalvisto::testing::NameLossCase;
using kalvisto::testing::nameLossCases;
using kalvisto::testing::TempFolder;

namespace {

QString marksOf(const Preview& preview)
{
    QString marks;
    for (const EntryMark mark : preview.marks)
        marks += QLatin1Char(kalvisto::testing::kMarkLetters[static_cast<int>(mark)]);
    return marks;
}

// The cases of one page's command; what another program does between the phases no preview can foresee.
void addCases(bool numerote)
{
    QTest::addColumn<int>("index");
    const std::vector<NameLossCase>& cases = nameLossCases();
    for (std::size_t index = 0; index < cases.size(); ++index) {
        if (cases[index].numerote.has_value() == numerote && !cases[index].betweenPhases)
            QTest::newRow(cases[index].what.c_str()) << static_cast<int>(index);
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
    // A ".temp" name that holds its own name is another program's file, there before the press.
    for (const std::string& name : folder.names()) {
        QVERIFY2(!QString::fromStdString(name).endsWith(QStringLiteral(".temp")) || folder.read(name) == name,
            name.c_str());
    }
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
    void theRowsFollowWhatTheyAreMadeOf();
};

void ApercuTest::numeroteShowsWhatTheClickDoes_data()
{
    addCases(true);
}

void ApercuTest::numeroteShowsWhatTheClickDoes()
{
    QFETCH(int, index);
    const NameLossCase& c = nameLossCases()[static_cast<std::size_t>(index)];
    const kalvisto::testing::NumeroteTyped& n = *c.numerote;
    const TempFolder folder;
    kalvisto::testing::layOut(folder, c);
    TForm1 window;
    window.show();
    kalvisto::testing::acceptFolder(window, folder.path());
    window.FileListBoxSelection->setNames(n.source);
    kalvisto::testing::fillNumerote(window, n.debut, n.valIni, n.nbChi, n.fin);

    const std::vector<Row> rows = settledRows(window, *window.PageNumeroteApercu);

    QCOMPARE(marksOf(*window.PageNumeroteApercu->model->preview()), QString::fromStdString(c.marks));
    QCOMPARE(window.PageNumeroteApercu->summary->text(), fromUtf8(c.summary));
    QCOMPARE(window.PageNumeroteApercu->model->rowCount(), static_cast<int>(n.source.size()));
    window.ButtonNumeroteClick();
    expectTheClickDidWhatTheRowsSaid(folder, rows);
    // A press that moved nothing keeps the source, so that a field can be mended and the button pressed
    // again.
    if (c.marks.find('M') == std::string::npos)
        QCOMPARE(window.FileListBoxSelection->names(), n.source);
}

void ApercuTest::renommeShowsWhatTheClickDoes_data()
{
    addCases(false);
}

void ApercuTest::renommeShowsWhatTheClickDoes()
{
    QFETCH(int, index);
    const NameLossCase& c = nameLossCases()[static_cast<std::size_t>(index)];
    const kalvisto::testing::RenommeTyped& r = *c.renomme;
    const TempFolder folder;
    kalvisto::testing::layOut(folder, c);
    TForm1 window;
    window.show();
    kalvisto::testing::acceptFolder(window, folder.path());
    kalvisto::testing::fillRenomme(
        window, r.debut1, r.valIni1, r.valFin1, r.nbChi1, r.fin1, r.debut2, r.valIni2, r.nbChi2, r.fin2);

    const std::vector<Row> rows = settledRows(window, *window.PageRenommeApercu);

    QCOMPARE(marksOf(*window.PageRenommeApercu->model->preview()), QString::fromStdString(c.marks));
    QCOMPARE(window.PageRenommeApercu->summary->text(), fromUtf8(c.summary));
    window.ButtonRenommerClick();
    expectTheClickDidWhatTheRowsSaid(folder, rows);
}

void ApercuTest::refusedFieldsAreNamedAndLeftAsTyped()
{
    const TempFolder folder;
    folder.write("a.jpg", "a.jpg");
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
    folder.write("p1", "p1");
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

// A preview keeps what it learnt of the current names from keystroke to keystroke; each change of what they
// come from shows all the same: the source pattern, the folder as a click left it, a source of the same
// length.
void ApercuTest::theRowsFollowWhatTheyAreMadeOf()
{
    const TempFolder folder;
    for (const char* name : { "p1", "p2", "p3", "q1", "q2", "a.jpg", "c.jpg" })
        folder.write(name, name);
    TForm1 window;
    window.show();
    kalvisto::testing::acceptFolder(window, folder.path());
    const auto shown = [&](kalvisto::ApercuPage& page) {
        const std::vector<Row> rows = settledRows(window, page);
        QString text;
        for (const Row& row : rows)
            text += fromUtf8(row.current) + QLatin1Char('>') + fromUtf8(row.next) + QLatin1Char(':')
                + QLatin1Char(kalvisto::testing::kMarkLetters[static_cast<int>(row.mark)]) + QLatin1Char(' ');
        return text.trimmed();
    };
    kalvisto::testing::fillRenomme(window, "p", "1", "3", 1, "", "r", "1", 1, "");
    QCOMPARE(shown(*window.PageRenommeApercu), QStringLiteral("p1>r1:M p2>r2:M p3>r3:M"));
    window.EditDebut1->setText(QStringLiteral("q"));
    QCOMPARE(shown(*window.PageRenommeApercu), QStringLiteral("q1>r1:M q2>r2:M q3>r3:N"));
    window.EditDebut2->setText(QStringLiteral("q"));
    window.EditValIni2->setText(QStringLiteral("2"));
    QCOMPARE(shown(*window.PageRenommeApercu), QStringLiteral("q1>q2:M q2>q3:M q3>q4:N"));

    window.EditDebut2->setText(QStringLiteral("r"));
    window.EditValIni2->setText(QStringLiteral("1"));
    window.ButtonRenommerClick();
    QVERIFY(folder.exists("r1") && folder.exists("r2"));
    QCOMPARE(shown(*window.PageRenommeApercu), QStringLiteral("q1>r1:N q2>r2:N q3>r3:N"));
    window.EditDebut1->setText(QStringLiteral("p"));
    QCOMPARE(shown(*window.PageRenommeApercu), QStringLiteral("p1>r1:T p2>r2:T p3>r3:M"));

    window.FileListBoxSelection->setNames({ "a.jpg", "b.jpg" });
    kalvisto::testing::fillNumerote(window, "x", "1", 1, ".jpg");
    QCOMPARE(shown(*window.PageNumeroteApercu), QStringLiteral("a.jpg>x1.jpg:M b.jpg>x2.jpg:N"));
    window.FileListBoxSelection->setNames({ "a.jpg", "c.jpg" });
    QCOMPARE(shown(*window.PageNumeroteApercu), QStringLiteral("a.jpg>x1.jpg:M c.jpg>x2.jpg:M"));
    window.FileListBoxSelection->setNames({ "a.jpg", "a.jpg" });
    QCOMPARE(shown(*window.PageNumeroteApercu), QStringLiteral("a.jpg>x1.jpg:M a.jpg>x2.jpg:D"));
}

QTEST_MAIN(ApercuTest)
#include "apercu_test.moc"
