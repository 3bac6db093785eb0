// Pictures of the differences, for a person to look at and attach to a bug
// report. The twins: each pair's RGBA and ABGR composites over the disc's
// corner, beside their difference, amplified. The sweep: every case as a
// stroke along alpha, its difference from RGBA and its deviation from ideal.
// Drawn from the measurements' plain data onto a surface with SDL_gfx, labels
// in its own 8 x 8 font; colour_scales.h holds the scales.
#pragma once

#include <SDL.h>

#include <cstddef>

#include "case_space.h"
#include "pixels.h"
#include "surface.h"
#include "sweep.h"
#include "twin_pairs.h"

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

// The stroke that shows a case: in the difference panel (orders other than
// RGBA), and in the deviation panel at one sample point.
PictureRect sweepDifferenceStroke(const CaseKey& key);
PictureRect sweepDeviationStroke(const CaseKey& key, std::size_t point);
PictureRect sweepPictureBounds();

// The picture's background, where nothing is drawn.
constexpr Rgba kPictureBackground{255, 255, 255, 255};

}  // namespace blendgrid
