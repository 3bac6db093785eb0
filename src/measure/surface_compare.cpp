#include "measure/surface_compare.h"

#include <algorithm>
#include <cstring>

#include "core/error.h"

namespace blendgrid {
namespace {

// Two values stored the same way are the same colour, and need no decoding:
// the same masks in the same number of bytes, and either no palette or the
// same colours in both.
bool samePalette(const SDL_Palette* p, const SDL_Palette* q) {
  if (p == nullptr || q == nullptr) return p == q;
  // The counts are compared first, since std::equal takes the length from p and would run past a
  // shorter q.
  return p->ncolors == q->ncolors &&
         std::equal(p->colors, p->colors + p->ncolors, q->colors, sameColour);
}

// The largest difference in any channel, in size.
int largestDistance(const Rgba& c, const Rgba& d) {
  // Takes ints, so the subtraction cannot wrap as it would in Uint8: 10 and 250 give 240.
  const auto distance = [](int p, int q) { return p > q ? p - q : q - p; };
  return std::max(std::max(distance(c.r, d.r), distance(c.g, d.g)),
                  std::max(distance(c.b, d.b), distance(c.a, d.a)));
}

// Where the run of pixels from x, whose values are v in the row at p and
// w in the row at q, ends, at most at width: eight bytes of each at a time
// where pixels fill them, as two to eight copies of the value.
template <int kFirstBytes, int kSecondBytes>
int runEnd(const Uint8* p, const Uint8* q, int x, int width, Uint32 v, Uint32 w) {
  if constexpr (kFirstBytes == kSecondBytes && 8 % kFirstBytes == 0) {
    constexpr int kPixels = 8 / kFirstBytes;
    Uint64 vs = 0;
    Uint64 ws = 0;
    for (int i = 0; i < kPixels; ++i) {
      vs = vs << (8 * kFirstBytes) | v;
      ws = ws << (8 * kFirstBytes) | w;
    }
    for (; x + kPixels <= width; x += kPixels) {
      Uint64 a;
      Uint64 b;
      std::memcpy(&a, p + x * kFirstBytes, 8);
      std::memcpy(&b, q + x * kSecondBytes, 8);
      if (a != vs || b != ws) break;
    }
  }
  while (x < width && loadValue<kFirstBytes>(p + x * kFirstBytes) == v &&
         loadValue<kSecondBytes>(q + x * kSecondBytes) == w) {
    ++x;
  }
  return x;
}

template <int kFirstBytes, int kSecondBytes>
SurfaceDifference compareRows(SDL_Surface* first, SDL_Surface* second, const SDL_Rect& region) {
  const bool sameStorage = sameEncoding(first->format, second->format);
  Decoder decodeFirst(first->format);
  Decoder decodeSecond(second->format);
  SurfaceDifference difference;
  difference.storedAlike = sameStorage;
  // Counted here rather than in difference, which the pixels' bytes might
  // alias for all the compiler knows.
  long differing = 0;
  int largest = 0;
  // The last pair of values decoded, and whether they differ: composites
  // hold long runs of one pair, which need decoding once, and are counted
  // a run at a time.
  bool decodedAny = false;
  Uint32 lastFirst = 0;
  Uint32 lastSecond = 0;
  bool lastDiffers = false;
  for (int y = region.y; y < region.y + region.h; ++y) {
    const Uint8* p = pixelAddress(first, region.x, y);
    const Uint8* q = pixelAddress(second, region.x, y);
    // A row stored alike holds alike colours.
    if (sameStorage && std::memcmp(p, q, std::size_t{region.w} * kFirstBytes) == 0) continue;
    difference.storedAlike = false;
    for (int x = 0; x < region.w;) {
      const Uint32 v = loadValue<kFirstBytes>(p + x * kFirstBytes);
      const Uint32 w = loadValue<kSecondBytes>(q + x * kSecondBytes);
      const int end = runEnd<kFirstBytes, kSecondBytes>(p, q, x + 1, region.w, v, w);
      if (!sameStorage || v != w) {
        if (v != lastFirst || w != lastSecond || !decodedAny) {
          decodedAny = true;
          lastFirst = v;
          lastSecond = w;
          const Rgba& c = decodeFirst(v);
          const Rgba& d = decodeSecond(w);
          lastDiffers = c != d;
          if (lastDiffers) {
            largest = std::max(largest, largestDistance(c, d));
            if (!difference.firstDifference) {
              difference.firstDifference = PixelPair{region.x + x, y, c, d};
            }
          }
        }
        differing += lastDiffers ? end - x : 0;
      }
      x = end;
    }
  }
  difference.differingPixels = differing;
  difference.maxChannelDifference = largest;
  return difference;
}

// Second half of the choice of widths: the first is already a template argument, and the second is
// settled here, so each combination gets its own loop.
template <int kFirstBytes>
SurfaceDifference compareRowsOf(SDL_Surface* first, SDL_Surface* second, const SDL_Rect& region) {
  return withPixelWidth(second->format->BytesPerPixel, [&](auto width) {
    return compareRows<kFirstBytes, decltype(width)::value>(first, second, region);
  });
}

template <int kBytes>
AlphaChange compareAlphaRows(SDL_Surface* before, SDL_Surface* after, const SDL_Rect& region) {
  // One format serves both surfaces, which holds because compareAlpha has checked that width and
  // alpha mask agree.
  const SDL_PixelFormat* format = before->format;
  AlphaChange change;
  for (int y = region.y; y < region.y + region.h; ++y) {
    const Uint8* p = pixelAddress(before, region.x, y);
    const Uint8* q = pixelAddress(after, region.x, y);
    if (std::memcmp(p, q, std::size_t{region.w} * kBytes) == 0) continue;
    for (int x = region.x; x < region.x + region.w; ++x, p += kBytes, q += kBytes) {
      // With mask 0xFF000000 and shift 24, 0x80112233 gives 128. The value is not scaled to 8
      // bits, so a 4-bit channel gives 0 to 15; a mask of 0 gives 0 on both sides, hence no
      // change.
      const int was = static_cast<int>((loadValue<kBytes>(p) & format->Amask) >> format->Ashift);
      const int is = static_cast<int>((loadValue<kBytes>(q) & format->Amask) >> format->Ashift);
      // A row may differ in colour alone; such pixels are passed over.
      if (was == is) continue;
      ++change.changedPixels;
      if (!change.first) change.first = AlphaChange::Pixel{x, y, was, is};
    }
  }
  return change;
}

}  // namespace

// Two values stored the same way are the same colour, and need no decoding.
bool sameEncoding(const SDL_PixelFormat* p, const SDL_PixelFormat* q) {
  return p->BytesPerPixel == q->BytesPerPixel && p->Rmask == q->Rmask && p->Gmask == q->Gmask &&
         p->Bmask == q->Bmask && p->Amask == q->Amask && samePalette(p->palette, q->palette);
}

SurfaceDifference compareSurfaces(SDL_Surface* first, SDL_Surface* second) {
  return compareSurfaces(
      first, second, SDL_Rect{0, 0, static_cast<Uint16>(first->w), static_cast<Uint16>(first->h)});
}

SurfaceDifference compareSurfaces(SDL_Surface* first, SDL_Surface* second, const SDL_Rect& region) {
  if (first->w != second->w || first->h != second->h) {
    throw Error("surfaces of different sizes cannot be compared");
  }
  // The sums are made in int, so they cannot wrap. On a width of 100, x of 10 with w of 90 passes
  // and w of 91 throws.
  if (region.x < 0 || region.y < 0 || region.x + region.w > first->w ||
      region.y + region.h > first->h) {
    throw Error("the region to compare lies off the surfaces");
  }
  // Taken after the checks, so a refused call locks nothing, and held until the return, since the
  // row loops read through raw pixel pointers.
  SurfaceLock firstLock(first);
  SurfaceLock secondLock(second);
  return withPixelWidth(first->format->BytesPerPixel, [&](auto width) {
    return compareRowsOf<decltype(width)::value>(first, second, region);
  });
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
  return withPixelWidth(format->BytesPerPixel, [&](auto width) {
    // Must be a compile-time constant for if constexpr to drop the alpha loop for widths 1 and 3,
    // which report the alpha as kept.
    constexpr int kBytes = decltype(width)::value;
    // No alpha channel fits in one byte or three.
    if constexpr (kBytes == 2 || kBytes == 4) {
      return compareAlphaRows<kBytes>(before, after, region);
    } else {
      return AlphaChange{};
    }
  });
}

}  // namespace blendgrid
