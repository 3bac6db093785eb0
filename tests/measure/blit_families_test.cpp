// The blit families by hand-worked cases: what SDL 1.2's table of blit
// semantics promises, worked out here by hand, against familyIdeal(), and
// each case blitted for real onto the striped backdrop.
#include "measure/blit_families.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/pattern.h"
#include "core/pixels.h"
#include "core/surface.h"
#include "core/video.h"
#include "measure/composite.h"

namespace blendgrid {
namespace {

// Inside the disc on a white stripe and on a black gap, and outside it,
// where a keyed source holds its key.
constexpr int kOnWhiteX = 25, kOnWhiteY = 25;
constexpr int kOnBlackX = 25, kOnBlackY = 35;
constexpr int kOutsideX = 90, kOutsideY = 90;

class BlitFamiliesTest : public ::testing::Test {
 protected:
  // A destination of the given masks with the backdrop drawn into it, and
  // a composite of the source blitted onto a copy of it.
  struct Blitted {
    SurfacePtr backdrop{nullptr, SDL_FreeSurface};
    SurfacePtr composite{nullptr, SDL_FreeSurface};
    int status = 0;
  };
  static Blitted blit(SDL_Surface* source, int depth, const ChannelMasks& masks) {
    Blitted b;
    b.backdrop = makeSurface(kScreenWidth, kScreenHeight, depth, masks, "the backdrop");
    drawStripedBackdrop(b.backdrop.get());
    b.composite = compositeSurfaceFor(b.backdrop.get());
    b.status = compositeCornerAsSdlDoes(b.composite.get(), source, b.backdrop.get());
    return b;
  }
  static SurfacePtr source(SourceFormat format, BlitFamily family, Colour colour,
                           std::uint8_t alpha) {
    SurfacePtr s = drawSource(format, family, colour, alpha);
    setFamilyFlags(s.get(), family, alpha);
    return s;
  }

