// The measurement on the real pattern: a twin composited alone onto a copy of
// the backdrop is what the screen shows of it, and the ideal is taken where
// the backdrop is what its name says, with the values worked out by hand.
#include "measure/twin_pairs.h"

#include <gtest/gtest.h>

#include "core/pattern.h"
#include "core/pixels.h"
#include "core/video.h"
#include "measure/surface_compare.h"

namespace blendgrid {
namespace {

class TwinPairsTest : public ::testing::Test {
 protected:
  void SetUp() override { backdrop_ = drawnBackdrop(); }
  HeadlessVideo video_;
  SurfacePtr backdrop_{nullptr, &SDL_FreeSurface};
};

TEST_F(TwinPairsTest, ACellCompositedOnABackdropCopyIsWhatTheScreenShows) {
  SDL_Surface* screen = video_.screen();
  for (const Cell& cell : kCells) {
    SurfacePtr onCopy = copySurface(backdrop_.get(), "a copy of the backdrop");
    SurfacePtr cellSurface = drawCellSurface(cell);
    blitCell(cellSurface.get(), cell, onCopy.get());

    SDL_BlitSurface(backdrop_.get(), nullptr, screen, nullptr);
    ASSERT_EQ(compareSurfaces(screen, backdrop_.get()).differingPixels, 0);
    drawCell(cell);
    const SurfaceDifference d = compareSurfaces(screen, onCopy.get());
    EXPECT_TRUE(d.identical()) << "cell at (" << cell.x << ", " << cell.y
                               << "): " << d.differingPixels << " pixels differ";
  }
}

// Straight alpha by hand: at alpha 255 the disc's own colour; at alpha 200 a
// channel of 255 is 200 over black and stays 255 over white, and a channel
// of 0 lets 55 of the white's 255 through.
struct HandIdeal {
  Rgba overWhite, overBlack;
};
constexpr HandIdeal kHandIdeals[] = {
    {{255, 0, 0, 255}, {255, 0, 0, 255}},   {{0, 255, 0, 255}, {0, 255, 0, 255}},
    {{0, 0, 255, 255}, {0, 0, 255, 255}},   {{255, 255, 255, 255}, {255, 255, 255, 255}},
    {{255, 55, 55, 255}, {200, 0, 0, 255}}, {{55, 255, 55, 255}, {0, 200, 0, 255}},
    {{55, 55, 255, 255}, {0, 0, 200, 255}}, {{255, 255, 255, 255}, {200, 200, 200, 255}},
};

TEST_F(TwinPairsTest, EveryPairIsMeasuredOnItsOwnColourOverWhiteAndBlack) {
  const std::vector<PairReport> pairs = measureTwinPairs(backdrop_.get());
  ASSERT_EQ(pairs.size(), std::size(kHandIdeals));
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const PairReport& p = pairs[i];
    EXPECT_EQ(p.rgba.order, ChannelOrder::RGBA);
    EXPECT_EQ(p.abgr.order, ChannelOrder::ABGR);
    ASSERT_EQ(p.ideal.size(), 2u);
    EXPECT_EQ(p.ideal[0].backdrop, (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(p.ideal[1].backdrop, (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(p.ideal[0].ideal, kHandIdeals[i].overWhite) << "pair " << i + 1;
    EXPECT_EQ(p.ideal[1].ideal, kHandIdeals[i].overBlack) << "pair " << i + 1;
    for (const IdealCheck& c : p.ideal) {
      // Inside the quarter disc drawn at the composite's corner.
      const int dx = c.x - p.compositeX;
      const int dy = c.y - p.compositeY;
      EXPECT_LT(dx * dx + dy * dy, 60 * 60);
    }
    // The composite holds the disc there, not the bare backdrop.
    if (colourInfo(p.rgba.colour).r == 0) {
      EXPECT_LT(p.ideal[0].rgba.r, 255);
    } else {
      EXPECT_GT(p.ideal[1].rgba.r, 0);
    }
  }
}

}  // namespace
}  // namespace blendgrid
