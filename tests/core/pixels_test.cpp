// Single pixels read and written against SDL's own: a pixel that SDL_FillRect
// stores is read back at its place and nowhere else, and setPixel stores the
// very bytes that SDL_FillRect does, on surfaces of 1 to 4 bytes a pixel
// whose rows are padded (7 pixels of 3 bytes take a pitch of 24).
#include "core/pixels.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace blendgrid
