// The sweep of every blit family (blit_families.h): each case's source
// (drawn once, and copied for the case), flagged and blitted by its
// family onto a fresh copy of the backdrop of every destination measured,
// and measured against three references: the table of blit semantics
// (its ideal), the same blit from its family's reference source (RGBA for
// per-pixel alpha, XRGB8888 for every other family), and, for an RLE
// family, the same blit without RLE. Plain data for the reports to
// present.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "measure/blit_families.h"
#include "measure/checksums.h"
#include "measure/destinations.h"
#include "measure/surface_compare.h"

namespace blendgrid {

struct FamilyCase {
  FamilyKey key;
  FamilyBlit blit;
  std::optional<SurfaceDifference> versusReference;  // none for the reference source itself
  std::optional<SurfaceDifference> versusPlainTwin;  // for an RLE family alone
  Checksums checksums;                               // the source's corner, and the composite's
};

// The source each family's other sources are measured against.
constexpr SourceFormat referenceSourceOf(BlitFamily family) {
  return familyRow(family).perPixelAlpha ? SourceFormat::RGBA : SourceFormat::XRGB8888;
}

// The family sweep's units of work: a family with its RLE twin (or the
// plain copy alone), a colour and an alpha, measured from every source the
// family goes with, as made onto every measured destination, or after
// SDL_DisplayFormat onto one screen. Numbered by the screen first (none,
// then each screen's row in turn), so that a worker, which takes the units
// in rising order, sets each screen's mode once; then family by family,
// colour by colour, alpha by alpha.
struct FamilyUnit {
  Conversion conversion;
  std::size_t screen;  // the destination's row, for the display format
  BlitFamily family;   // the one without RLE
  Colour colour;
  int alpha;  // 255 for a family without an alpha axis
};
std::size_t familyUnitCount();
FamilyUnit familyUnitAt(std::size_t unit);

// The unit that measures the case of key, which must be a case of the
// family space. Throws Error for one that no unit measures.
std::size_t familyUnitOf(const FamilyKey& key);

// The families and sources that a sweep measures: every one, unless the
// command line chose some; and whether it measures the sweep's own cases.
struct FamilySelection {
  std::array<bool, kBlitFamilies.size()> families;
  std::array<bool, kSourceFormats.size()> sources;
  bool has(BlitFamily family) const { return families[static_cast<std::size_t>(family)]; }
  bool has(SourceFormat source) const { return sources[static_cast<std::size_t>(source)]; }
  // Whether the sweep's own cases (sweep.h) are measured: the per-pixel
  // blits as made, from the source of every channel order, whatever the
  // families and sources chosen, with the sweep's checks. They are then
  // the sweep's cases, and not kept as family cases.
  bool sweep = false;
  // Whether the blits of a family in a conversion are the sweep's own
  // cases, and whether a blit of the key is one of them.
  bool sweeps(BlitFamily family, Conversion conversion) const {
    return sweep && family == BlitFamily::PerPixel && conversion == Conversion::AsMade;
  }
  bool sweeps(const FamilyKey& key) const { return sweeps(key.family, key.conversion); }
  // Whether a case of the key is kept: of a family and a source chosen,
  // and not the sweep's own.
  bool keeps(const FamilyKey& key) const {
    return has(key.family) && has(key.source) && !sweeps(key);
  }
};
FamilySelection everyFamilyAndSource();
// The same, and the sweep's own cases: what a report measures.
inline FamilySelection withTheSweep(FamilySelection selection) {
  selection.sweep = true;
  return selection;
}
// The sweep's own cases alone.
inline FamilySelection theSweepAlone() { return withTheSweep(FamilySelection{}); }

// The units that measure a family chosen, or its RLE twin, from a source
// chosen, and the sweep's own cases where chosen, in rising order.
std::vector<std::size_t> familyUnitsOf(const FamilySelection& selection);

// What hands out the given units one after another, then none, as
// measureFamilyUnits takes them; units must outlive it.
std::function<std::optional<std::size_t>()> eachOf(const std::vector<std::size_t>& units);

// The numbers in the family space of the cases that the units measure onto
// the destinations measured and that the selection keeps, in rising order:
// what a run of them must hold, each once.
std::vector<std::size_t> familyCasesOf(const std::vector<DestinationRecord>& destinations,
                                       const FamilySelection& selection,
                                       const std::vector<std::size_t>& units);

// Measures the units that nextUnit hands out, until it hands out none, in
// this process, whose SDL video is running, and hands each case that the
// selection keeps, or that is one of the sweep's own where it has them, to
// record as it is measured; a case of the sweep's own is checksummed as it
// reads back too. Each unit's other sources are measured against the
// reference source, and an RLE family against its plain twin, whether
// those are kept or not: a case not kept is blitted, and nothing else.
// Each source is drawn once in the process, and each case blits a copy of
// it (DrawnSource). A unit of the display format sets its screen's mode,
// where another is set, and measures nothing where that screen is not
// measured. Throws Error for a unit that there is not, or where a surface
// or a mode cannot be made.
void measureFamilyUnits(const std::vector<DestinationRecord>& destinations,
                        const FamilySelection& selection,
                        const std::function<std::optional<std::size_t>()>& nextUnit,
                        const std::function<void(const FamilyCase&)>& record);

// The unit that measures the sweep's own case of key.
std::size_t sweepUnitOf(const CaseKey& key);

// The floor under the family sweep, for the benchmarks: the units'
// sources drawn, and copied, flagged, converted and blitted, as
// measureFamilyUnits does, in the same order, onto the same destinations,
// each onto the corner refilled from the backdrop, with nothing read back,
// compared, hashed or recorded. Throws Error where a surface or a mode
// cannot be made.
void blitFamilyUnits(const std::vector<DestinationRecord>& destinations,
                     const FamilySelection& selection, const std::vector<std::size_t>& units);

}  // namespace blendgrid
