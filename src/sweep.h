// The sweep: every 32-bit channel order with an 8-bit alpha channel, each of
// the window's four colours and every alpha from 0 to 255, 4096 cases. Each
// case is a fresh cell surface drawn as the window draws one, composited
// alone onto the backdrop at (0, 0), and measured at the sample points
// against ideal straight alpha and, for every order but RGBA, against the
// RGBA composite of the same colour and alpha. Plain data; report_text.h and
// report_json.h present it.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "composite.h"
#include "library_versions.h"
#include "pattern.h"
#include "surface_compare.h"

namespace blendgrid {

constexpr int kAlphaLevels = 256;
constexpr std::size_t kCasesPerOrder = kColours.size() * kAlphaLevels;
constexpr std::size_t kSweepCases = kChannelLayouts.size() * kCasesPerOrder;

// Every other order is measured against the RGBA composite, so RGBA comes
// first.
static_assert(kChannelLayouts[0].layout == ChannelLayout::RGBA, "RGBA must be measured first");

// One sample point of a case's composite against the ideal there.
struct PointCheck : IdealPoint {
  Rgba value;
};

struct SweepCase {
  ChannelLayout order = ChannelLayout::RGBA;
  std::size_t colour = 0;  // row of kColours
  int alpha = 0;
  Rgba cell{};  // the cell surface's stored value at the white-stripe point, decoded
  std::array<PointCheck, kSamplePoints.size()> points{};
  std::optional<SurfaceDifference> versusRgba;  // none for RGBA itself

  bool differsFromRgba() const { return versusRgba && !versusRgba->identical(); }
};

// The cases are kept order by order, each order colour by colour, each
// colour alpha by alpha.
constexpr std::size_t caseIndex(ChannelLayout order, std::size_t colour, int alpha) {
  return static_cast<std::size_t>(order) * kCasesPerOrder + colour * kAlphaLevels +
         static_cast<std::size_t>(alpha);
}

struct SweepReport {
  LibraryVersions libraries;
  std::vector<SweepCase> cases;  // kSweepCases of them, at caseIndex
};

// Measures every case. backdrop is the striped backdrop alone, in the
// screen's format. Only the disc's corner of each composite is made and
// compared: nothing else of it can change. Throws std::runtime_error if a
// surface cannot be made.
std::vector<SweepCase> measureSweep(SDL_Surface* backdrop);

struct AlphaRange {
  int first, last;  // both included
  bool operator==(const AlphaRange& o) const { return first == o.first && last == o.last; }
};

// The runs of alphas that are marked, in rising order.
std::vector<AlphaRange> alphaRanges(const std::array<bool, kAlphaLevels>& marked);

struct OrderSummary {
  ChannelLayout order = ChannelLayout::RGBA;
  int differingCases = 0;  // of kCasesPerOrder, against RGBA
  int largestDifference = 0;
  std::vector<AlphaRange> differingAlphas;  // alphas at which any colour differs
  int largestDeviation = 0;                 // from ideal, over every point of every case
  std::size_t worstCase = 0;                // the first case where it occurs
  std::size_t worstPoint = 0;               // and its point
};

struct SweepSummary {
  std::vector<OrderSummary> orders;  // in the order of kChannelLayouts
  int differingCases = 0;            // over all orders
  int largestDifference = 0;
  int largestDeviation = 0;
};

// cases as measureSweep gives them.
SweepSummary summarize(const std::vector<SweepCase>& cases);

// 0 when every order matches RGBA in every case, 1 otherwise.
int exitStatusFor(const SweepSummary& summary);

}  // namespace blendgrid
