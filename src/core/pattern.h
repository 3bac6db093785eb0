// The comparison pattern: a striped backdrop and a 4 x 4 grid of quarter discs,
// drawn by SDL_gfx into off-screen surfaces of two channel orders and blitted
// by SDL onto the screen surface. The program computes no pixel itself.
//
// Precondition for everything that draws on the screen: the 400 x 400, 32-bit
// video mode is set and black (video.h). Nothing is presented; the caller
// flips the screen when it is ready. Every failure throws Error.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/formats.h"
#include "core/surface.h"

namespace blendgrid {

constexpr int kScreenWidth = 400;
constexpr int kScreenHeight = 400;
constexpr int kScreenDepth = 32;

// The window's four colours. The sweep draws every one of them too.
enum class Colour { Red, Green, Blue, White };

struct ColourInfo {
  Colour colour;
  const char* name;
  std::uint8_t r, g, b;
};

// In the order of the enumeration, so that a colour indexes its own row.
constexpr auto kColours = tableOf<ColourInfo>({
    {Colour::Red, "red", 255, 0, 0},
    {Colour::Green, "green", 0, 255, 0},
    {Colour::Blue, "blue", 0, 0, 255},
    {Colour::White, "white", 255, 255, 255},
});

static_assert(rowsFollowTheirEnumeration(kColours, &ColourInfo::colour),
              "kColours must follow the order of Colour");

constexpr const ColourInfo& colourInfo(Colour colour) {
  return kColours[static_cast<std::size_t>(colour)];
}
constexpr const char* colourName(Colour colour) { return colourInfo(colour).name; }

struct Cell {
  ChannelOrder order;
  Colour colour;
  std::uint8_t alpha;
  Sint16 x, y;  // top-left corner of the cell surface on the screen
};

constexpr int kCellSurfaceSize = 200;
constexpr Sint16 kDiscRadius = 100;

// Drawing order matters: a disc's edge reaches into the next positions to the
// right and below, and whatever is drawn later is composited over it.
constexpr std::array<Cell, 16> kCells{{
    {ChannelOrder::RGBA, Colour::Red, 255, 0, 0},
    {ChannelOrder::RGBA, Colour::Green, 255, 0, 100},
    {ChannelOrder::RGBA, Colour::Blue, 255, 100, 0},
    {ChannelOrder::RGBA, Colour::White, 255, 100, 100},
    {ChannelOrder::ABGR, Colour::Red, 255, 200, 0},
    {ChannelOrder::ABGR, Colour::Green, 255, 200, 100},
    {ChannelOrder::ABGR, Colour::Blue, 255, 300, 0},
    {ChannelOrder::ABGR, Colour::White, 255, 300, 100},
    {ChannelOrder::RGBA, Colour::Red, 200, 0, 200},
    {ChannelOrder::RGBA, Colour::Green, 200, 0, 300},
    {ChannelOrder::RGBA, Colour::Blue, 200, 100, 200},
    {ChannelOrder::RGBA, Colour::White, 200, 100, 300},
    {ChannelOrder::ABGR, Colour::Red, 200, 200, 200},
    {ChannelOrder::ABGR, Colour::Green, 200, 200, 300},
    {ChannelOrder::ABGR, Colour::Blue, 200, 300, 200},
    {ChannelOrder::ABGR, Colour::White, 200, 300, 300},
}};

// Twenty opaque white stripes, 11 rows each, every 20 rows from the top; the
// rows between them keep the screen's black.
void drawStripedBackdrop();

// The same stripes drawn into target, of the screen's size, as on the screen.
void drawStripedBackdrop(SDL_Surface* target);

// The stripes: one every kStripeSpacing rows from the top, kStripeHeight + 1
// rows high (the box's corners are inclusive), of kStripeColour, opaque.
constexpr int kStripeSpacing = 20;
constexpr int kStripeHeight = 10;
constexpr ColourInfo kStripeColour = colourInfo(Colour::White);

// Whether row y of the backdrop lies on a white stripe.
constexpr bool onStripe(int y) { return y % kStripeSpacing <= kStripeHeight; }

// The striped backdrop alone, drawn on the screen and copied off it: what
// every cell is composited onto when it is measured.
SurfacePtr drawnBackdrop();

// A fresh 200 x 200 surface of the cell's order with the cell's quarter disc
// drawn into it.
SurfacePtr drawCellSurface(const Cell& cell);

// Composites a drawn cell surface onto target with its top-left corner at the
// cell's position; the blit clips at the target's edges.
void blitCell(SDL_Surface* cellSurface, const Cell& cell, SDL_Surface* target);

// drawCellSurface, then blitCell onto the screen.
void drawCell(const Cell& cell);

// The whole image: the backdrop, then every cell in table order. What cannot
// be drawn is skipped and the rest is still drawn; then the first failure is
// thrown, so that the caller decides whether a partial image is of use.
void drawComparisonPattern();

}  // namespace blendgrid
