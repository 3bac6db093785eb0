// The matrix of the platforms (runs/matrix.h) as a page: a row for each
// comparison and kind, the platforms with differences first, each row's
// counts by kind and a link to that comparison's own page beside it; then
// what turning the vector paths off did, and what emulation leaves open.
#pragma once

#include <string>

#include "runs/matrix.h"

namespace blendgrid {

// The name of a comparison's page, in the matrix page's directory:
// "sweep-i386-classic-vs-amd64-classic.html". A platform's name is
// lowercase letters and digits (run_setting.h), so the name is safe in a
// path and a link.
std::string comparisonPageName(RunKind kind, const MatrixRun& thisRun, const MatrixRun& storedRun);

std::string htmlPage(const Matrix& matrix);

}  // namespace blendgrid
