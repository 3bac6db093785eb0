#include "pattern.h"

#include <SDL_gfxPrimitives.h>

#include <cstdio>

namespace blendgrid {
namespace {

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

SurfacePtr drawCellSurface(const Cell& cell) {
  SurfacePtr surface = createCellSurface(cell.layout);
  if (!surface) {
    std::fprintf(stderr, "blendgrid: cannot create the cell surface at (%d, %d): %s\n", cell.x,
                 cell.y, SDL_GetError());
    return surface;
  }
  // Centred on the surface's top-left pixel, so only the quarter disc inside
  // the surface lands on it.
  filledEllipseRGBA(surface.get(), 0, 0, kDiscRadius, kDiscRadius, cell.r, cell.g, cell.b, cell.a);
  return surface;
}

void blitCell(SDL_Surface* cellSurface, const Cell& cell, SDL_Surface* target) {
  // Only the position is read; the blit clips at the target's edges and
  // writes the clipped size back.
  SDL_Rect destination{cell.x, cell.y, 0, 0};
  SDL_UpperBlit(cellSurface, nullptr, target, &destination);
}

bool drawCell(const Cell& cell) {
  SurfacePtr surface = drawCellSurface(cell);
  if (!surface) {
    return false;
  }
  blitCell(surface.get(), cell, SDL_GetVideoSurface());
  return true;
}

void drawComparisonPattern() {
  drawStripedBackdrop();
  for (const Cell& cell : kCells) {
    drawCell(cell);
  }
}

}  // namespace blendgrid
