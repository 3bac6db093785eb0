// Pixel-by-pixel comparison of two surfaces of the same size, of any depth.
// Each pixel is decoded through its own surface's format (pixels.h), so
// surfaces of different channel orders or depths compare by what they hold,
// not by how they store it.
#pragma once

#include <SDL.h>

#include <optional>

#include "core/pixels.h"

namespace blendgrid {

struct PixelPair {
  int x, y;
  Rgba first, second;
};

struct SurfaceDifference {
  long differingPixels = 0;
  int maxChannelDifference = 0;              // over r, g, b and a, 0 to 255
  std::optional<PixelPair> firstDifference;  // in row order, top row first
  // Every pixel stored byte for byte alike, in formats alike: whatever is
  // made of the one surface's pixels is made of the other's too.
  bool storedAlike = false;

  bool identical() const { return differingPixels == 0; }
};

// Whether two formats store a colour alike: the same masks in the same
// number of bytes, and no palette or the same colours in both. A value
// means the same colour in either.
bool sameEncoding(const SDL_PixelFormat* p, const SDL_PixelFormat* q);

// Throws Error unless both surfaces are of the same size. Reads every pixel
// once.
SurfaceDifference compareSurfaces(SDL_Surface* first, SDL_Surface* second);

// The same over region alone, which lies on both; pixels are named by their
// place on the surfaces.
SurfaceDifference compareSurfaces(SDL_Surface* first, SDL_Surface* second, const SDL_Rect& region);

// What became of the alpha channel of a surface with one: the pixels whose
// alpha after differs from before, over region, and the first of them.
struct AlphaChange {
  long changedPixels = 0;
  struct Pixel {
    int x, y;
    int before, after;
  };
  std::optional<Pixel> first;  // in row order, top row first

  bool kept() const { return changedPixels == 0; }
};

// Throws Error unless both surfaces are of the same size and format.
AlphaChange compareAlpha(SDL_Surface* before, SDL_Surface* after, const SDL_Rect& region);

}  // namespace blendgrid
