// The picture box Image1 and its JPEG decoder, on real JPEG files written by libjpeg's own compressor into
// real temporary folders: where the picture lands in the box, pixel by pixel; which files load and how the
// others fail; colours of every kind of JPEG; the scale a large picture is held at; headers that announce too
// many pixels; files left closed.
#include "tests/support/photo_samples.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/jpeg_bytes.h"
#include "ui/jpeg_decoder.h"
#include "ui/picture_box.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QTest>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// jpeglib.h uses FILE and size_t without declaring them, so it comes after <cstdio> and <cstddef>.
#include <jpeglib.h>

#if defined(__linux__)
#include <sys/stat.h>
#endif

using kalvisto::DecodedPicture;
using kalvisto::PictureBox;
using kalvisto::testing::TempFolder;
using kalvisto::testing::withAnnouncedSize;

namespace {

constexpr QSize kBox { 392, 168 };
// Neither the picture's colour nor anything a JPEG could smear it into.
const QColor kBackground { 20, 170, 40 };
const QColor kPictureColour { 210, 40, 150 };

using Pixel = std::array<unsigned char, 4>;

struct JpegKind {
    // What the pixel function gives: JCS_GRAYSCALE (one sample), JCS_RGB (three) or JCS_CMYK (four).
    J_COLOR_SPACE input = JCS_RGB;
    // How the file stores it; JCS_UNKNOWN: libjpeg's default for the input.
    J_COLOR_SPACE stored = JCS_UNKNOWN;
    bool adobeMarker = true;
    bool progressive = false;
    int quality = 90;
};

// Writes a JPEG file with libjpeg's compressor. The compressor keeps its default error handling, which ends
// the process: a test that cannot write its picture has nothing to test.
void writeJpeg(
    const std::string& path, QSize size, const JpegKind& kind, const std::function<Pixel(int, int)>& pixel)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    QVERIFY2(file != nullptr, path.c_str());
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(size.width());
    info.image_height = static_cast<JDIMENSION>(size.height());
    info.in_color_space = kind.input;
    info.input_components = kind.input == JCS_GRAYSCALE ? 1 : kind.input == JCS_CMYK ? 4 : 3;
    jpeg_set_defaults(&info);
    if (kind.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, kind.stored);
    if (kind.input == JCS_CMYK)
        info.write_Adobe_marker = kind.adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&info, kind.quality, TRUE);
    if (kind.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const auto components = static_cast<std::size_t>(info.input_components);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(size.width()) * components);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < size.width(); ++x) {
            const Pixel value = pixel(x, static_cast<int>(info.next_scanline));
            for (std::size_t c = 0; c < components; ++c)
                row[static_cast<std::size_t>(x) * components + c] = value[c];
        }
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

void writeSolidJpeg(const std::string& path, QSize size, QColor colour = kPictureColour)
{
    const Pixel rgb { static_cast<unsigned char>(colour.red()), static_cast<unsigned char>(colour.green()),
        static_cast<unsigned char>(colour.blue()), 0 };
    writeJpeg(path, size, {}, [rgb](int, int) { return rgb; });
}

// A picture with some detail, so that its file has a real size and a cut in it lands inside the image data.
void writeDetailedJpeg(const std::string& path, QSize size, bool progressive = false)
{
    JpegKind kind;
    kind.progressive = progressive;
    writeJpeg(path, size, kind, [](int x, int y) {
        const auto noise = static_cast<unsigned char>((x * 7919 + y * 104729 + x * y) % 61);
        return Pixel { static_cast<unsigned char>(x % 256), static_cast<unsigned char>(y % 256), noise, 0 };
    });
}

