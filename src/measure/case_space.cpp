/*
 * Turns the numbers of the case spaces into text and back. An Axis holds a pointer to one of the
 * small name functions here, and valueName, valueNamed and valueNames work through it, so they
 * need no knowledge of the table behind an axis. caseText splits an index into its axis values and
 * joins their names.
 */
#include "measure/case_space.h"

#include <array>

#include "measure/blit_families.h"
#include "measure/twin_pairs.h"

namespace blendgrid {

// The array is static because the returned view points into its strings, which must outlive the
// call. A row past the end makes at() throw.
std::string_view destinationRowName(std::size_t row) {
  // Worked out of each row's format, once.
  static const auto names = [] {
    std::array<std::string, kDestinationCount> made;
    for (std::size_t i = 0; i < made.size(); ++i) made[i] = destinationName(i);
    return made;
  }();
  return names.at(row);
}
std::string_view orderNameAt(std::size_t order) { return kChannelOrders.at(order).name; }
std::string_view colourNameAt(std::size_t colour) { return kColours.at(colour).name; }

int sweepAlphaOf(std::size_t index) { return caseKeyAt(index).alpha; }
int familyAlphaOf(std::size_t index) { return familyKeyOfCase(index).alpha; }
std::string_view conversionNameAt(std::size_t conversion) {
  return kConversionNames.at(conversion);
}
std::string_view familyNameAt(std::size_t family) { return kBlitFamilies.at(family).name; }
std::string_view sourceNameAt(std::size_t source) { return kSourceFormats.at(source).name; }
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
  // Reached only by a value that is none of the enumerators.
  return kSweepSpace;
}

std::string valueName(const Axis& axis, std::size_t value) {
  if (axis.values == AxisValues::Number) {
    // With firstNumber 1, value 0 is written "1".
    return std::to_string(axis.firstNumber + static_cast<int>(value));
  }
  return std::string(axis.nameOf(value));
}

// The search includes from itself, so to find the next value sharing a name, pass the last match
// plus one.
std::optional<std::size_t> valueNamed(const Axis& axis, std::string_view name, std::size_t from) {
  if (axis.values == AxisValues::Number) return std::nullopt;
  for (std::size_t value = from; value < axis.size; ++value) {
    if (axis.nameOf(value) == name) return value;
  }
  return std::nullopt;
}

std::string valueNames(const Axis& axis) {
  std::string text;
  for (std::size_t value = 0; value < axis.size; ++value) {
    const std::string name = valueName(axis, value);
    // Value 0 of a named axis is always its name's first bearer, so the comma test below holds. On
    // a Number axis valueNamed finds nothing, and the text stays empty.
    if (valueNamed(axis, name) != value) continue;  // named before
    if (value > 0) text += ", ";
    text += name;
  }
  return text;
}

std::string caseText(const CaseSpace& space, std::size_t index, std::size_t firstAxis) {
  std::string text;
  for (std::size_t a = firstAxis; a < space.axisCount; ++a) {
    const Axis& axis = space.axis(a);
    if (!text.empty()) text += ' ';
    if (axis.values == AxisValues::Number) text += std::string(axis.key) + ' ';
    // At index 441 of the sweep, alpha is 441 / 1 % 256 = 185 and colour is 441 / 256 = 1.
    text += valueName(axis, space.valueOf(index, a));
  }
  return text;
}

}  // namespace blendgrid
