// A cell surface that cannot be created: that cell is skipped with one line on
// standard error and the rest of the image is still drawn. The test binary is
// linked with --wrap=SDL_CreateRGBSurface, so the pattern's calls come here.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "headless_screen.h"
#include "pattern.h"

namespace {
int creationsLeftBeforeFailure = -1;  // -1: never fail
}

extern "C" SDL_Surface* __real_SDL_CreateRGBSurface(Uint32, int, int, int, Uint32, Uint32, Uint32,
                                                    Uint32);

extern "C" SDL_Surface* __wrap_SDL_CreateRGBSurface(Uint32 flags, int w, int h, int depth, Uint32 r,
                                                    Uint32 g, Uint32 b, Uint32 a) {
  if (creationsLeftBeforeFailure >= 0 && creationsLeftBeforeFailure-- == 0) {
    SDL_SetError("Out of memory");
    return nullptr;
  }
  return __real_SDL_CreateRGBSurface(flags, w, h, depth, r, g, b, a);
}

namespace blendgrid {
namespace {

using testing::HeadlessScreen;

TEST(CellSurfaceFailure, SkipsThatCellAndDrawsTheRest) {
  HeadlessScreen screen;
  ASSERT_EQ(screen.error(), "");
  creationsLeftBeforeFailure = 2;  // the third cell: opaque blue at (100, 0)
  ::testing::internal::CaptureStderr();
  drawComparisonPattern();
  const std::string err = ::testing::internal::GetCapturedStderr();
  creationsLeftBeforeFailure = -1;

  EXPECT_EQ(err, "blendgrid: cannot create the cell surface at (100, 0): Out of memory\n");
  // Where blue would be, the red disc's edge and the stripes show.
  EXPECT_EQ(HeadlessScreen::pixel(100, 5).r, 255);
  EXPECT_EQ(HeadlessScreen::pixel(130, 25), (testing::Rgb{255, 255, 255}));
  EXPECT_EQ(HeadlessScreen::pixel(130, 15), (testing::Rgb{0, 0, 0}));
  // The cells before and after it are drawn.
  EXPECT_GE(HeadlessScreen::pixel(30, 25).r, 254);
  EXPECT_GE(HeadlessScreen::pixel(130, 125).g, 254);  // white, the fourth cell
  EXPECT_GE(HeadlessScreen::pixel(330, 325).b, 128);  // the last cell
}

}  // namespace
}  // namespace blendgrid
