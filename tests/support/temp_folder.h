// A real temporary folder for a test, removed with everything in it when the test ends.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace kalvisto::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's absolute path, without a trailing separator, in UTF-8.
    [[nodiscard]] const std::string& path() const { return path_; }
    // path() + "/" + name; on Windows path() + "\" + nativePath(name), the text kalvisto::path gives there.
    [[nodiscard]] std::string at(std::string_view name) const;

    // Creates (or overwrites) the file name, subfolders included, with content.
    void write(std::string_view name, std::string_view content = {}) const;
    void makeFolder(std::string_view name) const;
    // Gives the file existing a second name, name (a hard link). False where the file system has no links.
    [[nodiscard]] bool link(std::string_view existing, std::string_view name) const;
    // Removes the file or the empty folder name.
    void remove(std::string_view name) const;
    [[nodiscard]] bool exists(std::string_view name) const;
    [[nodiscard]] std::string read(std::string_view name) const;
    // The names of the folder's direct entries, files and folders alike, sorted by bytes.
    [[nodiscard]] std::set<std::string> names(std::string_view subfolder = {}) const;
    // Every entry under the folder by its relative path in UTF-8 with "/" between its parts: "d" for a
    // folder, "f:" + content for a file, "l:" + target for a symbolic link.
    [[nodiscard]] std::map<std::string, std::string> tree() const;

private:
    std::string path_;
};

// A path written with "/" as the engine writes it on this platform: unchanged, except on Windows, where every
// "/" becomes "\".
[[nodiscard]] std::string nativePath(std::string_view path);

} // namespace kalvisto::testing
