/*
 * Reads the pixels of SDL surfaces as 32-bit values, turns them into Rgba through each surface's
 * own format, and tallies where two surfaces disagree. compareSurfaces checks depth and size
 * first, then holds both surfaces locked for the whole walk, because rowOf hands out raw pointers
 * into their memory. pixelAt and gridOf take no lock and don't check the depth, so their caller
 * must pass a 32-bit surface whose pixels are readable as it stands.
 */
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
  // If this throws, the destructor doesn't run, so a lock that failed is not released; a
  // PixelAccess made earlier in the same scope still is.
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

// pitch counts bytes and may include padding, so the offset is added to a byte pointer before the
// cast to 32-bit values.
const Uint32* rowOf(const SDL_Surface* surface, int y) {
  return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                         y * surface->pitch);
}

Rgba decode(Uint32 value, const SDL_PixelFormat* format) {
  Rgba c{};
  SDL_GetRGBA(value, format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

// Decodes the pixels of one surface, remembering the last one: drawn surfaces
// hold long runs of one value, and SDL_GetRGBA is a call per pixel.
class Decoder {
 public:
  explicit Decoder(const SDL_PixelFormat* format) : format_(format) {}
  const Rgba& operator()(Uint32 value) {
    // valid_ keeps a first pixel of 0 from matching the initial lastValue_: without an alpha mask,
    // 0 decodes to (0, 0, 0, 255), not to the zeros in last_.
    if (!valid_ || value != lastValue_) {
      lastValue_ = value;
      last_ = decode(value, format_);
      valid_ = true;
    }
    return last_;
  }

 private:
  const SDL_PixelFormat* format_;
  bool valid_ = false;
  Uint32 lastValue_ = 0;
  Rgba last_{};
};

bool sameEncoding(const SDL_PixelFormat* p, const SDL_PixelFormat* q) {
  return p->Rmask == q->Rmask && p->Gmask == q->Gmask && p->Bmask == q->Bmask &&
         p->Amask == q->Amask;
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

PixelGrid gridOf(const SDL_Surface* surface, const SDL_Rect& region) {
  // Only the right and bottom edges are clipped: x = 350 and w = 100 on a surface 400 wide give
  // right = 400 and 50 columns. A region starting past an edge gives a negative span, which
  // becomes 0 below.
  const int right = std::min<int>(region.x + region.w, surface->w);
  const int bottom = std::min<int>(region.y + region.h, surface->h);
  PixelGrid grid;
  grid.width = std::max(0, right - region.x);
  grid.height = std::max(0, bottom - region.y);
  grid.pixels.reserve(static_cast<std::size_t>(grid.width) * grid.height);
  Decoder decodeValue(surface->format);
  for (int y = region.y; y < bottom; ++y) {
    const Uint32* row = rowOf(surface, y);
    for (int x = region.x; x < right; ++x) {
      grid.pixels.push_back(decodeValue(row[x]));
    }
  }
  return grid;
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
  // Two values stored the same way are the same colour: no need to decode.
  const bool sameStorage = sameEncoding(first->format, second->format);
  Decoder decodeFirst(first->format);
  Decoder decodeSecond(second->format);
  SurfaceDifference difference;
  for (int y = 0; y < first->h; ++y) {
    const Uint32* firstRow = rowOf(first, y);
    const Uint32* secondRow = rowOf(second, y);
    for (int x = 0; x < first->w; ++x) {
      // The shortcut needs equal masks: under different ones the same bits can mean different
      // colours.
      if (sameStorage && firstRow[x] == secondRow[x]) {
        continue;
      }
      const Rgba p = decodeFirst(firstRow[x]);
      const Rgba q = decodeSecond(secondRow[x]);
      // Unequal values can still decode alike, through another channel order or bits that no mask
      // covers; such pixels count as equal.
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
