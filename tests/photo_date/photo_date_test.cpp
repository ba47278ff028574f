// The date taken: first the EXIF texts as they are read, then real files of every kind the tests can write,
// whole, damaged and cut short.
#include "photo_date/photo_date.h"

#include "tests/support/photo_samples.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using kalvisto::PhotoDate;
using kalvisto::testing::ByteOrder;
using kalvisto::testing::ExifTexts;
using kalvisto::testing::RawKind;

// Renders an optional date as one comparable text: "none" when empty, else seconds, a dot and the
// nanoseconds with no zero padding, so 7 milliseconds prints as "7000000" and a whole second as
// "0".
std::string shown(const std::optional<PhotoDate>& date)
{
    if (!date)
        return "none";
    return std::to_string(date->seconds) + "." + std::to_string(date->nanoseconds);
}

TEST(PhotoDateOf, ReadsTheTextsOfTheThreeTags)
{
    struct Case {
        const char* dateTime;
        // The fraction is read as decimal digits after the point and keeps nine of them: "5" gives
        // 500000000 ns, and "1234567891" drops its tenth digit.
        const char* subSeconds;
        const char* offset;
        const char* expected; // seconds since the epoch in UTC "." nanoseconds
    };
    // The cases without an offset expect a zone one hour ahead of UTC in winter and two in summer:
    // 2024:01:14 12:30:00 gives 1705231800, which is 3600 seconds before the same time read as
    // UTC, and the July row matches the +02:00 row.
    const Case cases[] = {
        { "2024:07:14 12:30:00", "", "+02:00", "1720953000.0" },
        { "2024:07:14 12:30:00", "", "-04:00", "1720974600.0" },
        { "2024:07:14 12:30:00", "", "+00:00", "1720960200.0" },
        // Without an offset: the computer's zone, summer time in July, winter time in January.
        { "2024:07:14 12:30:00", "", "", "1720953000.0" },
        { "2024:01:14 12:30:00", "", "", "1705231800.0" },
        { "2000:01:01 00:00:00", "", "", "946681200.0" },
        { "2024:07:14 12:30:00", "5", "+00:00", "1720960200.500000000" },
        { "2024:07:14 12:30:00", "123", "+00:00", "1720960200.123000000" },
        { "2024:07:14 12:30:00", "007", "+00:00", "1720960200.7000000" },
        { "2024:07:14 12:30:00", "1234567891", "+00:00", "1720960200.123456789" },
        // A fraction or an offset that does not read is left out, the date still stands.
        { "2024:07:14 12:30:00", "12a", "+00:00", "1720960200.0" },
        { "2024:07:14 12:30:00", "", "+2:00", "1720953000.0" },
        { "2024:07:14 12:30:00", "", "+02:60", "1720953000.0" },
        { "2024:07:14 12:30:00", "", "Z", "1720953000.0" },
        { "2024-07-14 12:30:00", "", "+02:00", "1720953000.0" },
        { "2024:02:29 10:00:00", "", "", "1709197200.0" },
        // Dates that are no dates.
        { "0000:00:00 00:00:00", "", "", "none" },
        { "    :  :     :  :  ", "", "", "none" },
        { "2023:02:29 10:00:00", "", "", "none" },
        { "2024:04:31 10:00:00", "", "", "none" },
        { "2024:13:01 10:00:00", "", "", "none" },
        { "2024:07:14 24:00:00", "", "", "none" },
        { "2024:07:14 12:60:00", "", "", "none" },
        { "2024:07:14 12:30", "", "", "none" },
        { "2024:07:14 12:30:00 ", "", "", "none" },
        { "2024:07:14T12:30:00", "", "", "none" },
        { "2024:07:14 12:3x:00", "", "", "none" },
        { "", "", "", "none" },
    };
    for (const auto& c : cases) {
        // Puts the three inputs into any failure message, so a failing row can be found among the
        // rest.
        SCOPED_TRACE(std::string(c.dateTime) + " | " + c.subSeconds + " | " + c.offset);
        EXPECT_EQ(shown(kalvisto::photoDateOf(c.dateTime, c.subSeconds, c.offset)), c.expected);
    }
}

