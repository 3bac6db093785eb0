#include "measure/checksums.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "core/pixels.h"

namespace blendgrid {
namespace {

// The bits of a value that hold a channel: every one of a palette index.
Uint32 channelBits(const SDL_PixelFormat* format) {
  if (format->palette != nullptr) return 0xffu;
  return format->Rmask | format->Gmask | format->Bmask | format->Amask;
}

// The CRC of every row of region, each made into bytes by encodeRow(row,
// out) first, all of them into one buffer: zlib's CRC runs at half its speed
// on pieces as short as a row.
template <typename EncodeRow>
Uint32 crcOfRows(const SDL_Surface* surface, const SDL_Rect& region, std::size_t bytesPerPixelOut,
                 const EncodeRow& encodeRow) {
  const std::size_t rowBytes = static_cast<std::size_t>(region.w) * bytesPerPixelOut;
  std::vector<Uint8> encoded(rowBytes * static_cast<std::size_t>(region.h));
  for (int y = 0; y < region.h; ++y) {
    encodeRow(pixelAddress(surface, region.x, region.y + y),
              encoded.data() + static_cast<std::size_t>(y) * rowBytes);
  }
  return static_cast<Uint32>(crc32_z(crc32(0L, Z_NULL, 0), encoded.data(), encoded.size()));
}

// A row of values masked, most significant byte first. The width fixed at
// compile time lets the compiler make the loop plain, or vector code.
template <int kBytes>
Uint32 storedCrc(const SDL_Surface* surface, const SDL_Rect& region, Uint32 bits) {
  const int width = region.w;
  return crcOfRows(surface, region, kBytes, [width, bits](const Uint8* in, Uint8* out) {
    for (int x = 0; x < width; ++x, in += kBytes, out += kBytes) {
      const Uint32 value = loadValue<kBytes>(in) & bits;
      if constexpr (kBytes == 4) {
        const Uint32 big = SDL_SwapBE32(value);
        std::memcpy(out, &big, 4);
      } else if constexpr (kBytes == 2) {
        const Uint16 big = SDL_SwapBE16(static_cast<Uint16>(value));
        std::memcpy(out, &big, 2);
      } else {
        for (int i = 0; i < kBytes; ++i) {
          out[i] = static_cast<Uint8>(value >> (8 * (kBytes - 1 - i)));
        }
      }
    }
  });
}

template <int kBytes>
Uint32 readBackCrc(const SDL_Surface* surface, const SDL_Rect& region) {
  const int width = region.w;
  Decoder decoded(surface->format);
  return crcOfRows(surface, region, 4, [width, &decoded](const Uint8* in, Uint8* out) {
    for (int x = 0; x < width; ++x, in += kBytes, out += 4) {
      const Rgba& c = decoded(loadValue<kBytes>(in));
      out[0] = c.r;
      out[1] = c.g;
      out[2] = c.b;
      out[3] = c.a;
    }
  });
}

}  // namespace

SDL_Rect wholeOf(const SDL_Surface* surface) {
  return SDL_Rect{0, 0, static_cast<Uint16>(surface->w), static_cast<Uint16>(surface->h)};
}

Uint32 storedChecksum(SDL_Surface* surface, const SDL_Rect& region) {
  const SurfaceLock lock(surface);
  const Uint32 bits = channelBits(surface->format);
  return withPixelWidth(surface->format->BytesPerPixel, [&](auto width) {
    return storedCrc<decltype(width)::value>(surface, region, bits);
  });
}

Uint32 readBackChecksum(SDL_Surface* surface, const SDL_Rect& region) {
  const SurfaceLock lock(surface);
  return withPixelWidth(surface->format->BytesPerPixel, [&](auto width) {
    return readBackCrc<decltype(width)::value>(surface, region);
  });
}

}  // namespace blendgrid
