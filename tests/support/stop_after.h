// A batch progress that stops phase one once a given number of entries has gone through, as a user pressing
// "Interrompre" would.
#pragma once

#include "engine/batch_rename.h"

#include <cstdint>

namespace kalvisto::testing {

class StopAfter final : public BatchProgress {
public:
    // every: how often the batch reports; 1 stops it after exactly entries.
    explicit StopAfter(std::uint64_t entries, std::uint64_t every = kProgressStep)
        : entries_(entries)
        , every_(every)
    {
    }
    bool carryOn(BatchPhase phase, std::uint64_t done, std::uint64_t) override
    {
        return phase == BatchPhase::Two || done < entries_;
    }
    std::uint64_t reportEvery() const override { return every_; }

private:
    std::uint64_t entries_;
    std::uint64_t every_;
};

} // namespace kalvisto::testing
