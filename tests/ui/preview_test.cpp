// The preview in the window: which selected names reach the picture box, what the user's clicks in the
// folder list show or clear, and how a file that cannot be shown reaches the error dialog while the box
// keeps its picture. Real window, real clicks, real files in a real temporary folder.
#include "tests/support/temp_folder.h"
#include "tests/ui/jpeg_bytes.h"
#include "ui/dispatch.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"
#include "ui/working_folder.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using kalvisto::ErrorAnswer;
using kalvisto::TForm1;
using kalvisto::testing::TempFolder;

namespace {

// A JPEG file's bytes, of one colour, at size.
std::string jpegBytes(QSize size)
{
    return kalvisto::testing::jpegBytes(kalvisto::testing::filledPicture(size, QColor(200, 60, 30)));
}

// The sizes tell the pictures apart: whatever the box shows, its full size says which file it came from.
constexpr QSize kPhoto { 800, 100 };
constexpr QSize kOther { 100, 50 };

// The window over a folder of its own, shown, with the error dialog answered OK and its texts kept.
class PreviewWindow {
public:
    explicit PreviewWindow(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& [name, content] : files)
            folder.write(name, content);
        kalvisto::setErrorDialogAnswer([this](const QString&, const QString& text) {
            dialogTexts.push_back(text);
            return ErrorAnswer::Ok;
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QString value = QString::fromStdString(folder.path());
        window.DirectoryEdit1AcceptDirectory(nullptr, value);
    }
    ~PreviewWindow() { kalvisto::setErrorDialogAnswer({}); }
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    // Puts a name into the folder list that this platform's listing leaves out (a name beginning with a
    // dot is hidden on Linux and macOS), as the list of a platform that shows it would hold it.
    void listAlso(const std::string& name)
    {
        std::vector<std::string> names = window.FileListBox1->names();
        if (std::find(names.begin(), names.end(), name) != names.end())
            return;
        names.push_back(name);
        window.FileListBox1->setNames(std::move(names));
    }

    // A click on the row of name, as the user makes it; with Ctrl it adds or removes that one row.
    void click(const std::string& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const std::vector<std::string>& names = window.FileListBox1->names();
        const auto found = std::find(names.begin(), names.end(), name);
        QVERIFY2(found != names.end(), name.c_str());
        const QModelIndex index
            = window.FileListBox1->model()->index(static_cast<int>(found - names.begin()), 0);
        window.FileListBox1->scrollTo(index);
        const QPoint centre = window.FileListBox1->visualRect(index).center();
        QTest::mouseClick(window.FileListBox1->viewport(), Qt::LeftButton, modifiers, centre);
    }

    [[nodiscard]] QSize shown() const
    {
        return window.Image1->hasPicture() ? window.Image1->pictureSize() : QSize();
    }

    TempFolder folder;
    TForm1 window;
    QStringList dialogTexts;
};

QString dialogText(const QString& message)
{
    return message
        + QStringLiteral(
            "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.");
}

} // namespace

class PreviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsOnlyJpgNames_data();
    void showsOnlyJpgNames();
    void firstSelectedEntryDecides();
    void missingFileReportedThroughTheDialog();
    void textFileNamedJpgReportedThroughTheDialog();
};

void PreviewTest::showsOnlyJpgNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");
    QTest::newRow("photo.JPG") << QStringLiteral("photo.JPG") << true;
    QTest::newRow("photo.Jpg") << QStringLiteral("photo.Jpg") << true;
    QTest::newRow("photo.jpg") << QStringLiteral("photo.jpg") << true;
    QTest::newRow(".jpg alone") << QStringLiteral(".jpg") << true;
    QTest::newRow("photo.jpeg") << QStringLiteral("photo.jpeg") << false;
    QTest::newRow("photo.jpg.txt") << QStringLiteral("photo.jpg.txt") << false;
    QTest::newRow("jpg") << QStringLiteral("jpg") << false;
    QTest::newRow("a.jp") << QStringLiteral("a.jp") << false;
}

