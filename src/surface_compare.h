// Pixel-by-pixel comparison of two 32-bit surfaces of the same size. Each
// pixel is decoded through its own surface's format, so surfaces of different
// channel orders compare by what they hold, not by how they store it.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace blendgrid {

struct Rgba {
  std::uint8_t r, g, b, a;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Rgba& o) const { return !(*this == o); }
};

// The pixel at (x, y), decoded through the surface's format. A format
// without an alpha mask decodes as opaque (a = 255).
Rgba pixelAt(const SDL_Surface* surface, int x, int y);

// Pixels decoded to r, g, b, a, row after row: plain data for a picture.
struct PixelGrid {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;

  const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The part of surface inside region, whose corner lies on the surface,
// clipped to the surface and decoded.
PixelGrid gridOf(const SDL_Surface* surface, const SDL_Rect& region);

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

// Throws std::invalid_argument unless both surfaces are 32-bit and of the
// same size. Reads every pixel once.
SurfaceDifference compareSurfaces(SDL_Surface* first, SDL_Surface* second);

}  // namespace blendgrid
