/*
 * Puts one cell over the backdrop and works out the straight-alpha colours to hold the result
 * against. A composite can be reused: before blitting, both routes copy the backdrop back through
 * refill, over the whole surface or just the disc's corner, so that no earlier blit shows through.
 * One ideal starts from the cell's nominal colour, the other from a pixel as stored, and that one
 * ends in what the destination's format can hold.
 */
#include "measure/composite.h"

#include <cstring>

namespace blendgrid {

Rgba idealOver(const Cell& cell, const Rgba& backdrop) {
  const ColourInfo& c = colourInfo(cell.colour);
  return Rgba{static_cast<std::uint8_t>(idealChannel(c.r, backdrop.r, cell.alpha)),
              static_cast<std::uint8_t>(idealChannel(c.g, backdrop.g, cell.alpha)),
              static_cast<std::uint8_t>(idealChannel(c.b, backdrop.b, cell.alpha)), 255};
}

std::array<IdealPoint, kSamplePoints.size()> idealPointsOf(const Cell& cell, int x, int y,
                                                           const SDL_Surface* backdrop) {
  std::array<IdealPoint, kSamplePoints.size()> points{};
  for (std::size_t i = 0; i < kSamplePoints.size(); ++i) {
    const SamplePoint& point = kSamplePoints[i];
    // Both points must lie on the backdrop. For a cell at (0, 20) they fall on rows 45 and 55,
    // which are 5 and 15 rows into a period of 20: a stripe, then a gap.
    const int px = x + point.dx;
    const int py = y + point.dy;
    const Rgba under = decodeReplicating(storedValue(backdrop, px, py), backdrop->format);
    points[i] = IdealPoint{point.backdropName, px, py, under, idealOver(cell, under)};
  }
  return points;
}

SurfacePtr compositeSurfaceFor(const SDL_Surface* backdrop) {
  return makeSurfaceLike(backdrop, backdrop->w, backdrop->h, "a composite surface");
}

namespace {

// The part of backdrop inside region copied to the same place of composite.
void refill(SDL_Surface* composite, const SDL_Surface* backdrop, const SDL_Rect& region) {
  // Row by row rather than through a blit: the formats are the same, and the
  // sweep refills its composites tens of thousands of times.
  const std::size_t rowBytes = std::size_t{region.w} * backdrop->format->BytesPerPixel;
  for (int y = region.y; y < region.y + region.h; ++y) {
    std::memcpy(pixelAddress(composite, region.x, y), pixelAddress(backdrop, region.x, y),
                rowBytes);
  }
}

}  // namespace

void compositeAlone(SDL_Surface* composite, SDL_Surface* cellSurface, const Cell& cell,
                    const SDL_Surface* backdrop) {
  refill(composite, backdrop,
         SDL_Rect{0, 0, static_cast<Uint16>(backdrop->w), static_cast<Uint16>(backdrop->h)});
  blitCell(cellSurface, cell, composite);
}

int compositeCornerAsSdlDoes(SDL_Surface* composite, SDL_Surface* source,
                             const SDL_Surface* backdrop) {
  SDL_Rect corner{0, 0, kDiscCorner, kDiscCorner};
  refill(composite, backdrop, corner);
  // SDL reads only the position of this rectangle and writes the clipped area back into it.
  SDL_Rect at{0, 0, 0, 0};
  return SDL_UpperBlit(source, &corner, composite, &at);
}

Rgba blendingIdeal(const Rgba& source, const Rgba& backdrop, const SDL_PixelFormat* destination) {
  const Rgba over{static_cast<std::uint8_t>(idealChannel(source.r, backdrop.r, source.a)),
                  static_cast<std::uint8_t>(idealChannel(source.g, backdrop.g, source.a)),
                  static_cast<std::uint8_t>(idealChannel(source.b, backdrop.b, source.a)), 255};
  // Rounding to the format comes after blending: a red of 200 in 5 bits keeps 25, which reads back
  // as 206.
  return heldIn(over, destination);
}

}  // namespace blendgrid
