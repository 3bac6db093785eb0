// The comparison pattern drawn on the offscreen video driver and read back
// pixel by pixel.
#include "core/pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/pixels.h"
#include "core/video.h"

namespace blendgrid {
namespace {

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

bool onStripe(int y) { return y % 20 <= 10; }
Rgba backdropAt(int y) { return onStripe(y) ? kWhite : kBlack; }

std::string str(Rgba c) {
  std::ostringstream s;
  s << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
  return s.str();
}

// Whether one channel of a disc pixel is what the two blends that bring a
// disc to the screen allow, for a disc channel c at alpha a over a backdrop
// channel of 0 or 255. SDL_gfx blends the colour into the cell's transparent
// black, which leaves c * a / 255 and an alpha a' from a to 255; SDL's blit
// puts that over the backdrop at a'. The result is linear in a', so it lies
// between its values at the two ends, give or take a level of rounding. At
// a = 255 both ends are the disc's own colour.
bool channelShowsDisc(int pixel, int disc, int alpha, bool overWhite) {
  const int backdrop = overWhite ? 255 : 0;
  const double stored = disc * alpha / 255.0;
  const auto over = [&](int storedAlpha) {
    return (stored * storedAlpha + backdrop * (255 - storedAlpha)) / 255.0;
  };
  const double low = std::min(over(alpha), over(255));
  const double high = std::max(over(alpha), over(255));
  return pixel >= std::floor(low - 1) && pixel <= std::ceil(high + 1);
}

bool showsDisc(Rgba pixel, Rgba disc, int alpha, bool overWhite) {
  return channelShowsDisc(pixel.r, disc.r, alpha, overWhite) &&
         channelShowsDisc(pixel.g, disc.g, alpha, overWhite) &&
         channelShowsDisc(pixel.b, disc.b, alpha, overWhite);
}

class PatternTest : public ::testing::Test {
 protected:
  Rgba pixel(int x, int y) const { return pixelAt(video_.screen(), x, y); }
  HeadlessVideo video_;
};

TEST_F(PatternTest, BackdropIsElevenWhiteRowsInEveryTwenty) {
  drawStripedBackdrop();
  int wrong = 0;
  std::string first;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const Rgba p = pixel(x, y);
      if (p != backdropAt(y) && wrong++ == 0) {
        first = "at (" + std::to_string(x) + ", " + std::to_string(y) + "): " + str(p);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "first wrong pixel " << first;
  // The last stripe ends at row 390; the rows below it stay black.
  EXPECT_EQ(pixel(0, 390), kWhite);
  EXPECT_EQ(pixel(399, 391), kBlack);
}

// Each cell alone over the backdrop: its quarter disc in its colour, clipped
// at the screen's edges, and not one pixel changed outside the disc (which
// also shows that nothing wraps round to the opposite edge).
class OneCellTest : public PatternTest, public ::testing::WithParamInterface<int> {};

TEST_P(OneCellTest, ChangesOnlyItsQuarterDisc) {
  const Cell& cell = kCells[GetParam()];
  drawStripedBackdrop();
  drawCell(cell);
  const ColourInfo& c = colourInfo(cell.colour);
  const Rgba colour{c.r, c.g, c.b, 255};
  int changedOutside = 0, wrongInside = 0, inside = 0;
  std::string first;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int dx = x - cell.x, dy = y - cell.y, d2 = dx * dx + dy * dy;
      const Rgba p = pixel(x, y);
      const std::string where = "(" + std::to_string(x) + ", " + std::to_string(y) + ") ";
      if (dx < 0 || dy < 0 || d2 > 101 * 101) {
        if (p != backdropAt(y) && changedOutside++ == 0) first += "outside " + where + str(p);
      } else if (d2 < 9900) {  // inside radius 99.5: every such pixel belongs to the disc
        ++inside;
        if (!showsDisc(p, colour, cell.alpha, onStripe(y)) && wrongInside++ == 0) {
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

Rgba colourOf(char c) {
  switch (c) {
    case 'r':
    case 'R':
      return {255, 0, 0, 255};
    case 'g':
    case 'G':
      return {0, 255, 0, 255};
    case 'b':
    case 'B':
      return {0, 0, 255, 255};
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
        const Rgba p = pixel(x, y);
        EXPECT_TRUE(showsDisc(p, colourOf(c), alpha, onStripe(y)))
            << "cell '" << c << "' at (" << x << ", " << y << ") is " << str(p);
      }
    }
  }
  // Between the discs the stripes are untouched.
  EXPECT_EQ(pixel(399, 380), kWhite);
  EXPECT_EQ(pixel(399, 375), kBlack);
  EXPECT_EQ(pixel(190, 190), kWhite);
}

// A disc's edge reaches one pixel into the next position to its right and
// below; the cell drawn later in the table covers it there.
TEST_F(PatternTest, LaterCellsCoverTheEdgesOfEarlierOnes) {
  drawComparisonPattern();
  struct Seam {
    int x, y;
    Rgba expected;
  };
  const Seam seams[] = {
      {100, 5, colourOf('B')},    // red's edge, covered by blue
      {0, 100, colourOf('G')},    // red's edge, covered by green
      {200, 5, colourOf('R')},    // blue's edge, covered by the right half's red
      {300, 105, colourOf('W')},  // green's edge, covered by white
  };
  for (const Seam& s : seams) {
    const Rgba p = pixel(s.x, s.y);
    EXPECT_TRUE(showsDisc(p, s.expected, 255, true))
        << "(" << s.x << ", " << s.y << ") is " << str(p);
  }
  // Opaque green's edge at (0, 200) lies under translucent red: green shows
  // through where the white stripe does one pixel to the right.
  const Rgba overGreen = pixel(0, 200), overWhite = pixel(1, 200);
  EXPECT_LE(overGreen.b, 1) << str(overGreen);
  EXPECT_GE(overGreen.g, 8) << str(overGreen);
  EXPECT_GE(overWhite.b, 8) << str(overWhite);
}

}  // namespace
}  // namespace blendgrid
