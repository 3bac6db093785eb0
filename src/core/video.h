// The video set-up that both programs and the tests share: the 400 x 400,
// 32-bit screen, cleared to black, in a window or headless. Failures throw
// Error with the failed call's name: "SDL_SetVideoMode failed: ...".
#pragma once

#include <SDL.h>

#include "core/error.h"

namespace blendgrid {

// Starts SDL's video for a window on a display. Where the environment names
// no video driver, that is X11: SDL would otherwise fall back to drawing in
// the terminal or on the framebuffer, which nobody asked for, or wait for a
// display that is not there. A driver that SDL_VIDEODRIVER names is used as
// it is. Throws NoDisplay where the X11 driver cannot start, Error where
// another cannot.
void startWindowVideo();

// No X display answers: DISPLAY is not set, or nobody listens at it. Both
// SDLs find their X11 driver available exactly where it opens the display,
// and say no more than that it is not available (the classic SDL says the
// same of a driver it does not have), so the driver's name tells this apart.
class NoDisplay : public Error {
 public:
  using Error::Error;
};

// Sets the screen's video mode, with SDL's video already initialised, and
// clears it to black. The pattern relies on a black screen, and the
// SDL2-based SDL leaves a new mode's memory as the allocator gave it, which
// is black only while the heap is fresh.
SDL_Surface* setScreenMode();

// SDL's offscreen video driver, whatever SDL_VIDEODRIVER says, since the
// image must not depend on a display and there may be none; the screen mode
// set, and the driver's software cursor hidden so that the screen holds only
// what the program drew. SDL_Quit when it goes: free every surface first.
// Without a screen, the caller sets a mode of its own, if any.
enum class HeadlessScreen { Set, None };

class HeadlessVideo {
 public:
  explicit HeadlessVideo(HeadlessScreen screen = HeadlessScreen::Set);
  ~HeadlessVideo();
  HeadlessVideo(const HeadlessVideo&) = delete;
  HeadlessVideo& operator=(const HeadlessVideo&) = delete;

  SDL_Surface* screen() const { return screen_; }

 private:
  SDL_Surface* screen_ = nullptr;  // SDL's own; none without one
};

}  // namespace blendgrid
