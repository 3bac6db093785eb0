#include "core/video.h"

#include <cstdlib>
#include <string>

#include "core/error.h"
#include "core/pattern.h"

namespace blendgrid {

void startWindowVideo() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const bool chosen = driver == nullptr || *driver == '\0';
  if (chosen) setenv("SDL_VIDEODRIVER", "x11", 1);
  if (SDL_Init(SDL_INIT_VIDEO) == 0) return;
  std::string message = std::string("SDL_Init failed: ") + SDL_GetError();
  if (chosen) {
    const char* display = std::getenv("DISPLAY");
    message += display == nullptr || *display == '\0'
                   ? " (DISPLAY is not set)"
                   : std::string(" (no X display answers at ") + display + ")";
  }
  throw Error(message);
}

SDL_Surface* setScreenMode() {
  SDL_Surface* screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, kScreenDepth, 0);
  if (screen == nullptr) {
    throw sdlError("SDL_SetVideoMode failed");
  }
  if (SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0)) != 0) {
    throw sdlError("cannot clear the screen");
  }
  return screen;
}

HeadlessVideo::HeadlessVideo(HeadlessScreen screen) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    throw sdlError("SDL_Init failed");
  }
  try {
    SDL_ShowCursor(SDL_DISABLE);
    if (screen == HeadlessScreen::Set) screen_ = setScreenMode();
  } catch (...) {
    SDL_Quit();
    throw;
  }
}

HeadlessVideo::~HeadlessVideo() { SDL_Quit(); }

}  // namespace blendgrid
