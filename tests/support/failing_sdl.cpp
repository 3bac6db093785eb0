// Linked into a copy of blendgrid-report with --wrap=SDL_Init,
// --wrap=SDL_SetVideoMode and --wrap=SDL_CreateRGBSurface: BLENDGRID_FAIL
// names one of those calls and, after a colon, which call of it fails, 1 for
// the first ("SDL_CreateRGBSurface:35"). Every other call goes to SDL.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
int __real_SDL_Init(Uint32);
SDL_Surface* __real_SDL_SetVideoMode(int, int, int, Uint32);
SDL_Surface* __real_SDL_CreateRGBSurface(Uint32, int, int, int, Uint32, Uint32, Uint32, Uint32);
}

namespace {

// Whether this call of the named function is the one to fail.
bool failsNow(const char* function) {
  static int calls = 0;
  const char* plan = std::getenv("BLENDGRID_FAIL");
  const std::size_t length = std::strlen(function);
  if (plan == nullptr || std::strncmp(plan, function, length) != 0 || plan[length] != ':') {
    return false;
  }
  if (++calls != std::atoi(plan + length + 1)) return false;
  SDL_SetError("%s fails for this test", function);
  return true;
}

}  // namespace

extern "C" int __wrap_SDL_Init(Uint32 flags) {
  return failsNow("SDL_Init") ? -1 : __real_SDL_Init(flags);
}

extern "C" SDL_Surface* __wrap_SDL_SetVideoMode(int w, int h, int bpp, Uint32 flags) {
  return failsNow("SDL_SetVideoMode") ? nullptr : __real_SDL_SetVideoMode(w, h, bpp, flags);
}

extern "C" SDL_Surface* __wrap_SDL_CreateRGBSurface(Uint32 flags, int w, int h, int depth, Uint32 r,
                                                    Uint32 g, Uint32 b, Uint32 a) {
  return failsNow("SDL_CreateRGBSurface")
             ? nullptr
             : __real_SDL_CreateRGBSurface(flags, w, h, depth, r, g, b, a);
}
