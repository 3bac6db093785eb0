// The reports as text for a terminal: the twin table, and the sweep's
// summary in about fifty lines.
#pragma once

#include <string>

#include "pattern.h"
#include "sweep.h"
#include "twin_pairs.h"

namespace blendgrid {

std::string toText(const TwinReport& report);
std::string toText(const SweepReport& report);

// How a case is named wherever one is named: "ARGB red alpha 200".
std::string caseName(ChannelLayout order, std::size_t colour, int alpha);

}  // namespace blendgrid
