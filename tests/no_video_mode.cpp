// Linked into a copy of blendgrid-report with --wrap=SDL_SetVideoMode: the
// video mode can never be set, as on a machine whose SDL cannot start video.
#include <SDL.h>

extern "C" SDL_Surface* __wrap_SDL_SetVideoMode(int, int, int, Uint32) {
  SDL_SetError("No video mode for this test");
  return nullptr;
}