  HeadlessVideo video_;
};

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};

TEST_F(BlitFamiliesTest, EachFamilyGoesWithTheSourcesAProgramBlitsItFrom) {
  for (const BlitFamilyRow& f : kBlitFamilies) {
    EXPECT_EQ(familyApplies(f.family, SourceFormat::ARGB), !f.perSurfaceAlpha) << f.name;
    EXPECT_EQ(familyApplies(f.family, SourceFormat::RGB565), !f.perPixelAlpha) << f.name;
    EXPECT_EQ(familyApplies(f.family, SourceFormat::INDEX8), !f.perPixelAlpha) << f.name;
    // Each RLE family has a plain twin of the same flags but RLE.
    const BlitFamilyRow& twin = familyRow(f.withoutRle);
    EXPECT_FALSE(twin.rle) << f.name;
    EXPECT_EQ(twin.colourKey, f.colourKey) << f.name;
    EXPECT_EQ(twin.perSurfaceAlpha, f.perSurfaceAlpha) << f.name;
  }
}

// A keyed pixel leaves the destination as it was, in every family with a
// key, from a 16-bit source and from a palette, with and without RLE.
TEST_F(BlitFamiliesTest, AKeyedPixelIsLeftAlone) {
  const SDL_Rect corner{0, 0, kDiscCorner, kDiscCorner};
  for (const SourceFormat format : {SourceFormat::RGB565, SourceFormat::INDEX8}) {
    for (const BlitFamily family : {BlitFamily::ColourKey, BlitFamily::ColourKeyRle,
                                    BlitFamily::KeyAndSurface, BlitFamily::KeyAndSurfaceRle}) {
      const std::string name = std::string(sourceRow(format).name) + " " + familyRow(family).name;
      SurfacePtr s = source(format, family, Colour::Green, 200);
      const Blitted b = blit(s.get(), 32, kXrgbMasks);
      ASSERT_EQ(b.status, 0) << name << ": " << SDL_GetError();
      {
        const SurfaceLock lock(s.get());
        EXPECT_TRUE(keyedAt(s.get(), kOutsideX, kOutsideY)) << name;
        EXPECT_FALSE(keyedAt(s.get(), kOnWhiteX, kOnWhiteY)) << name;
      }
      const Rgba backdrop = pixelAt(b.backdrop.get(), kOutsideX, kOutsideY);
      EXPECT_EQ(familyIdeal(family, false, 200, {kRed, true}, backdrop, b.composite->format),
                backdrop)
          << name;
      EXPECT_EQ(pixelAt(b.composite.get(), kOutsideX, kOutsideY), backdrop) << name;
      EXPECT_EQ(
          keyedPixelsChanged(s.get(), b.backdrop.get(), b.composite.get(), corner).changedPixels, 0)
          << name;
    }
  }
}

// The palette's key is its own entry, 1, and the source keeps it.
TEST_F(BlitFamiliesTest, APaletteSourceIsKeyedByTheKeysEntry) {
  SurfacePtr s = source(SourceFormat::INDEX8, BlitFamily::ColourKey, Colour::Blue, 255);
  EXPECT_EQ(keyValueOf(s.get()), 1u);
  EXPECT_EQ(storedValue(s.get(), kOutsideX, kOutsideY), 1u);
  EXPECT_EQ(storedValue(s.get(), kOnWhiteX, kOnWhiteY), 4u);  // blue, after black, key, red, green
}

// Red at a surface alpha of 128: over white, 255 * 128/255 + 255 * 127/255
// = 255 for red and 127.0 for green and blue; over black, 128.0 for red
// and 0 for the others. The destination's alpha is made opaque.
TEST_F(BlitFamiliesTest, ASurfaceAlphaOf128IsBlendedOverWhiteAndBlack) {
  for (const BlitFamily family : {BlitFamily::PerSurface, BlitFamily::PerSurfaceRle}) {
    SurfacePtr s = source(SourceFormat::XRGB8888, family, Colour::Red, 128);
    const Blitted b = blit(s.get(), 32, masksOf(ChannelOrder::ARGB));
    ASSERT_EQ(b.status, 0) << SDL_GetError();
    const SDL_PixelFormat* f = b.composite->format;
    const Rgba overWhite = familyIdeal(family, false, 128, {kRed, false}, kWhite, f);
    const Rgba overBlack = familyIdeal(family, false, 128, {kRed, false}, Rgba{0, 0, 0, 0}, f);
    EXPECT_EQ(overWhite, (Rgba{255, 127, 127, 255}));
    EXPECT_EQ(overBlack, (Rgba{128, 0, 0, 255}));
    // Both implementations blend to within a level of it.
    for (const auto& [x, y, ideal] : {std::tuple{kOnWhiteX, kOnWhiteY, overWhite},
                                      std::tuple{kOnBlackX, kOnBlackY, overBlack}}) {
      const Rgba got = pixelAt(b.composite.get(), x, y);
      EXPECT_LE(std::abs(largestDifference(ideal, got, Channels::Colour)), 1)
          << familyRow(family).name << " at (" << x << ", " << y << ")";
    }
  }
}

// Red at a surface alpha onto 16- and 15-bit destinations, held as the
// program reads and writes their channels, the same on both SDLs. At 20
// over white: red 255 * 20/255 + 255 * 235/255 = 255; green and blue
// 255 * 235/255 = 235 (11101011). Five bits keep 11101 (29), read as
// 11101 111 = 239; six keep 111010 (58), read as 111010 11 = 235. At 235
// over black: red 255 * 235/255 = 235, 239 in five bits; green and blue 0.
// The SDL2-based SDL reads 5-bit 29 as 238 and 6-bit 58 as 234.
TEST_F(BlitFamiliesTest, ASurfaceAlphaOnto16And15BitsIsHeldInTheirBits) {
  struct Held {
    const char* name;
    int depth;
    ChannelMasks masks;
    std::uint8_t alpha;
    Rgba backdrop, ideal;
  };
  constexpr ChannelMasks kRgb565{0xf800u, 0x07e0u, 0x001fu, 0};
  constexpr ChannelMasks kRgb555{0x7c00u, 0x03e0u, 0x001fu, 0};
  for (const Held& h : {Held{"RGB565", 16, kRgb565, 20, kWhite, {255, 235, 239, 255}},
                        Held{"RGB555", 15, kRgb555, 20, kWhite, {255, 239, 239, 255}},
                        Held{"RGB565", 16, kRgb565, 235, kBlack, {239, 0, 0, 255}},
                        Held{"RGB555", 15, kRgb555, 235, kBlack, {239, 0, 0, 255}}}) {
    const SurfacePtr destination = makeSurface(1, 1, h.depth, h.masks, h.name);
    for (const BlitFamily family : {BlitFamily::PerSurface, BlitFamily::KeyAndSurfaceRle}) {
      EXPECT_EQ(familyIdeal(family, false, h.alpha, {kRed, false}, h.backdrop, destination->format),
                h.ideal)
          << h.name << " " << familyRow(family).name << " at " << int{h.alpha};
    }
  }
}

// A 565 source holds red as 0xf800, which means 255: copied onto a 32-bit
// destination it is 255 by the table of blit semantics. The classic SDL
// expands it as 248, seven levels short, which the sweep reports.
TEST_F(BlitFamiliesTest, A565SourceExpandsToTheColourItHolds) {
  SurfacePtr s = source(SourceFormat::RGB565, BlitFamily::Plain, Colour::Red, 255);
  EXPECT_EQ(storedValue(s.get(), kOnWhiteX, kOnWhiteY), 0xf800u);
  const Blitted b = blit(s.get(), 32, kXrgbMasks);
  ASSERT_EQ(b.status, 0) << SDL_GetError();
  EXPECT_EQ(familyIdeal(BlitFamily::Plain, false, 255, {kRed, false}, kWhite, b.composite->format),
            kRed);
  const Rgba got = pixelAt(b.composite.get(), kOnWhiteX, kOnWhiteY);
  EXPECT_TRUE(got.r == 255 || got.r == 248) << int{got.r};
  EXPECT_EQ(got.g, 0);
  EXPECT_EQ(got.b, 0);
}

// With SDL_SRCALPHA off, a source with alpha is copied whole, its alpha
// too (RGBA->RGBA); the key then is compared without it.
TEST_F(BlitFamiliesTest, ASourceWithAlphaCopiedPlainlyBringsItsAlpha) {
  const SDL_PixelFormat* argb = nullptr;
  SurfacePtr s = source(SourceFormat::ABGR, BlitFamily::Plain, Colour::White, 255);
  EXPECT_EQ(s->flags & SDL_SRCALPHA, 0u);
  const Blitted b = blit(s.get(), 32, masksOf(ChannelOrder::ARGB));
  ASSERT_EQ(b.status, 0) << SDL_GetError();
  argb = b.composite->format;
  const Rgba halfClear{255, 255, 255, 100};
  EXPECT_EQ(familyIdeal(BlitFamily::Plain, true, 255, {halfClear, false}, kBlack, argb), halfClear);
  EXPECT_EQ(familyIdeal(BlitFamily::PerPixel, true, 255, {halfClear, false}, kBlack, argb),
            (Rgba{100, 100, 100, 255}));
  EXPECT_EQ(pixelAt(b.composite.get(), kOnWhiteX, kOnWhiteY), kWhite);
}

// The alpha that the table promises a composite's pixel, worked out the
// plain way from the header's words: a keyed pixel keeps the backdrop's;
// a blend from a source with alpha keeps it, a copy takes the source's;
// from a source without alpha, the destination is opaque.
int promisedAlpha(SDL_Surface* source, BlitFamily family, bool sourceHasAlpha,
                  SDL_Surface* backdrop, int x, int y) {
  const SurfaceLock lock(source);
  const int before = pixelAt(backdrop, x, y).a;
  if (keyedAt(source, x, y)) return before;
  if (!sourceHasAlpha) return 255;
  return familyRow(family).perPixelAlpha ? before : pixelAt(source, x, y).a;
}

// Onto an ARGB8888 destination whose backdrop is half clear, after the
// blit, a pixel's alpha changed outside the disc, where a keyed source
// keeps the backdrop, and one inside: the pixels unlike the promise are
// those that a plain reading of it finds, the planted ones among them.
TEST_F(BlitFamiliesTest, APixelWhoseAlphaIsUnlikeThePromiseIsFound) {
  struct AlphaCase {
    SourceFormat format;
    BlitFamily family;
  };
  for (const AlphaCase& c : {AlphaCase{SourceFormat::ARGB, BlitFamily::PerPixel},
                             AlphaCase{SourceFormat::ARGB, BlitFamily::ColourKey},
                             AlphaCase{SourceFormat::ABGR, BlitFamily::Plain},
                             AlphaCase{SourceFormat::RGB565, BlitFamily::PerSurface},
                             AlphaCase{SourceFormat::INDEX8, BlitFamily::ColourKey},
                             AlphaCase{SourceFormat::XRGB8888, BlitFamily::KeyAndSurface}}) {
    const std::string name = std::string(sourceRow(c.format).name) + " " + familyRow(c.family).name;
    const bool sourceAlpha = sourceRow(c.format).hasAlpha();
    SurfacePtr s = source(c.format, c.family, Colour::Green, 200);
    Blitted b;
    b.backdrop = makeSurface(kScreenWidth, kScreenHeight, 32, masksOf(ChannelOrder::ARGB), name);
    drawStripedBackdrop(b.backdrop.get());
    for (int y = 0; y < kDiscCorner; ++y) {
      for (int x = 0; x < kDiscCorner; ++x) {
        Rgba half = pixelAt(b.backdrop.get(), x, y);
        half.a = static_cast<std::uint8_t>(100 + y);
        setPixel(b.backdrop.get(), x, y, half);
      }
    }
    b.composite = compositeSurfaceFor(b.backdrop.get());
    ASSERT_EQ(compositeCornerAsSdlDoes(b.composite.get(), s.get(), b.backdrop.get()), 0)
        << name << ": " << SDL_GetError();
    for (const auto& [x, y] : {std::pair{kOutsideX, kOutsideY}, std::pair{kOnBlackX, kOnBlackY}}) {
      Rgba planted = pixelAt(b.composite.get(), x, y);
      planted.a = static_cast<std::uint8_t>(
          promisedAlpha(s.get(), c.family, sourceAlpha, b.backdrop.get(), x, y) + 128);
      setPixel(b.composite.get(), x, y, planted);
    }
    long unlike = 0;
    std::optional<SDL_Rect> first;
    for (int y = 0; y < kDiscCorner; ++y) {
      for (int x = 0; x < kDiscCorner; ++x) {
        if (pixelAt(b.composite.get(), x, y).a ==
            promisedAlpha(s.get(), c.family, sourceAlpha, b.backdrop.get(), x, y)) {
          continue;
        }
        if (unlike++ == 0) first = SDL_Rect{Sint16(x), Sint16(y), 1, 1};
      }
    }
    const AlphaUnlikePromise found =
        alphaUnlikePromise(s.get(), c.family, sourceAlpha, b.backdrop.get(), b.composite.get());
    EXPECT_GE(unlike, 2) << name;
    EXPECT_EQ(found.pixels, unlike) << name;
    ASSERT_TRUE(found.first.has_value()) << name;
    EXPECT_EQ(found.first->x, first->x) << name;
    EXPECT_EQ(found.first->y, first->y) << name;
  }
}

// Every case of the space at its own number, and as many as the families
// make: of each destination, a conversion more on a screen; of each
// conversion, the sources each family goes with, four colours, and 256
// alphas where the family has an alpha axis.
TEST(FamilySpaceTest, EveryCaseIsNumberedOnceInOrder) {
  std::size_t perConversion = 0;
  for (const BlitFamilyRow& f : kBlitFamilies) {
    for (const SourceFormatRow& s : kSourceFormats) {
      if (familyApplies(f.family, s.format)) {
        perConversion += kColours.size() * static_cast<std::size_t>(alphaLevelsOf(f.family));
      }
    }
  }
  EXPECT_EQ(perConversion, 4u * (2 * 256 + 3) * 4 + 8u * (4 * 256 + 3) * 4);
  std::size_t expected = 0;
  for (const DestinationRow& d : kDestinations) {
    expected += perConversion * (d.source == DestinationSource::Screen ? 2 : 1);
  }
  ASSERT_EQ(kFamilySpace.size(), expected);
  FamilyKey previous = kFamilySpace.keyAt(0);
  for (std::size_t i = 0; i < kFamilySpace.size(); ++i) {
    const FamilyKey key = kFamilySpace.keyAt(i);
    ASSERT_EQ(kFamilySpace.indexOf(key), i);
    ASSERT_TRUE(familyApplies(key.family, key.source)) << i;
    if (key.conversion == Conversion::DisplayFormat) {
      ASSERT_EQ(kDestinations[key.destination].source, DestinationSource::Screen) << i;
    }
    if (i > 0) {
      ASSERT_GE(key.destination, previous.destination) << i;
    }
    previous = key;
  }
}

// Of each reason, a key that has it and no reason before it, and a key of
// a case beside them: each is numbered where it is a case, and not where not.
TEST(FamilySpaceTest, AKeyIsOfACaseOrSaysWhyNot) {
  const std::size_t screen = static_cast<std::size_t>(Destination::Screen8);
  const std::size_t offScreen = static_cast<std::size_t>(Destination::OffScreenArgb8888);
  const auto key = [](std::size_t destination, Conversion conversion, BlitFamily family,
                      SourceFormat source, int alpha) {
    return FamilyKey{destination, conversion, family, source, Colour::Blue, alpha};
  };
  struct Case {
    FamilyKey key;
    std::optional<NoFamilyCase> why;
  };
  for (const Case& c : std::vector<Case>{
           {key(screen, Conversion::AsMade, BlitFamily::PerPixel, SourceFormat::ARGB, 0), {}},
           {key(screen, Conversion::DisplayFormat, BlitFamily::Plain, SourceFormat::INDEX8, 255),
            {}},
           {key(offScreen, Conversion::AsMade, BlitFamily::PerSurfaceRle, SourceFormat::RGB555,
                128),
            {}},
           {key(screen, Conversion::AsMade, BlitFamily::PerPixel, SourceFormat::RGB565, 3),
            NoFamilyCase::Source},
           {key(screen, Conversion::AsMade, BlitFamily::PerSurface, SourceFormat::RGBA, 3),
            NoFamilyCase::Source},
           {key(screen, Conversion::AsMade, BlitFamily::ColourKey, SourceFormat::RGBA, 254),
            NoFamilyCase::Alpha},
           {key(screen, Conversion::AsMade, BlitFamily::PerSurface, SourceFormat::RGB565, 256),
            NoFamilyCase::Alpha},
           {key(screen, Conversion::AsMade, BlitFamily::PerPixel, SourceFormat::ARGB, -1),
            NoFamilyCase::Alpha},
           {key(offScreen, Conversion::DisplayFormat, BlitFamily::Plain, SourceFormat::RGB565, 255),
            NoFamilyCase::Conversion},
           {key(kDestinationCount, Conversion::AsMade, BlitFamily::Plain, SourceFormat::RGB565,
                255),
            NoFamilyCase::OutsideAxis},
           // The destination is asked of last: a key whose destination is
           // not known yet is told of the rest.
           {key(offScreen, Conversion::DisplayFormat, BlitFamily::Plain, SourceFormat::RGB565, 7),
            NoFamilyCase::Alpha},
           {key(kDestinationCount, Conversion::DisplayFormat, BlitFamily::PerPixel,
                SourceFormat::INDEX8, 7),
            NoFamilyCase::Source},
       }) {
    const std::string what =
        std::string(kConversionNames[static_cast<std::size_t>(c.key.conversion)]) + " " +
        familyRow(c.key.family).name + " from " + sourceRow(c.key.source).name + " onto row " +
        std::to_string(c.key.destination) + " at alpha " + std::to_string(c.key.alpha);
    EXPECT_EQ(whyNoFamilyCase(c.key), c.why) << what;
    EXPECT_EQ(familyCaseExists(c.key), !c.why) << what;
    const std::size_t index = kFamilySpace.indexOf(c.key);
    if (c.why) {
      EXPECT_EQ(index, kFamilySpace.size()) << what;
    } else {
      ASSERT_LT(index, kFamilySpace.size()) << what;
      EXPECT_EQ(kFamilySpace.keyAt(index), c.key) << what;
    }
  }
}

// Every value of every named axis is found by its name, a name that two
// values share at each in turn, and nothing by a name of none: not by one
// of another case or spelling, nor on an axis of numbers.
TEST(CaseSpaceTest, EachValueIsFoundByItsNameAndNoneByAnother) {
  for (const CaseSpace* space : {&kSweepSpace, &kFamilyCaseSpace}) {
    for (std::size_t a = 0; a < space->axisCount; ++a) {
      const Axis& axis = space->axis(a);
      for (std::size_t value = 0; value < axis.size; ++value) {
        const std::string name = valueName(axis, value);
        if (axis.values == AxisValues::Number) {
          EXPECT_EQ(valueNamed(axis, name), std::nullopt) << axis.key << " " << name;
          continue;
        }
        std::optional<std::size_t> found = valueNamed(axis, name);
        while (found && *found < value) found = valueNamed(axis, name, *found + 1);
        EXPECT_EQ(found, value) << axis.key << " " << name;
      }
    }
  }
  const auto axis = [](FamilyAxis a) -> const Axis& { return kFamilyAxes[axisOf(a)]; };
  EXPECT_EQ(valueNamed(axis(FamilyAxis::Destination), "RGB555"),
            static_cast<std::size_t>(Destination::Screen15));
  EXPECT_EQ(valueNamed(axis(FamilyAxis::Destination), "RGB555",
                       static_cast<std::size_t>(Destination::Screen15) + 1),
            static_cast<std::size_t>(Destination::OffScreenRgb555));
  EXPECT_EQ(valueNamed(axis(FamilyAxis::Conversion), "display format"),
            static_cast<std::size_t>(Conversion::DisplayFormat));
  for (const auto& [a, name] :
       std::vector<std::pair<FamilyAxis, std::string>>{{FamilyAxis::Conversion, "display-format"},
                                                       {FamilyAxis::Conversion, "display format "},
                                                       {FamilyAxis::Family, "Plain"},
                                                       {FamilyAxis::Family, ""},
                                                       {FamilyAxis::Source, "RGB56"},
                                                       {FamilyAxis::Colour, "magenta"},
                                                       {FamilyAxis::Destination, "rgb565"},
                                                       {FamilyAxis::Alpha, "3"}}) {
    EXPECT_EQ(valueNamed(axis(a), name), std::nullopt) << name;
  }
  // A name that two values share is listed once.
  EXPECT_EQ(valueNames(axis(FamilyAxis::Destination)),
            "XRGB8888, RGB888, RGB565, RGB555, INDEX8, XBGR8888, BGR888, BGR565, ARGB8888, "
            "ABGR8888");
}

}  // namespace
}  // namespace blendgrid
