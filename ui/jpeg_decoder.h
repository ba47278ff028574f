// The preview's JPEG decoder: reads a picture file with libjpeg at the smallest DCT scale that still covers
// the size the picture box draws it at, so that a photo of many megapixels costs a fraction of its full
// decode in time and memory.
#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <string>

namespace kalvisto {

struct DecodedPicture {
    // The decoded pixels, at the chosen scale: Format_Grayscale8 for a grayscale file, Format_RGB888 else.
    QImage image;
    // The picture's size as the file gives it, from which the drawn geometry is computed.
    QSize fullSize;
};

// Given the picture's full size, the least size the decoded image must have in both dimensions.
using NeededSize = std::function<QSize(QSize fullSize)>;

// Decodes the JPEG file at path (bytes, as the file system names it; UTF-8 on Windows) at the smallest
// scale of 1/8, 2/8, ... 8/8 whose output covers neededSize(full size), or at full size when none smaller
// does. Throws std::runtime_error with "Unable to open file "<path>"" when the file cannot be opened, and
// with the decoder's own message when the file holds no picture it can read. Warnings are ignored: a file
// that ends too early gives a picture with its missing part filled in. The file is closed before this
// returns, on every path.
[[nodiscard]] DecodedPicture decodeJpeg(const std::string& path, const NeededSize& neededSize);

} // namespace kalvisto
