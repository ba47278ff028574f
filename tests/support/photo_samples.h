// Small picture files written byte by byte, for the tests of the date taken and the fuzzer's seeds: JPEG
// files with and without an EXIF block, and raw files built the way the TIFF-based raw formats are. Each
// holds what exiv2 looks at and little more.
#pragma once

#include <cstdint>
#include <string>

namespace kalvisto::testing {

// The EXIF texts of a picture; an empty text leaves its tag out.
struct ExifTexts {
    std::string dateTime; // DateTimeOriginal, "YYYY:MM:DD HH:MM:SS"
    std::string subSeconds; // SubSecTimeOriginal
    std::string offset; // OffsetTimeOriginal, "+HH:MM"
    std::string make = "Kalvisto"; // the camera's maker
    std::uint16_t orientation = 0; // Orientation of the first image directory; 0 leaves it out
};

enum class ByteOrder { Little, Big };

// The EXIF block: a TIFF header, the first image directory (maker, model, the pointer to the EXIF
// directory) and the EXIF directory with the date's three tags.
[[nodiscard]] std::string exifBlock(const ExifTexts& texts, ByteOrder order = ByteOrder::Little);

// A baseline JPEG file of 8 x 8 grey pixels; with an EXIF block, that block in its APP1 segment.
[[nodiscard]] std::string jpegFile();
[[nodiscard]] std::string jpegFile(const std::string& exif);
// Any JPEG file with an EXIF block put in an APP1 segment right after its start of image.
[[nodiscard]] std::string withExif(std::string jpeg, const std::string& exif);

enum class RawKind {
    Tiff, // a TIFF file of raw sensor data with its maker's tags, as NEF, ARW and DNG files are
    Cr2, // the same behind the CR2 header
    Orf, // the same behind the ORF header, whose mark stands where TIFF's 42 does
    Rw2, // the same behind the RW2 header, little-endian only, its first directory at byte 24
};

// A raw file of 2 x 2 grey samples with the EXIF texts. An RW2 file is little-endian whatever order says.
[[nodiscard]] std::string rawFile(const ExifTexts& texts, RawKind kind, ByteOrder order = ByteOrder::Little);

// ISO base media files with the EXIF texts: a HEIC picture whose EXIF block is an item of its metadata, and
// a CR3 raw file whose EXIF directory stands in its Canon box. Neither holds a picture.
[[nodiscard]] std::string heicFile(const ExifTexts& texts);
[[nodiscard]] std::string cr3File(const ExifTexts& texts);

} // namespace kalvisto::testing
