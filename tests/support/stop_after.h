// A batch progress that stops phase one once a given number of entries has gone through, as a user pressing
// "Interrompre" would.
#pragma once

#include "engine/batch_rename.h"

#include <cstdint>

namespace kalvisto::testing {

class StopAfter final : public BatchProgress {
public:
    explicit StopAfter(std::uint64_t entries)
        : entries_(entries)
    {
    }
    bool carryOn(BatchPhase phase, std::uint64_t done, std::uint64_t) override
    {
        return phase == BatchPhase::Two || done < entries_;
    }

private:
    std::uint64_t entries_;
};

} // namespace kalvisto::testing
