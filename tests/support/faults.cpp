// Linked into a copy of blendgrid-report with --wrap for SDL_Init,
// SDL_SetVideoMode, SDL_CreateRGBSurface, SDL_UpperBlit and fsync. BLENDGRID_FAULT names
// one of those calls and, after a colon, which call of it goes wrong, 1 for
// the first, counted in each process: "SDL_CreateRGBSurface:35" makes that
// call fail; "fsync:2:TERM" sends SIGTERM (or INT, or HUP) to the process's
// group as that call is made, as a user would at that moment; "...:ALRM"
// (or QUIT, or USR1) sends the signal to the calling process alone, as a
// timer or another program would; "...:KILL" kills the calling process
// alone, as the kernel does when memory runs out; "...:STOP" stops it
// alone, as a debugger would, so that it never ends by itself;
// "...:OVERFLOW" makes the call overflow the stack, as a runaway recursion
// would.
// SDL_UpperBlit, which SDL_BlitSurface is, counts only the blits from a
// colour-keyed source: those of the blit families' keyed cases. Besides
// failing, such a blit can go through and then change one pixel of what it
// drew: "...:KEYED" the pixel under the source's last, which is keyed (the
// disc fills the corner from its first), as a blitter that drew a keyed
// pixel would; "...:DRAWN" the pixel under its first, in the disc, as a
// blitter that drew it otherwise would.
// Every other call goes through unchanged.
#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
int __real_SDL_Init(Uint32);
SDL_Surface* __real_SDL_SetVideoMode(int, int, int, Uint32);
SDL_Surface* __real_SDL_CreateRGBSurface(Uint32, int, int, int, Uint32, Uint32, Uint32, Uint32);
int __real_SDL_UpperBlit(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*);
int __real_fsync(int);
}

namespace {

enum class Target { Group, Process };

struct NamedSignal {
  const char* name;
  int signal;
  Target to;
};

constexpr NamedSignal kSignals[] = {
    {"INT", SIGINT, Target::Group},     {"TERM", SIGTERM, Target::Group},
    {"HUP", SIGHUP, Target::Group},     {"QUIT", SIGQUIT, Target::Process},
    {"ALRM", SIGALRM, Target::Process}, {"USR1", SIGUSR1, Target::Process},
    {"KILL", SIGKILL, Target::Process}, {"STOP", SIGSTOP, Target::Process},
};

// Each call keeps a frame on the stack until there is no more room; the
// volatile frame is work that the compiler must do, call after call.
volatile bool keepCalling = true;
int overflow(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return keepCalling ? overflow(depth + 1) + frame[0] : 0;
}

void interrupt(const std::string& how) {
  if (how == "OVERFLOW") {
    overflow(0);
    return;
  }
  for (const NamedSignal& s : kSignals) {
    if (how != s.name) continue;
    if (s.to == Target::Group) {
      kill(0, s.signal);
    } else {
      std::raise(s.signal);
    }
  }
}

// What is planned for this call of the named function: nothing (""), a
// failure ("fail"), or the word after the call's number.
std::string plannedFor(const char* function) {
  static int calls = 0;
  const char* plan = std::getenv("BLENDGRID_FAULT");
  const std::size_t length = std::strlen(function);
  if (plan == nullptr || std::strncmp(plan, function, length) != 0 || plan[length] != ':') {
    return "";
  }
  char* rest = nullptr;
  const long which = std::strtol(plan + length + 1, &rest, 10);
  if (++calls != which) return "";
  return *rest == ':' ? std::string(rest + 1) : std::string("fail");
}

// Whether this call of the named function is to fail. A call that is to be
// interrupted gets its signal here, and then goes through.
bool failsNow(const char* function) {
  const std::string planned = plannedFor(function);
  if (planned == "fail") {
    SDL_SetError("%s fails for this test", function);
    return true;
  }
  if (!planned.empty()) interrupt(planned);
  return false;
}

// Turns the pixel at (x, y) into another: the top bit of each of its bytes
// flipped changes a colour channel in every format, of either byte order.
void repaint(SDL_Surface* surface, int x, int y) {
  if (SDL_LockSurface(surface) != 0) return;
  const int bytes = surface->format->BytesPerPixel;
  auto* pixel = static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * bytes;
  for (int b = 0; b < bytes; ++b) pixel[b] ^= 0x80;
  SDL_UnlockSurface(surface);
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

extern "C" int __wrap_SDL_UpperBlit(SDL_Surface* source, SDL_Rect* from, SDL_Surface* onto,
                                    SDL_Rect* to) {
  const bool keyed = source != nullptr && (source->flags & SDL_SRCCOLORKEY) != 0;
  const std::string planned = keyed ? plannedFor("SDL_UpperBlit") : "";
  if (planned == "fail") {
    SDL_SetError("SDL_UpperBlit fails for this test");
    return -1;
  }
  const int status = __real_SDL_UpperBlit(source, from, onto, to);
  // SDL_UpperBlit leaves in *to the rectangle that it drew.
  if (status == 0 && to != nullptr && to->w > 0 && to->h > 0) {
    if (planned == "KEYED") repaint(onto, to->x + to->w - 1, to->y + to->h - 1);
    if (planned == "DRAWN") repaint(onto, to->x, to->y);
  }
  return status;
}

extern "C" int __wrap_fsync(int fd) {
  if (failsNow("fsync")) {
    errno = EIO;
    return -1;
  }
  return __real_fsync(fd);
}
