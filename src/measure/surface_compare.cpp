#include "surface_compare.h"

#include <algorithm>
#include <cstdlib>

#include "error.h"

namespace blendgrid {
namespace {

// Two values stored the same way are the same colour, and need no decoding:
// the same masks in the same number of bytes, and no palette that could map
// one index to two colours.
bool sameEncoding(const SDL_PixelFormat* p, const SDL_PixelFormat* q) {
  return p->BytesPerPixel == q->BytesPerPixel && p->palette == nullptr && q->palette == nullptr &&
         p->Rmask == q->Rmask && p->Gmask == q->Gmask && p->Bmask == q->Bmask &&
         p->Amask == q->Amask;
}

// Reads stored values row by row: a 32-bit row as an array, any depth
// through storedValue. Which one is fixed at compile time, so that the
// comparison of two 32-bit surfaces, the one the sweep makes thousands of,
// stays a plain loop over arrays.
template <bool kWide>
class Rows {
 public:
  explicit Rows(const SDL_Surface* surface) : surface_(surface) {}
  void start(int y) {
    y_ = y;
    if constexpr (kWide) row_ = storedRow32(surface_, y);
  }
  Uint32 operator[](int x) const {
    if constexpr (kWide) {
      return row_[x];
    } else {
      return storedValue(surface_, x, y_);
    }
  }

 private:
  const SDL_Surface* surface_;
  const Uint32* row_ = nullptr;
  int y_ = 0;
};

template <bool kWide>
SurfaceDifference compareRows(SDL_Surface* first, SDL_Surface* second, const SDL_Rect& region) {
  const bool sameStorage = sameEncoding(first->format, second->format);
  Decoder decodeFirst(first->format);
  Decoder decodeSecond(second->format);
  Rows<kWide> firstRow(first);
  Rows<kWide> secondRow(second);
  SurfaceDifference difference;
  for (int y = region.y; y < region.y + region.h; ++y) {
    firstRow.start(y);
    secondRow.start(y);
    for (int x = region.x; x < region.x + region.w; ++x) {
      const Uint32 p = firstRow[x];
      const Uint32 q = secondRow[x];
      if (sameStorage && p == q) {
        continue;
      }
      const Rgba c = decodeFirst(p);
      const Rgba d = decodeSecond(q);
      if (c == d) {
        continue;
      }
      ++difference.differingPixels;
      difference.maxChannelDifference =
          std::max(difference.maxChannelDifference,
                   std::abs(largestDifference(c, d, Channels::ColourAndAlpha)));
      if (!difference.firstDifference) {
        difference.firstDifference = PixelPair{x, y, c, d};
      }
    }
  }
  return difference;
}

}  // namespace

SurfaceDifference compareSurfaces(SDL_Surface* first, SDL_Surface* second) {
  return compareSurfaces(
      first, second, SDL_Rect{0, 0, static_cast<Uint16>(first->w), static_cast<Uint16>(first->h)});
}

SurfaceDifference compareSurfaces(SDL_Surface* first, SDL_Surface* second, const SDL_Rect& region) {
  if (first->w != second->w || first->h != second->h) {
    throw Error("surfaces of different sizes cannot be compared");
  }
  if (region.x < 0 || region.y < 0 || region.x + region.w > first->w ||
      region.y + region.h > first->h) {
    throw Error("the region to compare lies off the surfaces");
  }
  SurfaceLock firstLock(first);
  SurfaceLock secondLock(second);
  const bool wide = first->format->BytesPerPixel == 4 && second->format->BytesPerPixel == 4;
  return wide ? compareRows<true>(first, second, region)
              : compareRows<false>(first, second, region);
}

AlphaChange compareAlpha(SDL_Surface* before, SDL_Surface* after, const SDL_Rect& region) {
  const SDL_PixelFormat* format = before->format;
  if (before->w != after->w || before->h != after->h ||
      format->BytesPerPixel != after->format->BytesPerPixel ||
      format->Amask != after->format->Amask) {
    throw Error("the alpha of surfaces of different sizes or formats cannot be compared");
  }
  SurfaceLock beforeLock(before);
  SurfaceLock afterLock(after);
  const auto alphaOf = [format](Uint32 value) {
    return static_cast<int>((value & format->Amask) >> format->Ashift);
  };
  AlphaChange change;
  for (int y = region.y; y < region.y + region.h; ++y) {
    for (int x = region.x; x < region.x + region.w; ++x) {
      const int was = alphaOf(storedValue(before, x, y));
      const int is = alphaOf(storedValue(after, x, y));
      if (was == is) continue;
      ++change.changedPixels;
      if (!change.first) change.first = AlphaChange::Pixel{x, y, was, is};
    }
  }
  return change;
}

}  // namespace blendgrid
