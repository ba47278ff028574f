// Fuzzes the reading of the date taken with any bytes, read both as a whole file and as the start of a
// longer one, the two ways the sort reads a file; and the reading of the orientation of the same bytes as an
// EXIF segment, as the preview reads it. Whatever the bytes, the reading gives a date or none and one of the
// eight orientations: it lets no exception out, never reads or writes outside its buffers and never leaks. A
// date has its nanoseconds below a second, and the start of a file never gives a date that the same bytes as
// a whole file do not.
#include "photo_date/photo_date.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

void requireSound(const std::optional<kalvisto::PhotoDate>& date)
{
    if (date)
        require(date->nanoseconds >= 0 && date->nanoseconds < 1'000'000'000, "nanoseconds within a second");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto whole = kalvisto::readPhotoDate(data, size, kalvisto::FileBytes::Whole);
    const auto start = kalvisto::readPhotoDate(data, size, kalvisto::FileBytes::Start);
    requireSound(whole);
    requireSound(start);
    if (start)
        require(whole == start, "the start of a file gives the date the whole file gives");

    // The same bytes as the TIFF structure of a JPEG file's EXIF segment, as the preview reads its
    // orientation: one of the eight values, whatever the bytes.
    std::vector<std::uint8_t> segment { 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), data, data + size);
    const auto orientation = static_cast<int>(kalvisto::readOrientation(segment.data(), segment.size()));
    require(orientation >= 1 && orientation <= 8, "an orientation of the eight");
    require(kalvisto::readOrientation(data, size) == kalvisto::Orientation::AsStored
            || (size > 6 && std::memcmp(data, "Exif\0\0", 6) == 0),
        "no orientation outside an EXIF segment");

    // The same bytes as the texts of the three tags, cut at the first two bytes' values.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (size >= 2) {
        const std::size_t first = std::min<std::size_t>(data[0], size - 2);
        const std::size_t second = std::min<std::size_t>(data[1], size - 2 - first);
        const auto fromTexts = kalvisto::photoDateOf(
            text.substr(2, first), text.substr(2 + first, second), text.substr(2 + first + second));
        requireSound(fromTexts);
    }
    return 0;
}
