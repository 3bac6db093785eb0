// blendgrid-report run as a person runs it, on whichever SDL implementation
// the environment gives it. What is asserted is about the tool: its report is
// well formed and agrees with its own exit status, its image file is the
// screen surface, and its errors exit 2 and touch nothing. No library's
// pixels are written down here.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/pattern.h"
#include "core/video.h"
#include "image_reader.h"
#include "measure/case_space.h"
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

// The arguments are taken by value so that the program's path can be put in front of them without
// touching the caller's list. Callers give only the options, never the program.
ProgramResult runReport(std::vector<std::string> args, const testing::RunOptions& options = {}) {
  args.insert(args.begin(), reportProgram());
  return runProgram(args, options);
}

// Run in dir, under a file size limit in bytes unless it is -1.
testing::RunOptions inDirectory(const ScratchDirectory& dir, long fileSizeLimit = -1) {
  // The file size limit applies to the run program, not to this test, so the scratch files that a
  // test writes itself are never cut short by it.
  testing::RunOptions options;
  options.workingDirectory = dir.path().string();
  options.fileSizeLimit = fileSizeLimit;
  return options;
}

// std::getline drops the newline and yields no empty line after a final one, so "a\nb\n" and
// "a\nb" both give two lines and lines.back() is the last line printed. Empty text gives an empty
// list, which callers must check for before they use front() or back().
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line fits a terminal's 80 columns, but the one that names the SDL
// library's file, whose path is printed whole.
void expectATerminalsWidth(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // Only an absolute path after exactly this indent is let off. A line that merely mentions the
    // library is still measured, and the length is counted in bytes, not in displayed characters.
    if (line.rfind("         loaded from /", 0) == 0) continue;
    EXPECT_LE(line.size(), 80u) << line;
  }
}

class ReportProgramTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps googletest from running the test's body, so an unset program
  // path gives one clear message rather than a failure from every run that follows.
  void SetUp() override { ASSERT_FALSE(reportProgram().empty()) << "BLENDGRID_REPORT is not set"; }

  // The whole sweep's JSON, run and read once for the tests that read it:
  // tens of thousands of cases are costly to read under the sanitizers.
  struct SweepRun {
    // The run is kept whole beside its document, so that tests can check the exit status, the
    // error text and the exact bytes of the output as well as the parsed values.
    ProgramResult run;
    // Stays a null value when the run ended with a status above 1, since there is then no report
    // to parse. A test must check the run's status, or that this is an object, before it reads
    // from it.
    json document;
  };
  // The function's static is filled on the first call and lives until the process ends, so
  // whichever test asks first pays for the run and the others share it. It is const because a
  // change made by one test would reach the rest.
  static const SweepRun& sweepJson() {
    static const SweepRun once = [] {
      SweepRun r{runReport({"--sweep", "--json", "--jobs=4", "--family=plain", "--source=RGB565"}),
                 json()};
      // Statuses 0 and 1 both come with a full report, 1 meaning that it holds findings. Parsing
      // anything else would throw here, in the initialiser, and hide the run's own error message
      // from the test.
      if (r.run.exitStatus <= 1) r.document = json::parse(r.run.out);
      return r;
    }();
    return once;
  }
};

// Checks one comparison object for inner consistency, without saying whether there should be a
// difference. The ASSERT inside leaves only this helper, so the calling test carries on with its
// next pair.
void expectDifferenceWellFormed(const json& d, const std::string& where) {
  const long differing = d.at("differing_pixels").get<long>();
  const int max = d.at("max_channel_difference").get<int>();
  const json& first = d.at("first_difference");
  // With no differing pixel there is nothing to point at: the maximum must be 0 and the first
  // difference null, and the checks below, which read that first pixel, are skipped.
  if (differing == 0) {
    EXPECT_EQ(max, 0) << where;
    EXPECT_TRUE(first.is_null()) << where;
    return;
  }
  // A pixel counted as differing must differ by at least one level in some channel, and an 8-bit
  // channel cannot differ by more than 255.
  EXPECT_GE(max, 1) << where;
  EXPECT_LE(max, 255) << where;
  ASSERT_TRUE(first.is_object()) << where;
  EXPECT_NE(first.at("rgba"), first.at("abgr")) << where;
  // The first differing pixel need not be the worst one, so its largest channel difference is only
  // bounded by the maximum. For rgba 0,90,0,255 and abgr 0,91,0,255 it is 1, which fits any
  // maximum from 1 up.
  int largest = 0;
  for (int i = 0; i < 4; ++i) {
    largest = std::max(largest,
                       std::abs(first.at("rgba")[i].get<int>() - first.at("abgr")[i].get<int>()));
  }
  EXPECT_LE(largest, max) << where;
}

TEST_F(ReportProgramTest, TheJsonHoldsEightPairsAndAgreesWithTheExitStatus) {
  const ProgramResult run = runReport({"--json"});
  // Both statuses are a successful run; which of the two it should have been is settled at the
  // end, once the pairs have been counted.
  ASSERT_TRUE(run.exitStatus == 0 || run.exitStatus == 1) << run.exitStatus << ": " << run.err;
  EXPECT_EQ(run.err, "");
  const json report = json::parse(run.out);  // throws, and fails the test, if malformed

  // The environment may leave the implementation unnamed, and then the check is skipped. The
  // architecture and byte order below are compared in any case.
  const std::string expected = environment("EXPECTED_IMPLEMENTATION");
  if (!expected.empty()) {
    EXPECT_EQ(report.at("sdl").at("implementation"), expected);
  }
  // The machine it ran on, as the build says it is.
  EXPECT_EQ(report.at("sdl").at("architecture"), environment("EXPECTED_ARCHITECTURE"));
  EXPECT_EQ(report.at("sdl").at("byte_order"), environment("EXPECTED_BYTE_ORDER"));
  // rfind with a start position of 0 can match only at the very beginning, so this is a test of
  // the prefix: 1.2.15 passes and 11.2.0 does not.
  EXPECT_TRUE(report.at("sdl").at("linked_version").get<std::string>().rfind("1.2.", 0) == 0);
  EXPECT_TRUE(report.at("sdl_gfx").at("built_with").get<std::string>().rfind("2.0.", 0) == 0);

  const json& pairs = report.at("pairs");
  ASSERT_EQ(pairs.size(), 8u);
  // These two are worked out afresh from the pairs and compared with the summary at the end, so a
  // summary that disagrees with its own pairs is caught.
  int identical = 0;
  int largest = 0;
  for (const json& p : pairs) {
    const std::string where = "pair " + p.at("pair").dump();
    expectDifferenceWellFormed(p.at("cell_surfaces"), where + " cells");
    expectDifferenceWellFormed(p.at("composites"), where + " composites");
    // A pair is identical only if its twins match both as bare cell surfaces and once composited.
    // A difference in either one must make the report's own flag false.
    const bool same = p.at("cell_surfaces").at("differing_pixels") == 0 &&
                      p.at("composites").at("differing_pixels") == 0;
    EXPECT_EQ(p.at("identical").get<bool>(), same) << where;
    identical += same;
    largest = std::max({largest, p.at("cell_surfaces").at("max_channel_difference").get<int>(),
                        p.at("composites").at("max_channel_difference").get<int>()});
    ASSERT_EQ(p.at("ideal").size(), 2u) << where;
    for (const json& check : p.at("ideal")) {
      for (const char* twin : {"rgba", "abgr"}) {
        // Deviation is signed, value less ideal, and is checked for the three colour channels
        // only: a value of 90 against an ideal of 91 must read -1, not 1.
        for (int i = 0; i < 3; ++i) {
          EXPECT_EQ(check.at(twin).at("deviation")[i].get<int>(),
                    check.at(twin).at("value")[i].get<int>() - check.at("ideal")[i].get<int>())
              << where << ' ' << twin;
        }
      }
    }
  }
  const json& summary = report.at("summary");
  EXPECT_EQ(summary.at("pairs"), 8);
  EXPECT_EQ(summary.at("identical_pairs"), identical);
  EXPECT_EQ(summary.at("largest_difference"), largest);
  // The status is tied to the counted pairs rather than to the report's summary: 0 only when all
  // eight are identical, so seven of eight already gives 1.
  EXPECT_EQ(run.exitStatus, identical == 8 ? 0 : 1);
}

