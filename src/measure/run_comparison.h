// Two runs compared case by case: this one and a stored one, of other
// libraries, machines or versions. A run is reduced to what the comparison
// needs of each case, its checksums (checksums.h) and the composite's
// values at the sample points, in a digest that this run and a stored run's
// JSON both make. The sweep's cases are keyed by destination, by name,
// order, colour and alpha; the twin report's by pair. Plain data;
// comparison_text.h and comparison_json.h present it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/pixels.h"
#include "measure/case_space.h"
#include "measure/checksums.h"
#include "measure/library_versions.h"
#include "measure/report_schema.h"
#include "measure/sweep.h"
#include "measure/twin_pairs.h"

namespace blendgrid {

// The sweep's case has one composite, a twin pair two: RGBA's, then ABGR's.
constexpr std::size_t kMostComposites = 2;

struct CaseDigest {
  std::array<Checksums, kMostComposites> checksums{};
  // At each sample point, each composite's r, g, b read back (a = 255).
  std::array<std::array<Rgba, kMostComposites>, kSamplePoints.size()> values{};
};

// The cases of one destination of the sweep, or the twin report's pairs
// under an empty name, by their place: for the sweep, caseIndex of the key
// within its destination (placeKey), for the twin report the pair's row in
// kTwinPairs. A case that the run did not measure is empty.
struct DestinationDigest {
  std::string name;
  std::vector<std::optional<CaseDigest>> cases;
};

struct RunDigest {
  RunKind kind = RunKind::Sweep;
  LibraryVersions libraries;
  std::vector<DestinationDigest> destinations;
};

// How many places a destination has, and how many composites a case.
std::size_t placesOf(RunKind kind);
std::size_t compositesOf(RunKind kind);

// The order, colour and alpha of a sweep's place (its destination 0).
constexpr CaseKey placeKey(std::size_t place) { return caseKeyAt(place); }

RunDigest digestOf(const SweepReport& report);
RunDigest digestOf(const TwinReport& report);

enum class CaseDifference { Equal, Cell, Stored, ReadBack, OnlyInThisRun, OnlyInStoredRun };
constexpr std::size_t kCaseDifferences = 6;

// As the text and the JSON name them.
constexpr const char* differenceName(CaseDifference kind) {
  switch (kind) {
    case CaseDifference::Equal:
      return "equal";
    case CaseDifference::Cell:
      return "cell";
    case CaseDifference::Stored:
      return "stored";
    case CaseDifference::ReadBack:
      return "read-back";
    case CaseDifference::OnlyInThisRun:
      return "only in this run";
    case CaseDifference::OnlyInStoredRun:
      return "only in stored run";
  }
  return "";
}

// A case that is not equal. Its kind is the first that holds of: SDL_gfx's
// cell differs, the composite's stored pixels differ, its read-back alone
// differs. largest is the largest difference of a channel at the sample
// points, 0 where the case is in one run only.
struct DifferingCase {
  std::size_t destination = 0;  // in RunComparison::destinations
  std::size_t place = 0;
  CaseDifference kind = CaseDifference::Equal;
  int largest = 0;
  std::optional<CaseDigest> thisRun, storedRun;
};

// A destination of either run, and how each of its places compares; empty
// where neither run has the case.
struct ComparedDestination {
  std::string name;
  std::vector<std::optional<CaseDifference>> places;
};

struct RunComparison {
  RunKind kind = RunKind::Sweep;
  LibraryVersions thisRun, storedRun;
  // This run's destinations in its order, then those of the stored run alone.
  std::vector<ComparedDestination> destinations;
  std::vector<DifferingCase> differences;  // in the order of destinations, then places
};

// Both digests of one kind.
RunComparison compareRuns(const RunDigest& thisRun, const RunDigest& storedRun);

// The cases of a destination and order of the sweep (of every pair, for the
// twin report) that are in either run, by kind.
struct ComparisonRow {
  std::size_t destination = 0;
  ChannelOrder order = ChannelOrder::RGBA;    // the sweep's; RGBA for the twin pairs
  std::array<int, kCaseDifferences> cases{};  // by CaseDifference
  std::vector<AlphaRange> differingAlphas;
  int largest = 0;
  std::optional<std::size_t> firstDifference;  // in RunComparison::differences
};

struct ComparisonSummary {
  std::array<int, kCaseDifferences> cases{};
  std::vector<ComparisonRow> rows;  // those with any case, in the comparison's order
};

ComparisonSummary summarize(const RunComparison& comparison);

// 0 when every case is equal, 1 otherwise.
int exitStatusFor(const RunComparison& comparison);

}  // namespace blendgrid
