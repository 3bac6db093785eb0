/*
 * Sorts stored runs by platform and identity, compares them with the native machine's runs, and
 * draws a verdict on each run made with the vector paths off. tabulate first builds a MatrixRuns,
 * which throws on runs that do not fit together, then fills the comparisons platform by platform,
 * and only then asks verdictOn, which reads the comparisons already in the matrix. RunPair holds
 * pointers to the caller's stored runs, so these must stay in place while the matrix is made.
 * exitStatusFor reduces the finished matrix to 0 or 1.
 */
#include "runs/matrix.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "core/error.h"

namespace blendgrid {
namespace {

// How a run is named in what is said of it: "the sweep of amd64 classic,
// with the vector paths off".
std::string runName(RunKind kind, const MatrixRun& run) {
  return "the " + std::string(caseSpaceOf(kind).name) + " of " + run.platform + " " +
         implementationName(run.implementation) +
         (run.vectorPathsOff ? ", with the vector paths off" : "");
}

// The emulator is named only for an emulated run; this text serves the error about runs of one
// platform that disagree.
std::string howItRan(const RunSetting& setting) {
  return setting.ran == RunWay::Emulated
             ? std::string(runWayName(setting.ran)) + " (" + setting.emulator + ")"
             : runWayName(setting.ran);
}

// A platform's runs of one implementation, with or without the vector
// paths: each kind as it was read.
struct RunPair {
  MatrixRun name;
  // Null for a kind that was not read. A pair is made for a run that is then put in it, so a
  // finished pair holds at least one of the two.
  const StoredRun* twinPairs = nullptr;
  const StoredRun* sweep = nullptr;