TEST_F(ReportProgramTest, TheTableSaysWhatTheJsonSays) {
  const ProgramResult text = runReport({});
  const ProgramResult jsonRun = runReport({"--json"});
  EXPECT_EQ(text.err, "");
  // Two separate runs are compared, so this also needs the measurement to give the same result
  // each time it is made.
  EXPECT_EQ(text.exitStatus, jsonRun.exitStatus);
  const json report = json::parse(jsonRun.out);

  const std::vector<std::string> lines = linesOf(text.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find(report.at("sdl").at("linked_version").get<std::string>()),
            std::string::npos)
      << lines.front();
  // Captures the pair's number, its colour and the closing verdict, and lets the columns between
  // them be anything. A change to the middle columns leaves this test alone, while moving the
  // number, the colour or the verdict breaks it.
  const std::regex pairRow(R"(^ +([1-8])  (red|green|blue|white) .* (identical|differ)$)");
  int rows = 0;
  for (const std::string& line : lines) {
    std::smatch m;
    if (!std::regex_match(line, m, pairRow)) continue;
    // The table numbers the pairs from 1 and the JSON array counts from 0, so row 3 is compared
    // with element 2. The pattern admits only 1 to 8, which keeps the index inside the eight
    // pairs.
    const json& p = report.at("pairs")[std::stoi(m[1]) - 1];
    EXPECT_EQ(m[3] == "identical", p.at("identical").get<bool>()) << line;
    ++rows;
  }
  // Without this count a table whose rows no longer fit the pattern would pass, since the loop
  // skips every line that does not match.
  EXPECT_EQ(rows, 8);
  expectATerminalsWidth(lines);
  const json& s = report.at("summary");
  // The summary is read from the end of the text, and the index size() - 2 would wrap round to a
  // huge number if there were fewer than two lines.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            s.at("identical_pairs").dump() +
                " of 8 pairs identical; largest difference between twins: " +
                s.at("largest_difference").dump() + ";");
  EXPECT_EQ(lines.back(),
            "largest deviation from ideal: " + s.at("largest_ideal_deviation").dump());
}

TEST_F(ReportProgramTest, TheSweepJsonHoldsEveryCaseAndAgreesWithTheExitStatus) {
  const ProgramResult& run = sweepJson().run;
  // This has to come first: the shared document is null after a failed run, and the lookups below
  // would then throw instead of showing what the program said.
  ASSERT_TRUE(run.exitStatus == 0 || run.exitStatus == 1) << run.exitStatus << ": " << run.err;
  EXPECT_EQ(run.err, "");
  const json& sweep = sweepJson().document;
  const std::string expected = environment("EXPECTED_IMPLEMENTATION");
  if (!expected.empty()) {
    EXPECT_EQ(sweep.at("sdl").at("implementation"), expected);
  }

  std::vector<std::string> orders;
  for (const json& o : sweep.at("orders")) orders.push_back(o.at("order"));
  EXPECT_EQ(orders, (std::vector<std::string>{"RGBA", "ABGR", "ARGB", "BGRA"}));

  // The destinations measured, by name, and whether each holds alpha.
  std::map<std::string, bool> measured;
  // Counted from the destinations here and used twice below, against the summary and for the exit
  // status. An unusable destination that is not a screen is not counted.
  int unusableScreens = 0;
  const json& destinations = sweep.at("destinations");
  ASSERT_EQ(destinations.size(), 11u);
  for (const json& d : destinations) {
    const std::string status = d.at("status");
    EXPECT_TRUE(status == "measured" || status == "refused" || status == "unusable") << d;
    // The reason is null exactly when the destination was measured, so a refused or unusable one
    // can never be listed without saying why.
    EXPECT_EQ(d.at("reason").is_null(), status == "measured") << d;
    if (status == "unusable" && d.at("source") == "screen") ++unusableScreens;
    if (status != "measured") continue;
    // The name is the key for all the tallies below, so two measured destinations sharing one
    // would be merged without a sign. Those not measured have been skipped by now and may share a
    // name.
    EXPECT_EQ(measured.count(d.at("name")), 0u) << "two measured destinations named " << d;
    // An alpha mask of zero means that the format has no alpha bits. The flag decides below
    // whether a case must carry a destination_alpha object or a null.
    measured[d.at("name")] = d.at("masks").at("a") != "0x00000000";
  }

  const json& cases = sweep.at("cases");
  // Each measured destination has 4 orders by 4 colours by 256 alphas, which is 4096 cases; the
  // others contribute none.
  ASSERT_EQ(cases.size(), measured.size() * 4096u);
  std::set<std::string> seen;
  std::map<std::string, std::map<std::string, int>> differing;  // by destination and order
  std::map<std::string, int> changingAlpha;
  int largest = 0;
  for (const json& c : cases) {
    const std::string destination = c.at("destination");
    const std::string order = c.at("order");
    // Destination, order, colour and alpha together identify a case. The same string serves as the
    // failure message and as the key that shows up duplicates.
    const std::string where =
        destination + ' ' + order + ' ' + c.at("colour").dump() + " alpha " + c.at("alpha").dump();
    // Stops the test on an unknown destination, because the lookups with [] further down would
    // quietly add it to the map as one without alpha.
    ASSERT_EQ(measured.count(destination), 1u) << where;
    seen.insert(where);
    ASSERT_EQ(c.at("points").size(), 2u) << where;
    for (const json& p : c.at("points")) {
      // Each point is held against two ideals, and the two signed errors must follow from the same
      // value: deviation from the one, blending_error from the other. Only the three colour
      // channels have them.
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.at("deviation")[i].get<int>(),
                  p.at("value")[i].get<int>() - p.at("ideal")[i].get<int>())
            << where;
        EXPECT_EQ(p.at("blending_error")[i].get<int>(),
                  p.at("value")[i].get<int>() - p.at("blending_ideal")[i].get<int>())
            << where;
      }
    }
    const json& alpha = c.at("destination_alpha");
    // The object is present exactly when the destination holds alpha. A null therefore means that
    // there is nothing to keep, which is not the same as alpha that was kept.
    ASSERT_EQ(alpha.is_null(), !measured[destination]) << where;
    if (!alpha.is_null()) {
      EXPECT_EQ(alpha.at("kept").get<bool>(), alpha.at("changed_pixels").get<long>() == 0);
      EXPECT_EQ(alpha.at("first_change").is_null(), alpha.at("kept").get<bool>()) << where;
      if (!alpha.at("kept").get<bool>()) ++changingAlpha[destination];
    }
    const json& versus = c.at("versus_rgba");
    // RGBA is the reference the other orders are compared with, so its own cases carry null here
    // and take no part in the tallies.
    if (order == "RGBA") {
      EXPECT_TRUE(versus.is_null()) << where;
      continue;
    }
    ASSERT_TRUE(versus.is_object()) << where;
    const long pixels = versus.at("differing_pixels").get<long>();
    const json& first = versus.at("first_difference");
    EXPECT_EQ(first.is_null(), pixels == 0) << where;
    if (pixels > 0) {
      // Inside the disc's corner, and named by the order it was compared in.
      EXPECT_LE(first.at("x").get<int>(), 100) << where;
      EXPECT_LE(first.at("y").get<int>(), 100) << where;
      std::string lower = order;
      // The JSON key is the order's name in lower case, so ARGB is looked up as argb. The step
      // through unsigned char is needed because std::tolower is undefined for a negative char.
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_NE(first.at("rgba"), first.at(lower)) << where;
      // The maps start each missing entry at 0, so an order that never differs has no entry yet
      // still reads as 0 when the summary is checked.
      ++differing[destination][order];
      largest = std::max(largest, versus.at("max_channel_difference").get<int>());
    }
  }
  EXPECT_EQ(seen.size(), cases.size()) << "every case once";

  const json& summary = sweep.at("summary");
  // Summed from this test's own tallies and not from the summary's per-destination rows, so that
  // the overall figures are checked independently of those rows.
  int total = 0;
  int alphaTotal = 0;
  ASSERT_EQ(summary.at("destinations").size(), measured.size());
  for (const json& d : summary.at("destinations")) {
    const std::string destination = d.at("destination");
    for (const json& o : d.at("orders")) {
      const std::string order = o.at("order");
      if (order == "RGBA") continue;
      EXPECT_EQ(o.at("cases_differing_from_rgba").get<int>(), differing[destination][order])
          << destination << ' ' << order;
      total += differing[destination][order];
    }
    const json& alpha = d.at("destination_alpha");
    ASSERT_EQ(alpha.is_null(), !measured[destination]) << destination;
    if (!alpha.is_null()) {
      EXPECT_EQ(alpha.at("cases_changing_it").get<int>(), changingAlpha[destination]);
      alphaTotal += changingAlpha[destination];
    }
  }
  EXPECT_EQ(summary.at("cases_differing_from_rgba").get<int>(), total);
  EXPECT_EQ(summary.at("cases_changing_destination_alpha").get<int>(), alphaTotal);
  EXPECT_EQ(summary.at("unusable_screens").get<int>(), unusableScreens);
  EXPECT_EQ(summary.at("largest_difference").get<int>(), largest);
  // Three kinds of finding raise the status to 1: an order unlike RGBA, a changed destination
  // alpha and an unusable screen. A refused destination is reported but does not count, and
  // neither does a blending error.
  EXPECT_EQ(run.exitStatus, total == 0 && alphaTotal == 0 && unusableScreens == 0 ? 0 : 1);
}

