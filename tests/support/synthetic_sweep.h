// Test support: a sweep made up, not measured, for planting differences in.
#pragma once

#include <vector>

#include "case_space.h"
#include "sweep.h"

namespace blendgrid::testing {

// Every case in place, every order identical to RGBA, every point ideal.
inline std::vector<SweepCase> identicalCases() {
  std::vector<SweepCase> cases(kCaseCount);
  for (const CaseKey& key : kCaseKeys) {
    SweepCase& c = cases[caseIndex(key)];
    c.key = key;
    for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
      c.points[p].backdropName = kSamplePoints[p].backdropName;
      c.points[p].x = kSamplePoints[p].dx;
      c.points[p].y = kSamplePoints[p].dy;
    }
    if (key.order != kReferenceOrder) c.versusRgba = SurfaceDifference{};
  }
  return cases;
}

}  // namespace blendgrid::testing
