// The sweep's floor: what blendgrid-report --sweep asks of the libraries,
// and nothing more. The destinations probed as the sweep probes them, the
// sources of the sweep's own cases and of every blit family drawn once and
// copied, flagged, converted and blitted for each case onto every
// destination in one process, in the sweep's order, and the comparison
// pattern drawn once as the report draws it; nothing read back, compared,
// hashed or written.
// blendgrid_sweep_floor [DESTINATION]: every destination, or the one (or
// two, where a screen and an off-screen surface share the name) named.
#include <cstdio>
#include <string>

#include "core/error.h"
#include "core/pattern.h"
#include "core/video.h"
#include "measure/destinations.h"
#include "measure/family_sweep.h"

int main(int argc, char** argv) {
  using namespace blendgrid;
  DestinationSelection chosen = everyDestination();
  if (argc > 1) {
    chosen = DestinationSelection{};
    bool known = false;
    for (std::size_t i = 0; i < kDestinationCount; ++i) {
      if (destinationName(i) == argv[1]) chosen[i] = known = true;
    }
    if (!known) {
      std::fprintf(stderr, "blendgrid_sweep_floor: unknown destination '%s'\n", argv[1]);
      return 2;
    }
  }
  try {
    const std::vector<DestinationRecord> destinations = probeDestinations(chosen);
    const HeadlessVideo video;
    const FamilySelection families = withTheSweep(everyFamilyAndSource());
    blitFamilyUnits(destinations, families, familyUnitsOf(families));
    drawComparisonPattern();
  } catch (const Error& e) {
    std::fprintf(stderr, "blendgrid_sweep_floor: %s\n", e.what());
    return 1;
  }
  return 0;
}
