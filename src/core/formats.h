// The 32-bit channel orders that cells are drawn in, named most significant
// byte first, with the masks that SDL_CreateRGBSurface takes for each. The
// window uses RGBA and ABGR; the sweep measures every 32-bit order with an
// 8-bit alpha channel.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <string>

namespace blendgrid {

enum class ChannelOrder { RGBA, ABGR, ARGB, BGRA };

struct ChannelMasks {
  Uint32 r, g, b, a;
};

constexpr bool operator==(const ChannelMasks& p, const ChannelMasks& q) {
  return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
}

struct ChannelOrderInfo {
  ChannelOrder order;
  const char* name;
  ChannelMasks masks;
};

// Whether each row of a table stands at the index of its own enumerator, so
// that the enumerator can index the table.
template <typename Row, std::size_t N, typename Enum>
constexpr bool rowsFollowTheirEnumeration(const std::array<Row, N>& rows, Enum Row::*key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(rows[i].*key) != i) return false;
  }
  return true;
}

// A table of as many rows as it is given, so that a row is added by its
// line alone: tableOf<Row>({{...}, {...}}).
template <typename Row, std::size_t N>
constexpr std::array<Row, N> tableOf(const Row (&rows)[N]) {
  std::array<Row, N> table{};
  for (std::size_t i = 0; i < N; ++i) table[i] = rows[i];
  return table;
}

// In the order of the enumeration, so that an order indexes its own row.
constexpr auto kChannelOrders = tableOf<ChannelOrderInfo>({
    {ChannelOrder::RGBA, "RGBA", {0xff000000u, 0x00ff0000u, 0x0000ff00u, 0x000000ffu}},
    {ChannelOrder::ABGR, "ABGR", {0x000000ffu, 0x0000ff00u, 0x00ff0000u, 0xff000000u}},
    {ChannelOrder::ARGB, "ARGB", {0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0xff000000u}},
    {ChannelOrder::BGRA, "BGRA", {0x0000ff00u, 0x00ff0000u, 0xff000000u, 0x000000ffu}},
});

static_assert(rowsFollowTheirEnumeration(kChannelOrders, &ChannelOrderInfo::order),
              "kChannelOrders must follow the order of ChannelOrder");

constexpr const ChannelOrderInfo& orderInfo(ChannelOrder order) {
  return kChannelOrders[static_cast<std::size_t>(order)];
}
constexpr ChannelMasks masksOf(ChannelOrder order) { return orderInfo(order).masks; }
constexpr const char* orderName(ChannelOrder order) { return orderInfo(order).name; }

// The screen's own 32-bit format: red, green, blue and an unused byte.
constexpr ChannelMasks kXrgbMasks{0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0};

// A pixel format's name in the usual notation: the channels from the most
// significant bit down, then their widths, X for bits that hold none:
// "XRGB8888", "RGB888", "RGB565", "ARGB8888". A palette is "INDEX8". The
// masks are of a pixel's value, as SDL reads it in the machine's byte order.
std::string formatName(int bitsPerPixel, const ChannelMasks& masks, bool paletted);

}  // namespace blendgrid
