/*
 * Starts SDL's video and sets the black screen, for a window or headless. Both ways settle
 * SDL_VIDEODRIVER before SDL_Init, which reads it to choose the driver. startWindowVideo leaves
 * setScreenMode to its caller, while HeadlessVideo can do both steps and pairs them with SDL_Quit.
 */
#include "core/video.h"

#include <strings.h>

#include <cstdlib>
#include <string>

#include "core/error.h"
#include "core/pattern.h"

namespace blendgrid {

void startWindowVideo() {
  const char* named = std::getenv("SDL_VIDEODRIVER");
  if (named == nullptr || *named == '\0') setenv("SDL_VIDEODRIVER", "x11", 1);
  // Not null here: an unset or empty name was replaced on the line before.
  const std::string driver = std::getenv("SDL_VIDEODRIVER");
  if (SDL_Init(SDL_INIT_VIDEO) == 0) return;
  const std::string message = std::string("SDL_Init failed: ") + SDL_GetError();
  // Both SDLs match a driver's name regardless of case.
  if (strcasecmp(driver.c_str(), "x11") != 0) throw Error(message);
  const char* display = std::getenv("DISPLAY");
  throw NoDisplay(message + (display == nullptr || *display == '\0'
                                 ? std::string(" (DISPLAY is not set)")
                                 : std::string(" (no X display answers at ") + display + ")"));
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
    // The destructor does not run for a constructor that throws, so SDL is shut down here.
    SDL_Quit();
    throw;
  }
}

HeadlessVideo::~HeadlessVideo() { SDL_Quit(); }

}  // namespace blendgrid
