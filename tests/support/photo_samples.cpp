// The picture files of the date tests, written directly in the TIFF layout that EXIF and the raw formats
// share: a header, then directories of 12-byte entries, each value that does not fit in 4 bytes stored
// after its directory.
#include "photo_samples.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kalvisto::testing {

namespace {

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kAscii = 2;

struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::string value; // already in the file's byte order, unpadded
};

class TiffWriter {
public:
    explicit TiffWriter(ByteOrder order)
        : order_(order)
    {
    }

    void put16(std::string& out, std::uint16_t value) const
    {
        const char bytes[] = { static_cast<char>(value & 0xFF), static_cast<char>(value >> 8) };
        if (order_ == ByteOrder::Little)
            out.append({ bytes[0], bytes[1] });
        else
            out.append({ bytes[1], bytes[0] });
    }

    void put32(std::string& out, std::uint32_t value) const
    {
        if (order_ == ByteOrder::Little) {
            put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
            put16(out, static_cast<std::uint16_t>(value >> 16));
        } else {
            put16(out, static_cast<std::uint16_t>(value >> 16));
            put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
        }
    }

    [[nodiscard]] std::string shortValue(std::uint16_t value) const
    {
        std::string out;
        put16(out, value);
        return out;
    }

    [[nodiscard]] std::string longValue(std::uint32_t value) const
    {
        std::string out;
        put32(out, value);
        return out;
    }

    // The bytes that a directory of these entries takes, its values included.
    [[nodiscard]] static std::uint32_t sizeOf(const std::vector<Entry>& entries)
    {
        std::size_t size = 2 + 12 * entries.size() + 4;
        for (const auto& entry : entries) {
            if (entry.value.size() > 4)
                size += entry.value.size() + entry.value.size() % 2;
        }
        return static_cast<std::uint32_t>(size);
    }

    // Appends the directory; out.size() is its offset in the file.
    void appendDirectory(std::string& out, const std::vector<Entry>& entries) const
    {
        const std::size_t start = out.size();
        const std::size_t data = start + 2 + 12 * entries.size() + 4;
        std::string values;
        put16(out, static_cast<std::uint16_t>(entries.size()));
        for (const auto& entry : entries) {
            put16(out, entry.tag);
            put16(out, entry.type);
            put32(out, entry.count);
            if (entry.value.size() <= 4) {
                out += entry.value;
                out.append(4 - entry.value.size(), '\0');
            } else {
                put32(out, static_cast<std::uint32_t>(data + values.size()));
                values += entry.value;
                if (entry.value.size() % 2 != 0)
                    values += '\0';
            }
        }
        put32(out, 0);
        out += values;
    }

    [[nodiscard]] std::string header(std::uint32_t firstDirectory) const
    {
        std::string out = order_ == ByteOrder::Little ? std::string("II") : std::string("MM");
        put16(out, 42);
        put32(out, firstDirectory);
        return out;
    }

private:
    ByteOrder order_;
};

Entry ascii(std::uint16_t tag, const std::string& text)
{
    return { tag, kAscii, static_cast<std::uint32_t>(text.size() + 1), text + '\0' };
}

std::vector<Entry> exifEntries(const ExifTexts& texts)
{
    std::vector<Entry> entries;
    if (!texts.dateTime.empty())
        entries.push_back(ascii(0x9003, texts.dateTime));
    if (!texts.offset.empty())
        entries.push_back(ascii(0x9011, texts.offset));
    if (!texts.subSeconds.empty())
        entries.push_back(ascii(0x9291, texts.subSeconds));
    return entries;
}

// The TIFF structure from offset start of a file: the first directory's own entries, then the EXIF
// directory, then trailing bytes (a raw file's samples) whose offset goes into the entry tagged dataTag.
std::string tiffStructure(const TiffWriter& writer, std::string head, std::vector<Entry> first,
    const ExifTexts& texts, const std::string& trailing = {}, std::uint16_t dataTag = 0)
{
    first.push_back(ascii(0x010F, texts.make));
    if (texts.orientation != 0)
        first.push_back({ 0x0112, kShort, 1, writer.shortValue(texts.orientation) });
    first.push_back(ascii(0x0110, texts.make + " 1"));
    first.push_back({ 0x8769, kLong, 1, writer.longValue(0) });
    std::sort(first.begin(), first.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    const std::vector<Entry> exif = exifEntries(texts);
    const std::uint32_t exifAt = static_cast<std::uint32_t>(head.size()) + TiffWriter::sizeOf(first);
    const std::uint32_t trailingAt = exifAt + TiffWriter::sizeOf(exif);
    for (auto& entry : first) {
        if (entry.tag == 0x8769)
            entry.value = writer.longValue(exifAt);
        if (dataTag != 0 && entry.tag == dataTag)
            entry.value = writer.longValue(trailingAt);
    }
    std::string out = std::move(head);
    writer.appendDirectory(out, first);
    writer.appendDirectory(out, exif);
    out += trailing;
    return out;
}

// Big-endian numbers and the boxes of the ISO base media file format: a size, a four-character type, and
// for a full box a version and flags.
std::string big32(std::uint32_t value)
{
    return { static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
        static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF) };
}

std::string big16(std::uint16_t value)
{
    return { static_cast<char>(value >> 8), static_cast<char>(value & 0xFF) };
}

