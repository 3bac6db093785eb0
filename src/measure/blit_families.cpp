#include "measure/blit_families.h"

#include <SDL_gfxPrimitives.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "measure/checksums.h"
#include "measure/composite.h"

namespace blendgrid {
namespace {

std::string sourceWhat(SourceFormat source, BlitFamily family, Colour colour) {
  return std::string("the ") + sourceRow(source).name + " source of the " + familyRow(family).name +
         " " + colourName(colour) + " case";
}

void setSourcePalette(SDL_Surface* surface, const std::string& what) {
  // A copy: SDL_SetColors takes the colours through a pointer to non-const.
  std::array<SDL_Color, kSourcePalette.size()> colours = kSourcePalette;
  // What SDL_SetColors returns differs between the implementations for a
  // surface that is not the screen; what the palette holds afterwards does
  // not.
  SDL_SetColors(surface, colours.data(), 0, static_cast<int>(colours.size()));
  const SDL_Palette* palette = surface->format->palette;
  bool held = palette != nullptr && palette->ncolors == static_cast<int>(colours.size());
  for (int i = 0; held && i < palette->ncolors; ++i) {
    held = sameColour(palette->colors[i], colours[static_cast<std::size_t>(i)]);
  }
  if (!held) throw sdlError("cannot set the palette of " + what);
}

// The pixel's colour channels, alpha left out.
Uint32 colourBits(Uint32 value, const SDL_PixelFormat* format) { return value & ~format->Amask; }

}  // namespace

SurfacePtr drawSource(SourceFormat source, BlitFamily family, Colour colour, std::uint8_t alpha) {
  const SourceFormatRow& row = sourceRow(source);
  if (familyRow(family).perPixelAlpha) {
    // Today's cell, drawn as the window draws one.
    return drawCellSurface(
        Cell{orderOfSource(source).value_or(kReferenceOrder), colour, alpha, 0, 0});
  }
  const std::string what = sourceWhat(source, family, colour);
  // As large as the corner that is blitted: a sprite of the disc alone,
  // which SDL converts and encodes whole.
  SurfacePtr surface = makeSurface(kDiscCorner, kDiscCorner, row.bitsPerPixel, row.masks, what);
  if (row.paletted) setSourcePalette(surface.get(), what);
  if (SDL_FillRect(surface.get(), nullptr,
                   SDL_MapRGB(surface->format, kKeyColour.r, kKeyColour.g, kKeyColour.b)) != 0) {
    throw sdlError("cannot fill " + what + " with the key");
  }
  const ColourInfo& c = colourInfo(colour);
  if (filledEllipseRGBA(surface.get(), 0, 0, kDiscRadius, kDiscRadius, c.r, c.g, c.b, 255) != 0) {
    throw sdlError("cannot draw the disc of " + what);
  }
  return surface;
}

void setFamilyFlags(SDL_Surface* source, BlitFamily family, std::uint8_t alpha) {
  const BlitFamilyRow& f = familyRow(family);
  const Uint32 rle = f.rle ? SDL_RLEACCEL : 0;
  const bool channel = source->format->Amask != 0;
  int refused = 0;
  if (f.perPixelAlpha || f.perSurfaceAlpha) {
    // A per-pixel source blends by its channel; the value is then unused.
    const Uint8 value = f.perPixelAlpha ? 255 : alpha;
    // The RLE flag goes with the key where there is one.
    refused |= SDL_SetAlpha(source, SDL_SRCALPHA | (f.colourKey ? 0 : rle), value);
  } else if (channel) {
    refused |= SDL_SetAlpha(source, 0, 255);
  }
  if (f.colourKey) {
    const Uint32 key = SDL_MapRGB(source->format, kKeyColour.r, kKeyColour.g, kKeyColour.b);
    refused |= SDL_SetColorKey(source, SDL_SRCCOLORKEY | rle, key);
  }
  if (refused != 0) {
    throw sdlError(std::string("cannot set the flags of the ") + f.name + " family");
  }
}

Uint32 keyValueOf(const SDL_Surface* source) { return source->format->colorkey; }

Rgba familyIdeal(BlitFamily family, bool sourceHasAlpha, std::uint8_t alpha,
                 const FamilyPixel& pixel, const Rgba& backdrop,
                 const SDL_PixelFormat* destination) {
  const BlitFamilyRow& f = familyRow(family);
  // On a source with alpha, SDL_SRCALPHA set ignores the key; only the
  // per-pixel families set it there, and they have none.
  if (f.colourKey && pixel.keyed) return backdrop;
  Rgba wanted = pixel.source;
  int destinationAlpha = 255;
  const auto blend = [&](int by) {
    wanted.r = static_cast<std::uint8_t>(idealChannel(pixel.source.r, backdrop.r, by));
    wanted.g = static_cast<std::uint8_t>(idealChannel(pixel.source.g, backdrop.g, by));
    wanted.b = static_cast<std::uint8_t>(idealChannel(pixel.source.b, backdrop.b, by));
  };
  if (sourceHasAlpha) {
    if (f.perPixelAlpha) {
      // RGBA->RGBA: the destination's alpha is left untouched.
      blend(pixel.source.a);
      destinationAlpha = backdrop.a;
    } else {
      // Copied whole, alpha and all.
      destinationAlpha = pixel.source.a;
    }
  } else if (f.perSurfaceAlpha) {
    // RGB->RGBA with SDL_SRCALPHA: blended, and the destination opaque.
    blend(alpha);
  }
  // RGB->RGBA without SDL_SRCALPHA sets the per-surface alpha, which is
  // opaque where it was never set.
  wanted.a = static_cast<std::uint8_t>(destinationAlpha);
  return heldIn(wanted, destination);
}

bool keyedAt(const SDL_Surface* source, int x, int y) {
  if ((source->flags & SDL_SRCCOLORKEY) == 0) return false;
  const SDL_PixelFormat* f = source->format;
  return colourBits(storedValue(source, x, y), f) == colourBits(f->colorkey, f);
}

namespace {

// The keyed pixels, as isKeyed(x, y) tells them, whose place on composite
// no longer holds the backdrop, over region.
template <typename IsKeyed>
KeyedChange keyedChangesWhere(const IsKeyed& isKeyed, SDL_Surface* backdrop, SDL_Surface* composite,
                              const SDL_Rect& region) {
  KeyedChange change;
  // Composite and backdrop are of one format: a row stored alike changed
  // nothing, and most rows are, so only the others are looked at closely.
  withPixelWidth(composite->format->BytesPerPixel, [&](auto width) {
    constexpr int kBytes = decltype(width)::value;
    const auto rowBytes = static_cast<std::size_t>(region.w) * kBytes;
    for (int y = region.y; y < region.y + region.h; ++y) {
      const Uint8* now = pixelAddress(composite, region.x, y);
      const Uint8* was = pixelAddress(backdrop, region.x, y);
      if (std::memcmp(now, was, rowBytes) == 0) continue;
      for (int i = 0; i < region.w; ++i) {
        if (loadValue<kBytes>(now + i * kBytes) == loadValue<kBytes>(was + i * kBytes) ||
            !isKeyed(region.x + i, y)) {
          continue;
        }
        if (change.changedPixels++ == 0) {
          change.first = SDL_Rect{static_cast<Sint16>(region.x + i), static_cast<Sint16>(y), 1, 1};
        }
      }
    }
  });
  return change;
}

// What a source holds over the disc's corner, read before it is blitted:
// the classic SDL encodes an RLE source at its first blit, and after that
// holds its pixels only while it is locked, which decodes and encodes it
// again. Its stored values, row by row, copied whole: most cases look at
// few of them, which are told keyed or not as they are looked at.
struct CornerOfSource {
  std::vector<Uint8> rows;  // empty where nothing is asked of it
  int bytesPerPixel = 0;
  bool hasKey = false;
  Uint32 colour = 0;  // the bits of the colour channels
  Uint32 key = 0;     // the key's colour bits

