// Pictures of two runs compared, for a comparison's page: a mark for each
// case in the colour of how the two runs compare (colour_scales.h), with a
// legend. The sweep: a strip along alpha for each colour, a row for each
// destination and order; the twin report: a box for each pair. The blit
// families: a square for each destination and conversion, family and
// source, in the colour of the first kind of difference among its cases.
// Drawn from the comparison's plain data with SDL_gfx.
#pragma once

#include "core/surface.h"
#include "runs/run_comparison.h"

namespace blendgrid {

// Throws Error if the picture cannot be made or drawn.
SurfacePtr drawComparisonPicture(const RunComparison& comparison);
// comparison's families, which it must hold.
SurfacePtr drawFamilyComparisonPicture(const RunComparison& families);

}  // namespace blendgrid
