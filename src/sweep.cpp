/*
 * Draws each combination of colour, alpha and channel order as a lone cell over the backdrop,
 * measures it, and reduces the results to figures per order and overall. measureSweep writes a
 * case at its caseIndex and summarize reads it back by the same index, so the vector must reach
 * summarize complete and in its original order. exitStatusFor then turns the summary into a
 * process status.
 */
#include "sweep.h"

#include <algorithm>

namespace blendgrid {

std::vector<SweepCase> measureSweep(SDL_Surface* backdrop) {
  const SDL_Rect discCorner{0, 0, kDiscCorner, kDiscCorner};
  // One composite per order, refilled for every case: the RGBA one is kept
  // while the other orders of the same colour and alpha are compared with it.
  std::vector<SurfacePtr> composites;
  for (std::size_t i = 0; i < kChannelLayouts.size(); ++i) {
    composites.push_back(compositeSurfaceFor(backdrop, discCorner));
  }
  SDL_Surface* rgbaComposite = composites[static_cast<std::size_t>(ChannelLayout::RGBA)].get();

  std::vector<SweepCase> cases(kSweepCases);
  for (std::size_t colour = 0; colour < kColours.size(); ++colour) {
    const NamedColour& c = kColours[colour];
    for (int alpha = 0; alpha < kAlphaLevels; ++alpha) {
      // RGBA has to come first in this innermost loop: the composites are reused, so an order
      // measured before it would be compared with the RGBA result of the previous alpha.
      for (const ChannelLayoutInfo& layout : kChannelLayouts) {
        const Cell cell{layout.layout, c.r, c.g, c.b, static_cast<std::uint8_t>(alpha), 0, 0};
        SurfacePtr cellSurface = drawnCellSurface(cell);
        SDL_Surface* composite = composites[static_cast<std::size_t>(layout.layout)].get();
        compositeAlone(composite, cellSurface.get(), cell, backdrop, discCorner);

        // With four colours an order spans 1024 cases, so the order of value 1, colour 2 and alpha
        // 200 lands at 1024 + 512 + 200 = 1736.
        SweepCase& result = cases[caseIndex(layout.layout, colour, alpha)];
        result.order = layout.layout;
        result.colour = colour;
        result.alpha = alpha;
        result.cell = pixelAt(cellSurface.get(), kSamplePoints[0].dx, kSamplePoints[0].dy);
        const auto points = idealPointsOf(cell, 0, 0, backdrop);
        for (std::size_t i = 0; i < points.size(); ++i) {
          result.points[i] = PointCheck{points[i], pixelAt(composite, points[i].x, points[i].y)};
        }
        if (layout.layout != ChannelLayout::RGBA) {
          result.versusRgba = compareSurfaces(rgbaComposite, composite);
        }
      }
    }
  }
  return cases;
}

std::vector<AlphaRange> alphaRanges(const std::array<bool, kAlphaLevels>& marked) {
  std::vector<AlphaRange> ranges;
  for (int alpha = 0; alpha < kAlphaLevels; ++alpha) {
    if (!marked[alpha]) continue;
    // Marks at 3, 4, 5 and 9 give {3, 5} and {9, 9}: 4 and 5 extend the last range, while 9
    // doesn't follow 5 and starts another.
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
  for (const ChannelLayoutInfo& layout : kChannelLayouts) {
    OrderSummary order;
    order.order = layout.layout;
    std::array<bool, kAlphaLevels> differs{};
    bool anyPoint = false;
    for (std::size_t colour = 0; colour < kColours.size(); ++colour) {
      for (int alpha = 0; alpha < kAlphaLevels; ++alpha) {
        const std::size_t index = caseIndex(layout.layout, colour, alpha);
        const SweepCase& c = cases.at(index);
        if (c.differsFromRgba()) {
          ++order.differingCases;
          order.largestDifference =
              std::max(order.largestDifference, c.versusRgba->maxChannelDifference);
          differs[alpha] = true;
        }
        for (std::size_t p = 0; p < c.points.size(); ++p) {
          const int d = largestDeviation(c.points[p].value, c.points[p].ideal);
          // anyPoint lets the first point in even at deviation 0; otherwise an order without
          // deviation would keep worstCase 0, which belongs to the order of value 0. The strict >
          // keeps the earliest point on a tie.
          if (!anyPoint || d > order.largestDeviation) {
            order.largestDeviation = d;
            order.worstCase = index;
            order.worstPoint = p;
            anyPoint = true;
          }
        }
      }
    }
    order.differingAlphas = alphaRanges(differs);
    summary.differingCases += order.differingCases;
    summary.largestDifference = std::max(summary.largestDifference, order.largestDifference);
    summary.largestDeviation = std::max(summary.largestDeviation, order.largestDeviation);
    // Moved last, since the totals above still read from order.
    summary.orders.push_back(std::move(order));
  }
  return summary;
}

// Only differences from RGBA count; deviation from the ideal alone leaves the status at 0.
int exitStatusFor(const SweepSummary& summary) { return summary.differingCases == 0 ? 0 : 1; }

}  // namespace blendgrid
