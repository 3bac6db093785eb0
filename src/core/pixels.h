// Reading and writing single pixels of a surface of any depth, and decoding
// them. A pixel is decoded through its own surface's format, so surfaces of
// different channel orders compare by what they hold, not by how they store
// it. A format without an alpha mask decodes as opaque (a = 255).
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace blendgrid {

struct Rgba {
  std::uint8_t r, g, b, a;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Rgba& o) const { return !(*this == o); }
};

// Holds a surface locked for direct pixel access while in scope, where SDL
// asks for that. Throws Error if it cannot be locked.
class SurfaceLock {
 public:
  explicit SurfaceLock(SDL_Surface* surface);
  ~SurfaceLock();
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;

 private:
  SDL_Surface* surface_;
};

// Where pixel (x, y) of surface lies: rows pitch bytes apart, pixels
// BytesPerPixel bytes apart. Every pixel the program reads or writes
// directly is found here.
inline const Uint8* pixelAddress(const SDL_Surface* surface, int x, int y) {
  return static_cast<const Uint8*>(surface->pixels) + y * surface->pitch +
         x * surface->format->BytesPerPixel;
}

inline Uint8* pixelAddress(SDL_Surface* surface, int x, int y) {
  return const_cast<Uint8*>(pixelAddress(static_cast<const SDL_Surface*>(surface), x, y));
}

