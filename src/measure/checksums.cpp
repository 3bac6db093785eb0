#include "measure/checksums.h"

#include <libdeflate.h>

#include <array>
#include <cstddef>
#include <cstring>

#include "core/pixels.h"

namespace blendgrid {
namespace {

// The bits of a value that hold a channel: every one of a palette index.
Uint32 channelBits(const SDL_PixelFormat* format) {
  if (format->palette != nullptr) return 0xffu;
  return format->Rmask | format->Gmask | format->Bmask | format->Amask;
}

// A CRC-32 of zlib's values, of bytes that are made a few pixels at a time
// into a buffer on the stack and hashed when it is full: libdeflate's
// carry-less multiply pays for itself only on pieces of a few hundred bytes
// and more, and a buffer made for every checksum would cost more than the
// hashing.
class EncodedCrc {
 public:
  static constexpr std::size_t kRoom = 8192;

  // Where the next bytes, at most kRoom, go; commit them once made.
  Uint8* reserve(std::size_t bytes) {
    if (used_ + bytes > kRoom) flush();
    return buffer_.data() + used_;
  }
  void commit(std::size_t bytes) { used_ += bytes; }
  // Bytes hashed as they lie, after those made before them.
  void hash(const Uint8* bytes, std::size_t count) {
    flush();
    crc_ = static_cast<Uint32>(libdeflate_crc32(crc_, bytes, count));
  }
  Uint32 value() {
    flush();
    return crc_;
  }

 private:
  void flush() {
    crc_ = static_cast<Uint32>(libdeflate_crc32(crc_, buffer_.data(), used_));
    used_ = 0;
  }

