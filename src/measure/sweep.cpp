/*
 * Turns measured records into the sweep's cases and reduces those cases to worst errors, counts
 * and an exit status. Each case is rebuilt from one family record and filed at the slot its key
 * names. The summary then works upwards: cases into one order on one destination, those into a
 * destination, and destinations into the whole run and into each order across destinations. At
 * every level a signed error travels with the case and point where it occurred, and the earliest
 * offered wins a tie, so the order of the loops decides which case is named.
 */
#include "measure/sweep.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/error.h"

namespace blendgrid {
namespace {

// Keeps the error largest in size; the earliest offered on a tie.
struct WorstKeeper {
  Worst worst;
  // Without this flag a first offer with error 0 would not be taken, and the result would name
  // case 0 rather than the case offered.
  bool any = false;
  void offer(int error, std::size_t index, std::size_t point) {
    // Sizes are compared but the sign is kept: offers of 3, -3 and -5 leave 3 after the second and
    // -5 after the third.
    if (!any || std::abs(error) > std::abs(worst.error)) {
      worst = Worst{error, index, point};
      any = true;
    }
  }
  void offer(const Worst& w) { offer(w.error, w.caseIndex, w.point); }
};

}  // namespace

const DestinationRecord& SweepReport::record(std::size_t destination) const {
  // The list holds chosen destinations only, so a row number is not a position in it and has to be
  // searched for.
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
  // Asked for 255,0,0,0 and stored as 0,0,0,0, the pixel would otherwise count as 255 off in red
  // although neither shows. Once the stored pixel replaces it, every difference is 0.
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
  return largestDifference(p.blendingIdeal, p.value, Channels::Colour);
}

int overallError(const PointCheck& p) {
  return largestDifference(p.ideal, p.value, Channels::Colour);
}

SweepCase sweepCaseOf(const FamilyRecord& record, bool destinationHasAlpha) {
  const FamilyKey key = record.key();
  SweepCase c;
  c.key = CaseKey{key.destination, orderOfSource(key.source).value_or(kReferenceOrder), key.colour,
                  key.alpha};
  c.cellPixel = record.points[0].source;
  const Cell cell{c.key.order, c.key.colour, static_cast<std::uint8_t>(c.key.alpha), 0, 0};
  for (std::size_t i = 0; i < c.points.size(); ++i) {
    const SamplePoint& at = kSamplePoints[i];
    const FamilyPoint& p = record.points[i];
    Rgba blended = p.blendingIdeal;
    // The blending error compares r, g and b alone, so this alpha does not affect it.
    blended.a = 255;
    c.points[i] = PointCheck{
        IdealPoint{at.backdropName, at.dx, at.dy, p.backdrop, idealOver(cell, p.backdrop)}, p.value,
        p.source, blended};
  }
  // Without the flag versusRgba stays empty, which differsFromRgba takes as no difference.
  if (record.has(FamilyRecord::kHasReference)) {
    const CornerDifference& d = record.versusReference;
    SurfaceDifference versus;
    versus.differingPixels = d.differing.pixels;
    versus.maxChannelDifference = d.largest;
    if (d.differing.pixels > 0) {
      versus.firstDifference = PixelPair{d.differing.x, d.differing.y, d.first, d.second};
    }
    c.versusRgba = versus;
  }
  // Set even when no pixel changed, so that a kept alpha channel can be told from a destination
  // that has none.
  if (destinationHasAlpha) {
    AlphaChange change;
    change.changedPixels = record.alphaUnlikePromise.pixels;
    if (change.changedPixels > 0) {
      change.first = AlphaChange::Pixel{record.alphaUnlikePromise.x, record.alphaUnlikePromise.y,
                                        record.alphaPromised, record.alphaFound};
    }
    c.destinationAlpha = change;
  }
  c.checksums = record.checksums;
  return c;
}

std::vector<SweepCase> measureSweep(const std::vector<DestinationRecord>& destinations) {
  // Every case has its slot from the start, so results may arrive in any order; slots of
  // destinations not measured keep their defaults.
  std::vector<SweepCase> cases(kCaseCount);
  const FamilySelection selection = theSweepAlone();
  const std::vector<std::size_t> units = familyUnitsOf(selection);
  // Indexed by row, not by place in the list; rows not listed stay false.
  std::array<bool, kDestinationCount> hasAlpha{};
  for (const DestinationRecord& d : destinations) hasAlpha.at(d.index) = d.hasAlpha();
  RefusalMessages messages;
  measureFamilyUnits(destinations, selection, eachOf(units), [&](const FamilyCase& measured) {
    const SweepCase c =
        sweepCaseOf(recordOf(measured, messages), hasAlpha[measured.key.destination]);
    cases[caseIndex(c.key)] = c;
  });
  return cases;
}

std::vector<AlphaRange> alphaRanges(const std::array<bool, kAlphaLevels>& marked) {
  std::vector<AlphaRange> ranges;
  for (int alpha = 0; alpha < kAlphaLevels; ++alpha) {
    if (!marked[alpha]) continue;
    // A marked alpha extends the last range only if it follows directly: 3, 4, 5 and 9 marked give
    // 3 to 5, then 9 to 9.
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
      if (c.differsFromRgba()) {
        ++summary.differingCases;
        summary.largestDifference =
            std::max(summary.largestDifference, c.versusRgba->maxChannelDifference);
        // Marked once whichever colour differs, so a colour that agrees at this alpha does not
        // clear it.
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
  // The position doubles as the enum's value and as the index into each destination's orders, so
  // the enum, kChannelOrders and those lists must keep one order.
  summary.order = static_cast<ChannelOrder>(order);
  std::array<bool, kAlphaLevels> differs{};
  WorstKeeper overall;
  WorstKeeper blending;
  for (const DestinationSummary& d : destinations) {
    const OrderSummary& part = d.orders[order];
    summary.differingCases += part.differingCases;
    summary.largestDifference = std::max(summary.largestDifference, part.largestDifference);
    for (const AlphaRange& r : part.differingAlphas) {
      // Ranges are spread back into marks because they may overlap between destinations: 3 to 5 on
      // one and 5 to 8 on another join as 3 to 8.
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
    // Counted before unmeasured destinations are skipped, since the exit status depends on it.
    if (record.status == DestinationStatus::Unusable &&
        record.row().source == DestinationSource::Screen) {
      ++summary.unusableScreens;
    }
    // The cases of an unmeasured destination hold only defaults, which would otherwise be summed
    // as results.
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
      // A drawing error belongs to the cell as a whole, not to a sample point, so the point is
      // given as 0.
      destinationDrawing.offer(drawingError(c), index, 0);
      if (c.changedDestinationAlpha()) {
        ++d.casesChangingAlpha;
        // The index rises through the loop, so the first one stored is the lowest.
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
  // Runs after the loop above because it reads the finished destination summaries.
  for (std::size_t order = 0; order < kChannelOrders.size(); ++order) {
    summary.orders.push_back(combinedOrder(summary.destinations, order));
  }
  summary.drawing = drawing.worst;
  summary.blending = blending.worst;
  summary.overall = overall.worst;
  return summary;
}

int exitStatusFor(const SweepSummary& summary) {
  // The drawing, blending and overall errors do not count here, however large.
  return summary.differingCases == 0 && summary.casesChangingAlpha == 0 &&
                 summary.unusableScreens == 0
             ? 0
             : 1;
}

}  // namespace blendgrid
