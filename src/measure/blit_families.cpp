#include "measure/blit_families.h"

#include <SDL_gfxPrimitives.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "measure/checksums.h"
#include "measure/composite.h"
#include "measure/surface_compare.h"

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

namespace {

// A source's surface as drawSource() makes it, before anything is drawn
// on it: of its size and format, with its palette.
SurfacePtr blankSource(SourceFormat source, BlitFamily family, Colour colour) {
  const SourceFormatRow& row = sourceRow(source);
  const std::string what = sourceWhat(source, family, colour);
  if (familyRow(family).perPixelAlpha) {
    return makeSurface(orderOfSource(source).value_or(kReferenceOrder), kCellSurfaceSize,
                       kCellSurfaceSize, what);
  }
  // As large as the corner that is blitted: a sprite of the disc alone,
  // which SDL converts and encodes whole.
  SurfacePtr surface = makeSurface(kDiscCorner, kDiscCorner, row.bitsPerPixel, row.masks, what);
  if (row.paletted) setSourcePalette(surface.get(), what);
  return surface;
}

}  // namespace

SurfacePtr drawSource(SourceFormat source, BlitFamily family, Colour colour, std::uint8_t alpha) {
  if (familyRow(family).perPixelAlpha) {
    // Today's cell, drawn as the window draws one.
    return drawCellSurface(
        Cell{orderOfSource(source).value_or(kReferenceOrder), colour, alpha, 0, 0});
  }
  SurfacePtr surface = blankSource(source, family, colour);
  if (SDL_FillRect(surface.get(), nullptr,
                   SDL_MapRGB(surface->format, kKeyColour.r, kKeyColour.g, kKeyColour.b)) != 0) {
    throw sdlError("cannot fill " + sourceWhat(source, family, colour) + " with the key");
  }
  const ColourInfo& c = colourInfo(colour);
  if (filledEllipseRGBA(surface.get(), 0, 0, kDiscRadius, kDiscRadius, c.r, c.g, c.b, 255) != 0) {
    throw sdlError("cannot draw the disc of " + sourceWhat(source, family, colour));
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
  if (f.keysFrom(sourceHasAlpha) && pixel.keyed) return backdrop;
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

bool HeldCorner::matchesKeyAt(int x, int y) const {
  for (const Run& r : keyed) {
    if (r.y > y) break;
    if (r.y == y && x >= r.x && x < r.x + r.length) return true;
  }
  return false;
}

HeldCorner heldCornerOf(SDL_Surface* source, std::optional<Uint32> key, bool alphas) {
  HeldCorner held;
  held.key = key;
  if (!key && !alphas) return held;
  const SurfaceLock lock(source);
  const SDL_PixelFormat* format = source->format;
  withPixelWidth(format->BytesPerPixel, [&](auto width) {
    constexpr int kBytes = decltype(width)::value;
    if (key) {
      for (int y = 0; y < kDiscCorner; ++y) {
        const Uint8* row = pixelAddress(source, 0, y);
        const auto matches = [&](int x) {
          return colourBits(loadValue<kBytes>(row + x * kBytes), format) == *key;
        };
        for (int x = 0; x < kDiscCorner;) {
          if (!matches(x)) {
            ++x;
            continue;
          }
          const int start = x;
          while (x < kDiscCorner && matches(x)) ++x;
          held.keyed.push_back(HeldCorner::Run{static_cast<std::uint8_t>(y),
                                               static_cast<std::uint8_t>(start),
                                               static_cast<std::uint8_t>(x - start)});
        }
      }
    }
    if (alphas) {
      // Drawn surfaces hold long runs of a value: each is decoded once a run.
      Decoder decode(format);
      held.alphas.reserve(static_cast<std::size_t>(kDiscCorner) * kDiscCorner);
      for (int y = 0; y < kDiscCorner; ++y) {
        const Uint8* row = pixelAddress(source, 0, y);
        for (int x = 0; x < kDiscCorner; ++x) {
          held.alphas.push_back(decode(loadValue<kBytes>(row + x * kBytes)).a);
        }
      }
    }
  });
  return held;
}

namespace {

constexpr SDL_Rect kCorner{0, 0, kDiscCorner, kDiscCorner};

// The keyed pixels of held whose place on composite no longer holds the
// backdrop, over region. Composite and backdrop are of one format: a run
// stored alike changed nothing, and most runs are, so only the others are
// looked at pixel by pixel.
KeyedChange keyedChangesOf(const HeldCorner& held, SDL_Surface* backdrop, SDL_Surface* composite,
                           const SDL_Rect& region) {
  KeyedChange change;
  withPixelWidth(composite->format->BytesPerPixel, [&](auto width) {
    constexpr int kBytes = decltype(width)::value;
    for (const HeldCorner::Run& r : held.keyed) {
      if (r.y < region.y || r.y >= region.y + region.h) continue;
      const int from = std::max<int>(r.x, region.x);
      const int to = std::min<int>(r.x + r.length, region.x + region.w);
      if (from >= to) continue;
      const Uint8* now = pixelAddress(composite, from, r.y);
      const Uint8* was = pixelAddress(backdrop, from, r.y);
      if (std::memcmp(now, was, static_cast<std::size_t>(to - from) * kBytes) == 0) continue;
      for (int i = 0; i < to - from; ++i) {
        if (loadValue<kBytes>(now + i * kBytes) == loadValue<kBytes>(was + i * kBytes)) continue;
        if (change.changedPixels++ == 0) {
          change.first = SDL_Rect{static_cast<Sint16>(from + i), static_cast<Sint16>(r.y), 1, 1};
        }
      }
    }
  });
  return change;
}

// A format's alpha channel, decoded by a table of the values of its bits:
// SDL decodes each channel from its own bits alone.
class AlphaChannel {
 public:
  explicit AlphaChannel(const SDL_PixelFormat* format)
      : mask_(format->Amask), shift_(format->Ashift) {
    // Bits outside the channel, which no pixel's channel holds, for an
    // alpha that none of its values decodes to.
    bitsOf_.fill(~mask_);
    for (Uint32 bits = 0; bits <= mask_ >> shift_ && bits < alphas_.size(); ++bits) {
      alphas_[bits] = decode(bits << shift_, format).a;
      bitsOf_[alphas_[bits]] = bits << shift_;  // any that decodes to it serves
    }
  }

  Uint32 mask() const { return mask_; }
  int of(Uint32 value) const { return alphas_[(value & mask_) >> shift_]; }
  // The bits of a value of the channel that decodes to alpha.
  Uint32 bitsOf(std::uint8_t alpha) const { return bitsOf_[alpha]; }

 private:
  Uint32 mask_;
  Uint8 shift_;
  std::array<std::uint8_t, 256> alphas_{};
  std::array<Uint32, 256> bitsOf_{};
};

// alphaUnlikePromise() of a source that holds held: keyed where it has a
// key, blended by its alpha where the family blends by it.
AlphaUnlikePromise alphaUnlikePromiseOver(const HeldCorner& held, bool keyed, bool sourceAlpha,
                                          bool blends, SDL_Surface* backdrop,
                                          SDL_Surface* composite) {
  AlphaUnlikePromise found;
  const AlphaChannel alpha(composite->format);
  const bool keepsAlpha = sourceAlpha && blends;
  const bool copiesAlpha = sourceAlpha && !blends;
  const Uint32 opaque = alpha.bitsOf(255);
  withPixelWidth(composite->format->BytesPerPixel, [&](auto width) {
    constexpr int kBytes = decltype(width)::value;
    auto run = held.keyed.begin();
    for (int y = 0; y < kDiscCorner; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * kDiscCorner;
      const Uint8* now = pixelAddress(composite, 0, y);
      const Uint8* was = pixelAddress(backdrop, 0, y);
      const auto nowAt = [now](int x) { return loadValue<kBytes>(now + x * kBytes); };
      const auto wasAt = [was](int x) { return loadValue<kBytes>(was + x * kBytes); };
      // The row in pieces, in order: the keyed runs, which leave the alpha
      // as it was, and the pixels between them.
      const auto firstRun = run;
      while (keyed && run != held.keyed.end() && run->y == y) ++run;
      const auto eachPiece = [&, lastRun = run](const auto& visit) {
        int x = 0;
        for (auto r = firstRun; r != lastRun; ++r) {
          visit(x, int{r->x}, false);
          visit(int{r->x}, r->x + r->length, true);
          x = r->x + r->length;
        }
        visit(x, kDiscCorner, false);
      };
      // Bits as promised decode as promised: a row that holds them all
      // needs no decoding, and most rows do.
      Uint32 unlike = 0;
      eachPiece([&](int from, int to, bool keyedPiece) {
        Uint32 bits = 0;
        if (keyedPiece || keepsAlpha) {
          for (int x = from; x < to; ++x) bits |= nowAt(x) ^ wasAt(x);
          bits &= alpha.mask();
        } else if (copiesAlpha) {
          for (int x = from; x < to; ++x) {
            bits |= (nowAt(x) & alpha.mask()) ^ alpha.bitsOf(held.alphas[row + x]);
          }
        } else {
          for (int x = from; x < to; ++x) bits |= (nowAt(x) & alpha.mask()) ^ opaque;
        }
        unlike |= bits;
      });
      if (unlike == 0) continue;
      eachPiece([&](int from, int to, bool keyedPiece) {
        for (int x = from; x < to; ++x) {
          const int wanted = keyedPiece || keepsAlpha ? alpha.of(wasAt(x))
                             : copiesAlpha            ? held.alphas[row + x]
                                                      : 255;
          if (alpha.of(nowAt(x)) == wanted) continue;
          if (found.pixels++ == 0) {
            found.first = SDL_Rect{static_cast<Sint16>(x), static_cast<Sint16>(y), 1, 1};
            found.promised = wanted;
            found.found = alpha.of(nowAt(x));
          }
        }
      });
    }
  });
  return found;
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
  if ((source->flags & SDL_SRCCOLORKEY) == 0) return KeyedChange{};
  const SDL_PixelFormat* format = source->format;
  return keyedChangesOf(heldCornerOf(source, colourBits(format->colorkey, format), false), backdrop,
                        composite, region);
}

AlphaUnlikePromise alphaUnlikePromise(SDL_Surface* source, BlitFamily family, bool sourceHasAlpha,
                                      SDL_Surface* backdrop, SDL_Surface* composite) {
  if (composite->format->Amask == 0) return AlphaUnlikePromise{};
  const SDL_PixelFormat* format = source->format;
  const bool keyed =
      (source->flags & SDL_SRCCOLORKEY) != 0 && familyRow(family).keysFrom(sourceHasAlpha);
  const bool blends = familyRow(family).perPixelAlpha;
  const HeldCorner held = heldCornerOf(
      source, keyed ? std::optional<Uint32>(colourBits(format->colorkey, format)) : std::nullopt,
      sourceHasAlpha && !blends);
  return alphaUnlikePromiseOver(held, keyed, sourceHasAlpha, blends, backdrop, composite);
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

namespace {

// The source's pixels at the points, decoded.
std::array<Rgba, kFamilyPoints.size()> pointsOf(SDL_Surface* source) {
  std::array<Rgba, kFamilyPoints.size()> points{};
  const SurfaceLock lock(source);
  for (std::size_t i = 0; i < kFamilyPoints.size(); ++i) {
    points[i] = pixelAt(source, kFamilyPoints[i].dx, kFamilyPoints[i].dy);
  }
  return points;
}

}  // namespace

DrawnSource::DrawnSource(SourceFormat source, BlitFamily family, Colour colour, std::uint8_t alpha)
    : source_(source),
      family_(family),
      colour_(colour),
      perPixel_(familyRow(family).perPixelAlpha),
      alpha_(perPixel_ ? alpha : std::uint8_t{255}),
      drawn_(drawSource(source, family, colour, alpha)) {
  checksum_ = storedChecksum(drawn_.get(), kCorner);
  points_ = pointsOf(drawn_.get());
  // A per-pixel source is only blended: SDL ignores a key on it.
  if (!perPixel_) {
    const SDL_PixelFormat* format = drawn_->format;
    held_ = heldCornerOf(
        drawn_.get(),
        colourBits(SDL_MapRGB(format, kKeyColour.r, kKeyColour.g, kKeyColour.b), format),
        format->Amask != 0);
  }
}

SurfacePtr DrawnSource::copy() const {
  SurfacePtr copy = blankSource(source_, family_, colour_);
  const auto rowBytes = static_cast<std::size_t>(drawn_->w) * drawn_->format->BytesPerPixel;
  for (int y = 0; y < drawn_->h; ++y) {
    std::memcpy(pixelAddress(copy.get(), 0, y), pixelAddress(drawn_.get(), 0, y), rowBytes);
  }
  return copy;
}

bool DrawnSource::heldAlikeBy(SDL_Surface* surface) const {
  const SDL_PixelFormat* format = surface->format;
  if (!sameEncoding(format, drawn_->format)) return false;
  if ((surface->flags & SDL_SRCCOLORKEY) != 0 &&
      (!held_.key || colourBits(format->colorkey, format) != *held_.key)) {
    return false;
  }
  const SurfaceLock lock(surface);
  const auto rowBytes = static_cast<std::size_t>(kDiscCorner) * format->BytesPerPixel;
  for (int y = 0; y < kDiscCorner; ++y) {
    if (std::memcmp(pixelAddress(surface, 0, y), pixelAddress(drawn_.get(), 0, y), rowBytes) != 0) {
      return false;
    }
  }
  return true;
}

SurfacePtr caseSourceOf(const DrawnSource& source, BlitFamily family, std::uint8_t alpha,
                        Conversion conversion) {
  SurfacePtr surface = source.copy();
  setFamilyFlags(surface.get(), family, alpha);
  if (conversion == Conversion::DisplayFormat) {
    SDL_Surface* converted = sourceRow(source.source()).hasAlpha()
                                 ? SDL_DisplayFormatAlpha(surface.get())
                                 : SDL_DisplayFormat(surface.get());
    surface = SurfacePtr(converted, SDL_FreeSurface);
  }
  return surface;
}

FamilyBlit measureFamilyBlit(const DrawnSource& drawn, BlitFamily family, std::uint8_t alpha,
                             SDL_Surface* backdrop, SDL_Surface* composite, Conversion conversion) {
  const BlitFamilyRow& f = familyRow(family);
  if (drawn.perPixel() != f.perPixelAlpha) {
    throw Error(std::string("the ") + f.name + " family blits no " +
                sourceRow(drawn.source()).name + " source drawn for " +
                (drawn.perPixel() ? "" : "no ") + "per-pixel alpha");
  }
  const bool sourceAlpha = sourceRow(drawn.source()).hasAlpha();
  FamilyBlit blit;
  blit.sourceChecksum = drawn.checksum();
  const auto refuse = [&blit](int status) {
    blit.status = status;
    const std::string said = SDL_GetError();
    said.copy(blit.message.data(), blit.message.size() - 1);
    return blit;
  };
  const SurfacePtr source = caseSourceOf(drawn, family, alpha, conversion);
  if (!source) return refuse(-1);
  blit.flagsAfterConversion = source->flags;
  // A key that SDL ignores keeps no pixel of the destination.
  const bool keyed = (source->flags & SDL_SRCCOLORKEY) != 0 && f.keysFrom(sourceAlpha);
  const bool destinationAlpha = composite->format->Amask != 0;
  // Read before the blit, which may encode the source: of the drawn one,
  // where the copy holds the same, and of the copy otherwise.
  const SDL_PixelFormat* format = source->format;
  std::optional<HeldCorner> own;
  std::array<Rgba, kFamilyPoints.size()> storedAtPoints = drawn.points();
  if (conversion != Conversion::AsMade || !drawn.heldAlikeBy(source.get())) {
    own = heldCornerOf(
        source.get(),
        keyed ? std::optional<Uint32>(colourBits(format->colorkey, format)) : std::nullopt,
        destinationAlpha && sourceAlpha && !f.perPixelAlpha);
    storedAtPoints = pointsOf(source.get());
  }
  const HeldCorner& held = own ? *own : drawn.held();
  const int status = compositeCornerAsSdlDoes(composite, source.get(), backdrop);
  if (status != 0) return refuse(status);
  blit.rleAfterBlit = (source->flags & SDL_RLEACCEL) != 0;
  for (std::size_t i = 0; i < kFamilyPoints.size(); ++i) {
    const SamplePoint& p = kFamilyPoints[i];
    const Rgba asked = requestedSourcePixel(family, drawn.colour(), alpha, p);
    const bool askedKeyed = f.colourKey && asked.r == kKeyColour.r && asked.g == kKeyColour.g &&
                            asked.b == kKeyColour.b && asked.a == 255;
    const Rgba under = pixelAt(backdrop, p.dx, p.dy);
    const Rgba stored = storedAtPoints[i];
    blit.points[i] = FamilyPoint{
        under, pixelAt(composite, p.dx, p.dy), stored,
        familyIdeal(family, sourceAlpha, alpha, {asked, askedKeyed}, under, composite->format),
        familyIdeal(family, sourceAlpha, alpha, {stored, keyed && held.matchesKeyAt(p.dx, p.dy)},
                    under, composite->format)};
  }
  if (keyed) blit.keyed = keyedChangesOf(held, backdrop, composite, kCorner);
  if (destinationAlpha) {
    blit.alphaUnlikePromise =
        alphaUnlikePromiseOver(held, keyed, sourceAlpha, f.perPixelAlpha, backdrop, composite);
  }
  return blit;
}

}  // namespace blendgrid
