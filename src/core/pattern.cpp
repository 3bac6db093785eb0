#include "core/pattern.h"

#include <SDL_gfxPrimitives.h>

#include <optional>
#include <string>

#include "core/error.h"

namespace blendgrid {
namespace {

std::string cellPlace(const Cell& cell) {
  return "(" + std::to_string(cell.x) + ", " + std::to_string(cell.y) + ")";
}

}  // namespace

void drawStripedBackdrop() { drawStripedBackdrop(SDL_GetVideoSurface()); }

void drawStripedBackdrop(SDL_Surface* target) {
  for (int y = 0; y < kScreenHeight; y += kStripeSpacing) {
    // The box reaches one column past the screen; SDL_gfx clips it.
    if (boxRGBA(target, 0, static_cast<Sint16>(y), kScreenWidth,
                static_cast<Sint16>(y + kStripeHeight), kStripeColour.r, kStripeColour.g,
                kStripeColour.b, 255) != 0) {
      throw sdlError("cannot draw the stripe at row " + std::to_string(y));
    }
  }
}

SurfacePtr drawnBackdrop() {
  drawStripedBackdrop();
  return copySurface(SDL_GetVideoSurface(), "the backdrop");
}

SurfacePtr drawCellSurface(const Cell& cell) {
  // A new surface is all zero: fully transparent black, so only the disc
  // itself changes the screen when the surface is blitted.
  SurfacePtr surface = makeSurface(cell.order, kCellSurfaceSize, kCellSurfaceSize,
                                   "the cell surface at " + cellPlace(cell));
  // Centred on the surface's top-left pixel, so only the quarter disc inside
  // the surface lands on it.
  const ColourInfo& c = colourInfo(cell.colour);
  if (filledEllipseRGBA(surface.get(), 0, 0, kDiscRadius, kDiscRadius, c.r, c.g, c.b, cell.alpha) !=
      0) {
    throw sdlError("cannot draw the disc of the cell at " + cellPlace(cell));
  }
  return surface;
}

void blitCell(SDL_Surface* cellSurface, const Cell& cell, SDL_Surface* target) {
  // Only the position is read; the blit clips at the target's edges and
  // writes the clipped size back.
  SDL_Rect destination{cell.x, cell.y, 0, 0};
  if (SDL_UpperBlit(cellSurface, nullptr, target, &destination) != 0) {
    throw sdlError("cannot blit the cell at " + cellPlace(cell));
  }
}

void drawCell(const Cell& cell) {
  SurfacePtr surface = drawCellSurface(cell);
  blitCell(surface.get(), cell, SDL_GetVideoSurface());
}

void drawComparisonPattern() {
  std::optional<Error> first;
  int failures = 0;
  const auto attempt = [&](auto&& draw) {
    try {
      draw();
    } catch (const Error& e) {
      if (!first) first = e;
      ++failures;
    }
  };
  attempt([] { drawStripedBackdrop(); });
  for (const Cell& cell : kCells) {
    attempt([&cell] { drawCell(cell); });
  }
  if (failures > 1) {
    throw Error(std::string(first->what()) + ", and " + std::to_string(failures - 1) +
                " more parts of the image");
  }
  if (first) throw *first;
}

}  // namespace blendgrid
