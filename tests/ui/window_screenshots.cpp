// Pictures of the window for people and for the README, under a real display:
//
//   DISPLAY=:99 QT_QPA_PLATFORM=xcb build/ci/tests/ui/window_screenshots docs
//
// Built with the tests but not run by CTest: what it shows is for people to look at, not to pass or fail.
#include "tests/support/photo_samples.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/jpeg_bytes.h"
#include "tests/ui/window_driver.h"
#include "ui/apercu.h"
#include "ui/main_window.h"
#include "ui/picture_box.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QTransform>

#include <cstdio>
#include <string>

using kalvisto::TForm1;
using kalvisto::testing::TempFolder;
using namespace kalvisto::testing;

namespace {

// A caption written across a picture, large enough to be read once the preview has scaled it down.
void caption(QPainter& painter, const QRect& area, const QString& text)
{
    QFont font = painter.font();
    font.setPixelSize(area.height() / 3);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(area, Qt::AlignCenter, text);
}

// A landscape 4000 x 3000: a sky with a sun over two ranges of mountains and a lake.
QImage landscape()
{
    QImage picture(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 1800);
    sky.setColorAt(0, QColor(30, 80, 170));
    sky.setColorAt(1, QColor(250, 200, 140));
    painter.fillRect(0, 0, 4000, 1800, sky);
    painter.setPen(Qt::NoPen);
    QRadialGradient sun(2900, 700, 380);
    sun.setColorAt(0, QColor(255, 250, 210));
    sun.setColorAt(1, QColor(255, 170, 40));
    painter.setBrush(sun);
    painter.drawEllipse(QPoint(2900, 700), 380, 380);
    painter.setBrush(QColor(90, 90, 120));
    painter.drawPolygon(QPolygon({ { 0, 1800 }, { 700, 900 }, { 1300, 1500 }, { 2100, 600 }, { 3000, 1500 },
        { 3600, 1000 }, { 4000, 1400 }, { 4000, 1800 } }));
    painter.setBrush(QColor(50, 110, 60));
    painter.drawPolygon(
        QPolygon({ { 0, 1800 }, { 900, 1400 }, { 1800, 1750 }, { 2800, 1300 }, { 4000, 1800 } }));
    QLinearGradient lake(0, 1800, 0, 3000);
    lake.setColorAt(0, QColor(60, 120, 180));
    lake.setColorAt(1, QColor(10, 40, 90));
    painter.fillRect(0, 1800, 4000, 1200, lake);
    caption(painter, QRect(0, 2200, 4000, 700), QStringLiteral("4000 x 3000"));
    painter.end();
    return picture;
}

// A portrait 3000 x 4000: a striped lighthouse on its rock, its beam in a night sky.
QImage portrait()
{
    QImage picture(3000, 4000, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor(10, 10, 50));
    sky.setColorAt(1, QColor(120, 60, 140));
    painter.fillRect(0, 0, 3000, 3000, sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 240, 150, 120));
    painter.drawPolygon(QPolygon({ { 1500, 900 }, { 0, 300 }, { 0, 1300 } }));
    painter.drawPolygon(QPolygon({ { 1500, 900 }, { 3000, 500 }, { 3000, 1100 } }));
    const int stripe = 300;
    for (int top = 1000, index = 0; top < 3200; top += stripe, ++index) {
        const int inset = (top - 1000) / 12;
        painter.setBrush(index % 2 == 0 ? QColor(220, 30, 40) : QColor(245, 245, 245));
        painter.drawRect(1200 - inset, top, 600 + 2 * inset, stripe);
    }
    painter.setBrush(QColor(255, 230, 120));
    painter.drawRect(1250, 700, 500, 300);
    painter.setBrush(QColor(40, 40, 40));
    painter.drawPolygon(QPolygon({ { 1150, 700 }, { 1500, 450 }, { 1850, 700 } }));
    QLinearGradient sea(0, 3000, 0, 4000);
    sea.setColorAt(0, QColor(20, 60, 120));
    sea.setColorAt(1, QColor(5, 20, 50));
    painter.fillRect(0, 3000, 3000, 1000, sea);
    painter.setBrush(QColor(70, 60, 50));
    painter.drawEllipse(QRect(700, 3000, 1600, 500));
    caption(painter, QRect(0, 3400, 3000, 500), QStringLiteral("3000 x 4000"));
    painter.end();
    return picture;
}

// A panorama 4000 x 500: a sunset over a row of hills.
QImage panorama()
{
    QImage picture(4000, 500, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sunset(0, 0, 4000, 0);
    sunset.setColorAt(0, QColor(60, 20, 90));
    sunset.setColorAt(0.5, QColor(240, 110, 50));
    sunset.setColorAt(1, QColor(250, 220, 90));
    painter.fillRect(picture.rect(), sunset);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 30, 40));
    for (int hill = 0; hill < 8; ++hill)
        painter.drawEllipse(QRect(hill * 520 - 100, 330 - (hill % 3) * 40, 700, 400));
    caption(painter, QRect(0, 0, 4000, 300), QStringLiteral("4000 x 500"));
    painter.end();
    return picture;
}

