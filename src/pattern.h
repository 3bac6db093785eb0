// The comparison pattern: a striped backdrop and a 4 x 4 grid of quarter discs,
// drawn by SDL_gfx into off-screen surfaces of two channel orders and blitted
// by SDL onto the screen surface. The program computes no pixel itself.
//
// Precondition for everything here: a 400 x 400, 32-bit video mode is set.
// Nothing is presented; the caller flips the screen when it is ready.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace blendgrid {

constexpr int kScreenWidth = 400;
constexpr int kScreenHeight = 400;
constexpr int kScreenDepth = 32;

// Channel order of a cell surface, named most significant byte first. The
// window uses RGBA and ABGR; the sweep measures every 32-bit order with an
// 8-bit alpha channel.
enum class ChannelLayout { RGBA, ABGR, ARGB, BGRA };

struct ChannelMasks {
  Uint32 r, g, b, a;
};

struct ChannelLayoutInfo {
  ChannelLayout layout;
  const char* name;
  ChannelMasks masks;  // as SDL_CreateRGBSurface takes them
};

// In the order of the enumeration, so a layout indexes its own row.
constexpr std::array<ChannelLayoutInfo, 4> kChannelLayouts{{
    {ChannelLayout::RGBA, "RGBA", {0xff000000u, 0x00ff0000u, 0x0000ff00u, 0x000000ffu}},
    {ChannelLayout::ABGR, "ABGR", {0x000000ffu, 0x0000ff00u, 0x00ff0000u, 0xff000000u}},
    {ChannelLayout::ARGB, "ARGB", {0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0xff000000u}},
    {ChannelLayout::BGRA, "BGRA", {0x0000ff00u, 0x00ff0000u, 0xff000000u, 0x000000ffu}},
}};

constexpr bool layoutsIndexTheirOwnRows() {
  for (std::size_t i = 0; i < kChannelLayouts.size(); ++i) {
    if (static_cast<std::size_t>(kChannelLayouts[i].layout) != i) return false;
  }
  return true;
}
static_assert(layoutsIndexTheirOwnRows(), "kChannelLayouts must follow the order of ChannelLayout");

constexpr const ChannelLayoutInfo& layoutInfo(ChannelLayout layout) {
  return kChannelLayouts[static_cast<std::size_t>(layout)];
}
constexpr ChannelMasks masksOf(ChannelLayout layout) { return layoutInfo(layout).masks; }
constexpr const char* layoutName(ChannelLayout layout) { return layoutInfo(layout).name; }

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

// The window's four colours, by name. Every cell is drawn in one of them.
struct NamedColour {
  const char* name;
  std::uint8_t r, g, b;
};
constexpr std::array<NamedColour, 4> kColours{{
    {"red", 255, 0, 0},
    {"green", 0, 255, 0},
    {"blue", 0, 0, 255},
    {"white", 255, 255, 255},
}};

// The row of r, g, b in kColours, or kColours.size() for another colour.
constexpr std::size_t colourIndexOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::size_t i = 0;
  while (i < kColours.size() && !(kColours[i].r == r && kColours[i].g == g && kColours[i].b == b)) {
    ++i;
  }
  return i;
}

constexpr const char* colourName(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::size_t i = colourIndexOf(r, g, b);
  return i < kColours.size() ? kColours[i].name : "other";
}

constexpr bool everyCellHasANamedColour() {
  for (const Cell& cell : kCells) {
    if (colourIndexOf(cell.r, cell.g, cell.b) == kColours.size()) return false;
  }
  return true;
}
static_assert(everyCellHasANamedColour(), "every cell must be drawn in one of kColours");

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