// A box of the window's size over a background colour of its own.
struct BoxOnBackground {
    BoxOnBackground()
    {
        QPalette palette = box.palette();
        palette.setColor(QPalette::Window, kBackground);
        box.setPalette(palette);
        box.resize(kBox);
    }
    QImage pixels() { return box.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    PictureBox box;
};

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The smallest rectangle holding every pixel of colour, or an empty one when there is none.
QRect boundsOf(const QImage& image, QColor colour)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), colour, 24))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The message of the std::runtime_error that loading path throws, or nothing when it loads.
std::optional<std::string> loadError(PictureBox& box, const std::string& path)
{
    try {
        box.loadFromFile(path);
    } catch (const std::runtime_error& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

#if defined(__linux__)
// The descriptors this process holds open on the file at path, told by the file's identity. Only those: the
// others come and go with Qt's own threads (each worker of the pool that converts and scales pictures holds
// an eventfd for as long as it lives, and the pool starts more of them on a busy machine).
int descriptorsOn(const std::string& path)
{
    struct stat file { };
    if (::stat(path.c_str(), &file) != 0)
        return -1;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat open { };
        if (::stat(entry.path().c_str(), &open) == 0 && open.st_dev == file.st_dev
            && open.st_ino == file.st_ino)
            ++count;
    }
    return count;
}
#endif

} // namespace

Q_DECLARE_METATYPE(JpegKind)

class PictureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void drawnSizeFollowsTheRule_data();
    void drawnSizeFollowsTheRule();
    void paintsFromTheTopLeftAtTheDrawnSize_data();
    void paintsFromTheTopLeftAtTheDrawnSize();
    void clearShowsOnlyTheBackground();
    void exifOrientationTurnsThePicture_data();
    void exifOrientationTurnsThePicture();
    void coloursOfEveryKindOfJpeg_data();
    void coloursOfEveryKindOfJpeg();
    void holdsOnlyTheScaleItDraws_data();
    void holdsOnlyTheScaleItDraws();
    void truncatedFileLoads_data();
    void truncatedFileLoads();
    void unreadableFileKeepsThePicture_data();
    void unreadableFileKeepsThePicture();
    void hugeHeaderIsRefused_data();
    void hugeHeaderIsRefused();
    void pixelLimitIsInclusive();
    void fileThatCannotBeOpened_data();
    void fileThatCannotBeOpened();
    void fileIsClosedAfterTheLoad_data();
    void fileIsClosedAfterTheLoad();
};

void PictureTest::drawnSizeFollowsTheRule_data()
{
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("drawn");
    QTest::newRow("4000x3000") << kBox << QSize(4000, 3000) << QSize(224, 168);
    QTest::newRow("800x100") << kBox << QSize(800, 100) << QSize(392, 49);
    QTest::newRow("100x50 enlarged") << kBox << QSize(100, 50) << QSize(336, 168);
    QTest::newRow("portrait") << kBox << QSize(300, 900) << QSize(56, 168);
    QTest::newRow("tiny, width rounded down") << kBox << QSize(7, 5) << QSize(235, 168);
    QTest::newRow("height rounded down") << kBox << QSize(1000, 333) << QSize(392, 130);
    QTest::newRow("box's proportions") << kBox << QSize(784, 336) << QSize(392, 168);
    QTest::newRow("height just fits") << kBox << QSize(7, 3) << QSize(392, 168);
    QTest::newRow("height one over") << kBox << QSize(392, 169) << QSize(389, 168);
    QTest::newRow("single pixel") << kBox << QSize(1, 1) << QSize(168, 168);
    QTest::newRow("needs 64 bits") << QSize(100000, 100000) << QSize(65535, 30000) << QSize(100000, 45777);
    QTest::newRow("empty picture") << kBox << QSize(0, 0) << QSize(0, 0);
}

void PictureTest::drawnSizeFollowsTheRule()
{
    QFETCH(QSize, box);
    QFETCH(QSize, picture);
    QFETCH(QSize, drawn);
    QCOMPARE(PictureBox::drawnSize(box, picture), drawn);
}

