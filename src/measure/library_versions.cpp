#include "measure/library_versions.h"

#include <SDL.h>
#include <SDL_endian.h>
#include <SDL_gfxPrimitives.h>
#include <dlfcn.h>
#include <sys/utsname.h>

#include <utility>

namespace blendgrid {
namespace {

// sdl12-compat numbers its releases from 1.2.50 up; the classic library
// ended at 1.2.15.
constexpr int kFirstSdl2BasedPatch = 50;

std::string versionString(int major, int minor, int patch) {
  return std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
}

// The SDL 2 library that an SDL2-based SDL 1.2 has loaded into this process,
// or an empty string when there is none.
std::string loadedSdl2Version() {
  void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (sdl2 == nullptr) {
    return {};
  }
  std::string version = "unknown";
  using GetVersion = void (*)(SDL_version*);
  if (auto get = reinterpret_cast<GetVersion>(dlsym(sdl2, "SDL_GetVersion"))) {
    SDL_version v{};  // SDL 2 uses the same three bytes
    get(&v);
    version = versionString(v.major, v.minor, v.patch);
  }
  dlclose(sdl2);
  return version;
}

}  // namespace

LibraryVersions detectLibraryVersions(RunSetting run) {
  LibraryVersions versions;
  const SDL_version* linked = SDL_Linked_Version();
  versions.sdlLinked = versionString(linked->major, linked->minor, linked->patch);
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&SDL_Linked_Version), &info) != 0 &&
      info.dli_fname != nullptr) {
    versions.sdlLibrary = info.dli_fname;
  }
  versions.sdl2 = loadedSdl2Version();
  versions.implementation = (!versions.sdl2.empty() || linked->patch >= kFirstSdl2BasedPatch)
                                ? SdlImplementation::Sdl2Based
                                : SdlImplementation::Classic;
  versions.sdlGfxBuilt =
      versionString(SDL_GFXPRIMITIVES_MAJOR, SDL_GFXPRIMITIVES_MINOR, SDL_GFXPRIMITIVES_MICRO);
  // Under user-mode emulation, uname names the emulated machine.
  utsname machine{};
  versions.architecture = uname(&machine) == 0 ? machine.machine : "";
  versions.bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN;
  versions.run = std::move(run);
  return versions;
}

}  // namespace blendgrid