  // Returns the pointer itself by reference, so that MatrixRuns can both test whether the place is
  // taken and fill it.
  const StoredRun*& of(RunKind kind) { return kind == RunKind::Sweep ? sweep : twinPairs; }
  const StoredRun* of(RunKind kind) const { return kind == RunKind::Sweep ? sweep : twinPairs; }
  // What SDL asked of the vector paths, in either kind.
  std::vector<std::string> asked() const {
    std::vector<std::string> names;
    for (const StoredRun* run : {twinPairs, sweep}) {
      if (run == nullptr) continue;
      // libraries.run is read without a test because the constructor of MatrixRuns refuses a run
      // that lacks it.
      const std::vector<std::string>& a = run->digest.libraries.run->vectorPaths.asked;
      names.insert(names.end(), a.begin(), a.end());
    }
    // unique drops only neighbours that are equal, so the names must be sorted first. If one kind
    // asked for a and b and the other for b, the result is a, b.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
  }
};

// Where a platform comes in the matrix: this machine's first, then the
// table's order, then any other by name.
std::size_t placeOf(const std::string& platform, const std::string& native,
                    const std::vector<std::string_view>& table) {
  // The native platform gets 0, those in the table 1 and up, and all others one shared place after
  // them. With a table of three, these are 1, 2 and 3, and an unlisted platform gets 4.
  if (platform == native) return 0;
  const auto it = std::find(table.begin(), table.end(), platform);
  return it == table.end() ? table.size() + 1 : static_cast<std::size_t>(it - table.begin()) + 1;
}

// A sweep's cell counts its blit families' cases beside its own, where
// both runs hold them.
MatrixCell cellOf(const RunPair& thisPair, const RunPair& storedPair, RunKind kind,
                  const EachComparison& eachComparison) {
  // Both pairs must hold a run of this kind; compared tests that before it calls.
  const StoredRun& thisRun = *thisPair.of(kind);
  const StoredRun& storedRun = *storedPair.of(kind);
  const RunComparison comparison = compareRuns(thisRun.digest, storedRun.digest);
  if (eachComparison) {
    eachComparison(
        MatrixComparisonMade{kind, thisPair.name, storedPair.name, thisRun, storedRun, comparison});
  }
  const ComparisonSummary summary = summarize(comparison);
  MatrixCell cell;
  cell.cases = summary.cases;
  cell.differingDestinations = summary.differingDestinations;
  if (comparison.families) {
    const ComparisonSummary families = summarize(*comparison.families);
    // The families' cases are added kind by kind to the sweep's own. differingDestinations is left
    // as the sweep's own cases gave it.
    for (std::size_t k = 0; k < kCaseDifferences; ++k) cell.cases[k] += families.cases[k];
  }
  return cell;
}

// The runs read, each of one identity, by platform.
class MatrixRuns {
 public:
  // Takes in the runs one at a time, then settles which platform is native, and sorts last, since
  // the order of the platforms depends on the native one. A failed check throws, so a finished
  // object has one native platform and no two runs of the same kind and identity.
  MatrixRuns(const std::string& directory, const std::vector<StoredRun>& runs) {
    // Being a map, it hands out the platforms by name, which the stable sort further down keeps
    // for those that share a place.
    std::map<std::string, const StoredRun*> firstOfPlatform;
    for (const StoredRun& stored : runs) {
      const LibraryVersions& libraries = stored.digest.libraries;
      if (!libraries.run) {
        throw Error(stored.file +
                    ": has no \"run\", which says on which platform and how it ran, and the "
                    "matrix needs it: store the run again with this program (make compare does)");
      }
      const RunSetting& setting = *libraries.run;
      const MatrixRun name{setting.platform, libraries.implementation,
                           setting.vectorPaths.turnedOff};
      const RunKind kind = stored.digest.kind;
      // pairOf may add to pairs_ and so move its elements. The references pair and place are
      // therefore good only until the next call, and are used up within this round.
      RunPair& pair = pairOf(name);
      const StoredRun*& place = pair.of(kind);
      if (place != nullptr) {
        throw Error(stored.file + ": is " + runName(kind, name) + ", as " + place->file +
                    " is: the matrix takes one run of each");
      }
      place = &stored;

      // emplace leaves an entry that is already there, so first is the platform's earliest run in
      // the list, and each later run is held against it. How it ran and the emulator must agree;
      // the emulator's version is not compared.
      const auto [first, isFirst] = firstOfPlatform.emplace(setting.platform, &stored);
      const RunSetting& earlier = *first->second->digest.libraries.run;
      if (!isFirst && (earlier.ran != setting.ran || earlier.emulator != setting.emulator)) {
        throw Error(stored.file + ": says that " + setting.platform + " ran " + howItRan(setting) +
                    ", and " + first->second->file + " that it ran " + howItRan(earlier));
      }
    }
    std::vector<std::string> natives;
    for (const auto& [platform, first] : firstOfPlatform) {
      // One run is enough to tell for a platform, as the loop above made sure that its runs agree
      // on how they ran.
      if (first->digest.libraries.run->ran == RunWay::Natively) natives.push_back(platform);
    }
    if (natives.empty()) {
      throw Error(directory +
                  ": holds no run that ran natively, and the matrix compares every platform with "
                  "this machine's runs");
    }
    if (natives.size() > 1) {
      throw Error(directory + ": holds runs of " + natives[0] + " and of " + natives[1] +
                  " that ran natively, and the matrix compares every platform with one machine's "
                  "runs");
    }
    native_ = natives.front();
    for (const auto& [platform, first] : firstOfPlatform) {
      platforms_.push_back(platform);
      // The setting kept for a platform is its first run's, so that is also where its emulator
      // version comes from.
      settings_.emplace(platform, *first->digest.libraries.run);
    }
    const std::vector<std::string_view> table = tabledPlatforms();
    std::stable_sort(platforms_.begin(), platforms_.end(),
                     [&](const std::string& a, const std::string& b) {
                       return placeOf(a, native_, table) < placeOf(b, native_, table);
                     });
    // Each platform's runs: classic, SDL2-based, then each with the vector
    // paths off.
    std::stable_sort(pairs_.begin(), pairs_.end(), [](const RunPair& a, const RunPair& b) {
      // false comes before true, so the runs with the vector paths on lead. Nothing is added to
      // pairs_ after this sort, which keeps the pointers that runsOf and find return good for as
      // long as this object lives.
      return std::tuple(a.name.vectorPathsOff, a.name.implementation) <
             std::tuple(b.name.vectorPathsOff, b.name.implementation);
    });
  }

  const std::string& native() const { return native_; }
  const std::vector<std::string>& platforms() const { return platforms_; }
  const RunSetting& settingOf(const std::string& platform) const { return settings_.at(platform); }