// However many workers measure it, the sweep is the same, byte for byte.
TEST_F(ReportProgramTest, TheSweepIsTheSameInOneWorkerOrInFour) {
  // The number of workers is given here as a separate argument, while the shared run writes
  // --jobs=4, so both spellings of the option are exercised.
  const ProgramResult one =
      runReport({"--sweep", "--json", "--jobs", "1", "--family=plain", "--source=RGB565"});
  const ProgramResult& four = sweepJson().run;
  ASSERT_LE(one.exitStatus, 1) << one.err;
  EXPECT_EQ(four.exitStatus, one.exitStatus) << four.err;
  // The raw text is compared and not the parsed documents, so the order of the cases and the
  // layout must not depend on which worker finishes first.
  EXPECT_EQ(four.out, one.out);
  // Every case of every destination measured, one a line.
  std::size_t cases = 0;
  // Cases are recognised by their text, four spaces of indent followed by the destination and an
  // order key on the same line. Counting lines and comparing with the parsed destinations shows
  // that the layout really is one case a line.
  for (const std::string& line : linesOf(one.out)) {
    cases +=
        line.rfind("    {\"destination\":", 0) == 0 && line.find("\"order\":") != std::string::npos;
  }
  const json document = json::parse(one.out);
  std::size_t measured = 0;
  for (const auto& d : document.at("destinations")) measured += d.at("status") == "measured";
  EXPECT_GT(measured, 0u);
  EXPECT_EQ(cases, measured * kCasesPerDestination);
}

TEST_F(ReportProgramTest, TheSweepSummarySaysWhatTheJsonSaysInATerminalsWidth) {
  // One small family: the families' text is tested on its own.
  const ProgramResult text = runReport({"--sweep", "--family=plain", "--source=RGB565"});
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.exitStatus, sweepJson().run.exitStatus);
  // The shared document is null if its run failed, so the summary must not be reached for before
  // this holds; the message then shows why that run failed.
  ASSERT_TRUE(sweepJson().document.is_object()) << sweepJson().run.err;
  const json& summary = sweepJson().document.at("summary");

  const std::vector<std::string> lines = linesOf(text.out);
  EXPECT_LE(lines.size(), 120u);
  expectATerminalsWidth(lines);
  // The matrix: a destination's row, then a column an order but RGBA, each
  // "0" or "N by M".
  const std::regex matrixRow(
      R"(^([A-Z0-9]+)( screen)? +((0|[0-9]+ by [0-9]+) +){2}(0|[0-9]+ by [0-9]+)$)");
  const std::regex cell(R"((0|([0-9]+) by ([0-9]+)))");
  int rows = 0;
  for (const std::string& line : lines) {
    std::smatch m;
    if (!std::regex_match(line, m, matrixRow)) continue;
    const json* found = nullptr;
    for (const json& d : summary.at("destinations")) {
      // The name alone is not enough, as a format can be both a screen and an off-screen surface.
      // The optional second group matches only when the row says "screen", and that has to agree
      // with the source in the JSON.
      if (d.at("destination") == m[1].str() && (d.at("source") == "screen") == m[2].matched) {
        found = &d;
      }
    }
    // Stops here because the pointer is followed below. A row in the table for a destination that
    // the summary lacks is a failure in itself.
    ASSERT_NE(found, nullptr) << line;
    std::vector<std::pair<int, int>> shown;
    // The first 15 characters belong to the destination's name, as "XRGB8888 screen" is exactly 15
    // long. Cutting them off keeps digits in a name from being searched for cells.
    const std::string columns = line.substr(15);
    for (auto it = std::sregex_iterator(columns.begin(), columns.end(), cell);
         it != std::sregex_iterator(); ++it) {
      // A lone 0 has neither inner group and becomes the pair 0, 0, while "1 by 1" becomes 1, 1:
      // first the number of differing cases, then the largest difference.
      shown.emplace_back((*it)[2].matched ? std::stoi((*it)[2]) : 0,
                         (*it)[3].matched ? std::stoi((*it)[3]) : 0);
    }
    std::vector<std::pair<int, int>> expected;
    for (const json& o : found->at("orders")) {
      if (o.at("order") == "RGBA") continue;
      const int cases = o.at("cases_differing_from_rgba");
      // With no differing case the table prints a single 0, so the pair is set to 0, 0 and the
      // largest difference is not read from the JSON at all.
      expected.emplace_back(cases, cases == 0 ? 0 : o.at("largest_difference").get<int>());
    }
    EXPECT_EQ(shown, expected) << line;
    ++rows;
  }
  // Catches rows that no longer fit the pattern, which the loop would otherwise skip in silence,
  // and destinations missing from the table.
  EXPECT_EQ(rows, static_cast<int>(summary.at("destinations").size()));
  const std::string errors =
      "Largest blending error: " + summary.at("largest_blending_error").dump() +
      "; largest overall error: " + summary.at("largest_ideal_deviation").dump();
  EXPECT_NE(std::find(lines.begin(), lines.end(), errors), lines.end()) << text.out;
}

