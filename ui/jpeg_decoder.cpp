// All of the program's use of libjpeg. libjpeg reports an error by calling error_exit, which must not
// return; here it longjmps back into the step that made the call. Those steps are written C-style, holding
// nothing with a destructor, so that the jump skips no C++ cleanup; the C++ code around them owns the file,
// the decoder and the destination image, and turns a failed step into an exception once it is back in
// ordinary frames.
#include "ui/jpeg_decoder.h"

#include "photo_date/photo_date.h"

#include <QImage>
#include <QTransform>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include "engine/file_system.h"

#include <share.h>
#endif

// jpeglib.h uses FILE and size_t without declaring them, so it comes after <cstdio> and <cstddef>.
#include <jpeglib.h>

namespace kalvisto {

namespace {

struct ErrorManager {
    // First, so that the jpeg_error_mgr pointer libjpeg hands back is also a pointer to the whole manager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" {

[[noreturn]] static void jumpOnError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->base.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (a file that ends too early, stray bytes between markers) and trace messages are not the user's
// concern: the picture is shown as well as the decoder can make it.
static void ignoreMessage(j_common_ptr, int)
{
}

} // extern "C"

std::FILE* openForReading(const std::string& path)
{
#ifdef _WIN32
    // Other programs may go on reading the file while it is open here, but not write it.
    std::wstring wide;
    if (!toUtf16(path, wide))
        return nullptr;
    return _wfsopen(wide.c_str(), L"rb", _SH_DENYWR);
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

// One picture being decoded, from a file or from bytes in memory. It never moves: libjpeg keeps pointers
// into it.
class Reader {
public:
    explicit Reader(std::FILE* file)
        : file_(file)
    {
        setUp();
    }
    Reader(const unsigned char* data, std::size_t size)
        : data_(data)
        , size_(size)
    {
        setUp();
    }
    // Destroying a decoder that was never created, or only half, is safe: it frees what exists.
    ~Reader()
    {
        jpeg_destroy_decompress(&info);
        if (file_ != nullptr)
            std::fclose(file_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    [[nodiscard]] std::FILE* file() const { return file_; }
    [[nodiscard]] const unsigned char* data() const { return data_; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[noreturn]] void fail() const { throw std::runtime_error(errors.message); }

    jpeg_decompress_struct info {};
    ErrorManager errors {};

private:
    void setUp()
    {
        info.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = jumpOnError;
        errors.base.emit_message = ignoreMessage;
        errors.message[0] = '\0';
    }

    std::FILE* file_ = nullptr;
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// The steps below are the only frames that error_exit jumps across. Each sets its own jump target, so
// that a jump never lands in a step that has already returned, and returns false after a jump, with the
// decoder's message in reader.errors.message.

bool readHeader(Reader& reader)
{
    if (setjmp(reader.errors.jump) != 0)
        return false;
    jpeg_create_decompress(&reader.info);
    // Both standard source managers end a file that stops too early with a fake end-of-image marker and a
    // warning, so such a file still decodes, its missing part filled in. The one over memory refuses no
    // bytes at all with an error, as reading an empty file does.
    if (reader.file() != nullptr)
        jpeg_stdio_src(&reader.info, reader.file());
    else
        jpeg_mem_src(&reader.info, reader.data(), static_cast<unsigned long>(reader.size()));
    // The EXIF segment, kept by the decoder as it reads the header, holds the picture's orientation.
    jpeg_save_markers(&reader.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&reader.info, TRUE);
    return true;
}

bool startDecompress(
    Reader& reader, J_COLOR_SPACE colourSpace, JDIMENSION neededWidth, JDIMENSION neededHeight)
{
    if (setjmp(reader.errors.jump) != 0)
        return false;
    reader.info.out_color_space = colourSpace;
    // The output size at each scale comes from the decoder itself, which also knows which scales it offers;
    // 8/8 is the full size, taken when no smaller scale covers what is needed.
    for (unsigned int eighths = 1; eighths <= 8; ++eighths) {
        reader.info.scale_num = eighths;
        reader.info.scale_denom = 8;
        jpeg_calc_output_dimensions(&reader.info);
        if (reader.info.output_width >= neededWidth && reader.info.output_height >= neededHeight)
            break;
    }
    jpeg_start_decompress(&reader.info);
    return true;
}

// Turns one row of CMYK, as the decoder gives it, into RGB. Files with an Adobe marker (all the CMYK and
// YCCK files that Adobe's programs write, and most others) store the inks inverted: 255 means no ink.
void cmykToRgb(const JSAMPLE* cmyk, unsigned char* rgb, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned int flip = inverted ? 0 : 255;
        const unsigned int k = cmyk[3] ^ flip;
        for (int channel = 0; channel < 3; ++channel)
            rgb[channel] = static_cast<unsigned char>(((cmyk[channel] ^ flip) * k + 127) / 255);
    }
}

// Writes the decoded rows into bits, one line every bytesPerLine bytes; a CMYK picture goes through
// cmykRow, a buffer of one row of four samples a pixel.
bool readPicture(Reader& reader, unsigned char* bits, std::ptrdiff_t bytesPerLine, JSAMPLE* cmykRow)
{
    if (setjmp(reader.errors.jump) != 0)
        return false;
    while (reader.info.output_scanline < reader.info.output_height) {
        unsigned char* line = bits + bytesPerLine * static_cast<std::ptrdiff_t>(reader.info.output_scanline);
        JSAMPROW row = cmykRow != nullptr ? cmykRow : line;
        jpeg_read_scanlines(&reader.info, &row, 1);
        if (cmykRow != nullptr)
            cmykToRgb(cmykRow, line, reader.info.output_width, reader.info.saw_Adobe_marker != 0);
    }
    // No jpeg_finish_decompress: every row is there, and whatever follows the picture in the file cannot
    // change it, so the rest of the file is neither read nor allowed to fail the load.
    return true;
}

// The orientation the first EXIF segment of the header tells.
Orientation orientationOf(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 6
            || std::memcmp(marker->data, "Exif\0\0", 6) != 0)
            continue;
        return readOrientation(marker->data, marker->data_length);
    }
    return Orientation::AsStored;
}

bool turnsAQuarter(Orientation orientation)
{
    return orientation >= Orientation::Transposed;
}

QSize transposed(QSize size, Orientation orientation)
{
    return turnsAQuarter(orientation) ? size.transposed() : size;
}

// The stored pixels turned upright. Quarter turns go through Qt's exact rotations, which move pixels
// without resampling.
QImage upright(QImage image, Orientation orientation)
{
    const auto turned = [](const QImage& picture, qreal degrees) {
        return picture.transformed(QTransform().rotate(degrees));
    };
    switch (orientation) {
    case Orientation::AsStored:
        return image;
    case Orientation::Mirrored:
        return image.mirrored(true, false);
    case Orientation::HalfTurn:
        return image.mirrored(true, true);
    case Orientation::MirroredUpsideDown:
        return image.mirrored(false, true);
    case Orientation::Transposed:
        return turned(image.mirrored(true, false), 270);
    case Orientation::QuarterClockwise:
        return turned(image, 90);
    case Orientation::Transversed:
        return turned(image.mirrored(true, false), 90);
    case Orientation::QuarterCounterClockwise:
        return turned(image, 270);
    }
    return image;
}

// What both entry points share once the reader has its source.
DecodedPicture decode(Reader& reader, const NeededSize& neededSize, std::uint64_t maxPixels)
{
    if (!readHeader(reader))
        reader.fail();
    const std::uint64_t width = reader.info.image_width;
    const std::uint64_t height = reader.info.image_height;
    // Before jpeg_start_decompress, which allocates the decoder's buffers, and before the image.
    if (width * height > maxPixels)
        throw std::runtime_error("Image too big: " + std::to_string(width) + " x " + std::to_string(height)
            + " pixels, more than the " + std::to_string(maxPixels) + " pixels a preview decodes");
    const QSize storedSize(static_cast<int>(width), static_cast<int>(height));
    const Orientation orientation = orientationOf(reader.info);
    const QSize fullSize = transposed(storedSize, orientation);

    J_COLOR_SPACE colourSpace = JCS_RGB;
    QImage::Format format = QImage::Format_RGB888;
    switch (reader.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        colourSpace = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        colourSpace = JCS_CMYK;
        break;
    default:
        break;
    }

    const QSize needed = transposed(neededSize(fullSize), orientation);
    if (!startDecompress(reader, colourSpace, static_cast<JDIMENSION>(std::max(needed.width(), 0)),
            static_cast<JDIMENSION>(std::max(needed.height(), 0))))
        reader.fail();

    QImage image(
        static_cast<int>(reader.info.output_width), static_cast<int>(reader.info.output_height), format);
    if (image.isNull())
        throw std::runtime_error("Insufficient memory");
    std::vector<JSAMPLE> cmykRow(colourSpace == JCS_CMYK ? std::size_t { reader.info.output_width } * 4 : 0);
    if (!readPicture(reader, image.bits(), image.bytesPerLine(), cmykRow.empty() ? nullptr : cmykRow.data()))
        reader.fail();
    return { upright(std::move(image), orientation), fullSize };
}

} // namespace

DecodedPicture decodeJpeg(const std::string& path, const NeededSize& neededSize)
{
    std::FILE* file = openForReading(path);
    if (file == nullptr)
        throw std::runtime_error("Unable to open file \"" + path + "\"");
    Reader reader(file);
    return decode(reader, neededSize, kMaxPicturePixels);
}

DecodedPicture decodeJpegData(
    const unsigned char* data, std::size_t size, const NeededSize& neededSize, std::uint64_t maxPixels)
{
    Reader reader(data, size);
    return decode(reader, neededSize, maxPixels);
}

} // namespace kalvisto
