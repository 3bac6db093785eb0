// The comparison on small synthetic surfaces of both channel orders, and what
// a difference it finds does to the report's exit status.
#include "measure/surface_compare.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/error.h"
#include "core/pixels.h"
#include "core/surface.h"
#include "core/video.h"
#include "measure/twin_pairs.h"

namespace blendgrid {
namespace {

// The tests plant changes at fixed places such as (6, 4), the last pixel, so a smaller surface
// would put them outside. Width 7 is also the widest at which patternAt gives no two pixels the
// same alpha.
constexpr int kWidth = 7;
constexpr int kHeight = 5;

SurfacePtr surfaceOf(ChannelOrder order, int width = kWidth, int height = kHeight) {
  return makeSurface(order, width, height, "a test surface");
}

// A different value in every channel of every pixel, so that a decoding that
// mixes up channels or pixels cannot go unseen.
Rgba patternAt(int x, int y) {
  // Red is 10x + y, unique while y stays below 10. Alpha repeats once 3x can make up 7y: (7, 0)
  // would equal (0, 3). On 7 by 5 pixels no value passes 204, so none wraps, and the four channels
  // of a pixel all differ.
  return Rgba{static_cast<std::uint8_t>(10 * x + y), static_cast<std::uint8_t>(100 + x),
              static_cast<std::uint8_t>(200 + y), static_cast<std::uint8_t>(50 + 3 * x + 7 * y)};
}

void fill(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    for (int x = 0; x < s->w; ++x) setPixel(s, x, y, patternAt(x, y));
  }
}

class SurfaceCompareTest : public ::testing::Test {
 protected:
  // Both surfaces start with the same colours, so any difference a test finds is one it planted
  // itself.
  void SetUp() override {
    fill(rgba_.get());
    fill(abgr_.get());
  }
  // Declared before the surfaces because members are constructed in order and destroyed in
  // reverse: video is up before they are made and outlives them.
  HeadlessVideo video_;
  SurfacePtr rgba_ = surfaceOf(ChannelOrder::RGBA);
  SurfacePtr abgr_ = surfaceOf(ChannelOrder::ABGR);
};

// The words compared are pixel (1, 0), which holds 10, 101, 200, 53. No channel equals the one
// that takes its place in the opposite order, so the stored words must differ.
TEST_F(SurfaceCompareTest, TwinsOfBothOrdersWithTheSameColoursMatch) {
  // Stored differently, so a raw memory comparison would see a difference.
  ASSERT_NE(static_cast<Uint32*>(rgba_->pixels)[1], static_cast<Uint32*>(abgr_->pixels)[1]);
  const SurfaceDifference d = compareSurfaces(rgba_.get(), abgr_.get());
  EXPECT_TRUE(d.identical());
  EXPECT_EQ(d.differingPixels, 0);
  EXPECT_EQ(d.maxChannelDifference, 0);
  EXPECT_FALSE(d.firstDifference);
  // Two surfaces decoded wrongly in the same way would still match, so one pixel is also checked
  // against its known colour, {34, 103, 204, 87}.
  EXPECT_EQ(pixelAt(abgr_.get(), 3, 4), patternAt(3, 4));
}

struct OneLevelCase {
  int x, y;
  int channel;  // 0 r, 1 g, 2 b, 3 a
  // The sum is cast back to eight bits, so a case must not step past 0 or 255. Red at (0, 0) is 0:
  // taking one away would give 255 and a difference of 255, not 1.
  int change;   // +1 or -1
};

class OneLevelTest : public SurfaceCompareTest,
                     public ::testing::WithParamInterface<OneLevelCase> {};

TEST_P(OneLevelTest, IsReportedAtThatPixelWithDifferenceOne) {
  const OneLevelCase c = GetParam();
  Rgba changed = patternAt(c.x, c.y);
  // Pointers into changed, in the order of the channel numbers, let the case pick by index the
  // channel to alter.
  std::uint8_t* channels[] = {&changed.r, &changed.g, &changed.b, &changed.a};
  *channels[c.channel] = static_cast<std::uint8_t>(*channels[c.channel] + c.change);
  setPixel(abgr_.get(), c.x, c.y, changed);

  // The altered surface is passed second, so the difference must give the untouched pattern as its
  // first colour and the altered one as its second.
  const SurfaceDifference d = compareSurfaces(rgba_.get(), abgr_.get());
  EXPECT_EQ(d.differingPixels, 1);
  EXPECT_EQ(d.maxChannelDifference, 1);
  ASSERT_TRUE(d.firstDifference);
  EXPECT_EQ(d.firstDifference->x, c.x);
  EXPECT_EQ(d.firstDifference->y, c.y);
  EXPECT_EQ(d.firstDifference->first, patternAt(c.x, c.y));
  EXPECT_EQ(d.firstDifference->second, changed);

  // Either comparison makes its pair differ, and the report exit with 1.
  TwinReport report;
  report.pairs.resize(kTwinPairs.size());
  EXPECT_EQ(exitStatusFor(report), 0);
  report.pairs[3].composites = d;
  EXPECT_EQ(exitStatusFor(report), 1);
  // Cleared so that the next exit status of 1 can come from the cell surfaces alone.
  report.pairs[3].composites = {};
  report.pairs[7].cellSurfaces = d;
  EXPECT_EQ(exitStatusFor(report), 1);
  // Only pair 7 still differs here, so 7 identical pairs means eight in all. A change to the
  // number of twin pairs has to be carried into this count and the indices above.
  EXPECT_EQ(report.identicalPairs(), 7);
  EXPECT_EQ(report.largestDifference(), 1);
}

// The four corners, each with another channel, catch a loop that misses an edge row or column; the
// fifth case is the centre pixel.
INSTANTIATE_TEST_SUITE_P(Pixels, OneLevelTest,
                         ::testing::Values(OneLevelCase{0, 0, 0, +1}, OneLevelCase{6, 0, 1, -1},
                                           OneLevelCase{0, 4, 2, +1}, OneLevelCase{6, 4, 3, -1},
                                           OneLevelCase{3, 2, 3, +1}));

TEST_F(SurfaceCompareTest, FirstDifferenceIsInRowOrderAndTheLargestIsKept) {
  // The pattern here is {51, 105, 201, 72}, so the largest change is 201. The pixel is altered in
  // the first surface and the other two in the second, so differences of both signs must count.
  setPixel(rgba_.get(), 5, 1, Rgba{0, 0, 0, 0});  // large, but not first
  // Blue falls from 200 to 0, one level less than the largest, so keeping the first difference's
  // size would show. This pixel comes first by rows, though by columns (0, 3) would.
  setPixel(abgr_.get(), 6, 0, Rgba{patternAt(6, 0).r, patternAt(6, 0).g, 0, patternAt(6, 0).a});
  // Its neighbour's colour is at most 10 levels off, so a maximum overwritten by the last
  // difference would show as 10.
  setPixel(abgr_.get(), 0, 3, patternAt(1, 3));
  const SurfaceDifference d = compareSurfaces(rgba_.get(), abgr_.get());
  EXPECT_EQ(d.differingPixels, 3);
  ASSERT_TRUE(d.firstDifference);
  EXPECT_EQ(d.firstDifference->x, 6);
  EXPECT_EQ(d.firstDifference->y, 0);
  EXPECT_EQ(d.maxChannelDifference, 201);  // the blue of (5, 1), neither first nor last
}

TEST_F(SurfaceCompareTest, AChangeInARunOfOneColourIsFoundAndTheRunGoesOn) {
  const Rgba run{10, 20, 30, 200};
  for (SDL_Surface* s : {rgba_.get(), abgr_.get()}) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) setPixel(s, x, y, run);
    }
  }
  setPixel(abgr_.get(), 3, 2, Rgba{10, 20, 31, 200});
  // Pixel (4, 2) between the two changes still matches, so a result carried over from the pixel
  // before would give a wrong count.
  setPixel(abgr_.get(), 5, 2, Rgba{10, 20, 31, 200});
  const SurfaceDifference d = compareSurfaces(rgba_.get(), abgr_.get());
  EXPECT_EQ(d.differingPixels, 2);
  ASSERT_TRUE(d.firstDifference);
  EXPECT_EQ(d.firstDifference->x, 3);
  EXPECT_EQ(d.firstDifference->second, (Rgba{10, 20, 31, 200}));
}