  Uint32 valueAt(int x, int y) const {
    const Uint8* p = rows.data() + static_cast<std::size_t>((y * kDiscCorner + x) * bytesPerPixel);
    return withPixelWidth(bytesPerPixel,
                          [p](auto width) { return loadValue<decltype(width)::value>(p); });
  }
  // As keyedAt() tells it of the source.
  bool keyedAt(int x, int y) const { return hasKey && (valueAt(x, y) & colour) == key; }
};

CornerOfSource readCorner(SDL_Surface* source, bool withAlpha) {
  CornerOfSource corner;
  corner.hasKey = (source->flags & SDL_SRCCOLORKEY) != 0;
  if (!corner.hasKey && !withAlpha) return corner;
  const SDL_PixelFormat* format = source->format;
  corner.bytesPerPixel = format->BytesPerPixel;
  corner.colour = ~format->Amask;
  corner.key = format->colorkey & corner.colour;
  const auto rowBytes = static_cast<std::size_t>(kDiscCorner * corner.bytesPerPixel);
  corner.rows.resize(rowBytes * kDiscCorner);
  const SurfaceLock lock(source);
  for (int y = 0; y < kDiscCorner; ++y) {
    std::memcpy(corner.rows.data() + rowBytes * static_cast<std::size_t>(y),
                pixelAddress(source, 0, y), rowBytes);
  }
  return corner;
}

// The keyed pixels of the corner held whose place on composite no longer
// holds the backdrop, over region, which lies inside the corner.
KeyedChange keyedChangesOf(const CornerOfSource& held, SDL_Surface* backdrop,
                           SDL_Surface* composite, const SDL_Rect& region) {
  if (!held.hasKey) return KeyedChange{};
  return keyedChangesWhere([&held](int x, int y) { return held.keyedAt(x, y); }, backdrop,
                           composite, region);
}

}  // namespace

KeyedChange keyedPixelsChanged(SDL_Surface* source, SDL_Surface* backdrop, SDL_Surface* composite,
                               const SDL_Rect& region) {
  if (region.x < 0 || region.y < 0 || region.x + region.w > kDiscCorner ||
      region.y + region.h > kDiscCorner) {
    throw Error("the keyed pixels are looked for in the disc's corner alone");
  }
  // Without a key, the source is not locked, which for an RLE one means
  // decoding it.
  return keyedChangesOf(readCorner(source, false), backdrop, composite, region);
}

Rgba requestedSourcePixel(BlitFamily family, Colour colour, std::uint8_t alpha,
                          const SamplePoint& point) {
  const bool inDisc = point.dx * point.dx + point.dy * point.dy < kDiscRadius * kDiscRadius;
  const bool perPixel = familyRow(family).perPixelAlpha;
  if (!inDisc)
    return perPixel ? Rgba{0, 0, 0, 0} : Rgba{kKeyColour.r, kKeyColour.g, kKeyColour.b, 255};
  const ColourInfo& c = colourInfo(colour);
  return Rgba{c.r, c.g, c.b, perPixel ? alpha : std::uint8_t{255}};
}

FamilyBlit measureFamilyBlit(SourceFormat source, BlitFamily family, Colour colour,
                             std::uint8_t alpha, SDL_Surface* backdrop, SDL_Surface* composite,
                             Conversion conversion) {
  const BlitFamilyRow& f = familyRow(family);
  const bool sourceAlpha = sourceRow(source).hasAlpha();
  SurfacePtr drawn = drawSource(source, family, colour, alpha);
  FamilyBlit blit;
  blit.sourceChecksum = storedChecksum(drawn.get(), SDL_Rect{0, 0, kDiscCorner, kDiscCorner});
  const auto refuse = [&blit](int status) {
    blit.status = status;
    const std::string said = SDL_GetError();
    said.copy(blit.message.data(), blit.message.size() - 1);
    return blit;
  };
  // The flags first, as SDL_DisplayFormat's documentation asks of a
  // program, which then keeps them, the key converted with the pixels.
  setFamilyFlags(drawn.get(), family, alpha);
  if (conversion == Conversion::DisplayFormat) {
    SDL_Surface* converted =
        sourceAlpha ? SDL_DisplayFormatAlpha(drawn.get()) : SDL_DisplayFormat(drawn.get());
    if (converted == nullptr) return refuse(-1);
    drawn = SurfacePtr(converted, SDL_FreeSurface);
  }
  blit.flagsAfterConversion = drawn->flags;
  // Read before the blit, which may encode it.
  const bool destinationAlpha = composite->format->Amask != 0;
  const CornerOfSource held = readCorner(drawn.get(), destinationAlpha);
  std::array<Rgba, kFamilyPoints.size()> storedAtPoints{};
  {
    const SurfaceLock lock(drawn.get());
    for (std::size_t i = 0; i < kFamilyPoints.size(); ++i) {
      storedAtPoints[i] = pixelAt(drawn.get(), kFamilyPoints[i].dx, kFamilyPoints[i].dy);
    }
  }
  const int status = compositeCornerAsSdlDoes(composite, drawn.get(), backdrop);
  if (status != 0) return refuse(status);
  blit.rleAfterBlit = (drawn->flags & SDL_RLEACCEL) != 0;
  for (std::size_t i = 0; i < kFamilyPoints.size(); ++i) {
    const SamplePoint& p = kFamilyPoints[i];
    const Rgba asked = requestedSourcePixel(family, colour, alpha, p);
    const bool keyed = f.colourKey && asked.r == kKeyColour.r && asked.g == kKeyColour.g &&
                       asked.b == kKeyColour.b && asked.a == 255;
    const Rgba under = pixelAt(backdrop, p.dx, p.dy);
    const Rgba stored = storedAtPoints[i];
    blit.points[i] = FamilyPoint{
        under, pixelAt(composite, p.dx, p.dy), stored,
        familyIdeal(family, sourceAlpha, alpha, {asked, keyed}, under, composite->format),
        familyIdeal(family, sourceAlpha, alpha, {stored, held.keyedAt(p.dx, p.dy)}, under,
                    composite->format)};
  }
  const SDL_Rect corner{0, 0, kDiscCorner, kDiscCorner};
  blit.keyed = keyedChangesOf(held, backdrop, composite, corner);
  if (destinationAlpha) {
    // Drawn surfaces hold long runs of a value: each is decoded once a run.
    Decoder backdropPixel(backdrop->format);
    Decoder compositePixel(composite->format);
    Decoder sourcePixel(drawn->format);
    for (int y = 0; y < kDiscCorner; ++y) {
      for (int x = 0; x < kDiscCorner; ++x) {
        const int before = backdropPixel(storedValue(backdrop, x, y)).a;
        int promised = 255;
        if (held.keyedAt(x, y)) {
          promised = before;  // left as it was
        } else if (sourceAlpha) {
          // Blended, the destination's alpha is untouched; copied, the source's.
          promised = f.perPixelAlpha ? before : sourcePixel(held.valueAt(x, y)).a;
        }
        if (compositePixel(storedValue(composite, x, y)).a == promised) continue;
        if (blit.alphaUnlikePromise++ == 0) {
          blit.firstAlphaUnlikePromise =
              SDL_Rect{static_cast<Sint16>(x), static_cast<Sint16>(y), 1, 1};
        }
      }
    }
  }
  return blit;
}

}  // namespace blendgrid
