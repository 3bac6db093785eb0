// The sweep's cases: every destination, channel order, colour and alpha. A
// case is named by its key, and every list of cases keeps the keys in one
// order: destination by destination, each order by order, each order colour
// by colour, each colour alpha by alpha. caseIndex gives a key's place in it.
// The axes and their order live here and nowhere else.
#pragma once

#include <array>
#include <cstddef>

#include "core/formats.h"
#include "core/pattern.h"
#include "measure/destinations.h"

namespace blendgrid {

constexpr int kAlphaLevels = 256;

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

constexpr std::size_t kCasesPerOrder = kColours.size() * kAlphaLevels;
constexpr std::size_t kCasesPerDestination = kChannelOrders.size() * kCasesPerOrder;
constexpr std::size_t kCaseCount = kDestinationCount * kCasesPerDestination;

constexpr std::size_t caseIndex(const CaseKey& key) {
  return ((key.destination * kChannelOrders.size() + static_cast<std::size_t>(key.order)) *
              kColours.size() +
          static_cast<std::size_t>(key.colour)) *
             kAlphaLevels +
         static_cast<std::size_t>(key.alpha);
}

constexpr CaseKey caseKeyAt(std::size_t index) {
  const std::size_t alpha = index % kAlphaLevels;
  const std::size_t colour = index / kAlphaLevels % kColours.size();
  const std::size_t order = index / kAlphaLevels / kColours.size() % kChannelOrders.size();
  const std::size_t destination = index / kCasesPerDestination;
  return CaseKey{destination, static_cast<ChannelOrder>(order), static_cast<Colour>(colour),
                 static_cast<int>(alpha)};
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

}  // namespace blendgrid
