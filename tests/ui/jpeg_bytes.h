// The bytes of JPEG files for the tests: a picture saved as JPEG, and the same bytes with a header that lies
// about the picture.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QTest>

#include <cstddef>
#include <string>

namespace kalvisto::testing {

// The bytes of picture saved as a JPEG file.
inline std::string jpegBytes(const QImage& picture, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", quality);
    return bytes.toStdString();
}

// A picture of one colour.
inline QImage filledPicture(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The bytes of a JPEG file with the height and width of its frame header replaced, the header found by
// walking the markers from the start of the file.
inline std::string withAnnouncedSize(std::string bytes, QSize size)
{
    std::size_t at = 2;
    while (at + 9 < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            bytes[at + 5] = static_cast<char>(size.height() >> 8);
            bytes[at + 6] = static_cast<char>(size.height() & 0xFF);
            bytes[at + 7] = static_cast<char>(size.width() >> 8);
            bytes[at + 8] = static_cast<char>(size.width() & 0xFF);
            return bytes;
        }
        at += 2 + static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 2])) * 256
            + static_cast<unsigned char>(bytes[at + 3]);
    }
    QTest::qFail("no frame header", __FILE__, __LINE__);
    return bytes;
}

} // namespace kalvisto::testing
