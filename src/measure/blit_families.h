// The ways an SDL 1.2 program blits, and the sources it blits from. A
// family is a setting of a source's flags: per-pixel alpha, per-surface
// alpha, a colour key, both, or none, each but the last with and without
// SDL_RLEACCEL, which SDL 1.2 encodes and blits by code of its own. A source
// is a format a program loads an image in: the 32-bit orders with alpha,
// formats without alpha, and an 8-bit palette. What a blit of a family
// should give is SDL 1.2's own table of blit semantics, the comment above
// SDL_BlitSurface in SDL_video.h; familyIdeal() is that table.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/formats.h"
#include "core/pattern.h"
#include "core/pixels.h"
#include "core/surface.h"
#include "measure/case_space.h"
#include "measure/composite.h"
#include "measure/destinations.h"

namespace blendgrid {

enum class SourceFormat {
  RGBA,
  ABGR,
  ARGB,
  BGRA,
  XRGB8888,
  XBGR8888,
  RGB888,
  BGR888,
  RGB565,
  BGR565,
  RGB555,
  INDEX8,
};

struct SourceFormatRow {
  SourceFormat format;
  const char* name;  // the 32-bit orders with alpha by their order, as the sweep names them
  int bitsPerPixel;
  ChannelMasks masks;  // of a pixel's value; none for the palette
  bool paletted;

  constexpr bool hasAlpha() const { return masks.a != 0; }
};

// The sources of the 32-bit orders with alpha are the channel orders'
// own, first and in their order: a per-pixel source of one is the
// window's cell of that order.
constexpr SourceFormat sourceOfOrder(ChannelOrder order) {
  return static_cast<SourceFormat>(static_cast<std::size_t>(order));
}
constexpr std::optional<ChannelOrder> orderOfSource(SourceFormat source) {
  const auto at = static_cast<std::size_t>(source);
  if (at < kChannelOrders.size()) return kChannelOrders[at].order;
  return std::nullopt;
}
constexpr SourceFormatRow orderSourceRow(ChannelOrder order) {
  const ChannelOrderInfo& o = kChannelOrders[static_cast<std::size_t>(order)];
  return {sourceOfOrder(order), o.name, 32, o.masks, false};
}

constexpr auto kSourceFormats = tableOf<SourceFormatRow>({
    orderSourceRow(ChannelOrder::RGBA),
    orderSourceRow(ChannelOrder::ABGR),
    orderSourceRow(ChannelOrder::ARGB),
    orderSourceRow(ChannelOrder::BGRA),
    {SourceFormat::XRGB8888, "XRGB8888", 32, kXrgbMasks, false},
    {SourceFormat::XBGR8888, "XBGR8888", 32, {0x000000ffu, 0x0000ff00u, 0x00ff0000u, 0}, false},
    {SourceFormat::RGB888, "RGB888", 24, {0xff0000u, 0x00ff00u, 0x0000ffu, 0}, false},
    {SourceFormat::BGR888, "BGR888", 24, {0x0000ffu, 0x00ff00u, 0xff0000u, 0}, false},
    {SourceFormat::RGB565, "RGB565", 16, {0xf800u, 0x07e0u, 0x001fu, 0}, false},
    {SourceFormat::BGR565, "BGR565", 16, {0x001fu, 0x07e0u, 0xf800u, 0}, false},
    {SourceFormat::RGB555, "RGB555", 15, {0x7c00u, 0x03e0u, 0x001fu, 0}, false},
    {SourceFormat::INDEX8, "INDEX8", 8, {0, 0, 0, 0}, true},
});
static_assert(rowsFollowTheirEnumeration(kSourceFormats, &SourceFormatRow::format),
              "each source format must stand at the place of its enumerator");

constexpr const SourceFormatRow& sourceRow(SourceFormat format) {
  return kSourceFormats[static_cast<std::size_t>(format)];
}

// The colour that programs key their sprites by, which no disc colour uses.
constexpr ColourInfo kKeyColour{Colour::White, "magenta", 255, 0, 255};

// The palette of a paletted source: black, the key and the four colours,
// and black again in every other entry, so that each colour drawn is
// found at an entry of its own.
constexpr auto sourcePalette() {
  std::array<SDL_Color, std::size_t{1} << sourceRow(SourceFormat::INDEX8).bitsPerPixel> colours{};
  colours[1] = SDL_Color{kKeyColour.r, kKeyColour.g, kKeyColour.b, 0};
  for (std::size_t i = 0; i < kColours.size(); ++i) {
    colours[2 + i] = SDL_Color{kColours[i].r, kColours[i].g, kColours[i].b, 0};
  }
  return colours;
}
inline constexpr auto kSourcePalette = sourcePalette();

// What a program does with an image it loads before it blits it: nothing,
// or SDL_DisplayFormat (SDL_DisplayFormatAlpha for a source with alpha),
// which converts it to the screen's format. Only onto a screen.
enum class Conversion { AsMade, DisplayFormat };
constexpr std::array<const char*, 2> kConversionNames{"as made", "display format"};
constexpr std::size_t kConversionCount = kConversionNames.size();

enum class BlitFamily {
  PerPixel,
  PerPixelRle,
  PerSurface,
  PerSurfaceRle,
  ColourKey,
  ColourKeyRle,
  KeyAndSurface,
  KeyAndSurfaceRle,
  Plain,
};

struct BlitFamilyRow {
  BlitFamily family;
  const char* name;  // in the JSON and on the command line
  bool perPixelAlpha;
  bool perSurfaceAlpha;
  bool colourKey;
  bool rle;
  BlitFamily withoutRle;  // its plain twin: itself, for a family without RLE

