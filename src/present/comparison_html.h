// A comparison of this run with a stored one as a page (html.h): both runs
// named with their libraries and machines; the cases of each kind, in all
// and row by row, the rows that differ first; for every kind of
// difference its first cases with both runs' values at the sample points;
// and the pictures of the comparison beside the tables they show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "present/html.h"
#include "runs/run_comparison.h"

namespace blendgrid {

// stored names the stored run's file; thisFile the file this run was read
// from, if it was. pictures: the comparison's, then its blit families'
// where it holds them.
std::string htmlPage(const RunComparison& comparison, const std::string& stored,
                     const std::optional<std::string>& thisFile,
                     const std::vector<PageImage>& pictures);

}  // namespace blendgrid