void PictureTest::paintsFromTheTopLeftAtTheDrawnSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("drawn");
    QTest::newRow("4000x3000") << QSize(4000, 3000) << QRect(0, 0, 224, 168);
    QTest::newRow("800x100") << QSize(800, 100) << QRect(0, 0, 392, 49);
    QTest::newRow("100x50 enlarged") << QSize(100, 50) << QRect(0, 0, 336, 168);
    QTest::newRow("portrait") << QSize(300, 900) << QRect(0, 0, 56, 168);
    QTest::newRow("tiny") << QSize(7, 5) << QRect(0, 0, 235, 168);
}

void PictureTest::paintsFromTheTopLeftAtTheDrawnSize()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, drawn);
    const TempFolder folder;
    writeSolidJpeg(folder.at("photo.jpg"), picture);
    BoxOnBackground view;
    view.box.loadFromFile(folder.at("photo.jpg"));
    QCOMPARE(view.box.pictureSize(), picture);

    const QImage pixels = view.pixels();
    QCOMPARE(pixels.size(), kBox);
    QCOMPARE(boundsOf(pixels, kPictureColour), drawn);
    // Everything the picture does not cover is the window's background, nothing else.
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if (!drawn.contains(x, y) && pixels.pixelColor(x, y) != kBackground)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is not the background").arg(x).arg(y)));
}

void PictureTest::clearShowsOnlyTheBackground()
{
    const TempFolder folder;
    writeSolidJpeg(folder.at("photo.jpg"), { 800, 600 });
    BoxOnBackground view;
    QVERIFY(!view.box.hasPicture());
    view.box.loadFromFile(folder.at("photo.jpg"));
    QVERIFY(view.box.hasPicture());
    QCOMPARE(boundsOf(view.pixels(), kPictureColour), QRect(0, 0, 224, 168));

    view.box.clear();
    QVERIFY(!view.box.hasPicture());
    QCOMPARE(view.box.pictureSize(), QSize());
    QImage background(kBox, QImage::Format_RGB32);
    background.fill(kBackground);
    QCOMPARE(view.pixels(), background);
}

void PictureTest::exifOrientationTurnsThePicture_data()
{
    // The corners of the stored picture: top left R(ed), top right Y(ellow), bottom left B(lue), bottom
    // right W(hite); then the corners as drawn, in the same order, and whether the picture lies on its side.
    QTest::addColumn<QByteArray>("exif");
    QTest::addColumn<QString>("corners");
    QTest::addColumn<bool>("onItsSide");
    const auto withTag = [](std::uint16_t value, kalvisto::testing::ByteOrder order) {
        kalvisto::testing::ExifTexts texts;
        texts.orientation = value;
        return QByteArray::fromStdString(kalvisto::testing::exifBlock(texts, order));
    };
    const char* const corners[] = { "RYBW", "YRWB", "WBYR", "BWRY", "RBYW", "BRWY", "WYBR", "YWRB" };
    for (std::uint16_t value = 1; value <= 8; ++value) {
        for (const auto order : { kalvisto::testing::ByteOrder::Little, kalvisto::testing::ByteOrder::Big }) {
            QTest::addRow("%d %s", value, order == kalvisto::testing::ByteOrder::Little ? "II" : "MM")
                << withTag(value, order) << QString::fromLatin1(corners[value - 1]) << (value >= 5);
        }
    }
    // Without the tag, or with one that does not read, the picture is drawn as stored.
    QTest::newRow("no exif") << QByteArray() << QStringLiteral("RYBW") << false;
    QTest::newRow("no tag") << withTag(0, kalvisto::testing::ByteOrder::Little) << QStringLiteral("RYBW")
                            << false;
    QTest::newRow("value 9") << withTag(9, kalvisto::testing::ByteOrder::Little) << QStringLiteral("RYBW")
                             << false;
    QTest::newRow("value 0xFFFF") << withTag(0xFFFF, kalvisto::testing::ByteOrder::Little)
                                  << QStringLiteral("RYBW") << false;
    QByteArray cut = withTag(6, kalvisto::testing::ByteOrder::Little);
    cut.truncate(20);
    QTest::newRow("exif cut short") << cut << QStringLiteral("RYBW") << false;
    QTest::newRow("not tiff") << QByteArray("nothing like a TIFF header at all") << QStringLiteral("RYBW")
                              << false;
}

