// The no-replace rename primitive on each platform and the two-phase batch.
#include "batch_rename.h"

#include <utility>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <cerrno>
#include <cstdio>
#include <unistd.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kalvisto {

namespace detail {

bool renameByLinking(const char* from, const char* to)
{
#if defined(_WIN32)
    (void)from;
    (void)to;
    return false;
#else
    // link() refuses a taken name and never follows into a folder, so the check and the claim of the
    // new name are one step.
    if (::link(from, to) != 0)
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
std::wstring wide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int length
        = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
    return out;
}
} // namespace
#endif

bool renameWithoutReplacing(const std::string& from, const std::string& to)
{
#if defined(_WIN32)
    // Without MOVEFILE_REPLACE_EXISTING the call fails when the target exists.
    return ::MoveFileExW(wide(from).c_str(), wide(to).c_str(), 0) != 0;
#elif defined(__APPLE__)
    if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0)
        return true;
    if (errno == ENOTSUP)
        return detail::renameByLinking(from.c_str(), to.c_str());
    return false;
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL: the file system does not know the flag. A plain rename would replace, so link instead.
    if (errno == EINVAL || errno == ENOSYS)
        return detail::renameByLinking(from.c_str(), to.c_str());
    return false;
#endif
}

namespace {

void appendBlock(MessageLog& log, std::string& line, const FailureBlock& block, const std::string& first,
    const std::string& second)
{
    log.appendLine(block.header);
    line.assign(block.firstLabel);
    line.append(first);
    log.appendLine(line);
    line.assign(block.secondLabel);
    line.append(second);
    log.appendLine(line);
}

} // namespace

BatchRun runBatch(const Batch& batch, MessageLog& log, const FailureBlock& phaseOne,
    const FailureBlock& phaseTwo, BatchProgress* progress, EntryOutcomes outcomes)
{
    BatchRun run;
    const std::uint64_t total = batch.size();
    BatchEntry entry;
    std::string line;
    // The entries whose phase one succeeded, as runs [first, end) of consecutive indexes: what a stop must
    // put back. A run per stretch of files, not an element per file, keeps it small over any range.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> moved;

    std::uint64_t reached = 0;
    for (; reached < total; ++reached) {
        if (progress && reached % kProgressStep == 0 && !progress->carryOn(BatchPhase::One, reached, total)) {
            run.interrupted = true;
            break;
        }
        batch.entryAt(reached, entry);
        if (renameWithoutReplacing(entry.current, entry.temporary)) {
            if (!moved.empty() && moved.back().second == reached)
                ++moved.back().second;
            else
                moved.emplace_back(reached, reached + 1);
        } else {
            appendBlock(log, line, phaseOne, entry.current, entry.temporary);
        }
    }

    if (run.interrupted) {
        // Undone in the reverse order of phase one, each current name is free again when its turn comes,
        // whatever chain of names phase one went through.
        std::uint64_t toRestore = 0;
        for (const auto& [first, end] : moved)
            toRestore += end - first;
        std::uint64_t done = 0;
        for (auto stretch = moved.rbegin(); stretch != moved.rend(); ++stretch) {
            for (std::uint64_t index = stretch->second; index-- > stretch->first; ++done) {
                if (progress && done % kProgressStep == 0)
                    (void)progress->carryOn(BatchPhase::Two, done, toRestore);
                batch.entryAt(index, entry);
                if (!renameWithoutReplacing(entry.temporary, entry.current))
                    appendBlock(log, line, phaseTwo, entry.temporary, entry.current);
            }
        }
        if (outcomes == EntryOutcomes::Keep)
            run.completed.assign(total, false);
        return run;
    }

    if (outcomes == EntryOutcomes::Keep)
        run.completed.assign(total, false);
    for (std::uint64_t index = 0; index < total; ++index) {
        if (progress && index % kProgressStep == 0)
            (void)progress->carryOn(BatchPhase::Two, index, total);
        batch.entryAt(index, entry);
        if (renameWithoutReplacing(entry.temporary, entry.final)) {
            if (outcomes == EntryOutcomes::Keep)
                run.completed[index] = true;
        } else {
            appendBlock(log, line, phaseTwo, entry.temporary, entry.final);
        }
    }

    run.attempted = total;
    return run;
}

} // namespace kalvisto
