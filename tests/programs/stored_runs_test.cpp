// blendgrid-report --against, run as a person runs it: a run against itself
// is equal, differences planted in a stored run show as their kind at their
// case, and the stored runs that ship are what the programs produce here, on
// whichever SDL implementation and machine the environment gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run_program.h"
#include "scratch_directory.h"

namespace blendgrid {
namespace {

using nlohmann::json;
using testing::environment;
using testing::ProgramResult;
using testing::reportProgram;
using testing::runProgram;
using testing::ScratchDirectory;

ProgramResult runReport(std::vector<std::string> args) {
  args.insert(args.begin(), reportProgram());
  return runProgram(args);
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The comparison's JSON, from a run that must have exited with status.
json comparisonOf(const std::vector<std::string>& args, int status) {
  const ProgramResult run = runReport(args);
  EXPECT_EQ(run.exitStatus, status) << run.err;
  EXPECT_EQ(run.err, "");
  return run.exitStatus == status ? json::parse(run.out) : json();
}

TEST(StoredRunTest, ATwinReportAgainstItselfIsEqual) {
  ScratchDirectory dir;
  const ProgramResult stored = runReport({"--json"});
  ASSERT_LE(stored.exitStatus, 1) << stored.err;
  writeFile(dir / "twin-pairs.json", stored.out);

  const ProgramResult text = runReport({"--against", dir / "twin-pairs.json"});
  EXPECT_EQ(text.exitStatus, 0) << text.out << text.err;
  EXPECT_NE(text.out.find("Every pair is equal in both runs."), std::string::npos) << text.out;

  // A file's name need not be UTF-8, and the JSON must still be written.
  writeFile(dir / "twin-pairs-\xff.json", stored.out);
  const json comparison = comparisonOf({"--json", "--against", dir / "twin-pairs-\xff.json"}, 0);
  EXPECT_EQ(comparison.at("comparison"), "twin pairs");
  EXPECT_EQ(comparison.at("differences"), json::array());
  EXPECT_EQ(comparison.at("summary").at("cases").at("equal"), 8);
  EXPECT_EQ(comparison.at("this").at("sdl"), comparison.at("stored").at("sdl"));
}

// One destination's sweep, stored with a difference of each kind planted at
// a case of its own, comes back as exactly those differences.
TEST(StoredRunTest, PlantedDifferencesShowAsTheirKindAtTheirCase) {
  const std::vector<std::string> sweep = {"--sweep", "--destination=RGB565", "--jobs=4",
                                          "--family=plain"};
  std::vector<std::string> args = sweep;
  args.push_back("--json");
  const ProgramResult stored = runReport(args);
  ASSERT_LE(stored.exitStatus, 1) << stored.err;
  json run = json::parse(stored.out);
  json& cases = run.at("cases");
  ASSERT_EQ(cases.size(), 4096u);

  struct Planted {
    std::size_t at;
    const char* kind;
  };
  // Each at a case index of the stored run as it came; the removal goes
  // last, so that it moves none of the others.
  const std::vector<Planted> planted = {{1500, "stored"},
                                        {2600, "read-back"},
                                        {700, "cell"},
                                        {3000, "only in stored run"},
                                        {4000, "only in this run"}};
  const auto flipped = [](const json& crc) {
    std::string text = crc.get<std::string>();
    text[0] = text[0] == '0' ? '1' : '0';
    return text;
  };
  json& storedPixels = cases[1500].at("checksums").at("stored");
  storedPixels = flipped(storedPixels);
  cases[1500].at("points")[0].at("value")[1] =
      255 - cases[1500].at("points")[0].at("value")[1].get<int>();
  json& readBack = cases[2600].at("checksums").at("read_back");
  readBack = flipped(readBack);
  json& cell = cases[700].at("checksums").at("cell");
  cell = flipped(cell);
  // A case of a destination that the stored run alone measured.
  json other = run.at("destinations")[0];
  other["name"] = "BGR565";
  other["source"] = "off-screen";
  other["masks"] = {
      {"r", "0x0000001f"}, {"g", "0x000007e0"}, {"b", "0x0000f800"}, {"a", "0x00000000"}};
  run.at("destinations").push_back(other);
  json added = cases[3000];
  added["destination"] = "BGR565";
  const json removed = cases[4000];
  cases.erase(4000);
  cases.push_back(added);

  ScratchDirectory dir;
  writeFile(dir / "planted.json", run.dump());
  args = sweep;
  args.insert(args.end(), {"--json", "--against", dir / "planted.json"});
  const json comparison = comparisonOf(args, 1);
  const json& differences = comparison.at("differences");
  ASSERT_EQ(differences.size(), planted.size()) << differences.dump(1);
  for (const Planted& p : planted) {
    const json& c = p.at == 4000 ? removed : p.at == 3000 ? added : run.at("cases")[p.at];
    bool found = false;
    for (const json& d : differences) {
      if (d.at("destination") == c.at("destination") && d.at("order") == c.at("order") &&
          d.at("colour") == c.at("colour") && d.at("alpha") == c.at("alpha")) {
        found = true;
        EXPECT_EQ(d.at("kind"), p.kind) << d.dump();
      }
    }
    EXPECT_TRUE(found) << p.kind << " is not among the differences";
  }
  // The stored pixel planted with a point value: both runs' values, and
  // their largest difference.
  for (const json& d : differences) {
    if (d.at("kind") != "stored") continue;
    const int mine = d.at("this").at("points")[0].at("value")[1];
    const int theirs = d.at("stored").at("points")[0].at("value")[1];
    EXPECT_EQ(mine, 255 - theirs);
    EXPECT_EQ(d.at("largest_difference").get<int>(), std::abs(mine - theirs));
  }
  const json& total = comparison.at("summary").at("cases");
  EXPECT_EQ(total.at("equal"), 4096 - 4);
  EXPECT_EQ(total.at("only in stored run"), 1);

  // The same run stored, and compared with --run, measures nothing and
  // finds exactly what the run itself found.
  writeFile(dir / "stored.json", stored.out);
  const json offline = comparisonOf(
      {"--sweep", "--json", "--run", dir / "stored.json", "--against", dir / "planted.json"}, 1);
  EXPECT_EQ(offline.at("differences"), comparison.at("differences"));
  EXPECT_EQ(offline.at("summary"), comparison.at("summary"));
  EXPECT_EQ(offline.at("this").at("file"), dir / "stored.json");
  EXPECT_EQ(offline.at("this").at("sdl"), comparison.at("this").at("sdl"));

  args = sweep;
  args.insert(args.end(), {"--against", dir / "planted.json"});
  const ProgramResult text = runReport(args);
  EXPECT_EQ(text.exitStatus, 1) << text.err;
  EXPECT_NE(text.out.find("BGR565"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("1 only in the stored run"), std::string::npos) << text.out;
}

// The blit families come back from a run's JSON as they were measured: a
// run compared with its own stored JSON is equal in every family case,
// those whose points follow another case's among them; a planted
// difference shows at its case alone; a family line taken away leaves its
// cases in this run alone; a stored run of schema 2, whose family cases
// hold no ideals, compares alike; and one of schema 1, which holds no
// families, compares by the per-pixel cases alone.
TEST(StoredRunTest, TheBlitFamiliesComeBackFromTheirJsonWithTheirDifferences) {
  // RGBA stands before the reference source, XRGB8888, in the cases'
  // order, and an RLE case of RGB565 follows XRGB8888's, which follows the
  // same blit without RLE.
  const std::vector<std::string> sweep = {"--sweep", "--destination=RGB565",
                                          "--family=colour-key,colour-key-rle,per-surface-rle",
                                          "--source=RGBA,RGB565,XRGB8888"};
  std::vector<std::string> args = sweep;
  args.push_back("--json");
  const ProgramResult stored = runReport(args);
  ASSERT_EQ(stored.exitStatus, 1) << stored.err;
  const json run = json::parse(stored.out);
  ASSERT_EQ(run.at("schema"), 3);
  std::size_t familyCases = 0;
  for (const json& line : run.at("family_cases")) {
    familyCases += line.at("stored").size();
    // Each entry of points has the ideals at its three points beside it.
    ASSERT_EQ(line.at("ideal").size(), line.at("points").size()) << line.dump();
    for (const json& ideals : line.at("ideal")) ASSERT_EQ(ideals.size(), 3u) << line.dump();
  }
  EXPECT_EQ(run.at("families").at("cases"), familyCases);
  // As made onto the screen and converted for it: a key, without RLE and
  // with it, from three sources, and surface alpha with RLE from two.
  EXPECT_EQ(familyCases, 2u * (2 * 3 * 4 + 2 * 4 * 256));

  ScratchDirectory dir;
  writeFile(dir / "stored.json", stored.out);
  std::vector<std::string> against = args;
  against.insert(against.end(), {"--against", dir / "stored.json"});
  const json equal = comparisonOf(against, 0);
  EXPECT_EQ(equal.at("families").at("cases").at("equal"), familyCases);
  EXPECT_EQ(equal.at("family_differences"), json::array());

  // One composite's checksum, and one line of cases taken away.
  json planted = run;
  json& line = planted.at("family_cases").at(5);
  line.at("stored").at(0) = "00000000";
  const json changed = {
      {"destination", line.at("destination")}, {"conversion", line.at("conversion")},
      {"family", line.at("family")},           {"source", line.at("source")},
      {"colour", line.at("colour")},           {"alpha", line.at("alphas").at(0)}};
  // A line that no other's points follow: a key, as made, from RGB565.
  json& lines = planted.at("family_cases");
  const auto keyed = std::find_if(lines.begin(), lines.end(), [](const json& l) {
    return l.at("family") == "colour-key" && l.at("source") == "RGB565";
  });
  ASSERT_NE(keyed, lines.end());
  const json gone = *keyed;
  lines.erase(keyed);
  writeFile(dir / "planted.json", planted.dump());
  against.back() = dir / "planted.json";
  const json comparison = comparisonOf(against, 1);
  const json& cases = comparison.at("families").at("cases");
  EXPECT_EQ(cases.at("stored"), 1);
  EXPECT_EQ(cases.at("only in this run"), gone.at("stored").size());
  EXPECT_EQ(cases.at("equal"), familyCases - 1 - gone.at("stored").size());
  const json& differences = comparison.at("family_differences");
  ASSERT_EQ(differences.size(), 1 + gone.at("stored").size());
  bool found = false;
  for (const json& d : differences) {
    if (d.at("kind") != "stored") continue;
    found = true;
    for (const auto& [key, value] : changed.items()) EXPECT_EQ(d.at(key), value) << key;
  }
  EXPECT_TRUE(found) << differences.dump(1);

  // Schema 2: the same run without the ideals of its family cases.
  json schema2 = run;
  schema2["schema"] = 2;
  for (json& l : schema2.at("family_cases")) l.erase("ideal");
  writeFile(dir / "schema-2.json", schema2.dump());
  against.back() = dir / "schema-2.json";
  const json schema2Comparison = comparisonOf(against, 0);
  EXPECT_EQ(schema2Comparison.at("families").at("cases").at("equal"), familyCases);
  EXPECT_EQ(schema2Comparison.at("summary").at("cases").at("equal"), run.at("cases").size());

  // Schema 1: the same run without its families.
  json old = run;
  old["schema"] = 1;
  old.erase("families");
  old.erase("family_cases");
  writeFile(dir / "schema-1.json", old.dump());
  against.back() = dir / "schema-1.json";
  const json oldComparison = comparisonOf(against, 0);
  EXPECT_EQ(oldComparison.at("families"), nullptr);
  EXPECT_EQ(oldComparison.at("summary").at("cases").at("equal"), run.at("cases").size());
  std::vector<std::string> textArgs = sweep;
  textArgs.insert(textArgs.end(), {"--against", dir / "schema-1.json"});
  const ProgramResult text = runReport(textArgs);
  EXPECT_EQ(text.exitStatus, 0) << text.err;
  EXPECT_NE(text.out.find("The blit families are not compared: the stored run holds none"),
            std::string::npos)
      << text.out;
}

// A stored run's family lines are checked whole: each fault is told in one
// line that names it, and the run exits 2.
TEST(StoredRunTest, AFamilyLineThatIsNotThisProgramsIsRefusedInOneLine) {
  const ProgramResult stored =
      runReport({"--sweep", "--json", "--destination=RGB565,ARGB8888",
                 "--family=colour-key-rle,per-surface", "--source=XRGB8888"});
  ASSERT_EQ(stored.exitStatus, 1) << stored.err;
  const json run = json::parse(stored.out);
  // The first line is of per-surface alpha from XRGB8888 onto the screen,
  // as made.
  ASSERT_EQ(run.at("family_cases").at(0).at("family"), "per-surface");
  ASSERT_EQ(run.at("family_cases").at(0).at("source"), "XRGB8888");
  struct Spoilt {
    const char* what;
    std::function<void(json&)> spoil;
    std::string said;
  };
  ScratchDirectory dir;
  for (const Spoilt& c : std::vector<Spoilt>{
           {"an unknown family", [](json& l) { l["family"] = "per-surfaces"; },
            "family_cases[0].family: one of this program's blit families is wanted"},
           {"an unknown source", [](json& l) { l["source"] = "xrgb8888"; },
            "family_cases[0].source: one of this program's source formats is wanted"},
           // The command line takes a hyphen for the space; a stored run is
           // this program's own JSON, and has its names alone.
           {"a conversion as the command line may spell it",
            [](json& l) { l["conversion"] = "display-format"; },
            "family_cases[0].conversion: one of this program's conversions is wanted"},
           {"a family without the source", [](json& l) { l["source"] = "RGBA"; },
            "family_cases[0].source: the family per-surface has no cases from RGBA"},
           {"a checksum short", [](json& l) { l.at("stored").erase(0); },
            "family_cases[0].stored: a checksum for each of the 256 alphas is wanted"},
           {"an alpha of none",
            [](json& l) {
              l["alphas"] = {255, 255};
            },
            "family_cases[0].alphas: [0, 255] is wanted: the family has every alpha"},
           {"points out of order",
            [](json& l) {
              l["points"] = {{3, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                             {2, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
            },
            "family_cases[0].points[1]: the alphas must rise, each of the family's"},
           {"a channel out of range",
            [](json& l) {
              l["points"] = {{3, {0, 0, 0, 256}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
            },
            "family_cases[0].points[0][1][3]: a whole number from 0 to 255 is wanted"},
           {"a finding of no such pixel",
            [](json& l) {
              l["findings"] = {
                  {{"alpha", 1}, {"keyed_changed", {{"pixels", 0}, {"first", {0, 0}}}}}};
            },
            "family_cases[0].findings[0].keyed_changed.pixels: a whole number from 1 to 10201 is "
            "wanted"},
           {"an ideal out of range",
            [](json& l) {
              l.at("ideal").at(0).at(2) = {0, 0, 0, 256};
            },
            "family_cases[0].ideal[0][2][3]: a whole number from 0 to 255 is wanted"},
           {"an ideal of three channels",
            [](json& l) {
              l.at("ideal").at(0).at(0) = {0, 0, 0};
            },
            "family_cases[0].ideal[0][0]: four channels, 0 to 255, are wanted"},
           {"the ideals at two points", [](json& l) { l.at("ideal").at(1).erase(2); },
            "family_cases[0].ideal[1]: the ideals at the three points are wanted"},
           {"an entry of ideals too few", [](json& l) { l.at("ideal").erase(0); },
            "family_cases[0].ideal: an entry for each of \"points\" is wanted"},
           {"no ideals", [](json& l) { l.erase("ideal"); }, "family_cases[0]: has no \"ideal\""},
           {"a conversion onto no screen",
            [](json& l) {
              l["destination"] = "ARGB8888";
              l["conversion"] = "display format";
            },
            "family_cases: the case of display format per-surface XRGB8888 red alpha 0 is "
            "converted for a screen, onto ARGB8888, which is none"},
       }) {
    json spoilt = run;
    c.spoil(spoilt.at("family_cases").at(0));
    writeFile(dir / "spoilt.json", spoilt.dump());
    const ProgramResult read =
        runReport({"--sweep", "--run", dir / "spoilt.json", "--against", dir / "spoilt.json"});
    EXPECT_EQ(read.exitStatus, 2) << c.what;
    EXPECT_EQ(read.err, "blendgrid-report: " + dir / "spoilt.json" + ": " + c.said + "\n")
        << c.what;
  }
}

// A destination is matched by what it stands for, the screen of a depth or
// an off-screen surface, and not by the format that SDL gave it: a stored
// run whose 24-bit screen SDL gave with red and blue the other way round
// (as the SDL2-based SDL gives BGR888 on a big-endian machine, where the
// classic one gives RGB888) differs from this run, though every case on it
// is equal, and the difference is told before the cases.
TEST(StoredRunTest, ADestinationGivenOtherwiseIsADifferenceOfItsOwn) {
  const std::vector<std::string> sweep = {"--sweep", "--destination=RGB888", "--jobs=4",
                                          "--family=plain"};
  std::vector<std::string> args = sweep;
  args.push_back("--json");
  const ProgramResult stored = runReport(args);
  ASSERT_LE(stored.exitStatus, 1) << stored.err;
  json run = json::parse(stored.out);
  json& screen = run.at("destinations")[0];
  ASSERT_EQ(screen.at("source"), "screen");
  const std::string given = screen.at("name");
  ASSERT_TRUE(given == "RGB888" || given == "BGR888") << given;
  const std::string other = given == "RGB888" ? "BGR888" : "RGB888";
  const json givenRed = screen.at("masks").at("r");
  screen["name"] = other;
  std::swap(screen.at("masks").at("r"), screen.at("masks").at("b"));
  for (json& c : run.at("cases")) c["destination"] = other;
  for (json& c : run.at("family_cases")) c["destination"] = other;

  ScratchDirectory dir;
  writeFile(dir / "swapped-screen.json", run.dump());
  args.insert(args.end(), {"--against", dir / "swapped-screen.json"});
  const json comparison = comparisonOf(args, 1);
  EXPECT_EQ(comparison.at("summary").at("differing_destinations"), 1);
  EXPECT_EQ(comparison.at("summary").at("cases").at("equal"), run.at("cases").size());
  EXPECT_EQ(comparison.at("differences"), json::array());
  const json& destinations = comparison.at("destinations");
  ASSERT_EQ(destinations.size(), 1u) << destinations.dump(1);
  EXPECT_EQ(destinations[0].at("source"), "screen");
  EXPECT_EQ(destinations[0].at("requested_bits_per_pixel"), 24);
  EXPECT_EQ(destinations[0].at("this").at("name"), given);
  EXPECT_EQ(destinations[0].at("this").at("masks").at("r"), givenRed);
  EXPECT_EQ(destinations[0].at("stored").at("name"), other);
  EXPECT_EQ(destinations[0].at("stored").at("masks").at("b"), givenRed);

  args.erase(std::find(args.begin(), args.end(), "--json"));
  const ProgramResult text = runReport(args);
  EXPECT_EQ(text.exitStatus, 1) << text.err;
  const std::size_t told = text.out.find("the screen of 24 bits");
  EXPECT_NE(told, std::string::npos) << text.out;
  EXPECT_NE(text.out.find("stored run: " + other, told), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Every case is equal in both runs.", told), std::string::npos)
      << text.out;
}

// The shipped stored runs are x86-64's; a run here is compared with the one
// of its implementation, and must be equal to it on x86-64, and on the
// classic SDL wherever platforms.txt says that its runs equal amd64's
// (EXPECTED_BASELINE_EQUAL=yes): only other library versions excuse it.
class BaselineTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BaselineTest, TheShippedRunIsWhatThisMachineProduces) {
  const std::string implementation = environment("EXPECTED_IMPLEMENTATION");
  const std::string name = std::string(GetParam()) + "-" +
                           (implementation == "classic" ? "classic" : "sdl2-based") +
                           "-x86_64.json.gz";
  const std::string baseline = environment("BLENDGRID_BASELINES") + "/" + name;
  ASSERT_TRUE(std::ifstream(baseline).good()) << baseline << " is missing: run make baselines";
  // Under emulation every blit family takes hours, and another machine's
  // sweep is make compare's to compare; under the sanitizers it takes
  // minutes, and the plain build compares it.
  bool sanitized = false;
#if defined(__SANITIZE_ADDRESS__)
  sanitized = true;
#endif
  if (std::string(GetParam()) == "sweep" &&
      (sanitized || std::getenv("BLENDGRID_TEST_EMULATOR") != nullptr)) {
    GTEST_SKIP() << "the sweep of every blit family is compared with " << name
                 << " in the plain build, natively";
  }
  std::vector<std::string> args = {"--json", "--against", baseline};
  if (std::string(GetParam()) == "sweep") args.push_back("--sweep");
  const ProgramResult run = runReport(args);
  ASSERT_LE(run.exitStatus, 1) << run.err;
  const json comparison = json::parse(run.out);
  const json& mine = comparison.at("this");
  const json& stored = comparison.at("stored");
  for (const auto& [part, key] :
       {std::pair{"sdl", "linked_version"}, {"sdl", "sdl2_version"}, {"sdl_gfx", "built_with"}}) {
    if (mine.at(part).at(key) != stored.at(part).at(key)) {
      GTEST_SKIP() << name << " holds " << part << " " << stored.at(part).at(key)
                   << ", and this machine has " << mine.at(part).at(key);
    }
  }
  // Another machine may blit otherwise (the SDL2-based SDL off x86, the
  // classic one's AltiVec path on ppc64le): that is make compare's finding,
  // not a fault of this program's, which must still read and compare. Where
  // make compare found the runs equal, they must stay so.
  const bool heldEqual = environment("EXPECTED_BASELINE_EQUAL") == "yes";
  if (run.exitStatus == 1 && !heldEqual &&
      mine.at("sdl").at("architecture") != stored.at("sdl").at("architecture")) {
    const json& cases = comparison.at("summary").at("cases");
    GTEST_SKIP() << "the " << implementation << " SDL on " << mine.at("sdl").at("architecture")
                 << " differs from " << name << " in " << comparison.at("differences").size()
                 << " of " << cases.at("equal").get<int>() + comparison.at("differences").size()
                 << " cases: make compare shows where";
  }
  EXPECT_EQ(run.exitStatus, 0) << comparison.at("summary").dump(1);
  EXPECT_EQ(comparison.at("differences"), json::array());
}

INSTANTIATE_TEST_SUITE_P(EachKind, BaselineTest, ::testing::Values("twin-pairs", "sweep"));

}  // namespace
}  // namespace blendgrid
