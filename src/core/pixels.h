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
