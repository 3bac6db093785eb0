/*
 * Supplies the pieces for checking a blitted cell against ideal blending: expected colours
 * computed from the bare backdrop, differences from them, and composites holding one cell over a
 * region of that backdrop. A composite is allocated by compositeSurfaceFor, then compositeAlone
 * can refill and reuse it. A surface that cannot be created ends in std::runtime_error.
 */
#include "composite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace blendgrid {

Rgba idealOver(const Cell& cell, const Rgba& backdrop) {
  return Rgba{static_cast<std::uint8_t>(idealChannel(cell.r, backdrop.r, cell.a)),
              static_cast<std::uint8_t>(idealChannel(cell.g, backdrop.g, cell.a)),
              static_cast<std::uint8_t>(idealChannel(cell.b, backdrop.b, cell.a)), 255};
}

// Channels widen to int before subtracting, so the sign survives: 250 produced against 255 ideal
// gives -5.
std::array<int, 3> deviation(const Rgba& produced, const Rgba& ideal) {
  return {produced.r - ideal.r, produced.g - ideal.g, produced.b - ideal.b};
}

int largestDeviation(const Rgba& produced, const Rgba& ideal) {
  const auto d = deviation(produced, ideal);
  return std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2])});
}

// The backdrop must not hold the cell yet, because each pixel read here is blended as the colour
// beneath it.
std::array<IdealPoint, kSamplePoints.size()> idealPointsOf(const Cell& cell, int x, int y,
                                                           SDL_Surface* backdrop) {
  std::array<IdealPoint, kSamplePoints.size()> points{};
  for (std::size_t i = 0; i < kSamplePoints.size(); ++i) {
    const SamplePoint& point = kSamplePoints[i];
    const int px = x + point.dx;
    const int py = y + point.dy;
    const Rgba under = pixelAt(backdrop, px, py);
    points[i] = IdealPoint{point.backdropName, px, py, under, idealOver(cell, under)};
  }
  return points;
}

SurfacePtr drawnCellSurface(const Cell& cell) {
  SurfacePtr surface = drawCellSurface(cell);
  if (!surface) {
    throw std::runtime_error("cannot create a cell surface");
  }
  return surface;
}

SurfacePtr copySurface(SDL_Surface* surface) {
  SurfacePtr copy(SDL_ConvertSurface(surface, surface->format, SDL_SWSURFACE), &SDL_FreeSurface);
  if (!copy) {
    throw std::runtime_error(std::string("cannot copy a surface: ") + SDL_GetError());
  }
  return copy;
}

// Depth and masks come from the backdrop so that compositeAlone can copy pixels as raw bytes.
SurfacePtr compositeSurfaceFor(SDL_Surface* backdrop, const SDL_Rect& region) {
  const SDL_PixelFormat* f = backdrop->format;
  SurfacePtr composite(SDL_CreateRGBSurface(SDL_SWSURFACE, region.w, region.h, f->BitsPerPixel,
                                            f->Rmask, f->Gmask, f->Bmask, f->Amask),
                       &SDL_FreeSurface);
  if (!composite) {
    throw std::runtime_error(std::string("cannot create a composite surface: ") + SDL_GetError());
  }
  return composite;
}

// The region must lie inside the backdrop and match the composite's size, as the row copy checks
// no bounds.
void compositeAlone(SDL_Surface* composite, SDL_Surface* cellSurface, Cell cell,
                    SDL_Surface* backdrop, const SDL_Rect& region) {
  // Row by row rather than through a blit: the formats are the same, and the
  // sweep refills its composites 4096 times.
  const auto* from = static_cast<const Uint8*>(backdrop->pixels) + region.y * backdrop->pitch +
                     region.x * backdrop->format->BytesPerPixel;
  auto* to = static_cast<Uint8*>(composite->pixels);
  const std::size_t rowBytes = std::size_t{region.w} * backdrop->format->BytesPerPixel;
  for (int y = 0; y < region.h; ++y) {
    // Each surface steps by its own pitch, since rows may be padded and the backdrop is usually
    // wider.
    std::memcpy(to + y * composite->pitch, from + y * backdrop->pitch, rowBytes);
  }
  // Moves the by-value cell into the composite's coordinates: x 300 in a region starting at 250
  // becomes 50.
  cell.x = static_cast<Sint16>(cell.x - region.x);
  cell.y = static_cast<Sint16>(cell.y - region.y);
  blitCell(cellSurface, cell, composite);
}

}  // namespace blendgrid
