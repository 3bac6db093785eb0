// Single pixels read and written against SDL's own: a pixel that SDL_FillRect
// stores is read back at its place and nowhere else, and setPixel stores the
// very bytes that SDL_FillRect does, on surfaces of 1 to 4 bytes a pixel
// whose rows are padded (7 pixels of 3 bytes take a pitch of 24). And the
// program's own reading and writing for the ideals, by hand on either SDL,
// and as the classic SDL reads and writes every value.
#include "core/pixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/surface.h"
#include "core/video.h"

namespace blendgrid {
namespace {

constexpr int kWidth = 7;
constexpr int kHeight = 5;

struct FormatCase {
  const char* name;
  int depth;
  ChannelMasks masks;
  Rgba colour;  // every stored byte of it unlike the others and not zero
};

constexpr FormatCase kFormats[] = {
    {"INDEX8", 8, {0, 0, 0, 0}, {90, 165, 45, 255}},  // entry 90 of the palette below
    {"RGB565", 16, {0xf800, 0x07e0, 0x001f, 0}, {0x50, 0xa4, 0x18, 255}},
    {"RGB888", 24, {0xff0000, 0x00ff00, 0x0000ff, 0}, {0x12, 0x34, 0x56, 255}},
    {"BGR888", 24, {0x0000ff, 0x00ff00, 0xff0000, 0}, {0x12, 0x34, 0x56, 255}},
    {"RGBA8888", 32, {0xff000000, 0x00ff0000, 0x0000ff00, 0x000000ff}, {0x12, 0x34, 0x56, 0x78}},
};

SurfacePtr blankSurface(const FormatCase& f) {
  SurfacePtr surface = makeSurface(kWidth, kHeight, f.depth, f.masks, f.name);
  if (surface->format->palette != nullptr) {
    // Colours all apart, so that a colour maps back to its one index.
    std::vector<SDL_Color> colours(256);
    for (int i = 0; i < 256; ++i) {
      colours[i] = SDL_Color{Uint8(i), Uint8(255 - i), Uint8(i / 2), 0};
    }
    SDL_SetPalette(surface.get(), SDL_LOGPAL, colours.data(), 0, 256);
  }
  SDL_FillRect(surface.get(), nullptr, 0);
  return surface;
}

std::vector<Uint8> bytesOf(const SDL_Surface* s) {
  const auto* p = static_cast<const Uint8*>(s->pixels);
  return std::vector<Uint8>(p, p + static_cast<std::size_t>(s->pitch) * s->h);
}

TEST(PixelsTest, APixelThatSdlStoresIsReadAtItsPlaceAlone) {
  HeadlessVideo video;
  for (const FormatCase& f : kFormats) {
    SurfacePtr surface = blankSurface(f);
    const Uint32 value =
        SDL_MapRGBA(surface->format, f.colour.r, f.colour.g, f.colour.b, f.colour.a);
    ASSERT_NE(value, 0u) << f.name;
    SDL_Rect at{5, 3, 1, 1};
    ASSERT_EQ(SDL_FillRect(surface.get(), &at, value), 0) << f.name;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        EXPECT_EQ(storedValue(surface.get(), x, y), x == 5 && y == 3 ? value : 0u)
            << f.name << " at (" << x << ", " << y << ")";
      }
    }
    EXPECT_EQ(pixelAt(surface.get(), 5, 3), decode(value, surface->format)) << f.name;
  }
}

TEST(PixelsTest, SetPixelStoresTheBytesThatSdlStores) {
  HeadlessVideo video;
  for (const FormatCase& f : kFormats) {
    SurfacePtr bySdl = blankSurface(f);
    SurfacePtr bySetPixel = blankSurface(f);
    const Uint32 value = SDL_MapRGBA(bySdl->format, f.colour.r, f.colour.g, f.colour.b, f.colour.a);
    for (const auto& [x, y] : {std::pair{0, 0}, {6, 0}, {2, 1}, {6, 4}}) {
      SDL_Rect at{Sint16(x), Sint16(y), 1, 1};
      ASSERT_EQ(SDL_FillRect(bySdl.get(), &at, value), 0) << f.name;
      setPixel(bySetPixel.get(), x, y, decode(value, bySdl->format));
    }
    EXPECT_EQ(bytesOf(bySetPixel.get()), bytesOf(bySdl.get())) << f.name;
  }
}

// An n-bit channel reads as its bits repeated from the top down until 8 are
// filled, and a level writes as its top n bits.
TEST(IdealConventionTest, AChannelReadsAsItsBitsRepeatedAndWritesAsItsTopBits) {
  struct Channel {
    int width;
    Uint32 bits;
    int level;
  };
  for (const Channel& c : {
           Channel{5, 29, 239},  // 11101 -> 11101 111
           Channel{5, 20, 165},  // 10100 -> 10100 101
           Channel{5, 31, 255},  // 11111 -> 11111 111
           Channel{5, 0, 0},
           Channel{6, 58, 235},  // 111010 -> 111010 11
           Channel{6, 18, 73},   // 010010 -> 010010 01
           Channel{4, 0xa, 0xaa},
           Channel{3, 5, 182},  // 101 -> 101 101 10
           Channel{1, 1, 255},
           Channel{8, 0x5a, 0x5a},
       }) {
    EXPECT_EQ(widenedLevel(c.bits, c.width), c.level) << c.width << " bits " << c.bits;
    EXPECT_EQ(narrowedBits(static_cast<std::uint8_t>(c.level), c.width), c.bits)
        << c.width << " bits, level " << c.level;
  }
  // Every level of a step writes as its bits: 232 to 239 as 5-bit 29.
  for (int level = 232; level <= 239; ++level) {
    EXPECT_EQ(narrowedBits(static_cast<std::uint8_t>(level), 5), 29u) << level;
  }
}

