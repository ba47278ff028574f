// What the preview costs for a large photo: the picture box's scaled decode (PictureBox::loadFromFile in a
// box of the window's size) against libjpeg decoding the same file at full size, in the same process, with
// the peak memory of each measured in a fresh child process. Prints figures; asserts nothing.
#include "bench/bench_support.h"
#include "tests/support/temp_folder.h"
#include "ui/picture_box.h"

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// jpeglib.h uses FILE and size_t without declaring them, so it comes after <cstdio> and <cstddef>.
#include <jpeglib.h>

namespace {

constexpr QSize kBox { 392, 168 };
constexpr int kRuns = 7;

using kalvisto::bench::Clock;
using kalvisto::bench::millisecondsSince;

// The reference: libjpeg at full size into a fresh RGB buffer, as a preview that holds the full picture
// would do. Returns the buffer's size in bytes.
std::size_t decodeFullSize(const std::string& path)
{
    return kalvisto::bench::decodeWithLibjpeg(path, 1);
}

// The picture box's decode, in a box of the window's size. Returns the held picture's size in bytes.
std::size_t loadInPictureBox(const std::string& path)
{
    kalvisto::PictureBox box;
    box.resize(kBox);
    box.loadFromFile(path);
    const QSize held = box.decodedSize();
    return static_cast<std::size_t>(held.width()) * static_cast<std::size_t>(held.height()) * 3;
}

struct Timing {
    double first = 0;
    double median = 0;
};

Timing timeRuns(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i)
        times.push_back(kalvisto::bench::millisecondsOf(run));
    return { .first = times.front(), .median = kalvisto::bench::median(times) };
}

#ifdef __linux__
// In a child process of its own: how much the peak resident memory grows over one decode.
int runChild(const char* mode, const std::string& path)
{
    const long before = kalvisto::bench::peakResidentKiB();
    if (std::strcmp(mode, "full") == 0)
        decodeFullSize(path);
    else
        loadInPictureBox(path);
    std::printf("%ld\n", kalvisto::bench::peakResidentKiB() - before);
    return 0;
}

// The peak memory growth of one decode in a fresh process, in KiB, or -1 when it could not be measured.
long peakInChild(const char* mode, const std::string& path)
{
    const auto child = kalvisto::bench::runSelf({ "--child", mode, path });
    return child ? std::strtol(child->first.c_str(), nullptr, 10) : -1;
}
#endif

void measure(const kalvisto::testing::TempFolder& folder, int width, int height)
{
    const std::string name = "photo-" + std::to_string(width) + "x" + std::to_string(height) + ".jpg";
    const std::string path = folder.at(name);
    kalvisto::bench::writePhoto(path, width, height);
    const auto fileBytes = std::filesystem::file_size(path);

    std::size_t fullBytes = 0;
    std::size_t scaledBytes = 0;
    const Timing full = timeRuns([&] { fullBytes = decodeFullSize(path); });
    const Timing scaled = timeRuns([&] { scaledBytes = loadInPictureBox(path); });

    // The first paint after a load scales the held picture smoothly to the drawn size.
    kalvisto::PictureBox box;
    box.resize(kBox);
    box.loadFromFile(path);
    const Clock::time_point paintStart = Clock::now();
    const QPixmap painted = box.grab();
    const double paint = millisecondsSince(paintStart);

    std::printf("%d x %d, quality 90, %.2f MB file; box %d x %d, drawn at %d x %d, held at %d x %d\n", width,
        height, static_cast<double>(fileBytes) / 1e6, kBox.width(), kBox.height(),
        kalvisto::PictureBox::drawnSize(kBox, { width, height }).width(),
        kalvisto::PictureBox::drawnSize(kBox, { width, height }).height(), box.decodedSize().width(),
        box.decodedSize().height());
    std::printf("  full-size libjpeg decode (reference): median %7.1f ms (first %7.1f ms), buffer %6.2f MB\n",
        full.median, full.first, static_cast<double>(fullBytes) / 1e6);
    std::printf("  PictureBox::loadFromFile (scaled):    median %7.1f ms (first %7.1f ms), buffer %6.2f MB\n",
        scaled.median, scaled.first, static_cast<double>(scaledBytes) / 1e6);
    std::printf(
        "  scaled / full time: %.3f (full is %.1f x slower); first paint after load %.1f ms (%d x %d)\n",
        scaled.median / full.median, full.median / scaled.median, paint, painted.width(), painted.height());
#ifdef __linux__
    const long fullPeak = peakInChild("full", path);
    const long scaledPeak = peakInChild("scaled", path);
    std::printf(
        "  peak memory growth of one decode, fresh process: full %.1f MB, scaled %.1f MB, ratio %.3f\n",
        static_cast<double>(fullPeak) / 1024.0, static_cast<double>(scaledPeak) / 1024.0,
        fullPeak > 0 ? static_cast<double>(scaledPeak) / static_cast<double>(fullPeak) : 0.0);
#endif
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication application(argc, argv);
#ifdef __linux__
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argv[2], argv[3]);
#endif
    const kalvisto::testing::TempFolder folder;
    measure(folder, 4000, 3000);
    measure(folder, 6000, 4000);
    return 0;
}
