// The reports as text for a terminal: the twin table, and the sweep's
// summary in under sixty lines. For people: scripts read the JSON.
#pragma once

#include <string>

#include "sweep.h"
#include "twin_pairs.h"

namespace blendgrid {

std::string toText(const TwinReport& report);
// The sweep's summary in about seventy lines; detailed, with the tables of
// each destination, order by order, as well.
std::string toText(const SweepReport& report, bool detailed = false);

}  // namespace blendgrid
