// The reports as text and JSON, on a synthetic sweep with planted faults:
// each names them at their case and destination, the unusable and refused
// destinations are listed, and the text fits a terminal. A comparison's
// JSON, written as it is made, is the document laid out whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "measure/case_space.h"
#include "present/comparison_json.h"
#include "present/family_text.h"
#include "present/report_text.h"
#include "runs/json_document.h"
#include "runs/report_json.h"
#include "runs/run_comparison.h"
#include "synthetic_sweep.h"

namespace blendgrid {
namespace {

// The sweep with a one-level difference from RGBA on the 16-bit screen, a
// blending error on ARGB8888 whose alpha a blit changed, and a screen
// refused.
SweepReport plantedReport() {
  SweepReport report = testing::identicalReport();
  report.cases[caseIndex({rowOf(Destination::Screen16), ChannelOrder::ARGB, Colour::Green, 7})]
      .versusRgba =
      SurfaceDifference{1, 1, PixelPair{40, 12, Rgba{0, 90, 0, 255}, Rgba{0, 91, 0, 255}}};
  SweepCase& blended = report.cases[caseIndex(
      {rowOf(Destination::OffScreenArgb8888), ChannelOrder::BGRA, Colour::White, 254})];
  blended.points[1].value = Rgba{3, 0, 0, 255};
  blended.destinationAlpha = AlphaChange{5, AlphaChange::Pixel{0, 11, 0, 255}};
  DestinationRecord& refused = report.destinations[rowOf(Destination::Screen15)];
  refused.status = DestinationStatus::Refused;
  refused.reason = "Unsupported bits-per-pixel";
  return report;
}

TEST(SweepReportTest, PlantedFaultsAreNamedAtTheirCasesInTheJson) {
  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(jsonText(plantedReport()));
  const auto& destinations = json.at("destinations");
  ASSERT_EQ(destinations.size(), kDestinationCount);
  EXPECT_EQ(destinations.at(rowOf(Destination::Screen16)).at("name"), "RGB565");
  EXPECT_EQ(destinations.at(rowOf(Destination::Screen16)).at("source"), "screen");
  EXPECT_EQ(destinations.at(rowOf(Destination::Screen15)).at("status"), "refused");
  EXPECT_EQ(destinations.at(rowOf(Destination::Screen15)).at("reason"),
            "Unsupported bits-per-pixel");
  EXPECT_TRUE(destinations.at(rowOf(Destination::Screen15)).at("pitch").is_null());

  // The refused screen has no cases: those after it move up a destination.
  const auto& cases = json.at("cases");
  ASSERT_EQ(cases.size(), (kDestinationCount - 1) * kCasesPerDestination);
  const auto& planted =
      cases.at(caseIndex({rowOf(Destination::Screen16), ChannelOrder::ARGB, Colour::Green, 7}));
  EXPECT_EQ(planted.at("destination"), "RGB565");
  EXPECT_EQ(planted.at("order"), "ARGB");
  EXPECT_EQ(planted.at("alpha"), 7);
  EXPECT_EQ(planted.at("versus_rgba").at("first_difference").at("argb"),
            nlohmann::ordered_json({0, 91, 0, 255}));
  const auto& blended = cases.at(caseIndex(
      {rowOf(Destination::OffScreenArgb8888) - 1, ChannelOrder::BGRA, Colour::White, 254}));
  EXPECT_EQ(blended.at("destination"), "ARGB8888");
  EXPECT_EQ(blended.at("points").at(1).at("blending_error"), nlohmann::ordered_json({3, 0, 0}));
  EXPECT_EQ(blended.at("destination_alpha").at("kept"), false);
  EXPECT_EQ(blended.at("destination_alpha").at("first_change").at("y"), 11);

  const auto& summary = json.at("summary");
  EXPECT_EQ(summary.at("cases_differing_from_rgba"), 1);
  EXPECT_EQ(summary.at("largest_blending_error"), 3);
  EXPECT_EQ(summary.at("cases_changing_destination_alpha"), 1);
  const auto& perDestination = summary.at("destinations");
  ASSERT_EQ(perDestination.size(), kDestinationCount - 1);
  // Its row is one up, past the refused screen.
  const auto& argb8888 = perDestination.at(rowOf(Destination::OffScreenArgb8888) - 1);
  EXPECT_EQ(argb8888.at("destination"), "ARGB8888");
  EXPECT_EQ(argb8888.at("destination_alpha").at("cases_changing_it"), 1);
  // A summary's case is its place in the document's list.
  const auto& worst = argb8888.at("worst_blending_case");
  EXPECT_EQ(cases.at(worst.at("case").get<std::size_t>()), blended);
  EXPECT_TRUE(perDestination.front().at("destination_alpha").is_null());
}

TEST(SweepReportTest, PlantedFaultsAreNamedInTheTextWhichFitsATerminal) {
  const SweepReport report = plantedReport();
  const std::string text = toText(report);
  for (const char* expected : {
           "\nRGB555 screen    screen 15      -      -      -  refused by SDL\n",
           "\n  RGB555 screen: Unsupported bits-per-pixel\n",
           "\nRGB565 screen    0             1 by 1        0\n",
           "\nARGB8888                3        3  BGRA white 254, black: 3,0,0 / 0,0,0\n",
           "\n  ARGB8888: changed in 1 of 4096 cases; the first, BGRA white 254,\n"
           "    changes 5 pixels, the first at (0, 11) from 0 to 255\n",
           "\nOrders unlike RGBA on 1 of 10 destinations: 1 of 30720 cases, by up to 1\n",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
  }
  std::istringstream lines(text);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_LE(line.size(), 80u) << line;
  }
  EXPECT_LE(count, 85);

  // Detailed, each destination has its tables as well.
  const std::string detailed = toText(report, true);
  EXPECT_NE(detailed.find("\nRGB565 screen, in detail\n"), std::string::npos);
  EXPECT_NE(detailed.find("\nARGB         1 of 1024        1  7\n"), std::string::npos) << detailed;
}

// The synthetic sweep against itself with the stored pixels of three
// destinations' cases otherwise: the comparison's JSON, some megabytes, is
// handed on in parts as it is made, none more than a mebibyte and a line,
// and the parts make, byte for byte, the document laid out whole.
TEST(ComparisonJsonTest, HandedOnInPartsItIsTheDocumentLaidOutWhole) {
  const SweepReport mine = testing::identicalReport();
  SweepReport stored = mine;
  constexpr std::size_t kDiffering = 3 * kCasesPerDestination;
  for (std::size_t i = 0; i < kDiffering; ++i) stored.cases[i].checksums.stored = 1;
  const RunComparison comparison = compareRuns(digestOf(mine), digestOf(stored));

  std::vector<std::string> parts;
  TextStream out([&parts](std::string_view part) { parts.emplace_back(part); });
  writeJson(comparison, "stored.json", std::string("this.json"), out);
  out.finish();
  std::string text;
  std::size_t largest = 0;
  for (const std::string& part : parts) {
    text += part;
    largest = std::max(largest, part.size());
  }
  EXPECT_GE(parts.size(), 3u);
  EXPECT_LE(largest, (std::size_t{1} << 20) + 1024);

  const auto document = nlohmann::ordered_json::parse(text);
  const auto& differences = document.at("differences");
  ASSERT_EQ(differences.size(), kDiffering);
  const std::string whole = documentText(document, "differences", [&](std::string& lines) {
    bool first = true;
    for (const auto& entry : differences) {
      appendLine(lines, entry, first);
      first = false;
    }
    lines += listEnd(first);
  });
  EXPECT_TRUE(text == whole) << "the parts make another document";
}

}  // namespace
}  // namespace blendgrid

