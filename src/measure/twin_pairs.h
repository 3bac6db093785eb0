// The twin report's measurement: for each pair of twin cells (the same
// colour and alpha, one RGBA and one ABGR), what the drawing libraries make of
// the two channel orders, and how far each composite is from ideal straight
// alpha. Plain data; report_text.h and report_json.h present it.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <vector>

#include "core/pattern.h"
#include "core/pixels.h"
#include "measure/case_space.h"
#include "measure/checksums.h"
#include "measure/composite.h"
#include "measure/library_versions.h"
#include "measure/surface_compare.h"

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
      if (p.order == ChannelOrder::RGBA && q.order == ChannelOrder::ABGR && p.colour == q.colour &&
          p.alpha == q.alpha) {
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

// The twin report's cases: its pairs, numbered from 1, each with two
// composites, RGBA's and ABGR's. A pair's colour and alpha follow from its
// number.
int twinAlphaOf(std::size_t pair);
inline constexpr std::array<Axis, 1> kTwinAxes{{
    {"pair", "pairs", kTwinPairs.size(), AxisValues::Number, nullptr, 1},
}};
inline constexpr CaseSpace kTwinSpace{
    RunKind::TwinPairs, "twin pairs", "pairs", kTwinAxes.data(), kTwinAxes.size(), 2, 0,
    twinAlphaOf};

// The RGBA cell of a pair, by its index.
constexpr const Cell& twinCellOf(std::size_t pair) { return kCells[kTwinPairs[pair].rgba]; }

// One sample point of both twins' composites against the ideal there.
struct IdealCheck : IdealPoint {
  Rgba rgba, abgr;  // what each twin's composite holds there
};

struct PairReport {
  Cell rgba, abgr;
  int compositeX, compositeY;  // where both twins were blitted
  SurfaceDifference cellSurfaces;
  SurfaceDifference composites;
  std::vector<IdealCheck> ideal;
  // Each twin's composite over the disc's corner at the composite's place,
  // as far as it lies on the screen: what a picture of the pair shows.
  PixelGrid rgbaDisc, abgrDisc;
  Checksums rgbaChecksums, abgrChecksums;  // of each twin's whole cell and composite

  bool identical() const { return cellSurfaces.identical() && composites.identical(); }
};

struct TwinReport {
  LibraryVersions libraries;
  std::vector<PairReport> pairs;

  int identicalPairs() const;
  int largestDifference() const;      // between twins, over all pairs
  int largestIdealDeviation() const;  // over every ideal check
};

// Measures every twin pair. backdrop is the striped backdrop alone, in the
// screen's format; each twin is composited onto a fresh copy of it. Throws
// Error if a surface cannot be made or drawn.
std::vector<PairReport> measureTwinPairs(SDL_Surface* backdrop);

// 0 when every pair is identical, 1 otherwise.
int exitStatusFor(const TwinReport& report);

}  // namespace blendgrid
