#include "surface_compare.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace blendgrid {
namespace {

// Holds a surface locked for direct pixel access while in scope.
class PixelAccess {
 public:
  explicit PixelAccess(SDL_Surface* surface) : surface_(surface) {
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) {
      throw std::runtime_error(std::string("cannot lock a surface: ") + SDL_GetError());
    }
  }
  ~PixelAccess() {
    if (SDL_MUSTLOCK(surface_)) {
      SDL_UnlockSurface(surface_);
    }
  }
  PixelAccess(const PixelAccess&) = delete;
  PixelAccess& operator=(const PixelAccess&) = delete;

 private:
  SDL_Surface* surface_;
};

const Uint32* rowOf(const SDL_Surface* surface, int y) {
  return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                         y * surface->pitch);
}

Rgba decode(Uint32 value, const SDL_PixelFormat* format) {
  Rgba c{};
  SDL_GetRGBA(value, format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

int channelDistance(std::uint8_t p, std::uint8_t q) { return std::abs(int{p} - int{q}); }

int largestChannelDistance(const Rgba& p, const Rgba& q) {
  return std::max({channelDistance(p.r, q.r), channelDistance(p.g, q.g), channelDistance(p.b, q.b),
                   channelDistance(p.a, q.a)});
}

}  // namespace

Rgba pixelAt(const SDL_Surface* surface, int x, int y) {
  return decode(rowOf(surface, y)[x], surface->format);
}

SurfaceDifference compareSurfaces(SDL_Surface* first, SDL_Surface* second) {
  if (first->format->BytesPerPixel != 4 || second->format->BytesPerPixel != 4) {
    throw std::invalid_argument("only 32-bit surfaces can be compared");
  }
  if (first->w != second->w || first->h != second->h) {
    throw std::invalid_argument("surfaces of different sizes cannot be compared");
  }
  PixelAccess firstAccess(first);
  PixelAccess secondAccess(second);
  SurfaceDifference difference;
  for (int y = 0; y < first->h; ++y) {
    const Uint32* firstRow = rowOf(first, y);
    const Uint32* secondRow = rowOf(second, y);
    for (int x = 0; x < first->w; ++x) {
      const Rgba p = decode(firstRow[x], first->format);
      const Rgba q = decode(secondRow[x], second->format);
      if (p == q) {
        continue;
      }
      ++difference.differingPixels;
      difference.maxChannelDifference =
          std::max(difference.maxChannelDifference, largestChannelDistance(p, q));
      if (!difference.firstDifference) {
        difference.firstDifference = PixelPair{x, y, p, q};
      }
    }
  }
  return difference;
}

}  // namespace blendgrid
