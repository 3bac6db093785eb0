// The reports as text and JSON, on a synthetic sweep with planted faults:
// each names them at their case and destination, the unusable and refused
// destinations are listed, and the text fits a terminal. A comparison's
// JSON, written as it is made, is the document laid out whole. A
// reproducer's program holds the geometry and colours of the tables it
// draws from.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "measure/case_space.h"
#include "present/comparison_json.h"
#include "present/family_text.h"
#include "present/report_text.h"
#include "present/reproducer_program.h"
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

namespace blendgrid {
namespace {

// A reproduction made up, of a destination as this machine gives it.
Reproduction madeUp(RunKind kind, Destination destination, const FamilyKey& key,
                    std::vector<ReproducerFinding> findings) {
  Reproduction r;
  r.kind = kind;
  r.key = key;
  r.key.destination = rowOf(destination);
  const DestinationRow& row = kDestinations[rowOf(destination)];
  r.destination = {rowOf(destination), destinationName(rowOf(destination)), row.bitsPerPixel,
                   row.masks};
  r.madeOn = "SDL 1.2.15 (classic)";
  r.findings = std::move(findings);
  return r;
}

// The program's text with its comments' lines joined, as a reader reads
// them: every line break, its indent and a comment's "* " one space.
std::string joined(const std::string& program) {
  return std::regex_replace(std::regex_replace(program, std::regex(R"(\n *(\* )?)"), " "),
                            std::regex(" +"), " ");
}

// What a program holds of the tables: the screen's size, the stripes, the
// cell, the disc, the key, a paletted source's palette and the points it
// reads, each as the table declares it. A program that wrote a value of
// its own would fail here once the table changed.
TEST(ReproducerProgramTest, TheProgramDrawsWhatTheTablesDeclare) {
  const std::string size = fmt::format("{} x {}", kScreenWidth, kScreenHeight);
  const std::string key = fmt::format("{}, {}, {}", kKeyColour.r, kKeyColour.g, kKeyColour.b);
  const std::vector<std::string> everyProgram{
      fmt::format("enum {{ CORNER = {} }}; /* the quarter disc of radius {} lies in this corner */",
                  kDiscCorner, kDiscRadius),
      fmt::format("  for (y = 0; y < {}; y += {}) boxRGBA(d, 0, y, {}, y + {}, {}, {}, {}, 255);",
                  kScreenHeight, kStripeSpacing, kScreenWidth, kStripeHeight, kStripeColour.r,
                  kStripeColour.g, kStripeColour.b),
      fmt::format("SDL_SetVideoMode({}, {}, ", kScreenWidth, kScreenHeight),
      fmt::format("SDL_CreateRGBSurface(SDL_SWSURFACE, {}, {}, ", kScreenWidth, kScreenHeight)};
  const std::vector<std::string> everyComment{
      fmt::format("onto a {} ", size), fmt::format("of {} stripes on", kStripeColour.name),
      fmt::format("the stripes {} rows high every {} rows.", kStripeHeight + 1, kStripeSpacing)};
  const std::string cellCode = fmt::format(
      "SDL_CreateRGBSurface(SDL_SWSURFACE, {0}, {0}, 32, r, g, b, a);\n"
      "  filledEllipseRGBA(s, 0, 0, {1}, {1}, ",
      kCellSurfaceSize, kDiscRadius);
  const std::size_t pair = 2;
  Reproduction twin =
      madeUp(RunKind::TwinPairs, Destination::Screen32, {}, {{ReproducerCheck::TwinsAlike, 1}});
  twin.pair = pair;
  const Cell& cell = twinCellOf(pair);

  const struct {
    const char* what;
    Reproduction reproduction;
    std::vector<SamplePoint> points;
    int dx, dy;  // of the points: the twin's cell on the screen
    std::vector<std::string> code, comment;
  } cases[]{
      {"a sweep case",
       madeUp(RunKind::Sweep, Destination::OffScreenArgb8888,
              {0, Conversion::AsMade, BlitFamily::PerPixel, SourceFormat::ABGR, Colour::Red, 3},
              {{ReproducerCheck::LikeRgba, 5}}),
       {kSamplePoints.begin(), kSamplePoints.end()},
       0,
       0,
       {cellCode},
       {fmt::format("into a {0} x {0} ABGR surface", kCellSurfaceSize),
        fmt::format("its {0} x {0} corner", kDiscCorner)}},
      {"a keyed palette onto the 8-bit screen",
       madeUp(RunKind::Families, Destination::Screen8,
              {0, Conversion::AsMade, BlitFamily::ColourKeyRle, SourceFormat::INDEX8, Colour::Blue,
               255},
              {{ReproducerCheck::KeyedPixelsKept, 7}}),
       {kFamilyPoints.begin(), kFamilyPoints.end()},
       0,
       0,
       {fmt::format("SDL_SetPalette(d, SDL_LOGPAL, f->palette->colors, 0, {});",
                    1 << kDestinations[rowOf(Destination::Screen8)].bitsPerPixel),
        fmt::format("  SDL_FillRect(s, NULL, SDL_MapRGB(s->format, {0}));\n"
                    "  filledEllipseRGBA(s, 0, 0, {1}, {1}, ",
                    key, kDiscRadius),
        "SDL_SetColorKey(s, SDL_SRCCOLORKEY | rle, SDL_MapRGB(s->format, " + key + "));",
        fmt::format("  if (bpp == {}) SDL_SetColors(s, palette, 0, {});",
                    sourceRow(SourceFormat::INDEX8).bitsPerPixel, kSourcePalette.size())},
       {fmt::format("into a {0} x {0} INDEX8 surface of {1}", kDiscCorner, kKeyColour.name),
        fmt::format("SDL_SetColorKey(SDL_SRCCOLORKEY | SDL_RLEACCEL, {})", kKeyColour.name),
        fmt::format("A sprite: {}, the key", kKeyColour.name)}},
      {"a twin pair",
       twin,
       {kSamplePoints.begin(), kSamplePoints.end()},
       cell.x,
       cell.y,
       {cellCode, fmt::format("checksum(abgr_cell, {0}, {0}, 0);", kCellSurfaceSize),
        fmt::format("checksum(got, {}, {}, 0);", kScreenWidth, kScreenHeight),
        fmt::format("differing(got, rgba, {}, {})", kScreenWidth, kScreenHeight),
        fmt::format("composite(abgr_cell, got, {}, {});", cell.x, cell.y)},
       {fmt::format("into a {0} x {0} surface of the RGBA order", kCellSurfaceSize)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string program = reproducerProgram(c.reproduction);
    const std::string text = joined(program);
    for (const std::vector<std::string>& lines : {everyProgram, c.code}) {
      for (const std::string& line : lines) {
        EXPECT_NE(program.find(line), std::string::npos) << line;
      }
    }
    for (const std::vector<std::string>& phrases : {everyComment, c.comment}) {
      for (const std::string& phrase : phrases) {
        EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
      }
    }
    // The points it reads, in their order.
    const std::regex point(R"re(\{"([a-z ]+)", (\d+), (\d+)\})re");
    std::vector<std::string> read;
    for (std::sregex_iterator at(program.begin(), program.end(), point), end; at != end; ++at) {
      read.push_back(fmt::format("{} ({}, {})", (*at)[1].str(), (*at)[2].str(), (*at)[3].str()));
    }
    std::vector<std::string> declared;
    for (const SamplePoint& p : c.points) {
      declared.push_back(fmt::format("{} ({}, {})", p.backdropName, p.dx + c.dx, p.dy + c.dy));
    }
    EXPECT_EQ(read, declared);
  }

  // The palette of a paletted source, whose entries past those written C
  // makes black.
  const std::string program = reproducerProgram(cases[1].reproduction);
  const std::string start = fmt::format("static SDL_Color palette[{}] = {{", kSourcePalette.size());
  const std::size_t from = program.find(start);
  ASSERT_NE(from, std::string::npos) << program;
  const std::string entries =
      program.substr(from + start.size(), program.find("};", from) - from - start.size());
  const std::regex entry(R"(\{(\d+), (\d+), (\d+), (\d+)\})");
  std::size_t i = 0;
  for (std::sregex_iterator at(entries.begin(), entries.end(), entry), end; at != end; ++at, ++i) {
    ASSERT_LT(i, kSourcePalette.size());
    const SDL_Color& c = kSourcePalette[i];
    EXPECT_EQ((*at).str(), fmt::format("{{{}, {}, {}, 0}}", c.r, c.g, c.b)) << "entry " << i;
  }
  EXPECT_EQ(i, 2 + kColours.size());
  for (; i < kSourcePalette.size(); ++i) {
    EXPECT_TRUE(kSourcePalette[i].r == 0 && kSourcePalette[i].g == 0 && kSourcePalette[i].b == 0)
        << "entry " << i << " is not black, and the program leaves it so";
  }
}

}  // namespace
}  // namespace blendgrid