std::string box(const char* type, const std::string& content)
{
    return big32(static_cast<std::uint32_t>(8 + content.size())) + type + content;
}

std::string fullBox(const char* type, const std::string& content)
{
    return box(type, big32(0) + content);
}

} // namespace

std::string exifBlock(const ExifTexts& texts, ByteOrder order)
{
    const TiffWriter writer(order);
    return tiffStructure(writer, writer.header(8), {}, texts);
}

std::string jpegFile()
{
    // One 8 x 8 block of one component: a quantisation table of ones, Huffman tables of one code each (the
    // DC difference 0, the end of block), and the two bits of those codes padded with ones.
    std::string out = "\xFF\xD8";
    out += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    out += std::string("\xFF\xC0\x00\x0B\x08\x00\x08\x00\x08\x01\x01\x11\x00", 13);
    out += std::string("\xFF\xC4\x00\x14\x00\x01", 6) + std::string(15, '\0') + std::string(1, '\0');
    out += std::string("\xFF\xC4\x00\x14\x10\x01", 6) + std::string(15, '\0') + std::string(1, '\0');
    out += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    out += "\x3F\xFF\xD9";
    return out;
}

std::string jpegFile(const std::string& exif)
{
    return withExif(jpegFile(), exif);
}

std::string withExif(std::string picture, const std::string& exif)
{
    const std::size_t length = 2 + 6 + exif.size();
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>((length >> 8) & 0xFF);
    segment += static_cast<char>(length & 0xFF);
    segment += std::string("Exif\0\0", 6);
    segment += exif;
    return picture.insert(2, segment);
}

std::string rawFile(const ExifTexts& texts, RawKind kind, ByteOrder order)
{
    const TiffWriter writer(kind == RawKind::Rw2 ? ByteOrder::Little : order);
    std::string head;
    switch (kind) {
    case RawKind::Tiff:
        head = writer.header(8);
        break;
    case RawKind::Cr2:
        head = writer.header(16);
        head += std::string("CR\x02\x00", 4);
        writer.put32(head, 0);
        break;
    case RawKind::Orf:
        // "IIRO" little-endian, "MMOR" big-endian: the mark read as a number is the same either way.
        head = order == ByteOrder::Little ? std::string("II") : std::string("MM");
        writer.put16(head, 0x4F52);
        writer.put32(head, 8);
        break;
    case RawKind::Rw2:
        head = std::string("IIU\0", 4);
        writer.put32(head, 24);
        head.append(16, '\0');
        break;
    }
    const std::vector<Entry> first = {
        { 0x00FE, kLong, 1, writer.longValue(0) },
        { 0x0100, kShort, 1, writer.shortValue(2) },
        { 0x0101, kShort, 1, writer.shortValue(2) },
        { 0x0102, kShort, 1, writer.shortValue(8) },
        { 0x0103, kShort, 1, writer.shortValue(1) },
        { 0x0106, kShort, 1, writer.shortValue(1) },
        { 0x0111, kLong, 1, writer.longValue(0) },
        { 0x0115, kShort, 1, writer.shortValue(1) },
        { 0x0116, kShort, 1, writer.shortValue(2) },
        { 0x0117, kLong, 1, writer.longValue(4) },
    };
    return tiffStructure(writer, std::move(head), first, texts, std::string("\x10\x20\x30\x40", 4), 0x0111);
}

std::string heicFile(const ExifTexts& texts)
{
    const std::string fileType = box("ftyp", std::string("heic") + big32(0) + "mif1heic");
    const std::string handler
        = fullBox("hdlr", big32(0) + "pict" + std::string(12, '\0') + std::string(1, '\0'));
    const std::string itemInfo
        = fullBox("iinf", big16(1) + box("infe", big32(0x02000000) + big16(1) + big16(0) + "Exif" + '\0'));
    // The EXIF item: the offset of its TIFF header past the "Exif" mark, then the block.
    const std::string exif = big32(6) + std::string("Exif\0\0", 6) + exifBlock(texts, ByteOrder::Big);
    // The item's location is the start of the media data box's content, after everything before it.
    const auto locationAt = [&](std::uint32_t offset) {
        return fullBox("iloc",
            std::string("\x44\x00", 2) + big16(1) + big16(1) + big16(0) + big16(1) + big32(offset)
                + big32(static_cast<std::uint32_t>(exif.size())));
    };
    const std::string meta = fullBox("meta", handler + itemInfo + locationAt(0));
    const auto exifAt = static_cast<std::uint32_t>(fileType.size() + meta.size() + 8);
    return fileType + fullBox("meta", handler + itemInfo + locationAt(exifAt)) + box("mdat", exif);
}

std::string cr3File(const ExifTexts& texts)
{
    const std::string fileType = box("ftyp", std::string("crx ") + big32(1) + "crx isom");
    // CMT1 holds the first image directory, CMT2 the EXIF directory, each as a TIFF file of its own.
    const TiffWriter writer(ByteOrder::Little);
    std::string first = writer.header(8);
    writer.appendDirectory(first, { ascii(0x010F, texts.make), ascii(0x0110, texts.make + " 1") });
    std::string exif = writer.header(8);
    writer.appendDirectory(exif, exifEntries(texts));
    const std::string canon("\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48", 16);
    return fileType + box("moov", box("uuid", canon + box("CMT1", first) + box("CMT2", exif)));
}

} // namespace kalvisto::testing
