// Everything the engine asks of the operating system about files and folders, in one place: the text of
// paths, the identity of a file, the facts of a folder, a folder's names, handles on files, and the steps
// the rename is made of. One source for the POSIX systems (file_system_posix.cpp) and one for Windows
// (file_system_windows.cpp); no other file of the engine knows which system it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvisto {

// ---- The text of paths

// The separator between a folder and a name on this platform, and whether "\" separates as well as "/".
#if defined(_WIN32)
inline constexpr char kSeparator = '\\';
inline constexpr bool kBackslashSeparates = true;
#else
inline constexpr char kSeparator = '/';
inline constexpr bool kBackslashSeparates = false;
#endif

// Whether the system ignores letter case when it compares names, as far as a path's text can tell without
// asking the file system of the folder: Windows and macOS do by default.
#if defined(_WIN32) || defined(__APPLE__)
inline constexpr bool kNamesIgnoreCase = true;
#else
inline constexpr bool kNamesIgnoreCase = false;
#endif

[[nodiscard]] constexpr bool isSeparator(char character)
{
    return character == '/' || (kBackslashSeparates && character == '\\');
}

// The folder part of a path, without its last separator: "." for a bare name, the root for "/name".
[[nodiscard]] std::string_view folderOf(std::string_view path);

// The last name of a path: what follows its last separator (empty when it ends in one).
[[nodiscard]] std::string_view nameOf(std::string_view path);

// A path as the file system compares it, as far as its text tells: a run of separators names one folder,
// and where names ignore letter case, so does the comparison.
[[nodiscard]] std::string comparablePath(std::string_view path);
// The same into out, whose storage is reused from call to call.
void comparablePath(std::string_view path, std::string& out);

// Whether two names are the same but for the letter case of ASCII letters.
[[nodiscard]] bool sameIgnoringCase(std::string_view one, std::string_view other);

// A name's length as the file system counts it against its limit: bytes on the POSIX systems, UTF-16 units
// on Windows.
[[nodiscard]] std::size_t nameLength(std::string_view name);

#if defined(_WIN32)
// The UTF-16 of a UTF-8 text, for the wide calls. Fails on bytes that are not UTF-8 rather than mapping them
// to U+FFFD, which could name another file.
[[nodiscard]] bool toUtf16(std::string_view utf8, std::wstring& out);

// The UTF-8 of a text the system gave; empty for one that is not UTF-16 (a lone surrogate).
[[nodiscard]] std::string toUtf8(std::wstring_view utf16);
#endif

// ---- What a file is

// A file or folder as the file system knows it, whatever name reaches it: the device and the inode on the
// POSIX systems, the volume's serial number and the file's index on it on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& identity) const noexcept
    {
        return std::hash<std::uint64_t> {}(identity.file * 1000003U ^ identity.volume);
    }
};

// What is at a path, the last name not followed when it is a symbolic link (as lstat does).
struct FileStatus {
    bool exists = false;
    bool known = false; // identity means something
    bool folder = false;
    FileIdentity identity;
    std::uint32_t links = 0; // the names the file has; 0 where not known
    std::uint32_t systemError = 0; // why nothing could be looked at, where exists is false
    // With statusOf: a plain file (no folder, link, device or pipe), its size in bytes, and when its content
    // last changed, on the clock of fileClockNow (a rename changes neither).
    bool regular = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;

    // No other name can stand for the same file: a folder, or a file with a single link.
    [[nodiscard]] bool singleName() const { return folder || links == 1; }
};

// What is at path, with its identity: one lstat; on Windows an attribute lookup and an open of the path.
[[nodiscard]] FileStatus statusOf(const std::string& path);

// Whether anything is at path, with what comes at no further cost: on the POSIX systems the same lstat as
// statusOf, identity included; on Windows an attribute lookup only, without identity (known is false).
[[nodiscard]] FileStatus quickStatusOf(const std::string& path);

// The identity of what is at path, no link followed; none where nothing is there or the system cannot tell.
[[nodiscard]] std::optional<FileIdentity> identityOf(const std::string& path);

// ---- What a folder is

// How the file system of a folder compares names.
enum class NameMatching : std::uint8_t {
    Bytes, // byte for byte: ext4, tmpfs, btrfs and f2fs, where the folder is not marked to fold letter case
    IgnoresCase, // letter case folded: a case-folding folder, FAT and exFAT in the kernel, Windows
    Unknown, // anything else, FUSE among them: exFAT through FUSE folds case and says nothing of it
};