void PictureTest::exifOrientationTurnsThePicture()
{
    QFETCH(QByteArray, exif);
    QFETCH(QString, corners);
    QFETCH(bool, onItsSide);
    const QColor colours[] = { { 220, 30, 30 }, { 230, 220, 30 }, { 30, 30, 220 }, { 240, 240, 240 } };
    const QString letters = QStringLiteral("RYBW");
    constexpr QSize kStored { 96, 48 };
    const TempFolder folder;
    writeJpeg(folder.at("plain.jpg"), kStored, {}, [&colours, kStored](int x, int y) {
        const QColor& colour
            = colours[(y < kStored.height() / 2 ? 0 : 2) + (x < kStored.width() / 2 ? 0 : 1)];
        return Pixel { static_cast<unsigned char>(colour.red()), static_cast<unsigned char>(colour.green()),
            static_cast<unsigned char>(colour.blue()), 0 };
    });
    const std::string plain = folder.read("plain.jpg");
    folder.write(
        "photo.jpg", exif.isEmpty() ? plain : kalvisto::testing::withExif(plain, exif.toStdString()));

    BoxOnBackground view;
    view.box.loadFromFile(folder.at("photo.jpg"));
    const QSize upright = onItsSide ? kStored.transposed() : kStored;
    QCOMPARE(view.box.pictureSize(), upright);
    const QSize drawn = PictureBox::drawnSize(kBox, upright);
    const QImage pixels = view.pixels();
    // A few pixels inside each corner of the drawn picture, away from the smoothing of the edges.
    const int inset = 6;
    const QPoint at[] = { { inset, inset }, { drawn.width() - 1 - inset, inset },
        { inset, drawn.height() - 1 - inset }, { drawn.width() - 1 - inset, drawn.height() - 1 - inset } };
    QString seen;
    for (const QPoint& point : at) {
        const QColor colour = pixels.pixelColor(point);
        QChar letter = u'?';
        for (int index = 0; index < 4; ++index) {
            if (near(colour, colours[index], 40))
                letter = letters[index];
        }
        seen.append(letter);
    }
    QCOMPARE(seen, corners);
    // Beyond the drawn picture, the background.
    QCOMPARE(pixels.pixelColor(drawn.width() + 1, 1), kBackground);
}

void PictureTest::coloursOfEveryKindOfJpeg_data()
{
    QTest::addColumn<JpegKind>("kind");
    QTest::addColumn<bool>("grey");
    JpegKind ycc;
    QTest::newRow("colour") << ycc << false;
    JpegKind rgb;
    rgb.stored = JCS_RGB;
    QTest::newRow("colour stored as RGB") << rgb << false;
    JpegKind progressive;
    progressive.progressive = true;
    QTest::newRow("progressive colour") << progressive << false;
    JpegKind grey;
    grey.input = JCS_GRAYSCALE;
    QTest::newRow("grayscale") << grey << true;
    JpegKind progressiveGrey = grey;
    progressiveGrey.progressive = true;
    QTest::newRow("progressive grayscale") << progressiveGrey << true;
    JpegKind cmyk;
    cmyk.input = JCS_CMYK;
    QTest::newRow("CMYK, Adobe") << cmyk << false;
    JpegKind ycck = cmyk;
    ycck.stored = JCS_YCCK;
    QTest::newRow("YCCK, Adobe") << ycck << false;
    JpegKind plainCmyk = cmyk;
    plainCmyk.adobeMarker = false;
    QTest::newRow("CMYK without Adobe marker") << plainCmyk << false;
    JpegKind progressiveCmyk = cmyk;
    progressiveCmyk.progressive = true;
    QTest::newRow("progressive CMYK, Adobe") << progressiveCmyk << false;
}

