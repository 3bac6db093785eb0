// A made-up sweep written by the report's own JSON writer and read back as a
// stored run: each point's value and ideal come back as the run held them,
// a family case that follows another takes its values and holds no ideals,
// and a run of schema 2, whose family lines hold no ideals, is read all the
// same.
#include "runs/stored_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "runs/report_json.h"
#include "synthetic_sweep.h"

namespace blendgrid {
namespace {

constexpr std::size_t kDestination = 0;
// Of the sources, the reference one's cases have points of their own, and
// RGB565's follow them but at the alpha where it differs.
constexpr int kDiffering = 77;

FamilyKey keyOf(SourceFormat source, int alpha) {
  return FamilyKey{kDestination, Conversion::AsMade, BlitFamily::PerSurface,
                   source,       Colour::Green,      alpha};
}

// A point's value and ideal, each of its own at every case and point.
Rgba valueAt(std::size_t index, std::size_t point) {
  return Rgba{static_cast<std::uint8_t>(index % 251), static_cast<std::uint8_t>(point), 9, 255};
}
Rgba idealAt(std::size_t index, std::size_t point) {
  return Rgba{static_cast<std::uint8_t>(index % 241), static_cast<std::uint8_t>(point), 3,
              static_cast<std::uint8_t>(200 + point)};
}

SweepReport madeUpSweep() {
  SweepReport report = testing::identicalReport();
  report.libraries.sdlLinked = "1.2.15";
  report.libraries.sdlGfxBuilt = "2.0.25";
  report.destinations.resize(1);
  for (std::size_t i = firstCaseOf(kDestination); i < endOfCasesOf(kDestination); ++i) {
    for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
      report.cases[i].points[p].value = valueAt(i, p);
      Rgba ideal = idealAt(i, p);
      ideal.a = 255;  // a per-pixel case's ideal is opaque
      report.cases[i].points[p].ideal = ideal;
    }
  }
  for (const SourceFormat source : {SourceFormat::XRGB8888, SourceFormat::RGB565}) {
    for (int alpha = 0; alpha < kAlphaLevels; ++alpha) {
      FamilyRecord r;
      r.index = static_cast<std::uint32_t>(kFamilySpace.indexOf(keyOf(source, alpha)));
      if (source != referenceSourceOf(BlitFamily::PerSurface)) {
        r.bits = FamilyRecord::kHasReference;
        if (alpha == kDiffering) r.versusReference.differing.pixels = 1;
      }
      for (std::size_t p = 0; p < kFamilyPoints.size(); ++p) {
        r.points[p].value = valueAt(r.index, p);
        r.points[p].ideal = idealAt(r.index, p);
      }
      report.families.records.push_back(r);
    }
  }
  std::sort(report.families.records.begin(), report.families.records.end(),
            [](const FamilyRecord& a, const FamilyRecord& b) { return a.index < b.index; });
  report.families.measured = true;
  return report;
}

const DigestedCase& familyCase(const RunDigest& run, SourceFormat source, int alpha) {
  const std::size_t index = familyCaseIndex(keyOf(source, alpha));
  const auto found = std::find_if(run.familyCases.begin(), run.familyCases.end(),
                                  [&](const DigestedCase& c) { return c.index == index; });
  EXPECT_NE(found, run.familyCases.end());
  return *found;
}

TEST(StoredRunReadingTest, EachPointsValueAndIdealComeBackAsTheRunHeldThem) {
  const SweepReport report = madeUpSweep();
  const std::string text = jsonText(report);
  nlohmann::json schema2 = nlohmann::json::parse(text);
  schema2["schema"] = 2;
  for (nlohmann::json& line : schema2.at("family_cases")) line.erase("ideal");

  for (const int schema : {3, 2}) {
    SCOPED_TRACE("schema " + std::to_string(schema));
    const RunDigest run = parseStoredRun(schema == 3 ? text : schema2.dump(), RunKind::Sweep,
                                         "made-up.json", Reading::AsAnyLayout);
    ASSERT_EQ(run.cases.size(), kCasesPerDestination);
    for (const DigestedCase& c : run.cases) {
      ASSERT_TRUE(c.digest.holdsIdeals) << c.index;
      for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
        ASSERT_EQ(c.digest.values[p][0], report.cases[c.index].points[p].value) << c.index;
        ASSERT_EQ(c.digest.ideals[p], report.cases[c.index].points[p].ideal) << c.index;
      }
    }
    ASSERT_EQ(run.familyCases.size(), 2u * kAlphaLevels);
    for (int alpha = 0; alpha < kAlphaLevels; ++alpha) {
      const DigestedCase& reference = familyCase(run, SourceFormat::XRGB8888, alpha);
      const DigestedCase& other = familyCase(run, SourceFormat::RGB565, alpha);
      const bool own = alpha == kDiffering;
      const auto measured = [](const FamilyKey& key) {
        return static_cast<std::size_t>(kFamilySpace.indexOf(key));
      };
      const std::size_t otherIndex = measured(keyOf(SourceFormat::RGB565, alpha));
      const std::size_t referenceIndex = measured(keyOf(SourceFormat::XRGB8888, alpha));
      EXPECT_EQ(reference.digest.holdsIdeals, schema == 3) << alpha;
      EXPECT_EQ(other.digest.holdsIdeals, own && schema == 3) << alpha;
      for (std::size_t p = 0; p < kFamilyPoints.size(); ++p) {
        EXPECT_EQ(reference.digest.values[p][0], valueAt(referenceIndex, p));
        EXPECT_EQ(other.digest.values[p][0], valueAt(own ? otherIndex : referenceIndex, p));
        if (schema == 2) continue;
        EXPECT_EQ(reference.digest.ideals[p], idealAt(referenceIndex, p));
        if (own) {
          EXPECT_EQ(other.digest.ideals[p], idealAt(otherIndex, p));
        }
      }
    }
  }
}

}  // namespace
}  // namespace blendgrid
