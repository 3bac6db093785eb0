// Which SDL 1.2 this process runs on, classic or SDL2-based, on which
// machine and byte order, which SDL_gfx it was built with, and where and
// how it ran (run_setting.h).
#pragma once

#include <optional>
#include <string>

#include "measure/run_setting.h"

namespace blendgrid {

enum class SdlImplementation { Classic, Sdl2Based };

constexpr const char* implementationName(SdlImplementation implementation) {
  return implementation == SdlImplementation::Classic ? "classic" : "SDL2-based";
}

struct LibraryVersions {
  std::string sdlLinked;  // SDL_Linked_Version
  SdlImplementation implementation = SdlImplementation::Classic;
  std::string sdlLibrary;    // the file SDL was loaded from, when known
  std::string sdl2;          // the SDL 2 underneath an SDL2-based one, when known
  std::string sdlGfxBuilt;   // SDL_gfx headers this program was built with
  std::string architecture;  // the machine it runs on, as uname gives it: "x86_64", "s390x"
  bool bigEndian = false;    // SDL_BYTEORDER, the byte order of its pixels in memory
  // Always known of this process; a run stored before runs said it lacks it.
  std::optional<RunSetting> run;
};

constexpr const char* byteOrderName(bool bigEndian) {
  return bigEndian ? "big-endian" : "little-endian";
}

// Call with SDL initialised; run is how this run runs (findRunSetting).
LibraryVersions detectLibraryVersions(RunSetting run);

}  // namespace blendgrid