// A sky over a meadow, a little later in the day for each higher step.
QImage meadow(int step)
{
    QImage picture(QSize(800, 600), QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 400);
    sky.setColorAt(0, QColor(40 + 30 * step, 110, 200 - 20 * step));
    sky.setColorAt(1, QColor(230, 220 - 10 * step, 180));
    painter.fillRect(0, 0, 800, 400, sky);
    painter.fillRect(0, 400, 800, 200, QColor(60, 140, 50));
    painter.end();
    return picture;
}

bool saveGrab(TForm1& window, const QString& folder, const char* name)
{
    QTest::qWait(300);
    return window.grab().save(QDir(folder).filePath(QLatin1String(name)));
}

// Page "Numérote" with the pictures of one day from two devices in the source, in name order, and the
// source list's context menu opened over it. The menu is a window of its own, so the picture is taken from
// the screen, where the display has put the two together.
int saveSourceMenu(const QString& folder)
{
    TForm1 window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    TempFolder photos;
    struct Photo {
        const char* name;
        const char* taken;
    };
    const Photo taken[] = { { "DSC_0412.jpg", "2024:07:12 09:14:05" },
        { "DSC_0413.jpg", "2024:07:12 11:02:40" }, { "DSC_0414.jpg", "2024:07:12 17:48:12" },
        { "PXL_0087.jpg", "2024:07:12 10:21:33" }, { "PXL_0088.jpg", "2024:07:12 16:05:09" } };
    int step = 0;
    for (const auto& photo : taken) {
        photos.write(
            photo.name, withExif(jpegBytes(meadow(++step), 85), exifBlock({ photo.taken, "", "+02:00" })));
    }
    acceptFolder(window, photos.path());
    window.MenuItemNumeroteClick();
    window.FileListBox1->setFocus();
    QTest::keyClick(window.FileListBox1, Qt::Key_A, Qt::ControlModifier);
    window.ButtonAjouterSelection->click();
    clickRow(window.FileListBox1, "DSC_0412.jpg");
    if (window.FileListBoxSelection->count() != std::size(taken))
        return 1;

    kalvisto::NameListBox* source = window.FileListBoxSelection;
    const QPoint at = source->visualRect(source->model()->index(1, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, source->viewport()->mapToGlobal(at));
    QApplication::sendEvent(source->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || menu->actions().size() != 6 || !QTest::qWaitForWindowExposed(menu))
        return 1;
    QTest::qWait(300);
    const QRect area = window.frameGeometry().united(menu->frameGeometry());
    const QPixmap shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    menu->close();
    return shot.save(QDir(folder).filePath(QStringLiteral("source-menu.png"))) ? 0 : 1;
}

// Page "Numérote" with a holiday from a camera that writes a raw file beside each JPEG, with the sidecars a
// raw converter left, its JPEGs in the source and "Numéroter aussi les fichiers compagnons" on: the page
// "Aperçu" shows each raw and sidecar under its picture with the number it will take. The portrait among them
// was stored on its side with an EXIF orientation, and the preview shows it upright.
int saveCompanions(const QString& folder)
{
    TForm1 window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    TempFolder photos;
    const char* const stems[] = { "IMG_4501", "IMG_4502", "IMG_4503", "IMG_4504" };
    for (int step = 0; step < 4; ++step) {
        const std::string stem = stems[step];
        ExifTexts texts { "2024:07:12 1" + std::to_string(step) + ":14:05", "", "+02:00" };
        QImage picture = meadow(step + 1);
        if (step == 2) {
            // The camera held on its side: the pixels stored turned, the tag telling how to turn them back.
            picture = portrait().scaled(600, 800).transformed(QTransform().rotate(-90));
            texts.orientation = 6;
        }
        photos.write(stem + ".JPG", withExif(jpegBytes(picture, 85), exifBlock(texts)));
        photos.write(stem + ".CR2", rawFile(texts, RawKind::Cr2));
        if (step != 1)
            photos.write(stem + ".CR2.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>\n");
    }
    photos.write("IMG_4502.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>\n");
    acceptFolder(window, photos.path());
    window.MenuItemNumeroteClick();
    for (const char* stem : stems)
        clickRow(window.FileListBox1, std::string(stem) + ".JPG", Qt::ControlModifier);
    window.ButtonAjouterSelection->click();
    clickRow(window.FileListBox1, "IMG_4503.JPG");
    if (!window.Image1->hasPicture() || window.Image1->pictureSize() != QSize(600, 800))
        return 1;
    fillNumerote(window, "Vacances-", "1", 3, ".jpg");
    window.MenuItemCompagnons->setChecked(true);
    kalvisto::showPage(window.NotebookNumerote, QStringLiteral("Aperçu"));
    QTest::qWait(100);
    for (int waited = 0; !window.apercuFeed->upToDate() && waited < 100; ++waited)
        QTest::qWait(50);
    if (!window.apercuFeed->upToDate() || window.PageNumeroteApercu->model->rowCount() != 12)
        return 1;
    return saveGrab(window, folder, "companions.png") ? 0 : 1;
}

// The pages "Aperçu": on page "Numérote", a holiday from two cameras sorted into one source, one of whose new
// names a file outside the source already bears; on page "Renomme", a series shifted by ten with a number
// that has no file.
int saveApercu(const QString& folder)
{
    {
        TForm1 window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        TempFolder photos;
        std::vector<std::string> source;
        for (int shot = 1; shot <= 6; ++shot) {
            const std::string dsc = "DSC_00" + std::to_string(40 + shot) + ".JPG";
            const std::string img = "IMG_45" + std::to_string(10 + shot) + ".jpg";
            photos.write(dsc, jpegBytes(meadow(shot), 85));
            photos.write(img, jpegBytes(meadow(7 - shot), 85));
            source.push_back(dsc);
            source.push_back(img);
        }
        // Kept from an earlier holiday.
        photos.write("Vacances-007.jpg", jpegBytes(meadow(3), 85));
        acceptFolder(window, photos.path());
        window.MenuItemNumeroteClick();
        window.FileListBoxSelection->setNames(source);
        fillNumerote(window, "Vacances-", "1", 3, ".jpg");
        kalvisto::showPage(window.NotebookNumerote, QStringLiteral("Aperçu"));
        if (!QTest::qWaitFor([&] { return window.apercuFeed->upToDate(); }))
            return 1;
        QTest::qWait(200);
        if (!saveGrab(window, folder, "apercu-numerote.png"))
            return 1;
    }
    TForm1 window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    TempFolder photos;
    for (int number = 1; number <= 12; ++number) {
        if (number != 5)
            photos.write("photo-" + std::string(number < 10 ? "00" : "0") + std::to_string(number) + ".jpg",
                jpegBytes(meadow(number % 6 + 1), 85));
    }
    acceptFolder(window, photos.path());
    window.MenuItemRenommeClick();
    fillRenomme(window, "photo-", "1", "12", 3, ".jpg", "photo-", "11", 3, ".jpg");
    kalvisto::showPage(window.NotebookRenommeAide, QStringLiteral("Aperçu"));
    if (!QTest::qWaitFor([&] { return window.apercuFeed->upToDate(); }))
        return 1;
    QTest::qWait(200);
    return saveGrab(window, folder, "apercu-renomme.png") ? 0 : 1;
}

// Pictures of the window for people: at start; on page "Renomme" with a folder of a few files listed; a
// portrait previewed from a folder of pictures of three shapes; the about text reached through the menu; the
// source list's context menu.
int saveScreenshots(const QString& folder)
{
    {
        TForm1 window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window) || !saveGrab(window, folder, "window-start.png"))
            return 1;
    }

    {
        TForm1 window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        TempFolder photos;
        for (int number = 1; number <= 5; ++number)
            photos.write("thumbs_no-00" + std::to_string(number) + ".jpg", jpegBytes(meadow(number), 85));
        photos.write("notes.txt", "x");
        acceptFolder(window, photos.path());
        clickRow(window.FileListBox1, "thumbs_no-002.jpg");
        window.MenuItemRenommeClick();
        window.EditDebut1->setText(QStringLiteral("thumbs_no-"));
        window.EditValFin1->setText(QStringLiteral("5"));
        window.EditFin1->setText(QStringLiteral(".jpg"));
        window.EditDebut2->setText(QStringLiteral("no-"));
        window.EditValIni2->setText(QStringLiteral("100"));
        window.ComboNbChifr2->setCurrentIndex(3);
        window.EditFin2->setText(QStringLiteral("_tn.jpg"));
        if (!saveGrab(window, folder, "window-renomme.png"))
            return 1;
    }

    {
        TForm1 window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        TempFolder pictures;
        pictures.write("paysage.jpg", jpegBytes(landscape(), 85));
        pictures.write("portrait.jpg", jpegBytes(portrait(), 85));
        pictures.write("panorama.jpg", jpegBytes(panorama(), 85));
        pictures.write("lisez-moi.txt", "Trois images de formes différentes.\n");
        acceptFolder(window, pictures.path());
        clickRow(window.FileListBox1, "portrait.jpg");
        // 3000 x 4000 in the 392 x 168 box: as high as the box, 126 wide, from its top-left corner.
        if (kalvisto::PictureBox::drawnSize(window.Image1->size(), window.Image1->pictureSize())
            != QSize(126, 168))
            return 1;
        if (!saveGrab(window, folder, "preview.png"))
            return 1;
    }

    {
        TForm1 window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        clickMenuBar(window.MainMenu1, window.MenuItemAPropos);
        if (!window.MemoAPropos->isVisible() || !saveGrab(window, folder, "window-apropos.png"))
            return 1;
    }
    if (saveApercu(folder) != 0)
        return 1;
    if (saveCompanions(folder) != 0)
        return 1;
    return saveSourceMenu(folder);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshots <folder>\n");
        return 2;
    }
    return saveScreenshots(QString::fromLocal8Bit(argv[1]));
}
