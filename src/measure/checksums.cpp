#include "checksums.h"

#include <zlib.h>

#include <vector>

#include "pixels.h"

namespace blendgrid {
namespace {

// The bits of a value that hold a channel: every one of a palette index.
Uint32 channelBits(const SDL_PixelFormat* format) {
  if (format->palette != nullptr) return 0xffu;
  return format->Rmask | format->Gmask | format->Bmask | format->Amask;
}

Uint32 crcOf(const std::vector<Uint8>& bytes) {
  return static_cast<Uint32>(
      crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

std::size_t pixelsOf(const SDL_Rect& region) {
  return static_cast<std::size_t>(region.w) * region.h;
}

const Uint8* pixelAddress(const SDL_Surface* surface, int x, int y, int bytes) {
  return static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bytes;
}

// Each value masked, most significant byte first. The width fixed at compile
// time keeps the loop plain: it runs for every case of the sweep.
template <int kBytes>
void appendStored(const SDL_Surface* surface, const SDL_Rect& region, Uint32 bits, Uint8* out) {
  for (int y = region.y; y < region.y + region.h; ++y) {
    const Uint8* p = pixelAddress(surface, region.x, y, kBytes);
    for (int x = 0; x < region.w; ++x, p += kBytes) {
      const Uint32 value = storedValueAt<kBytes>(p) & bits;
      for (int shift = 8 * (kBytes - 1); shift >= 0; shift -= 8) {
        *out++ = static_cast<Uint8>(value >> shift);
      }
    }
  }
}

template <int kBytes>
void appendReadBack(const SDL_Surface* surface, const SDL_Rect& region, Uint8* out) {
  Decoder decoded(surface->format);
  for (int y = region.y; y < region.y + region.h; ++y) {
    const Uint8* p = pixelAddress(surface, region.x, y, kBytes);
    for (int x = 0; x < region.w; ++x, p += kBytes) {
      const Rgba& c = decoded(storedValueAt<kBytes>(p));
      *out++ = c.r;
      *out++ = c.g;
      *out++ = c.b;
      *out++ = c.a;
    }
  }
}

}  // namespace

SDL_Rect wholeOf(const SDL_Surface* surface) {
  return SDL_Rect{0, 0, static_cast<Uint16>(surface->w), static_cast<Uint16>(surface->h)};
}

Uint32 storedChecksum(SDL_Surface* surface, const SDL_Rect& region) {
  const SurfaceLock lock(surface);
  const int bytes = surface->format->BytesPerPixel;
  const Uint32 bits = channelBits(surface->format);
  std::vector<Uint8> out(pixelsOf(region) * static_cast<std::size_t>(bytes));
  switch (bytes) {
    case 1:
      appendStored<1>(surface, region, bits, out.data());
      break;
    case 2:
      appendStored<2>(surface, region, bits, out.data());
      break;
    case 3:
      appendStored<3>(surface, region, bits, out.data());
      break;
    default:
      appendStored<4>(surface, region, bits, out.data());
      break;
  }
  return crcOf(out);
}

Uint32 readBackChecksum(SDL_Surface* surface, const SDL_Rect& region) {
  const SurfaceLock lock(surface);
  std::vector<Uint8> out(pixelsOf(region) * 4);
  switch (surface->format->BytesPerPixel) {
    case 1:
      appendReadBack<1>(surface, region, out.data());
      break;
    case 2:
      appendReadBack<2>(surface, region, out.data());
      break;
    case 3:
      appendReadBack<3>(surface, region, out.data());
      break;
    default:
      appendReadBack<4>(surface, region, out.data());
      break;
  }
  return crcOf(out);
}

}  // namespace blendgrid
