// The comparison pattern drawn on the offscreen video driver and read back
// pixel by pixel.
#include "pattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "headless_screen.h"

namespace blendgrid {
namespace {

using testing::HeadlessScreen;
using testing::Rgb;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

bool onStripe(int y) { return y % 20 <= 10; }
Rgb backdropAt(int y) { return onStripe(y) ? kWhite : kBlack; }

std::string str(Rgb c) {
  std::ostringstream s;
  s << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
  return s.str();
}

// Whether one channel of a disc pixel is plausible for a disc channel of 0 or
// 255 at the given alpha over a white or black backdrop. Opaque discs hide the
// backdrop; translucent ones let it show, dimmed, whatever rounding the
// libraries use.
bool channelShowsDisc(int pixel, int disc, int alpha, bool overWhite) {
  if (alpha == 255) return std::abs(pixel - disc) <= 1;
  if (disc == 255) return pixel >= 128 && pixel <= (overWhite ? 255 : 254);
  return overWhite ? pixel >= 8 && pixel <= 127 : pixel <= 1;
}

bool showsDisc(Rgb pixel, Rgb disc, int alpha, bool overWhite) {
  return channelShowsDisc(pixel.r, disc.r, alpha, overWhite) &&
         channelShowsDisc(pixel.g, disc.g, alpha, overWhite) &&
         channelShowsDisc(pixel.b, disc.b, alpha, overWhite);
}

class PatternTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(screen_.error(), ""); }
  HeadlessScreen screen_;
};

TEST_F(PatternTest, BackdropIsElevenWhiteRowsInEveryTwenty) {
  drawStripedBackdrop();
  int wrong = 0;
  std::string first;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const Rgb p = HeadlessScreen::pixel(x, y);
      if (p != backdropAt(y) && wrong++ == 0) {
        first = "at (" + std::to_string(x) + ", " + std::to_string(y) + "): " + str(p);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "first wrong pixel " << first;
  // The last stripe ends at row 390; the rows below it stay black.
  EXPECT_EQ(HeadlessScreen::pixel(0, 390), kWhite);
  EXPECT_EQ(HeadlessScreen::pixel(399, 391), kBlack);
}

// Each cell alone over the backdrop: its quarter disc in its colour, clipped
// at the screen's edges, and not one pixel changed outside the disc (which
// also shows that nothing wraps round to the opposite edge).
class OneCellTest : public PatternTest, public ::testing::WithParamInterface<int> {};

TEST_P(OneCellTest, ChangesOnlyItsQuarterDisc) {
  const Cell& cell = kCells[GetParam()];
  drawStripedBackdrop();
  ASSERT_TRUE(drawCell(cell));
  const Rgb colour{cell.r, cell.g, cell.b};
  int changedOutside = 0, wrongInside = 0, inside = 0;
  std::string first;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int dx = x - cell.x, dy = y - cell.y, d2 = dx * dx + dy * dy;
      const Rgb p = HeadlessScreen::pixel(x, y);
      const std::string where = "(" + std::to_string(x) + ", " + std::to_string(y) + ") ";
      if (dx < 0 || dy < 0 || d2 > 101 * 101) {
        if (p != backdropAt(y) && changedOutside++ == 0) first += "outside " + where + str(p);
      } else if (d2 < 9900) {  // inside radius 99.5: every such pixel belongs to the disc
        ++inside;
        if (!showsDisc(p, colour, cell.a, onStripe(y)) && wrongInside++ == 0) {
          first += " inside " + where + str(p);
        }
      }
    }
  }
  EXPECT_EQ(changedOutside, 0) << first;
  EXPECT_EQ(wrongInside, 0) << first;
  EXPECT_GT(inside, 7000);  // a quarter of a radius-100 disc is about 7850 pixels
}

INSTANTIATE_TEST_SUITE_P(EveryCell, OneCellTest, ::testing::Range(0, int(kCells.size())));

// The whole image as a person reads it: red, blue / green, white in each
// quadrant, opaque on top (stripes hidden), translucent below (stripes show
// through), both halves alike. Upper case: alpha 255, lower case: alpha 200.
constexpr const char* kGrid[4] = {"RBRB", "GWGW", "rbrb", "gwgw"};

Rgb colourOf(char c) {
  switch (c) {
    case 'r':
    case 'R':
      return {255, 0, 0};
    case 'g':
    case 'G':
      return {0, 255, 0};
    case 'b':
    case 'B':
      return {0, 0, 255};
    default:
      return kWhite;
  }
}

TEST_F(PatternTest, GridShowsEachColourOpaqueOnTopAndTranslucentBelow) {
  drawComparisonPattern();
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      const char c = kGrid[row][column];
      const int alpha = (c >= 'a') ? 200 : 255;
      const int x = column * 100 + 30;
      for (int y : {row * 100 + 25, row * 100 + 15}) {  // on a stripe, then on a gap
        const Rgb p = HeadlessScreen::pixel(x, y);
        EXPECT_TRUE(showsDisc(p, colourOf(c), alpha, onStripe(y)))
            << "cell '" << c << "' at (" << x << ", " << y << ") is " << str(p);
      }
    }
  }
  // Between the discs the stripes are untouched.
  EXPECT_EQ(HeadlessScreen::pixel(399, 380), kWhite);
  EXPECT_EQ(HeadlessScreen::pixel(399, 375), kBlack);
  EXPECT_EQ(HeadlessScreen::pixel(190, 190), kWhite);
}

// A disc's edge reaches one pixel into the next position to its right and
// below; the cell drawn later in the table covers it there.
TEST_F(PatternTest, LaterCellsCoverTheEdgesOfEarlierOnes) {
  drawComparisonPattern();
  struct Seam {
    int x, y;
    Rgb expected;
  };
  const Seam seams[] = {
      {100, 5, colourOf('B')},    // red's edge, covered by blue
      {0, 100, colourOf('G')},    // red's edge, covered by green
      {200, 5, colourOf('R')},    // blue's edge, covered by the right half's red
      {300, 105, colourOf('W')},  // green's edge, covered by white
  };
  for (const Seam& s : seams) {
    const Rgb p = HeadlessScreen::pixel(s.x, s.y);
    EXPECT_TRUE(showsDisc(p, s.expected, 255, true))
        << "(" << s.x << ", " << s.y << ") is " << str(p);
  }
  // Opaque green's edge at (0, 200) lies under translucent red: green shows
  // through where the white stripe does one pixel to the right.
  const Rgb overGreen = HeadlessScreen::pixel(0, 200), overWhite = HeadlessScreen::pixel(1, 200);
  EXPECT_LE(overGreen.b, 1) << str(overGreen);
  EXPECT_GE(overGreen.g, 8) << str(overGreen);
  EXPECT_GE(overWhite.b, 8) << str(overWhite);
}

}  // namespace
}  // namespace blendgrid