TEST_F(SurfaceCompareTest, SurfacesOfOtherSizesAreRefused) {
  SurfacePtr wider = surfaceOf(ChannelOrder::ABGR, kWidth + 1, kHeight);
  // Each surface is one pixel too large in one dimension, and the larger one is passed second and
  // then first, so both dimensions and both argument positions are tried.
  SurfacePtr taller = surfaceOf(ChannelOrder::ABGR, kWidth, kHeight + 1);
  EXPECT_THROW(compareSurfaces(rgba_.get(), wider.get()), Error);
  EXPECT_THROW(compareSurfaces(taller.get(), rgba_.get()), Error);
}

// 16 and 24 bits a pixel, in both channel orders: stored in two and three
// bytes, compared by the colours they decode to.
struct DepthCase {
  const char* name;
  int depth;
  // The test of runs leaves second empty and makes both its surfaces from first.
  ChannelMasks first, second;
};

TEST_F(SurfaceCompareTest, OtherDepthsCompareByWhatTheyHold) {
  for (const DepthCase& c : {
           DepthCase{
               "RGB565 and BGR565", 16, {0xf800, 0x07e0, 0x001f, 0}, {0x001f, 0x07e0, 0xf800, 0}},
           DepthCase{"RGB888 and BGR888",
                     24,
                     {0xff0000, 0x00ff00, 0x0000ff, 0},
                     {0x0000ff, 0x00ff00, 0xff0000, 0}},
       }) {
    SurfacePtr first = makeSurface(kWidth, kHeight, c.depth, c.first, c.name);
    SurfacePtr second = makeSurface(kWidth, kHeight, c.depth, c.second, c.name);
    fill(first.get());
    fill(second.get());
    EXPECT_TRUE(compareSurfaces(first.get(), second.get()).identical()) << c.name;

    // Starts from the colour as stored, not from patternAt, because 16 bits keep only five or six
    // bits of a channel. Flipping the top bit of blue survives that loss.
    Rgba changed = pixelAt(second.get(), 5, 3);
    changed.b = static_cast<std::uint8_t>(changed.b ^ 0x80);
    setPixel(second.get(), 5, 3, changed);
    const SurfaceDifference d = compareSurfaces(first.get(), second.get());
    EXPECT_EQ(d.differingPixels, 1) << c.name;
    ASSERT_TRUE(d.firstDifference) << c.name;
    EXPECT_EQ(d.firstDifference->x, 5) << c.name;
    EXPECT_EQ(d.firstDifference->y, 3) << c.name;
    EXPECT_EQ(d.firstDifference->first, pixelAt(first.get(), 5, 3)) << c.name;
    EXPECT_EQ(d.firstDifference->second, pixelAt(second.get(), 5, 3)) << c.name;
    // A lower bound, because the exact figure depends on the depth: in 24 bits blue goes from 203
    // to 75, a difference of 128, while in 16 bits it depends on how five bits widen to eight.
    EXPECT_GE(d.maxChannelDifference, 64) << c.name;
  }
}

