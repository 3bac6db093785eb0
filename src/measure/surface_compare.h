// Pixel-by-pixel comparison of two 32-bit surfaces of the same size. Each
// pixel is decoded through its own surface's format (pixels.h), so surfaces
// of different channel orders compare by what they hold, not by how they
// store it.
#pragma once

#include <SDL.h>

#include <optional>

#include "pixels.h"

namespace blendgrid {

struct PixelPair {
  int x, y;
  Rgba first, second;
};

struct SurfaceDifference {
  long differingPixels = 0;
  int maxChannelDifference = 0;              // over r, g, b and a, 0 to 255
  std::optional<PixelPair> firstDifference;  // in row order, top row first

  bool identical() const { return differingPixels == 0; }
};

// Throws Error unless both surfaces are 32-bit and of the same size. Reads
// every pixel once.
SurfaceDifference compareSurfaces(SDL_Surface* first, SDL_Surface* second);

}  // namespace blendgrid
