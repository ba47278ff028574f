// The preview's JPEG decoder: reads a picture file with libjpeg at the smallest DCT scale that still covers
// the size the picture box draws it at, so that a photo of many megapixels costs a fraction of its full
// decode in time and memory.
#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kalvisto {

struct DecodedPicture {
    // The decoded pixels, at the chosen scale and turned upright as the file's EXIF orientation tells:
    // Format_Grayscale8 for a grayscale file, Format_RGB888 else.
    QImage image;
    // The picture's full size upright (the file's width and height swapped where the orientation turns it a
    // quarter), from which the drawn geometry is computed.
    QSize fullSize;
};

// The most pixels a picture's header may announce for the preview to decode it. The largest sensors of
// cameras give about 150 megapixels, so no photo comes near; a bigger header is a panorama far beyond what
// a box of a few hundred pixels can show, or a file made to exhaust memory: a header of a few bytes can
// announce 65500 x 65500 pixels, and a progressive picture holds all its coefficients at once, two bytes a
// sample: 13 to 26 GB there, which no 32-bit process and few machines have. Refused before the decoder
// allocates anything for the picture.
inline constexpr std::uint64_t kMaxPicturePixels = 200'000'000;

// Given the picture's full size, the least size the decoded image must have in both dimensions.
using NeededSize = std::function<QSize(QSize fullSize)>;

// Decodes the JPEG file at path (bytes, as the file system names it; UTF-8 on Windows) at the smallest
// scale of 1/8, 2/8, ... 8/8 whose output, turned upright, covers neededSize(full size upright), or at full
// size when none smaller does. The orientation is read from the EXIF segment the decoder reads anyway; a
// file without one, or with a damaged one, is shown as stored. Throws std::runtime_error with "Unable to open
// file "<path>"" when the file cannot be opened, with the decoder's own message when the file holds no
// picture it can read, and with a message that gives the picture's size when its header announces more than
// kMaxPicturePixels pixels. Warnings are ignored: a file that ends too early gives a picture with its missing
// part filled in. The file is closed before this returns, on every path.
[[nodiscard]] DecodedPicture decodeJpeg(const std::string& path, const NeededSize& neededSize);

// The same for the bytes of a JPEG file held in memory, which are only read while this runs; pictures of
// more than maxPixels pixels are refused.
[[nodiscard]] DecodedPicture decodeJpegData(const unsigned char* data, std::size_t size,
    const NeededSize& neededSize, std::uint64_t maxPixels = kMaxPicturePixels);

} // namespace kalvisto