TEST(ReadPhotoDate, ReadsFilesOfEveryKindAndNothingFromDamagedOnes)
{
    // Every good file uses these texts, so each good case expects the same value: 12:30 at +02:00
    // is 10:30 UTC, 1720953000, plus "25" as 250000000 ns.
    const ExifTexts full { "2024:07:14 12:30:00", "25", "+02:00" };
    const std::string whole = kalvisto::testing::jpegFile(kalvisto::testing::exifBlock(full));
    std::string badMagic = kalvisto::testing::exifBlock(full);
    // Overwrites one byte of the block's header so that, as its case says, the TIFF mark no longer
    // reads.
    badMagic[2] = '\x2B';
    std::string hugeDirectory = kalvisto::testing::exifBlock(full);
    // With both bytes at 0xFF, the 16-bit count is 65535 in either byte order, far more entries
    // than the block holds.
    hugeDirectory[8] = '\xFF';
    hugeDirectory[9] = '\xFF';
    ExifTexts untrue = full;
    // These fields parse as digits but are out of range, so the date has to be rejected after it
    // is read.
    untrue.dateTime = "2024:07:14 99:99:99";
    ExifTexts noDate = full;
    noDate.dateTime.clear();
    // Other segments before the EXIF one, as cameras and editors write them: a JFIF header and a comment;
    // then stray bytes before a marker, which only a reader that looks for the next marker gets over; then a
    // second EXIF segment with another date, which is not the picture's.
    const std::string jfifAndComment = std::string("\xFF\xE0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 18)
        + std::string("\xFF\xFE\x00\x05"
                      "abc",
            7);
    // Inserting at offset 2 places the extra segments right after the two-byte start mark, and so
    // before the EXIF segment.
    std::string afterOthers = whole;
    afterOthers.insert(2, jfifAndComment);
    std::string afterStrayBytes = whole;
    // Adds three bytes that start no marker, so a reader has to skip ahead to the next marker.
    afterStrayBytes.insert(2, jfifAndComment + std::string("\0\0\x01", 3));
    std::string secondExif = whole;
    {
        ExifTexts later = full;
        later.dateTime = "2025:01:01 00:00:00";
        const std::string other = kalvisto::testing::jpegFile(kalvisto::testing::exifBlock(later));
        // Takes the segment right after the start mark. Bytes 4 and 5 hold its big-endian length,
        // which counts the length bytes but not the two marker bytes, so the segment ends at 4 +
        // length: a length of 100 ends it at offset 104.
        const std::size_t segment
            = 4 + ((static_cast<unsigned char>(other[4]) << 8) | static_cast<unsigned char>(other[5]));
        const std::size_t first
            = 4 + ((static_cast<unsigned char>(whole[4]) << 8) | static_cast<unsigned char>(whole[5]));
        // Copies the other file's whole segment, marker included, and inserts it where the first
        // EXIF segment ends, so that segment still carries the 2024 date.
        secondExif.insert(first, other.substr(2, segment - 2));
    }

    struct Case {
        const char* what;
        // A std::string, so the bytes may contain zeros and be cut at any point.
        std::string bytes;
        const char* expected;
    };
    const Case cases[] = {
        { "JPEG with its EXIF block", whole, "1720953000.250000000" },
        { "JPEG with a big-endian EXIF block",
            kalvisto::testing::jpegFile(kalvisto::testing::exifBlock(full, ByteOrder::Big)),
            "1720953000.250000000" },
        { "JPEG with other segments before its EXIF block", afterOthers, "1720953000.250000000" },
        { "JPEG with stray bytes before its EXIF block", afterStrayBytes, "1720953000.250000000" },
        { "JPEG with a second EXIF block", secondExif, "1720953000.250000000" },
        { "JPEG without EXIF", kalvisto::testing::jpegFile(), "none" },
        { "EXIF without the original date", kalvisto::testing::jpegFile(kalvisto::testing::exifBlock(noDate)),
            "none" },
        { "EXIF with a date that is no date",
            kalvisto::testing::jpegFile(kalvisto::testing::exifBlock(untrue)), "none" },
        { "TIFF raw", kalvisto::testing::rawFile(full, RawKind::Tiff), "1720953000.250000000" },
        { "big-endian TIFF raw", kalvisto::testing::rawFile(full, RawKind::Tiff, ByteOrder::Big),
            "1720953000.250000000" },
        { "CR2 raw", kalvisto::testing::rawFile(full, RawKind::Cr2), "1720953000.250000000" },
        { "ORF raw", kalvisto::testing::rawFile(full, RawKind::Orf), "1720953000.250000000" },
        { "big-endian ORF raw", kalvisto::testing::rawFile(full, RawKind::Orf, ByteOrder::Big),
            "1720953000.250000000" },
        { "RW2 raw", kalvisto::testing::rawFile(full, RawKind::Rw2), "1720953000.250000000" },
        { "HEIC", kalvisto::testing::heicFile(full), "1720953000.250000000" },
        { "CR3 raw", kalvisto::testing::cr3File(full), "1720953000.250000000" },
        { "CR3 raw cut inside its Canon box", kalvisto::testing::cr3File(full).substr(0, 90), "none" },
        { "EXIF block without its TIFF mark", kalvisto::testing::jpegFile(badMagic), "none" },
        { "EXIF directory claiming 65535 entries", kalvisto::testing::jpegFile(hugeDirectory), "none" },
        { "EXIF block cut inside its first directory",
            kalvisto::testing::jpegFile(kalvisto::testing::exifBlock(full).substr(0, 30)), "none" },
        { "file cut inside its EXIF segment", whole.substr(0, 60), "none" },
        // The EXIF segment was read whole before the picture's own segments ran out.
        { "file cut after its EXIF segment", whole.substr(0, whole.size() - 100), "1720953000.250000000" },
        { "raw cut inside its first directory", kalvisto::testing::rawFile(full, RawKind::Tiff).substr(0, 40),
            "none" },
        { "only the JPEG start mark", std::string("\xFF\xD8", 2), "none" },
        { "empty file", "", "none" },
        { "text", "2024:07:14 12:30:00", "none" },
    };
    kalvisto::testing::TempFolder folder;
    // A name outside Windows-1252, which a narrow path on Windows could not reach.
    const std::string name = "été Ελλάδα";
    // Every case reuses one file name, overwriting the previous case's bytes. Each is read twice,
    // once from the file and once from memory, and both readings must give the expected text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write(name, c.bytes);
        EXPECT_EQ(shown(kalvisto::readPhotoDate(folder.at(name))), c.expected);
        const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(shown(kalvisto::readPhotoDate(data, c.bytes.size())), c.expected);
    }
}

TEST(ReadPhotoDate, GivesNothingForWhatIsNotAReadableFile)
{
    kalvisto::testing::TempFolder folder;
    folder.makeFolder("http:");
    // A missing file, the temporary folder itself, a folder whose name ends in a colon, and an
    // empty path: none of these may yield a date.
    const std::string cases[] = { folder.at("missing.jpg"), folder.path(), folder.at("http:"), "" };
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(kalvisto::readPhotoDate(path).has_value());
    }
}

} // namespace
