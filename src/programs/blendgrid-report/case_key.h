// A case named on the command line, by its values in the notation of the
// run's JSON: "pair,N" for a twin pair; for the sweep and its blit
// families DESTINATION[,CONVERSION],FAMILY,SOURCE,COLOUR[,ALPHA], as in
// "XRGB8888,per-pixel,ARGB,red,185" or "RGB565,display format,colour-key,
// RGB565,red". The destination is the format that this SDL gives it, so it
// is known only once the destinations are probed; a per-pixel case as made
// is the sweep's own, of the source's order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "measure/blit_families.h"
#include "measure/case_space.h"
#include "measure/destinations.h"

namespace blendgrid::cli {

struct NamedCase {
  RunKind kind = RunKind::Sweep;  // TwinPairs, Sweep or Families
  std::size_t pair = 0;           // of kTwinPairs
  std::string destination;        // as the run names it
  FamilyKey key;                  // its destination not yet known
};

// The whole of text as a case, but for its destination's name; false with
// the reason in problem.
bool parseNamedCase(const std::string& text, NamedCase& named, std::string& problem);

// The destination that the case names among those probed, measured; its
// row set in named.key. Throws Error, naming the destinations there are,
// if none is, or if a display format is asked onto one that is no screen.
const DestinationRecord& destinationOf(NamedCase& named,
                                       const std::vector<DestinationRecord>& destinations);

// The index of the case in its space: kSweepSpace's, or kFamilyCaseSpace's.
std::size_t indexOf(const NamedCase& named);

}  // namespace blendgrid::cli
