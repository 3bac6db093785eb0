/*
 * Draws every cell of the case space, composites it onto each measured destination, and reduces
 * the cases to summaries and an exit status. One loop, blitUnits, does all the draws and blits;
 * measureSweepUnits gives it callbacks that measure and blitSweep callbacks that do nothing. The
 * Targets carry the state: their composites and reference checksums are overwritten unit by unit,
 * so a case must be measured before the next unit, and the reference order must come first within
 * each unit. summarize later reads the finished cases by caseIndex and folds them by order, by
 * destination and over everything.
 */
#include "measure/sweep.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/error.h"

namespace blendgrid {
namespace {

constexpr SDL_Rect kCorner{0, 0, kDiscCorner, kDiscCorner};

// A destination as a worker holds it: its backdrop, kept pristine, and one
// composite an order, refilled for every case. The reference composite is
// kept while the other orders of the same colour and alpha are compared
// with it.
struct Target {
  const DestinationRecord* record;
  SurfacePtr backdrop;
  std::vector<SurfacePtr> composites;  // by order
  Checksums reference;                 // of the reference composite held
};

// Each Target points into destinations, so that vector must outlive the targets and must not
// reallocate while they are in use.
std::vector<Target> targetsFor(const std::vector<DestinationRecord>& destinations) {
  std::vector<Target> targets;
  for (const DestinationRecord& d : destinations) {
    if (!d.measured()) continue;
    Target t{&d, makeDestination(d), {}, {}};
    for (std::size_t i = 0; i < kChannelOrders.size(); ++i) {
      // The composites are later looked up by the numeric value of a ChannelOrder, so each of
      // those values must be below kChannelOrders.size().
      t.composites.push_back(copyDestination(d, t.backdrop.get()));
    }
    targets.push_back(std::move(t));
  }
  return targets;
}

// Keeps the error largest in size; the earliest offered on a tie.
struct WorstKeeper {
  Worst worst;
  bool any = false;
  void offer(int error, std::size_t index, std::size_t point) {
    // Offered -3, 3 and -4 in turn, it holds -3, still -3, then -4. Without any, a first error of
    // 0 would not be taken, and worst would name case 0, which may belong to another destination.
    if (!any || std::abs(error) > std::abs(worst.error)) {
      worst = Worst{error, index, point};
      any = true;
    }
  }
  void offer(const Worst& w) { offer(w.error, w.caseIndex, w.point); }
};

}  // namespace

// Searches by index, because the vector holds only the chosen destinations and a record's position
// in it can differ from its row.
const DestinationRecord& SweepReport::record(std::size_t destination) const {
  for (const DestinationRecord& d : destinations) {
    if (d.index == destination) return d;
  }
  throw std::out_of_range("no destination of row " + std::to_string(destination) + " was chosen");
}

Rgba requestedPixel(const CaseKey& key) {
  const ColourInfo& c = colourInfo(key.colour);
  return Rgba{c.r, c.g, c.b, static_cast<std::uint8_t>(key.alpha)};
}

namespace {

// The pixel asked for, as the stored one is measured against it: where both
// alphas are 0, of the stored pixel's colour, which then shows nothing.
Rgba askedAgainst(const SweepCase& c) {
  Rgba asked = requestedPixel(c.key);
  // Asked for (200, 0, 0, 0) and stored as (0, 0, 0, 0), a pixel has no error. If only one of the
  // two alphas is 0, the colour asked for stays and its differences count.
  if (asked.a == 0 && c.cellPixel.a == 0) asked = c.cellPixel;
  return asked;
}

}  // namespace

std::array<int, 4> drawingErrors(const SweepCase& c) {
  return channelDifferences(askedAgainst(c), c.cellPixel);
}

int drawingError(const SweepCase& c) {
  return largestDifference(askedAgainst(c), c.cellPixel, Channels::ColourAndAlpha);
}

int blendingError(const PointCheck& p) {
  // Alpha is left out here, unlike in drawingError: what a blit does to the destination's alpha is
  // judged apart, through compareAlpha.
  return largestDifference(p.blendingIdeal, p.value, Channels::Colour);
}

int overallError(const PointCheck& p) {
  return largestDifference(p.ideal, p.value, Channels::Colour);
}

namespace {

// The sweep's draws and blits for the units that nextUnit hands out, in
// their order: each cell drawn and handed to onCell, then its corner
// composited onto every target and handed to onComposite with what onCell
// made of the cell.
template <typename OnCell, typename OnComposite>
void blitUnits(std::vector<Target>& targets,
               const std::function<std::optional<std::size_t>()>& nextUnit, const OnCell& onCell,
               const OnComposite& onComposite) {
  // nextUnit is called again only once the unit before it is complete on every target. The workers
  // rely on this to report a unit as finished when they ask for the next.
  for (std::optional<std::size_t> unit = nextUnit(); unit; unit = nextUnit()) {
    if (*unit >= kSweepUnits) throw Error("no unit " + std::to_string(*unit) + " of the sweep");
    // A unit is its colour's position times kAlphaLevels, plus its alpha: unit kAlphaLevels + 5 is
    // the second colour at alpha 5. The check above keeps the division within kColours.
    const ColourInfo& colour = kColours[*unit / kAlphaLevels];
    const auto alpha = static_cast<std::uint8_t>(*unit % kAlphaLevels);
    for (const ChannelOrderInfo& order : kChannelOrders) {
      const Cell cell{order.order, colour.colour, alpha, 0, 0};
      SurfacePtr cellSurface = drawCellSurface(cell);
      // Runs once a cell, before any blit, so that all targets share one measurement of the cell
      // surface.
      const auto measuredCell = onCell(cellSurface.get());
      for (Target& target : targets) {
        SDL_Surface* composite = target.composites[static_cast<std::size_t>(order.order)].get();
        compositeCorner(composite, cellSurface.get(), target.backdrop.get());
        onComposite(cell, measuredCell, target, composite);
      }
    }
  }
}

// Every unit, in rising order.
std::function<std::optional<std::size_t>()> everyUnit() {
  // The counter lives inside the lambda, so each call of everyUnit starts again at 0, and a copy
  // of the function counts on its own.
  return [unit = std::size_t{0}]() mutable -> std::optional<std::size_t> {
    if (unit >= kSweepUnits) return std::nullopt;
    return unit++;
  };
}

// What a case takes of its cell surface: the checksum of its corner and its
// pixels at the sample points.
struct MeasuredCell {
  Uint32 checksum;
  std::array<Rgba, kSamplePoints.size()> sources;
};

}  // namespace

// Each case is built in a local and handed to record by reference during the call, so record must
// copy whatever it keeps.
void measureSweepUnits(const std::vector<DestinationRecord>& destinations,
                       const std::function<std::optional<std::size_t>()>& nextUnit,
                       const std::function<void(const SweepCase&)>& record) {
  std::vector<Target> targets = targetsFor(destinations);
  const auto measureCell = [](SDL_Surface* cellSurface) {
    MeasuredCell measured{storedChecksum(cellSurface, kCorner), {}};
    for (std::size_t i = 0; i < measured.sources.size(); ++i) {
      measured.sources[i] = pixelAt(cellSurface, kSamplePoints[i].dx, kSamplePoints[i].dy);
    }
    return measured;
  };
  const auto measureComposite = [&record](const Cell& cell, const MeasuredCell& measuredCell,
                                          Target& target, SDL_Surface* composite) {
    const std::array<Rgba, kSamplePoints.size()>& sources = measuredCell.sources;
    SweepCase result;
    result.key = CaseKey{target.record->index, cell.order, cell.colour, cell.alpha};
    // Drawing errors are judged on this pixel alone, so a change of the first entry of
    // kSamplePoints changes what they measure.
    result.cellPixel = sources[0];
    // The points are matched with sources by position, so idealPointsOf must give them in the
    // order of kSamplePoints. With the cell at (0, 0), its own pixels and the composite's line up.
    const auto points = idealPointsOf(cell, 0, 0, target.backdrop.get());
    for (std::size_t i = 0; i < points.size(); ++i) {
      result.points[i] =
          PointCheck{points[i], pixelAt(composite, points[i].x, points[i].y), sources[i],
                     blendingIdeal(sources[i], points[i].backdrop, composite->format)};
    }
    // Only the reference order writes to the reference composite, so it still holds this unit's
    // blit on this target while the other orders are compared with it.
    if (cell.order != kReferenceOrder) {
      result.versusRgba = compareSurfaces(
          target.composites[static_cast<std::size_t>(kReferenceOrder)].get(), composite, kCorner);
    }
    // Compared with the backdrop rather than the reference composite, so that a change of alpha
    // shows for the reference order too.
    if (target.record->hasAlpha()) {
      result.destinationAlpha = compareAlpha(target.backdrop.get(), composite, kCorner);
    }
    // A composite stored byte for byte as the reference is hashes as it
    // does, and most of them are.
    if (result.versusRgba && result.versusRgba->storedAlike) {
      result.checksums = target.reference;
    } else {
      result.checksums.stored = storedChecksum(composite, kCorner);
      result.checksums.readBack = readBackChecksum(composite, kCorner);
    }
    // Set after both branches, because the copied reference brings along the checksum of the
    // reference's cell, which may differ from this cell's even where the composites are alike.
    result.checksums.cell = measuredCell.checksum;
    if (cell.order == kReferenceOrder) target.reference = result.checksums;
    record(result);
  };
  blitUnits(targets, nextUnit, measureCell, measureComposite);
}

void blitSweep(const std::vector<DestinationRecord>& destinations) {
  std::vector<Target> targets = targetsFor(destinations);
  blitUnits(
      targets, everyUnit(), [](SDL_Surface*) { return 0; },
      [](const Cell&, int, Target&, SDL_Surface*) {});
}

std::vector<SweepCase> measureSweep(const std::vector<DestinationRecord>& destinations) {
  std::vector<SweepCase> cases(kCaseCount);
  measureSweepUnits(destinations, everyUnit(), [&cases](const SweepCase& measured) {
    // Cases arrive unit by unit with the destinations interleaved, so each is placed by its key.
    // Slots of destinations not measured keep their default values.
    cases[caseIndex(measured.key)] = measured;
  });
  return cases;
}

std::vector<AlphaRange> alphaRanges(const std::array<bool, kAlphaLevels>& marked) {
  std::vector<AlphaRange> ranges;
  for (int alpha = 0; alpha < kAlphaLevels; ++alpha) {
    if (!marked[alpha]) continue;
    // Marks at 3, 4, 5 and 9 give {3, 5} and {9, 9}: 4 and 5 extend the open run, while 9 does not
    // follow 5 and starts another. No marks give no ranges.
    if (!ranges.empty() && ranges.back().last == alpha - 1) {
      ranges.back().last = alpha;
    } else {
      ranges.push_back(AlphaRange{alpha, alpha});
    }
  }
  return ranges;
}

namespace {

// One order on one destination.
OrderSummary summarizeOrder(const SweepReport& report, ChannelOrder order,
                            std::size_t destination) {
  OrderSummary summary;
  summary.order = order;
  std::array<bool, kAlphaLevels> differs{};
  WorstKeeper overall;
  WorstKeeper blending;
  for (const ColourInfo& colour : kColours) {
    for (int alpha = 0; alpha < kAlphaLevels; ++alpha) {
      const std::size_t index = caseIndex({destination, order, colour.colour, alpha});
      const SweepCase& c = report.cases.at(index);
      // Always false for the reference order, which has no versusRgba; where it is true,
      // versusRgba is set and can be read below.
      if (c.differsFromRgba()) {
        ++summary.differingCases;
        summary.largestDifference =
            std::max(summary.largestDifference, c.versusRgba->maxChannelDifference);
        // Marked once however many colours differ: two colours differing at alpha 7 add 2 to
        // differingCases but give the single range {7, 7}.
        differs[alpha] = true;
      }
      for (std::size_t p = 0; p < c.points.size(); ++p) {
        overall.offer(overallError(c.points[p]), index, p);
        blending.offer(blendingError(c.points[p]), index, p);
      }
    }
  }
  summary.differingAlphas = alphaRanges(differs);
  summary.overall = overall.worst;
  summary.blending = blending.worst;
  return summary;
}

// One order over every destination, from its summaries a destination, in
// the destinations' order: their cases come in that order too, so the first
// case with the worst error stays the first.
OrderSummary combinedOrder(const std::vector<DestinationSummary>& destinations, std::size_t order) {
  OrderSummary summary;
  // The same number is cast to a ChannelOrder and used as the position in d.orders, so
  // kChannelOrders must list the orders by their numeric values.
  summary.order = static_cast<ChannelOrder>(order);
  std::array<bool, kAlphaLevels> differs{};
  WorstKeeper overall;
  WorstKeeper blending;
  for (const DestinationSummary& d : destinations) {
    const OrderSummary& part = d.orders[order];
    summary.differingCases += part.differingCases;
    summary.largestDifference = std::max(summary.largestDifference, part.largestDifference);
    for (const AlphaRange& r : part.differingAlphas) {
      // Ranges are spread back into marks so that overlaps join: {3, 5} on one destination and {5,
      // 8} on another become {3, 8}.
      for (int alpha = r.first; alpha <= r.last; ++alpha) differs[alpha] = true;
    }
    overall.offer(part.overall);
    blending.offer(part.blending);
  }
  summary.differingAlphas = alphaRanges(differs);
  summary.overall = overall.worst;
  summary.blending = blending.worst;
  return summary;
}

}  // namespace

SweepSummary summarize(const SweepReport& report) {
  SweepSummary summary;
  WorstKeeper drawing;
  WorstKeeper blending;
  WorstKeeper overall;
  for (const DestinationRecord& record : report.destinations) {
    // Counted ahead of the measured() test, which would otherwise skip the record. Other sources
    // that are unusable are passed over without a count.
    if (record.status == DestinationStatus::Unusable &&
        record.row().source == DestinationSource::Screen) {
      ++summary.unusableScreens;
    }
    if (!record.measured()) continue;
    DestinationSummary d;
    d.destination = record.index;
    d.hasAlpha = record.hasAlpha();
    WorstKeeper destinationOverall;
    WorstKeeper destinationBlending;
    WorstKeeper destinationDrawing;
    for (const ChannelOrderInfo& info : kChannelOrders) {
      OrderSummary o = summarizeOrder(report, info.order, record.index);
      d.differingCases += o.differingCases;
      d.largestDifference = std::max(d.largestDifference, o.largestDifference);
      destinationOverall.offer(o.overall);
      destinationBlending.offer(o.blending);
      d.orders.push_back(std::move(o));
    }
    for (std::size_t index = firstCaseOf(record.index); index < endOfCasesOf(record.index);
         ++index) {
      const SweepCase& c = report.cases.at(index);
      // The point is 0 because cellPixel is taken at the first sample point.
      destinationDrawing.offer(drawingError(c), index, 0);
      if (c.changedDestinationAlpha()) {
        ++d.casesChangingAlpha;
        // Tests whether an index has been stored, not its value, so a change in case 0 is kept as
        // the first.
        if (!d.firstAlphaChange) d.firstAlphaChange = index;
      }
    }
    d.overall = destinationOverall.worst;
    d.blending = destinationBlending.worst;
    d.drawing = destinationDrawing.worst;
    summary.differingCases += d.differingCases;
    summary.largestDifference = std::max(summary.largestDifference, d.largestDifference);
    summary.casesChangingAlpha += d.casesChangingAlpha;
    drawing.offer(d.drawing);
    blending.offer(d.blending);
    overall.offer(d.overall);
    summary.destinations.push_back(std::move(d));
  }
  // Has to follow the loop above, since combinedOrder reads the finished destination summaries.
  for (std::size_t order = 0; order < kChannelOrders.size(); ++order) {
    summary.orders.push_back(combinedOrder(summary.destinations, order));
  }
  summary.drawing = drawing.worst;
  summary.blending = blending.worst;
  summary.overall = overall.worst;
  return summary;
}

// The drawing, blending and overall errors have no part in this: a sweep far from its ideals still
// gives 0 if the orders agree, alpha is kept and no screen is unusable.
int exitStatusFor(const SweepSummary& summary) {
  return summary.differingCases == 0 && summary.casesChangingAlpha == 0 &&
                 summary.unusableScreens == 0
             ? 0
             : 1;
}

}  // namespace blendgrid
