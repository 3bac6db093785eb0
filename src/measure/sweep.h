// The sweep: every case of the case space (case_space.h). Each cell, of a
// channel order, colour and alpha, is drawn once as the window draws one,
// and a copy of its disc's corner is blitted alone at (0, 0) onto a fresh
// copy of the backdrop of every destination measured (destinations.h): the
// per-pixel blit family's blits as made (family_sweep.h), which measure it
// beside the other families, each blit once. Each is measured at the
// sample points and, for every order but the reference (RGBA), against
// the reference composite on the same destination. Three errors are kept
// apart: the drawing error, of the cell that SDL_gfx stored against the
// colour and alpha asked for; the blending error, of the composite against
// that stored cell over the backdrop, ideally, as the destination holds it;
// and the overall error, of the composite against the colour asked for over
// the backdrop. Plain data; report_text.h, report_json.h and pictures.h
// present it.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/pixels.h"
#include "measure/case_space.h"
#include "measure/checksums.h"
#include "measure/composite.h"
#include "measure/destinations.h"
#include "measure/family_record.h"
#include "measure/library_versions.h"
#include "measure/surface_compare.h"

namespace blendgrid {

// The reference is measured first, so that the other orders can be compared
// with it.
static_assert(kChannelOrders[0].order == kReferenceOrder, "RGBA must be measured first");

// One sample point of a case's composite.
struct PointCheck : IdealPoint {  // ideal: the colour asked for over the backdrop
  Rgba value;                     // the composite, read back
  Rgba source;                    // the cell surface, as SDL_gfx stored it
  Rgba blendingIdeal;             // source over the backdrop, as the destination holds it
};

struct SweepCase {
  CaseKey key;
  Rgba cellPixel{};  // the cell surface at the white-stripe point, decoded
  std::array<PointCheck, kSamplePoints.size()> points{};
  std::optional<SurfaceDifference> versusRgba;  // none for RGBA itself
  std::optional<AlphaChange> destinationAlpha;  // only where the destination has alpha
  Checksums checksums;                          // of the cell's and the composite's disc corner

  bool differsFromRgba() const { return versusRgba && !versusRgba->identical(); }
  bool changedDestinationAlpha() const { return destinationAlpha && !destinationAlpha->kept(); }
};

// The colour and alpha asked for: opaque r,g,b of the case's colour, and its
// alpha.
Rgba requestedPixel(const CaseKey& key);

// The stored cell minus the pixel asked for, r,g,b,a. Where both alphas are
// 0 the pixel shows nothing whatever its colour, and only alpha counts.
std::array<int, 4> drawingErrors(const SweepCase& c);
// The one furthest off, signed.
int drawingError(const SweepCase& c);
// The composite minus its blending ideal, and minus the overall ideal, in
// the channel of r,g,b furthest off, signed.
int blendingError(const PointCheck& p);
int overallError(const PointCheck& p);

struct SweepReport {
  LibraryVersions libraries;
  std::vector<DestinationRecord> destinations;  // each chosen, in the order of kDestinations
  std::vector<SweepCase>
      cases;  // kCaseCount, at caseIndex; only the measured destinations' hold any
  // The blit families' cases, other than the per-pixel cases above; none
  // where the run measured no family.
  FamilySweep families;

  const SweepCase& at(const CaseKey& key) const { return cases.at(caseIndex(key)); }
  // The record of a destination chosen, by its row; throws std::out_of_range
  // for one not chosen.
  const DestinationRecord& record(std::size_t destination) const;
};

// The sweep's own case that record holds: a case of the per-pixel family
// as made, measured as one of the sweep's (measureFamilyUnits,
// family_sweep.h), onto a destination with alpha or without. What the
// sweep holds it to that the family does not, its colour asked for over
// the backdrop unrounded to the destination's levels, is worked out here.
SweepCase sweepCaseOf(const FamilyRecord& record, bool destinationHasAlpha);

// Every case of the measured destinations, measured in this process,
// whose SDL video is running, as the sweep's workers measure them. Throws
// Error if a surface cannot be made or drawn.
std::vector<SweepCase> measureSweep(const std::vector<DestinationRecord>& destinations);

struct AlphaRange {
  int first, last;  // both included
  bool operator==(const AlphaRange& o) const { return first == o.first && last == o.last; }
};

// The runs of alphas that are marked, in rising order.
std::vector<AlphaRange> alphaRanges(const std::array<bool, kAlphaLevels>& marked);

// A largest error and the first case, and point, where it occurs.
struct Worst {
  int error = 0;  // signed
  std::size_t caseIndex = 0;
  std::size_t point = 0;
};

struct OrderSummary {
  ChannelOrder order = ChannelOrder::RGBA;
  int differingCases = 0;  // against RGBA on the same destination
  int largestDifference = 0;
  std::vector<AlphaRange> differingAlphas;  // alphas at which any colour differs
  Worst overall;                            // over every point of every case
  Worst blending;
};

struct DestinationSummary {
  std::size_t destination = 0;       // its row of kDestinations
  std::vector<OrderSummary> orders;  // in the order of kChannelOrders
  int differingCases = 0;
  int largestDifference = 0;
  Worst drawing, blending, overall;
  // Where the destination holds alpha: the cases whose blit changed it, and
  // the first of them.
  bool hasAlpha = false;
  int casesChangingAlpha = 0;
  std::optional<std::size_t> firstAlphaChange;
};

struct SweepSummary {
  std::vector<OrderSummary> orders;              // over every destination measured
  std::vector<DestinationSummary> destinations;  // one a destination measured
  int differingCases = 0;                        // over all of them
  int largestDifference = 0;
  int casesChangingAlpha = 0;
  int unusableScreens = 0;
  Worst drawing, blending, overall;
};

SweepSummary summarize(const SweepReport& report);

// 1 if any order differs from RGBA on any destination, if any blit changed a
// destination's alpha, or if any screen is unusable; 0 otherwise. A depth
// that SDL refuses is no difference.
int exitStatusFor(const SweepSummary& summary);

}  // namespace blendgrid
