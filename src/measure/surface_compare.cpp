#include "surface_compare.h"

#include <algorithm>
#include <cstdlib>

#include "error.h"

namespace blendgrid {
namespace {

bool sameEncoding(const SDL_PixelFormat* p, const SDL_PixelFormat* q) {
  return p->Rmask == q->Rmask && p->Gmask == q->Gmask && p->Bmask == q->Bmask &&
         p->Amask == q->Amask;
}

}  // namespace

SurfaceDifference compareSurfaces(SDL_Surface* first, SDL_Surface* second) {
  if (first->format->BytesPerPixel != 4 || second->format->BytesPerPixel != 4) {
    throw Error("only 32-bit surfaces can be compared");
  }
  if (first->w != second->w || first->h != second->h) {
    throw Error("surfaces of different sizes cannot be compared");
  }
  SurfaceLock firstLock(first);
  SurfaceLock secondLock(second);
  // Two values stored the same way are the same colour: no need to decode.
  const bool sameStorage = sameEncoding(first->format, second->format);
  Decoder decodeFirst(first->format);
  Decoder decodeSecond(second->format);
  SurfaceDifference difference;
  for (int y = 0; y < first->h; ++y) {
    const Uint32* firstRow = storedRow32(first, y);
    const Uint32* secondRow = storedRow32(second, y);
    for (int x = 0; x < first->w; ++x) {
      if (sameStorage && firstRow[x] == secondRow[x]) {
        continue;
      }
      const Rgba p = decodeFirst(firstRow[x]);
      const Rgba q = decodeSecond(secondRow[x]);
      if (p == q) {
        continue;
      }
      ++difference.differingPixels;
      difference.maxChannelDifference =
          std::max(difference.maxChannelDifference,
                   std::abs(largestDifference(p, q, Channels::ColourAndAlpha)));
      if (!difference.firstDifference) {
        difference.firstDifference = PixelPair{x, y, p, q};
      }
    }
  }
  return difference;
}

}  // namespace blendgrid
