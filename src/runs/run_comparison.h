// Two runs compared case by case: this one and a stored one, of other
// libraries, machines or versions. A run is reduced to what the comparison
// needs, in a digest that this run and a stored run's JSON both make: of
// each case, by its index (case_space.h), its checksums (checksums.h) and
// the composites' values at the sample points; of the sweep, each
// destination as SDL gave it. Destinations are matched by their row of
// kDestinations, what they stand for, and not by the format that SDL gave,
// so that a screen is compared with the other run's screen of that depth
// whatever format each run's SDL gave it; a destination that SDL gave
// otherwise in the two runs is a difference of its own. Plain data;
// comparison_text.h and comparison_json.h present it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/pixels.h"
#include "measure/blit_families.h"
#include "measure/case_space.h"
#include "measure/checksums.h"
#include "measure/destinations.h"
#include "measure/library_versions.h"
#include "measure/sweep.h"
#include "measure/twin_pairs.h"

namespace blendgrid {

// Room for the composites of a case of any kind.
constexpr std::size_t kMostComposites = std::max(kSweepSpace.composites, kTwinSpace.composites);

// Room for the sample points of a case of any kind: the sweep's two, and a
// blit family's three (blit_families.h).
constexpr std::size_t kMostPoints = kFamilyPoints.size();
static_assert(kMostPoints >= kSamplePoints.size());

struct CaseDigest {
  std::array<Checksums, kMostComposites> checksums{};
  // At each sample point, each composite's r, g, b read back (a = 255; a
  // blit family's as the destination holds it).
  std::array<std::array<Rgba, kMostComposites>, kMostPoints> values{};
  // At each sample point, the ideal that its composites are held to (a
  // blit family's as the destination holds it), where the run holds it: a
  // run measured here does, and a stored run where its file gives it.
  std::array<Rgba, kMostPoints> ideals{};
  bool holdsIdeals = false;

  bool operator==(const CaseDigest& o) const;
};

struct DigestedCase {
  std::size_t index = 0;
  CaseDigest digest;
};

// A destination of the sweep as SDL gave it, and what became of it.
struct DestinationDigest {
  std::size_t row = 0;  // of kDestinations
  std::string name;     // the format that SDL gave
  DestinationStatus status = DestinationStatus::Measured;
  int bitsPerPixel = 0;  // 0 where SDL gave none
  int bytesPerPixel = 0;
  ChannelMasks masks{};
  std::size_t paletteColours = 0;

  bool operator==(const DestinationDigest& o) const;
  bool operator!=(const DestinationDigest& o) const { return !(*this == o); }
};

struct RunDigest {
  RunKind kind = RunKind::Sweep;
  LibraryVersions libraries;
  std::vector<DestinationDigest> destinations;  // the sweep's, in the order of their rows
  std::vector<DigestedCase> cases;              // by rising index, each once
  // A sweep's blit families, by their index of kFamilyCaseSpace, where the
  // run measured them: a run stored before they were holds none.
  bool holdsFamilies = false;
  std::vector<DigestedCase> familyCases;

  const CaseSpace& space() const { return caseSpaceOf(kind); }
  // The destination of a row, if the run has it.
  const DestinationDigest* destination(std::size_t row) const;
};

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

// A case that either run has, and how the two compare.
struct ComparedCase {
  std::size_t index = 0;
  CaseDifference kind = CaseDifference::Equal;
};

// A case that is not equal. Its kind is the first that holds of: SDL_gfx's
// cell differs, the composite's stored pixels differ, its read-back alone
// differs. largest is the largest difference of a channel at the sample
// points, 0 where the case is in one run only.
struct DifferingCase {
  std::size_t index = 0;
  CaseDifference kind = CaseDifference::Equal;
  int largest = 0;
  std::optional<CaseDigest> thisRun, storedRun;
};

// A destination row of the sweep that either run has, as each gave it.
struct ComparedDestination {
  std::size_t row = 0;
  std::optional<DestinationDigest> thisRun, storedRun;

  // Whether both runs have it, and SDL gave it otherwise in each: another
  // format, status or palette.
  bool differs() const { return thisRun && storedRun && *thisRun != *storedRun; }
  // The name it goes by: this run's, or the stored run's where this run has
  // none.
  const std::string& name() const { return thisRun ? thisRun->name : storedRun->name; }
};

struct RunComparison {
  RunKind kind = RunKind::Sweep;
  LibraryVersions thisRun, storedRun;
  std::vector<ComparedDestination> destinations;  // in the order of their rows
  std::vector<ComparedCase> cases;                // every case of either run, by index
  std::vector<DifferingCase> differences;         // by index
  // A sweep's blit families compared, of kind Families, where both runs
  // hold them.
  std::shared_ptr<const RunComparison> families;
  std::array<bool, 2> familiesHeld{};  // by this run, by the stored run

  const CaseSpace& space() const { return caseSpaceOf(kind); }
  // The destination of a row, which either run has.
  const ComparedDestination& destination(std::size_t row) const;
};

// Both digests of one kind.
RunComparison compareRuns(const RunDigest& thisRun, const RunDigest& storedRun);

// The cases of a row (for the sweep: of a destination and order; for the
// twin report: of every pair) that are in either run, by kind.
struct ComparisonRow {
  std::size_t first = 0;                      // the index of the row's first case
  std::array<int, kCaseDifferences> cases{};  // by CaseDifference
  std::vector<AlphaRange> differingAlphas;
  int largest = 0;
  std::optional<std::size_t> firstDifference;  // in RunComparison::differences
};

struct ComparisonSummary {
  std::array<int, kCaseDifferences> cases{};
  int differingDestinations = 0;
  std::vector<ComparisonRow> rows;  // those with any case, in the order of their cases
};

ComparisonSummary summarize(const RunComparison& comparison);

// 0 when every case and every destination is equal, and every case of the
// blit families where both runs hold them; 1 otherwise.
int exitStatusFor(const RunComparison& comparison);

}  // namespace blendgrid
