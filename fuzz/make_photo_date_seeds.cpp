// Writes the seeds of the date fuzz target into the folder given on the command line, with the tests' own
// picture writer: JPEG files with and without an EXIF block, in both byte orders, with and without the
// fraction and the offset, TIFF, CR2, ORF, RW2 and CR3 raw files, a HEIC file, and the damaged kinds the
// tests read (no TIFF mark, a directory that claims too many entries, blocks and files cut short).
#include "tests/support/photo_samples.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_photo_date_seeds FOLDER\n");
        return 2;
    }
    using namespace kalvisto::testing;
    const ExifTexts full { "2024:07:14 12:30:00", "25", "+02:00" };
    const ExifTexts plain { "2024:07:14 12:30:00", "", "" };
    const std::string block = exifBlock(full);
    std::string badMark = block;
    badMark[2] = '\x2B';
    std::string hugeDirectory = block;
    hugeDirectory[8] = '\xFF';
    hugeDirectory[9] = '\xFF';
    const std::string withExif = jpegFile(block);

    const std::vector<std::pair<const char*, std::string>> seeds = {
        { "jpeg-exif.jpg", withExif },
        { "jpeg-exif-big-endian.jpg", jpegFile(exifBlock(full, ByteOrder::Big)) },
        { "jpeg-exif-plain.jpg", jpegFile(exifBlock(plain)) },
        { "jpeg-no-exif.jpg", jpegFile() },
        { "raw.nef", rawFile(full, RawKind::Tiff) },
        { "raw-big-endian.nef", rawFile(plain, RawKind::Tiff, ByteOrder::Big) },
        { "raw.cr2", rawFile(full, RawKind::Cr2) },
        { "raw.orf", rawFile(full, RawKind::Orf) },
        { "raw-big-endian.orf", rawFile(plain, RawKind::Orf, ByteOrder::Big) },
        { "raw.rw2", rawFile(full, RawKind::Rw2) },
        { "picture.heic", heicFile(full) },
        { "raw.cr3", cr3File(full) },
        { "damaged-no-tiff-mark.jpg", jpegFile(badMark) },
        { "damaged-huge-directory.jpg", jpegFile(hugeDirectory) },
        { "damaged-block-cut.jpg", jpegFile(block.substr(0, 30)) },
        { "damaged-file-cut-in-exif.jpg", withExif.substr(0, 60) },
        { "damaged-file-cut-after-exif.jpg", withExif.substr(0, withExif.size() - 100) },
        { "damaged-raw-cut.nef", rawFile(full, RawKind::Tiff).substr(0, 40) },
    };
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_photo_date_seeds: cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
