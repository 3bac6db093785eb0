// Test support: a sweep made up, not measured, for planting differences in.
#pragma once

#include <vector>

#include "sweep.h"

namespace blendgrid::testing {

// Every case in place, every order identical to RGBA, every point ideal.
inline std::vector<SweepCase> identicalCases() {
  std::vector<SweepCase> cases(kSweepCases);
  for (const ChannelLayoutInfo& layout : kChannelLayouts) {
    for (std::size_t colour = 0; colour < kColours.size(); ++colour) {
      for (int alpha = 0; alpha < kAlphaLevels; ++alpha) {
        SweepCase& c = cases[caseIndex(layout.layout, colour, alpha)];
        c.order = layout.layout;
        c.colour = colour;
        c.alpha = alpha;
        for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
          c.points[p].backdropName = kSamplePoints[p].backdropName;
          c.points[p].x = kSamplePoints[p].dx;
          c.points[p].y = kSamplePoints[p].dy;
        }
        if (layout.layout != ChannelLayout::RGBA) c.versusRgba = SurfaceDifference{};
      }
    }
  }
  return cases;
}

}  // namespace blendgrid::testing
