// The matrix of the platforms, of small made-up stored runs written to a
// directory by the reports' own JSON writer and read back as the program
// reads them: which comparisons it makes, what it counts, what it says of
// each run with the vector paths off, the text and the JSON it prints, and
// the directories it refuses.
#include "runs/matrix.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "present/matrix_json.h"
#include "present/matrix_text.h"
#include "runs/report_json.h"
#include "runs/run_directory.h"
#include "scratch_directory.h"
#include "synthetic_sweep.h"

namespace blendgrid {
namespace {

using testing::ScratchDirectory;
using testing::writeText;

constexpr SdlImplementation kClassic = SdlImplementation::Classic;
constexpr SdlImplementation kSdl2Based = SdlImplementation::Sdl2Based;

// How a platform ran, as its runs say.
struct Ran {
  // The defaults describe a native run, for which the emulator and its version stay empty, so that
  // `Ran{}` is enough for this machine.
  RunWay way = RunWay::Natively;
  std::string emulator, version;
};
const Ran kNatively{};
const Ran kThroughItsLoader{RunWay::ThroughItsLoader, "", ""};
// The default version is quoted word for word in the text's closing paragraph and in the JSON's
// "emulation" that the tests expect, so changing it here means changing it there.
Ran emulatedBy(const std::string& emulator, const std::string& version = "7.2.22 (Debian)") {
  return Ran{RunWay::Emulated, emulator, version};
}

// A made-up run: every case equal to every other made-up run's, but for
// those planted with a difference of the kind given.
struct MadeUpRun {
  // The tests fill this struct by position, as in {kind, platform, implementation, ran, paths off,
  // asked, planted}, so a field added or moved shifts the meaning of each of those lists.
  RunKind kind = RunKind::TwinPairs;
  std::string platform;
  SdlImplementation implementation = kClassic;
  Ran ran;
  bool vectorPathsOff = false;
  std::vector<std::string> asked;
  // The index is a twin pair's place in kTwinPairs for a twin report, and a case's place in the
  // report's cases for a sweep. Both are reached with at(), so an index past the end throws
  // instead of writing outside.
  std::vector<std::pair<std::size_t, CaseDifference>> planted;  // case, kind
};

// Both kinds of report take their libraries and run setting from here, so the twin report and the
// sweep of one made-up run carry the same identity and differ in kind alone.
LibraryVersions librariesOf(const MadeUpRun& made) {
  LibraryVersions libraries;
  libraries.sdlLinked = made.implementation == kClassic ? "1.2.15" : "1.2.60";
  libraries.implementation = made.implementation;
  libraries.sdlGfxBuilt = "2.0.25";
  RunSetting setting;
  setting.platform = made.platform;
  setting.ran = made.ran.way;
  setting.emulator = made.ran.emulator;
  setting.emulatorVersion = made.ran.version;
  // The functions asked are stored whether the paths are off or not. What the matrix says of a run
  // with the paths off depends on this list: an empty one means that there was nothing to switch.
  setting.vectorPaths = VectorPaths{made.vectorPathsOff, made.asked};
  libraries.run = setting;
  return libraries;
}

// Changes one checksum and leaves the others as they were, so the case is counted under the kind
// given. The value is the same 1 for every run, so two runs planted alike at the same case are
// equal there: this is how i386's SDL2-based runs equal amd64's while both differ from the classic
// ones.
void plant(Checksums& checksums, CaseDifference kind) {
  if (kind == CaseDifference::Cell) checksums.cell = 1;
  if (kind == CaseDifference::Stored) checksums.stored = 1;
  if (kind == CaseDifference::ReadBack) checksums.readBack = 1;
}

// Builds the pairs from the program's own table and leaves every checksum at its initial value, so
// that two such reports are equal until something is planted.
TwinReport twinReportOf(const MadeUpRun& made) {
  TwinReport report{librariesOf(made), {}};
  for (std::size_t i = 0; i < kTwinPairs.size(); ++i) {
    PairReport pair{};
    pair.rgba = kCells[kTwinPairs[i].rgba];
    pair.abgr = kCells[kTwinPairs[i].abgr];
    // Each pair gets one ideal check for each sample point, in the table's order, with the
    // backdrop's name filled in and the rest left at its initial value.
    for (const SamplePoint& point : kSamplePoints) {
      IdealCheck check{};
      check.backdropName = point.backdropName;
      pair.ideal.push_back(check);
    }
    report.pairs.push_back(pair);
  }
  // The difference goes into the pair's RGBA half alone. A pair is counted as one case, so
  // planting 7 of the 8 pairs gives "1 equal, 7 stored".
  for (const auto& [index, kind] : made.planted) plant(report.pairs.at(index).rgbaChecksums, kind);
  return report;
}

// The sweep of one destination, 4096 cases.
SweepReport sweepOf(const MadeUpRun& made) {
  SweepReport report = testing::identicalReport();
  report.libraries = librariesOf(made);
  // The sweep's counts in the tests rest on this cut: 4096 less the cases planted are equal. An
  // index planted in a sweep has to stay below 4096; the highest used here is 4002.
  report.destinations.resize(1);
  for (const auto& [index, kind] : made.planted) plant(report.cases.at(index).checksums, kind);
  return report;
}

// The kind alone picks the report that is built; the planted indices are then read as places in
// that report.
std::string jsonOf(const MadeUpRun& made) {
  return made.kind == RunKind::Sweep ? jsonText(sweepOf(made)) : jsonText(twinReportOf(made));
}

// Each run in a file of its own in a fresh directory, named by its place
// alone: the matrix knows a run by what it holds.
class RunDirectory {
 public:
  void add(const MadeUpRun& made) { addText(jsonOf(made)); }
  void addText(const std::string& text) {
    // The count goes up before it is used, so the first file is run-1.json and the second
    // run-2.json. The tests of refusals name files by these numbers, which follow the order of the
    // calls to add and addText.
    writeText(dir_ / ("run-" + std::to_string(++count_) + ".json"), text);
  }
  std::string path() const { return dir_.path().string(); }
  // Reads the directory anew at each call, so files added or rewritten between two calls are seen
  // by the second. Reading and comparing happen in one go here; a test that needs to change a file
  // between the two has to call them itself.
  Matrix matrix() const { return tabulate(path(), readStoredRunsIn(path())); }

