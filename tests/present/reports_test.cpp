// The reports as text and JSON, on a synthetic sweep with a planted
// difference: each names it at its case, and the text fits a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_space.h"
#include "report_json.h"
#include "report_text.h"
#include "synthetic_sweep.h"

namespace blendgrid {
namespace {

TEST(SweepReportTest, APlantedDifferenceIsNamedAtItsCaseInTextAndJson) {
  std::vector<SweepCase> cases = testing::identicalCases();
  const CaseKey planted{ChannelOrder::ARGB, Colour::Green, 7};
  cases[caseIndex(planted)].versusRgba =
      SurfaceDifference{1, 1, PixelPair{40, 12, Rgba{0, 90, 0, 255}, Rgba{0, 91, 0, 255}}};
  cases[caseIndex({ChannelOrder::BGRA, Colour::White, 254})].points[1].value = Rgba{3, 0, 0, 255};
  const SweepReport report{LibraryVersions{}, cases};

  const nlohmann::ordered_json json = toJson(report);
  const nlohmann::ordered_json& c = json.at("cases").at(caseIndex(planted));
  EXPECT_EQ(c.at("order"), "ARGB");
  EXPECT_EQ(c.at("colour"), nlohmann::ordered_json({0, 255, 0}));
  EXPECT_EQ(c.at("alpha"), 7);
  const nlohmann::ordered_json& first = c.at("versus_rgba").at("first_difference");
  EXPECT_EQ(first.at("x"), 40);
  EXPECT_EQ(first.at("y"), 12);
  EXPECT_EQ(first.at("rgba"), nlohmann::ordered_json({0, 90, 0, 255}));
  EXPECT_EQ(first.at("argb"), nlohmann::ordered_json({0, 91, 0, 255}));
  EXPECT_EQ(json.at("summary").at("cases_differing_from_rgba"), 1);

  const std::string text = toText(report);
  EXPECT_NE(text.find("\nARGB         1 of 1024        1  7\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nBGRA         3  BGRA white alpha 254, black gap: 3,0,0 / 0,0,0\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nOrders that differ from RGBA: ARGB, in 1 of 3072 cases, by up to 1\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace blendgrid
