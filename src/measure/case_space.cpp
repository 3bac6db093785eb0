/*
 * Turns case indices and axis values into names, numbers and alphas. The small functions give
 * tables such as kSweepAxes and kSweepSpace something to point to; caseText walks a space's axes,
 * splits the index into one value on each, and has valueName write it.
 */
#include "measure/case_space.h"

#include "measure/blit_families.h"
#include "measure/twin_pairs.h"

namespace blendgrid {

std::string destinationRowName(std::size_t row) { return destinationName(row); }
// The lookups by at() throw std::out_of_range for a value past their table's end.
std::string orderNameAt(std::size_t order) { return kChannelOrders.at(order).name; }
std::string colourNameAt(std::size_t colour) { return kColours.at(colour).name; }

int sweepAlphaOf(std::size_t index) { return caseKeyAt(index).alpha; }
int familyAlphaOf(std::size_t index) { return familyKeyOfCase(index).alpha; }
std::string conversionNameAt(std::size_t conversion) { return kConversionNames.at(conversion); }
std::string familyNameAt(std::size_t family) { return kBlitFamilies.at(family).name; }
std::string sourceNameAt(std::size_t source) { return kSourceFormats.at(source).name; }
int twinAlphaOf(std::size_t pair) { return twinCellOf(pair).alpha; }

const CaseSpace& caseSpaceOf(RunKind kind) {
  switch (kind) {
    case RunKind::TwinPairs:
      return kTwinSpace;
    case RunKind::Sweep:
      return kSweepSpace;
    case RunKind::Families:
      return kFamilyCaseSpace;
  }
  return kSweepSpace;
}

std::string valueName(const Axis& axis, std::size_t value) {
  if (axis.values == AxisValues::Number) {
    // With firstNumber 1, value 0 is written "1".
    return std::to_string(axis.firstNumber + static_cast<int>(value));
  }
  return axis.nameOf(value);
}

std::string caseText(const CaseSpace& space, std::size_t index, std::size_t firstAxis) {
  std::string text;
  for (std::size_t a = firstAxis; a < space.axisCount; ++a) {
    const Axis& axis = space.axis(a);
    if (!text.empty()) text += ' ';
    if (axis.values == AxisValues::Number) text += std::string(axis.key) + ' ';
    // In the sweep's space, index 441 gives 441 / 256 = 1 on the colour axis and 441 % 256 = 185
    // on alpha.
    text += valueName(axis, space.valueOf(index, a));
  }
  return text;
}

}  // namespace blendgrid
