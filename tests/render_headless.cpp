// Draws the comparison pattern on the offscreen video driver and saves the
// screen surface as BMP: the reference that screenshots of the window are
// compared against.
#include <cstdio>

#include "headless_screen.h"
#include "pattern.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.bmp\n", argv[0]);
    return 2;
  }
  blendgrid::testing::HeadlessScreen screen;
  if (!screen.error().empty()) {
    std::fprintf(stderr, "render_headless: %s\n", screen.error().c_str());
    return 1;
  }
  blendgrid::drawComparisonPattern();
  if (SDL_SaveBMP(SDL_GetVideoSurface(), argv[1]) != 0) {
    std::fprintf(stderr, "render_headless: cannot save %s: %s\n", argv[1], SDL_GetError());
    return 1;
  }
  return 0;
}