namespace blendgrid {
namespace {

// Made-up findings of two families onto two destinations: each family's
// row sums its destinations, each destination's its families, and every
// line fits a terminal.
TEST(FamilyFindingsTextTest, TheRowsSumTheirFindingsAndFitATerminal) {
  const auto findings = [](std::size_t destination, BlitFamily family, std::size_t twin,
                           int ideal) {
    FamilyFindings f;
    f.destination = destination;
    f.family = family;
    f.cases = 100;
    f.unlikePlainTwin.cases = twin;
    f.refused.cases = family == BlitFamily::PerSurface ? 4 : 0;
    f.largestIdealDeviation = ideal;
    return f;
  };
  const std::vector<FamilyFindings> all{
      findings(rowOf(Destination::Screen32), BlitFamily::PerSurface, 0, 3),
      findings(rowOf(Destination::Screen32), BlitFamily::PerSurfaceRle, 17, 1),
      findings(rowOf(Destination::OffScreenArgb8888), BlitFamily::PerSurface, 0, 9),
      findings(rowOf(Destination::OffScreenArgb8888), BlitFamily::PerSurfaceRle, 5, 2),
  };
  const std::string text = familyFindingsText(all, {});
  std::istringstream lines(text);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    rows.push_back(line);
  }
  const auto rowOf = [&](const std::string& name) -> std::string {
    for (const std::string& r : rows) {
      if (r.rfind(name + " ", 0) == 0) return r;
    }
    return "";
  };
  EXPECT_EQ(rowOf("per-surface"),
            "per-surface                    200       8       0      0      0      0     9");
  EXPECT_EQ(rowOf("per-surface-rle"),
            "per-surface-rle                200       0       0     22      0      0     2");
  EXPECT_EQ(rowOf("XRGB8888"),
            "XRGB8888                       200       4       0     17      0      0     3");
  EXPECT_EQ(rowOf("ARGB8888"),
            "ARGB8888                       200       4       0      5      0      0     9");
}

}  // namespace
}  // namespace blendgrid