// Surfaces of one format, a run of one pair of colours in a row of them
// counted whole however many pixels a step of the comparison takes: a
// run that starts and ends inside a step, and a last pixel alone.
TEST_F(SurfaceCompareTest, ARunOfOnePairCountsEachOfItsPixelsInEveryWidth) {
  // One more than a multiple of two and of four, so steps of either size leave the last pixel, x =
  // 36, on its own.
  constexpr int kLong = 37;
  for (const DepthCase& c : {
           DepthCase{"ARGB8888", 32, masksOf(ChannelOrder::ARGB), {}},
           DepthCase{"RGB888", 24, {0xff0000, 0x00ff00, 0x0000ff, 0}, {}},
           DepthCase{"RGB565", 16, {0xf800, 0x07e0, 0x001f, 0}, {}},
           DepthCase{"INDEX8", 8, {0, 0, 0, 0}, {}},
       }) {
    SurfacePtr first = makeSurface(kLong, kHeight, c.depth, c.first, c.name);
    SurfacePtr second = makeSurface(kLong, kHeight, c.depth, c.first, c.name);
    const Rgba ground{0, 0, 0, 255};
    const Rgba run{255, 255, 255, 255};
    for (SDL_Surface* s : {first.get(), second.get()}) {
      if (s->format->palette != nullptr) {
        std::vector<SDL_Color> colours(256);
        // A grey ramp holds exact black at index 0 and exact white at 255, so the palette format
        // can show the same full difference as the others. It is set before the pixels, since a
        // colour's index depends on it.
        for (int i = 0; i < 256; ++i) colours[i] = SDL_Color{Uint8(i), Uint8(i), Uint8(i), 0};
        SDL_SetPalette(s, SDL_LOGPAL, colours.data(), 0, 256);
      }
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kLong; ++x) setPixel(s, x, y, ground);
      }
    }
    // Pixels 5 to 29, 25 in all. In steps of four the run starts inside 4 to 7 and ends inside 28
    // to 31, so those steps hold both equal and differing pixels.
    for (int x = 5; x < 30; ++x) setPixel(second.get(), x, 2, run);
    setPixel(second.get(), kLong - 1, 3, run);
    const SurfaceDifference d = compareSurfaces(first.get(), second.get());
    EXPECT_EQ(d.differingPixels, 25 + 1) << c.name;
    EXPECT_EQ(d.maxChannelDifference, 255) << c.name;
    ASSERT_TRUE(d.firstDifference) << c.name;
    EXPECT_EQ(d.firstDifference->x, 5) << c.name;
    EXPECT_EQ(d.firstDifference->y, 2) << c.name;
    EXPECT_FALSE(d.storedAlike) << c.name;
  }
}

