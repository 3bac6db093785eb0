// The measurement on the real pattern: a twin composited alone onto a copy of
// the backdrop is what the screen shows of it, and the ideal is taken where
// the backdrop is what its name says.
#include <gtest/gtest.h>

#include "headless_screen.h"
#include "pattern.h"
#include "surface_compare.h"
#include "twin_pairs.h"

namespace blendgrid {
namespace {

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(screen_.error(), "");
    drawStripedBackdrop();
    backdrop_ = copySurface(SDL_GetVideoSurface());
  }
  testing::HeadlessScreen screen_;
  SurfacePtr backdrop_{nullptr, &SDL_FreeSurface};
};

TEST_F(ReportTest, ACellCompositedOnABackdropCopyIsWhatTheScreenShows) {
  for (const Cell& cell : kCells) {
    SurfacePtr onCopy = copySurface(backdrop_.get());
    SurfacePtr cellSurface = drawCellSurface(cell);
    ASSERT_TRUE(cellSurface);
    blitCell(cellSurface.get(), cell, onCopy.get());

    SDL_Surface* screen = SDL_GetVideoSurface();
    SDL_BlitSurface(backdrop_.get(), nullptr, screen, nullptr);
    ASSERT_EQ(compareSurfaces(screen, backdrop_.get()).differingPixels, 0);
    ASSERT_TRUE(drawCell(cell));
    const SurfaceDifference d = compareSurfaces(screen, onCopy.get());
    EXPECT_TRUE(d.identical()) << "cell at (" << cell.x << ", " << cell.y
                               << "): " << d.differingPixels << " pixels differ";
  }
}

TEST_F(ReportTest, EveryPairIsMeasuredOnItsOwnColourOverWhiteAndBlack) {
  const std::vector<PairReport> pairs = measureTwinPairs(backdrop_.get());
  ASSERT_EQ(pairs.size(), 8u);
  for (const PairReport& p : pairs) {
    EXPECT_EQ(p.rgba.layout, ChannelLayout::RGBA);
    EXPECT_EQ(p.abgr.layout, ChannelLayout::ABGR);
    ASSERT_EQ(p.ideal.size(), 2u);
    EXPECT_EQ(p.ideal[0].backdrop, (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(p.ideal[1].backdrop, (Rgba{0, 0, 0, 255}));
    for (const IdealCheck& c : p.ideal) {
      // Inside the quarter disc drawn at the composite's corner.
      const int dx = c.x - p.compositeX;
      const int dy = c.y - p.compositeY;
      EXPECT_LT(dx * dx + dy * dy, 60 * 60);
      EXPECT_EQ(c.ideal.r, idealChannel(p.rgba.r, c.backdrop.r, p.rgba.a));
      EXPECT_EQ(c.ideal.b, idealChannel(p.rgba.b, c.backdrop.b, p.rgba.a));
    }
    // The composite holds the disc there, not the bare backdrop.
    if (p.rgba.r == 0) {
      EXPECT_LT(p.ideal[0].rgba.r, 255);
    } else {
      EXPECT_GT(p.ideal[1].rgba.r, 0);
    }
  }
}

}  // namespace
}  // namespace blendgrid
