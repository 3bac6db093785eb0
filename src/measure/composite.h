// One cell composited alone onto the striped backdrop, and what a composite
// is measured against: two sample points inside every quarter disc, one on a
// white stripe and one on a black gap, and ideal straight alpha there. The
// twin report and the sweep both measure with these.
#pragma once

#include <SDL.h>

#include <array>

#include "core/pattern.h"
#include "core/pixels.h"
#include "core/surface.h"

namespace blendgrid {

// Measured from the cell's corner: the stripes are 11 rows every 20, and
// every cell position starts on a stripe.
struct SamplePoint {
  const char* backdropName;
  int dx, dy;
};
constexpr std::array<SamplePoint, 2> kSamplePoints{
    {{"white stripe", 25, 25}, {"black gap", 25, 35}}};

// The quarter disc of radius 100 lies in the top-left 101 x 101 pixels of its
// cell surface; the rest of the surface is transparent, so this corner is all
// of a composite that a cell can change.
constexpr int kDiscCorner = kDiscRadius + 1;

// Ideal straight-alpha compositing of one channel, rounded to the nearest
// level: colour * alpha / 255 + backdrop * (255 - alpha) / 255.
constexpr int idealChannel(int colour, int backdrop, int alpha) {
  return (colour * alpha + backdrop * (255 - alpha) + 127) / 255;
}

// The cell's colour at its alpha over backdrop, ideally; opaque.
Rgba idealOver(const Cell& cell, const Rgba& backdrop);

// A sample point of a cell composited with its corner at (x, y): where it
// lies on the backdrop, what the backdrop holds there, read by the
// program's own convention (decodeReplicating, core/pixels.h), and the
// ideal there.
struct IdealPoint {
  const char* backdropName;
  int x, y;
  Rgba backdrop;
  Rgba ideal;
};
std::array<IdealPoint, kSamplePoints.size()> idealPointsOf(const Cell& cell, int x, int y,
                                                           const SDL_Surface* backdrop);

// A surface of the backdrop's size and format, to composite onto.
SurfacePtr compositeSurfaceFor(const SDL_Surface* backdrop);

// Fills composite, made by compositeSurfaceFor(backdrop), with backdrop,
// then blits cellSurface onto it as the window blits a cell, at the cell's
// position.
void compositeAlone(SDL_Surface* composite, SDL_Surface* cellSurface, const Cell& cell,
                    const SDL_Surface* backdrop);

// The disc's corner alone: refills the top-left kDiscCorner x kDiscCorner of
// composite, a surface of backdrop's size and format, from backdrop, then
// blits the same corner of source onto it at (0, 0); the rest of a cell
// surface is transparent, and the rest of composite stays as it is. Gives
// SDL's own outcome of the blit: 0, or what SDL_UpperBlit returned where it
// refused, with its message in SDL_GetError(). A refused blit is what a
// library does, and it is measured, not thrown.
int compositeCornerAsSdlDoes(SDL_Surface* composite, SDL_Surface* source,
                             const SDL_Surface* backdrop);

// Straight alpha of the pixel that a cell surface stores over the backdrop,
// ideally, then as the destination's format holds it by the program's own
// convention, whichever SDL is loaded (heldIn, core/pixels.h): a palette's
// nearest entry, the top bits of each level read back by repeating them.
// Opaque.
Rgba blendingIdeal(const Rgba& source, const Rgba& backdrop, const SDL_PixelFormat* destination);

}  // namespace blendgrid