// --destination measures those alone and details each; a name that is not
// one is refused before video starts.
// --family and --source choose which blit families the text sums up, and
// from which sources: each chosen family's cases are every colour and
// alpha of its own, from each chosen source that it goes with, as made
// onto each destination and converted for the screen; the destinations'
// rows hold the same cases; a finding makes the exit status 1.
TEST_F(ReportProgramTest, TheChosenFamiliesAreSummedUpByFamilyAndByDestination) {
  // The option --family is given twice and --source once with commas: repeated options add up, and
  // a list in one option means the same.
  const ProgramResult text =
      runReport({"--sweep", "--destination=XRGB8888,ARGB8888", "--family=per-surface",
                 "--family=colour-key-rle", "--source=RGB565,INDEX8,RGBA"});
  EXPECT_EQ(text.err, "");
  const std::vector<std::string> lines = linesOf(text.out);
  expectATerminalsWidth(lines);
  // Matches both kinds of row, a family in lower case or a destination in upper case with "screen"
  // and ", converted" as they apply. The name is followed by the number of cases and six more
  // numbers.
  const std::regex row(
      R"(^([a-z-]+|[A-Z0-9]+(?: screen)?(?:, converted)?) +([0-9]+)((?: +[0-9]+){6})$)");
  std::map<std::string, long> cases;
  long findings = 0;
  for (const std::string& line : lines) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    cases[m[1]] = std::stol(m[2]);
    std::istringstream counts(m[3]);
    long count = 0;
    // The first five numbers count findings by check. The sixth is the largest deviation from
    // ideal, which is a size and not a count, so it is left out. Each finding is added twice, once
    // in its family's row and once in its destination's, which does no harm where only more than
    // zero is asked.
    for (int check = 0; check < 5 && counts >> count; ++check) findings += count;
  }
  // Per-surface alpha goes with the sources without alpha, at every alpha;
  // a key goes with any source, at one. Three destinations, the screen's
  // conversion among them.
  const long perSurface = 3 * 2 * 4 * 256;
  const long keyRle = 3 * 3 * 4;
  // Comparing whole maps also fails on a row that should not be there, such as one for a family or
  // a destination that was not chosen.
  EXPECT_EQ(cases,
            (std::map<std::string, long>{{"per-surface", perSurface},
                                         {"colour-key-rle", keyRle},
                                         {"XRGB8888 screen", (perSurface + keyRle) / 3},
                                         {"XRGB8888 screen, converted", (perSurface + keyRle) / 3},
                                         {"ARGB8888", (perSurface + keyRle) / 3}}))
      << text.out;
  // RGB565 is short of XRGB8888 on the classic SDL, and INDEX8 on both.
  EXPECT_GT(findings, 0) << text.out;
  EXPECT_EQ(text.exitStatus, 1) << text.out;
}

// A fault planted in one blit through --wrap, and how each check shows it.
struct PlantedBlitFault {
  const char* fault;   // BLENDGRID_FAULT
  const char* family;  // the one family measured
  int column;          // the check's column in the families' text, 1 for refused
  const char* check;   // its key in the JSON
  const char* atCase;  // what the case's finding holds, as JSON, in part
};

// One worker measures the reference source first, then RGB565, each as made
// before the display format, and an RLE family's blit after its plain
// twin's: RGB565's red is the second keyed blit of colour-key, and the
// fourth of colour-key-rle.
constexpr PlantedBlitFault kPlantedBlitFaults[] = {
    {"SDL_UpperBlit:2", "colour-key", 1, "refused",
     R"({"status":-1,"message":"SDL_UpperBlit fails for this test"})"},
    {"SDL_UpperBlit:2:KEYED", "colour-key", 4, "keyed_changed",
     R"({"pixels":1,"first":[100,100]})"},
    {"SDL_UpperBlit:4:DRAWN", "colour-key-rle", 3, "unlike_plain_twin",
     R"({"pixels":1,"first":[0,0]})"},
};

// Deriving from the report fixture keeps its check in SetUp, and the second base supplies the
// planted fault to each instance.
class PlantedBlitFaultTest : public ReportProgramTest,
                             public ::testing::WithParamInterface<PlantedBlitFault> {};

// Each planted fault is found at its case alone, by its check: counted in
// the text, in the JSON's findings and at the case, and against the same
// run without the fault as the one family case that differs.
TEST_P(PlantedBlitFaultTest, IsFoundAtItsCaseThroughTextJsonAndComparison) {
  const PlantedBlitFault& planted = GetParam();
  const std::string withFaults = environment("REPORT_WITH_FAULTS");
  ASSERT_FALSE(withFaults.empty()) << "REPORT_WITH_FAULTS is not set";
  // The faults are placed by counting calls, so everything that sets the count is fixed here: one
  // worker, one family, one source and one destination. A change to any of them, or to the order
  // of measuring, moves the fault to another case.
  const std::vector<std::string> args{withFaults,        "--sweep",
                                      "--jobs=1",        std::string("--family=") + planted.family,
                                      "--source=RGB565", "--destination=XRGB8888"};
  testing::RunOptions options;
  options.environment = {{"BLENDGRID_FAULT", planted.fault}};
  const ProgramResult text = runProgram(args, options);
  EXPECT_EQ(text.exitStatus, 1) << text.err;
  // At least one space must follow the name, so a row for colour-key-rle is not taken for
  // colour-key. The first group is the number of cases and the second the six numbers after it.
  const std::regex row("^" + std::string(planted.family) + R"( +([0-9]+)((?: +[0-9]+){6})$)");
  std::string found;
  for (const std::string& line : linesOf(text.out)) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    std::istringstream counts(m[2].str());
    long count = -1;
    // Reads the numbers from the left and keeps the last one read, so a column of 4 passes over
    // three counts and leaves the fourth.
    for (int column = 0; column < planted.column; ++column) counts >> count;
    found = m[1].str() + " " + std::to_string(count);
  }
  // Four colours as made, four converted: one found.
  EXPECT_EQ(found, "8 1") << text.out;

  std::vector<std::string> jsonArgs = args;
  jsonArgs.push_back("--json");
  const ProgramResult run = runProgram(jsonArgs, options);
  ASSERT_EQ(run.exitStatus, 1) << run.err;
  const json document = json::parse(run.out);
  const json& families = document.at("families");
  // Only a refused blit brings a message with it. The list must hold this one text and nothing
  // else.
  if (std::string(planted.check) == "refused") {
    EXPECT_EQ(families.at("refusal_messages"), json::array({"SDL_UpperBlit fails for this test"}));
  }
  const json red = json::array({255, 0, 0});
  const json& asMade = families.at("findings").at(0);
  EXPECT_EQ(asMade.at("conversion"), "as made");
  // The whole object is compared, so it must be one case and exactly this one: RGB565 red at alpha
  // 255, the one alpha at which a keyed family is measured.
  EXPECT_EQ(
      asMade.at(planted.check),
      json::parse(R"({"cases":1,"first":{"source":"RGB565","colour":[255,0,0],"alpha":255}})"));
  // The fault strikes a single blit, so the same family's findings after conversion must show none
  // for this check.
  for (const json& converted : families.at("findings")) {
    if (converted.at("conversion") == "as made") continue;
    EXPECT_EQ(converted.at(planted.check).at("cases"), 0) << converted.dump();
  }
  const json* atCase = nullptr;
  // Looks at every listed family case: the red one as made is remembered, and no other may mention
  // the planted check. The pointer goes into the const document, which outlives its use.
  for (const json& line : document.at("family_cases")) {
    if (line.at("conversion") == "as made" && line.at("colour") == red) {
      atCase = &line.at("findings").at(0);
    } else {
      for (const json& finding : line.at("findings")) {
        EXPECT_FALSE(finding.contains(planted.check)) << line.dump();
      }
    }
  }
  ASSERT_NE(atCase, nullptr) << document.at("family_cases").dump(1);
  const json expectedAtCase = json::parse(planted.atCase);
  // Only the keys named in the planted entry are compared, so the finding may hold further details
  // without failing the test.
  for (const auto& [key, value] : expectedAtCase.items()) {
    EXPECT_EQ(atCase->at(planted.check).at(key), value) << atCase->dump();
  }

  ScratchDirectory dir;
  // Leaves out the first element, the program that plants faults, because runReport puts its own
  // program in front. The options stay the same, so the two runs cover the same cases.
  std::vector<std::string> sound(args.begin() + 1, args.end());
  sound.push_back("--json");
  const ProgramResult stored = runReport(sound);
  ASSERT_LE(stored.exitStatus, 1) << stored.err;
  testing::writeText(dir / "sound.json", stored.out);
  std::vector<std::string> against = jsonArgs;
  // The faulty run is made once more, now measured against the stored sound one, so the planted
  // fault must be the only thing between them.
  against.insert(against.end(), {"--against", dir / "sound.json"});
  const ProgramResult compared = runProgram(against, options);
  ASSERT_EQ(compared.exitStatus, 1) << compared.err;
  const json comparison = json::parse(compared.out);
  // Family cases are compared in a list of their own, so this one stays empty and the single
  // difference has to appear in the other.
  EXPECT_EQ(comparison.at("differences"), json::array());
  const json& differences = comparison.at("family_differences");
  ASSERT_EQ(differences.size(), 1u) << differences.dump(1);
  EXPECT_EQ(differences[0].at("family"), planted.family);
  EXPECT_EQ(differences[0].at("source"), "RGB565");
  EXPECT_EQ(differences[0].at("colour"), red);
  EXPECT_EQ(differences[0].at("conversion"), "as made");
  EXPECT_EQ(differences[0].at("kind"), "stored");
}

