// Reading the original date through exiv2. Everything exiv2 throws is caught here: a picture whose metadata
// does not read simply has no date, and nothing of exiv2 reaches the callers, not even its log messages.
#include "photo_date.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <exiv2/exiv2.hpp>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>

#if defined(_WIN32)
#include "engine/file_system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// exiv2 0.27 hands its images and their input over as std::auto_ptr, which C++17 deprecates; that is its
// interface and there is no other, so the warning is silenced for this file's uses of it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace kalvisto {

namespace {

// The bytes read at once from the start of a file: a JPEG segment's most, which the EXIF block of nearly
// every JPEG file fits in behind a few bytes of other segments.
constexpr std::size_t kStartBytes = std::size_t { 64 } * 1024;

// exiv2's own settings are process-wide: its messages go nowhere, and HEIC and CR3 files, which it reads
// only when asked to, are read.
void setUpExiv2()
{
    static std::once_flag done;
    std::call_once(done, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(nullptr);
        Exiv2::enableBMFF(true);
        // The XMP toolkit sets itself up on first use, which is not safe from several threads at once: the
        // sort reads files on every core.
        Exiv2::XmpParser::initialize();
    });
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The whole number of the digits at text[from, from + count), or -1 when one of them is not a digit.
int digitsAt(std::string_view text, std::size_t from, std::size_t count)
{
    int value = 0;
    for (std::size_t at = from; at < from + count; ++at) {
        if (!isDigit(text[at]))
            return -1;
        value = value * 10 + (text[at] - '0');
    }
    return value;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    constexpr int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The offset from UTC, in seconds, of the local zone at the moment whose local clock read wallSeconds (as
// if that clock were UTC). Around a change of the clocks the zone's offset after the change is taken.
std::int64_t localOffsetAt(std::int64_t wallSeconds)
{
#if defined(_WIN32)
    // The system's zone and its changes of the clocks, as Windows keeps them.
    const auto offsetAt = [](std::int64_t moment) -> std::int64_t {
        constexpr std::int64_t kFrom1601 = 11644473600; // seconds from 1601-01-01, where FILETIME counts
        constexpr std::int64_t kTicks = 10000000; // of 100 ns in a second
        if (moment < -kFrom1601 || moment > std::numeric_limits<std::int64_t>::max() / kTicks - kFrom1601)
            return 0;
        const auto ticks = static_cast<std::uint64_t>((moment + kFrom1601) * kTicks);
        FILETIME utcTime { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
        SYSTEMTIME utc {};
        SYSTEMTIME local {};
        FILETIME localTime {};
        if (!FileTimeToSystemTime(&utcTime, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)
            || !SystemTimeToFileTime(&local, &localTime))
            return 0;
        const std::uint64_t localTicks
            = (static_cast<std::uint64_t>(localTime.dwHighDateTime) << 32) | localTime.dwLowDateTime;
        return (static_cast<std::int64_t>(localTicks) - static_cast<std::int64_t>(ticks)) / kTicks;
    };
#else
    const auto offsetAt = [](std::int64_t moment) -> std::int64_t {
        const auto asTime = static_cast<std::time_t>(moment);
        std::tm local {};
        if (localtime_r(&asTime, &local) == nullptr)
            return 0;
        return local.tm_gmtoff;
    };
#endif
    const std::int64_t first = offsetAt(wallSeconds);
    const std::int64_t second = offsetAt(wallSeconds - first);
    return second;
}

// "+HH:MM" or "-HH:MM", as the EXIF offset tags write it.
std::optional<std::int64_t> readOffset(std::string_view offset)
{
    if (offset.size() < 6 || (offset[0] != '+' && offset[0] != '-') || offset[3] != ':')
        return std::nullopt;
    const int hours = digitsAt(offset, 1, 2);
    const int minutes = digitsAt(offset, 4, 2);
    if (hours < 0 || minutes < 0 || hours > 14 || minutes > 59)
        return std::nullopt;
    for (std::size_t at = 6; at < offset.size(); ++at) {
        if (offset[at] != ' ')
            return std::nullopt;
    }
    const std::int64_t seconds = hours * 3600 + minutes * 60;
    return offset[0] == '-' ? -seconds : seconds;
}

// The text of an ASCII tag without the blanks and NULs that writers pad it with.
std::string_view trimmed(const std::string& text)
{
    std::string_view view(text);
    while (!view.empty() && (view.back() == ' ' || view.back() == '\0'))
        view.remove_suffix(1);
    while (!view.empty() && view.front() == ' ')
        view.remove_prefix(1);
    return view;
}

std::string textOf(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key)
{
    const auto found = exif.findKey(key);
    if (found == exif.end())
        return {};
    return found->toString();
}

std::optional<PhotoDate> dateOf(const Exiv2::ExifData& exif)
{
    static const Exiv2::ExifKey kOriginal("Exif.Photo.DateTimeOriginal");
    static const Exiv2::ExifKey kSubSeconds("Exif.Photo.SubSecTimeOriginal");
    static const Exiv2::ExifKey kOffset("Exif.Photo.OffsetTimeOriginal");
    // TIFF/EP, which some raw formats follow, puts the original date in the first image directory.
    static const Exiv2::ExifKey kOriginalInImage("Exif.Image.DateTimeOriginal");

    std::string dateTime = textOf(exif, kOriginal);
    if (trimmed(dateTime).empty())
        dateTime = textOf(exif, kOriginalInImage);
    if (trimmed(dateTime).empty())
        return std::nullopt;
    const std::string subSeconds = textOf(exif, kSubSeconds);
    const std::string offset = textOf(exif, kOffset);
    return photoDateOf(trimmed(dateTime), trimmed(subSeconds), trimmed(offset));
}

// The image exiv2 reads from io. Debian's exiv2 0.27 knows HEIC and CR3 files (ISO base media files) but its
// image factory does not hand them out, so those are recognised and made here, with exiv2's own functions.
Exiv2::Image::AutoPtr openImage(Exiv2::BasicIo::AutoPtr io)
{
    if (io->open() != 0)
        return Exiv2::Image::AutoPtr();
    const bool isoMedia = Exiv2::isBmffType(*io, false);
    io->close();
    if (isoMedia)
        return Exiv2::newBmffInstance(std::move(io), false);
    return Exiv2::ImageFactory::open(std::move(io));
}

// What the start of a file tells: a date, no date for certain, or that only the whole file can tell.
struct StartRead {
    std::optional<PhotoDate> date;
    bool wholeFileNeeded = false;
};

struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
};

// The TIFF structure of a JPEG file's first EXIF segment, found by walking its markers in the bytes already
// read, when every marker up to it is a plain one with a length and the segment lies whole in the bytes:
// exiv2's reading of the whole JPEG would decode that same segment first, so decoding it alone gives the same
// metadata for half the work. Empty for anything else (no EXIF segment before the picture's data, stray
// bytes between segments, a segment cut off), which exiv2 then reads its own way.
std::optional<Bytes> plainExifSegment(const std::uint8_t* data, std::size_t size)
{
    constexpr std::uint8_t kMark = 0xFF;
    constexpr std::uint8_t kExifMarker = 0xE1; // APP1
    constexpr std::string_view kExifId("Exif\0\0", 6);
    if (size < 4 || data[0] != kMark || data[1] != 0xD8)
        return std::nullopt;
    std::size_t at = 2;
    while (at < size && data[at] == kMark) {
        while (at < size && data[at] == kMark)
            ++at; // a marker may be preceded by fill bytes
        if (at + 3 > size)
            return std::nullopt;
        const std::uint8_t marker = data[at];
        // Markers without a length (a restart, the start or end of the image) and the start of the picture's
        // data end the plain walk.
        if (marker < 0xC0 || (marker >= 0xD0 && marker <= 0xDA))
            return std::nullopt;
        const std::size_t length = (std::size_t { data[at + 1] } << 8) | data[at + 2];
        if (length < 2 || at + 1 + length > size)
            return std::nullopt;
        const std::uint8_t* body = data + at + 3;
        const std::size_t bodySize = length - 2;
        if (marker == kExifMarker && bodySize >= kExifId.size()
            && std::memcmp(body, kExifId.data(), kExifId.size()) == 0) {
            if (bodySize == kExifId.size())
                return std::nullopt;
            return Bytes { body + kExifId.size(), bodySize - kExifId.size() };
        }
        at += 1 + length;
    }
    return std::nullopt;
}

StartRead readStart(const std::uint8_t* data, std::size_t size, FileBytes bytes)
{
    setUpExiv2();
    if (size > static_cast<std::size_t>(std::numeric_limits<long>::max()))
        return { std::nullopt, bytes == FileBytes::Start };
    if (const std::optional<Bytes> tiff = plainExifSegment(data, size);
        tiff && tiff->size <= std::numeric_limits<std::uint32_t>::max()) {
        try {
            Exiv2::ExifData exif;
            if (Exiv2::ExifParser::decode(exif, tiff->data, static_cast<std::uint32_t>(tiff->size))
                == Exiv2::invalidByteOrder)
                exif.clear();
            return { dateOf(exif), false };
        } catch (const std::exception&) {
            // A segment that does not decode: exiv2's own reading below tells what is left of it.
        }
    }
    const bool whole = bytes == FileBytes::Whole;
    Exiv2::Image::AutoPtr image;
    try {
        image = openImage(Exiv2::BasicIo::AutoPtr(new Exiv2::MemIo(data, static_cast<long>(size))));
        if (image.get() == nullptr)
            return { std::nullopt, !whole };
        // A JPEG file keeps its EXIF block whole in one segment near its start, and exiv2 decodes that
        // segment as soon as it has read it. Other formats point anywhere into the file.
        if (!whole && image->imageType() != Exiv2::ImageType::jpeg)
            return { std::nullopt, true };
        image->readMetadata();
        return { dateOf(image->exifData()), false };
    } catch (const std::exception&) {
        // exiv2 reports every file it cannot read this way (Exiv2::AnyError, and the standard library's
        // exceptions, bad_alloc for a length that lies among them). In a JPEG file it may come after the
        // EXIF segment was read whole and decoded: from a segment further on that is damaged, or from the
        // end of the bytes given when they are the start of a longer file. That EXIF block stands.
        if (image.get() == nullptr || image->imageType() != Exiv2::ImageType::jpeg)
            return { std::nullopt, !whole };
        std::optional<PhotoDate> date;
        try {
            date = dateOf(image->exifData());
        } catch (const std::exception&) {
            date.reset();
        }
        return { date, !whole && !date.has_value() };
    }
}

std::optional<PhotoDate> readWholeFile(const std::string& path)
{
    try {
        // A FileIo of its own rather than ImageFactory::open(path), which would take a name beginning
        // with "http:" or "data:" for an address to fetch or a picture to decode.
#if defined(_WIN32)
        // exiv2's narrow names are read in the ANSI code page there, which cannot name every file.
        std::wstring wide;
        if (!toUtf16(path, wide))
            return std::nullopt;
        auto image = openImage(Exiv2::BasicIo::AutoPtr(new Exiv2::FileIo(wide)));
#else
        auto image = openImage(Exiv2::BasicIo::AutoPtr(new Exiv2::FileIo(path)));
#endif
        if (image.get() == nullptr)
            return std::nullopt;
        image->readMetadata();
        return dateOf(image->exifData());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<PhotoDate> photoDateOf(
    std::string_view dateTime, std::string_view subSeconds, std::string_view offset)
{
    // "YYYY:MM:DD HH:MM:SS"; some writers use "-" between the parts of the date.
    if (dateTime.size() != 19 || dateTime[10] != ' ' || dateTime[13] != ':' || dateTime[16] != ':')
        return std::nullopt;
    if (!((dateTime[4] == ':' && dateTime[7] == ':') || (dateTime[4] == '-' && dateTime[7] == '-')))
        return std::nullopt;
    const int year = digitsAt(dateTime, 0, 4);
    const int month = digitsAt(dateTime, 5, 2);
    const int day = digitsAt(dateTime, 8, 2);
    const int hour = digitsAt(dateTime, 11, 2);
    const int minute = digitsAt(dateTime, 14, 2);
    const int second = digitsAt(dateTime, 17, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 60)
        return std::nullopt;
    if (day > daysInMonth(year, month))
        return std::nullopt;

    const std::int64_t wall = daysFromCivil(year, month, day) * 86400 + std::int64_t { hour } * 3600
        + std::int64_t { minute } * 60 + second;
    const std::optional<std::int64_t> fromUtc = readOffset(offset);
    PhotoDate date;
    date.seconds = wall - (fromUtc ? *fromUtc : localOffsetAt(wall));

    // The fraction's digits, as many as there are up to nanoseconds; anything else leaves it out.
    std::int32_t nanoseconds = 0;
    std::size_t digits = 0;
    for (; digits < subSeconds.size() && isDigit(subSeconds[digits]); ++digits) {
        if (digits < 9)
            nanoseconds = nanoseconds * 10 + (subSeconds[digits] - '0');
    }
    if (digits > 0 && digits == subSeconds.size()) {
        for (std::size_t scale = digits; scale < 9; ++scale)
            nanoseconds *= 10;
        date.nanoseconds = nanoseconds;
    }
    return date;
}

std::optional<PhotoDate> readPhotoDate(const std::string& path)
{
    // The start of the file is read in one call, which is all the metadata of nearly every JPEG file
    // needs; exiv2 reading the file itself opens it three times and reads it in small steps.
    const auto start = std::make_unique_for_overwrite<std::uint8_t[]>(kStartBytes);
    std::size_t size = 0;
    std::uint64_t fileSize = 0;
#if defined(_WIN32)
    // Through the wide call, and shared for every other use, a rename or a removal included, so that the read
    // is in nobody's way. A folder does not open without backup semantics; only a file on a disk is read.
    std::wstring wide;
    if (!toUtf16(path, wide))
        return std::nullopt;
    HANDLE file
        = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    LARGE_INTEGER length {};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length)) {
        CloseHandle(file);
        return std::nullopt;
    }
    fileSize = static_cast<std::uint64_t>(length.QuadPart);
    while (size < kStartBytes) {
        DWORD got = 0;
        if (!ReadFile(file, start.get() + size, static_cast<DWORD>(kStartBytes - size), &got, nullptr)
            || got == 0)
            break;
        size += got;
    }
    CloseHandle(file);
#else
    // Opened without waiting, and only read when it is a regular file: a fifo put in a picture's place would
    // block the read for ever.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    struct stat status { };
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(file);
        return std::nullopt;
    }
    fileSize = static_cast<std::uint64_t>(status.st_size);
    while (size < kStartBytes) {
        const ssize_t got = ::read(file, start.get() + size, kStartBytes - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    ::close(file);
#endif
    const bool whole = size < kStartBytes || fileSize <= size;
    const StartRead read = readStart(start.get(), size, whole ? FileBytes::Whole : FileBytes::Start);
    if (read.wholeFileNeeded)
        return readWholeFile(path);
    return read.date;
}

std::optional<PhotoDate> readPhotoDate(const std::uint8_t* data, std::size_t size, FileBytes bytes)
{
    return readStart(data, size, bytes).date;
}

Orientation readOrientation(const std::uint8_t* segment, std::size_t size)
{
    constexpr std::string_view kExifMark("Exif\0\0", 6);
    if (segment == nullptr || size <= kExifMark.size()
        || std::string_view(reinterpret_cast<const char*>(segment), kExifMark.size()) != kExifMark)
        return Orientation::AsStored;
    setUpExiv2();
    try {
        // Only the segment's TIFF structure, decoded straight from the decoder's own copy of it: no file is
        // opened a second time.
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, segment + kExifMark.size(),
            static_cast<std::uint32_t>(std::min<std::size_t>(size - kExifMark.size(), UINT32_MAX)));
        static const Exiv2::ExifKey kOrientation("Exif.Image.Orientation");
        const auto found = exif.findKey(kOrientation);
        if (found == exif.end() || found->count() != 1)
            return Orientation::AsStored;
        const long value = found->toLong();
        if (value < 1 || value > 8)
            return Orientation::AsStored;
        return static_cast<Orientation>(value);
    } catch (const std::exception&) {
        return Orientation::AsStored;
    }
}

} // namespace kalvisto

#pragma GCC diagnostic pop