  // The families whose cases have an alpha: that of the disc, or of the
  // surface. A keyed or plain case has one, opaque.
  constexpr bool hasAlphaAxis() const { return perPixelAlpha || perSurfaceAlpha; }
  // Whether the family's key holds on a source with or without an alpha
  // channel: SDL_video.h's table ignores SDL_SRCCOLORKEY where SDL_SRCALPHA
  // blends by the channel.
  constexpr bool keysFrom(bool sourceHasAlpha) const {
    return colourKey && !(sourceHasAlpha && hasAlphaAxis());
  }
};

// A family is added by its enumerator and its row: everything else, from
// its cases to its reproducer, follows from the row's flags.
constexpr auto kBlitFamilies = tableOf<BlitFamilyRow>({
    {BlitFamily::PerPixel, "per-pixel", true, false, false, false, BlitFamily::PerPixel},
    {BlitFamily::PerPixelRle, "per-pixel-rle", true, false, false, true, BlitFamily::PerPixel},
    {BlitFamily::PerSurface, "per-surface", false, true, false, false, BlitFamily::PerSurface},
    {BlitFamily::PerSurfaceRle, "per-surface-rle", false, true, false, true,
     BlitFamily::PerSurface},
    {BlitFamily::ColourKey, "colour-key", false, false, true, false, BlitFamily::ColourKey},
    {BlitFamily::ColourKeyRle, "colour-key-rle", false, false, true, true, BlitFamily::ColourKey},
    {BlitFamily::KeyAndSurface, "key-and-surface", false, true, true, false,
     BlitFamily::KeyAndSurface},
    {BlitFamily::KeyAndSurfaceRle, "key-and-surface-rle", false, true, true, true,
     BlitFamily::KeyAndSurface},
    {BlitFamily::Plain, "plain", false, false, false, false, BlitFamily::Plain},
});
static_assert(rowsFollowTheirEnumeration(kBlitFamilies, &BlitFamilyRow::family),
              "each family must stand at the place of its enumerator");

constexpr const BlitFamilyRow& familyRow(BlitFamily family) {
  return kBlitFamilies[static_cast<std::size_t>(family)];
}

// Whether no two families set the same flags, each RLE family's twin is
// the family of its flags without RLE, and each RLE family keys or blends:
// SDL encodes a surface only for that, so RLE alone would set no flag.
constexpr bool familiesAreTheirFlags() {
  const auto sameAlphaAndKey = [](const BlitFamilyRow& a, const BlitFamilyRow& b) {
    return a.perPixelAlpha == b.perPixelAlpha && a.perSurfaceAlpha == b.perSurfaceAlpha &&
           a.colourKey == b.colourKey;
  };
  for (const BlitFamilyRow& f : kBlitFamilies) {
    const BlitFamilyRow& twin = familyRow(f.withoutRle);
    if (f.rle != (f.withoutRle != f.family) || twin.rle || !sameAlphaAndKey(f, twin) ||
        (f.rle && !f.colourKey && !f.hasAlphaAxis())) {
      return false;
    }
    for (const BlitFamilyRow& other : kBlitFamilies) {
      if (other.family != f.family && other.rle == f.rle && sameAlphaAndKey(f, other)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(familiesAreTheirFlags(),
              "each family must set flags of its own, an RLE family's twin must be the family of "
              "its flags without RLE, and RLE must go with a key or an alpha");

// Whether a program blits from such a source so: per-pixel alpha needs an
// alpha channel, per-surface alpha wants none (on a source with one, SDL
// blends by the channel and ignores it). A key and a plain copy go with
// any source; on one with alpha, SDL_SRCALPHA is off for them.
constexpr bool familyApplies(BlitFamily family, SourceFormat source) {
  const BlitFamilyRow& f = familyRow(family);
  const bool alpha = sourceRow(source).hasAlpha();
  if (f.perPixelAlpha) return alpha;
  if (f.perSurfaceAlpha) return !alpha;
  return true;
}

// The alphas a case of the family is measured at: every level, or one.
constexpr int alphaLevelsOf(BlitFamily family) {
  return familyRow(family).hasAlphaAxis() ? 256 : 1;
}

// The source of a case, drawn as a program draws a sprite, the quarter
// disc in its top-left corner. A per-pixel source is today's cell, 200 x
// 200: the disc at its alpha on transparent black. Every other is the
// opaque disc on the key colour, as large as the corner that is blitted; a
// palette holds black, the key and the four colours, and nothing else.
// Throws Error if it cannot be made or drawn.
SurfacePtr drawSource(SourceFormat source, BlitFamily family, Colour colour, std::uint8_t alpha);

// Sets the family's flags on source: SDL_SetAlpha and SDL_SetColorKey as a
// program calls them, with SDL_RLEACCEL for an RLE family, and SDL_SRCALPHA
// off where the family blends by neither alpha. The key is kKeyColour, as
// the source's format maps it. Throws Error if SDL refuses.
void setFamilyFlags(SDL_Surface* source, BlitFamily family, std::uint8_t alpha);

// The source's value of the key, as the family set it.
Uint32 keyValueOf(const SDL_Surface* source);

// What the table of blit semantics promises where a source pixel, decoded
// as source (opaque without an alpha channel), is blitted by the family at
// alpha over backdrop, decoded as the destination holds it: r, g, b and
// alpha as the destination holds them by the program's own convention,
// whichever SDL is loaded (heldIn, core/pixels.h), alpha 255 where it has
// no alpha channel. keyed says whether the pixel's value matches the key,
// which leaves the backdrop as it was where the family's key holds.
struct FamilyPixel {
  Rgba source;
  bool keyed = false;
};
Rgba familyIdeal(BlitFamily family, bool sourceHasAlpha, std::uint8_t alpha,
                 const FamilyPixel& pixel, const Rgba& backdrop,
                 const SDL_PixelFormat* destination);

// Whether the source's pixel at (x, y) is keyed out: its value matches the
// key in the colour channels, ignoring alpha, where SDL_SRCCOLORKEY is set.
// An RLE source must be locked (SurfaceLock) once it has been blitted: the
// classic SDL keeps its pixels only while it is.
bool keyedAt(const SDL_Surface* source, int x, int y);

// The keyed pixels of source whose place on composite no longer holds the
// backdrop, over region, and the first of them, in row order: told as a
// family case tells them. Throws Error unless region lies inside the
// disc's corner (kDiscCorner square).
struct KeyedChange {
  long changedPixels = 0;
  std::optional<SDL_Rect> first;  // x, y of the pixel; w = h = 1
};
KeyedChange keyedPixelsChanged(SDL_Surface* source, SDL_Surface* backdrop, SDL_Surface* composite,
                               const SDL_Rect& region);

// The pixels of composite, a destination with alpha, whose alpha is not
// what the table of blit semantics promises where source, as the family
// set its flags and before it is blitted, was blitted onto backdrop over
// the disc's corner, and the first of them, in row order: a keyed pixel
// leaves the backdrop's alpha as it was; from a source with alpha, a blend
// leaves it and a copy takes the source's; from one without, the
// destination is opaque. Nothing onto a destination without alpha.
struct AlphaUnlikePromise {
  long pixels = 0;
  std::optional<SDL_Rect> first;  // x, y of the pixel; w = h = 1
  int promised = 0, found = 0;    // its alpha, as promised and as the blit left it
};
AlphaUnlikePromise alphaUnlikePromise(SDL_Surface* source, BlitFamily family, bool sourceHasAlpha,
                                      SDL_Surface* backdrop, SDL_Surface* composite);

// The points where a family case is read: the sweep's two inside the disc,
// on a white stripe and on a black gap, and one outside it, where a keyed
// source holds its key.
constexpr std::array<SamplePoint, 3> kFamilyPoints{
    {kSamplePoints[0], kSamplePoints[1], {"outside the disc", 90, 90}}};

// What a point of a family case's source is asked to hold: the disc's
// colour, or outside it the key (transparent black for a per-pixel source).
Rgba requestedSourcePixel(BlitFamily family, Colour colour, std::uint8_t alpha,
                          const SamplePoint& point);

// A point of a family case. Two ideals, as the sweep's per-pixel cases
// keep them apart: the blit of the pixel asked for, and that of the pixel
// that the source stores there, which SDL_gfx drew and SDL decodes.
struct FamilyPoint {
  Rgba backdrop;
  Rgba value;          // the composite, read back
  Rgba source;         // the source's pixel, as SDL decodes it
  Rgba ideal;          // familyIdeal() of the pixel asked for
  Rgba blendingIdeal;  // familyIdeal() of the pixel stored
};

// One blit of a family measured. A refused blit is a finding: its status
// and SDL's message are kept, and nothing else is measured.
struct FamilyBlit {
  Uint32 sourceChecksum = 0;       // of the source's corner as drawn, before its flags
  int status = 0;                  // SDL_BlitSurface's
  std::array<char, 96> message{};  // SDL's, cut to fit, where it refused
  std::array<FamilyPoint, kFamilyPoints.size()> points{};
  KeyedChange keyed;                // keyed pixels that changed the destination
  Uint32 flagsAfterConversion = 0;  // the source's, as it was blitted
  bool rleAfterBlit = false;        // SDL_RLEACCEL among the source's flags after it
  // On a destination with alpha: the pixels whose alpha is not what the
  // table promises.
  AlphaUnlikePromise alphaUnlikePromise;

  bool refused() const { return status != 0; }
};

// What a source holds over the disc's corner that a case's checks ask of
// it, read before the blit, which may encode it: the pixels whose colour
// bits match a key, in runs along the rows, and each pixel's alpha,
// decoded through the source's format.
struct HeldCorner {
  struct Run {
    std::uint8_t y, x, length;
  };
  std::optional<Uint32> key;         // the colour bits the runs match; none where not asked
  std::vector<Run> keyed;            // in row order
  std::vector<std::uint8_t> alphas;  // row after row; empty where not asked

  bool matchesKeyAt(int x, int y) const;
};

// What source, locked where SDL asks, holds over the corner: the pixels
// matching key (colour bits alone) where one is given, and the alphas
// where asked.
HeldCorner heldCornerOf(SDL_Surface* source, std::optional<Uint32> key, bool alphas);

// A case's source drawn once, as drawSource() draws it, and kept as drawn:
// each case blits a fresh copy of it, since SDL_SetAlpha and
// SDL_SetColorKey change a surface's flags, SDL_RLEACCEL has it encoded at
// its first blit, for that blit's destination, and SDL_DisplayFormat
// converts it. What the cases ask of the source alone is read of it once:
// the checksum of its corner, its pixels at the points, the pixels that
// match its format's key and, with an alpha channel, their alphas.
class DrawnSource {
 public:
  // Throws Error where it cannot be made or drawn.
  DrawnSource(SourceFormat source, BlitFamily family, Colour colour, std::uint8_t alpha);

  SourceFormat source() const { return source_; }
  Colour colour() const { return colour_; }
  bool perPixel() const { return perPixel_; }
  std::uint8_t alpha() const { return alpha_; }  // the disc's; 255 but for per-pixel alpha
  Uint32 checksum() const { return checksum_; }
  const std::array<Rgba, kFamilyPoints.size()>& points() const { return points_; }
  const HeldCorner& held() const { return held_; }

  // A new surface that holds the drawn one's pixels, made as drawSource()
  // makes one. Throws Error where it cannot be made.
  SurfacePtr copy() const;
  // Whether surface, a copy flagged but not converted nor blitted, holds
  // over the corner what the drawn source does, as its format reads it and
  // against its own key where it has one: what was read of the drawn one
  // is then true of it.
  bool heldAlikeBy(SDL_Surface* surface) const;

 private:
  SourceFormat source_;
  BlitFamily family_;  // that it was drawn for
  Colour colour_;
  bool perPixel_;
  std::uint8_t alpha_;
  SurfacePtr drawn_;
  Uint32 checksum_ = 0;
  std::array<Rgba, kFamilyPoints.size()> points_{};
  HeldCorner held_;
};

// The surface that a case blits: a copy of source with the family's flags,
// converted for the screen that is set where the conversion asks (the
// flags first, as SDL_DisplayFormat's documentation asks of a program,
// which then keeps them, the key converted with the pixels). None where
// SDL refuses the conversion, its message in SDL_GetError(). Throws Error
// where the copy cannot be made or SDL refuses the flags.
SurfacePtr caseSourceOf(const DrawnSource& source, BlitFamily family, std::uint8_t alpha,
                        Conversion conversion);

// Makes the case's source (caseSourceOf), refills the disc's corner of
// composite from backdrop and blits the source's corner onto it, and
// measures it against the family's ideal: where a conversion changes the
// flags, that shows. source is drawn for a family of the same alpha (per
// pixel or not), at alpha for one per pixel. Throws Error where the source
// cannot be made or is drawn for the other alpha; what SDL does with the conversion and the blit is
// measured, a conversion that SDL refuses as a refused blit, which leaves
// composite as it was.
FamilyBlit measureFamilyBlit(const DrawnSource& source, BlitFamily family, std::uint8_t alpha,
                             SDL_Surface* backdrop, SDL_Surface* composite,
                             Conversion conversion = Conversion::AsMade);

// A family case by its values. alpha is 255 for a family without an
// alpha axis.
struct FamilyKey {
  std::size_t destination = 0;  // a row of the destinations' table
  Conversion conversion = Conversion::AsMade;
  BlitFamily family = BlitFamily::PerPixel;
  SourceFormat source = SourceFormat::RGBA;
  Colour colour = Colour::Red;
  int alpha = 255;

  constexpr bool operator==(const FamilyKey& o) const {
    return destination == o.destination && conversion == o.conversion && family == o.family &&
           source == o.source && colour == o.colour && alpha == o.alpha;
  }
  constexpr bool operator!=(const FamilyKey& o) const { return !(*this == o); }
};

// Why no family case has the values of a key: one of them outside its
// axis, a family that goes with no such source (familyApplies), an alpha
// that the family is not measured at (each level where it has an alpha
// axis, 255 alone where not), or SDL_DisplayFormat onto a destination that
// is no screen.
enum class NoFamilyCase { OutsideAxis, Source, Alpha, Conversion };

// The first of those reasons that holds of key, in their order, or none
// where its case exists: the one rule of which family cases there are.
// The destination is asked of last, so that a key whose destination is not
// known yet is told of its other values' faults.
constexpr std::optional<NoFamilyCase> whyNoFamilyCase(const FamilyKey& key) {
  if (static_cast<std::size_t>(key.conversion) >= kConversionCount ||
      static_cast<std::size_t>(key.family) >= kBlitFamilies.size() ||
      static_cast<std::size_t>(key.source) >= kSourceFormats.size() ||
      static_cast<std::size_t>(key.colour) >= kColours.size()) {
    return NoFamilyCase::OutsideAxis;
  }
  if (!familyApplies(key.family, key.source)) return NoFamilyCase::Source;
  const int levels = alphaLevelsOf(key.family);
  if (levels == 1 ? key.alpha != 255 : key.alpha < 0 || key.alpha >= levels) {
    return NoFamilyCase::Alpha;
  }
  if (key.destination >= kDestinationCount) return NoFamilyCase::OutsideAxis;
  if (key.conversion == Conversion::DisplayFormat &&
      kDestinations[key.destination].source != DestinationSource::Screen) {
    return NoFamilyCase::Conversion;
  }
  return std::nullopt;
}

constexpr bool familyCaseExists(const FamilyKey& key) { return !whyNoFamilyCase(key); }

// Every family case, numbered: destination, conversion, family, source,
// colour and alpha, the first outermost, over those that familyCaseExists()
// says there are. The numbers are found through the first case of each
// block of a destination, conversion, family and source, whose cases are
// of each colour at each of the family's alphas, or none.
class FamilySpace {
 public:
  constexpr FamilySpace() {
    std::uint32_t next = 0;
    for (std::size_t block = 0; block < kBlocks; ++block) {
      first_[block] = next;
      next += static_cast<std::uint32_t>(blockSize(block));
    }
    first_[kBlocks] = next;
  }

  constexpr std::size_t size() const { return first_[kBlocks]; }

  // The number of the case of key, or size() for a key of no case.
  constexpr std::size_t indexOf(const FamilyKey& key) const {
    if (!familyCaseExists(key)) return size();
    const std::size_t levels = static_cast<std::size_t>(alphaLevelsOf(key.family));
    const std::size_t alpha = levels == 1 ? 0 : static_cast<std::size_t>(key.alpha);
    return first_[blockOf(key)] + static_cast<std::size_t>(key.colour) * levels + alpha;
  }

  // The key of the case numbered index, below size().
  constexpr FamilyKey keyAt(std::size_t index) const {
    std::size_t low = 0;
    std::size_t high = kBlocks;  // the block lies in [low, high)
    while (high - low > 1) {
      const std::size_t middle = (low + high) / 2;
      if (first_[middle] <= index) {
        low = middle;
      } else {
        high = middle;
      }
    }
    // Empty blocks share their first with the next: the last of them is it.
    FamilyKey key = keyOfBlock(low);
    const std::size_t levels = static_cast<std::size_t>(alphaLevelsOf(key.family));
    const std::size_t within = index - first_[low];
    key.colour = static_cast<Colour>(within / levels);
    key.alpha = levels == 1 ? 255 : static_cast<int>(within % levels);
    return key;
  }

 private:
  static constexpr std::size_t kFamilies = kBlitFamilies.size();
  static constexpr std::size_t kSources = kSourceFormats.size();
  static constexpr std::size_t kBlocks =
      kDestinationCount * kConversionCount * kFamilies * kSources;

  static constexpr std::size_t blockOf(const FamilyKey& key) {
    return ((key.destination * kConversionCount + static_cast<std::size_t>(key.conversion)) *
                kFamilies +
            static_cast<std::size_t>(key.family)) *
               kSources +
           static_cast<std::size_t>(key.source);
  }
  // The first case's key of a block: its first colour, at alpha 255, of
  // which every family has a case.
  static constexpr FamilyKey keyOfBlock(std::size_t block) {
    FamilyKey key;
    key.source = static_cast<SourceFormat>(block % kSources);
    block /= kSources;
    key.family = static_cast<BlitFamily>(block % kFamilies);
    block /= kFamilies;
    key.conversion = static_cast<Conversion>(block % kConversionCount);
    key.destination = block / kConversionCount;
    return key;
  }
  static constexpr std::size_t blockSize(std::size_t block) {
    const FamilyKey key = keyOfBlock(block);
    if (!familyCaseExists(key)) return 0;
    return kColours.size() * static_cast<std::size_t>(alphaLevelsOf(key.family));
  }

  std::array<std::uint32_t, kBlocks + 1> first_{};
};

inline constexpr FamilySpace kFamilySpace{};

// The family cases as the stored runs and their comparison know them: the
// same axes, every value of each, so that a case's number is its key's
// alone, whatever cases a run has. A family without an alpha axis has its
// one case at alpha 255.
std::string_view conversionNameAt(std::size_t conversion);
std::string_view familyNameAt(std::size_t family);
std::string_view sourceNameAt(std::size_t source);
int familyAlphaOf(std::size_t index);
enum class FamilyAxis { Destination, Conversion, Family, Source, Colour, Alpha };
inline constexpr std::array<Axis, 6> kFamilyAxes{{
    {"destination", "destinations", kDestinationCount, AxisValues::RunNamed, destinationRowName},
    {"conversion", "conversions", kConversionCount, AxisValues::Named, conversionNameAt},
    {"family", "blit families", kBlitFamilies.size(), AxisValues::Named, familyNameAt},
    {"source", "source formats", kSourceFormats.size(), AxisValues::Named, sourceNameAt},
    {"colour", "colours", kColours.size(), AxisValues::Colour, colourNameAt},
    {"alpha", "alphas", 256, AxisValues::Number},
}};
constexpr std::size_t axisOf(FamilyAxis axis) { return static_cast<std::size_t>(axis); }
// A comparison's rows are of a destination, conversion, family and source.
inline constexpr CaseSpace kFamilyCaseSpace{RunKind::Families,
                                            "blit families",
                                            "family_cases",
                                            kFamilyAxes.data(),
                                            kFamilyAxes.size(),
                                            1,
                                            4,
                                            familyAlphaOf};

constexpr std::size_t familyCaseIndex(const FamilyKey& key) {
  const auto at = [](FamilyAxis axis, std::size_t value) {
    return value * kFamilyCaseSpace.stride(axisOf(axis));
  };
  return at(FamilyAxis::Destination, key.destination) +
         at(FamilyAxis::Conversion, static_cast<std::size_t>(key.conversion)) +
         at(FamilyAxis::Family, static_cast<std::size_t>(key.family)) +
         at(FamilyAxis::Source, static_cast<std::size_t>(key.source)) +
         at(FamilyAxis::Colour, static_cast<std::size_t>(key.colour)) +
         at(FamilyAxis::Alpha, static_cast<std::size_t>(key.alpha));
}

constexpr FamilyKey familyKeyOfCase(std::size_t index) {
  const auto value = [index](FamilyAxis axis) {
    return kFamilyCaseSpace.valueOf(index, axisOf(axis));
  };
  return FamilyKey{value(FamilyAxis::Destination),
                   static_cast<Conversion>(value(FamilyAxis::Conversion)),
                   static_cast<BlitFamily>(value(FamilyAxis::Family)),
                   static_cast<SourceFormat>(value(FamilyAxis::Source)),
                   static_cast<Colour>(value(FamilyAxis::Colour)),
                   static_cast<int>(value(FamilyAxis::Alpha))};
}

// Each end of the space, and a case of each family, at their own places.
constexpr bool familyKeysIndexTheirOwnPlaces() {
  for (const std::size_t i : {std::size_t{0}, std::size_t{1}, kFamilySpace.size() / 3,
                              kFamilySpace.size() / 2 + 7, kFamilySpace.size() - 1}) {
    if (kFamilySpace.indexOf(kFamilySpace.keyAt(i)) != i) return false;
  }
  const FamilyKey last = kFamilySpace.keyAt(kFamilySpace.size() - 1);
  if (familyKeyOfCase(familyCaseIndex(last)) != last) return false;
  return kFamilySpace.indexOf(FamilyKey{0, Conversion::AsMade, BlitFamily::PerSurface,
                                        SourceFormat::RGBA, Colour::Red, 3}) ==
             kFamilySpace.size() &&
         kFamilySpace.indexOf(FamilyKey{0, Conversion::AsMade, BlitFamily::Plain,
                                        SourceFormat::RGB565, Colour::Red, 3}) ==
             kFamilySpace.size();
}
static_assert(familyKeysIndexTheirOwnPlaces(), "indexOf and keyAt must agree");

}  // namespace blendgrid