  std::vector<const RunPair*> runsOf(const std::string& platform) const {
    std::vector<const RunPair*> runs;
    for (const RunPair& pair : pairs_) {
      if (pair.name.platform == platform) runs.push_back(&pair);
    }
    return runs;
  }

  const RunPair* find(const MatrixRun& name) const {
    for (const RunPair& pair : pairs_) {
      if (pair.name == name) return &pair;
    }
    return nullptr;
  }

 private:
  // Finds the pair of this identity or adds an empty one, so a twin-pairs run and a sweep of the
  // same identity meet in one pair whatever order they are read in.
  RunPair& pairOf(const MatrixRun& name) {
    for (RunPair& pair : pairs_) {
      if (pair.name == name) return pair;
    }
    pairs_.push_back(RunPair{name});
    return pairs_.back();
  }

  std::string native_;
  std::vector<std::string> platforms_;
  std::map<std::string, RunSetting> settings_;
  std::vector<RunPair> pairs_;
};

MatrixComparison compared(const RunPair& thisRun, const RunPair& storedRun,
                          const EachComparison& eachComparison) {
  MatrixComparison comparison{thisRun.name, storedRun.name, std::nullopt, std::nullopt};
  for (const RunKind kind : {RunKind::TwinPairs, RunKind::Sweep}) {
    // A kind that either side lacks leaves its cell unset, which later counts as no difference.
    if (thisRun.of(kind) == nullptr || storedRun.of(kind) == nullptr) continue;
    (kind == RunKind::Sweep ? comparison.sweep : comparison.twinPairs) =
        cellOf(thisRun, storedRun, kind, eachComparison);
  }
  return comparison;
}

// The sides are not interchangeable: thisRun must be the run that was compared and storedRun its
// reference, as tabulate passed them. Null if that comparison was not made.
const MatrixComparison* findComparison(const Matrix& matrix, const MatrixRun& thisRun,
                                       const MatrixRun& storedRun) {
  for (const MatrixPlatform& platform : matrix.platforms) {
    for (const MatrixComparison& c : platform.comparisons) {
      if (c.thisRun == thisRun && c.storedRun == storedRun) return &c;
    }
  }
  return nullptr;
}

// Judges a run with the vector paths off by how many cases differ from the native reference,
// against how many differ with the paths on. It compares nothing itself, so the comparisons it
// looks for must be in the matrix by now.
VectorPathsVerdict verdictOn(const Matrix& matrix, const RunPair& off) {
  VectorPathsVerdict verdict;
  verdict.run = off.name;
  verdict.asked = off.asked();
  verdict.reference = MatrixRun{matrix.nativePlatform, off.name.implementation, false};
  // Nothing asked for means that turning the paths off had no effect to judge. tabulate makes no
  // comparison with the reference for such a run either, so this has to be settled before one is
  // looked for.
  if (verdict.asked.empty()) {
    verdict.finding = off.name.implementation == SdlImplementation::Sdl2Based
                          ? VectorPathsFinding::NoSwitch
                          : VectorPathsFinding::NoVectorBlitter;
    return verdict;
  }
  const bool native = off.name.platform == matrix.nativePlatform;
  const MatrixRun on{off.name.platform, off.name.implementation, false};
  const MatrixComparison* without = findComparison(matrix, off.name, verdict.reference);
  // On the native platform the run with the paths on is the reference itself, and there is no
  // comparison of it with itself to find. The one count without the paths then decides alone.
  const MatrixComparison* with = native ? nullptr : findComparison(matrix, on, verdict.reference);
  if (without == nullptr || (!native && with == nullptr)) {
    verdict.finding = VectorPathsFinding::Uncompared;
    return verdict;
  }
  const int offCount = without->differingCases();
  verdict.differingWithout = offCount;
  if (native) {
    verdict.finding =
        offCount == 0 ? VectorPathsFinding::NothingChanges : VectorPathsFinding::SomeChange;
    return verdict;
  }
  const int onCount = with->differingCases();
  verdict.differingWith = onCount;
  // With the counts given as on and off: 0 and 0 is EqualEitherWay, 0 and 3 DiffersOnlyOff, 10 and
  // 0 RemovesAll, 10 and 4 RemovesSome, and 10 and 10 or 10 and 12 RemovesNone. Only the totals
  // are weighed, not which cases they are.
  if (onCount == 0) {
    verdict.finding =
        offCount == 0 ? VectorPathsFinding::EqualEitherWay : VectorPathsFinding::DiffersOnlyOff;
  } else if (offCount == 0) {
    verdict.finding = VectorPathsFinding::RemovesAll;
  } else if (offCount < onCount) {
    verdict.finding = VectorPathsFinding::RemovesSome;
  } else {
    verdict.finding = VectorPathsFinding::RemovesNone;
  }
  return verdict;
}

}  // namespace

// Adds up each kind of difference apart from Equal, so a kind added to CaseDifference is counted
// here without a change.
int MatrixCell::differingCases() const {
  int n = 0;
  for (std::size_t i = 0; i < kCaseDifferences; ++i) {
    if (static_cast<CaseDifference>(i) != CaseDifference::Equal) n += cases[i];
  }
  return n;
}

// A cell that is not set counts as equal, so a comparison for which neither kind could be made is
// equal too.
bool MatrixComparison::equal() const {
  return (!twinPairs || twinPairs->equal()) && (!sweep || sweep->equal());
}

int MatrixComparison::differingCases() const {
  return (twinPairs ? twinPairs->differingCases() : 0) + (sweep ? sweep->differingCases() : 0);
}

bool Matrix::hasComparisons() const {
  return std::any_of(platforms.begin(), platforms.end(),
                     [](const MatrixPlatform& p) { return !p.comparisons.empty(); });
}

Matrix tabulate(const std::string& directory, const std::vector<StoredRun>& stored,
                const EachComparison& eachComparison) {
  const MatrixRuns runs(directory, stored);
  Matrix matrix;
  matrix.nativePlatform = runs.native();
  for (const std::string& platform : runs.platforms()) {
    const RunSetting& setting = runs.settingOf(platform);
    MatrixPlatform row{platform, setting.ran, setting.emulator, {}};
    for (const RunPair* run : runs.runsOf(platform)) {
      // Null if the native platform has no run of this implementation with the vector paths on;
      // the run then goes without this comparison.
      const RunPair* reference =
          runs.find(MatrixRun{runs.native(), run->name.implementation, false});
      // With the vector paths off, only where SDL asked for them: elsewhere
      // nothing was turned off.
      const bool compareWithReference =
          reference != nullptr && reference != run &&
          (run->name.vectorPathsOff ? !run->asked().empty() : platform != runs.native());
      if (compareWithReference)
        row.comparisons.push_back(compared(*run, *reference, eachComparison));
      // The second comparison stays within one platform and sets the SDL2-based run against the
      // classic one, on the native platform too. A native machine with just these two runs
      // therefore gets one comparison, this one.
      if (run->name.implementation == SdlImplementation::Sdl2Based && !run->name.vectorPathsOff) {
        if (const RunPair* classic =
                runs.find(MatrixRun{platform, SdlImplementation::Classic, false})) {
          row.comparisons.push_back(compared(*run, *classic, eachComparison));
        }
      }
    }
    matrix.platforms.push_back(std::move(row));
    // The first emulated platform in the matrix's order supplies the emulator and version for the
    // whole matrix; later ones do not replace it.
    if (setting.ran == RunWay::Emulated && !matrix.emulation) {
      matrix.emulation = Emulation{setting.emulator, setting.emulatorVersion};
    }
  }
  // A second pass, because a platform's row enters the matrix only after its last run, and
  // verdictOn searches those rows.
  for (const std::string& platform : runs.platforms()) {
    for (const RunPair* run : runs.runsOf(platform)) {
      if (run->name.vectorPathsOff) matrix.verdicts.push_back(verdictOn(matrix, *run));
    }
  }
  return matrix;
}

// Any differing comparison gives 1, including SDL2-based against classic and those with the vector
// paths off. The verdicts have no say, and a matrix without comparisons gives 0.
int exitStatusFor(const Matrix& matrix) {
  for (const MatrixPlatform& platform : matrix.platforms) {
    for (const MatrixComparison& c : platform.comparisons) {
      if (!c.equal()) return 1;
    }
  }
  return 0;
}

}  // namespace blendgrid
