#include "sweep.h"

#include <algorithm>
#include <cstdlib>

namespace blendgrid {

std::vector<SweepCase> measureSweep(const SDL_Surface* backdrop) {
  std::vector<SweepCase> cases(kCaseCount);
  measureSweepPart(backdrop, 0, 1, [&cases](const SweepCase& measured) {
    cases[caseIndex(measured.key)] = measured;
  });
  return cases;
}

void measureSweepPart(const SDL_Surface* backdrop, std::size_t part, std::size_t parts,
                      const std::function<void(const SweepCase&)>& record) {
  const SDL_Rect discCorner{0, 0, kDiscCorner, kDiscCorner};
  // One composite per order, refilled for every case: the reference one is
  // kept while the other orders of the same colour and alpha are compared
  // with it.
  std::vector<SurfacePtr> composites;
  for (std::size_t i = 0; i < kChannelOrders.size(); ++i) {
    composites.push_back(compositeSurfaceFor(backdrop, discCorner));
  }
  SDL_Surface* referenceComposite = composites[static_cast<std::size_t>(kReferenceOrder)].get();

  std::size_t references = 0;
  for (const CaseKey& reference : kCaseKeys) {
    if (reference.order != kReferenceOrder) continue;
    if (references++ % parts != part) continue;
    for (const ChannelOrderInfo& order : kChannelOrders) {
      CaseKey key = reference;
      key.order = order.order;
      const Cell cell{key.order, key.colour, static_cast<std::uint8_t>(key.alpha), 0, 0};
      SurfacePtr cellSurface = drawCellSurface(cell);
      SDL_Surface* composite = composites[static_cast<std::size_t>(key.order)].get();
      compositeAlone(composite, cellSurface.get(), cell, backdrop, discCorner);

      SweepCase result;
      result.key = key;
      result.cellPixel = pixelAt(cellSurface.get(), kSamplePoints[0].dx, kSamplePoints[0].dy);
      const auto points = idealPointsOf(cell, 0, 0, backdrop);
      for (std::size_t i = 0; i < points.size(); ++i) {
        result.points[i] = PointCheck{points[i], pixelAt(composite, points[i].x, points[i].y)};
      }
      if (key.order != kReferenceOrder) {
        result.versusRgba = compareSurfaces(referenceComposite, composite);
      }
      record(result);
    }
  }
}

std::vector<AlphaRange> alphaRanges(const std::array<bool, kAlphaLevels>& marked) {
  std::vector<AlphaRange> ranges;
  for (int alpha = 0; alpha < kAlphaLevels; ++alpha) {
    if (!marked[alpha]) continue;
    if (!ranges.empty() && ranges.back().last == alpha - 1) {
      ranges.back().last = alpha;
    } else {
      ranges.push_back(AlphaRange{alpha, alpha});
    }
  }
  return ranges;
}

SweepSummary summarize(const std::vector<SweepCase>& cases) {
  SweepSummary summary;
  for (const ChannelOrderInfo& info : kChannelOrders) {
    OrderSummary order;
    order.order = info.order;
    std::array<bool, kAlphaLevels> differs{};
    bool anyPoint = false;
    for (const CaseKey& key : kCaseKeys) {
      if (key.order != info.order) continue;
      const std::size_t index = caseIndex(key);
      const SweepCase& c = cases.at(index);
      if (c.differsFromRgba()) {
        ++order.differingCases;
        order.largestDifference =
            std::max(order.largestDifference, c.versusRgba->maxChannelDifference);
        differs[key.alpha] = true;
      }
      for (std::size_t p = 0; p < c.points.size(); ++p) {
        const int d =
            std::abs(largestDifference(c.points[p].ideal, c.points[p].value, Channels::Colour));
        if (!anyPoint || d > order.largestDeviation) {
          order.largestDeviation = d;
          order.worstCase = index;
          order.worstPoint = p;
          anyPoint = true;
        }
      }
    }
    order.differingAlphas = alphaRanges(differs);
    summary.differingCases += order.differingCases;
    summary.largestDifference = std::max(summary.largestDifference, order.largestDifference);
    summary.largestDeviation = std::max(summary.largestDeviation, order.largestDeviation);
    summary.orders.push_back(std::move(order));
  }
  return summary;
}

int exitStatusFor(const SweepSummary& summary) { return summary.differingCases == 0 ? 0 : 1; }

}  // namespace blendgrid
