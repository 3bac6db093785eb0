// A comparison of this run with a stored one as text for a terminal: the
// two runs named, then each destination and order of the sweep (the twin
// report: each pair) that differs, by kind, with its first differing case
// and its values in both runs, and the cases of one run alone.
#pragma once

#include <optional>
#include <string>

#include "runs/run_comparison.h"

namespace blendgrid {

// A destination as a run gave it: "BGR888, 3 bytes a pixel, measured", or
// "not in the run".
std::string givenText(const std::optional<DestinationDigest>& destination);

// stored names the stored run's file; thisFile the file this run was read
// from, if it was (blendgrid-report --run).
std::string toText(const RunComparison& comparison, const std::string& stored,
                   const std::optional<std::string>& thisFile);

}  // namespace blendgrid
