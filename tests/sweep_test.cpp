// The sweep. On synthetic cases: a planted difference is found at its case
// and pixel by the summary, the text and the JSON, and alpha ranges are right
// at their edges. On the real libraries, with no library pixel written down:
// the sweep agrees with the twin report where they measure the same cells,
// and nothing outside a disc's corner changes, so comparing the corner alone
// misses nothing.
#include "sweep.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "composite.h"
#include "headless_screen.h"
#include "report_json.h"
#include "report_text.h"
#include "synthetic_sweep.h"
#include "twin_pairs.h"

namespace blendgrid {
namespace {

TEST(SweepSummaryTest, APlantedOneLevelDifferenceIsFoundAtItsCaseAndPixel) {
  std::vector<SweepCase> cases = testing::identicalCases();
  EXPECT_EQ(exitStatusFor(summarize(cases)), 0);

  const std::size_t green = 1;
  const std::size_t planted = caseIndex(ChannelLayout::ARGB, green, 7);
  cases[planted].versusRgba =
      SurfaceDifference{1, 1, PixelPair{40, 12, Rgba{0, 90, 0, 255}, Rgba{0, 91, 0, 255}}};
  cases[caseIndex(ChannelLayout::BGRA, 3, 254)].points[1].value = Rgba{3, 0, 0, 255};

  const SweepSummary summary = summarize(cases);
  EXPECT_EQ(exitStatusFor(summary), 1);
  EXPECT_EQ(summary.differingCases, 1);
  EXPECT_EQ(summary.largestDifference, 1);
  EXPECT_EQ(summary.largestDeviation, 3);
  for (const OrderSummary& o : summary.orders) {
    const bool argb = o.order == ChannelLayout::ARGB;
    EXPECT_EQ(o.differingCases, argb ? 1 : 0) << layoutName(o.order);
    const std::vector<AlphaRange> alphas =
        argb ? std::vector<AlphaRange>{{7, 7}} : std::vector<AlphaRange>{};
    EXPECT_EQ(o.differingAlphas, alphas) << layoutName(o.order);
  }
  const OrderSummary& bgra = summary.orders[static_cast<std::size_t>(ChannelLayout::BGRA)];
  EXPECT_EQ(bgra.largestDeviation, 3);
  EXPECT_EQ(bgra.worstCase, caseIndex(ChannelLayout::BGRA, 3, 254));
  EXPECT_EQ(bgra.worstPoint, 1u);

  const SweepReport report{LibraryVersions{}, cases};
  const nlohmann::ordered_json json = toJson(report);
  const nlohmann::ordered_json& c = json.at("cases").at(planted);
  EXPECT_EQ(c.at("order"), "ARGB");
  EXPECT_EQ(c.at("colour"), nlohmann::ordered_json({0, 255, 0}));
  EXPECT_EQ(c.at("alpha"), 7);
  const nlohmann::ordered_json& first = c.at("versus_rgba").at("first_difference");
  EXPECT_EQ(first.at("x"), 40);
  EXPECT_EQ(first.at("y"), 12);
  EXPECT_EQ(first.at("rgba"), nlohmann::ordered_json({0, 90, 0, 255}));
  EXPECT_EQ(first.at("argb"), nlohmann::ordered_json({0, 91, 0, 255}));
  EXPECT_EQ(json.at("summary").at("cases_differing_from_rgba"), 1);

  const std::string text = toText(report);
  EXPECT_NE(text.find("\nARGB         1 of 1024        1  7\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nBGRA         3  BGRA white alpha 254, black gap: 3,0,0 / 0,0,0\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nOrders that differ from RGBA: ARGB, in 1 of 3072 cases, by up to 1\n"),
            std::string::npos)
      << text;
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
    screen_ = std::make_unique<testing::HeadlessScreen>();
    ASSERT_EQ(screen_->error(), "");
    drawStripedBackdrop();
    backdrop_ = copySurface(SDL_GetVideoSurface());
    cases_ = measureSweep(backdrop_.get());
  }
  static void TearDownTestSuite() {
    cases_.clear();
    backdrop_.reset();
    screen_.reset();  // SDL_Quit, after every surface is freed
  }
  static inline std::unique_ptr<testing::HeadlessScreen> screen_;
  static inline SurfacePtr backdrop_{nullptr, &SDL_FreeSurface};
  static inline std::vector<SweepCase> cases_;
};

TEST_F(RealSweepTest, TheTwinCellsMeasureAsInTheTwinReport) {
  for (const PairReport& pair : measureTwinPairs(backdrop_.get())) {
    const std::size_t colour = colourIndexOf(pair.rgba.r, pair.rgba.g, pair.rgba.b);
    const SweepCase& rgba = cases_.at(caseIndex(ChannelLayout::RGBA, colour, pair.rgba.a));
    const SweepCase& abgr = cases_.at(caseIndex(ChannelLayout::ABGR, colour, pair.rgba.a));
    const std::string where = caseName(ChannelLayout::ABGR, colour, pair.rgba.a);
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
    const NamedColour& colour = kColours[c.colour];
    const Cell cell{c.order, colour.r, colour.g, colour.b, static_cast<std::uint8_t>(c.alpha),
                    0,       0};
    SurfacePtr cellSurface = drawnCellSurface(cell);
    compositeAlone(composite.get(), cellSurface.get(), cell, backdrop_.get(), whole);
    for (const PointCheck& p : c.points) {
      ASSERT_EQ(pixelAt(composite.get(), p.x, p.y), p.value)
          << caseName(c.order, c.colour, c.alpha) << " at " << p.x << ", " << p.y;
    }
    SDL_Rect corner{0, 0, kDiscCorner, kDiscCorner};
    SDL_BlitSurface(backdrop_.get(), &corner, composite.get(), &corner);
    const SurfaceDifference outside = compareSurfaces(composite.get(), backdropOnly.get());
    ASSERT_TRUE(outside.identical())
        << caseName(c.order, c.colour, c.alpha) << ": " << outside.differingPixels
        << " pixels outside the corner differ, the first at " << outside.firstDifference->x << ", "
        << outside.firstDifference->y;
  }
}

}  // namespace
}  // namespace blendgrid