  std::array<Uint8, kRoom> buffer_;  // left as it is: every byte hashed is written first
  std::size_t used_ = 0;
  Uint32 crc_ = 0;
};

// Every row of region, each made into bytes by encode(in, pixels, out), at
// most kRoom / bytesOut pixels at a time.
template <int kBytesIn, int kBytesOut, typename Encode>
Uint32 crcOfRows(const SDL_Surface* surface, const SDL_Rect& region, const Encode& encode) {
  constexpr int kMostPixels = static_cast<int>(EncodedCrc::kRoom) / kBytesOut;
  EncodedCrc crc;
  for (int y = 0; y < region.h; ++y) {
    const Uint8* in = pixelAddress(surface, region.x, region.y + y);
    for (int done = 0; done < region.w; done += kMostPixels) {
      const int pixels = region.w - done < kMostPixels ? region.w - done : kMostPixels;
      const std::size_t bytes = static_cast<std::size_t>(pixels) * kBytesOut;
      encode(in + static_cast<std::size_t>(done) * kBytesIn, pixels, crc.reserve(bytes));
      crc.commit(bytes);
    }
  }
  return crc.value();
}

// A row of values masked, most significant byte first. The width fixed at
// compile time lets the compiler make the loop plain, or vector code.
template <int kBytes>
void encodeStored(const Uint8* in, int pixels, Uint8* out, Uint32 bits) {
  int x = 0;
  if constexpr (kBytes == 4 && SDL_BYTEORDER == SDL_LIL_ENDIAN) {
    // Two at a time: the eight bytes reversed are both values most
    // significant byte first, the second one first.
    const Uint64 bothBits = Uint64{bits} << 32 | bits;
    for (; x + 2 <= pixels; x += 2) {
      Uint64 two;
      std::memcpy(&two, in + x * 4, 8);
      two = __builtin_bswap64(two & bothBits);
      two = two << 32 | two >> 32;
      std::memcpy(out + x * 4, &two, 8);
    }
  }
  if constexpr (kBytes == 3 && SDL_BYTEORDER == SDL_LIL_ENDIAN) {
    // Four at a time, three words in and three out, each pixel's three
    // bytes reversed: in memory, a holds pixel 0's bytes and pixel 1's
    // first, b pixel 1's other two and pixel 2's first two, c the rest.
    const auto byte = [bits](int i) { return bits >> (8 * i) & 0xffu; };
    const Uint32 mask0 = byte(2) | byte(1) << 8 | byte(0) << 16 | byte(2) << 24;
    const Uint32 mask1 = byte(1) | byte(0) << 8 | byte(2) << 16 | byte(1) << 24;
    const Uint32 mask2 = byte(0) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
    for (; x + 4 <= pixels; x += 4) {
      Uint32 a, b, c;
      std::memcpy(&a, in + x * 3, 4);
      std::memcpy(&b, in + x * 3 + 4, 4);
      std::memcpy(&c, in + x * 3 + 8, 4);
      const Uint32 first = (__builtin_bswap32(a) >> 8 | (b & 0xff00u) << 16) & mask0;
      const Uint32 second =
          ((b & 0xffu) | (a >> 16 & 0xff00u) | (c & 0xffu) << 16 | (b & 0xff000000u)) & mask1;
      const Uint32 third = ((b >> 16 & 0xffu) | __builtin_bswap32(c) << 8) & mask2;
      std::memcpy(out + x * 3, &first, 4);
      std::memcpy(out + x * 3 + 4, &second, 4);
      std::memcpy(out + x * 3 + 8, &third, 4);
    }
  }
  for (; x < pixels; ++x) {
    const Uint32 value = loadValue<kBytes>(in + x * kBytes) & bits;
    for (int i = 0; i < kBytes; ++i) {
      out[x * kBytes + i] = static_cast<Uint8>(value >> (8 * (kBytes - 1 - i)));
    }
  }
}

template <int kBytes>
Uint32 storedCrc(const SDL_Surface* surface, const SDL_Rect& region, Uint32 bits) {
  constexpr Uint32 kEveryBit = kBytes == 4 ? ~Uint32{0} : (Uint32{1} << (8 * kBytes)) - 1;
  // Where every bit holds a channel and the value's most significant byte
  // comes first in memory, the rows already are what is hashed.
  if ((kBytes == 1 || SDL_BYTEORDER == SDL_BIG_ENDIAN) && (bits & kEveryBit) == kEveryBit) {
    EncodedCrc crc;
    const std::size_t rowBytes = std::size_t{region.w} * kBytes;
    for (int y = 0; y < region.h; ++y) {
      crc.hash(pixelAddress(surface, region.x, region.y + y), rowBytes);
    }
    return crc.value();
  }
  return crcOfRows<kBytes, kBytes>(surface, region,
                                   [bits](const Uint8* in, int pixels, Uint8* out) {
                                     encodeStored<kBytes>(in, pixels, out, bits);
                                   });
}

template <int kBytes>
Uint32 readBackCrc(const SDL_Surface* surface, const SDL_Rect& region) {
  const SDL_PixelFormat* format = surface->format;
  // The bytes of the last value read back: drawn surfaces hold long runs of
  // one value, and SDL_GetRGBA is a call per pixel. Rgba is r, g, b, a in
  // that order, as what is hashed.
  static_assert(sizeof(Rgba) == 4);
  const auto readBack = [format](Uint32 value) {
    const Rgba c = decode(value, format);
    Uint32 bytes;
    std::memcpy(&bytes, &c, 4);
    return bytes;
  };
  // Begun with the region's first value, so that the loop asks only
  // whether the value changed.
  Uint32 lastValue = 0;
  Uint32 lastBytes = 0;
  if (region.w > 0 && region.h > 0) {
    lastValue = loadValue<kBytes>(pixelAddress(surface, region.x, region.y));
    lastBytes = readBack(lastValue);
  }
  return crcOfRows<kBytes, 4>(surface, region, [&](const Uint8* in, int pixels, Uint8* out) {
    // Kept in locals for the loop: out might alias them for all the
    // compiler knows.
    Uint32 value = lastValue;
    Uint32 bytes = lastBytes;
    for (int x = 0; x < pixels; ++x) {
      const Uint32 next = loadValue<kBytes>(in + x * kBytes);
      if (next != value) {
        value = next;
        bytes = readBack(value);
      }
      std::memcpy(out + x * 4, &bytes, 4);
    }
    lastValue = value;
    lastBytes = bytes;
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
