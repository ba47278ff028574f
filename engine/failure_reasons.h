// The lines the engine writes after a batch's failure blocks: why renames failed, told to the user once per
// reason (a medium that is read-only or full, an access refused, a name too long, a file system that cannot
// rename at all), and which files the plan kept in place and why. A missing file or a taken name needs no
// failure line: the failure blocks show the paths, and the paths say it.
#pragma once

#include "engine/batch_plan.h"
#include "engine/batch_rename.h"
#include "engine/file_system.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalvisto {

// Whether path lies on a phone's storage mounted through MTP, by the mount table (the text of
// /proc/self/mountinfo) that holds the mount path lies on: the mount's type or source names MTP, or the path
// is one of the desktop's MTP folders.
[[nodiscard]] bool onPhoneStorage(std::string_view mountInfo, std::string_view path);

// The failed renames of one batch, counted by reason, and the lines that tell the user.
class FailureTally {
public:
    // A failed rename whose new path is path, by the reason its outcome gave (RenameOutcome).
    void count(FailureReason reason, std::string_view path);
    [[nodiscard]] std::uint64_t count(FailureReason reason) const
    {
        return counts_[static_cast<std::size_t>(reason)];
    }
    // One line per reason met, in a fixed order, each with its count, e.g.
    // "*** 12 renommages ont échoué : le support est en lecture seule." Nothing when no reason was met.
    void writeTo(MessageLog& log) const;

private:
    std::array<std::uint64_t, 6> counts_ {};
    std::string cannotRenamePath_; // the first path of that reason: the line differs on a phone
};

// The lines that tell, one per reason, how many of the entries before end the plan left in place (each
// starting with "*** "), e.g. "*** 3 fichiers gardent leur nom : le nouveau nom IMG_0005.tif est déjà pris."
// None when there are none.
[[nodiscard]] std::vector<std::string> keptNameLines(const BatchPlan& plan, std::uint64_t end = UINT64_MAX);

} // namespace kalvisto
