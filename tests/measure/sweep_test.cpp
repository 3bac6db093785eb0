// The sweep. On synthetic cases: a planted difference is found at its case
// by the summary, and alpha ranges are right at their edges. On the real
// libraries, with no library pixel written down: the sweep agrees with the
// twin report where they measure the same cells, and nothing outside a disc's
// corner changes, so comparing the corner alone misses nothing.
#include "sweep.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "case_space.h"
#include "composite.h"
#include "names.h"
#include "synthetic_sweep.h"
#include "twin_pairs.h"
#include "video.h"

namespace blendgrid {
namespace {

TEST(SweepSummaryTest, APlantedOneLevelDifferenceIsFoundAtItsCase) {
  std::vector<SweepCase> cases = testing::identicalCases();
  EXPECT_EQ(exitStatusFor(summarize(cases)), 0);

  cases[caseIndex({ChannelOrder::ARGB, Colour::Green, 7})].versusRgba =
      SurfaceDifference{1, 1, PixelPair{40, 12, Rgba{0, 90, 0, 255}, Rgba{0, 91, 0, 255}}};
  const CaseKey deviating{ChannelOrder::BGRA, Colour::White, 254};
  cases[caseIndex(deviating)].points[1].value = Rgba{3, 0, 0, 255};

  const SweepSummary summary = summarize(cases);
  EXPECT_EQ(exitStatusFor(summary), 1);
  EXPECT_EQ(summary.differingCases, 1);
  EXPECT_EQ(summary.largestDifference, 1);
  EXPECT_EQ(summary.largestDeviation, 3);
  for (const OrderSummary& o : summary.orders) {
    const bool argb = o.order == ChannelOrder::ARGB;
    EXPECT_EQ(o.differingCases, argb ? 1 : 0) << orderName(o.order);
    const std::vector<AlphaRange> alphas =
        argb ? std::vector<AlphaRange>{{7, 7}} : std::vector<AlphaRange>{};
    EXPECT_EQ(o.differingAlphas, alphas) << orderName(o.order);
  }
  const OrderSummary& bgra = summary.orders[static_cast<std::size_t>(ChannelOrder::BGRA)];
  EXPECT_EQ(bgra.largestDeviation, 3);
  EXPECT_EQ(bgra.worstCase, caseIndex(deviating));
  EXPECT_EQ(bgra.worstPoint, 1u);
}

struct RangesCase {
  std::vector<int> alphas;
  std::vector<AlphaRange> expected;
};

TEST(AlphaRangesTest, RunsAreRightAtTheirEdges) {
  std::vector<int> every(kAlphaLevels);
  for (int a = 0; a < kAlphaLevels; ++a) every[a] = a;
  for (const RangesCase& c : std::vector<RangesCase>{
           {{}, {}},
           {{0}, {{0, 0}}},
           {{255}, {{255, 255}}},
           {{0, 255}, {{0, 0}, {255, 255}}},
           {{3, 4, 5, 9}, {{3, 5}, {9, 9}}},
           {{0, 1, 254, 255}, {{0, 1}, {254, 255}}},
           {every, {{0, 255}}},
       }) {
    std::array<bool, kAlphaLevels> marked{};
    for (int a : c.alphas) marked[a] = true;
    EXPECT_EQ(alphaRanges(marked), c.expected) << ::testing::PrintToString(c.alphas);
  }
}

// The real sweep, measured once for all the tests below.
class RealSweepTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    video_ = std::make_unique<HeadlessVideo>();
    backdrop_ = drawnBackdrop();
    cases_ = measureSweep(backdrop_.get());
  }
  static void TearDownTestSuite() {
    cases_.clear();
    backdrop_.reset();
    video_.reset();  // SDL_Quit, after every surface is freed
  }
  static inline std::unique_ptr<HeadlessVideo> video_;
  static inline SurfacePtr backdrop_{nullptr, &SDL_FreeSurface};
  static inline std::vector<SweepCase> cases_;
};

