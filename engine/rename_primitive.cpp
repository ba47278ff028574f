// The no-replace rename on each platform, with its fallbacks where the file system cannot refuse a taken name
// atomically, and the flush of the folders a batch changed.
#include "rename_primitive.h"

#include <atomic>
#include <mutex>

#if defined(_WIN32)
#include "engine/windows_files.h"

#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace kalvisto {

namespace {
// Set by tests only; read once per rename, which costs nothing next to the system call.
std::atomic<std::uint64_t> atomicRefusals { 0 };
std::atomic<std::uint64_t> linkRefusals { 0 };

// Whether this call must behave as if the way were unknown, using up one refusal if so.
bool takeRefusal(std::atomic<std::uint64_t>& refusals)
{
    std::uint64_t left = refusals.load(std::memory_order_relaxed);
    while (left != 0) {
        if (refusals.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}

#if !defined(_WIN32)
// Keeps the error of the step that decided a failure across the clean-up calls that follow it.
class KeepErrno {
public:
    KeepErrno()
        : saved_(errno)
    {
    }
    ~KeepErrno() { errno = saved_; }
    KeepErrno(const KeepErrno&) = delete;
    KeepErrno& operator=(const KeepErrno&) = delete;

private:
    int saved_;
};

using detail::RenameWay;

// Which way works on which device. A machine has a handful of devices, so a short list does; it is read only
// once some device needed more than the first way, so the common case never takes the lock.
struct DeviceWay {
    dev_t device;
    RenameWay way;
};
std::mutex waysLock;
std::vector<DeviceWay> deviceWays;
std::atomic<bool> someDeviceNeedsAFallback { false };

RenameWay wayFor(dev_t device)
{
    const std::lock_guard hold(waysLock);
    for (const auto& known : deviceWays) {
        if (known.device == device)
            return known.way;
    }
    return RenameWay::NoReplaceFlag;
}

#if !defined(__APPLE__)
void remember(dev_t device, RenameWay way)
{
    const std::lock_guard hold(waysLock);
    for (auto& known : deviceWays) {
        if (known.device == device) {
            known.way = way;
            return;
        }
    }
    deviceWays.push_back({ device, way });
    someDeviceNeedsAFallback.store(true, std::memory_order_relaxed);
}
#endif

// What one way came to: done, refused for a reason that any way would meet (the name is taken, the file is
// missing, the medium is full...), or not offered by this file system, so that the next way is worth a try.
enum class Step { Done, Failed, NotOffered };

// errno of a failed call that says "this file system does not do that", as opposed to "not this rename".
bool notOffered(int error)
{
    return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

#if !defined(__APPLE__)
Step byFlag(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return Step::Done;
    // EINVAL: the file system does not know the flag (FUSE, ntfs-3g). For a file it means nothing else; for a
    // folder moved into itself it does, but a folder has no other way anyway.
    return errno == EINVAL || errno == ENOSYS ? Step::NotOffered : Step::Failed;
}
#endif

Step byLink(const char* from, const char* to)
{
    if (::linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0)
        return errno == EPERM || notOffered(errno) ? Step::NotOffered : Step::Failed;
    if (::unlink(from) == 0)
        return Step::Done;
    // The old name could not be dropped: take the new one back so that a failure changes nothing.
    const KeepErrno keep;
    (void)::unlink(to);
    return Step::Failed;
}

Step byClaim(const char* from, const char* to)
{
    const int claim = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0)
        return notOffered(errno) ? Step::NotOffered : Step::Failed;
    struct stat claimed { };
    const bool known = ::fstat(claim, &claimed) == 0;
    // Closed before the rename: a FUSE file system hides a file renamed over while open instead of removing
    // it, which would leave a hidden file behind.
    const bool closed = ::close(claim) == 0;
    if (known && closed && ::rename(from, to) == 0)
        return Step::Done;
    const KeepErrno keep;
    // Only the empty file this call created is removed; anything else that stands there now is not ours.
    struct stat now { };
    if (known && ::lstat(to, &now) == 0 && S_ISREG(now.st_mode) && now.st_size == 0
        && now.st_dev == claimed.st_dev && now.st_ino == claimed.st_ino)
        (void)::unlink(to);
    return notOffered(errno) ? Step::NotOffered : Step::Failed;
}
#endif
} // namespace

namespace detail {

void refuseAtomicNoReplace(std::uint64_t calls)
{
    atomicRefusals.store(calls, std::memory_order_relaxed);
}

void refuseHardLinks(std::uint64_t calls)
{
    linkRefusals.store(calls, std::memory_order_relaxed);
}

bool renameByLinking(const char* from, const char* to)
{
#if defined(_WIN32)
    (void)from;
    (void)to;
    return false;
#else
    // A link refuses a taken name, so the check and the claim of the new name are one step. Flags 0: a
    // symbolic link is linked itself, never the file it points to, on every system.
    return byLink(from, to) == Step::Done;
#endif
}

bool renameByClaiming(const char* from, const char* to)
{
#if defined(_WIN32)
    (void)from;
    (void)to;
    return false;
#else
    struct stat source { };
    if (::lstat(from, &source) != 0)
        return false;
    if (S_ISDIR(source.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return byClaim(from, to) == Step::Done;
#endif
}

RenameWay rememberedWay(const std::string& path)
{
#if defined(_WIN32)
    (void)path;
    return RenameWay::NoReplaceFlag;
#else
    struct stat status { };
    if (::lstat(path.c_str(), &status) != 0)
        return RenameWay::NoReplaceFlag;
    return wayFor(status.st_dev);
#endif
}

void forgetRememberedWays()
{
#if !defined(_WIN32)
    const std::lock_guard hold(waysLock);
    deviceWays.clear();
    someDeviceNeedsAFallback.store(false, std::memory_order_relaxed);
#endif
}

} // namespace detail

bool renameWithoutReplacing(const std::string& from, const std::string& to)
{
#if defined(_WIN32)
    (void)takeRefusal(atomicRefusals);
    (void)takeRefusal(linkRefusals);
    std::wstring wideFrom;
    std::wstring wideTo;
    if (!toUtf16(from, wideFrom) || !toUtf16(to, wideTo))
        return false;
    // Without MOVEFILE_REPLACE_EXISTING the call fails when the target exists.
    return ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), 0) != 0;
#elif defined(__APPLE__)
    (void)takeRefusal(linkRefusals);
    if (takeRefusal(atomicRefusals))
        errno = ENOTSUP;
    else if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0)
        return true;
    if (errno == ENOTSUP)
        return detail::renameByLinking(from.c_str(), to.c_str());
    return false;
#else
    const bool flagRefused = takeRefusal(atomicRefusals);
    const bool linkRefused = takeRefusal(linkRefusals);
    // Where no device has needed anything else, the flag alone: one system call, no lookup.
    bool flagTried = false;
    if (!flagRefused && !someDeviceNeedsAFallback.load(std::memory_order_relaxed)) {
        const Step step = byFlag(from.c_str(), to.c_str());
        if (step != Step::NotOffered)
            return step == Step::Done;
        flagTried = true;
    }

    struct stat source { };
    if (::lstat(from.c_str(), &source) != 0)
        return false;
    if (S_ISDIR(source.st_mode)) {
        if (flagTried || flagRefused) {
            errno = EINVAL;
            return false;
        }
        return byFlag(from.c_str(), to.c_str()) == Step::Done;
    }

    // From the way remembered for the device on; should it fail as not offered after all (the device number
    // now stands for another file system), the ways before it are tried too.
    const RenameWay known = wayFor(source.st_dev);
    const bool simulated = flagRefused || linkRefused;
    constexpr RenameWay kOrder[] = { RenameWay::NoReplaceFlag, RenameWay::Link, RenameWay::Claim };
    const auto start = static_cast<std::size_t>(known);
    int claimError = 0;
    for (std::size_t turn = 0; turn < std::size(kOrder); ++turn) {
        const RenameWay way = kOrder[(start + turn) % std::size(kOrder)];
        Step step = Step::NotOffered;
        switch (way) {
        case RenameWay::NoReplaceFlag:
            if (flagTried || flagRefused)
                continue;
            step = byFlag(from.c_str(), to.c_str());
            break;
        case RenameWay::Link:
            if (linkRefused)
                continue;
            step = byLink(from.c_str(), to.c_str());
            break;
        case RenameWay::Claim:
            step = byClaim(from.c_str(), to.c_str());
            claimError = errno;
            break;
        }
        if (step == Step::NotOffered)
            continue;
        if (step == Step::Done && way != known && !simulated)
            remember(source.st_dev, way);
        return step == Step::Done;
    }
    // No way is offered: what the claim, the most permissive of them, met is what the file system said.
    errno = claimError;
    return false;
#endif
}

void ChangedFolders::add(std::string_view from, std::string_view to)
{
    addFolderOf(to);
    addFolderOf(from);
}

void ChangedFolders::addFolderOf(std::string_view path)
{
#if defined(_WIN32)
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    const std::string_view folder
        = slash == std::string_view::npos ? std::string_view(".") : path.substr(0, slash == 0 ? 1 : slash);
    if (!folders_.empty() && folders_.back() == folder)
        return;
    for (const auto& known : folders_) {
        if (known == folder)
            return;
    }
    folders_.emplace_back(folder);
}

void ChangedFolders::flush()
{
#if !defined(_WIN32)
    // On Windows the move-file call has written the change through the file system's own journal, and a
    // folder cannot be opened for a flush without rights a user does not always have.
    for (const auto& folder : folders_) {
        const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        (void)::fsync(descriptor);
        (void)::close(descriptor);
    }
#endif
    folders_.clear();
}

} // namespace kalvisto
