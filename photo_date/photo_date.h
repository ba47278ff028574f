// When a picture was taken, as its metadata tells it: the EXIF original date and time, refined by its
// fraction of a second and placed on one time line by its offset from UTC where the camera wrote one. Read
// with exiv2, for every format it knows: JPEG, the TIFF-based raw formats, and HEIC and CR3 through its
// ISO base media file support.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace kalvisto {

// A moment on one time line: seconds since 1970-01-01 00:00:00 UTC and the nanoseconds past them.
struct PhotoDate {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;

    // Seconds first, then nanoseconds. Written out through std::tie: clang-tidy 14 takes the comparisons with
    // 0 that a defaulted <=> makes for null pointers.
    friend auto operator<=>(const PhotoDate& left, const PhotoDate& right)
    {
        return std::tie(left.seconds, left.nanoseconds) <=> std::tie(right.seconds, right.nanoseconds);
    }
    friend bool operator==(const PhotoDate&, const PhotoDate&) = default;
};

// The moment the picture in the file at path was taken. Empty when the file cannot be read, is not a
// picture exiv2 knows, has no original date, or has metadata that is damaged, cut short or untrue; never
// throws and writes nothing anywhere.
[[nodiscard]] std::optional<PhotoDate> readPhotoDate(const std::string& path);

enum class FileBytes {
    Whole, // the whole file
    Start, // the first bytes of a longer file
};

// The same for a file in memory. From the start of a longer file, the date that those bytes give for
// certain; empty where they give none or only the whole file could tell.
[[nodiscard]] std::optional<PhotoDate> readPhotoDate(
    const std::uint8_t* data, std::size_t size, FileBytes bytes = FileBytes::Whole);

// The moment of the EXIF texts themselves: dateTime as "YYYY:MM:DD HH:MM:SS", subSeconds as the digits of
// the fraction ("5" is half a second), offset as "+HH:MM" or "-HH:MM". A date that is not a real one (all
// blanks, all zeros, a 31st of April, 25 o'clock) is empty. Fraction or offset texts that do not read are
// ignored. Without an offset the date is taken in the computer's own time zone, the one file times are
// shown in, which is where a camera without one was most likely set.
[[nodiscard]] std::optional<PhotoDate> photoDateOf(
    std::string_view dateTime, std::string_view subSeconds, std::string_view offset);

// How a picture's stored pixels are turned to be seen upright, as its EXIF Orientation tells: 1 as stored,
// 2 mirrored left to right, 3 turned half a turn, 4 mirrored top to bottom, 5 mirrored across the diagonal
// from the top left, 6 turned a quarter clockwise, 7 mirrored across the other diagonal, 8 turned a quarter
// counter-clockwise.
enum class Orientation : std::uint8_t {
    AsStored = 1,
    Mirrored = 2,
    HalfTurn = 3,
    MirroredUpsideDown = 4,
    Transposed = 5,
    QuarterClockwise = 6,
    Transversed = 7,
    QuarterCounterClockwise = 8,
};

// The orientation in the contents of a JPEG file's EXIF segment (what follows its marker and length: "Exif",
// two NULs, then the TIFF structure). AsStored without the tag, with a value outside 1 to 8, or with metadata
// that does not read; never throws.
[[nodiscard]] Orientation readOrientation(const std::uint8_t* segment, std::size_t size);

} // namespace kalvisto
