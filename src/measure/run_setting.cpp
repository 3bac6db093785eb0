/*
 * Works out how this process runs from three environment variables and from a function that a
 * preloaded library may export. findRunSetting reads the way of running first, because that
 * decides whether the two emulator variables may be set at all, then checks each value against its
 * rule before copying it into the setting. findVectorPaths asks the library and holds its answers
 * to a rule of the same sort. A value that does not fit ends in a thrown Error, so no half-filled
 * setting is returned.
 */
#include "measure/run_setting.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/error.h"
#include "measure/platform_table.h"

namespace blendgrid {
namespace {

// What blendgrid-simd-off.so exports for this program to read: it puts up
// to most of the functions it was asked into names, and returns how many
// it was asked.
using AskedFunction = std::size_t (*)(const char** names, std::size_t most);
// Looked up by name at run time, so the build checks neither this name nor the AskedFunction
// signature against the library.
constexpr const char* kAskedFunction = "blendgrid_simd_off_asked";

// Plain comparisons do not depend on the locale, and a negative char is simply false, where
// std::islower would be undefined for it.
bool isLowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool isLetterOrDigit(char c) { return isLowerOrDigit(c) || (c >= 'A' && c <= 'Z'); }

// A value from outside as an error shows it: the start of it alone, since
// anything may be there. main makes it printable.
std::string shown(std::string_view value) {
  constexpr std::size_t kShown = 40;
  // A value of 40 bytes is shown whole; one of 41 loses its last byte and gains the dots.
  if (value.size() <= kShown) return "'" + std::string(value) + "'";
  return "'" + std::string(value.substr(0, kShown)) + "...'";
}

// A variable set to nothing gives an empty view, not nullopt, so it is checked and refused like
// any other value. The view points into the environment, so callers copy what they keep.
std::optional<std::string_view> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

[[noreturn]] void refuse(const char* variable, std::string_view value, const std::string& wanted) {
  throw Error(std::string("the environment's ") + variable + " is " + shown(value) + ", and " +
              wanted + " (platforms/run-on.sh sets it)");
}

RunWay runWayOf(std::optional<std::string_view> value) {
  if (!value) return RunWay::Natively;
  // The match is exact, and a way left out of this list would be refused even if runWayName knew
  // it.
  for (const RunWay way : {RunWay::Natively, RunWay::ThroughItsLoader, RunWay::Emulated}) {
    if (*value == runWayName(way)) return way;
  }
  refuse(kRanVariable, *value,
         std::string("\"") + runWayName(RunWay::Natively) + "\", \"" +
             runWayName(RunWay::ThroughItsLoader) + "\" or \"" + runWayName(RunWay::Emulated) +
             "\" is wanted");
}

}  // namespace

bool isPlatformName(std::string_view text) {
  // all_of holds for an empty range, so emptiness needs its own test.
  return !text.empty() && text.size() <= kLongestPlatform &&
         std::all_of(text.begin(), text.end(), isLowerOrDigit);
}

bool isEmulatorName(std::string_view text) {
  return !text.empty() && text.size() <= kLongestEmulator && text.front() != '-' &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return isLetterOrDigit(c) || std::strchr("._+-", c) != nullptr;
         });
}

bool isEmulatorVersion(std::string_view text) {
  // The test for emptiness comes first because front and back are undefined on an empty view.
  return !text.empty() && text.size() <= kLongestEmulatorVersion && text.front() != ' ' &&
         text.back() != ' ' &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

bool isAskedName(std::string_view text) {
  constexpr std::string_view kPrefix = "SDL_Has";
  // The prefix alone is refused: "SDL_Has" has 7 characters, "SDL_HasMMX" 10. The size test also
  // keeps begin() + 7 within the text.
  return text.size() > kPrefix.size() && text.size() <= kLongestAsked &&
         text.substr(0, kPrefix.size()) == kPrefix &&
         std::all_of(text.begin() + kPrefix.size(), text.end(), isLetterOrDigit);
}

std::vector<std::string_view> tabledPlatforms() {
  return {kTabledPlatforms.begin(), kTabledPlatforms.end()};
}

RunSetting findRunSetting() {
  RunSetting setting;
  setting.platform = std::string(kBuiltPlatform);
  const std::optional<std::string_view> ran = environmentValue(kRanVariable);
  setting.ran = runWayOf(ran);
  const bool emulated = setting.ran == RunWay::Emulated;
  const std::string emulatedNeeded =
      std::string("it is set only where ") + kRanVariable + " is \"emulated\"";

  const std::optional<std::string_view> emulator = environmentValue(kEmulatorVariable);
  // An emulator named for a run that is not emulated is a contradiction, refused rather than
  // ignored.
  if (emulator && !emulated) refuse(kEmulatorVariable, *emulator, emulatedNeeded);
  if (emulated && !emulator) {
    throw Error(std::string("the environment's ") + kRanVariable + " is \"emulated\", and " +
                kEmulatorVariable + " does not name the emulator (platforms/run-on.sh sets both)");
  }
  if (emulator) {
    if (!isEmulatorName(*emulator)) {
      refuse(kEmulatorVariable, *emulator,
             "the name of a program of at most " + std::to_string(kLongestEmulator) +
                 " letters, digits and . _ + - is wanted");
    }
    setting.emulator = std::string(*emulator);
  }

  const std::optional<std::string_view> version = environmentValue(kEmulatorVersionVariable);
  if (version && !emulated) refuse(kEmulatorVersionVariable, *version, emulatedNeeded);
  // The version may be missing even when emulated; emulatorVersion then stays empty.
  if (version) {
    if (!isEmulatorVersion(*version)) {
      refuse(kEmulatorVersionVariable, *version,
             "a version of at most " + std::to_string(kLongestEmulatorVersion) +
                 " printable characters is wanted");
    }
    setting.emulatorVersion = std::string(*version);
  }
  setting.vectorPaths = findVectorPaths();
  return setting;
}

VectorPaths findVectorPaths() {
  VectorPaths paths;
  void* found = dlsym(RTLD_DEFAULT, kAskedFunction);
  if (found == nullptr) return paths;
  // Finding the function is enough: this is true even if SDL has asked nothing yet.
  paths.turnedOff = true;
  std::array<const char*, kMostAsked> names{};
  const std::size_t count = reinterpret_cast<AskedFunction>(found)(names.data(), names.size());
  const std::string library = "blendgrid-simd-off.so";
  // The count is of all that was asked, not of what was written, so 17 against an array of 16 must
  // stop here, before the loop reads past its end.
  if (count > names.size()) {
    throw Error(library + " says SDL asked it " + std::to_string(count) +
                " functions, and it answers at most " + std::to_string(names.size()));
  }
  for (std::size_t i = 0; i < count; ++i) {
    const char* name = names[i];
    // Reads at most 33 bytes, one more than a name may have, so an overlong name fails the length
    // test without being read to its end. A null becomes an empty text, which fails too.
    const std::string_view text = name == nullptr
                                      ? std::string_view()
                                      : std::string_view(name, strnlen(name, kLongestAsked + 1));
    if (!isAskedName(text)) {
      throw Error(library + " names " + shown(text) +
                  " among the functions SDL asked it, and only SDL_Has... are answered");
    }
    paths.asked.emplace_back(text);
  }
  // unique drops only neighbouring duplicates, so the sort must come first.
  std::sort(paths.asked.begin(), paths.asked.end());
  paths.asked.erase(std::unique(paths.asked.begin(), paths.asked.end()), paths.asked.end());
  return paths;
}

}  // namespace blendgrid
