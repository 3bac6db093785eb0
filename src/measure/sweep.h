// The sweep: every case of the case space (case_space.h), 4096 of them. Each
// case is a fresh cell surface drawn as the window draws one, composited
// alone onto the backdrop at (0, 0), and measured at the sample points
// against ideal straight alpha and, for every order but the reference
// (RGBA), against the reference composite of the same colour and alpha.
// Plain data; report_text.h, report_json.h and pictures.h present it.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "case_space.h"
#include "composite.h"
#include "library_versions.h"
#include "pixels.h"
#include "surface_compare.h"

namespace blendgrid {

// The reference is measured first, so that the other orders can be compared
// with it.
static_assert(kChannelOrders[0].order == kReferenceOrder, "RGBA must be measured first");

// One sample point of a case's composite against the ideal there.
struct PointCheck : IdealPoint {
  Rgba value;
};

struct SweepCase {
  CaseKey key;
  Rgba cellPixel{};  // the cell surface at the white-stripe point, decoded
  std::array<PointCheck, kSamplePoints.size()> points{};
  std::optional<SurfaceDifference> versusRgba;  // none for RGBA itself

  bool differsFromRgba() const { return versusRgba && !versusRgba->identical(); }
};

struct SweepReport {
  LibraryVersions libraries;
  std::vector<SweepCase> cases;  // kCaseCount of them, at caseIndex
};

// Measures every case. backdrop is the striped backdrop alone, in the
// screen's format. Only the disc's corner of each composite is made and
// compared: nothing else of it can change. Throws Error if a surface cannot
// be made or drawn.
std::vector<SweepCase> measureSweep(const SDL_Surface* backdrop);

// Measures one of parts shares of the cases: those of every parts-th case of
// the reference order, from the part-th on, with every order of the same
// colour and alpha. Hands each case to record as it is measured.
void measureSweepPart(const SDL_Surface* backdrop, std::size_t part, std::size_t parts,
                      const std::function<void(const SweepCase&)>& record);

struct AlphaRange {
  int first, last;  // both included
  bool operator==(const AlphaRange& o) const { return first == o.first && last == o.last; }
};

// The runs of alphas that are marked, in rising order.
std::vector<AlphaRange> alphaRanges(const std::array<bool, kAlphaLevels>& marked);

struct OrderSummary {
  ChannelOrder order = ChannelOrder::RGBA;
  int differingCases = 0;  // of kCasesPerOrder, against RGBA
  int largestDifference = 0;
  std::vector<AlphaRange> differingAlphas;  // alphas at which any colour differs
  int largestDeviation = 0;                 // from ideal, over every point of every case
  std::size_t worstCase = 0;                // the first case where it occurs
  std::size_t worstPoint = 0;               // and its point
};

struct SweepSummary {
  std::vector<OrderSummary> orders;  // in the order of kChannelOrders
  int differingCases = 0;            // over all orders
  int largestDifference = 0;
  int largestDeviation = 0;
};

// cases as measureSweep gives them.
SweepSummary summarize(const std::vector<SweepCase>& cases);

// 0 when every order matches RGBA in every case, 1 otherwise.
int exitStatusFor(const SweepSummary& summary);

}  // namespace blendgrid