INSTANTIATE_TEST_SUITE_P(OneEach, PlantedBlitFaultTest, ::testing::ValuesIn(kPlantedBlitFaults),
                         [](const ::testing::TestParamInfo<PlantedBlitFault>& info) {
                           // The check's key names the instance. Googletest wants these names to
                           // be distinct, so a second fault shown by the same check would need
                           // another way of naming.
                           return std::string(info.param.check);
                         });

TEST_F(ReportProgramTest, ChosenDestinationsAreMeasuredAloneAndDetailed) {
  const ProgramResult run = runReport(
      {"--sweep", "--json", "--destination", "RGB565,INDEX8", "--family=plain", "--source=RGB565"});
  ASSERT_LE(run.exitStatus, 1) << run.err;
  const json sweep = json::parse(run.out);
  std::vector<std::string> names;
  for (const json& d : sweep.at("destinations")) names.push_back(d.at("name"));
  EXPECT_EQ(names, (std::vector<std::string>{"RGB565", "INDEX8"}));
  EXPECT_EQ(sweep.at("cases").size(), 2 * 4096u);
  EXPECT_EQ(sweep.at("cases").at(4096).at("destination"), "INDEX8");
  // A name that a screen and an off-screen surface share chooses both.
  const ProgramResult shared =
      runReport({"--sweep", "--json", "--destination=RGB555", "--family=plain", "--source=RGB565"});
  ASSERT_LE(shared.exitStatus, 1) << shared.err;
  const json sharing = json::parse(shared.out);
  std::vector<std::pair<std::string, std::string>> both;
  for (const json& d : sharing.at("destinations")) {
    both.emplace_back(d.at("name"), d.at("source"));
  }
  EXPECT_EQ(both, (std::vector<std::pair<std::string, std::string>>{{"RGB555", "screen"},
                                                                    {"RGB555", "off-screen"}}));

  const ProgramResult text =
      runReport({"--sweep", "--destination=RGB565", "--family=plain", "--source=XRGB8888"});
  EXPECT_EQ(text.exitStatus, run.exitStatus);
  EXPECT_NE(text.out.find("\nRGB565 screen, in detail\n"), std::string::npos) << text.out;
  expectATerminalsWidth(linesOf(text.out));
}
TEST_F(ReportProgramTest, TheImageFileIsTheScreenSurface) {
  HeadlessVideo video;
  drawComparisonPattern();
  const ProgramResult plain = runReport({});

  ScratchDirectory dir;
  for (const auto& [name, read] : {std::pair{"blendgrid.png", &testing::readPng},
                                   std::pair{"blendgrid.bmp", &testing::readBmp}}) {
    // A name relative to the working directory, as make run passes it.
    const ProgramResult run = runReport({"--image", name}, inDirectory(dir));
    EXPECT_EQ(run.exitStatus, plain.exitStatus) << run.err;
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(testing::pixelsDiffering(read(dir / name), video.screen()), 0) << name;
  }
  // The sweep draws thousands of cells of its own; the image is still the
  // window's.
  const ProgramResult sweep =
      runReport({"--sweep", "--destination=XBGR8888", "--family=plain", "--image", "sweep.png"},
                inDirectory(dir));
  EXPECT_LE(sweep.exitStatus, 1) << sweep.err;
  EXPECT_EQ(testing::pixelsDiffering(testing::readPng(dir / "sweep.png"), video.screen()), 0);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"blendgrid.bmp", "blendgrid.png", "sweep.png"}));
}

TEST_F(ReportProgramTest, ThePicturesAreWrittenBesideTheReportWithoutChangingIt) {
  const ProgramResult plain = runReport({});
  // Two destinations of the sweep are enough, one of them with alpha; the
  // real sweep's picture is measured in pictures_test.
  const std::string two = "--destination=RGB565,ARGB8888";
  // A sweep without a picture, kept as the measure for the later run that writes one: the report
  // and the status must be the same.
  const ProgramResult sweep = runReport({"--sweep", two, "--family=colour-key"});
  ScratchDirectory dir;
  // A sweep's picture is asked for without --sweep, so the printed report is still the one on the
  // pairs. The sweep is measured for the picture only, and its findings must not show in the
  // output or in the exit status.
  const ProgramResult both = runReport(
      {"--diff-image", "twins.png", "--sweep-image", "sweep.png", two, "--family=colour-key"},
      inDirectory(dir));
  EXPECT_EQ(both.exitStatus, plain.exitStatus) << both.err;
  EXPECT_EQ(both.out, plain.out);
  const ProgramResult withSweep = runReport(
      {"--sweep", "--sweep-image", "again.png", two, "--family=colour-key"}, inDirectory(dir));
  EXPECT_EQ(withSweep.exitStatus, sweep.exitStatus) << withSweep.err;
  EXPECT_EQ(withSweep.out, sweep.out);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"again.png", "sweep.png", "twins.png"}));
  for (const char* name : {"again.png", "sweep.png", "twins.png"}) {
    const testing::RgbImage picture = testing::readPng(dir / name);
    EXPECT_GT(picture.width, 0) << name;
    // Small enough to attach to a bug report.
    EXPECT_LT(std::filesystem::file_size(dir / name), 300u * 1024) << name;
  }
  // The sweep's picture must be the same whether or not the sweep is also the report. The decoded
  // pixels are compared, not the bytes of the files.
  EXPECT_EQ(testing::readPng(dir / "again.png").rgb, testing::readPng(dir / "sweep.png").rgb);
}

// The bytes of the base64 text, as a data: URL holds them.
std::string fromBase64(const std::string& text) {
  // A character's position in this string is its base64 value, so the order must not change: A is
  // 0, a is 26, the digit 0 is 52 and / is 63.
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0;
  int held = 0;
  for (const char c : text) {
    // Padding marks the end. The two or four bits still held at that point are only filler and are
    // dropped.
    if (c == '=') break;
    bits = bits << 6 | static_cast<unsigned>(digits.find(c));
    held += 6;
    if (held >= 8) {
      held -= 8;
      // The shift binds tighter than the mask, so this takes the eight bits just above those still
      // held. Bits already given out stay higher up in the unsigned value and drop off its top in
      // time, which is well defined.
      bytes += static_cast<char>(bits >> held & 0xffu);
    }
  }
  return bytes;
}

// The pictures that a page holds inline, in its order.
std::vector<std::string> inlinePictures(const std::string& page) {
  std::vector<std::string> pictures;
  const std::string data = "src=\"data:image/png;base64,";
  // The position is moved past the prefix before the data is read, so the next search starts
  // inside this picture's data and cannot find the same picture again. Each one ends at the quote
  // that closes its attribute.
  for (std::size_t at = page.find(data); at != std::string::npos; at = page.find(data, at)) {
    at += data.size();
    pictures.push_back(fromBase64(page.substr(at, page.find('"', at) - at)));
  }
  return pictures;
}

