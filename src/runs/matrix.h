// The matrix of the platforms: the stored runs of every platform, the twin
// report and the sweep on each SDL 1.2 implementation, with the classic
// SDL's vector paths on and off, compared case by case. Each run knows
// itself by its JSON (its kind, "run".platform, "sdl".implementation and
// "run".vector_paths.turned_off); "this machine" is the platform that ran
// natively. For each platform, in this machine's first and then in the
// order of platforms/platforms.txt, its comparisons are:
//   - each of its runs against this machine's run of the same
//     implementation (on this machine, none: it is the reference);
//   - its SDL2-based run against its own classic run;
//   - each run with the vector paths off, where SDL asked for any, against
//     this machine's run of the same implementation (on this machine
//     against its own run).
// Each comparison is of the twin report and of the sweep, where both runs
// have that kind: a run with the vector paths off that SDL asked nothing
// of is measured by its twin report alone. Then, of each run with the
// vector paths off, what turning them off did. Plain data; matrix_text.h
// and matrix_json.h present it.
//
// The runs' cases are read again from their files as the comparisons come,
// and let go after the last that takes them: the matrix holds the cases of
// this machine's runs and of the platform at hand's classic and SDL2-based
// ones, whatever the directory holds.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "measure/library_versions.h"
#include "measure/run_setting.h"
#include "runs/run_comparison.h"
#include "runs/run_directory.h"

namespace blendgrid {

// One platform's runs of one implementation, with or without the vector
// paths: its twin report and its sweep.
struct MatrixRun {
  std::string platform;
  SdlImplementation implementation = SdlImplementation::Classic;
  bool vectorPathsOff = false;

  bool operator==(const MatrixRun& o) const {
    return platform == o.platform && implementation == o.implementation &&
           vectorPathsOff == o.vectorPathsOff;
  }
  bool operator!=(const MatrixRun& o) const { return !(*this == o); }
};

// One kind of two runs compared: the cases of each kind, and the
// destinations that SDL gave otherwise in the two runs.
struct MatrixCell {
  std::array<int, kCaseDifferences> cases{};  // by CaseDifference
  int differingDestinations = 0;

  // The cases that are not equal, of every other kind.
  int differingCases() const;
  bool equal() const { return differingCases() == 0 && differingDestinations == 0; }
};

struct MatrixComparison {
  MatrixRun thisRun, storedRun;
  std::optional<MatrixCell> twinPairs, sweep;  // empty where a run lacks the kind

  bool equal() const;
  // The cases not equal in the twin report and the sweep together.
  int differingCases() const;
};

struct MatrixPlatform {
  std::string platform;
  RunWay ran = RunWay::Natively;
  std::string emulator;                       // when emulated
  std::vector<MatrixComparison> comparisons;  // in the order above
};

// What turning the vector paths off did to a run, from what SDL asked and
// from how the run compares with and without them.
enum class VectorPathsFinding {
  NoSwitch,         // SDL2-based, asked none: SDL 2 picks its blitters itself
  NoVectorBlitter,  // classic, asked none: no vector blitter on that machine
  NothingChanges,   // this machine: with them off it equals itself
  SomeChange,       // this machine: with them off some cases change
  EqualEitherWay,   // elsewhere: equal to this machine's with and without them
  DiffersOnlyOff,   // elsewhere: equal with them, and not without
  RemovesAll,       // elsewhere: its differences go with them off
  RemovesSome,      // ... some of them go
  RemovesNone,      // ... none go
  Uncompared,       // asked, and the run with them on or this machine's is missing
};

struct VectorPathsVerdict {
  MatrixRun run;                   // with the vector paths off
  std::vector<std::string> asked;  // in its twin report and sweep, sorted
  VectorPathsFinding finding = VectorPathsFinding::NoVectorBlitter;
  MatrixRun reference;  // this machine's run it is compared with
  // The cases not equal to the reference's: of the run with the vector
  // paths (none on this machine, where it is the reference), and without.
  std::optional<int> differingWith, differingWithout;
};

struct Emulation {
  std::string emulator;  // of the first platform emulated
  std::string version;   // as its runs say it; empty when they do not
};

struct Matrix {
  std::string nativePlatform;
  std::vector<MatrixPlatform> platforms;
  std::vector<VectorPathsVerdict> verdicts;  // by platform, then by run
  std::optional<Emulation> emulation;        // where any platform ran emulated

  bool hasComparisons() const;
};

// A comparison of two runs of one kind, as the matrix makes it: for whoever
// presents each comparison on its own, as it is made.
struct MatrixComparisonMade {
  RunKind kind;
  const MatrixRun& thisRun;
  const MatrixRun& storedRun;
  const StoredRun& thisStored;
  const StoredRun& storedStored;
  const RunComparison& comparison;
};
using EachComparison = std::function<void(const MatrixComparisonMade&)>;

// The matrix of the runs read from directory (named in what is thrown);
// each comparison, once made, is handed to eachComparison, if given.
// Throws Error with one line for a run that does not say where it ran, two
// runs of one identity, the runs of one platform that disagree on how it
// ran, and runs of which none, or more than one platform, ran natively;
// and, of a file read again to compare it, what readStoredRun throws, or
// that it holds another run than it did.
Matrix tabulate(const std::string& directory, const std::vector<StoredRun>& runs,
                const EachComparison& eachComparison = {});

// 0 when every comparison is equal, 1 otherwise.
int exitStatusFor(const Matrix& matrix);

}  // namespace blendgrid
