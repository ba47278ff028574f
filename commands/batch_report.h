// What the log says of a batch beyond its failure blocks: the line after a batch the user stopped.
#pragma once

#include "engine/batch_rename.h"

#include <string>

namespace kalvisto {

// The line after a stopped batch: how many files took their new names, how many were given their names
// back, and how many the batch never came to, out of all of its entries.
[[nodiscard]] std::string interruptedLine(const BatchRun& run);

} // namespace kalvisto
