// The comparison measured: for each pair of twin cells (same colour and
// alpha, one RGBA and one ABGR), what the drawing libraries make of the two
// channel orders, and how far the composite is from ideal straight alpha.
// Printed as a readable table or as one JSON document.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pattern.h"
#include "surface_compare.h"

namespace blendgrid {

struct TwinPair {
  std::size_t rgba, abgr;  // rows of kCells
};

// Pairs each RGBA row of the cell table with the ABGR row of the same colour
// and alpha, in table order.
constexpr std::array<TwinPair, kCells.size() / 2> twinPairsOf(
    const std::array<Cell, kCells.size()>& cells) {
  std::array<TwinPair, kCells.size() / 2> pairs{};
  std::size_t count = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    for (std::size_t j = 0; j < cells.size(); ++j) {
      const Cell& p = cells[i];
      const Cell& q = cells[j];
      if (p.layout == ChannelLayout::RGBA && q.layout == ChannelLayout::ABGR && p.r == q.r &&
          p.g == q.g && p.b == q.b && p.a == q.a) {
        if (count < pairs.size()) {
          pairs[count] = TwinPair{i, j};
        }
        ++count;
      }
    }
  }
  // In a constant expression the throw stops the build.
  return count == pairs.size() ? pairs : throw "every RGBA cell needs exactly one ABGR twin";
}

constexpr auto kTwinPairs = twinPairsOf(kCells);

// Ideal straight-alpha compositing of one channel, rounded to the nearest
// level: colour * alpha / 255 + backdrop * (255 - alpha) / 255.
constexpr int idealChannel(int colour, int backdrop, int alpha) {
  return (colour * alpha + backdrop * (255 - alpha) + 127) / 255;
}

enum class SdlImplementation { Classic, Sdl2Based };

struct LibraryVersions {
  std::string sdlLinked;  // SDL_Linked_Version
  SdlImplementation implementation = SdlImplementation::Classic;
  std::string sdlLibrary;   // the file SDL was loaded from, when known
  std::string sdl2;         // the SDL 2 underneath an SDL2-based one, when known
  std::string sdlGfxBuilt;  // SDL_gfx headers this program was built with
};

// Call with SDL initialised.
LibraryVersions detectLibraryVersions();

// One point of a twin's composite against the ideal value there.
struct IdealCheck {
  std::string backdropName;  // "white stripe" or "black gap"
  int x, y;                  // on the composite
  Rgba backdrop;             // the backdrop's pixel there
  Rgba ideal;
  Rgba rgba, abgr;  // what each twin's composite holds there
};

struct PairReport {
  Cell rgba, abgr;
  int compositeX, compositeY;  // where both twins were blitted
  SurfaceDifference cellSurfaces;
  SurfaceDifference composites;
  std::vector<IdealCheck> ideal;

  bool identical() const { return cellSurfaces.identical() && composites.identical(); }
};

struct Report {
  LibraryVersions libraries;
  std::vector<PairReport> pairs;

  int identicalPairs() const;
  int largestDifference() const;      // between twins, over all pairs
  int largestIdealDeviation() const;  // over every ideal check
};

// Measures every twin pair. backdrop is the striped backdrop alone, in the
// screen's format; each twin is composited onto a fresh copy of it. Throws
// std::runtime_error if a surface cannot be made.
std::vector<PairReport> measureTwinPairs(SDL_Surface* backdrop);

// A copy of surface in its own format. Throws std::runtime_error on failure.
SurfacePtr copySurface(SDL_Surface* surface);

// 0 when every pair is identical, 1 otherwise.
int exitStatusFor(const Report& report);

std::string toText(const Report& report);
nlohmann::ordered_json toJson(const Report& report);

}  // namespace blendgrid
