// The reports as text for a terminal: the twin table, and the sweep's
// summary in under eighty lines. For people: scripts read the JSON.
#pragma once

#include <cstddef>
#include <string>

#include "measure/sweep.h"
#include "measure/twin_pairs.h"

namespace blendgrid {

std::string toText(const TwinReport& report);

// text broken between words into lines that end by column width, the first
// starting at column firstColumn and each after it at column indent, after
// that many spaces.
std::string wrapped(const std::string& text, std::size_t width, std::size_t indent,
                    std::size_t firstColumn = 0);
// The sweep's summary, 82 lines on the classic SDL and 84 on the SDL2-based
// one (x86-64); detailed, with the tables of each destination, order by
// order, as well: about 45 lines more a destination.
std::string toText(const SweepReport& report, bool detailed = false);

}  // namespace blendgrid
