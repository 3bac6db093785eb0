// The pictures' colour scales and amplifications, in one place: each level
// of difference always gets the same colour, and each picture states its
// scale. The colours are published tables, chosen for even steps and for
// readers with colour-blindness.
#pragma once

#include <array>
#include <cstdint>

#include "core/pixels.h"

namespace blendgrid {

// ColorBrewer's diverging RdBu scheme with 11 classes (Cynthia Brewer), from
// blue through its pale grey centre to red.
constexpr std::array<Rgba, 11> kBlueToRed{{
    {5, 48, 97, 255},
    {33, 102, 172, 255},
    {67, 147, 195, 255},
    {146, 197, 222, 255},
    {209, 229, 240, 255},
    {247, 247, 247, 255},
    {253, 219, 199, 255},
    {244, 165, 130, 255},
    {214, 96, 77, 255},
    {178, 24, 43, 255},
    {103, 0, 31, 255},
}};
constexpr int kBlueToRedCentre = 5;

// viridis (Stéfan van der Walt and Nathaniel Smith, matplotlib's default
// map), at a third, two thirds and the whole of its range.
constexpr std::array<Rgba, 3> kViridisSteps{{
    {49, 104, 142, 255},
    {53, 183, 121, 255},
    {253, 231, 37, 255},
}};

constexpr Rgba kBlack{0, 0, 0, 255};

// The twins' difference, ABGR minus RGBA in levels: the centre where they
// agree, the three darkest blues for ABGR darker by 1, 2 and 3 or more, the
// three darkest reds for ABGR brighter. One level is three classes from the
// centre, so that it shows plainly.
constexpr Rgba twinDifferenceColour(int levels) {
  const int step = levels < -3 ? -3 : levels > 3 ? 3 : levels;
  return step == 0 ? kBlueToRed[kBlueToRedCentre]
                   : kBlueToRed[kBlueToRedCentre + step + (step > 0 ? 2 : -2)];
}

// The sweep's difference from RGBA, the largest in any channel: black where
// equal, then viridis for 1, 2 and 3 or more levels.
constexpr Rgba sweepDifferenceColour(int levels) {
  return levels <= 0 ? kBlack : kViridisSteps[levels >= 3 ? 2 : levels - 1];
}

// A deviation from ideal, composite minus ideal in levels, in bins that grow
// fourfold: 1, 2 to 3, 4 to 15, 16 to 63, 64 and more, blue for darker than
// ideal and red for brighter, the centre for none.
constexpr std::array<int, 5> kDeviationBinStarts{1, 2, 4, 16, 64};

constexpr Rgba deviationColour(int levels) {
  const int magnitude = levels < 0 ? -levels : levels;
  int bin = 0;
  while (bin < static_cast<int>(kDeviationBinStarts.size()) &&
         magnitude >= kDeviationBinStarts[bin]) {
    ++bin;
  }
  return kBlueToRed[kBlueToRedCentre + (levels < 0 ? -bin : bin)];
}

// How two runs compare, case by case, in the palette of Okabe and Ito
// (2008), told apart with any colour vision: the pale grey of equal, the
// strong colours of a difference, white for a case neither run has. In the
// order of CaseDifference: equal, cell, stored, read-back, only in this
// run, only in the stored run.
constexpr std::array<Rgba, 6> kComparisonColours{{
    {221, 221, 221, 255},
    {230, 159, 0, 255},
    {213, 94, 0, 255},
    {86, 180, 233, 255},
    {0, 158, 115, 255},
    {204, 121, 167, 255},
}};

}  // namespace blendgrid