 private:
  ScratchDirectory dir_;
  int count_ = 0;
};

// Both kinds of a run, with the differences planted in each.
void addBoth(RunDirectory& dir, MadeUpRun made,
             const std::vector<std::pair<std::size_t, CaseDifference>>& twins,
             const std::vector<std::pair<std::size_t, CaseDifference>>& sweep) {
  // The run is taken by value, so its kind and planted cases can be overwritten for each of the
  // two files without touching the caller's. Whatever kind and planted cases the caller set are
  // therefore ignored.
  made.kind = RunKind::TwinPairs;
  made.planted = twins;
  dir.add(made);
  made.kind = RunKind::Sweep;
  made.planted = sweep;
  dir.add(made);
}

// Gives consecutive cases of one kind: planted(2, K::ReadBack, 100) plants cases 100 and 101, and
// a count of 0 plants nothing.
std::vector<std::pair<std::size_t, CaseDifference>> planted(std::size_t count, CaseDifference kind,
                                                            std::size_t from = 0) {
  std::vector<std::pair<std::size_t, CaseDifference>> cases;
  for (std::size_t i = 0; i < count; ++i) cases.emplace_back(from + i, kind);
  return cases;
}

const std::vector<std::string> kMmxSse = {"SDL_HasMMX", "SDL_HasSSE"};

// Three platforms as make compare meets them: this machine with both
// implementations, i386 through its loader, s390x emulated with the classic
// SDL alone. The SDL2-based runs differ from the classic ones; i386's
// SDL2-based sweep has one case that amd64's has not.
void addThreePlatforms(RunDirectory& dir) {
  using K = CaseDifference;
  // The read-back cases 100 and 101 lie clear of the stored cases 0 to 4, so none is planted
  // twice. Seven cases differ in all, which leaves 4089 of the 4096 equal.
  const auto sdl2Sweep = [](std::vector<std::pair<std::size_t, CaseDifference>> cases) {
    auto readBack = planted(2, K::ReadBack, 100);
    cases.insert(cases.end(), readBack.begin(), readBack.end());
    return cases;
  };
  // The run that the others are measured against: native, classic, vector paths on, nothing
  // planted.
  addBoth(dir, {RunKind::TwinPairs, "amd64", kClassic, kNatively, false, {}, {}}, {}, {});
  addBoth(dir, {RunKind::TwinPairs, "amd64", kSdl2Based, kNatively, false, {}, {}},
          planted(7, K::Stored), sdl2Sweep(planted(5, K::Stored)));
  addBoth(dir, {RunKind::TwinPairs, "amd64", kClassic, kNatively, true, kMmxSse, {}}, {}, {});
  // A twin report without a sweep, and with nothing asked. It makes no row in the matrix, but it
  // does get a verdict.
  dir.add({RunKind::TwinPairs, "amd64", kSdl2Based, kNatively, true, {}, planted(7, K::Stored)});

  addBoth(dir, {RunKind::TwinPairs, "i386", kClassic, kThroughItsLoader, false, {}, {}}, {}, {});
  addBoth(dir, {RunKind::TwinPairs, "i386", kSdl2Based, kThroughItsLoader, false, {}, {}},
          planted(7, K::Stored), sdl2Sweep(planted(5, K::Stored)));
  addBoth(dir, {RunKind::TwinPairs, "i386", kClassic, kThroughItsLoader, true, kMmxSse, {}}, {},
          {});
  // Alike amd64's run of this sort in what it asked and in implementation, so the two share one
  // verdict that names both platforms.
  dir.add(
      {RunKind::TwinPairs, "i386", kSdl2Based, kThroughItsLoader, true, {}, planted(7, K::Stored)});

  const Ran qemu = emulatedBy("qemu-s390x-static");
  // Cases 4000 to 4002 get another cell in the sweep, while the twin pairs stay equal: 8 equal,
  // and 4093 equal with 3 cell.
  addBoth(dir, {RunKind::TwinPairs, "s390x", kClassic, qemu, false, {}, {}}, {},
          planted(3, K::Cell, 4000));
  dir.add({RunKind::TwinPairs, "s390x", kClassic, qemu, true, {}, {}});
}

// Puts a comparison on one line, with both runs' labels and platforms and both cells, so that a
// failed expectation shows which runs were paired and not just a wrong count.
std::string described(const MatrixComparison& c) {
  return matrixRunLabel(c.thisRun) + " on " + c.thisRun.platform + " vs " + c.storedRun.platform +
         " " + matrixRunLabel(c.storedRun) + ": " + cellText(c.twinPairs) + " | " +
         cellText(c.sweep);
}

TEST(MatrixTest, EachPlatformIsComparedWithItselfAndThisMachine) {
  RunDirectory dir;
  addThreePlatforms(dir);
  const Matrix matrix = dir.matrix();
  EXPECT_EQ(matrix.nativePlatform, "amd64");
  std::map<std::string, std::vector<std::string>> comparisons;
  // The order is kept apart from the map, which sorts its keys and would hide the order in which
  // the matrix lists the platforms.
  std::vector<std::string> order;
  for (const MatrixPlatform& platform : matrix.platforms) {
    order.push_back(platform.platform);
    for (const MatrixComparison& c : platform.comparisons) {
      comparisons[platform.platform].push_back(described(c));
    }
  }
  // This machine first, then the table's order.
  EXPECT_EQ(order, (std::vector<std::string>{"amd64", "i386", "s390x"}));
  // The SDL2-based run is held against the classic one of the same machine, and so is the classic
  // run with its paths off. The SDL2-based run with its paths off has no row, since it asked for
  // nothing.
  EXPECT_EQ(comparisons["amd64"],
            (std::vector<std::string>{
                "SDL2-based on amd64 vs amd64 classic: 1 equal, 7 stored | 4089 equal, 5 stored, "
                "2 read-back",
                "classic, SIMD off on amd64 vs amd64 classic: 8 equal | 4096 equal"}));
  // A platform other than this machine is compared with amd64 for each implementation, then its
  // SDL2-based run with its own classic one. Its run with the paths off is also held against
  // amd64's classic run and not against its own, which lets the verdict say whether the paths
  // account for a difference from this machine.
  EXPECT_EQ(comparisons["i386"],
            (std::vector<std::string>{
                "classic on i386 vs amd64 classic: 8 equal | 4096 equal",
                "SDL2-based on i386 vs amd64 SDL2-based: 8 equal | 4096 equal",
                "SDL2-based on i386 vs i386 classic: 1 equal, 7 stored | 4089 equal, 5 stored, 2 "
                "read-back",
                "classic, SIMD off on i386 vs amd64 classic: 8 equal | 4096 equal"}));
  // Its run with the vector paths off asked nothing, and is not compared.
  EXPECT_EQ(comparisons["s390x"],
            (std::vector<std::string>{"classic on s390x vs amd64 classic: 8 equal | 4093 equal, "
                                      "3 cell"}));
  // The status is 1 as soon as there are differing cases, even the expected ones between the two
  // implementations.
  EXPECT_EQ(exitStatusFor(matrix), 1);
}

TEST(MatrixTest, TheTextIsMakeComparesMatrix) {
  RunDirectory dir;
  addThreePlatforms(dir);
  // Compared as a whole, so column widths, blank lines and line breaks count too. Five runs with
  // the paths off, by platform and implementation, make four entries in the list, because amd64's
  // and i386's SDL2-based ones are told together.
  EXPECT_EQ(toText(dir.matrix()),
            R"(=== the platforms compared, case by case ===
Each row: a run compared case by case with another's stored run (blendgrid-report
--against): the cases equal, and those that differ by what differs first:
SDL_gfx's cell, the composite's stored pixels, or its read-back alone; or a case
only in one of the runs. "SIMD off": the same run with the SDL's SDL_HasMMX,
SDL_HasSSE, SDL_HasAltiVec and the like answering "no", so that it blits with
plain C, where SDL asks them. The sweep's cases are its per-pixel cases and
those of every blit family, where both runs hold them.

                                      twin pairs         sweep
amd64, natively
  SDL2-based vs amd64 classic         1 equal, 7 stored  4089 equal, 5 stored, 2 read-back
  classic, SIMD off vs amd64 classic  8 equal            4096 equal
i386, natively, through its own dynamic loader
  classic vs amd64 classic            8 equal            4096 equal
  SDL2-based vs amd64 SDL2-based      8 equal            4096 equal
  SDL2-based vs i386 classic          1 equal, 7 stored  4089 equal, 5 stored, 2 read-back
  classic, SIMD off vs amd64 classic  8 equal            4096 equal
s390x, emulated (qemu-s390x-static)
  classic vs amd64 classic            8 equal            4093 equal, 3 cell

The vector paths turned off (SDL_Has... answering "no"), run by run:
- classic on amd64: asked SDL_HasMMX, SDL_HasSSE; with them off nothing
  changes: its MMX/SSE paths give the plain C code's pixels
- SDL2-based on amd64, i386: asked none of them, so there is no switch: the
  SDL2-based SDL 1.2 picks its blitters by SDL 2's own CPU checks, which a
  preloaded library does not reach
- classic on i386: asked SDL_HasMMX, SDL_HasSSE; with or without them it
  equals amd64 classic
- classic on s390x: asked none of them: it has no vector blitter to turn off
  there

The emulated platforms ran under qemu's user emulation (7.2.22 (Debian)): a
difference found only there may come from qemu's emulation of the machine,
its vector unit above all, as much as from the library's code. Only that
machine itself can tell them apart.
)");
}

TEST(MatrixTest, TheJsonHoldsEveryRowAndVerdict) {
  RunDirectory dir;
  addThreePlatforms(dir);
  // Parsed back before it is checked, so the test depends on the document's keys and values and
  // not on its layout.
  const nlohmann::json document = nlohmann::json::parse(jsonText(dir.matrix()));
  EXPECT_EQ(document.at("this_machine"), "amd64");
  EXPECT_EQ(document.at("equal"), false);
  const nlohmann::json& i386 = document.at("platforms").at(1);
  EXPECT_EQ(i386.at("platform"), "i386");
  EXPECT_EQ(i386.at("ran"), "through its loader");
  // A run that was not emulated has null here, not an empty string, though the made-up run holds
  // its emulator as an empty one.
  EXPECT_EQ(i386.at("emulator"), nullptr);
  // The third of i386's rows, its SDL2-based run against its own classic one. The indices in this
  // test follow the order that the text prints.
  const nlohmann::json& sdl2 = i386.at("comparisons").at(2);
  EXPECT_EQ(sdl2.at("this"), (nlohmann::json{{"platform", "i386"},
                                             {"implementation", "SDL2-based"},
                                             {"vector_paths_off", false}}));
  EXPECT_EQ(sdl2.at("stored").at("implementation"), "classic");
  // All six counts are written, the zeros too, whereas the text's cells leave out the kinds that
  // have no case.
  EXPECT_EQ(sdl2.at("twin_pairs").at("cases"), (nlohmann::json{{"equal", 1},
                                                               {"cell", 0},
                                                               {"stored", 7},
                                                               {"read-back", 0},
                                                               {"only in this run", 0},
                                                               {"only in stored run", 0}}));
  EXPECT_EQ(sdl2.at("sweep").at("cases").at("read-back"), 2);
  EXPECT_EQ(sdl2.at("equal"), false);
  const nlohmann::json& s390x = document.at("platforms").at(2);
  EXPECT_EQ(s390x.at("emulator"), "qemu-s390x-static");
  EXPECT_EQ(
      document.at("platforms").at(0).at("comparisons").at(1).at("sweep").at("cases").at("equal"),
      4096);

  const nlohmann::json& verdicts = document.at("vector_paths");
  ASSERT_EQ(verdicts.size(), 4u);
  EXPECT_EQ(verdicts[1].at("implementation"), "SDL2-based");
  EXPECT_EQ(verdicts[1].at("platforms"), (nlohmann::json{"amd64", "i386"}));
  // Nothing was asked, so there was no switch to judge and no run to name as compared with.
  EXPECT_EQ(verdicts[1].at("compared_with"), nullptr);
  const nlohmann::json& i386Classic = verdicts[2];
  EXPECT_EQ(i386Classic.at("asked"), (nlohmann::json{"SDL_HasMMX", "SDL_HasSSE"}));
  EXPECT_EQ(i386Classic.at("compared_with").at("platform"), "amd64");
  // A list, since one verdict can cover several platforms; this one covers i386 alone. Both counts
  // are 0, which is what "with or without them it equals" says in words.
  EXPECT_EQ(i386Classic.at("runs"), (nlohmann::json{{{"platform", "i386"},
                                                     {"differing_with_them", 0},
                                                     {"differing_without_them", 0}}}));
  EXPECT_EQ(i386Classic.at("verdict"),
            "asked SDL_HasMMX, SDL_HasSSE; with or without them it equals amd64 classic");
  // On this machine the run with the paths on is itself the one compared with, so there is no
  // count of its differences: null, and not 0.
  EXPECT_EQ(verdicts[0].at("runs").at(0).at("differing_with_them"), nullptr);
  EXPECT_EQ(document.at("emulation").at("version"), "7.2.22 (Debian)");
  // rfind with position 0 finds the text only at the very start, so this checks how the note
  // begins and leaves the rest of it open.
  EXPECT_EQ(
      document.at("emulation")
          .at("note")
          .get<std::string>()
          .rfind("The emulated platforms ran under qemu's user emulation (7.2.22 (Debian)): ", 0),
      0u);
}

// What is said of a run with the vector paths off, by what SDL asked and
// by how many cases of its runs with them on and off differ from this
// machine's.
struct VerdictCase {
  const char* what;
  std::string platform;  // "amd64" is this machine
  SdlImplementation implementation;
  std::vector<std::string> asked;
  // Numbers of twin pairs planted as Stored from the first pair on, so neither may exceed 8. The
  // first is not used for "amd64", whose run with the paths on is the one compared with.
  std::size_t differingOn, differingOff;
  const char* said;
};

TEST(MatrixTest, EachVerdictIsWordedAsItWasFound) {
  const std::vector<std::string> altiVec = {"SDL_HasAltiVec"};
  // The counts are chosen so that each wording is reached. For "some go", pairs 0 to 5 differ with
  // the paths on and pairs 0 and 1 with them off: 6 less 2 is the 4 removed, and 2 stay. A list of
  // one function and a count of one case also try the singular forms, "it" and "1 case changes".
  const std::vector<VerdictCase> cases = {
      {"this machine, nothing changes", "amd64", kClassic, kMmxSse, 0, 0,
       "asked SDL_HasMMX, SDL_HasSSE; with them off nothing changes: its MMX/SSE paths give the "
       "plain C code's pixels"},
      {"this machine, some change", "amd64", kClassic, kMmxSse, 0, 5,
       "asked SDL_HasMMX, SDL_HasSSE; with them off 5 cases change: its MMX/SSE paths differ "
       "from the plain C code"},
      {"this machine, one function, one change", "amd64", kClassic, altiVec, 0, 1,
       "asked SDL_HasAltiVec; with it off 1 case changes: its AltiVec path differs from the "
       "plain C code"},
      {"equal either way", "i386", kClassic, kMmxSse, 0, 0,
       "asked SDL_HasMMX, SDL_HasSSE; with or without them it equals amd64 classic"},
      {"equal only with them", "i386", kClassic, kMmxSse, 0, 3,
       "asked SDL_HasMMX, SDL_HasSSE; with them it equals amd64 classic, and with them off 3 "
       "cases differ from it"},
      {"every difference goes", "ppc64el", kClassic, altiVec, 6, 0,
       "asked SDL_HasAltiVec; turning it off removes all 6 of its differences from amd64 "
       "classic: ppc64el's AltiVec path makes them"},
      {"some go", "ppc64el", kClassic, altiVec, 6, 2,
       "asked SDL_HasAltiVec; turning it off removes 4 of its 6 differences from amd64 classic, "
       "and 2 stay"},
      {"none go", "ppc64el", kClassic, altiVec, 6, 6,
       "asked SDL_HasAltiVec; turning it off removes none of its 6 differences from amd64 "
       "classic"},
      {"classic, asked none",
       "s390x",
       kClassic,
       {},
       2,
       0,
       "asked none of them: it has no vector blitter to turn off there"},
      {"SDL2-based, asked none",
       "s390x",
       kSdl2Based,
       {},
       2,
       0,
       "asked none of them, so there is no switch: the SDL2-based SDL 1.2 picks its blitters by "
       "SDL 2's own CPU checks, which a preloaded library does not reach"},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunDirectory dir;
    const Ran ran =
        c.platform == "amd64" ? kNatively : emulatedBy("qemu-" + c.platform + "-static");
    // The native run that the matrix needs in order to know this machine. It has the row's own
    // implementation, so that the other runs find a counterpart to be compared with.
    dir.add({RunKind::TwinPairs, "amd64", c.implementation, kNatively, false, {}, {}});
    // For amd64 this run would have the same identity as the one just added, and the matrix
    // refuses a directory with two of those.
    if (c.platform != "amd64") {
      dir.add({RunKind::TwinPairs,
               c.platform,
               c.implementation,
               ran,
               false,
               {},
               planted(c.differingOn, CaseDifference::Stored)});
    }
    dir.add({RunKind::TwinPairs, c.platform, c.implementation, ran, true, c.asked,
             planted(c.differingOff, CaseDifference::Stored)});
    const Matrix matrix = dir.matrix();
    // One run has its paths off, so there is one verdict. The assertion stops the test before the
    // first element of an empty list is read.
    ASSERT_EQ(matrix.verdicts.size(), 1u);
    EXPECT_EQ(verdictText(matrix.verdicts[0]), c.said);
  }
}

// A run of the sweep with the vector paths off is there only where SDL
// asked for them; its twin report is compared where there is no sweep, and
// the cell shows that none was compared.
TEST(MatrixTest, ARunWithoutASweepIsComparedByItsTwinReport) {
  RunDirectory dir;
  addBoth(dir, {RunKind::TwinPairs, "amd64", kClassic, kNatively, false, {}, {}}, {}, {});
  dir.add({RunKind::TwinPairs, "amd64", kClassic, kNatively, true, kMmxSse, {}});
  const Matrix matrix = dir.matrix();
  // The single row is the run with the paths off against the same machine's run with them on; the
  // latter has nothing else to be compared with.
  ASSERT_EQ(matrix.platforms.at(0).comparisons.size(), 1u);
  const MatrixComparison& c = matrix.platforms[0].comparisons[0];
  EXPECT_EQ(cellText(c.twinPairs), "8 equal");
  // A dash says that no sweep was compared, which is not the same as a sweep with no equal case.
  // It does not count as a difference, so the status below is 0.
  EXPECT_EQ(cellText(c.sweep), "-");
  EXPECT_EQ(exitStatusFor(matrix), 0);
}

// A single run is a valid directory and not an error: the table gives way to one line, no verdicts
// follow, and the status is that of runs that agree.
TEST(MatrixTest, OneRunAloneHasNothingToCompare) {
  RunDirectory dir;
  dir.add({RunKind::TwinPairs, "amd64", kClassic, kNatively, false, {}, {}});
  EXPECT_EQ(toText(dir.matrix()),
            "=== the platforms compared, case by case ===\n"
            "(one run only: nothing to compare it with)\n");
  EXPECT_EQ(exitStatusFor(dir.matrix()), 0);
}

// What the matrix refuses, each in one line that names what is wrong.
TEST(MatrixTest, ADirectoryThatMakesNoMatrixIsRefused) {
  const MadeUpRun amd64{RunKind::TwinPairs, "amd64", kClassic, kNatively, false, {}, {}};
  MadeUpRun i386 = amd64;
  i386.platform = "i386";
  i386.ran = kThroughItsLoader;
  // Takes "run" out of a document that is otherwise as the writer made it, either with its key or
  // by leaving the key with null. Both forms have to be refused with the same message.
  // ordered_json keeps the keys in the order in which they were written.
  const auto withoutRun = [](const MadeUpRun& made, bool keyToo) {
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(jsonOf(made));
    if (keyToo) {
      document.erase("run");
    } else {
      document["run"] = nullptr;
    }
    return document.dump();
  };
  struct Refused {
    const char* what;
    // Written in this order as run-1.json, run-2.json and so on, which is where the file named in
    // the expected message comes from.
    std::vector<std::string> documents;
    std::string said;  // after the directory's path
  };
  MadeUpRun i386Natively = i386;
  i386Natively.ran = kNatively;
  MadeUpRun i386Emulated = i386;
  i386Emulated.ran = emulatedBy("qemu-i386-static");
  // Of the other kind than i386's twin report, so the two are not taken for one identity twice.
  // What clashes is how i386 ran: through its loader in one file, emulated in the other.
  MadeUpRun i386Sweep = i386Emulated;
  i386Sweep.kind = RunKind::Sweep;
  // Some messages name a file and others the directory as a whole, so what follows the path begins
  // with "/run-N.json: " or with ": ". The case of i386 alone also shows that a run through its
  // loader does not count as native.
  const std::vector<Refused> cases = {
      {"a run stored before runs said where they ran",
       {jsonOf(amd64), withoutRun(i386, true)},
       "/run-2.json: has no \"run\", which says on which platform and how it ran"},
      {"a run that says null of it",
       {jsonOf(amd64), withoutRun(i386, false)},
       "/run-2.json: has no \"run\", which says on which platform and how it ran"},
      {"two runs of one identity",
       {jsonOf(amd64), jsonOf(i386), jsonOf(amd64)},
       "/run-3.json: is the twin pairs of amd64 classic, as "},
      {"no native platform", {jsonOf(i386)}, ": holds no run that ran natively"},
      {"two native platforms",
       {jsonOf(amd64), jsonOf(i386Natively)},
       ": holds runs of amd64 and of i386 that ran natively"},
      {"one platform run two ways",
       {jsonOf(amd64), jsonOf(i386), jsonOf(i386Sweep)},
       "/run-3.json: says that i386 ran emulated (qemu-i386-static), and "},
      {"a file that is no stored run",
       {jsonOf(amd64), "{\"schema\": 1, \"report\": \"x\"}"},
       "/run-2.json: report: \"twin pairs\" or \"sweep\" is wanted"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    RunDirectory dir;
    for (const std::string& document : c.documents) dir.addText(document);
    try {
      dir.matrix();
      // Reached only when nothing was thrown; without it a directory wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << "the matrix was made";
    } catch (const Error& e) {
      const std::string message = e.what();
      // The path differs from one scratch directory to the next, so the expected start is put
      // together here. What comes after it in the message is not checked.
      EXPECT_EQ(message.rfind(dir.path() + c.said, 0), 0u) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

// The matrix reads each run's cases again from its file when it compares
// it: a file that changed since the directory was read is refused as it
// is read then, and one that holds another run now, or the same with other
// cases, is told by what it holds now.
TEST(MatrixTest, ARunIsComparedAsItsFileHoldsItWhenCompared) {
  const MadeUpRun amd64{RunKind::TwinPairs, "amd64", kClassic, kNatively, false, {}, {}};
  MadeUpRun s390x = amd64;
  s390x.platform = "s390x";
  s390x.ran = emulatedBy("qemu-s390x-static");
  MadeUpRun arm64 = s390x;
  arm64.platform = "arm64";
  MadeUpRun differing = s390x;
  // Three of the eight pairs differ by their cell, so if the matrix goes by the file's present
  // content it counts 5 equal and 3 cell; by what was first written it would count 8 equal.
  differing.planted = planted(3, CaseDifference::Cell);
  struct Changed {
    const char* what;
    std::string now;
    std::string said;  // after the directory's path; empty: the matrix is made
  };
  const std::vector<Changed> cases = {
      {"another platform's run", jsonOf(arm64),
       "/run-2.json: holds another run than it did when the matrix read the directory: it "
       "changed meanwhile"},
      {"no stored run", "{\"schema\": 1, \"report\": \"x\"}",
       "/run-2.json: report: \"twin pairs\" or \"sweep\" is wanted"},
      {"the other kind", jsonText(sweepOf(s390x)), "/run-2.json: is a run of the sweep"},
      {"the same run with other cases", jsonOf(differing), ""},
  };
  for (const Changed& c : cases) {
    SCOPED_TRACE(c.what);
    RunDirectory dir;
    dir.add(amd64);
    dir.add(s390x);
    // The order matters: the directory is read while run-2.json still holds the s390x run, and the
    // file is overwritten before the runs are compared. RunDirectory's own matrix() would leave no
    // room between the two.
    const std::vector<StoredRun> stored = readStoredRunsIn(dir.path());
    writeText(dir.path() + "/run-2.json", c.now);
    try {
      const Matrix matrix = tabulate(dir.path(), stored);
      // Catches a matrix made where a refusal was expected; the two checks after it then look at
      // the counts of the case that is to succeed.
      EXPECT_EQ(c.said, "") << "the matrix was made";
      ASSERT_EQ(matrix.platforms.size(), 2u);
      EXPECT_EQ(cellText(matrix.platforms[1].comparisons.at(0).twinPairs), "5 equal, 3 cell");
    } catch (const Error& e) {
      const std::string message = e.what();
      // An empty expectation would let any message that begins with the directory's path pass the
      // check below, so a refusal of the case that is to succeed has to be caught here.
      EXPECT_NE(c.said, "") << message;
      EXPECT_EQ(message.rfind(dir.path() + c.said, 0), 0u) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

TEST(MatrixTest, TheDirectoryIsReadByContentButForTheMatrixJson) {
  RunDirectory dir;
  dir.add({RunKind::TwinPairs, "amd64", kClassic, kNatively, false, {}, {}});
  // The matrix's own JSON, which make compare keeps beside the runs, and a
  // file of another name, are passed over.
  writeText(dir.path() + "/" + kMatrixJsonName, jsonText(dir.matrix()));
  writeText(dir.path() + "/notes.txt", "mine");
  EXPECT_EQ(readStoredRunsIn(dir.path()).size(), 1u);

  ScratchDirectory empty;
  // A directory without runs is an error and not an empty list, unlike the directory with a single
  // run, which makes a matrix.
  EXPECT_THROW(readStoredRunsIn(empty.path().string()), Error);
  try {
    readStoredRunsIn(empty / "missing");
    ADD_FAILURE() << "a missing directory was read";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(empty / "missing" + ": cannot read the directory: ", 0),
              0u)
        << e.what();
  }
}

// The matrix's text breaks its verdicts as fold -s -w 78 did: after the last
// blank within 78 columns, and a word that ends at the 78th column goes to
// the next line unless the text ends with it.
TEST(MatrixTest, VerdictsAreFoldedAsFoldFoldsThem) {
  const std::string word77(77, 'a');
  // The blank is the 78th column, so it still ends the first line, and it is dropped there. The
  // rest starts the next line, indented by the 2 given.
  EXPECT_EQ(foldedAtBlanks(word77 + " b c", 78, 2), word77 + "\n  b c\n");
  const std::string word76(76, 'a');
  // Here "b" ends at the 78th column, but more text follows, so the break falls at the blank
  // before it, in column 77.
  EXPECT_EQ(foldedAtBlanks(word76 + " b c", 78, 2), word76 + "\n  b c\n");
  // The same 78 columns with nothing after them stay on one line.
  EXPECT_EQ(foldedAtBlanks(word76 + " b", 78, 2), word76 + " b\n");
  const std::string word80(80, 'a');
  // With no blank in the first 78 columns the word itself is cut there, and its last two letters
  // go on to the next line, with no indent since 0 is given.
  EXPECT_EQ(foldedAtBlanks(word80 + " b", 78, 0), std::string(78, 'a') + "\naa b\n");
}

}  // namespace
}  // namespace blendgrid
