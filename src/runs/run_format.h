// The stored run's format: the JSON document of a run's --json, as
// report_json.h writes it and stored_run.h reads it back. Its version,
// raised whenever a key or a meaning changes, and the names of the keys
// that both sides know.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "measure/case_space.h"

namespace blendgrid {

// 2: the sweep holds its blit families, "families" and "family_cases".
constexpr int kReportSchema = 2;
// A stored run of schema 1 is read all the same: a sweep of it holds the
// per-pixel cases alone, and is compared by them.
constexpr int kOldestReadSchema = 1;

namespace keys {
// The document's own.
constexpr std::string_view kSchema = "schema";
constexpr std::string_view kReport = "report";
constexpr std::string_view kSdl = "sdl";
constexpr std::string_view kSdlGfx = "sdl_gfx";
constexpr std::string_view kDestinations = "destinations";
// Of "sdl" and "sdl_gfx".
constexpr std::string_view kLinkedVersion = "linked_version";
constexpr std::string_view kImplementation = "implementation";
constexpr std::string_view kLibrary = "library";
constexpr std::string_view kSdl2Version = "sdl2_version";
constexpr std::string_view kArchitecture = "architecture";
constexpr std::string_view kByteOrder = "byte_order";
constexpr std::string_view kBuiltWith = "built_with";
// Of "run", where and how the run ran (measure/run_setting.h), and its
// "vector_paths".
constexpr std::string_view kRun = "run";
constexpr std::string_view kPlatform = "platform";
constexpr std::string_view kRan = "ran";
constexpr std::string_view kEmulator = "emulator";
constexpr std::string_view kEmulatorVersion = "emulator_version";
constexpr std::string_view kVectorPaths = "vector_paths";
constexpr std::string_view kTurnedOff = "turned_off";
constexpr std::string_view kAsked = "asked";
// Of a destination.
constexpr std::string_view kName = "name";
constexpr std::string_view kSource = "source";
constexpr std::string_view kRequestedBitsPerPixel = "requested_bits_per_pixel";
constexpr std::string_view kBitsPerPixel = "bits_per_pixel";
constexpr std::string_view kBytesPerPixel = "bytes_per_pixel";
constexpr std::string_view kMasks = "masks";
constexpr std::string_view kPaletteColours = "palette_colours";
constexpr std::string_view kStatus = "status";
// Of a case, beside its key (case_space.h): its values at the sample points
// and its checksums.
constexpr std::string_view kPoints = "points";  // the sweep's
constexpr std::string_view kIdeal = "ideal";    // the twin report's
constexpr std::string_view kBackdrop = "backdrop";
constexpr std::string_view kValue = "value";
constexpr std::string_view kChecksums = "checksums";
constexpr std::string_view kCell = "cell";
constexpr std::string_view kStored = "stored";
constexpr std::string_view kReadBack = "read_back";
// A twin pair's colour and alpha, which follow from its number.
constexpr std::string_view kColour = "colour";
constexpr std::string_view kAlpha = "alpha";
// A twin pair's two composites.
constexpr std::string_view kRgba = "rgba";
constexpr std::string_view kAbgr = "abgr";
}  // namespace keys

// How a destination's source and status are written.
constexpr std::string_view sourceName(DestinationSource source) {
  return source == DestinationSource::Screen ? "screen" : "off-screen";
}
constexpr std::string_view statusName(DestinationStatus status) {
  switch (status) {
    case DestinationStatus::Measured:
      return "measured";
    case DestinationStatus::Refused:
      return "refused";
    case DestinationStatus::Unusable:
      return "unusable";
  }
  return "";
}

// The name that a run gives the destination of a row: the format that SDL
// gave it.
using DestinationNames = std::function<const std::string&(std::size_t row)>;
// For a kind of run without destinations.
const std::string& noDestinationName(std::size_t row);
inline const DestinationNames kNoDestinations = noDestinationName;

// A case's key, as the run's document writes it: each axis's value under
// its key, in the order of the axes, and a twin pair's colour and alpha.
nlohmann::ordered_json caseKeyJson(const CaseSpace& space, std::size_t index,
                                   const DestinationNames& names);
// The same, as the members of a compact JSON object, without the braces:
// "destination":"RGB565","order":"ARGB","colour":[255,0,0],"alpha":185
void appendCaseKey(std::string& out, const CaseSpace& space, std::size_t index,
                   const DestinationNames& names);

}  // namespace blendgrid