// The page holds what the report says, its pictures byte for byte as their
// own files hold them, and nothing it would fetch or run.
TEST_F(ReportProgramTest, ThePageHoldsTheReportAndItsPicturesInline) {
  ScratchDirectory dir;
  const ProgramResult run = runReport(
      {"--json", "--image", "image.png", "--diff-image", "twins.png", "--html", "page.html"},
      inDirectory(dir));
  ASSERT_LE(run.exitStatus, 1) << run.err;
  // Writing the page and the pictures must leave the printed report as it is without them.
  EXPECT_EQ(run.out, runReport({"--json"}).out);
  const json report = json::parse(run.out);
  const std::string page = testing::readText(dir / "page.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find(std::to_string(report["summary"]["identical_pairs"].get<int>()) +
                      " of 8 pairs identical"),
            std::string::npos);
  EXPECT_NE(page.find(report["sdl"]["linked_version"].get<std::string>()), std::string::npos);
  // The page shows the twins' picture before the image, although the command line names them the
  // other way round, so the order comes from the page and not from the options.
  EXPECT_EQ(inlinePictures(page), (std::vector<std::string>{testing::readText(dir / "twins.png"),
                                                            testing::readText(dir / "image.png")}));
  // None of these may occur anywhere in the page, not even in its visible text, so the page also
  // cannot quote a web address.
  for (const char* outside : {"<script", "http:", "https:", "src=\"file:"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }

  // A stored run from anywhere: its strings are shown, escaped, and make no markup.
  json hostile = report;
  // The three strings cover three places where text could turn into markup: an element of its own,
  // a quote that would end an attribute, and a tag that would end the style sheet.
  hostile["sdl"]["library"] = "/lib/<script>alert(1)</script>.so";
  hostile["sdl"]["linked_version"] = "1.2.15\"><img src=x onerror=alert(1)>";
  hostile["sdl_gfx"]["built_with"] = "</style><b>";
  testing::writeText(dir / "hostile.json", hostile.dump());
  testing::writeText(dir / "report.json", run.out);
  const ProgramResult compared =
      runReport({"--run", "hostile.json", "--against", "report.json", "--html", "compared.html"},
                inDirectory(dir));
  // The stored run was altered only in the strings that describe its libraries. Its pairs are
  // still those of the other file, so the comparison finds no difference and ends with 0.
  ASSERT_EQ(compared.exitStatus, 0) << compared.err;
  const std::string comparison = testing::readText(dir / "compared.html");
  for (const char* shown :
       {"/lib/&lt;script&gt;alert(1)&lt;/script&gt;.so",
        "1.2.15&quot;&gt;&lt;img src=x onerror=alert(1)&gt;", "&lt;/style&gt;&lt;b&gt;"}) {
    EXPECT_NE(comparison.find(shown), std::string::npos) << shown;
  }
  for (const char* made : {"<script", "<img src=x", "</style><b>"}) {
    EXPECT_EQ(comparison.find(made), std::string::npos) << made;
  }
  EXPECT_EQ(inlinePictures(comparison).size(), 1u);
}

// One command line that must be turned down, with the messages that it must give and, for writes
// that are to fail midway, a limit on the size of a file.
struct ErrorCase {
  std::vector<std::string> args;
  std::vector<std::string> messages;  // each must be on standard error, and nothing else
  // The default of -1 sets no limit. With 1024 bytes an image can be started but not finished,
  // which brings on the failure in writing.
  long fileSizeLimit = -1;
};

TEST_F(ReportProgramTest, ErrorsExitTwoWithAMessageAndTouchNoFile) {
  const std::string tryHelp = "Try 'blendgrid-report --help' for more information.";
  for (const ErrorCase& c : std::vector<ErrorCase>{
           {{"--frobnicate"}, {"unrecognized option '--frobnicate'", tryHelp}},
           {{"--image"}, {"option '--image' requires an argument", tryHelp}},
           {{"-i"}, {"option requires an argument -- 'i'", tryHelp}},
           {{"--json", "extra"}, {"unexpected argument 'extra'", tryHelp}},
           {{"--image", "keep.jpg"}, {"keep.jpg: the name must end in .png or .bmp", tryHelp}},
           {{"--image", "missing/out.png"},
            {"cannot write missing/out.png: cannot create a file in its directory: No such file"}},
           {{"--image", "/proc/blendgrid.png"}, {"cannot write /proc/blendgrid.png"}},
           {{"--image", "keep.png"}, {"cannot write keep.png: writing failed"}, 1024},
           {{"--diff-image", "new.bmp"}, {"new.bmp: the name must end in .png", tryHelp}},
           {{"--sweep-image"}, {"option '--sweep-image' requires an argument", tryHelp}},
           // Measured first, then refused: one destination and family are enough.
           {{"--sweep-image", "missing/sweep.png", "--destination=RGB565", "--family=plain"},
            {"cannot write missing/sweep.png: cannot create a file in its directory"}},
           {{"--diff-image", "keep.png"}, {"cannot write keep.png: writing failed"}, 1024},
           {{"--image", ".png"}, {"cannot write .png: the name is empty before .png", tryHelp}},
           {{"--sweep-image", "pictures/.PNG"},
            {"cannot write pictures/.PNG: the name is empty before .png", tryHelp}},
           {{"--jobs", "0"}, {"invalid --jobs '0': a number from 1 to 1024 is wanted", tryHelp}},
           {{"--jobs=4x"}, {"invalid --jobs '4x': a number from 1 to 1024 is wanted", tryHelp}},
           {{"--sweep", "--destination", "RGB565,RGB566"},
            {"unknown destination 'RGB566': the destinations are XRGB8888, RGB888, RGB565, "
             "RGB555, INDEX8, XBGR8888, BGR888, BGR565, ARGB8888, ABGR8888",
             tryHelp}},
           {{"--sweep", "--destination="},
            {"unknown destination '': the destinations are XRGB8888, RGB888, RGB565, RGB555, "
             "INDEX8, XBGR8888, BGR888, BGR565, ARGB8888, ABGR8888",
             tryHelp}},
           {{"--destination", "RGB565"},
            {"--destination chooses what the sweep measures: give --sweep or --sweep-image",
             tryHelp}},
           {{"--sweep", "--family", "colour-key,colour-keys"},
            {"unknown family 'colour-keys': the families are per-pixel, per-pixel-rle, "
             "per-surface, per-surface-rle, colour-key, colour-key-rle, key-and-surface, "
             "key-and-surface-rle, plain",
             tryHelp}},
           {{"--sweep", "-S", "RGB565,"},
            {"unknown source '': the sources are RGBA, ABGR, ARGB, BGRA, XRGB8888, XBGR8888, "
             "RGB888, BGR888, RGB565, BGR565, RGB555, INDEX8",
             tryHelp}},
           // A conversion by its name, or with hyphens for its spaces; the
           // case's other values are checked before its destination is
           // probed, and the conversion onto it after.
           {{"--reproduce", "XRGB8888,as-made,per-surface,ARGB,red,3"},
            {"blendgrid-report: the per-surface family does not blit from ARGB: per-surface "
             "alpha goes with sources without one\n",
             tryHelp}},
           {{"--reproduce", "ARGB8888,display-format,colour-key,RGB565,red,3"},
            {"blendgrid-report: the colour-key family blits at alpha 255 alone: leave the alpha "
             "out, or give 255\n",
             tryHelp}},
           {{"--reproduce", "ARGB8888,display-format,plain,RGB565,red"},
            {"blendgrid-report: the display format converts for a screen, and ARGB8888 is an "
             "off-screen surface here\n"}},
           {{"--reproduce", "XRGB8888,display-formats,plain,RGB565,red"},
            {"blendgrid-report: unknown blit family 'display-formats' in the case", tryHelp}},
           {{"--source", "RGB565"},
            {"--family and --source choose the blit families that the sweep measures: give "
             "--sweep or --sweep-image",
             tryHelp}},
           {{"--run", "keep.png"},
            {"--run takes this run from a file to compare it: give --against too", tryHelp}},
           {{"--html", "keep.png"},
            {"cannot write keep.png: the name must end in .html or .htm", tryHelp}},
           {{"--sweep", "--html", "pages/.HTML"},
            {"cannot write pages/.HTML: the name is empty before .html", tryHelp}},
           {{"--run", "keep.png", "--against", "keep.png", "--image", "new.png"},
            {"--run measures nothing, so it draws no image or picture and chooses no destination",
             tryHelp}},
           // Two outputs that are one file, however they name it: the one put
           // in place last would take the other's place.
           {{"--image", "new.png", "--diff-image", "new.png"},
            {"blendgrid-report: --image new.png and --diff-image new.png name the same file: give "
             "each its own\n",
             tryHelp}},
           {{"--image", "sub/../new.png", "--sweep-image", "./new.png"},
            {"blendgrid-report: --image sub/../new.png and --sweep-image ./new.png name the same "
             "file: give each its own\n",
             tryHelp}},
           {{"--diff-image", "link.png", "--image", "keep.png"},
            {"blendgrid-report: --image keep.png and --diff-image link.png name the same file: "
             "give each its own\n",
             tryHelp}},
           {{"--sweep-image", "hard.png", "--diff-image", "keep.png"},
            {"blendgrid-report: --diff-image keep.png and --sweep-image hard.png name the same "
             "file: give each its own\n",
             tryHelp}},
           {{"--html", "page.html", "--against", "keep.png", "--reproduce-dir", "page.html/"},
            {"blendgrid-report: --html page.html and --reproduce-dir page.html/ name the same "
             "file: give each its own\n",
             tryHelp}},
           // A refused value is made printable once, whichever way it is refused.
           {{"--sweep", "--family", "x\ny"},
            {"blendgrid-report: unknown family 'x\\ny': the families are per-pixel, "
             "per-pixel-rle, per-surface, per-surface-rle, colour-key, colour-key-rle, "
             "key-and-surface, key-and-surface-rle, plain\n",
             tryHelp}},
           {{"--jobs=1\n"},
            {"blendgrid-report: invalid --jobs '1\\n': a number from 1 to 1024 is wanted\n",
             tryHelp}},
           {{"--reproduce", "pair,\\9"},
            {"blendgrid-report: invalid case 'pair,\\\\9': a twin pair is pair,N with N from 1 "
             "to 8\n",
             tryHelp}},
           {{"--json", "a\tb"}, {"blendgrid-report: unexpected argument 'a\\tb'\n", tryHelp}},
           {{"--x\ny"}, {"blendgrid-report: unrecognized option '--x\\ny'\n", tryHelp}},
           {{"-\x1b"}, {"blendgrid-report: invalid option -- '\\x1b'\n", tryHelp}},
           {{"--s"},
            {"blendgrid-report: option '--s' is ambiguous; possibilities: '--sweep' '--source' "
             "'--sweep-image'\n",
             tryHelp}},
           {{"--json=\x1b"},
            {"blendgrid-report: option '--json' doesn't allow an argument\n", tryHelp}},
       }) {
    ScratchDirectory dir;
    testing::writeText(dir / "keep.jpg", "precious");
    testing::writeText(dir / "keep.png", "precious");
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink("keep.png", dir / "link.png");
    std::filesystem::create_hard_link(dir / "keep.png", dir / "hard.png");
    const ProgramResult run = runReport(c.args, inDirectory(dir, c.fileSizeLimit));
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.exitStatus, 2) << what;
    EXPECT_EQ(run.out, "") << what;
    for (const std::string& message : c.messages) {
      EXPECT_NE(run.err.find(message), std::string::npos) << what << " said: " << run.err;
    }
    EXPECT_EQ(linesOf(run.err).size(), c.messages.size()) << what << " said: " << run.err;
    // getopt_long's messages too name the program, not the path it was run by.
    for (const std::string& line : linesOf(run.err)) {
      EXPECT_TRUE(line.rfind("blendgrid-report: ", 0) == 0 || line == tryHelp) << line;
    }
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"hard.png", "keep.jpg", "keep.png", "link.png", "sub"}))
        << what;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "sub")) << what;
    EXPECT_EQ(testing::readText(dir / "keep.jpg"), "precious") << what;
    EXPECT_EQ(testing::readText(dir / "keep.png"), "precious") << what;
  }
}

