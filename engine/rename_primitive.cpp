// The no-replace rename on each platform, with its fallback where the file system cannot refuse a taken name
// atomically.
#include "rename_primitive.h"

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kalvisto {

namespace {
// Set by tests only; read once per rename, which costs nothing next to the system call.
std::atomic<std::uint64_t> atomicRefusals { 0 };

// Whether this call must behave as if the no-replace flag were unknown, using up one refusal if so.
bool takeRefusal()
{
    std::uint64_t left = atomicRefusals.load(std::memory_order_relaxed);
    while (left != 0) {
        if (atomicRefusals.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}
} // namespace

namespace detail {

void refuseAtomicNoReplace(std::uint64_t calls)
{
    atomicRefusals.store(calls, std::memory_order_relaxed);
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
    if (::linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0)
        return false;
    if (::unlink(from) == 0)
        return true;
    // The old name could not be dropped: take the new one back so that a failure changes nothing.
    (void)::unlink(to);
    return false;
#endif
}

} // namespace detail

#if defined(_WIN32)
namespace {
// Fails on bytes that are not UTF-8 rather than mapping them to U+FFFD, which could name another file.
bool wide(const std::string& utf8, std::wstring& out)
{
    out.clear();
    if (utf8.empty())
        return true;
    const int length = ::MultiByteToWideChar(
        CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0)
        return false;
    out.assign(static_cast<std::size_t>(length), L'\0');
    return ::MultiByteToWideChar(
               CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), length)
        == length;
}
} // namespace
#endif

bool renameWithoutReplacing(const std::string& from, const std::string& to)
{
#if defined(_WIN32)
    (void)takeRefusal();
    std::wstring wideFrom;
    std::wstring wideTo;
    if (!wide(from, wideFrom) || !wide(to, wideTo))
        return false;
    // Without MOVEFILE_REPLACE_EXISTING the call fails when the target exists.
    return ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), 0) != 0;
#elif defined(__APPLE__)
    if (takeRefusal())
        errno = ENOTSUP;
    else if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0)
        return true;
    if (errno == ENOTSUP)
        return detail::renameByLinking(from.c_str(), to.c_str());
    return false;
#else
    if (takeRefusal())
        errno = EINVAL;
    else if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL: the file system does not know the flag. A plain rename would replace, so link instead.
    if (errno == EINVAL || errno == ENOSYS)
        return detail::renameByLinking(from.c_str(), to.c_str());
    return false;
#endif
}

} // namespace kalvisto
