// "Défaire" of both pages through the window, after the other page or another program renamed the files of
// its command: each file of a real folder holds its own first name as its content, so that after every
// "Défaire" the test sees that every file is under a name it had and none under another's name.
#include "tests/support/temp_folder.h"
#include "tests/ui/window_driver.h"
#include "ui/main_window.h"

#include <QPushButton>

#include <cstdint>
#include <filesystem>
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
using Strings = std::vector<std::string>;

namespace {

// A shown window over a folder whose files hold their own names; every batch is stopped once phase one has
// attempted stopBatchesAfter entries, when it is set, as if the user had pressed "Interrompre" then.
struct Fixture {
    explicit Fixture(const Strings& names)
        : window(std::make_unique<TForm1>([this](QWidget* parent) {
            return std::make_unique<BatchProgressDialog>(
                parent, BatchProgressDialog::kShowAfterMs, stopBatchesAfter);
        }))
    {
        for (const auto& name : names)
            folder.write(name, name);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the window was not exposed");
        acceptFolder(*window, folder.path());
    }

    // Renames a file as another program would.
    void renameOutside(const std::string& from, const std::string& to) const
    {
        std::filesystem::rename(folder.at(from), folder.at(to));
    }

    // The source list holds names, in their order, put there with clicks in the folder list.
    void chooseSource(const Strings& names) const
    {
        for (const auto& name : names) {
            clickRow(window->FileListBox1, name);
            click(window->ButtonAjouterSelection);
        }
    }

    TempFolder folder;
    AnswerErrorsOk errors;
    std::optional<std::uint64_t> stopBatchesAfter;
    std::unique_ptr<TForm1> window;
};

// Every file is under the name it holds: the name it had before the commands.
void expectEachUnderItsFirstName(const TempFolder& folder, const Names& expected)
{
    QCOMPARE(folder.names(), expected);
    for (const auto& name : folder.names())
        QCOMPARE(folder.read(name), name);
}

// The lines of the page's log that the program wrote of its own (each starting with "*** ").
QStringList ownLines(const QPlainTextEdit* log)
{
    QStringList own;
    for (const auto& line : logLines(log)) {
        if (line.startsWith(QStringLiteral("*** ")))
            own.append(line);
    }
    return own;
}

} // namespace

class UndoWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numberingShiftedThenTheNumberingsUndo();
    void shiftNumberedThenTheShiftsUndoesForthAndBack();
    void fileRenamedByHandIsFollowed();
    void fileGoneAndNameTakenAreLeftAndCounted();
    void continuedNumberingIsOneNumbering();
    void renommerAgainAfterAStopCountsTheNumbersWithoutFile();
};

void UndoWindowTest::numberingShiftedThenTheNumberingsUndo()
{
    // Eight photos (TIFF, which the preview leaves alone) numbered V-01..V-08, then on page "Renomme"
    // V-04..V-08 shifted to V-06..V-10: the numbering's "Défaire" gives each photo its name from before the
    // numbering.
    const Strings photos { "DSC_0001.tif", "DSC_0002.tif", "DSC_0003.tif", "DSC_0004.tif", "IMG_4501.tif",
        "IMG_4502.tif", "IMG_4503.tif", "IMG_4504.tif" };
    Fixture f(photos);
    TForm1& w = *f.window;
    f.chooseSource(photos);
    fillNumerote(w, "V-", "1", 2, ".tif");
    click(w.ButtonNumerote);
    QCOMPARE(f.folder.names(),
        (Names { "V-01.tif", "V-02.tif", "V-03.tif", "V-04.tif", "V-05.tif", "V-06.tif", "V-07.tif",
            "V-08.tif" }));

    w.MenuItemRenomme->trigger();
    fillRenomme(w, "V-", "4", "8", 2, ".tif", "V-", "6", 2, ".tif");
    click(w.ButtonRenommer);
    QCOMPARE(f.folder.read("V-06.tif"), std::string("DSC_0004.tif"));
    QCOMPARE(f.folder.read("V-10.tif"), std::string("IMG_4504.tif"));

    w.MenuItemNumerote->trigger();
    QVERIFY(w.ButtonNumeroteDefaire->isEnabled());
    click(w.ButtonNumeroteDefaire);
    expectEachUnderItsFirstName(f.folder, Names(photos.begin(), photos.end()));
    QCOMPARE(ownLines(w.MemoNumeroteMessages), QStringList());
    QCOMPARE(w.FileListBoxSelection->names(), photos);
    QVERIFY(!w.ButtonNumeroteDefaire->isEnabled());
    QCOMPARE(f.errors.texts, QStringList());
}