// What the program finds as its standard output: one that the test collects, one closed before the
// start, or a device on which each write fails for want of space.
enum class Output { Collected, Closed, Full };

struct FailureCase {
  const char* what;
  std::string fault;  // for BLENDGRID_FAULT; empty: the program as it is
  std::vector<std::string> args;
  std::string message;  // the whole of standard error, or empty for a signal
  int signal = 0;       // the signal it dies of, or 0 for exit status 2
  Output output = Output::Collected;
  long fileSizeLimit = -1;  // bytes, over which a write fails; -1: none
};

// Wherever a run fails or is stopped: in starting video, measuring, drawing
// a picture or the full image, writing a file or the report, or by a signal
// at any of those. A failure is one line under the program's name and exit
// status 2, a signal kills it at once; either way nothing is on standard
// output and every target is as it was: the existing keep.png, the missing
// twins.png, the directory adir.png, the missing directory repro. The twin
// report makes 32 surfaces (two cells and two composites a pair) before the
// full image's 16 cells; --image is written before the pictures, and
// --reproduce-dir's pair-3.c (6 KB) before its README.
TEST_F(ReportProgramTest, AFailureOrASignalAnywhereLeavesEveryTargetAsItWas) {
  const std::string withFaults = environment("REPORT_WITH_FAULTS");
  ASSERT_FALSE(withFaults.empty()) << "REPORT_WITH_FAULTS is not set";
  const std::vector<std::string> image{"--image", "keep.png"};
  const std::vector<std::string> imageAndTwins{"--image", "keep.png", "--diff-image", "twins.png"};
  // The sweep in one worker, whose calls count as this process's would, or
  // in four, each of which makes about 1000.
  const std::vector<std::string> sweep{"--sweep",       "--json",    "--family=plain",
                                       "--sweep-image", "sweep.png", "--image",
                                       "keep.png",      "--jobs",    "1"};
  std::vector<std::string> sweepInFour = sweep;
  sweepInFour.back() = "4";
  const std::string failing = ": SDL_CreateRGBSurface fails for this test";
  // A stored twin report whose pair 3 differs from this machine's in its
  // ABGR composite: against it, --reproduce-dir writes a program of that pair.
  ScratchDirectory stored;
  json altered = json::parse(runReport({"--json"}).out);
  altered["pairs"][2]["checksums"]["abgr"]["stored"] = "00000000";
  testing::writeText(stored / "altered.json", altered.dump());
  const std::vector<std::string> reproduce{"--against", stored / "altered.json", "--reproduce-dir",
                                           "repro"};
  std::vector<std::string> reproduceThere = reproduce;
  reproduceThere.back() = "adir.png";
  std::vector<std::string> reproduceUnder = reproduce;
  reproduceUnder.back() = "no\\pe/x/y";
  // The classic SDL, started here by the tests before, leaves this process
  // ignoring SIGALRM, and a program started from it would inherit that:
  // they get it as a shell gives it.
  const auto alarmBefore = std::signal(SIGALRM, SIG_DFL);
  for (const FailureCase& c : std::vector<FailureCase>{
           {"video cannot start", "SDL_Init:1", image,
            "SDL_Init failed: SDL_Init fails for this test"},
           {"no video mode", "SDL_SetVideoMode:1", image,
            "SDL_SetVideoMode failed: SDL_SetVideoMode fails for this test"},
           {"a cell measured", "SDL_CreateRGBSurface:1", image,
            "cannot create the cell surface at (0, 0)" + failing},
           {"a cell of the full image", "SDL_CreateRGBSurface:35", image,
            "cannot create the cell surface at (100, 0)" + failing},
           {"the twins' picture", "SDL_CreateRGBSurface:33", imageAndTwins,
            "cannot create a picture" + failing},
           {"the sweep's destinations", "SDL_CreateRGBSurface:2", sweep,
            "the sweep's worker 1 of 1 failed: cannot create a copy of the destination XRGB8888" +
                failing},
           {"a destination's probe killed", "SDL_SetVideoMode:1:KILL", sweep,
            "the probe of the N-bit screen was killed by signal 9 (Killed)"},
           {"a cell of the sweep", "SDL_CreateRGBSurface:100", sweep,
            "the sweep's worker 1 of 1 failed: cannot create the ARGB source of the per-pixel red "
            "case" +
                failing},
           {"every worker of the sweep", "SDL_CreateRGBSurface:60", sweepInFour,
            "the sweep's worker N of 4 failed: cannot create the ABGR source of the per-pixel red "
            "case" +
                failing},
           {"a worker killed", "SDL_CreateRGBSurface:50:KILL", sweepInFour,
            "the sweep's worker N of 4 was killed by signal 9 (Killed)"},
           {"the second file's write", "fsync:2", imageAndTwins,
            "cannot write twins.png: writing failed: Input/output error"},
           {"a path that cannot be written beside one that can",
            "",
            {"--image", "keep.png", "--diff-image", "missing/twins.png"},
            "cannot write missing/twins.png: cannot create a file in its directory: No such file "
            "or directory"},
           {"a page that cannot be written beside an image that can",
            "",
            {"--image", "keep.png", "--html", "missing/page.html"},
            "cannot write missing/page.html: cannot create a file in its directory: No such file "
            "or directory"},
           {"the page's write",
            "fsync:3",
            {"--image", "keep.png", "--diff-image", "twins.png", "--html", "page.html"},
            "cannot write page.html: writing failed: Input/output error"},
           {"a directory in the way of the second file",
            "",
            {"--image", "keep.png", "--diff-image", "adir.png"},
            "cannot write adir.png: Is a directory"},
           {"a closed standard output", "", image, "cannot write the report: Bad file descriptor",
            0, Output::Closed},
           {"a full standard output", "", image, "cannot write the report: No space left on device",
            0, Output::Full},
           {"SIGINT during the sweep", "SDL_CreateRGBSurface:200:INT", sweep, "", SIGINT},
           {"SIGINT during the sweep in four workers", "SDL_CreateRGBSurface:500:INT", sweepInFour,
            "", SIGINT},
           {"SIGTERM during the first write", "fsync:1:TERM", imageAndTwins, "", SIGTERM},
           {"SIGHUP during the second write", "fsync:2:HUP", imageAndTwins, "", SIGHUP},
           {"a reproducer's write", "fsync:1", reproduce,
            "cannot write repro/pair-3.c: writing failed: Input/output error"},
           {"a reproducer over the file size limit", "", reproduce,
            "cannot write repro/pair-3.c: writing failed: File too large", 0, Output::Collected,
            4096},
           {"the same in a directory that is there", "", reproduceThere,
            "cannot write adir.png/pair-3.c: writing failed: File too large", 0, Output::Collected,
            4096},
           {"the reproducers and a full standard output", "", reproduce,
            "cannot write the report: No space left on device", 0, Output::Full},
           {"the reproducers and a closed standard output", "", reproduce,
            "cannot write the report: Bad file descriptor", 0, Output::Closed},
           {"SIGTERM during a reproducer's write", "fsync:1:TERM", reproduce, "", SIGTERM},
           {"SIGHUP during the README's write", "fsync:2:HUP", reproduce, "", SIGHUP},
           {"SIGALRM during a reproducer's write", "fsync:1:ALRM", reproduce, "", SIGALRM},
           {"SIGUSR1 during the README's write into a directory that is there", "fsync:2:USR1",
            reproduceThere, "", SIGUSR1},
           {"a directory under one that is not there, its name made printable once", "",
            reproduceUnder, "cannot make the directory no\\\\pe/x/y: No such file or directory"},
       }) {
    ScratchDirectory dir;
    testing::writeText(dir / "keep.png", "precious");
    std::filesystem::create_directory(dir / "adir.png");
    std::vector<std::string> command{c.fault.empty() ? reportProgram() : withFaults};
    command.insert(command.end(), c.args.begin(), c.args.end());
    testing::RunOptions options = inDirectory(dir, c.fileSizeLimit);
    options.environment = {{"BLENDGRID_FAULT", c.fault}};
    options.closeStandardOutput = c.output == Output::Closed;
    if (c.output == Output::Full) options.standardOutput = "/dev/full";
    const ProgramResult run = runProgram(command, options);

    if (c.signal != 0) {
      EXPECT_EQ(run.signal, c.signal) << c.what << ": exit status " << run.exitStatus;
      EXPECT_EQ(run.err, "") << c.what;
    } else {
      EXPECT_EQ(run.exitStatus, 2) << c.what;
      // Where every worker or probe fails alike, the first to end is named,
      // whichever it is: worker N, the probe of the N-bit screen.
      std::string err = run.err;
      if (c.message.find("worker N of") != std::string::npos)
        err = std::regex_replace(err, std::regex("worker [0-9]+ of"), "worker N of");
      if (c.message.find("the N-bit screen") != std::string::npos)
        err = std::regex_replace(err, std::regex("the [0-9]+-bit screen"), "the N-bit screen");
      EXPECT_EQ(err, "blendgrid-report: " + c.message + "\n") << c.what;
    }
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"adir.png", "keep.png"})) << c.what;
    EXPECT_EQ(testing::readText(dir / "keep.png"), "precious") << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "adir.png")) << c.what;
  }
  std::signal(SIGALRM, alarmBefore);
}