void PictureTest::coloursOfEveryKindOfJpeg()
{
    QFETCH(JpegKind, kind);
    QFETCH(bool, grey);
    // Four quadrants of 32 x 32 pixels, on block boundaries so that their centres come out clean.
    struct Quadrant {
        QColor seen;
        Pixel ink; // C, M, Y, K
    };
    const std::array<Quadrant, 4> colours = grey
        ? std::array<Quadrant, 4> { { { QColor(0, 0, 0), {} }, { QColor(85, 85, 85), {} },
            { QColor(170, 170, 170), {} }, { QColor(255, 255, 255), {} } } }
        : std::array<Quadrant, 4> { { { QColor(255, 0, 0), { 0, 255, 255, 0 } },
            { QColor(0, 255, 0), { 255, 0, 255, 0 } }, { QColor(0, 0, 255), { 255, 255, 0, 0 } },
            { QColor(0, 0, 0), { 0, 0, 0, 255 } } } };
    const auto quadrant = [&colours](int x, int y) { return colours[(y / 32) * 2 + x / 32]; };

    const TempFolder folder;
    writeJpeg(folder.at("photo.jpg"), { 64, 64 }, kind, [&](int x, int y) {
        const Quadrant& q = quadrant(x, y);
        if (kind.input == JCS_GRAYSCALE)
            return Pixel { static_cast<unsigned char>(q.seen.red()), 0, 0, 0 };
        if (kind.input == JCS_CMYK) {
            // With the Adobe marker the file holds the inks inverted, as Adobe's programs write them.
            Pixel stored = q.ink;
            if (kind.adobeMarker)
                for (auto& sample : stored)
                    sample = static_cast<unsigned char>(255 - sample);
            return stored;
        }
        return Pixel { static_cast<unsigned char>(q.seen.red()), static_cast<unsigned char>(q.seen.green()),
            static_cast<unsigned char>(q.seen.blue()), 0 };
    });

    // A 64 x 64 picture is drawn at 168 x 168; each quadrant's centre lands at 42 or 126.
    BoxOnBackground view;
    view.box.loadFromFile(folder.at("photo.jpg"));
    QCOMPARE(view.box.pictureSize(), QSize(64, 64));
    const QImage pixels = view.pixels();
    for (int y : { 16, 48 })
        for (int x : { 16, 48 }) {
            const QColor seen = pixels.pixelColor(x * 168 / 64, y * 168 / 64);
            const QColor expected = quadrant(x, y).seen;
            QVERIFY2(near(seen, expected, 16),
                qPrintable(QStringLiteral("at %1,%2: %3 instead of %4")
                               .arg(x)
                               .arg(y)
                               .arg(seen.name(), expected.name())));
        }
}

void PictureTest::holdsOnlyTheScaleItDraws_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("decoded");
    // Drawn at 224 x 168: 1/8 gives 500 x 375, which covers it.
    QTest::newRow("4000x3000 at 1/8") << QSize(4000, 3000) << QSize(500, 375);
    // Drawn at 224 x 168: 1/8 gives 200 x 150, too small; 2/8 gives 400 x 300.
    QTest::newRow("1600x1200 at 2/8") << QSize(1600, 1200) << QSize(400, 300);
    // Drawn at 392 x 49: 3/8 gives 300 x 38; 4/8 gives 400 x 50.
    QTest::newRow("800x100 at 4/8") << QSize(800, 100) << QSize(400, 50);
    // Drawn at 336 x 168, larger than the picture: full size is the most there is.
    QTest::newRow("100x50 at full size") << QSize(100, 50) << QSize(100, 50);
    // Drawn at 56 x 168: 1/8 gives 76 x 226, the decoder rounding its output sizes up.
    QTest::newRow("601x1801 at 1/8") << QSize(601, 1801) << QSize(76, 226);
}