constexpr FormatCase kRgb555{"RGB555", 15, {0x7c00, 0x03e0, 0x001f, 0}, {}};
constexpr FormatCase kArgb4444{"ARGB4444", 16, {0x0f00, 0x00f0, 0x000f, 0xf000}, {}};

// Values of 16- and 15-bit formats and of a palette read and written by
// hand, the same on either SDL (the SDL2-based one reads 5-bit 29 as 238).
TEST(IdealConventionTest, FormatsReadAndWriteAsWorkedOutByHand) {
  HeadlessVideo video;
  struct Held {
    FormatCase format;
    Uint32 value;
    Rgba read;
  };
  for (const Held& h : {
           // red 29 (11101), green 58 (111010), blue 18 (10010 -> 10010 100)
           Held{kFormats[1], 29u << 11 | 58u << 5 | 18u, {239, 235, 148, 255}},
           // red 29, green 9 (01001 -> 01001 010), blue 31
           Held{kRgb555, 29u << 10 | 9u << 5 | 31u, {239, 74, 255, 255}},
           // alpha 3 (0011 -> 0011 0011), red 15, green 0, blue 5 (0101 0101)
           Held{kArgb4444, 0x3f05, {255, 0, 85, 51}},
           // entry 90 of blankSurface's palette: 90, 255 - 90, 90 / 2
           Held{kFormats[0], 90, {90, 165, 45, 255}},
       }) {
    SurfacePtr surface = blankSurface(h.format);
    EXPECT_EQ(decodeReplicating(h.value, surface->format), h.read) << h.format.name;
    EXPECT_EQ(encodeTruncating(h.read, surface->format), h.value) << h.format.name;
    EXPECT_EQ(heldIn(h.read, surface->format), h.read) << h.format.name;
  }
}

// A colour writes as the nearest entry, by the sum of the squared
// differences, the first of two as near.
TEST(IdealConventionTest, AColourWritesAsTheNearestEntryTheFirstOnATie) {
  HeadlessVideo video;
  SurfacePtr surface = blankSurface(kFormats[0]);
  // Black, 10, 20 and 10 again in red; white in every other entry.
  std::vector<SDL_Color> colours(256, SDL_Color{255, 255, 255, 0});
  colours[0] = SDL_Color{0, 0, 0, 0};
  colours[1] = colours[3] = SDL_Color{10, 0, 0, 0};
  colours[2] = SDL_Color{20, 0, 0, 0};
  SDL_SetPalette(surface.get(), SDL_LOGPAL, colours.data(), 0, 256);
  for (const auto& [colour, entry] : {
           std::pair{Rgba{10, 0, 0, 255}, 1u},       // 1 and 3 are it: the first
           std::pair{Rgba{15, 0, 0, 255}, 1u},       // 25 from 1 and from 2
           std::pair{Rgba{16, 0, 0, 255}, 2u},       // 36 from 1, 16 from 2
           std::pair{Rgba{4, 3, 0, 255}, 0u},        // 25 from 0, 45 from 1
           std::pair{Rgba{200, 200, 200, 255}, 4u},  // the first white
       }) {
    EXPECT_EQ(encodeTruncating(colour, surface->format), entry)
        << int{colour.r} << "," << int{colour.g} << "," << int{colour.b};
  }
}

bool onClassicSdl() {
  const char* expected = std::getenv("EXPECTED_IMPLEMENTATION");
  return expected == nullptr || std::string(expected) == "classic";
}

// The convention is the classic SDL's, so that its runs are as they were:
// every value of formats of fewer than 8 bits a channel reads as its
// SDL_GetRGBA reads it, a level of each channel of every format writes as
// its SDL_MapRGBA writes it, and a colour as SDL_MapRGB finds the nearest
// entry of a palette.
TEST(IdealConventionTest, TheClassicSdlReadsAndWritesAlike) {
  if (!onClassicSdl()) GTEST_SKIP() << "the SDL2-based SDL reads through a table of its own";
  HeadlessVideo video;
  for (const FormatCase& f : {kFormats[1], kRgb555, kArgb4444}) {
    SurfacePtr surface = blankSurface(f);
    for (Uint32 value = 0; value < 1u << f.depth; ++value) {
      ASSERT_EQ(decodeReplicating(value, surface->format), decode(value, surface->format))
          << f.name << " " << value;
    }
  }
  for (const FormatCase& f : {kFormats[1], kRgb555, kArgb4444, kFormats[2], kFormats[4]}) {
    SurfacePtr surface = blankSurface(f);
    for (int level = 0; level < 256; ++level) {
      const auto v = static_cast<Uint8>(level);
      const Rgba c{v, static_cast<Uint8>(255 - v), static_cast<Uint8>(v / 3),
                   static_cast<Uint8>(v ^ 0x5a)};
      ASSERT_EQ(encodeTruncating(c, surface->format),
                SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a))
          << f.name << " " << level;
    }
  }
  SurfacePtr palette = blankSurface(kFormats[0]);
  for (int r = 0; r < 256; r += 5) {
    for (int g = 0; g < 256; g += 5) {
      const Rgba c{static_cast<Uint8>(r), static_cast<Uint8>(g), 17, 255};
      ASSERT_EQ(encodeTruncating(c, palette->format), SDL_MapRGB(palette->format, c.r, c.g, c.b))
          << r << "," << g;
    }
  }
}

}  // namespace
}  // namespace blendgrid
