// Fuzzes the preview's JPEG decoder with any bytes, each input decoded twice: at the scale the picture box
// asks for and at full size. Whatever the bytes, the decoder either gives a picture of the promised format
// and scale or throws std::runtime_error with a message; it never reads or writes outside its buffers, never
// leaks, and leaves no undefined behaviour behind its jumps out of libjpeg.
#include "ui/jpeg_decoder.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Far below the preview's own limit, so that each input decodes in milliseconds; what is tested here is the
// handling of bad bytes, which does not depend on the size the header announces.
constexpr std::uint64_t kFuzzMaxPixels = 1'000'000;

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// The size the picture box of the window draws a picture at, as the box computes it.
QSize drawnInTheBox(QSize full)
{
    const std::int64_t boxWidth = 392;
    const std::int64_t boxHeight = 168;
    if (full.isEmpty())
        return { 0, 0 };
    const std::int64_t height = full.height() * boxWidth / full.width();
    if (height > boxHeight)
        return { static_cast<int>(full.width() * boxHeight / full.height()), static_cast<int>(boxHeight) };
    return { static_cast<int>(boxWidth), static_cast<int>(height) };
}

void decode(const std::uint8_t* data, std::size_t size, bool fullSize)
{
    QSize asked;
    kalvisto::DecodedPicture picture;
    try {
        picture = kalvisto::decodeJpegData(
            data, size,
            [&asked, fullSize](QSize full) {
                asked = fullSize ? full : drawnInTheBox(full);
                return asked;
            },
            kFuzzMaxPixels);
    } catch (const std::runtime_error& error) {
        require(error.what()[0] != '\0', "a failure says what failed");
        return;
    }
    const QSize full = picture.fullSize;
    const QImage& image = picture.image;
    require(!full.isEmpty(), "a decoded picture has a size");
    require(static_cast<std::uint64_t>(full.width()) * static_cast<std::uint64_t>(full.height())
            <= kFuzzMaxPixels,
        "no picture over the limit is decoded");
    require(!image.isNull(), "a decoded picture has pixels");
    require(image.format() == QImage::Format_RGB888 || image.format() == QImage::Format_Grayscale8,
        "the decoded format is RGB or grey");
    require(image.width() <= full.width() && image.height() <= full.height(), "never above full size");
    if (fullSize)
        require(image.size() == full, "full size when full size is asked for");
    else
        require((image.width() >= asked.width() && image.height() >= asked.height()) || image.size() == full,
            "the scale covers what is asked, or is the full size");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    decode(data, size, false);
    decode(data, size, true);
    return 0;
}