void PictureTest::holdsOnlyTheScaleItDraws()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, decoded);
    const TempFolder folder;
    writeSolidJpeg(folder.at("photo.jpg"), picture);

    BoxOnBackground view;
    view.box.loadFromFile(folder.at("photo.jpg"));
    QCOMPARE(view.box.pictureSize(), picture);
    QCOMPARE(view.box.decodedSize(), decoded);
    // What is seen is drawn from the full size, whatever scale was decoded.
    QCOMPARE(boundsOf(view.pixels(), kPictureColour).size(), PictureBox::drawnSize(kBox, picture));

    const DecodedPicture direct
        = kalvisto::decodeJpeg(folder.at("photo.jpg"), [](QSize full) { return full; });
    QCOMPARE(direct.fullSize, picture);
    QCOMPARE(direct.image.size(), picture);
}

void PictureTest::truncatedFileLoads_data()
{
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<double>("kept");
    QTest::newRow("baseline, half") << false << 0.5;
    QTest::newRow("baseline, a tenth") << false << 0.1;
    QTest::newRow("progressive, half") << true << 0.5;
    QTest::newRow("progressive, a tenth") << true << 0.1;
}

void PictureTest::truncatedFileLoads()
{
    QFETCH(bool, progressive);
    QFETCH(double, kept);
    const TempFolder folder;
    writeDetailedJpeg(folder.at("whole.jpg"), { 640, 480 }, progressive);
    const std::string whole = folder.read("whole.jpg");
    QVERIFY(whole.size() > 10000);
    folder.write(
        "cut.jpg", whole.substr(0, static_cast<std::size_t>(static_cast<double>(whole.size()) * kept)));

    BoxOnBackground view;
    const std::optional<std::string> error = loadError(view.box, folder.at("cut.jpg"));
    QVERIFY2(!error, error ? error->c_str() : "");
    QVERIFY(view.box.hasPicture());
    QCOMPARE(view.box.pictureSize(), QSize(640, 480));
}

void PictureTest::unreadableFileKeepsThePicture_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << QByteArray("Ceci n'est pas une image.\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("start of image marker only") << QByteArray("\xFF\xD8", 2);
}

void PictureTest::unreadableFileKeepsThePicture()
{
    QFETCH(QByteArray, content);
    const TempFolder folder;
    writeSolidJpeg(folder.at("photo.jpg"), { 800, 100 });
    folder.write("x.jpg", content.toStdString());

    BoxOnBackground view;
    view.box.loadFromFile(folder.at("photo.jpg"));
    const QImage before = view.pixels();

    const std::optional<std::string> error = loadError(view.box, folder.at("x.jpg"));
    QVERIFY(error.has_value());
    // The decoder's own message, which is neither empty nor the one for a file that cannot be opened.
    QVERIFY(!error->empty());
    QVERIFY2(error->find("Unable to open file") == std::string::npos, error->c_str());
    QVERIFY(view.box.hasPicture());
    QCOMPARE(view.box.pictureSize(), QSize(800, 100));
    QCOMPARE(view.pixels(), before);
}

void PictureTest::hugeHeaderIsRefused_data()
{
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<QSize>("announced");
    QTest::addColumn<QString>("message");
    QTest::newRow("65000 x 65000") << false << QSize(65000, 65000)
                                   << QStringLiteral("Image too big: 65000 x 65000 pixels, more than the "
                                                     "200000000 pixels a preview decodes");
    // Decoded progressively, the whole picture's coefficients would be allocated at once: over 12 GB.
    QTest::newRow("65000 x 65000, progressive")
        << true << QSize(65000, 65000)
        << QStringLiteral(
               "Image too big: 65000 x 65000 pixels, more than the 200000000 pixels a preview decodes");
    QTest::newRow("one row over the limit")
        << false << QSize(20000, 10001)
        << QStringLiteral(
               "Image too big: 20000 x 10001 pixels, more than the 200000000 pixels a preview decodes");
}

