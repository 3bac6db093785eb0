// blendgrid: opens a 400 x 400 window, draws the comparison pattern once,
// writes the legend and waits for a key press or for the window to be closed.
//
// Exit status: 0 after that; 3 when no X display answers, so that video
// cannot start (make run then writes the report instead); 1 on any other
// failure (another video driver that cannot start, a screen mode that
// cannot be set, an image that cannot be shown). Each failure is one line on
// standard error.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "blendgrid/wait_loop.h"
#include "core/error.h"
#include "core/pattern.h"
#include "core/standard_streams.h"
#include "core/video.h"

namespace {

constexpr const char* kProgram = "blendgrid";

// Every other failure exits with EXIT_FAILURE, 1.
constexpr int kNoDisplay = 3;

// One puts of one string: puts adds the final newline.
constexpr const char* kLegend =
    "Left - RGBA\n"
    "Right - ABGR\n"
    "Top - Solid\n"
    "Bottom - Transparent";

void say(const blendgrid::Error& error) {
  std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
}

}  // namespace

int main(int /*argc*/, char* /*argv*/[]) {
  try {
    // Before SDL opens its connection to the display, which would otherwise
    // take a closed standard output's place and receive the legend.
    blendgrid::openClosedStandardStreams();
    blendgrid::startWindowVideo();
  } catch (const blendgrid::NoDisplay& e) {
    say(e);
    return kNoDisplay;
  } catch (const blendgrid::Error& e) {
    say(e);
    return EXIT_FAILURE;
  }
  std::atexit(SDL_Quit);

  try {
    blendgrid::setScreenMode();
  } catch (const blendgrid::Error& e) {
    say(e);
    return EXIT_FAILURE;
  }
  // Whatever part of the image could not be drawn is named; the rest is
  // still worth showing.
  try {
    blendgrid::drawComparisonPattern();
  } catch (const blendgrid::Error& e) {
    say(e);
  }
  if (SDL_Flip(SDL_GetVideoSurface()) != 0) {
    say(blendgrid::sdlError("SDL_Flip failed"));
    return EXIT_FAILURE;
  }

  // The image is up: the legend goes out now, not when the buffer fills or
  // the program ends, so a pipe or a file sees it while the window shows.
  std::puts(kLegend);
  std::fflush(stdout);

  blendgrid::waitForKeyOrQuit(blendgrid::sdlEventPump());
  return EXIT_SUCCESS;
}
