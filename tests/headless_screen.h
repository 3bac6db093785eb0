// Test support: the program's 400 x 400, 32-bit screen on SDL's offscreen
// video driver, with the driver's software cursor hidden so that the surface
// holds only what the program drew.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "pattern.h"

namespace blendgrid::testing {

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};

class HeadlessScreen {
 public:
  HeadlessScreen() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error_ = std::string("SDL_Init: ") + SDL_GetError();
      return;
    }
    // The offscreen driver paints its cursor into the screen surface.
    SDL_ShowCursor(SDL_DISABLE);
    SDL_Surface* screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, kScreenDepth, 0);
    if (screen == nullptr) {
      error_ = std::string("SDL_SetVideoMode: ") + SDL_GetError();
      return;
    }
    // As blendgrid-report does: the SDL2-based SDL does not clear a new mode.
    SDL_FillRect(screen, nullptr, 0);
  }
  ~HeadlessScreen() { SDL_Quit(); }
  HeadlessScreen(const HeadlessScreen&) = delete;
  HeadlessScreen& operator=(const HeadlessScreen&) = delete;

  // Empty when the screen is ready.
  const std::string& error() const { return error_; }

  static Rgb pixel(int x, int y) {
    SDL_Surface* s = SDL_GetVideoSurface();
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
    Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    Rgb c{};
    SDL_GetRGB(value, s->format, &c.r, &c.g, &c.b);
    return c;
  }

 private:
  std::string error_;
};

}  // namespace blendgrid::testing
