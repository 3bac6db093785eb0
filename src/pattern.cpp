#include "pattern.h"

#include <SDL_gfxPrimitives.h>

#include <cstdio>
#include <memory>

namespace blendgrid {
namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

constexpr int kStripeSpacing = 20;
constexpr int kStripeHeight = 10;  // corners are inclusive: 11 rows are filled

SurfacePtr createCellSurface(ChannelLayout layout) {
  const ChannelMasks m = masksOf(layout);
  // A new surface is all zero: fully transparent black, so only the disc
  // itself changes the screen when the surface is blitted.
  return SurfacePtr(
      SDL_CreateRGBSurface(0, kCellSurfaceSize, kCellSurfaceSize, kScreenDepth, m.r, m.g, m.b, m.a),
      &SDL_FreeSurface);
}

}  // namespace

void drawStripedBackdrop() {
  for (int y = 0; y < kScreenHeight; y += kStripeSpacing) {
    // The box reaches one column past the screen; SDL_gfx clips it.
    boxRGBA(SDL_GetVideoSurface(), 0, static_cast<Sint16>(y), kScreenWidth,
            static_cast<Sint16>(y + kStripeHeight), 255, 255, 255, 255);
  }
}

bool drawCell(const Cell& cell) {
  SurfacePtr surface = createCellSurface(cell.layout);
  if (!surface) {
    std::fprintf(stderr, "blendgrid: cannot create the cell surface at (%d, %d): %s\n", cell.x,
                 cell.y, SDL_GetError());
    return false;
  }
  // Centred on the surface's top-left pixel, so only the quarter disc inside
  // the surface lands on it.
  filledEllipseRGBA(surface.get(), 0, 0, kDiscRadius, kDiscRadius, cell.r, cell.g, cell.b, cell.a);
  // Only the position is read; the blit clips at the screen's edges and
  // writes the clipped size back.
  SDL_Rect destination{cell.x, cell.y, 0, 0};
  SDL_UpperBlit(surface.get(), nullptr, SDL_GetVideoSurface(), &destination);
  return true;
}

void drawComparisonPattern() {
  drawStripedBackdrop();
  for (const Cell& cell : kCells) {
    drawCell(cell);
  }
}

}  // namespace blendgrid
