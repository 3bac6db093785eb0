// A comparison of this run with a stored one as one JSON document for
// scripts: the two runs' libraries and machines, the summary by destination
// and order, and one entry for each case that is not equal, with its key as
// the run's own JSON names it, its kind and both runs' values.
#pragma once

#include <optional>
#include <string>

#include "runs/json_document.h"
#include "runs/run_comparison.h"

namespace blendgrid {

// The document written to out as it is made, each case's line handed on in
// its turn: the comparison of two full sweeps, of hundreds of megabytes,
// never lies in memory whole. stored names the stored run's file; thisFile
// the file this run was read from, if it was (blendgrid-report --run), as
// this.file.
void writeJson(const RunComparison& comparison, const std::string& stored,
               const std::optional<std::string>& thisFile, TextStream& out);

}  // namespace blendgrid
