// A cell surface that cannot be created: the pattern says which, once, after
// drawing the rest of the image. The test binary is linked with
// --wrap=SDL_CreateRGBSurface, so the pattern's calls come here.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "core/error.h"
#include "core/pattern.h"
#include "core/pixels.h"
#include "core/video.h"

namespace {
// So many creations succeed, then so many fail, then the rest succeed.
struct FailurePlan {
  int succeed = 0, fail = 0;
} plan;
}  // namespace

extern "C" SDL_Surface* __real_SDL_CreateRGBSurface(Uint32, int, int, int, Uint32, Uint32, Uint32,
                                                    Uint32);

extern "C" SDL_Surface* __wrap_SDL_CreateRGBSurface(Uint32 flags, int w, int h, int depth, Uint32 r,
                                                    Uint32 g, Uint32 b, Uint32 a) {
  if (plan.succeed > 0) {
    --plan.succeed;
  } else if (plan.fail > 0) {
    --plan.fail;
    SDL_SetError("Out of memory");
    return nullptr;
  }
  return __real_SDL_CreateRGBSurface(flags, w, h, depth, r, g, b, a);
}

namespace blendgrid {
namespace {

TEST(CellSurfaceFailure, IsNamedOnceAfterTheRestIsDrawn) {
  HeadlessVideo video;
  const SDL_Surface* screen = video.screen();
  plan = {2, 1};  // the third cell: opaque blue at (100, 0)
  std::string message;
  try {
    drawComparisonPattern();
  } catch (const Error& e) {
    message = e.what();
  }

  EXPECT_EQ(message, "cannot create the cell surface at (100, 0): Out of memory");
  // Where blue would be, the red disc's edge and the stripes show.
  EXPECT_EQ(pixelAt(screen, 100, 5).r, 255);
  EXPECT_EQ(pixelAt(screen, 130, 25), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(pixelAt(screen, 130, 15), (Rgba{0, 0, 0, 255}));
  // The cells before and after it are drawn.
  EXPECT_GE(pixelAt(screen, 30, 25).r, 254);
  EXPECT_GE(pixelAt(screen, 130, 125).g, 254);  // white, the fourth cell
  EXPECT_GE(pixelAt(screen, 330, 325).b, 128);  // the last cell
}

TEST(CellSurfaceFailure, SeveralAreCountedInTheOneMessage) {
  HeadlessVideo video;
  plan = {2, 3};  // the third, fourth and fifth cells
  std::string message;
  try {
    drawComparisonPattern();
  } catch (const Error& e) {
    message = e.what();
  }
  EXPECT_EQ(message,
            "cannot create the cell surface at (100, 0): Out of memory, and 2 more parts of the "
            "image");
}

}  // namespace
}  // namespace blendgrid
