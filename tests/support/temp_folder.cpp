/*
 * Creates a uniquely named folder under the system temporary directory, keeps its path as text,
 * and builds each entry's path by appending the native separator and the name with "/" made
 * native, so tests reach files through the same text the engine uses. fsPath and textOf carry that
 * text into and out of std::filesystem: through char8_t on Windows so UTF-8 survives, as raw bytes
 * elsewhere. The destructor removes the whole tree and ignores any error.
 */
#include "temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <random>
#endif

namespace kalvisto::testing {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';

// The names are UTF-8, as the engine hands them to Windows. libstdc++ reads a path given as narrow text in
// the code page instead, so the text goes through char8_t both ways.
fs::path fsPath(std::string_view text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string textOf(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return { text.begin(), text.end() };
}
#else
constexpr char kSeparator = '/';

// A name is the bytes the file system holds, whatever their encoding.
fs::path fsPath(std::string_view text)
{
    return fs::path(text);
}

std::string textOf(const fs::path& path)
{
    return path.string();
}
#endif

} // namespace

#ifdef _WIN32
TempFolder::TempFolder()
{
    // No mkdtemp here: a random name, and create_directory, which tells whether it made the folder or found
    // one already there.
    std::string base = nativePath(textOf(fs::temp_directory_path()));
    // Trailing separators are trimmed so that joining with kSeparator never doubles one and path()
    // ends without a separator.
    while (!base.empty() && base.back() == kSeparator)
        base.pop_back();
    std::random_device seed;
    std::mt19937_64 random(seed());
    // create_directory returns false when the name is already taken, so a clash just draws a new
    // number; after 100 clashes the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = base + kSeparator + "kalvisto-test-" + std::to_string(random());
        if (fs::create_directory(fsPath(candidate))) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}
#else
TempFolder::TempFolder()
{
    // mkdtemp replaces the six X's in place with a unique suffix and creates the folder, returning
    // null on failure.
    std::string pattern = (fs::temp_directory_path() / "kalvisto-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}
#endif

// For example "gone/001.jpg" becomes "gone\001.jpg" on Windows and stays as it is elsewhere.
std::string nativePath(std::string_view path)
{
    std::string native(path);
    for (char& c : native) {
        if (c == '/')
            c = kSeparator;
    }
    return native;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; a failed removal just leaves the
    // folder behind.
    fs::remove_all(fsPath(path_), ignored);
}

std::string TempFolder::at(std::string_view name) const
{
    std::string full = path_;
    full.push_back(kSeparator);
    full.append(nativePath(name));
    return full;
}

void TempFolder::write(std::string_view name, std::string_view content) const
{
    const fs::path file = fsPath(at(name));
    // A name such as "gone/001.jpg" gets its folder "gone" made first; a bare name's parent is the
    // temporary folder itself, which already exists.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Checking the stream after the write catches a file that failed to open as well as a short
    // write.
    if (!out)
        throw std::runtime_error("cannot write " + textOf(file));
}

void TempFolder::makeFolder(std::string_view name) const
{
    fs::create_directories(fsPath(at(name)));
}

bool TempFolder::link(std::string_view existing, std::string_view name) const
{
    std::error_code error;
    // The error is returned rather than thrown, so a test can tell where the file system has no
    // hard links.
    fs::create_hard_link(fsPath(at(existing)), fsPath(at(name)), error);
    return !error;
}

void TempFolder::remove(std::string_view name) const
{
    fs::remove(fsPath(at(name)));
}

bool TempFolder::exists(std::string_view name) const
{
    std::error_code ignored;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing.
    return fs::symlink_status(fsPath(at(name)), ignored).type() != fs::file_type::not_found;
}

std::string TempFolder::read(std::string_view name) const
{
    std::ifstream in(fsPath(at(name)), std::ios::binary);
    // A file that cannot be opened yields an empty string.
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::map<std::string, std::string> TempFolder::tree() const
{
    std::map<std::string, std::string> tree;
#ifdef _WIN32
    const std::filesystem::path root(std::u8string(path_.begin(), path_.end()));
#else
    const std::filesystem::path root(path_);
#endif
    // The iterator does not descend through symbolic links to folders, so such a link is recorded
    // once as "l:" with its target.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
#ifdef _WIN32
        const std::u8string utf8 = entry.path().lexically_relative(root).generic_u8string();
        const std::string relative(utf8.begin(), utf8.end());
#else
        // The bytes of the names as they are, whether or not they are UTF-8.
        const std::string relative = entry.path().lexically_relative(root).string();
#endif
        const auto status = entry.symlink_status();
        if (std::filesystem::is_symlink(status)) {
            tree[relative] = "l:" + std::filesystem::read_symlink(entry.path()).string();
        } else if (std::filesystem::is_directory(status)) {
            tree[relative] = "d";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            tree[relative] = "f:" + std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return tree;
}

std::set<std::string> TempFolder::names(std::string_view subfolder) const
{
    std::set<std::string> found;
    // An empty subfolder means the folder itself, since at("") would end in a separator.
    const fs::path folder = fsPath(subfolder.empty() ? path_ : at(subfolder));
    for (const auto& entry : fs::directory_iterator(folder))
        found.insert(textOf(entry.path().filename()));
    return found;
}

} // namespace kalvisto::testing
