/*
 * Moves single pixels between a surface's bytes and Rgba, and copies a clipped region out as plain
 * data. pixelAt and setPixel take no lock themselves, so their caller holds a SurfaceLock where
 * SDL needs one. gridOf takes its own for the whole loop.
 */
#include "core/pixels.h"

#include <algorithm>

#include "core/error.h"

namespace blendgrid {

SurfaceLock::SurfaceLock(SDL_Surface* surface) : surface_(surface) {
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) {
    // A throw here leaves no object, so the destructor does not unlock a surface that was never
    // locked.
    throw sdlError("cannot lock a surface");
  }
}

SurfaceLock::~SurfaceLock() {
  if (SDL_MUSTLOCK(surface_)) {
    SDL_UnlockSurface(surface_);
  }
}

Rgba pixelAt(const SDL_Surface* surface, int x, int y) {
  return decode(storedValue(surface, x, y), surface->format);
}

void setPixel(SDL_Surface* surface, int x, int y, const Rgba& c) {
  const Uint32 value = SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a);
  Uint8* p = pixelAddress(surface, x, y);
  withPixelWidth(surface->format->BytesPerPixel,
                 [p, value](auto width) { storeValue<decltype(width)::value>(p, value); });
}

PixelGrid gridOf(SDL_Surface* surface, const SDL_Rect& region) {
  // With x 90, w 20 and a surface 100 wide, right is 100 and the width 10. With x 120 the width
  // would be -20, so it becomes 0 and the loops add nothing.
  const int right = std::min<int>(region.x + region.w, surface->w);
  const int bottom = std::min<int>(region.y + region.h, surface->h);
  PixelGrid grid;
  grid.width = std::max(0, right - region.x);
  grid.height = std::max(0, bottom - region.y);
  grid.pixels.reserve(static_cast<std::size_t>(grid.width) * grid.height);
  SurfaceLock lock(surface);
  Decoder decodeValue(surface->format);
  for (int y = region.y; y < bottom; ++y) {
    for (int x = region.x; x < right; ++x) {
      grid.pixels.push_back(decodeValue(storedValue(surface, x, y)));
    }
  }
  return grid;
}

}  // namespace blendgrid
