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

} // namespace kalvisto
