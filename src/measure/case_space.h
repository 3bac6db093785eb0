// The cases of each kind of run, declared once: a run's case is named by
// its key, one value on each of its kind's axes, and every list of cases
// keeps the keys in one order, the first axis outermost. A case's index is
// its place in that order, over every value of every axis: the one number
// by which the measurement, the digest, the stored run and the comparison
// know a case. What each axis holds (the orders, colours and destinations)
// is declared in its own table (formats.h, pattern.h, destinations.h); the
// axes themselves, their JSON names and their order, here.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/formats.h"
#include "core/pattern.h"
#include "measure/destinations.h"

namespace blendgrid {

// The twin report, the sweep, and the blit families that the sweep's
// document holds beside its own cases.
enum class RunKind { TwinPairs, Sweep, Families };

// How an axis's value is written: by a name of its table's ("ARGB"); by
// the name that the run gives it (a destination, by the format that SDL
// gave it: "BGR888" where another run's SDL gives "RGB888"); as its colour's
// channels ([255, 0, 0], named "red" in text); or as a number, from the
// axis's first (alpha 0, pair 1).
enum class AxisValues { Named, RunNamed, Colour, Number };

struct Axis {
  std::string_view key;     // in a case's JSON, and in what is said of a case
  std::string_view plural;  // what its values are, in what is said of them
  std::size_t size;         // how many values
  AxisValues values;
  // The name of a value (Named, Colour; for RunNamed, what it stands for),
  // which lives as long as the program: a lookup by name makes no string.
  std::string_view (*nameOf)(std::size_t value) = nullptr;
  int firstNumber = 0;  // what a Number axis writes for its value 0
};

// A kind of run's cases: its axes in order, and how many composites a case
// has (each checked on its own: the sweep's one, a twin pair's RGBA and
// ABGR).
struct CaseSpace {
  RunKind kind;
  std::string_view name;     // of the report, as its JSON and the text name it
  std::string_view listKey;  // of the document's list of cases
  const Axis* axes;
  std::size_t axisCount;
  std::size_t composites;
  // How many of the first axes a comparison's rows are told apart by: the
  // sweep's are of a destination and order, the twin report's one of all.
  std::size_t rowAxes;
  // The alpha of the case at index, by which a row's differing cases are told.
  int (*alphaOf)(std::size_t index);

  constexpr const Axis& axis(std::size_t a) const { return axes[a]; }
  // How many cases follow one another before the axis's value changes.
  constexpr std::size_t stride(std::size_t a) const {
    std::size_t n = 1;
    for (std::size_t i = a + 1; i < axisCount; ++i) n *= axes[i].size;
    return n;
  }
  constexpr std::size_t size() const { return axisCount == 0 ? 0 : axes[0].size * stride(0); }
  // The value on axis a of the case at index.
  constexpr std::size_t valueOf(std::size_t index, std::size_t a) const {
    return index / stride(a) % axes[a].size;
  }
  // The index of the case whose values are those of index but on axis a.
  constexpr std::size_t withValue(std::size_t index, std::size_t a, std::size_t value) const {
    return index - valueOf(index, a) * stride(a) + value * stride(a);
  }
  // The axis of the given key, or axisCount.
  constexpr std::size_t axisNamed(std::string_view key) const {
    for (std::size_t a = 0; a < axisCount; ++a) {
      if (axes[a].key == key) return a;
    }
    return axisCount;
  }
};

constexpr int kAlphaLevels = 256;

std::string_view destinationRowName(std::size_t row);
std::string_view orderNameAt(std::size_t order);
std::string_view colourNameAt(std::size_t colour);

// The sweep's axes, outermost first.
enum class SweepAxis { Destination, Order, Colour, Alpha };
inline constexpr std::array<Axis, 4> kSweepAxes{{
    {"destination", "destinations", kDestinationCount, AxisValues::RunNamed, destinationRowName},
    {"order", "channel orders", kChannelOrders.size(), AxisValues::Named, orderNameAt},
    {"colour", "colours", kColours.size(), AxisValues::Colour, colourNameAt},
    {"alpha", "alphas", kAlphaLevels, AxisValues::Number},
}};
constexpr std::size_t axisOf(SweepAxis axis) { return static_cast<std::size_t>(axis); }
int sweepAlphaOf(std::size_t index);
inline constexpr CaseSpace kSweepSpace{RunKind::Sweep,    "sweep", "cases", kSweepAxes.data(),
                                       kSweepAxes.size(), 1,       2,       sweepAlphaOf};

// A case of the sweep by its values, as the code that measures it uses it.
struct CaseKey {
  std::size_t destination = 0;  // a row of kDestinations
  ChannelOrder order = ChannelOrder::RGBA;
  Colour colour = Colour::Red;
  int alpha = 0;

