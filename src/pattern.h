// The comparison pattern: a striped backdrop and a 4 x 4 grid of quarter discs,
// drawn by SDL_gfx into off-screen surfaces of two channel orders and blitted
// by SDL onto the screen surface. The program computes no pixel itself.
//
// Precondition for everything here: a 400 x 400, 32-bit video mode is set.
// Nothing is presented; the caller flips the screen when it is ready.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>

namespace blendgrid {

constexpr int kScreenWidth = 400;
constexpr int kScreenHeight = 400;
constexpr int kScreenDepth = 32;

// Channel order of a cell surface, named most significant byte first.
enum class ChannelLayout { RGBA, ABGR };

struct ChannelMasks {
  Uint32 r, g, b, a;
};

constexpr ChannelMasks masksOf(ChannelLayout layout) {
  return layout == ChannelLayout::RGBA
             ? ChannelMasks{0xff000000u, 0x00ff0000u, 0x0000ff00u, 0x000000ffu}
             : ChannelMasks{0x000000ffu, 0x0000ff00u, 0x00ff0000u, 0xff000000u};
}

struct Cell {
  ChannelLayout layout;
  std::uint8_t r, g, b, a;
  Sint16 x, y;  // top-left corner of the cell surface on the screen
};

constexpr int kCellSurfaceSize = 200;
constexpr Sint16 kDiscRadius = 100;

// Drawing order matters: a disc's edge reaches into the next positions to the
// right and below, and whatever is drawn later is composited over it.
constexpr std::array<Cell, 16> kCells{{
    {ChannelLayout::RGBA, 255, 0, 0, 255, 0, 0},
    {ChannelLayout::RGBA, 0, 255, 0, 255, 0, 100},
    {ChannelLayout::RGBA, 0, 0, 255, 255, 100, 0},
    {ChannelLayout::RGBA, 255, 255, 255, 255, 100, 100},
    {ChannelLayout::ABGR, 255, 0, 0, 255, 200, 0},
    {ChannelLayout::ABGR, 0, 255, 0, 255, 200, 100},
    {ChannelLayout::ABGR, 0, 0, 255, 255, 300, 0},
    {ChannelLayout::ABGR, 255, 255, 255, 255, 300, 100},
    {ChannelLayout::RGBA, 255, 0, 0, 200, 0, 200},
    {ChannelLayout::RGBA, 0, 255, 0, 200, 0, 300},
    {ChannelLayout::RGBA, 0, 0, 255, 200, 100, 200},
    {ChannelLayout::RGBA, 255, 255, 255, 200, 100, 300},
    {ChannelLayout::ABGR, 255, 0, 0, 200, 200, 200},
    {ChannelLayout::ABGR, 0, 255, 0, 200, 200, 300},
    {ChannelLayout::ABGR, 0, 0, 255, 200, 300, 200},
    {ChannelLayout::ABGR, 255, 255, 255, 200, 300, 300},
}};

// Twenty opaque white stripes, 11 rows each, every 20 rows from the top; the
// rows between them keep the black of a new video mode.
void drawStripedBackdrop();

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// A fresh 200 x 200 surface of the cell's layout with the cell's quarter disc
// drawn into it. Null, after one line on standard error, if the surface could
// not be created.
SurfacePtr drawCellSurface(const Cell& cell);

// Composites a drawn cell surface onto target with its top-left corner at the
// cell's position; the blit clips at the target's edges.
void blitCell(SDL_Surface* cellSurface, const Cell& cell, SDL_Surface* target);

// drawCellSurface, then blitCell onto the screen. Returns false if the
// surface could not be created.
bool drawCell(const Cell& cell);

// The whole image: the backdrop, then every cell in table order. A cell whose
// surface cannot be created is skipped; the rest is still drawn.
void drawComparisonPattern();

}  // namespace blendgrid
