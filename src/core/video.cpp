#include "video.h"

#include <cstdlib>

#include "error.h"
#include "pattern.h"

namespace blendgrid {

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

HeadlessVideo::HeadlessVideo() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    throw sdlError("SDL_Init failed");
  }
  try {
    SDL_ShowCursor(SDL_DISABLE);
    screen_ = setScreenMode();
  } catch (...) {
    SDL_Quit();
    throw;
  }
}

HeadlessVideo::~HeadlessVideo() { SDL_Quit(); }

}  // namespace blendgrid