  constexpr bool operator==(const CaseKey& o) const {
    return destination == o.destination && order == o.order && colour == o.colour &&
           alpha == o.alpha;
  }
  constexpr bool operator!=(const CaseKey& o) const { return !(*this == o); }
};

constexpr std::size_t kCaseCount = kSweepSpace.size();
// The cases of one destination, and of one order on it.
constexpr std::size_t kCasesPerDestination = kSweepSpace.stride(axisOf(SweepAxis::Destination));
constexpr std::size_t kCasesPerOrder = kSweepSpace.stride(axisOf(SweepAxis::Order));

constexpr std::size_t caseIndex(const CaseKey& key) {
  const auto at = [](SweepAxis axis, std::size_t value) {
    return value * kSweepSpace.stride(axisOf(axis));
  };
  return at(SweepAxis::Destination, key.destination) +
         at(SweepAxis::Order, static_cast<std::size_t>(key.order)) +
         at(SweepAxis::Colour, static_cast<std::size_t>(key.colour)) +
         at(SweepAxis::Alpha, static_cast<std::size_t>(key.alpha));
}

constexpr CaseKey caseKeyAt(std::size_t index) {
  const auto value = [index](SweepAxis axis) { return kSweepSpace.valueOf(index, axisOf(axis)); };
  return CaseKey{value(SweepAxis::Destination), static_cast<ChannelOrder>(value(SweepAxis::Order)),
                 static_cast<Colour>(value(SweepAxis::Colour)),
                 static_cast<int>(value(SweepAxis::Alpha))};
}

// The first case of a destination, and the one after its last.
constexpr std::size_t firstCaseOf(std::size_t destination) {
  return destination * kCasesPerDestination;
}
constexpr std::size_t endOfCasesOf(std::size_t destination) { return firstCaseOf(destination + 1); }

// Each axis at both of its ends, and a case inside.
constexpr bool keysIndexTheirOwnPlaces() {
  for (const std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{kAlphaLevels} - 1,
                              kCasesPerOrder - 1, kCasesPerOrder, kCasesPerDestination - 1,
                              kCasesPerDestination, kCasesPerDestination + 1234, kCaseCount - 1}) {
    if (caseIndex(caseKeyAt(i)) != i) return false;
  }
  return caseKeyAt(kCaseCount - 1) ==
         CaseKey{kDestinationCount - 1, ChannelOrder::BGRA, Colour::White, kAlphaLevels - 1};
}
static_assert(keysIndexTheirOwnPlaces(), "caseIndex and caseKeyAt must agree");

// The order that every other order is measured against.
constexpr ChannelOrder kReferenceOrder = ChannelOrder::RGBA;

// The description of a kind of run's cases.
const CaseSpace& caseSpaceOf(RunKind kind);

// The name of a value of an axis: its table's, or the number it is written as.
std::string valueName(const Axis& axis, std::size_t value);

// The first value of the axis from the given one on whose name (nameOf) is
// name: the next of those that share it, as a screen and an off-screen
// surface of one format do. None where no further value is so named, and
// on a Number axis, whose values have no names. Every reader of a value by
// its name, on the command line and in a stored run, finds it so.
std::optional<std::size_t> valueNamed(const Axis& axis, std::string_view name,
                                      std::size_t from = 0);

// Every name of the axis's values, once each, in their order, as a
// message lists them: "per-pixel, per-pixel-rle, ...".
std::string valueNames(const Axis& axis);

// The case at index as the text names it, by its values on the axes from
// the first given on: "ARGB red alpha 185" (a number after its axis's key).
std::string caseText(const CaseSpace& space, std::size_t index, std::size_t firstAxis = 0);

}  // namespace blendgrid
