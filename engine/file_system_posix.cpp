// The file-system layer on Linux, macOS and the other POSIX systems: lstat, statfs, readdir, file
// descriptors, and the no-replace rename with its two fallbacks.
#include "file_system.h"
#include "rename_primitive.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#include <utility>

#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

namespace kalvisto {

namespace {

std::uint32_t lastError()
{
    return static_cast<std::uint32_t>(errno);
}

FileStatus statusFrom(const struct stat& status)
{
    FileStatus result;
    result.exists = true;
    result.known = true;
    result.folder = S_ISDIR(status.st_mode);
    result.identity
        = { static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino) };
    result.links = static_cast<std::uint32_t>(status.st_nlink);
    result.regular = S_ISREG(status.st_mode);
    result.size = static_cast<std::uint64_t>(status.st_size);
#if defined(__APPLE__)
    const struct timespec& modified = status.st_mtimespec;
#else
    const struct timespec& modified = status.st_mtim;
#endif
    result.modified = std::int64_t { modified.tv_sec } * kFileClockSecond + modified.tv_nsec;
    return result;
}

#if defined(__linux__)
// The file systems by the magic number statfs gives them.
constexpr long kExt = 0xEF53; // ext2, ext3 and ext4 alike
constexpr long kTmpfs = 0x01021994;
constexpr long kBtrfs = 0x9123683E;
constexpr long kF2fs = 0xF2F52010;
constexpr long kXfs = 0x58465342;
constexpr long kNtfs3 = 0x7366746E;
constexpr long kFuse = 0x65735546;
constexpr long kMsdos = 0x4D44;
constexpr long kExfat = 0x2011BAB0;

IdentityLife identityLifeOf(long type)
{
    switch (type) {
    case kExt:
    case kTmpfs:
    case kBtrfs:
    case kF2fs:
    case kXfs:
    case kNtfs3:
        return IdentityLife::Stable;
    // FUSE hands out node numbers of its own while mounted unless the file system asks for its inodes
    // (use_ino), which a mount does not tell; FAT and exFAT in the kernel make inode numbers up.
    case kFuse:
    case kMsdos:
    case kExfat:
        return IdentityLife::UntilUnmount;
    default:
        return IdentityLife::Unknown;
    }
}

// The local file systems whose names are bytes, unless the folder is marked to fold letter case, which only
// a look at its flags tells.
NameMatching matchingOf(long type, const char* folder)
{
    if (type == kMsdos || type == kExfat)
        return NameMatching::IgnoresCase;
    if (type != kExt && type != kTmpfs && type != kBtrfs && type != kF2fs)
        return NameMatching::Unknown;
    const int descriptor = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return NameMatching::Unknown;
    int flags = 0;
    const bool told = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(descriptor);
    if (!told)
        return NameMatching::Unknown;
    return (static_cast<unsigned>(flags) & FS_CASEFOLD_FL) == 0 ? NameMatching::Bytes
                                                                : NameMatching::IgnoresCase;
}

// Whether d_ino is the inode that stat shows for the names of a folder on a file system of type.
bool listingGivesInodes(long type)
{
    return identityLifeOf(type) == IdentityLife::Stable;
}
#endif

// Writes all of bytes through write, which is told how far it has come.
template <typename Write> bool writeWhole(std::string_view bytes, Write write)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(bytes.data() + done, bytes.size() - done, done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::size_t nameLength(std::string_view name)
{
    // The file system's limit is in bytes.
    return name.size();
}

FileStatus statusOf(const std::string& path)
{
    struct stat status { };
    if (::lstat(path.c_str(), &status) != 0) {
        FileStatus missing;
        missing.systemError = lastError();
        return missing;
    }
    return statusFrom(status);
}

FileStatus quickStatusOf(const std::string& path)
{
    return statusOf(path);
}

std::optional<FileIdentity> identityOf(const std::string& path)
{
    const FileStatus status = statusOf(path);
    if (!status.known)
        return std::nullopt;
    return status.identity;
}

FolderFacts folderFacts(std::string_view folder)
{
    FolderFacts facts;
    const std::string text(folder);
    struct stat status { };
    if (::stat(text.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            facts.state = FolderFacts::State::Missing;
        return facts;
    }
    if (!S_ISDIR(status.st_mode)) {
        facts.state = FolderFacts::State::Missing;
        return facts;
    }
    facts.state = FolderFacts::State::Folder;
    facts.volume = static_cast<std::uint64_t>(status.st_dev);
    facts.size = static_cast<std::uint64_t>(status.st_size);
#if defined(__linux__)
    struct statfs system { };
    if (::statfs(text.c_str(), &system) == 0) {
        const auto type = static_cast<long>(system.f_type);
        if (system.f_namelen > 0)
            facts.nameMax = static_cast<std::size_t>(system.f_namelen);
        facts.identities = identityLifeOf(type);
        facts.matching = matchingOf(type, text.c_str());
    }
#else
    const long nameMax = ::pathconf(text.c_str(), _PC_NAME_MAX);
    if (nameMax > 0)
        facts.nameMax = static_cast<std::size_t>(nameMax);
#endif
    return facts;
}

bool FolderListing::read(const std::string& folder)
{
    text_.clear();
    entries_.clear();
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status { };
    bool inodes = false;
    if (::fstat(descriptor, &status) == 0) {
        // A folder's size grows with the names it holds, each of which takes a dozen bytes or more in it:
        // room made once for them spares a large folder the copies of a growing list.
        const auto size = static_cast<std::size_t>(std::min<off_t>(status.st_size, off_t { 1 } << 30));
        text_.reserve(size);
        entries_.reserve(size / 16);
#if defined(__linux__)
        struct statfs system { };
        inodes = ::fstatfs(descriptor, &system) == 0 && listingGivesInodes(static_cast<long>(system.f_type));
#endif
    }
    DIR* const stream = ::fdopendir(descriptor);
    if (stream == nullptr) {
        ::close(descriptor);
        return false;
    }
    errno = 0;
    while (const dirent* item = ::readdir(stream)) {
        Entry entry;
        entry.start = text_.size();
        text_.append(item->d_name);
        entry.length = text_.size() - entry.start;
#if defined(DT_DIR)
        entry.folder = item->d_type == DT_DIR;
        entry.known = inodes && item->d_type != DT_DIR && item->d_type != DT_UNKNOWN;
#endif
        if (entry.known)
            entry.identity
                = { static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(item->d_ino) };
        entries_.push_back(entry);
    }
    const bool whole = errno == 0;
    ::closedir(stream);
    if (!whole) {
        text_.clear();
        entries_.clear();
    }
    return whole;
}

bool visitFolderNames(const std::string& folder, const std::function<void(std::string_view)>& visit)
{
    DIR* const stream = ::opendir(folder.c_str());
    if (stream == nullptr)
        return false;
    errno = 0;
    while (const dirent* item = ::readdir(stream))
        visit(item->d_name);
    const bool whole = errno == 0;
    ::closedir(stream);
    return whole;
}

bool flushFolder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool flushed = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return flushed;
}

bool makeFolder(const std::string& folder)
{
    return ::mkdir(folder.c_str(), 0700) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void removeEmptyFolder(const std::string& folder)
{
    (void)::rmdir(folder.c_str());
}

bool removeName(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string userStateFolder()
{
    std::string state = environmentValue("XDG_STATE_HOME");
    if (!state.empty() && state[0] == '/')
        return state;
    std::string home = environmentValue("HOME");
    if (home.empty() || home[0] != '/')
        return {};
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    home.append("/.local/state");
    return home;
}

std::uint64_t processNumber()
{
    return static_cast<std::uint64_t>(::getpid());
}

std::int64_t fileClockNow()
{
    struct timespec now { };
    (void)::clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t { now.tv_sec } * kFileClockSecond + now.tv_nsec;
}

std::string mountTable()
{
#if defined(__linux__)
    std::ifstream table("/proc/self/mountinfo");
    return std::string(std::istreambuf_iterator<char>(table), {});
#else
    return {};
#endif
}

FileHandle::~FileHandle()
{
    (void)close();
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : native_(std::exchange(other.native_, kClosed))
{
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        (void)close();
        native_ = std::exchange(other.native_, kClosed);
    }
    return *this;
}

FileHandle FileHandle::createNew(const std::string& path)
{
    return FileHandle(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
}

FileHandle FileHandle::createHeld(const std::string& path)
{
    FileHandle handle = createNew(path);
    // The lock goes with the process, so a file whose lock can be taken is one whose holder has ended.
    if (handle.isOpen() && ::flock(handle.native_, LOCK_EX | LOCK_NB) != 0) {
        (void)::unlink(path.c_str());
        (void)handle.close();
    }
    return handle;
}

FileHandle FileHandle::openHeld(const std::string& path)
{
    FileHandle handle(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (handle.isOpen() && ::flock(handle.native_, LOCK_EX | LOCK_NB) != 0)
        (void)handle.close();
    return handle;
}

bool FileHandle::isOpen() const
{
    return native_ != kClosed;
}

bool FileHandle::write(std::string_view bytes)
{
    return isOpen() && writeWhole(bytes, [this](const char* data, std::size_t size, std::size_t) {
        return ::write(native_, data, size);
    });
}

bool FileHandle::append(std::string_view bytes)
{
    if (!isOpen())
        return false;
    const off_t end = ::lseek(native_, 0, SEEK_END);
    if (end < 0)
        return false;
    return writeWhole(bytes, [this, end](const char* data, std::size_t size, std::size_t done) {
        return ::pwrite(native_, data, size, end + static_cast<off_t>(done));
    });
}

std::optional<std::string> FileHandle::readAll() const
{
    if (!isOpen())
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(native_, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    return bytes;
}

bool FileHandle::sync()
{
#if defined(__APPLE__)
    return isOpen() && ::fsync(native_) == 0;
#else
    return isOpen() && ::fdatasync(native_) == 0;
#endif
}

std::optional<FileIdentity> FileHandle::identity() const
{
    struct stat status { };
    if (!isOpen() || ::fstat(native_, &status) != 0)
        return std::nullopt;
    return FileIdentity { static_cast<std::uint64_t>(status.st_dev),
        static_cast<std::uint64_t>(status.st_ino) };
}

bool FileHandle::close()
{
    if (!isOpen())
        return true;
    const bool closed = ::close(native_) == 0;
    native_ = kClosed;
    return closed;
}

void FileHandle::removeAndClose(const std::string& path)
{
    if (!isOpen())
        return;
    (void)::unlink(path.c_str());
    (void)close();
}

void removeIfNotHeld(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        (void)::unlink(path.c_str());
    ::close(descriptor);
}

FailureReason failureReasonOf(int error)
{
    switch (error) {
    case EROFS:
        return FailureReason::ReadOnly;
    case EACCES:
    case EPERM:
        return FailureReason::AccessRefused;
    case ENOSPC:
    case EDQUOT:
        return FailureReason::NoSpace;
    case ENAMETOOLONG:
        return FailureReason::NameTooLong;
    case ENOSYS:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
    case ENOTSUP:
        return FailureReason::CannotRename;
    default:
        return FailureReason::Unreported;
    }
}

namespace detail {

namespace {

// An error of a failed call that says "this file system does not do that", as opposed to "not this rename".
bool notOffered(int error)
{
    return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

RenameStep step(StepResult result, int error = 0)
{
    return { result, static_cast<std::uint32_t>(error) };
}

} // namespace

RenameOutcome failedWith(std::uint32_t systemError)
{
    return { false, failureReasonOf(static_cast<int>(systemError)), systemError };
}

std::uint32_t folderCannotMoveError()
{
    return EINVAL;
}

std::uint32_t isFolderError()
{
    return EISDIR;
}

RenameStep renameByFlag(const char* from, const char* to)
{
#if defined(__APPLE__)
    if (::renamex_np(from, to, RENAME_EXCL) == 0)
        return step(StepResult::Done);
    const int error = errno;
    return step(error == ENOTSUP ? StepResult::NotOffered : StepResult::Failed, error);
#elif defined(__linux__)
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return step(StepResult::Done);
    // EINVAL: the file system does not know the flag (FUSE, ntfs-3g). For a file it means nothing else; for a
    // folder moved into itself it does, but a folder has no other way anyway.
    const int error = errno;
    return step(error == EINVAL || error == ENOSYS ? StepResult::NotOffered : StepResult::Failed, error);
#else
    // No rename that refuses a taken name: the link and the claim do it.
    (void)from;
    (void)to;
    return step(StepResult::NotOffered, ENOSYS);
#endif
}

RenameStep renameByLink(const char* from, const char* to)
{
    // A link refuses a taken name, so the check and the claim of the new name are one step. Flags 0: a
    // symbolic link is linked itself, never the file it points to, on every system.
    if (::linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0) {
        const int error = errno;
        return step(error == EPERM || notOffered(error) ? StepResult::NotOffered : StepResult::Failed, error);
    }
    if (::unlink(from) == 0)
        return step(StepResult::Done);
    // The old name could not be dropped: take the new one back so that a failure changes nothing.
    const int error = errno;
    (void)::unlink(to);
    return step(StepResult::Failed, error);
}

RenameStep renameOverClaim(const char* from, const char* to)
{
    FileHandle claim = FileHandle::createNew(to);
    if (!claim.isOpen()) {
        const int error = errno;
        return step(notOffered(error) ? StepResult::NotOffered : StepResult::Failed, error);
    }
    const std::optional<FileIdentity> claimed = claim.identity();
    int error = claimed ? 0 : errno;
    // Closed before the rename: a FUSE file system hides a file renamed over while open instead of removing
    // it, which would leave a hidden file behind.
    const bool closed = claim.close();
    if (!closed && error == 0)
        error = errno;
    if (claimed && closed) {
        if (const ClaimWindowHook hook = claimWindowHook())
            hook();
        if (::rename(from, to) == 0)
            return step(StepResult::Done);
        error = errno;
    }
    // Only the empty file this call created is removed; anything else that stands there now is not ours.
    struct stat now { };
    if (claimed && ::lstat(to, &now) == 0 && S_ISREG(now.st_mode) && now.st_size == 0
        && FileIdentity { static_cast<std::uint64_t>(now.st_dev), static_cast<std::uint64_t>(now.st_ino) }
            == *claimed)
        (void)::unlink(to);
    return step(notOffered(error) ? StepResult::NotOffered : StepResult::Failed, error);
}

} // namespace detail

} // namespace kalvisto