void UndoWindowTest::shiftNumberedThenTheShiftsUndoesForthAndBack()
{
    // A shift of V-1..V-6 to V-3..V-8, then two of its files numbered on page "Numérote": the shift's
    // "Défaire" gives all six their names from before the shift, the numbered ones included, and its next
    // presses rename the same six forth and back.
    const Strings series { "V-1.tif", "V-2.tif", "V-3.tif", "V-4.tif", "V-5.tif", "V-6.tif" };
    Fixture f(series);
    TForm1& w = *f.window;
    f.folder.write("other.tif", "other.tif");
    w.MenuItemRenomme->trigger();
    fillRenomme(w, "V-", "1", "6", 1, ".tif", "V-", "3", 1, ".tif");
    click(w.ButtonRenommer);
    QCOMPARE(f.folder.read("V-3.tif"), std::string("V-1.tif"));

    w.MenuItemNumerote->trigger();
    f.chooseSource({ "V-3.tif", "V-8.tif" });
    fillNumerote(w, "N-", "1", 1, ".tif");
    click(w.ButtonNumerote);
    QCOMPARE(f.folder.read("N-1.tif"), std::string("V-1.tif"));
    QCOMPARE(f.folder.read("N-2.tif"), std::string("V-6.tif"));

    w.MenuItemRenomme->trigger();
    click(w.ButtonDefaire);
    Names before(series.begin(), series.end());
    before.insert("other.tif");
    expectEachUnderItsFirstName(f.folder, before);
    QCOMPARE(ownLines(w.MemoRenommeMessages), QStringList());

    click(w.ButtonDefaire);
    QCOMPARE(f.folder.names(),
        (Names { "V-3.tif", "V-4.tif", "V-5.tif", "V-6.tif", "V-7.tif", "V-8.tif", "other.tif" }));
    for (unsigned number = 1; number <= 6; ++number)
        QCOMPARE(f.folder.read("V-" + std::to_string(number + 2) + ".tif"),
            "V-" + std::to_string(number) + ".tif");
    click(w.ButtonDefaire);
    expectEachUnderItsFirstName(f.folder, before);
    QCOMPARE(f.errors.texts, QStringList());
}

void UndoWindowTest::fileRenamedByHandIsFollowed()
{
    // Between the numbering and its "Défaire", another program renamed one numbered file and swapped two
    // others: each still gets its own old name, and the file that took a numbered name by hand without
    // being numbered is left alone.
    Fixture f({ "a.tif", "b.tif", "c.tif", "d.tif", "stranger.tif" });
    TForm1& w = *f.window;
    f.chooseSource({ "a.tif", "b.tif", "c.tif", "d.tif" });
    fillNumerote(w, "n", "1", 1, ".tif");
    click(w.ButtonNumerote);
    f.renameOutside("n2.tif", "by hand.tif");
    f.renameOutside("n3.tif", "swap.tif");
    f.renameOutside("n4.tif", "n3.tif");
    f.renameOutside("swap.tif", "n4.tif");
    f.renameOutside("stranger.tif", "n2.tif");

    click(w.ButtonNumeroteDefaire);
    QCOMPARE(f.folder.names(), (Names { "a.tif", "b.tif", "c.tif", "d.tif", "n2.tif" }));
    for (const char* name : { "a.tif", "b.tif", "c.tif", "d.tif" })
        QCOMPARE(f.folder.read(name), std::string(name));
    QCOMPARE(f.folder.read("n2.tif"), std::string("stranger.tif"));
    QCOMPARE(ownLines(w.MemoNumeroteMessages), QStringList());
    QVERIFY(!w.ButtonNumeroteDefaire->isEnabled());
}

