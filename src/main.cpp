// blendgrid: opens a 400 x 400 window, draws the comparison pattern once,
// writes the legend and waits for a key press or for the window to be closed.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "pattern.h"
#include "wait_loop.h"

namespace {

// One puts of one string: puts adds the final newline.
constexpr const char* kLegend =
    "Left - RGBA\n"
    "Right - ABGR\n"
    "Top - Solid\n"
    "Bottom - Transparent";

}  // namespace

int main(int /*argc*/, char* /*argv*/[]) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "blendgrid: SDL_Init failed: %s\n", SDL_GetError());
    return EXIT_FAILURE;
  }
  std::atexit(SDL_Quit);

  if (SDL_SetVideoMode(blendgrid::kScreenWidth, blendgrid::kScreenHeight, blendgrid::kScreenDepth,
                       0) == nullptr) {
    std::fprintf(stderr, "blendgrid: SDL_SetVideoMode failed: %s\n", SDL_GetError());
    return EXIT_FAILURE;
  }

  blendgrid::drawComparisonPattern();
  SDL_Flip(SDL_GetVideoSurface());

  // The image is up: the legend goes out now, not when the buffer fills or
  // the program ends, so a pipe or a file sees it while the window shows.
  std::puts(kLegend);
  std::fflush(stdout);

  blendgrid::waitForKeyOrQuit(blendgrid::sdlEventPump());
  return EXIT_SUCCESS;
}