void PictureTest::hugeHeaderIsRefused()
{
    QFETCH(bool, progressive);
    QFETCH(QSize, announced);
    QFETCH(QString, message);
    const TempFolder folder;
    writeSolidJpeg(folder.at("photo.jpg"), { 800, 100 });
    writeDetailedJpeg(folder.at("small.jpg"), { 16, 16 }, progressive);
    folder.write("bomb.jpg", withAnnouncedSize(folder.read("small.jpg"), announced));
    QVERIFY(folder.read("bomb.jpg").size() < 2000);

    BoxOnBackground view;
    view.box.loadFromFile(folder.at("photo.jpg"));
    const QImage before = view.pixels();
    const std::optional<std::string> error = loadError(view.box, folder.at("bomb.jpg"));
    QCOMPARE(QString::fromStdString(error.value_or("loaded")), message);
    QCOMPARE(view.box.pictureSize(), QSize(800, 100));
    QCOMPARE(view.pixels(), before);

    // Refused before the picture's size is even asked for, so before anything is allocated for it.
    bool asked = false;
    const std::string bytes = folder.read("bomb.jpg");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
        (void)kalvisto::decodeJpegData(
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), [&asked](QSize full) {
                asked = true;
                return full;
            }));
    QVERIFY(!asked);
}

void PictureTest::pixelLimitIsInclusive()
{
    const TempFolder folder;
    writeDetailedJpeg(folder.at("photo.jpg"), { 40, 30 });
    const std::string bytes = folder.read("photo.jpg");
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto full = [](QSize size) { return size; };
    QCOMPARE(kalvisto::decodeJpegData(data, bytes.size(), full, 1200).image.size(), QSize(40, 30));
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error, (void)kalvisto::decodeJpegData(data, bytes.size(), full, 1199));
}

void PictureTest::fileThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("pictureBefore");
    QTest::newRow("missing file, empty box") << QStringLiteral("absent.jpg") << false;
    QTest::newRow("missing file, box showing a picture") << QStringLiteral("absent.jpg") << true;
    QTest::newRow("missing folder") << QStringLiteral("nowhere/absent.jpg") << true;
    QTest::newRow("accented name") << QStringLiteral("été à Noël.JPG") << true;
}

void PictureTest::fileThatCannotBeOpened()
{
    QFETCH(QString, name);
    QFETCH(bool, pictureBefore);
    const TempFolder folder;
    writeSolidJpeg(folder.at("photo.jpg"), { 100, 50 });
    BoxOnBackground view;
    if (pictureBefore)
        view.box.loadFromFile(folder.at("photo.jpg"));
    const QImage before = view.pixels();

    const std::string path = folder.at(name.toStdString());
    const std::optional<std::string> error = loadError(view.box, path);
    QVERIFY(error.has_value());
    QCOMPARE(QString::fromStdString(*error), QString::fromStdString("Unable to open file \"" + path + "\""));
    QCOMPARE(view.box.hasPicture(), pictureBefore);
    QCOMPARE(view.pixels(), before);
}

void PictureTest::fileIsClosedAfterTheLoad_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("loads");
    const TempFolder folder;
    writeDetailedJpeg(folder.at("photo.jpg"), { 640, 480 });
    const QByteArray picture = QByteArray::fromStdString(folder.read("photo.jpg"));
    QTest::newRow("picture") << picture << true;
    QTest::newRow("truncated picture") << picture.left(picture.size() / 2) << true;
    QTest::newRow("text") << QByteArray("pas une image") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void PictureTest::fileIsClosedAfterTheLoad()
{
#if !defined(__linux__)
    QSKIP("looks at the open files through /proc/self/fd");
#else
    QFETCH(QByteArray, content);
    QFETCH(bool, loads);
    const TempFolder folder;
    folder.write("x.jpg", content.toStdString());
    BoxOnBackground view;

    for (int load = 0; load < 3; ++load) {
        const std::optional<std::string> error = loadError(view.box, folder.at("x.jpg"));
        QCOMPARE(!error.has_value(), loads);
        view.pixels();
        QCOMPARE(descriptorsOn(folder.at("x.jpg")), 0);
    }
#endif
}

QTEST_MAIN(PictureTest)
#include "picture_test.moc"
