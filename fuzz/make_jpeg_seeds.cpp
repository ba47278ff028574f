// Writes the seed pictures of the JPEG fuzz target into the folder given on the command line, with
// libjpeg's own compressor: one small picture of each kind the preview meets (baseline, progressive,
// grayscale, CMYK and YCCK with and without the Adobe marker, restart markers, arithmetic coding), two
// that end too early, and one whose header announces far more pixels than the preview decodes. Small
// pictures of odd sizes, so that every scale has partial blocks and the files stay under a few kilobytes.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// jpeglib.h uses FILE and size_t without declaring them, so it comes after <cstdio> and <cstddef>.
#include <jpeglib.h>

namespace {

struct Kind {
    const char* name;
    J_COLOR_SPACE input = JCS_RGB;
    J_COLOR_SPACE stored = JCS_UNKNOWN;
    bool progressive = false;
    bool adobeMarker = true;
    bool arithmetic = false;
    unsigned int restartRows = 0;
    int width = 24;
    int height = 17;
};

// The compressor keeps libjpeg's default error handling, which ends the program: a seed that cannot be
// written has nothing to say.
std::string compress(const Kind& kind)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(kind.width);
    info.image_height = static_cast<JDIMENSION>(kind.height);
    info.in_color_space = kind.input;
    info.input_components = kind.input == JCS_GRAYSCALE ? 1 : kind.input == JCS_CMYK ? 4 : 3;
    jpeg_set_defaults(&info);
    if (kind.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, kind.stored);
    if (kind.input == JCS_CMYK)
        info.write_Adobe_marker = kind.adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&info, 50, TRUE);
    if (kind.progressive)
        jpeg_simple_progression(&info);
    info.arith_code = kind.arithmetic ? TRUE : FALSE;
    info.restart_in_rows = static_cast<int>(kind.restartRows);
    jpeg_start_compress(&info, TRUE);

    const auto components = static_cast<std::size_t>(info.input_components);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(kind.width) * components);
    while (info.next_scanline < info.image_height) {
        const auto y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < kind.width; ++x)
            for (std::size_t c = 0; c < components; ++c)
                row[static_cast<std::size_t>(x) * components + c]
                    = static_cast<JSAMPLE>((x * 37 + y * 11 + static_cast<int>(c) * 85 + x * y) % 256);
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// The same bytes with the frame header's height and width replaced, found by walking the markers.
std::string withAnnouncedSize(std::string bytes, unsigned int width, unsigned int height)
{
    std::size_t at = 2;
    while (at + 9 < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 2])) * 256
            + static_cast<unsigned char>(bytes[at + 3]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            bytes[at + 5] = static_cast<char>(height >> 8);
            bytes[at + 6] = static_cast<char>(height & 0xFF);
            bytes[at + 7] = static_cast<char>(width >> 8);
            bytes[at + 8] = static_cast<char>(width & 0xFF);
            return bytes;
        }
        at += 2 + length;
    }
    std::fprintf(stderr, "no frame header found\n");
    std::exit(1);
}

void save(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out << bytes;
    if (!out) {
        std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];

    const Kind kinds[] = {
        { "baseline.jpg" },
        { "baseline-rgb.jpg", JCS_RGB, JCS_RGB },
        { "progressive.jpg", JCS_RGB, JCS_UNKNOWN, true },
        { "grayscale.jpg", JCS_GRAYSCALE },
        { "grayscale-progressive.jpg", JCS_GRAYSCALE, JCS_UNKNOWN, true },
        { "cmyk-adobe.jpg", JCS_CMYK },
        { "cmyk-plain.jpg", JCS_CMYK, JCS_UNKNOWN, false, false },
        { "ycck-adobe.jpg", JCS_CMYK, JCS_YCCK },
        { "cmyk-progressive.jpg", JCS_CMYK, JCS_UNKNOWN, true },
        { "restart-markers.jpg", JCS_RGB, JCS_UNKNOWN, false, true, false, 1 },
        { "arithmetic.jpg", JCS_RGB, JCS_UNKNOWN, false, true, true },
        { "arithmetic-progressive.jpg", JCS_RGB, JCS_UNKNOWN, true, true, true },
        { "one-pixel.jpg", JCS_RGB, JCS_UNKNOWN, false, true, false, 0, 1, 1 },
        { "tall.jpg", JCS_RGB, JCS_UNKNOWN, false, true, false, 0, 3, 70 },
    };
    for (const Kind& kind : kinds)
        save(folder, kind.name, compress(kind));

    const std::string baseline = compress(kinds[0]);
    const std::string progressive = compress(kinds[2]);
    save(folder, "truncated.jpg", baseline.substr(0, baseline.size() * 2 / 3));
    save(folder, "truncated-progressive.jpg", progressive.substr(0, progressive.size() / 2));
    save(folder, "huge-header.jpg", withAnnouncedSize(baseline, 65000, 65000));
    save(folder, "huge-header-progressive.jpg", withAnnouncedSize(progressive, 65000, 65000));
    return 0;
}
