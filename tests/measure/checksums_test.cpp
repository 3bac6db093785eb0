// The checksums against what they are documented to hash, computed here the
// plain way with zlib's own CRC-32: each stored value masked to its
// format's channels, most significant byte first, and each pixel read back
// as r, g, b, a. Surfaces of every width of pixel, with bits outside the
// channels set, runs of one value and single values, regions inside the
// surface, and rows longer than the checksums hash at a time.
#include "measure/checksums.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/pixels.h"
#include "core/surface.h"
#include "core/video.h"

namespace blendgrid {
namespace {

struct FormatCase {
  const char* name;
  int depth;
  ChannelMasks masks;
  // A format that no SDL 2 pixel format matches, which the SDL2-based SDL
  // makes on little-endian machines alone: where it refuses, there is no
  // surface to hash, and the 24-bit path that it tests is the
  // little-endian one anyway.
  bool mayBeRefused = false;
};

constexpr FormatCase kFormats[] = {
    {"ARGB8888", 32, {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}},
    {"XRGB8888", 32, {0x00ff0000, 0x0000ff00, 0x000000ff, 0}},
    {"RGB888", 24, {0x00ff0000, 0x0000ff00, 0x000000ff, 0}},
    {"RGB666", 24, {0x003f0000, 0x00003f00, 0x0000003f, 0}, true},
    {"BGR565", 16, {0x001f, 0x07e0, 0xf800, 0}},
    {"RGB555", 16, {0x7c00, 0x03e0, 0x001f, 0}},
    {"INDEX8", 8, {0, 0, 0, 0}},
};

struct Shape {
  int width, height;
  SDL_Rect region;
};

// Widths of every remainder by four, so that pixels hashed in pairs or
// fours leave each number over; regions off the corner; and rows of 9000
// bytes and more, longer than one piece.
constexpr Shape kShapes[] = {
    {1, 1, {0, 0, 1, 1}},       {7, 5, {0, 0, 7, 5}},  {7, 5, {2, 1, 3, 4}},
    {10, 3, {1, 1, 8, 2}},      {10, 3, {3, 0, 6, 3}}, {2251, 3, {0, 0, 2251, 3}},
    {2251, 3, {5, 1, 2245, 2}},
};

// A value in every bit of the pixel, channel or not, that changes in runs
// of one to four pixels, so that a remembered value is both kept and
// dropped.
Uint32 rawValueAt(int x, int y) {
  const Uint32 run = static_cast<Uint32>((x + 3 * y) / (1 + (x + y) % 4));
  return run * 2654435761u ^ static_cast<Uint32>(y) * 40503u;
}

SurfacePtr filledSurface(const FormatCase& format, int width, int height) {
  SurfacePtr s = makeSurface(width, height, format.depth, format.masks, "a surface to hash");
  if (s->format->palette != nullptr) {
    std::vector<SDL_Color> colours(256);
    for (int i = 0; i < 256; ++i) {
      colours[i] = SDL_Color{static_cast<Uint8>(i), static_cast<Uint8>(255 - i),
                             static_cast<Uint8>(i * 7), 0};
    }
    SDL_SetColors(s.get(), colours.data(), 0, 256);
  }
  const SurfaceLock lock(s.get());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Uint8* p = pixelAddress(s.get(), x, y);
      withPixelWidth(s->format->BytesPerPixel,
                     [&](auto bytes) { storeValue<decltype(bytes)::value>(p, rawValueAt(x, y)); });
    }
  }
  return s;
}

Uint32 zlibCrc(const std::vector<Uint8>& bytes) {
  return static_cast<Uint32>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

Uint32 expectedStored(SDL_Surface* s, const SDL_Rect& r) {
  const SDL_PixelFormat* f = s->format;
  const Uint32 bits = f->palette != nullptr ? 0xffu : f->Rmask | f->Gmask | f->Bmask | f->Amask;
  std::vector<Uint8> bytes;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) {
      const Uint32 value = storedValue(s, x, y) & bits;
      for (int i = f->BytesPerPixel - 1; i >= 0; --i) {
        bytes.push_back(static_cast<Uint8>(value >> (8 * i)));
      }
    }
  }
  return zlibCrc(bytes);
}

Uint32 expectedReadBack(SDL_Surface* s, const SDL_Rect& r) {
  std::vector<Uint8> bytes;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) {
      Uint8 c[4];
      SDL_GetRGBA(storedValue(s, x, y), s->format, &c[0], &c[1], &c[2], &c[3]);
      bytes.insert(bytes.end(), c, c + 4);
    }
  }
  return zlibCrc(bytes);
}

TEST(ChecksumsTest, HashWhatTheyAreDocumentedToHash) {
  const HeadlessVideo video;
  for (const FormatCase& format : kFormats) {
    if (format.mayBeRefused) {
      SurfacePtr probe(SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, format.depth, format.masks.r,
                                            format.masks.g, format.masks.b, format.masks.a),
                       SDL_FreeSurface);
      if (probe == nullptr) continue;
    }
    for (const Shape& shape : kShapes) {
      SurfacePtr s = filledSurface(format, shape.width, shape.height);
      SDL_Rect region = shape.region;
      const std::string where = std::string(format.name) + ", " + std::to_string(shape.width) +
                                " x " + std::to_string(shape.height) + " at (" +
                                std::to_string(region.x) + ", " + std::to_string(region.y) + ")";
      EXPECT_EQ(storedChecksum(s.get(), region), expectedStored(s.get(), region)) << where;
      EXPECT_EQ(readBackChecksum(s.get(), region), expectedReadBack(s.get(), region)) << where;
    }
  }
}

TEST(ChecksumsTest, BitsOutsideTheChannelsLeaveTheStoredChecksumAlone) {
  const HeadlessVideo video;
  SurfacePtr s = filledSurface(kFormats[1], 9, 2);
  const SDL_Rect whole = wholeOf(s.get());
  const Uint32 before = storedChecksum(s.get(), whole);
  Uint8* p = pixelAddress(s.get(), 4, 1);
  storeValue<4>(p, loadValue<4>(p) ^ 0xff000000u);
  EXPECT_EQ(storedChecksum(s.get(), whole), before);
  storeValue<4>(p, loadValue<4>(p) ^ 0x00000001u);
  EXPECT_NE(storedChecksum(s.get(), whole), before);
}

}  // namespace
}  // namespace blendgrid
