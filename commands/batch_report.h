// What the log and the journal say of a batch beyond its failure blocks: the line after a batch the user
// stopped, and the quoting of a name in the lines that tell which batch it is.
#pragma once

#include "engine/batch_rename.h"

#include <string>
#include <string_view>

namespace kalvisto {

// The line after a stopped batch: how many files took their new names, how many were given their names
// back, and how many the batch never came to, out of all of its entries.
[[nodiscard]] std::string interruptedLine(const BatchRun& run);

// name between French quotes: « name ».
[[nodiscard]] std::string quotedName(std::string_view name);

} // namespace kalvisto
