// Where and how this run ran: the platform it was built for, whether it ran
// natively, through the sysroot's own dynamic loader or under an emulator
// (platforms/run-on.sh says so through the environment), and which of the
// classic SDL's vector paths were turned off (blendgrid-simd-off.so,
// preloaded, answers "no" when SDL asks for a vector unit, and keeps what
// was asked where this program can read it). Plain data; the matrix of
// stored runs reads it back from each run's JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace blendgrid {

enum class RunWay { Natively, ThroughItsLoader, Emulated };

// As the JSON, the environment and the matrix name them.
constexpr const char* runWayName(RunWay way) {
  switch (way) {
    case RunWay::Natively:
      return "natively";
    case RunWay::ThroughItsLoader:
      return "through its loader";
    case RunWay::Emulated:
      return "emulated";
  }
  return "";
}

struct VectorPaths {
  bool turnedOff = false;  // blendgrid-simd-off.so answered SDL
  // The functions that SDL asked of it (SDL_HasMMX, ...), sorted: in this
  // process and in every worker forked from it, up to when it is read.
  std::vector<std::string> asked;
};

struct RunSetting {
  std::string platform;  // a Debian architecture: "amd64", "s390x"
  RunWay ran = RunWay::Natively;
  std::string emulator;         // the emulator's program when emulated, "qemu-s390x-static"
  std::string emulatorVersion;  // as it says it, "7.2.22 (Debian ...)"; empty when not known
  VectorPaths vectorPaths;
};

// The environment values that run-on.sh sets, and what each may hold.
constexpr const char* kRanVariable = "BLENDGRID_RAN";            // a runWayName; unset: natively
constexpr const char* kEmulatorVariable = "BLENDGRID_EMULATOR";  // only when emulated
constexpr const char* kEmulatorVersionVariable = "BLENDGRID_EMULATOR_VERSION";  // optional
constexpr std::size_t kLongestEmulator = 64;
constexpr std::size_t kLongestEmulatorVersion = 128;
constexpr std::size_t kLongestPlatform = 32;
constexpr std::size_t kMostAsked = 16;
constexpr std::size_t kLongestAsked = 32;

// Whether a value is one that the run's JSON may hold: a platform is a
// Debian architecture's name (lowercase letters and digits); an emulator a
// program's name (letters, digits, '.', '_', '+', '-', not starting with
// '-'); an emulator's version printable ASCII, neither starting nor ending
// with a space; a function asked SDL_Has and letters and digits.
bool isPlatformName(std::string_view text);
bool isEmulatorName(std::string_view text);
bool isEmulatorVersion(std::string_view text);
bool isAskedName(std::string_view text);

// Every platform of platforms/platforms.txt, in its order.
std::vector<std::string_view> tabledPlatforms();

// This process's setting, from the environment and the preloaded library;
// a value of the environment that is not one run-on.sh writes throws Error
// with one line that names it.
RunSetting findRunSetting();

// What blendgrid-simd-off.so has answered so far; without it, turnedOff is
// false and asked empty. SDL asks as it first blits between two formats, so
// a report reads this once it has measured.
VectorPaths findVectorPaths();

}  // namespace blendgrid
