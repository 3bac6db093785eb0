// The matrix of the platforms (runs/matrix.h) as one JSON document for
// scripts, holding what its text shows: each platform, how it ran and its
// comparisons, each with the cases of each kind, of the twin report and of
// the sweep; what turning the vector paths off did, with the functions SDL
// asked and the cases that differ with and without them; and the note on
// emulation. make compare keeps it as matrix.json.
#pragma once

#include <string>

#include "runs/matrix.h"

namespace blendgrid {

// Without a last newline.
std::string jsonText(const Matrix& matrix);

}  // namespace blendgrid