// Palette surfaces holding the same indices are the same colours only where
// their palettes agree, and a row stored alike is skipped only then.
TEST_F(SurfaceCompareTest, PaletteSurfacesCompareByTheirColoursNotTheirIndices) {
  SurfacePtr first = makeSurface(kWidth, kHeight, 8, {0, 0, 0, 0}, "a palette surface");
  SurfacePtr second = makeSurface(kWidth, kHeight, 8, {0, 0, 0, 0}, "a palette surface");
  std::vector<SDL_Color> colours(256);
  for (int i = 0; i < 256; ++i) colours[i] = SDL_Color{Uint8(i), Uint8(255 - i), 7, 0};
  for (SDL_Surface* s : {first.get(), second.get()}) {
    SDL_SetPalette(s, SDL_LOGPAL, colours.data(), 0, 256);
    // SDL_FillRect takes a raw pixel value, so this writes index 9 everywhere, which the palette
    // shows as {9, 246, 7}.
    SDL_FillRect(s, nullptr, 9);
  }
  EXPECT_TRUE(compareSurfaces(first.get(), second.get()).identical());

  colours[9].b = 8;
  // Only the second surface's palette changes; its stored indices stay 9. Every one of the 35
  // pixels must now differ, by the one level of blue between 7 and 8.
  SDL_SetPalette(second.get(), SDL_LOGPAL, colours.data(), 0, 256);
  const SurfaceDifference d = compareSurfaces(first.get(), second.get());
  EXPECT_EQ(d.differingPixels, long{kWidth} * kHeight);
  EXPECT_EQ(d.maxChannelDifference, 1);
}

struct IdealCase {
  int colour, backdrop, alpha, expected;
};

// The expected value is (colour * alpha + backdrop * (255 - alpha)) / 255, rounded: 0 over 255 at
// alpha 200 gives 55. An exact half cannot arise, as 255 is odd, so 127 and 128 are the alphas on
// either side of the rounding point.
TEST(IdealChannelTest, IsStraightAlphaRoundedToTheNearestLevel) {
  for (const IdealCase& c :
       {IdealCase{255, 0, 255, 255}, IdealCase{0, 255, 255, 0}, IdealCase{255, 0, 200, 200},
        IdealCase{0, 255, 200, 55}, IdealCase{255, 255, 200, 255}, IdealCase{0, 0, 0, 0},
        IdealCase{0, 255, 0, 255}, IdealCase{1, 0, 128, 1},  // 0.502 rounds up
        IdealCase{1, 0, 127, 0}}) {                          // 0.498 rounds down
    EXPECT_EQ(idealChannel(c.colour, c.backdrop, c.alpha), c.expected)
        << c.colour << " over " << c.backdrop << " at alpha " << c.alpha;
  }
}

}  // namespace
}  // namespace blendgrid