// Whether the identities of the files of a folder stay the same across an unmount and a mount.
enum class IdentityLife : std::uint8_t {
    Stable, // the file system keeps them on the medium: ext4, btrfs, XFS, f2fs, NTFS in the kernel, tmpfs
    UntilUnmount, // made up while mounted: FUSE (without use_ino), FAT and exFAT in the kernel, Windows's FAT
    Unknown,
};

struct FolderFacts {
    enum class State : std::uint8_t { Folder, Missing, Unknown } state = State::Unknown;
    std::uint64_t volume = 0; // the device, or the volume's serial number: two folders on one file system
    std::size_t nameMax = std::numeric_limits<std::size_t>::max(); // in the units of nameLength
    std::uint64_t size = 0; // of the folder itself, which grows with the names it holds; 0 where not told
    NameMatching matching = NameMatching::Unknown;
    IdentityLife identities = IdentityLife::Unknown;
};

// The facts of the folder at path, following a link to it: a stat and a statfs, and for the file systems
// that can fold letter case per folder an open of it to read its flags. On Windows an attribute lookup and
// an open of the folder. A folder that cannot be looked at is Unknown, not guessed.
[[nodiscard]] FolderFacts folderFacts(std::string_view folder);

// The names of one folder, read in one pass, "." and ".." included where the system lists them. Each name
// comes with the identity of its file where the listing itself gives it: on Linux d_ino equals st_ino on the
// file systems whose facts are NameMatching::Bytes or whose identities are Stable and not on FUSE, where
// d_ino is whatever the file system filled in (without use_ino, not the inode that stat shows). A name of a
// folder gets none either way: a mount point lists the inode of the folder beneath it. On Windows the
// listing gives no identity.
class FolderListing {
public:
    struct Entry {
        std::size_t start = 0; // into the listing's text
        std::size_t length = 0;
        bool folder = false; // where the listing tells; false where it does not
        bool known = false; // identity means something
        FileIdentity identity;
    };

    // Reads the folder at path; false where it could not be read whole, and then holds nothing.
    [[nodiscard]] bool read(const std::string& folder);

    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] const Entry& entry(std::size_t index) const { return entries_[index]; }
    [[nodiscard]] std::string_view name(std::size_t index) const
    {
        return std::string_view(text_).substr(entries_[index].start, entries_[index].length);
    }

private:
    std::string text_; // every name one after the other, so that a large folder costs one allocation or few
    std::vector<Entry> entries_;
};

// The names of the folder at path, read in one pass as FolderListing reads them and handed to visit one by
// one without being kept: for a caller that keeps the names alone, and in a form of its own. False where the
// folder could not be read whole (visit may then have seen some of its names).
[[nodiscard]] bool visitFolderNames(
    const std::string& folder, const std::function<void(std::string_view)>& visit);

// Flushes the folder at path to the medium (fsync on the folder), so that the names changed in it are there
// and not only in the system's memory. Nothing on Windows, whose move-file call writes the change through the
// file system's own journal, and where a folder cannot be opened for a flush without rights a user does not
// always have. False where the flush failed.
bool flushFolder(const std::string& folder);

// Makes one folder, for the user alone where the system has such rights; false where it was not made.
[[nodiscard]] bool makeFolder(const std::string& folder);
// Whether path names a folder, following a link to it.
[[nodiscard]] bool isFolder(const std::string& path);
// Removes the folder at path if it is empty; nothing otherwise.
void removeEmptyFolder(const std::string& folder);
// Removes the name path (a file, or a link itself); false where it is not removed.
[[nodiscard]] bool removeName(const std::string& path);

// The value of an environment variable as UTF-8, empty where it is not set.
[[nodiscard]] std::string environmentValue(const char* name);
// The folder where this user's programs keep what they must find again at the next start: $XDG_STATE_HOME
// where it is an absolute path (a relative one is ignored, as desktops do), by default ~/.local/state; on
// Windows the local application data folder. Empty when none can be named.
[[nodiscard]] std::string userStateFolder();
// The number of this process.
[[nodiscard]] std::uint64_t processNumber();
// The time now on the clock of FileStatus::modified, and one second on it: nanoseconds since 1970 on the
// POSIX systems, tenths of microseconds since 1601 on Windows.
[[nodiscard]] std::int64_t fileClockNow();
#if defined(_WIN32)
inline constexpr std::int64_t kFileClockSecond = 10'000'000;
#else
inline constexpr std::int64_t kFileClockSecond = 1'000'000'000;
#endif
// The mount table (/proc/self/mountinfo) on Linux, empty elsewhere.
[[nodiscard]] std::string mountTable();

// ---- Handles on files

