// Test support: a sweep made up, not measured, for planting differences in.
#pragma once

#include <vector>

#include "core/formats.h"
#include "measure/case_space.h"
#include "measure/destinations.h"
#include "measure/sweep.h"

namespace blendgrid::testing {

// Every destination measured, as its row of kDestinations describes it.
inline std::vector<DestinationRecord> allMeasured() {
  std::vector<DestinationRecord> records;
  for (std::size_t i = 0; i < kDestinationCount; ++i) {
    const DestinationRow& row = kDestinations[i];
    DestinationRecord r;
    r.index = i;
    r.name = destinationName(i);
    r.bitsPerPixel = row.bitsPerPixel;
    r.bytesPerPixel = (row.bitsPerPixel + 7) / 8;
    r.masks = row.masks;
    r.pitch = kScreenWidth * r.bytesPerPixel;
    if (row.paletted) r.palette.resize(256);
    records.push_back(r);
  }
  return records;
}

// Every case in place, every order identical to RGBA, every point ideal,
// every cell as asked for, every destination's alpha kept.
inline SweepReport identicalReport() {
  SweepReport report{LibraryVersions{}, allMeasured(), std::vector<SweepCase>(kCaseCount), {}};
  for (std::size_t i = 0; i < kCaseCount; ++i) {
    const CaseKey key = caseKeyAt(i);
    SweepCase& c = report.cases[i];
    c.key = key;
    c.cellPixel = requestedPixel(key);
    for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
      c.points[p].backdropName = kSamplePoints[p].backdropName;
      c.points[p].x = kSamplePoints[p].dx;
      c.points[p].y = kSamplePoints[p].dy;
      c.points[p].source = c.cellPixel;
    }
    if (key.order != kReferenceOrder) c.versusRgba = SurfaceDifference{};
    if (kDestinations[key.destination].masks.a != 0) c.destinationAlpha = AlphaChange{};
  }
  return report;
}

}  // namespace blendgrid::testing
