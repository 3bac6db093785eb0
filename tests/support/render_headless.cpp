// Draws the comparison pattern on the offscreen video driver and saves the
// screen surface as BMP: the reference that screenshots of the window are
// compared against.
#include <cstdio>
#include <exception>
#include <string>

#include "core/error.h"
#include "core/pattern.h"
#include "core/video.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.bmp\n", argv[0]);
    return 2;
  }
  try {
    blendgrid::HeadlessVideo video;
    blendgrid::drawComparisonPattern();
    if (SDL_SaveBMP(video.screen(), argv[1]) != 0) {
      throw blendgrid::sdlError(std::string("cannot save ") + argv[1]);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render_headless: %s\n", e.what());
    return 1;
  }
  return 0;
}