// An open file, closed when the handle goes. Held means that no other process holds it at the same time: on
// the POSIX systems an exclusive lock (flock), which goes with the process; on Windows a handle shared for
// removal and renaming only, so that the holder can still rename it through renameWithoutReplacing while any
// other open to read or write it fails.
class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // A new file at path, for reading and writing; fails, creating nothing, when path is taken.
    [[nodiscard]] static FileHandle createNew(const std::string& path);
    // The same, held; a file created and not held is removed again.
    [[nodiscard]] static FileHandle createHeld(const std::string& path);
    // The file at path, for reading and writing, held; fails while another process holds it.
    [[nodiscard]] static FileHandle openHeld(const std::string& path);

    [[nodiscard]] bool isOpen() const;
    // Writes all of bytes where the file stands (at its start for a new file, after what was written).
    [[nodiscard]] bool write(std::string_view bytes);
    // Writes all of bytes at the end of the file.
    [[nodiscard]] bool append(std::string_view bytes);
    // The whole file from its start.
    [[nodiscard]] std::optional<std::string> readAll() const;
    // The file's data on the medium (fdatasync; FlushFileBuffers).
    [[nodiscard]] bool sync();
    [[nodiscard]] std::optional<FileIdentity> identity() const;
    // Closes it; false where the system reported a failure (which, for a file system that writes late,
    // may be the write's).
    bool close();
    // Removes the file it holds, whose path is path, and closes it, so that no other process opens it in
    // between where the system allows (Windows marks it for removal through the handle).
    void removeAndClose(const std::string& path);

private:
#if defined(_WIN32)
    using Native = void*;
    static constexpr Native kClosed = nullptr;
#else
    using Native = int;
    static constexpr Native kClosed = -1;
#endif
    explicit FileHandle(Native native)
        : native_(native)
    {
    }
    Native native_ = kClosed;
};

// Removes the file at path where no process holds it (see FileHandle); nothing while one does.
void removeIfNotHeld(const std::string& path);

// ---- The rename's steps

// The reasons a user can act on behind a failed rename, once per reason after a batch.
enum class FailureReason : std::uint8_t {
    Unreported, // a missing file, a taken name, or an error the user can do nothing about from here
    ReadOnly,
    AccessRefused,
    NoSpace,
    NameTooLong,
    CannotRename,
};

#if !defined(_WIN32)
// The reason behind a system error number (errno).
[[nodiscard]] FailureReason failureReasonOf(int error);
#endif

// What one rename came to, and why it failed: the reason, and the system's own error number (errno; on
// Windows GetLastError()), 0 after a success.
struct RenameOutcome {
    bool renamed = false;
    FailureReason reason = FailureReason::Unreported;
    std::uint32_t systemError = 0;

    explicit operator bool() const { return renamed; }
};

namespace detail {

// What one way of renaming came to: done, failed for a reason that any way would meet (the name is taken,
// the file is missing, the medium is full...), or not offered by this file system, so that the next way is
// worth a try.
enum class StepResult : std::uint8_t { Done, Failed, NotOffered };

struct RenameStep {
    StepResult result = StepResult::Failed;
    std::uint32_t systemError = 0;
};

// Whether the system has ways of renaming beyond its own no-replace rename (Windows has none: its move-file
// call refuses a taken name on every file system).
#if defined(_WIN32)
inline constexpr bool kRenameHasFallbacks = false;
#else
inline constexpr bool kRenameHasFallbacks = true;
#endif

// The system's rename that refuses a taken name in the same step: renameat2 with RENAME_NOREPLACE on Linux,
// renamex_np with RENAME_EXCL on macOS, MoveFileExW without MOVEFILE_REPLACE_EXISTING on Windows.
[[nodiscard]] RenameStep renameByFlag(const char* from, const char* to);
// A hard link to the new name, then the old name removed; the new name given up again where the old one
// cannot be. Files only. NotOffered on Windows.
[[nodiscard]] RenameStep renameByLink(const char* from, const char* to);
// The new name claimed by an exclusive create, then the file renamed over that claim alone; the claim
// removed again, only while it is still the empty file made, where the rename fails. Files only. NotOffered
// on Windows.
[[nodiscard]] RenameStep renameOverClaim(const char* from, const char* to);

// The error numbers of a folder that only the first way could move (EINVAL, as the flag's own refusal
// says), and of a folder handed to a way for files only (EISDIR).
[[nodiscard]] std::uint32_t folderCannotMoveError();
[[nodiscard]] std::uint32_t isFolderError();
// The outcome of a failure with the system's error number error.
[[nodiscard]] RenameOutcome failedWith(std::uint32_t systemError);

} // namespace detail

} // namespace kalvisto
