// The order of the ways of the no-replace rename, the way each device needs, and the flush of the folders a
// batch changed. What each way asks of the system is in engine/file_system.h.
#include "rename_primitive.h"

#include <atomic>
#include <mutex>

namespace kalvisto {

namespace {
// Set by tests only; read once per rename, which costs nothing next to the system call.
std::atomic<std::uint64_t> atomicRefusals { 0 };
std::atomic<std::uint64_t> linkRefusals { 0 };
std::atomic<detail::ClaimWindowHook> claimHook { nullptr };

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

using detail::RenameStep;
using detail::RenameWay;
using detail::StepResult;

// Which way works on which device. A machine has a handful of devices, so a short list does; it is read only
// once some device needed more than the first way, so the common case never takes the lock.
struct DeviceWay {
    std::uint64_t device;
    RenameWay way;
};
std::mutex waysLock;
std::vector<DeviceWay> deviceWays;
std::atomic<bool> someDeviceNeedsAFallback { false };

RenameWay wayFor(std::uint64_t device)
{
    const std::lock_guard hold(waysLock);
    for (const auto& known : deviceWays) {
        if (known.device == device)
            return known.way;
    }
    return RenameWay::NoReplaceFlag;
}

void remember(std::uint64_t device, RenameWay way)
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

RenameOutcome outcomeOf(const RenameStep& step)
{
    if (step.result == StepResult::Done)
        return { true, FailureReason::Unreported, 0 };
    return detail::failedWith(step.systemError);
}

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

void setClaimWindowHook(ClaimWindowHook hook)
{
    claimHook.store(hook, std::memory_order_relaxed);
}

ClaimWindowHook claimWindowHook()
{
    return claimHook.load(std::memory_order_relaxed);
}

RenameOutcome renameByLinking(const char* from, const char* to)
{
    return outcomeOf(renameByLink(from, to));
}

RenameOutcome renameByClaiming(const char* from, const char* to)
{
    const FileStatus source = statusOf(from);
    if (!source.exists)
        return failedWith(source.systemError);
    if (source.folder)
        return failedWith(isFolderError());
    return outcomeOf(renameOverClaim(from, to));
}

RenameWay rememberedWay(const std::string& path)
{
    if constexpr (!kRenameHasFallbacks)
        return RenameWay::NoReplaceFlag;
    const FileStatus status = statusOf(path);
    if (!status.known)
        return RenameWay::NoReplaceFlag;
    return wayFor(status.identity.volume);
}

void forgetRememberedWays()
{
    const std::lock_guard hold(waysLock);
    deviceWays.clear();
    someDeviceNeedsAFallback.store(false, std::memory_order_relaxed);
}

} // namespace detail

RenameOutcome renameWithoutReplacing(const std::string& from, const std::string& to)
{
    const bool flagRefused = takeRefusal(atomicRefusals);
    const bool linkRefused = takeRefusal(linkRefusals);
    // A system whose own rename refuses a taken name everywhere has nothing to fall back on.
    if constexpr (!detail::kRenameHasFallbacks)
        return outcomeOf(detail::renameByFlag(from.c_str(), to.c_str()));

    // Where no device has needed anything else, the flag alone: one system call, no lookup.
    bool flagTried = false;
    if (!flagRefused && !someDeviceNeedsAFallback.load(std::memory_order_relaxed)) {
        const RenameStep step = detail::renameByFlag(from.c_str(), to.c_str());
        if (step.result != StepResult::NotOffered)
            return outcomeOf(step);
        flagTried = true;
    }

    const FileStatus source = statusOf(from);
    if (!source.exists)
        return detail::failedWith(source.systemError);
    if (source.folder) {
        if (flagTried || flagRefused)
            return detail::failedWith(detail::folderCannotMoveError());
        return outcomeOf(detail::renameByFlag(from.c_str(), to.c_str()));
    }

    // From the way remembered for the device on; should it fail as not offered after all (the device number
    // now stands for another file system), the ways before it are tried too.
    const std::uint64_t device = source.identity.volume;
    const RenameWay known = wayFor(device);
    const bool simulated = flagRefused || linkRefused;
    constexpr RenameWay kOrder[] = { RenameWay::NoReplaceFlag, RenameWay::Link, RenameWay::Claim };
    const auto start = static_cast<std::size_t>(known);
    std::uint32_t claimError = 0;
    for (std::size_t turn = 0; turn < std::size(kOrder); ++turn) {
        const RenameWay way = kOrder[(start + turn) % std::size(kOrder)];
        RenameStep step;
        switch (way) {
        case RenameWay::NoReplaceFlag:
            if (flagTried || flagRefused)
                continue;
            step = detail::renameByFlag(from.c_str(), to.c_str());
            break;
        case RenameWay::Link:
            if (linkRefused)
                continue;
            step = detail::renameByLink(from.c_str(), to.c_str());
            break;
        case RenameWay::Claim:
            step = detail::renameOverClaim(from.c_str(), to.c_str());
            claimError = step.systemError;
            break;
        }
        if (step.result == StepResult::NotOffered)
            continue;
        if (step.result == StepResult::Done && way != known && !simulated)
            remember(device, way);
        return outcomeOf(step);
    }
    // No way is offered: what the claim, the most permissive of them, met is what the file system said.
    return detail::failedWith(claimError);
}

void ChangedFolders::add(std::string_view from, std::string_view to)
{
    addFolderOf(to);
    addFolderOf(from);
}

void ChangedFolders::addFolderOf(std::string_view path)
{
    const std::string_view folder = kalvisto::folderOf(path);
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
    for (const auto& folder : folders_)
        (void)flushFolder(folder);
    folders_.clear();
}

} // namespace kalvisto