void UndoWindowTest::fileGoneAndNameTakenAreLeftAndCounted()
{
    // After a shift, one of its files was replaced by another file under the same name (the first moved out
    // of the folder), and the old name of another is taken by a new file: both are left as they are,
    // counted in one line, and the others get their names back.
    Fixture f({ "s1.tif", "s2.tif", "s3.tif", "s4.tif" });
    TForm1& w = *f.window;
    const TempFolder aside;
    w.MenuItemRenomme->trigger();
    fillRenomme(w, "s", "1", "4", 1, ".tif", "t", "1", 1, ".tif");
    click(w.ButtonRenommer);
    std::filesystem::rename(f.folder.at("t2.tif"), aside.at("t2.tif"));
    f.folder.write("t2.tif", "another");
    f.folder.write("s3.tif", "new s3");

    click(w.ButtonDefaire);
    QCOMPARE(f.folder.names(), (Names { "s1.tif", "s3.tif", "s4.tif", "t2.tif", "t3.tif" }));
    QCOMPARE(f.folder.read("s1.tif"), std::string("s1.tif"));
    QCOMPARE(f.folder.read("s4.tif"), std::string("s4.tif"));
    QCOMPARE(f.folder.read("t2.tif"), std::string("another"));
    QCOMPARE(f.folder.read("s3.tif"), std::string("new s3"));
    QCOMPARE(f.folder.read("t3.tif"), std::string("s3.tif"));
    QCOMPARE(logLines(w.MemoRenommeMessages),
        QStringList { QStringLiteral("*** Laissés tels quels : 1 fichier qui n'est plus dans le dossier, 1 "
                                     "fichier dont l'ancien nom appartient à un autre fichier.") });

    // The next "Défaire" renames forward the two it gave back, and only those.
    click(w.ButtonDefaire);
    QCOMPARE(f.folder.names(), (Names { "s3.tif", "t1.tif", "t2.tif", "t3.tif", "t4.tif" }));
    QCOMPARE(f.folder.read("t1.tif"), std::string("s1.tif"));
    QCOMPARE(f.folder.read("t2.tif"), std::string("another"));
    QCOMPARE(logLines(w.MemoRenommeMessages), QStringList());
    QCOMPARE(f.errors.texts, QStringList());
}

void UndoWindowTest::continuedNumberingIsOneNumbering()
{
    // Stopped after two names, the numbering leaves the rest in the source and moves the start value on;
    // pressed again with those fields it carries on, and "Défaire" gives back both parts. Pressed with a
    // start value of the user's own, it is a new numbering, whose "Défaire" gives back that one alone.
    const Strings source { "e.tif", "c.tif", "a.tif", "d.tif", "b.tif" };
    Fixture f(source);
    TForm1& w = *f.window;
    w.FileListBoxSelection->setNames(source);
    fillNumerote(w, "n", "7", 2, ".tif");
    f.stopBatchesAfter = 2;
    click(w.ButtonNumerote);
    QCOMPARE(w.LENRValIni->text(), QStringLiteral("9"));
    f.stopBatchesAfter.reset();
    click(w.ButtonNumerote);
    QCOMPARE(f.folder.names(), (Names { "n07.tif", "n08.tif", "n09.tif", "n10.tif", "n11.tif" }));

    click(w.ButtonNumeroteDefaire);
    expectEachUnderItsFirstName(f.folder, Names(source.begin(), source.end()));
    QCOMPARE(w.FileListBoxSelection->names(), source);
    QVERIFY(!w.ButtonNumeroteDefaire->isEnabled());

    fillNumerote(w, "n", "7", 2, ".tif");
    f.stopBatchesAfter = 2;
    click(w.ButtonNumerote);
    f.stopBatchesAfter.reset();
    fillNumerote(w, "n", "20", 2, ".tif");
    click(w.ButtonNumerote);
    QCOMPARE(f.folder.names(), (Names { "n07.tif", "n08.tif", "n20.tif", "n21.tif", "n22.tif" }));
    click(w.ButtonNumeroteDefaire);
    QCOMPARE(f.folder.names(), (Names { "n07.tif", "n08.tif", "a.tif", "d.tif", "b.tif" }));
    QCOMPARE(w.FileListBoxSelection->names(), (Strings { "a.tif", "d.tif", "b.tif" }));
    QCOMPARE(f.errors.texts, QStringList());
}

void UndoWindowTest::renommerAgainAfterAStopCountsTheNumbersWithoutFile()
{
    // Stopped after three numbers, a second press with the same fields finds no file for those three: their
    // blocks, then one line that counts them.
    Strings series;
    for (int number = 1; number <= 10; ++number)
        series.push_back("s" + std::to_string(number) + ".tif");
    Fixture f(series);
    TForm1& w = *f.window;
    w.MenuItemRenomme->trigger();
    fillRenomme(w, "s", "1", "10", 1, ".tif", "d", "1", 2, ".tif");
    f.stopBatchesAfter = 3;
    click(w.ButtonRenommer);
    f.stopBatchesAfter.reset();
    click(w.ButtonRenommer);

    const QStringList lines = logLines(w.MemoRenommeMessages);
    QCOMPARE(lines.size(), 3 * 6 + 1);
    QCOMPARE(lines.last(), QStringLiteral("*** 3 numéros de la plage n'ont pas de fichier dans le dossier."));
    QCOMPARE(f.folder.names().size(), std::size_t(10));
    for (int number = 1; number <= 10; ++number)
        QCOMPARE(f.folder.read(number < 10 ? "d0" + std::to_string(number) + ".tif" : "d10.tif"),
            "s" + std::to_string(number) + ".tif");
}

QTEST_MAIN(UndoWindowTest)
#include "undo_window_test.moc"
