#include "core/pixels.h"

#include <algorithm>
#include <cstdlib>

#include "core/error.h"

namespace blendgrid {

SurfaceLock::SurfaceLock(SDL_Surface* surface) : surface_(surface) {
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) {
    throw sdlError("cannot lock a surface");
  }
}

SurfaceLock::~SurfaceLock() {
  if (SDL_MUSTLOCK(surface_)) {
    SDL_UnlockSurface(surface_);
  }
}

Uint32 storedValue(const SDL_Surface* surface, int x, int y) {
  const int bytes = surface->format->BytesPerPixel;
  const Uint8* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bytes;
  switch (bytes) {
    case 1:
      return storedValueAt<1>(p);
    case 2:
      return storedValueAt<2>(p);
    case 3:
      return storedValueAt<3>(p);
    default:
      return storedValueAt<4>(p);
  }
}

Rgba pixelAt(const SDL_Surface* surface, int x, int y) {
  return decode(storedValue(surface, x, y), surface->format);
}

void setPixel(SDL_Surface* surface, int x, int y, const Rgba& c) {
  const Uint32 value = SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a);
  const int bytes = surface->format->BytesPerPixel;
  Uint8* p = static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * bytes;
  switch (bytes) {
    case 1:
      *p = static_cast<Uint8>(value);
      break;
    case 2:
      *reinterpret_cast<Uint16*>(p) = static_cast<Uint16>(value);
      break;
    case 3:
      for (int i = 0; i < 3; ++i) {
        const int shift = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 8 * (2 - i) : 8 * i;
        p[i] = static_cast<Uint8>(value >> shift);
      }
      break;
    default:
      *reinterpret_cast<Uint32*>(p) = value;
  }
}

PixelGrid gridOf(SDL_Surface* surface, const SDL_Rect& region) {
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
