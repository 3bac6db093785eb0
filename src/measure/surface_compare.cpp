#include "measure/surface_compare.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/error.h"

namespace blendgrid {
namespace {

// Two values stored the same way are the same colour, and need no decoding:
// the same masks in the same number of bytes, and either no palette or the
// same colours in both.
bool samePalette(const SDL_Palette* p, const SDL_Palette* q) {
  if (p == nullptr || q == nullptr) return p == q;
  return p->ncolors == q->ncolors &&
         std::equal(p->colors, p->colors + p->ncolors, q->colors, sameColour);
}

bool sameEncoding(const SDL_PixelFormat* p, const SDL_PixelFormat* q) {
  return p->BytesPerPixel == q->BytesPerPixel && p->Rmask == q->Rmask && p->Gmask == q->Gmask &&
         p->Bmask == q->Bmask && p->Amask == q->Amask && samePalette(p->palette, q->palette);
}

const Uint8* rowOf(const SDL_Surface* surface, int y, int x, int bytes) {
  return static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bytes;
}

template <int kFirstBytes, int kSecondBytes>
SurfaceDifference compareRows(SDL_Surface* first, SDL_Surface* second, const SDL_Rect& region) {
  const bool sameStorage = sameEncoding(first->format, second->format);
  Decoder decodeFirst(first->format);
  Decoder decodeSecond(second->format);
  SurfaceDifference difference;
  for (int y = region.y; y < region.y + region.h; ++y) {
    const Uint8* p = rowOf(first, y, region.x, kFirstBytes);
    const Uint8* q = rowOf(second, y, region.x, kSecondBytes);
    // A row stored alike holds alike colours.
    if (sameStorage && std::memcmp(p, q, std::size_t{region.w} * kFirstBytes) == 0) continue;
    for (int x = region.x; x < region.x + region.w; ++x, p += kFirstBytes, q += kSecondBytes) {
      const Uint32 v = storedValueAt<kFirstBytes>(p);
      const Uint32 w = storedValueAt<kSecondBytes>(q);
      if (sameStorage && v == w) {
        continue;
      }
      const Rgba c = decodeFirst(v);
      const Rgba d = decodeSecond(w);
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

template <int kFirstBytes>
SurfaceDifference compareRowsOf(SDL_Surface* first, SDL_Surface* second, const SDL_Rect& region) {
  switch (second->format->BytesPerPixel) {
    case 1:
      return compareRows<kFirstBytes, 1>(first, second, region);
    case 2:
      return compareRows<kFirstBytes, 2>(first, second, region);
    case 3:
      return compareRows<kFirstBytes, 3>(first, second, region);
    default:
      return compareRows<kFirstBytes, 4>(first, second, region);
  }
}

template <int kBytes>
AlphaChange compareAlphaRows(SDL_Surface* before, SDL_Surface* after, const SDL_Rect& region) {
  const SDL_PixelFormat* format = before->format;
  AlphaChange change;
  for (int y = region.y; y < region.y + region.h; ++y) {
    const Uint8* p = rowOf(before, y, region.x, kBytes);
    const Uint8* q = rowOf(after, y, region.x, kBytes);
    if (std::memcmp(p, q, std::size_t{region.w} * kBytes) == 0) continue;
    for (int x = region.x; x < region.x + region.w; ++x, p += kBytes, q += kBytes) {
      const int was =
          static_cast<int>((storedValueAt<kBytes>(p) & format->Amask) >> format->Ashift);
      const int is = static_cast<int>((storedValueAt<kBytes>(q) & format->Amask) >> format->Ashift);
      if (was == is) continue;
      ++change.changedPixels;
      if (!change.first) change.first = AlphaChange::Pixel{x, y, was, is};
    }
  }
  return change;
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
  switch (first->format->BytesPerPixel) {
    case 1:
      return compareRowsOf<1>(first, second, region);
    case 2:
      return compareRowsOf<2>(first, second, region);
    case 3:
      return compareRowsOf<3>(first, second, region);
    default:
      return compareRowsOf<4>(first, second, region);
  }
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
  switch (format->BytesPerPixel) {
    case 2:
      return compareAlphaRows<2>(before, after, region);
    case 4:
      return compareAlphaRows<4>(before, after, region);
    default:  // no alpha channel fits in one byte or three
      return AlphaChange{};
  }
}

}  // namespace blendgrid