TEST_F(RealSweepTest, EveryCaseStandsAtItsOwnIndex) {
  ASSERT_EQ(cases_.size(), kCaseCount);
  for (std::size_t i = 0; i < cases_.size(); ++i) {
    ASSERT_EQ(caseIndex(cases_[i].key), i) << caseName(cases_[i].key);
    ASSERT_EQ(cases_[i].versusRgba.has_value(), cases_[i].key.order != kReferenceOrder);
  }
}

TEST_F(RealSweepTest, TheTwinCellsMeasureAsInTheTwinReport) {
  for (const PairReport& pair : measureTwinPairs(backdrop_.get())) {
    const SweepCase& rgba =
        cases_.at(caseIndex({ChannelOrder::RGBA, pair.rgba.colour, pair.rgba.alpha}));
    const SweepCase& abgr =
        cases_.at(caseIndex({ChannelOrder::ABGR, pair.rgba.colour, pair.rgba.alpha}));
    const std::string where = caseName(abgr.key);
    for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
      // The twin report composites at the cell's place, the sweep at (0, 0):
      // the backdrop repeats every 20 rows, and both places start a stripe.
      EXPECT_EQ(rgba.points[p].ideal, pair.ideal[p].ideal) << where;
      EXPECT_EQ(rgba.points[p].value, pair.ideal[p].rgba) << where;
      EXPECT_EQ(abgr.points[p].value, pair.ideal[p].abgr) << where;
    }
    // The twin report compares the whole screen, the sweep only the corner.
    // A cell at y = 300 loses the disc's last row, y = 400, off the screen:
    // only where the whole corner is on screen are both the same pixels.
    ASSERT_TRUE(abgr.versusRgba) << where;
    if (pair.compositeX + kDiscCorner > kScreenWidth ||
        pair.compositeY + kDiscCorner > kScreenHeight) {
      continue;
    }
    const SurfaceDifference& sweep = *abgr.versusRgba;
    EXPECT_EQ(sweep.differingPixels, pair.composites.differingPixels) << where;
    EXPECT_EQ(sweep.maxChannelDifference, pair.composites.maxChannelDifference) << where;
    ASSERT_EQ(sweep.firstDifference.has_value(), pair.composites.firstDifference.has_value());
    if (sweep.firstDifference) {
      EXPECT_EQ(sweep.firstDifference->x + pair.compositeX, pair.composites.firstDifference->x);
      EXPECT_EQ(sweep.firstDifference->y + pair.compositeY, pair.composites.firstDifference->y);
      EXPECT_EQ(sweep.firstDifference->second, pair.composites.firstDifference->second);
    }
  }
}

// Each case drawn again and composited over the whole 200 x 200 that its
// blit covers: outside the disc's corner the composite is the backdrop, and
// inside it the sample points hold what the sweep measured on the corner.
TEST_F(RealSweepTest, NothingOutsideTheDiscCornerChanges) {
  const SDL_Rect whole{0, 0, kCellSurfaceSize, kCellSurfaceSize};
  SurfacePtr composite = compositeSurfaceFor(backdrop_.get(), whole);
  SurfacePtr backdropOnly = compositeSurfaceFor(backdrop_.get(), whole);
  SDL_BlitSurface(backdrop_.get(), nullptr, backdropOnly.get(), nullptr);
  for (const SweepCase& c : cases_) {
    const Cell cell{c.key.order, c.key.colour, static_cast<std::uint8_t>(c.key.alpha), 0, 0};
    SurfacePtr cellSurface = drawCellSurface(cell);
    compositeAlone(composite.get(), cellSurface.get(), cell, backdrop_.get(), whole);
    for (const PointCheck& p : c.points) {
      ASSERT_EQ(pixelAt(composite.get(), p.x, p.y), p.value)
          << caseName(c.key) << " at " << p.x << ", " << p.y;
    }
    SDL_Rect corner{0, 0, kDiscCorner, kDiscCorner};
    SDL_BlitSurface(backdrop_.get(), &corner, composite.get(), &corner);
    const SurfaceDifference outside = compareSurfaces(composite.get(), backdropOnly.get());
    ASSERT_TRUE(outside.identical())
        << caseName(c.key) << ": " << outside.differingPixels
        << " pixels outside the corner differ, the first at " << outside.firstDifference->x << ", "
        << outside.firstDifference->y;
  }
}

}  // namespace
}  // namespace blendgrid
