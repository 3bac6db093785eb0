// Pictures of the differences, for a person to look at and attach to a bug
// report. The twins: each pair's RGBA and ABGR composites over the disc's
// corner, beside their difference, amplified. The sweep: a block for every
// destination measured, each case a stroke along alpha, of its difference
// from RGBA and of its blending error; the destinations not measured named,
// with why.
// Drawn from the measurements' plain data onto a surface with SDL_gfx, labels
// in its own 8 x 8 font; colour_scales.h holds the scales.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <vector>

#include "core/pixels.h"
#include "core/surface.h"
#include "measure/case_space.h"
#include "measure/destinations.h"
#include "measure/sweep.h"
#include "measure/twin_pairs.h"

namespace blendgrid {

// Throws Error if the picture cannot be made or drawn.
SurfacePtr drawTwinPicture(const TwinReport& report);
SurfacePtr drawSweepPicture(const SweepReport& report);

// Where things are, for whoever reads a picture back: a rectangle of pixels.
struct PictureRect {
  int x, y, w, h;
};

enum class TwinPanel { Rgba, Abgr, Difference };

// A pair's panel; its pixel (x, y) shows the disc corner's (x, y).
PictureRect twinPanel(std::size_t pair, TwinPanel panel);
PictureRect twinPictureBounds();

// The sweep picture's layout follows the destinations of its report: a block
// for each one measured, in their order, and a line for each of the others.
// The stroke that shows a case of a measured destination: in the difference
// panel (orders other than RGBA), and in the blending panel at one sample
// point. Throws Error for a case that the picture does not show.
PictureRect sweepDifferenceStroke(const std::vector<DestinationRecord>& destinations,
                                  const CaseKey& key);
PictureRect sweepBlendingStroke(const std::vector<DestinationRecord>& destinations,
                                const CaseKey& key, std::size_t point);
PictureRect sweepPictureBounds(const std::vector<DestinationRecord>& destinations);
// Where a case of the blit families is drawn, below the destinations' blocks:
// the pixel of its colour and alpha (4 alphas share one), or the square of
// its colour. Throws Error for a case that the picture has no row for: one
// of the reference source in a family without RLE, or one the report lacks.
PictureRect sweepFamilyCase(const SweepReport& report, const FamilyKey& key);

// The picture's background, where nothing is drawn.
constexpr Rgba kPictureBackground{255, 255, 255, 255};

}  // namespace blendgrid
