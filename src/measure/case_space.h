// The sweep's cases: every channel order, colour and alpha. A case is named by
// its key, and every list of cases keeps the keys in one order, the order of
// kCaseKeys: order by order, each order colour by colour, each colour alpha
// by alpha. caseIndex gives a key's place in it. The axes and their order
// live here and nowhere else.
#pragma once

#include <array>
#include <cstddef>

#include "formats.h"
#include "pattern.h"

namespace blendgrid {

constexpr int kAlphaLevels = 256;

struct CaseKey {
  ChannelOrder order = ChannelOrder::RGBA;
  Colour colour = Colour::Red;
  int alpha = 0;

  bool operator==(const CaseKey& o) const {
    return order == o.order && colour == o.colour && alpha == o.alpha;
  }
  bool operator!=(const CaseKey& o) const { return !(*this == o); }
};

constexpr std::size_t kCaseCount = kChannelOrders.size() * kColours.size() * kAlphaLevels;
constexpr std::size_t kCasesPerOrder = kCaseCount / kChannelOrders.size();

constexpr std::size_t caseIndex(const CaseKey& key) {
  return (static_cast<std::size_t>(key.order) * kColours.size() +
          static_cast<std::size_t>(key.colour)) *
             kAlphaLevels +
         static_cast<std::size_t>(key.alpha);
}

constexpr CaseKey caseKeyAt(std::size_t index) {
  const std::size_t alpha = index % kAlphaLevels;
  const std::size_t colour = index / kAlphaLevels % kColours.size();
  const std::size_t order = index / kAlphaLevels / kColours.size();
  return CaseKey{static_cast<ChannelOrder>(order), static_cast<Colour>(colour),
                 static_cast<int>(alpha)};
}

constexpr std::array<CaseKey, kCaseCount> allCaseKeys() {
  std::array<CaseKey, kCaseCount> keys{};
  for (std::size_t i = 0; i < kCaseCount; ++i) keys[i] = caseKeyAt(i);
  return keys;
}

// Every case, in index order.
inline constexpr std::array<CaseKey, kCaseCount> kCaseKeys = allCaseKeys();

constexpr bool everyKeyIndexesItsOwnPlace() {
  for (std::size_t i = 0; i < kCaseCount; ++i) {
    if (caseIndex(kCaseKeys[i]) != i) return false;
  }
  return true;
}
static_assert(everyKeyIndexesItsOwnPlace(), "caseIndex and caseKeyAt must agree");

// The order that every other order is measured against.
constexpr ChannelOrder kReferenceOrder = ChannelOrder::RGBA;

}  // namespace blendgrid