void PreviewTest::showsOnlyJpgNames()
{
    QFETCH(QString, name);
    QFETCH(bool, shown);
    // Every file holds a real picture, so that only the name decides.
    PreviewWindow preview({ { "other.jpg", jpegBytes(kOther) }, { name.toStdString(), jpegBytes(kPhoto) } });
    preview.listAlso(name.toStdString());
    preview.click("other.jpg");
    QCOMPARE(preview.shown(), kOther);

    preview.click(name.toStdString());
    QCOMPARE(preview.shown(), shown ? kPhoto : QSize());
    QCOMPARE(preview.dialogTexts, QStringList());
}

void PreviewTest::firstSelectedEntryDecides()
{
    PreviewWindow preview(
        { { "aa.txt", "texte" }, { "photo.JPG", jpegBytes(kPhoto) }, { "zz.txt", "texte" } });
    QCOMPARE(preview.shown(), QSize());

    preview.click("photo.JPG");
    QCOMPARE(preview.shown(), kPhoto);

    // Below it: photo.JPG stays the first selected entry and is read again. Its file now holds another
    // picture, which shows that it was.
    preview.folder.write("photo.JPG", jpegBytes(kOther));
    preview.click("zz.txt", Qt::ControlModifier);
    QCOMPARE(preview.window.FileListBox1->selectedPositions(), (std::vector<std::size_t> { 1, 2 }));
    QCOMPARE(preview.shown(), kOther);

    // Above it: aa.txt becomes the first selected entry, and it is no picture.
    preview.click("aa.txt", Qt::ControlModifier);
    QCOMPARE(preview.shown(), QSize());

    // Back to photo.JPG alone, then nothing selected at all.
    preview.click("photo.JPG");
    QCOMPARE(preview.shown(), kOther);
    preview.click("photo.JPG", Qt::ControlModifier);
    QVERIFY(preview.window.FileListBox1->selectedPositions().empty());
    QCOMPARE(preview.shown(), QSize());
    QCOMPARE(preview.dialogTexts, QStringList());
}

void PreviewTest::missingFileReportedThroughTheDialog()
{
    PreviewWindow preview({ { "photo.jpg", jpegBytes(kPhoto) }, { "gone.jpg", jpegBytes(kOther) } });
    preview.click("photo.jpg");
    QCOMPARE(preview.shown(), kPhoto);

    // Still listed: the list changes only when it is refreshed.
    std::remove(preview.folder.at("gone.jpg").c_str());
    preview.click("gone.jpg");
    const QString path = QString::fromStdString(preview.folder.path()) + QStringLiteral("/gone.jpg");
    QCOMPARE(preview.dialogTexts,
        QStringList { dialogText(QStringLiteral("Unable to open file \"%1\".").arg(path)) });
    QCOMPARE(preview.shown(), kPhoto);
    QCOMPARE(preview.window.FileListBox1->names(), (std::vector<std::string> { "gone.jpg", "photo.jpg" }));
}

void PreviewTest::textFileNamedJpgReportedThroughTheDialog()
{
    PreviewWindow preview({ { "photo.jpg", jpegBytes(kPhoto) }, { "x.jpg", "Ceci n'est pas une image.\n" } });
    preview.click("photo.jpg");
    QCOMPARE(preview.shown(), kPhoto);

    preview.click("x.jpg");
    QCOMPARE(preview.dialogTexts.size(), 1);
    const QString text = preview.dialogTexts.front();
    // The decoder's own message, with the full stop the dialog adds, before the two lines about the buttons.
    QVERIFY2(text.endsWith(dialogText(QStringLiteral("."))), qPrintable(text));
    QVERIFY2(text.size() > dialogText(QStringLiteral(".")).size(), qPrintable(text));
    QVERIFY2(!text.startsWith(QStringLiteral("Unable to open file")), qPrintable(text));
    QCOMPARE(preview.shown(), kPhoto);

    // The next selection change tries again: photo.jpg, now another picture, is read and shown.
    preview.folder.write("photo.jpg", jpegBytes(kOther));
    preview.click("photo.jpg");
    QCOMPARE(preview.shown(), kOther);
    QCOMPARE(preview.dialogTexts.size(), 1);
}

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
