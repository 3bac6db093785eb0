// The reports as text for a terminal: the twin table, and the sweep's
// summary in under sixty lines. For people: scripts read the JSON.
#pragma once

#include <string>

#include "sweep.h"
#include "twin_pairs.h"

namespace blendgrid {

std::string toText(const TwinReport& report);
std::string toText(const SweepReport& report);

}  // namespace blendgrid
