// The stored run's format: the JSON document of a run's --json, as
// report_json.h writes it and stored_run.h reads it back. Its version,
// raised whenever a key or a meaning changes, and its fields, each declared
// once with what the reader holds its value to: both sides name a field by
// this table alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "measure/blit_families.h"
#include "measure/case_space.h"
#include "measure/composite.h"
#include "measure/run_setting.h"

namespace blendgrid {

// The schemas, each with what it added: 2, the sweep's blit families,
// "families" and "family_cases"; 3, the ideal at each point of a family
// case, in "ideal" beside its "points". A stored run of an earlier schema
// is read all the same: a sweep of schema 1 holds the per-pixel cases
// alone, and is compared by them; one of schema 2 holds its families'
// points without their ideals.
constexpr int kReportSchema = 3;
constexpr int kOldestReadSchema = 1;
constexpr int kFamiliesSchema = 2;
constexpr int kIdealsSchema = 3;

// What a field's value is, as the reader holds it to where it reads it. A
// value that nothing reads (Any) is only checked to be JSON; one OrNull may
// be null, for what a run did not have.
enum class JsonType {
  Any,
  Object,
  ObjectOrNull,
  Array,
  Text,
  TextOrNull,
  Whole,
  WholeOrNull,
  Flag,
  Rgb,   // [r, g, b], each 0 to 255
  Rgba,  // [r, g, b, a], each 0 to 255
  Checksum,
};

// A field of the stored run: its name, and its range where the reader
// holds it to one: a whole number's value, a text's length in bytes, an
// array's count of entries.
template <JsonType T>
struct Field {
  std::string_view name;
  std::int64_t least = 0;
  std::int64_t most = std::numeric_limits<std::int64_t>::max();
};
using AnyField = Field<JsonType::Any>;
using ObjectField = Field<JsonType::Object>;
using ObjectOrNullField = Field<JsonType::ObjectOrNull>;
using ArrayField = Field<JsonType::Array>;
using TextField = Field<JsonType::Text>;
using TextOrNullField = Field<JsonType::TextOrNull>;
using WholeField = Field<JsonType::Whole>;
using WholeOrNullField = Field<JsonType::WholeOrNull>;
using FlagField = Field<JsonType::Flag>;
using RgbField = Field<JsonType::Rgb>;
using RgbaField = Field<JsonType::Rgba>;
using ChecksumField = Field<JsonType::Checksum>;

// More destinations than any run has, and few enough that their cases fit
// in memory whatever a file names.
constexpr std::int64_t kMostDestinations = 64;
constexpr std::int64_t kLongestName = 64;
constexpr std::int64_t kLongestPath = 4096;
constexpr std::int64_t kLongestMessage = 4096;
// The colours of an 8-bit format's palette, as SDL makes it.
constexpr std::int64_t kPaletteColours = 256;

// The key of an axis, under which a case's JSON holds its value on it.
constexpr std::string_view keyOf(SweepAxis axis) { return kSweepAxes[axisOf(axis)].key; }
constexpr std::string_view keyOf(FamilyAxis axis) { return kFamilyAxes[axisOf(axis)].key; }

// Every field of a stored run, but the keys of the cases' axes and the
// names of the lists of cases (case_space.h, blit_families.h,
// twin_pairs.h), by the objects that hold them; a name that two objects
// hold for one meaning is one field.
namespace fields {
// The document's own.
inline constexpr WholeField kSchema{"schema", 0, std::numeric_limits<std::int32_t>::max()};
inline constexpr TextField kReport{"report"};
inline constexpr ObjectField kSdl{"sdl"};
inline constexpr ObjectField kSdlGfx{"sdl_gfx"};
inline constexpr ObjectOrNullField kRun{"run"};
inline constexpr AnyField kOrders{"orders"};
inline constexpr ArrayField kDestinations{"destinations", 0, kMostDestinations};
inline constexpr AnyField kFamilies{"families"};
inline constexpr AnyField kSummary{"summary"};
// Of "sdl" and "sdl_gfx".
inline constexpr TextField kLinkedVersion{"linked_version", 1, kLongestName};
inline constexpr TextField kImplementation{"implementation"};
inline constexpr TextOrNullField kLibrary{"library", 0, kLongestPath};
inline constexpr TextOrNullField kSdl2Version{"sdl2_version", 0, kLongestName};
inline constexpr TextOrNullField kArchitecture{"architecture", 0, kLongestName};
inline constexpr TextField kByteOrder{"byte_order"};
inline constexpr TextField kBuiltWith{"built_with", 0, kLongestName};
// Of "run", where and how the run ran (measure/run_setting.h), and its
// "vector_paths".
inline constexpr TextField kPlatform{"platform"};
inline constexpr TextField kRan{"ran"};
inline constexpr TextOrNullField kEmulator{"emulator", 0, kLongestEmulator};
inline constexpr TextOrNullField kEmulatorVersion{"emulator_version", 0, kLongestEmulatorVersion};
inline constexpr ObjectField kVectorPaths{"vector_paths"};
inline constexpr FlagField kTurnedOff{"turned_off"};
inline constexpr ArrayField kAsked{"asked", 0, kMostAsked};
// Of a destination; its masks are an order's too.
inline constexpr TextField kName{"name", 1, kLongestName};
inline constexpr TextField kSource{"source"};
inline constexpr WholeField kRequestedBitsPerPixel{"requested_bits_per_pixel", 1, 32};
inline constexpr WholeOrNullField kBitsPerPixel{"bits_per_pixel", 0, 32};
inline constexpr WholeOrNullField kBytesPerPixel{"bytes_per_pixel", 0, 4};
inline constexpr ObjectOrNullField kMasks{"masks"};
inline constexpr AnyField kPitch{"pitch"};
inline constexpr WholeOrNullField kPaletteColoursGiven{"palette_colours", 0, kPaletteColours};
inline constexpr TextField kStatus{"status"};
inline constexpr AnyField kReason{"reason"};
inline constexpr TextField kRedMask{"r"};
inline constexpr TextField kGreenMask{"g"};
inline constexpr TextField kBlueMask{"b"};
inline constexpr TextField kAlphaMask{"a"};
// Of a case of the sweep, beside its key, and of a twin pair beside its
// number: a twin pair's colour and alpha, which follow from its number,
// are named as the sweep's axes name a case's, and so are those of a case
// that a summary points to.
inline constexpr TextField kDestination{keyOf(SweepAxis::Destination)};
inline constexpr RgbField kColour{keyOf(SweepAxis::Colour)};
inline constexpr WholeField kAlpha{keyOf(SweepAxis::Alpha), 0, kAlphaLevels - 1};
inline constexpr AnyField kCell{"cell"};  // the cell's pixel; of checksums, its checksum
inline constexpr AnyField kDrawingError{"drawing_error"};
inline constexpr ArrayField kPoints{"points"};  // the sweep's, in kSamplePoints' order
inline constexpr AnyField kVersusRgba{"versus_rgba"};
inline constexpr AnyField kDestinationAlpha{"destination_alpha"};
inline constexpr ObjectField kChecksums{"checksums"};
inline constexpr AnyField kRgbaCell{"rgba_cell"};
inline constexpr AnyField kAbgrCell{"abgr_cell"};
inline constexpr AnyField kCompositedAt{"composited_at"};
inline constexpr AnyField kCellSurfaces{"cell_surfaces"};
inline constexpr AnyField kComposites{"composites"};
inline constexpr ArrayField kPairPoints{"ideal"};  // a twin pair's, in kSamplePoints' order
inline constexpr AnyField kIdentical{"identical"};
// Of a sample point. A twin pair's holds each twin's value under the name
// of its order.
inline constexpr TextField kBackdrop{"backdrop"};
inline constexpr AnyField kX{"x"};
inline constexpr AnyField kY{"y"};
inline constexpr AnyField kBackdropValue{"backdrop_value"};
inline constexpr RgbField kIdeal{"ideal"};
inline constexpr RgbField kValue{"value"};
inline constexpr AnyField kDeviation{"deviation"};
inline constexpr AnyField kBlendingIdeal{"blending_ideal"};
inline constexpr AnyField kBlendingError{"blending_error"};
inline constexpr ObjectField kRgba{"rgba"};
inline constexpr ObjectField kAbgr{"abgr"};
// Of a comparison of two surfaces, whose first differing pixel gives each
// value under the name of its surface's order; and of a case's destination
// alpha.
inline constexpr AnyField kDifferingPixels{"differing_pixels"};
inline constexpr AnyField kMaxChannelDifference{"max_channel_difference"};
inline constexpr AnyField kFirstDifference{"first_difference"};
inline constexpr AnyField kKept{"kept"};
inline constexpr AnyField kChangedPixels{"changed_pixels"};
inline constexpr AnyField kFirstChange{"first_change"};
inline constexpr AnyField kBefore{"before"};
inline constexpr AnyField kAfter{"after"};
// Of a case's checksums (measure/checksums.h).
inline constexpr ChecksumField kCellChecksum{kCell.name};
inline constexpr ChecksumField kStored{"stored"};
inline constexpr ChecksumField kReadBack{"read_back"};
// Of a summary, and of a case that it points to by its place in the list.
inline constexpr AnyField kCases{"cases"};
inline constexpr AnyField kCasesPerOrder{"cases_per_order"};
inline constexpr AnyField kCasesDifferingFromRgba{"cases_differing_from_rgba"};
inline constexpr AnyField kLargestDifference{"largest_difference"};
inline constexpr AnyField kLargestIdealDeviation{"largest_ideal_deviation"};
inline constexpr AnyField kLargestDrawingError{"largest_drawing_error"};
inline constexpr AnyField kLargestBlendingError{"largest_blending_error"};
inline constexpr AnyField kCasesChangingDestinationAlpha{"cases_changing_destination_alpha"};
inline constexpr AnyField kCasesChangingIt{"cases_changing_it"};
inline constexpr AnyField kUnusableScreens{"unusable_screens"};
inline constexpr AnyField kDifferingAlphas{"differing_alphas"};
inline constexpr AnyField kWorstCase{"worst_case"};
inline constexpr AnyField kWorstBlendingCase{"worst_blending_case"};
inline constexpr AnyField kCase{"case"};
inline constexpr AnyField kPairs{"pairs"};
inline constexpr AnyField kIdenticalPairs{"identical_pairs"};
// Of "families" (family_json.h): the names of the families, sources and
// conversions, SDL's messages, and each check's cases.
inline constexpr AnyField kFamilyNames{"families"};
inline constexpr AnyField kSourceNames{"sources"};
inline constexpr AnyField kConversionNames{"conversions"};
inline constexpr AnyField kRefusalMessages{"refusal_messages"};
inline constexpr AnyField kFirst{"first"};  // of a count, its first case
// Of a line of "family_cases", beside the key of its cases but their
// alpha, and its lists by alpha, each of an entry an alpha at most; the
// ideal at a point of an entry of its "ideal" is as the destination holds
// it, its alpha too.
inline constexpr TextField kConversion{keyOf(FamilyAxis::Conversion)};
inline constexpr TextField kFamily{keyOf(FamilyAxis::Family)};
inline constexpr TextField kSourceFormat{keyOf(FamilyAxis::Source)};
inline constexpr ArrayField kAlphas{"alphas", 2, 2};
inline constexpr ArrayField kSourceChecksums{"source_checksums", 1, kAlphaLevels};
inline constexpr ArrayField kStoredByAlpha{kStored.name, 1, kAlphaLevels};
inline constexpr ArrayField kPointsByAlpha{kPoints.name, 0, kAlphaLevels};
inline constexpr ArrayField kIdealsByAlpha{kIdeal.name, 0, kAlphaLevels};
inline constexpr ArrayField kRleAfterBlit{"rle_after_blit", 0, kAlphaLevels};
inline constexpr ArrayField kFindings{"findings", 0, kAlphaLevels};
inline constexpr RgbaField kFamilyIdeal{kIdeal.name};
// What a check found of a family case, as its finding and its count name
// it: the page and the reproducers name the checks so too.
inline constexpr ObjectField kRefused{"refused"};
inline constexpr ObjectField kUnlikeReference{"unlike_reference"};
inline constexpr ObjectField kUnlikePlainTwin{"unlike_plain_twin"};
inline constexpr ObjectField kKeyedChanged{"keyed_changed"};
inline constexpr ObjectField kAlphaUnlikePromise{"alpha_unlike_promise"};
// Of a finding.
inline constexpr WholeField kRefusalStatus{kStatus.name, std::numeric_limits<std::int16_t>::min(),
                                           std::numeric_limits<std::int16_t>::max()};
inline constexpr TextField kMessage{"message", 0, kLongestMessage};
inline constexpr WholeField kPixels{"pixels", 1, kDiscCorner* kDiscCorner};
inline constexpr ArrayField kFirstPixel{kFirst.name, 2, 2};  // [x, y]
inline constexpr WholeField kLargest{"largest", 0, 255};
}  // namespace fields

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