TEST_F(ReportProgramTest, AReportThatCannotBeWrittenExitsTwo) {
  // Text and JSON are each tried for the pairs and for the sweep, so all four ways of printing a
  // report must notice a failed write. One destination and one family keep the sweeps short.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--json"},
        std::vector<std::string>{"--sweep", "--destination=INDEX8", "--family=plain"},
        std::vector<std::string>{"--sweep", "--json", "--destination=INDEX8", "--family=plain"}}) {
    // Writes to /dev/full fail with "No space left on device", which stands for a full disk
    // without filling one.
    testing::RunOptions toFullDisk;
    toFullDisk.standardOutput = "/dev/full";
    const ProgramResult run = runReport(args, toFullDisk);
    EXPECT_EQ(run.exitStatus, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(run.err, "blendgrid-report: cannot write the report: No space left on device\n");
  }
}

TEST_F(ReportProgramTest, HelpAndVersionFollowTheGnuConventions) {
  const ProgramResult help = runReport({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: blendgrid-report [OPTION]...\n", 0), 0u) << help.out;
  for (const char* option :
       {"--image=FILE", "--json", "--sweep", "--diff-image=FILE", "--sweep-image=FILE",
        "--destination=NAME", "--jobs=N", "--against=FILE", "--run=FILE", "--help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }

  // The option --json follows --version here to show that the version is printed and nothing is
  // measured, whatever else is asked for.
  const ProgramResult version = runReport({"--version", "--json"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.err, "");
  // The version is a string literal from the build and is joined to the text before it at compile
  // time. Only the first line is fixed, so further lines may change freely.
  EXPECT_EQ(linesOf(version.out).front(), "blendgrid-report (blendgrid) " BLENDGRID_VERSION);

  // Output that cannot be written is an error, as in the GNU tools.
  testing::RunOptions full;
  full.standardOutput = "/dev/full";
  testing::RunOptions closed;
  closed.closeStandardOutput = true;
  for (const char* option : {"--help", "--version"}) {
    // Each option is tried with both kinds of broken output. The message differs from a report's,
    // "cannot write to standard output" in place of "cannot write the report", and ends in the
    // system's own reason.
    for (const auto& [options, reason] :
         {std::pair{full, "No space left on device"}, std::pair{closed, "Bad file descriptor"}}) {
      const ProgramResult run = runReport({option}, options);
      EXPECT_EQ(run.exitStatus, 2) << option;
      EXPECT_EQ(run.err,
                std::string("blendgrid-report: cannot write to standard output: ") + reason + "\n")
          << option;
    }
  }
}

}  // namespace
}  // namespace blendgrid
