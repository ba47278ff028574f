// What the benchmarks share: a clock, medians, the turns of a contender and its reference, runs of this
// program in a child process, the peak memory of the process, and photo-like JPEG files.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

// jpeglib.h uses FILE and size_t without declaring them, so it comes after <cstdio> and <cstddef>.
#include <jpeglib.h>

extern char** environ;

namespace kalvisto::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double millisecondsOf(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return millisecondsSince(start);
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The times of a contender and of its reference, one of each a round.
struct Turns {
    std::vector<double> contender;
    std::vector<double> reference;
};

// Each round runs the contender and the reference once, who goes first taking turns (the contender in the
// first round), so that a machine busy with something else slows both alike and neither always meets the
// machine, or a folder, as the other left it. Each is told whether it runs first in its round (turn 0) or
// second (turn 1), and returns the time it measured, in milliseconds.
inline Turns takeTurns(int rounds, const std::function<double(int turn)>& contender,
    const std::function<double(int turn)>& reference)
{
    Turns turns;
    for (int round = 0; round < rounds; ++round) {
        const bool contenderFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == contenderFirst)
                turns.contender.push_back(contender(turn));
            else
                turns.reference.push_back(reference(turn));
        }
    }
    return turns;
}

// Runs this program again with arguments, and gives the first line it prints and the time from the spawn to
// that line in milliseconds, or nothing when the child failed.
inline std::optional<std::pair<std::string, double>> runSelf(const std::vector<std::string>& arguments)
{
    std::error_code ignored;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv { const_cast<char*>(self.c_str()) };
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const auto start = Clock::now();
    const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return std::nullopt;
    }
    std::string line;
    char character = 0;
    double elapsed = -1;
    while (::read(pipeEnds[0], &character, 1) == 1) {
        if (character == '\n') {
            elapsed = millisecondsSince(start);
            break;
        }
        line.push_back(character);
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (elapsed < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return std::make_pair(line, elapsed);
}

// A line "Name:   1234 kB" of /proc/self/status, in KiB; -1 where there is no such file.
inline long statusKiB(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string wanted = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, wanted.size(), wanted) == 0)
            return std::strtol(line.c_str() + wanted.size(), nullptr, 10);
    }
    return -1;
}

// The peak resident memory of this process so far, in KiB.
inline long peakResidentKiB()
{
    return statusKiB("VmHWM");
}

inline long residentKiB()
{
    return statusKiB("VmRSS");
}

// Starts counting the peak resident memory again from what the process holds now.
inline bool resetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// A photo-like picture at quality 90: smooth gradients under fine noise, so that the file has the size of
// a real photo of that many pixels (about 3 MB for 4000 x 3000).
inline void writePhoto(const std::string& path, int width, int height)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.in_color_space = JCS_RGB;
    info.input_components = 3;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    std::uint32_t noise = 12345;
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 29);
            JSAMPLE* pixel = &row[static_cast<std::size_t>(x) * 3];
            pixel[0] = static_cast<JSAMPLE>(std::clamp((x * 255 / width + grain) % 256, 0, 255));
            pixel[1] = static_cast<JSAMPLE>(std::clamp((y * 255 / height + grain * 2) % 256, 0, 255));
            pixel[2] = static_cast<JSAMPLE>(std::clamp(((x + y) / 8 % 200) + grain, 0, 255));
        }
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// libjpeg's own decode of a file at scale 1/denominator into an RGB buffer: the least any preview can do.
// Returns the buffer's size in bytes.
inline std::size_t decodeWithLibjpeg(const std::string& path, unsigned denominator)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = denominator;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t { info.output_width } * 3;
    const std::size_t bytes = stride * info.output_height;
    std::vector<JSAMPLE> pixels(bytes);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return bytes;
}

// The least a two-phase batch can cost: 2N renameat2(RENAME_NOREPLACE) calls over <folder>/<from>NNN.jpg,
// paths formatted into stack buffers as a C program would. Returns the renames that failed.
inline std::uint64_t rawTwoPhase(
    const std::string& folder, const char* from, const char* to, unsigned count, int digits)
{
    std::uint64_t failures = 0;
    char current[4096];
    char temporary[4096];
    char finalPath[4096];
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(current, sizeof current, "%s/%s%0*u.jpg", folder.c_str(), from, digits, i);
        std::snprintf(temporary, sizeof temporary, "%s/%s%0*u.jpg.temp", folder.c_str(), to, digits, i);
        failures += ::renameat2(AT_FDCWD, current, AT_FDCWD, temporary, RENAME_NOREPLACE) != 0;
    }
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(temporary, sizeof temporary, "%s/%s%0*u.jpg.temp", folder.c_str(), to, digits, i);
        std::snprintf(finalPath, sizeof finalPath, "%s/%s%0*u.jpg", folder.c_str(), to, digits, i);
        failures += ::renameat2(AT_FDCWD, temporary, AT_FDCWD, finalPath, RENAME_NOREPLACE) != 0;
    }
    return failures;
}

// Names as a camera and a user leave them, shuffled: mixed letter case, numbers of several widths, a few
// accents.
inline std::vector<std::string> sampleNames(unsigned count)
{
    static const char* const stems[]
        = { "IMG_", "img_", "DSC", "Photo ", "vacances-\xc3\xa9t\xc3\xa9-", "scan" };
    static const char* const endings[] = { ".jpg", ".JPG", ".jpeg", ".png", ".txt" };
    std::vector<std::string> names;
    names.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        names.push_back(stems[i % 6] + std::to_string(i) + endings[(i / 6) % 5]);
    std::shuffle(names.begin(), names.end(), std::mt19937(20240601));
    return names;
}

} // namespace kalvisto::bench