// The value of the kBytes bytes at p, as SDL reads it: the pixel's bytes as
// one integer in the machine's byte order. The width fixed at compile time
// keeps a loop over a row of one depth plain.
template <int kBytes>
Uint32 loadValue(const Uint8* p) {
  static_assert(kBytes >= 1 && kBytes <= 4);
  if constexpr (kBytes == 1) {
    return *p;
  } else if constexpr (kBytes == 2) {
    Uint16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else if constexpr (kBytes == 3) {
    return SDL_BYTEORDER == SDL_BIG_ENDIAN ? Uint32{p[0]} << 16 | Uint32{p[1]} << 8 | p[2]
                                           : Uint32{p[2]} << 16 | Uint32{p[1]} << 8 | p[0];
  } else {
    Uint32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
}

// Stores value in the kBytes bytes at p, as SDL writes it: the inverse of
// loadValue. Bits of value above the pixel's bytes are dropped.
template <int kBytes>
void storeValue(Uint8* p, Uint32 value) {
  static_assert(kBytes >= 1 && kBytes <= 4);
  if constexpr (kBytes == 1) {
    *p = static_cast<Uint8>(value);
  } else if constexpr (kBytes == 2) {
    const auto v = static_cast<Uint16>(value);
    std::memcpy(p, &v, sizeof v);
  } else if constexpr (kBytes == 3) {
    const auto high = static_cast<Uint8>(value >> 16);
    const auto low = static_cast<Uint8>(value);
    p[0] = SDL_BYTEORDER == SDL_BIG_ENDIAN ? high : low;
    p[1] = static_cast<Uint8>(value >> 8);
    p[2] = SDL_BYTEORDER == SDL_BIG_ENDIAN ? low : high;
  } else {
    std::memcpy(p, &value, sizeof value);
  }
}

// visit(width) with the bytes a pixel, 1 to 4, as a compile-time constant:
// width is a std::integral_constant<int, N>, whose decltype(width)::value
// names a loadValue or storeValue. The one switch on a pixel's width.
template <typename Visit>
decltype(auto) withPixelWidth(int bytesPerPixel, Visit&& visit) {
  switch (bytesPerPixel) {
    case 1:
      return visit(std::integral_constant<int, 1>{});
    case 2:
      return visit(std::integral_constant<int, 2>{});
    case 3:
      return visit(std::integral_constant<int, 3>{});
    default:
      return visit(std::integral_constant<int, 4>{});
  }
}

// The value stored at (x, y), as SDL reads it.
inline Uint32 storedValue(const SDL_Surface* surface, int x, int y) {
  const Uint8* p = pixelAddress(surface, x, y);
  return withPixelWidth(surface->format->BytesPerPixel,
                        [p](auto width) { return loadValue<decltype(width)::value>(p); });
}

// Whether two palette entries hold the same colour; SDL leaves the fourth
// byte unused.
constexpr bool sameColour(const SDL_Color& a, const SDL_Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

inline Rgba decode(Uint32 value, const SDL_PixelFormat* format) {
  Rgba c{};
  SDL_GetRGBA(value, format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

// The program's own reading and writing of a colour in a format, which
// every ideal goes through. What SDL 1.2 promises of a blit is the same
// whichever implementation is loaded, so the ideal must not be read
// through the loaded one, and the two read channels of fewer than 8 bits
// apart: the classic SDL_GetRGBA repeats a channel's bits below themselves,
// the SDL2-based one rounds through a table of its own (5-bit 29 reads 239
// on the first, 238 on the second). The convention here is the classic
// SDL's, which is pixman's, the X server's compositing:
// - an n-bit channel reads as its n bits repeated from the top down until
//   8 are filled, v << (8 - n) | v >> (2n - 8) for n from 4 to 8: 29,
//   11101, reads 11101 111, 239. 0 reads 0 and the largest value 255, so
//   black, white and opaque are themselves in every format, and every
//   value reads within a level of its share of 255, v * 255 / (2^n - 1);
// - a level is written as its top n bits, v >> (8 - n), as the classic
//   SDL_MapRGB writes it: an 8-bit channel holds the level itself, and a
//   value of up to 8 bits read and written again is the value it was;
// - a palette's value reads as its entry (black beyond the last), and a
//   colour is written as the entry nearest it, by the sum of the squares
//   of the differences in r, g and b, the first of the nearest, as the
//   classic SDL_FindColor finds it;
// - without an alpha channel, and on a palette, alpha reads 255 and is not
//   written.
// So the classic SDL's ideals are what they were. What an SDL reads back of
// a blit is decode() above: that is what is measured against the ideal.

// Where a channel lies in a pixel's value, by its mask: the lowest bit and
// the number of bits.
struct ChannelField {
  int shift = 0, width = 0;
};
constexpr ChannelField fieldOf(Uint32 mask) {
  ChannelField f;
  if (mask == 0) return f;
  while (((mask >> f.shift) & 1u) == 0) ++f.shift;
  while (f.shift + f.width < 32 && ((mask >> (f.shift + f.width)) & 1u) != 0) ++f.width;
  return f;
}

// The bits of a channel width bits wide read as a level: the bits repeated
// from the top down until 8 are filled; the top 8 of a wider channel.
constexpr std::uint8_t widenedLevel(Uint32 bits, int width) {
  if (width <= 0) return 0;
  if (width >= 8) return static_cast<std::uint8_t>(bits >> (width - 8));
  Uint32 repeated = 0;
  int filled = 0;
  for (; filled < 8; filled += width) repeated = repeated << width | bits;
  return static_cast<std::uint8_t>(repeated >> (filled - 8));
}

// A level written into a channel width bits wide: its top width bits; a
// wider channel holds it in its top 8.
constexpr Uint32 narrowedBits(std::uint8_t level, int width) {
  if (width <= 0) return 0;
  return width >= 8 ? Uint32{level} << (width - 8) : Uint32{level} >> (8 - width);
}

// value read by the convention above.
Rgba decodeReplicating(Uint32 value, const SDL_PixelFormat* format);

// c written by the convention above.
Uint32 encodeTruncating(const Rgba& c, const SDL_PixelFormat* format);

// c as the format holds it, by the convention above: written, then read.
inline Rgba heldIn(const Rgba& c, const SDL_PixelFormat* format) {
  return decodeReplicating(encodeTruncating(c, format), format);
}

// The pixel at (x, y), decoded.
Rgba pixelAt(const SDL_Surface* surface, int x, int y);

// Stores c at (x, y), encoded in the surface's format.
void setPixel(SDL_Surface* surface, int x, int y, const Rgba& c);

// Decodes the values of one format, remembering the last one: drawn surfaces
// hold long runs of one value, and SDL_GetRGBA is a call per pixel.
class Decoder {
 public:
  explicit Decoder(const SDL_PixelFormat* format) : format_(format) {}
  const Rgba& operator()(Uint32 value) {
    if (!valid_ || value != lastValue_) {
      lastValue_ = value;
      last_ = decode(value, format_);
      valid_ = true;
    }
    return last_;
  }

 private:
  const SDL_PixelFormat* format_;
  bool valid_ = false;
  Uint32 lastValue_ = 0;
  Rgba last_{};
};

// Pixels decoded to r, g, b, a, row after row: plain data for a picture.
struct PixelGrid {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;

  const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The part of surface inside region, whose corner lies on the surface,
// clipped to the surface and decoded.
PixelGrid gridOf(SDL_Surface* surface, const SDL_Rect& region);

// to minus from, channel by channel: r, g, b, a.
constexpr std::array<int, 4> channelDifferences(const Rgba& from, const Rgba& to) {
  return {to.r - from.r, to.g - from.g, to.b - from.b, to.a - from.a};
}

enum class Channels { Colour, ColourAndAlpha };

// The difference in the channel where to lies furthest from from, as to minus
// from: positive where to is the brighter. Over r, g and b, or over all four.
// Here in the header, since comparisons call it for every pixel that differs.
constexpr int largestDifference(const Rgba& from, const Rgba& to, Channels channels) {
  const std::array<int, 4> d = channelDifferences(from, to);
  const std::size_t count = channels == Channels::ColourAndAlpha ? 4 : 3;
  int largest = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if ((d[i] < 0 ? -d[i] : d[i]) > (largest < 0 ? -largest : largest)) largest = d[i];
  }
  return largest;
}

}  // namespace blendgrid
