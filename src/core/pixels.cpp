/*
 * Decodes surface pixels to r, g, b, a and writes them back, by two separate routes. pixelAt,
 * setPixel and gridOf go through the loaded SDL's own conversion, while decodeReplicating and
 * encodeTruncating work from the format's masks or palette alone. gridOf locks the surface itself;
 * pixelAt and setPixel do not, so their caller must hold a SurfaceLock where the surface needs
 * one.
 */
#include "core/pixels.h"

#include <algorithm>

#include "core/error.h"

namespace blendgrid {

SurfaceLock::SurfaceLock(SDL_Surface* surface) : surface_(surface) {
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) {
    throw sdlError("cannot lock a surface");
  }
}

// Repeats the constructor's test, so that an unlock answers a lock taken. When locking fails the
// constructor throws, and this never runs.
SurfaceLock::~SurfaceLock() {
  if (SDL_MUSTLOCK(surface_)) {
    SDL_UnlockSurface(surface_);
  }
}

namespace {

std::uint8_t levelOf(Uint32 value, Uint32 mask) {
  const ChannelField f = fieldOf(mask);
  return widenedLevel((value & mask) >> f.shift, f.width);
}

// A mask of 0 gives width 0 and yields 0, so an absent channel adds nothing. With mask 0xF800,
// level 239 becomes 239 >> 3 = 29, stored as 0xE800.
Uint32 bitsOf(std::uint8_t level, Uint32 mask) {
  const ChannelField f = fieldOf(mask);
  return narrowedBits(level, f.width) << f.shift & mask;
}

Uint32 nearestEntry(const SDL_Palette& palette, const Rgba& c) {
  Uint32 nearest = 0;
  // -1 means no entry measured yet. The strict comparison below keeps the first of equally near
  // entries, and an exact match ends the loop.
  long smallest = -1;
  for (int i = 0; i < palette.ncolors && smallest != 0; ++i) {
    const SDL_Color& e = palette.colors[i];
    const long dr = e.r - c.r, dg = e.g - c.g, db = e.b - c.b;
    const long distance = dr * dr + dg * dg + db * db;
    if (smallest < 0 || distance < smallest) {
      smallest = distance;
      nearest = static_cast<Uint32>(i);
    }
  }
  return nearest;
}

}  // namespace

Rgba decodeReplicating(Uint32 value, const SDL_PixelFormat* format) {
  if (const SDL_Palette* palette = format->palette) {
    if (value >= static_cast<Uint32>(palette->ncolors)) return Rgba{0, 0, 0, 255};
    const SDL_Color& e = palette->colors[value];
    return Rgba{e.r, e.g, e.b, 255};
  }
  return Rgba{levelOf(value, format->Rmask), levelOf(value, format->Gmask),
              levelOf(value, format->Bmask),
              format->Amask == 0 ? std::uint8_t{255} : levelOf(value, format->Amask)};
}

Uint32 encodeTruncating(const Rgba& c, const SDL_PixelFormat* format) {
  if (const SDL_Palette* palette = format->palette) return nearestEntry(*palette, c);
  return bitsOf(c.r, format->Rmask) | bitsOf(c.g, format->Gmask) | bitsOf(c.b, format->Bmask) |
         bitsOf(c.a, format->Amask);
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
  // Only the right and bottom edges are clipped, so the region's corner must not be negative: x =
  // 350, w = 100 on a surface 400 wide gives right = 400, width 50.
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
