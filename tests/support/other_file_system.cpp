/*
 * Makes a folder under /dev/shm and links it from a temporary folder, but only when the two lie on
 * different devices; otherwise whyNot_ says why, for the test's skip.
 */
#include "tests/support/other_file_system.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace kalvisto::testing {

OtherFileSystemFolder::OtherFileSystemFolder(const TempFolder& folder, std::string_view link)
{
#if defined(_WIN32)
    (void)folder;
    (void)link;
    whyNot_ = "no /dev/shm here to put a folder on another file system";
#else
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/dev/shm/kalvisto-test-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        whyNot_ = "no /dev/shm to put a folder on another file system";
        return;
    }
    // Set before the device check, so the destructor removes the folder even when that check
    // fails.
    path_ = pattern;
    struct stat here { };
    struct stat there { };
    if (::stat(folder.path().c_str(), &here) != 0 || ::stat(path_.c_str(), &there) != 0
        || here.st_dev == there.st_dev) {
        whyNot_ = "/dev/shm and the temporary folders lie on one file system: no other one to rename to";
        return;
    }
    std::filesystem::create_directory_symlink(path_, folder.at(link));
#endif
}

OtherFileSystemFolder::~OtherFileSystemFolder()
{
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

} // namespace kalvisto::testing
