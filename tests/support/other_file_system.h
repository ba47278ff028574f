// A folder on another file system than the tests' temporary folders (under /dev/shm, a tmpfs on Linux),
// reached from a temporary folder through a symbolic link, so that a new name can point across file systems.
#pragma once

#include "tests/support/temp_folder.h"

#include <string>
#include <string_view>

namespace kalvisto::testing {

class OtherFileSystemFolder {
public:
    // The folder, and the link to it named link inside folder. Where this machine has no such place,
    // whyNot() says why, for the test's skip.
    OtherFileSystemFolder(const TempFolder& folder, std::string_view link);
    // Removes the folder with what it holds, also when the test failed.
    ~OtherFileSystemFolder();
    OtherFileSystemFolder(const OtherFileSystemFolder&) = delete;
    OtherFileSystemFolder& operator=(const OtherFileSystemFolder&) = delete;

    [[nodiscard]] const std::string& whyNot() const { return whyNot_; }
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string whyNot_;
};

} // namespace kalvisto::testing
