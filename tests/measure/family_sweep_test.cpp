// The family sweep through the real SDL: each unit's cases, where they
// stand in the space and what they are measured against, on the 32-bit
// screen and the ARGB8888 surface; and what the keyed pixels and the RLE
// twin of a case say where a fault is planted in its composite.
#include "measure/family_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../support/probed_destinations.h"
#include "core/error.h"
#include "core/video.h"
#include "measure/family_summary.h"
#include "measure/sweep_workers.h"

namespace blendgrid {
namespace {

std::vector<DestinationRecord> twoDestinations() {
  std::vector<DestinationRecord> chosen;
  for (const DestinationRecord& d : testing::probedDestinations()) {
    if (d.index == rowOf(Destination::Screen32) ||
        d.index == rowOf(Destination::OffScreenArgb8888)) {
      chosen.push_back(d);
    }
  }
  return chosen;
}

std::string nameOf(const FamilyKey& k) {
  return std::string(familyRow(k.family).name) + " " + sourceRow(k.source).name + " " +
         colourName(k.colour) + " " + std::to_string(k.alpha) + " " +
         kConversionNames[static_cast<std::size_t>(k.conversion)] + " on row " +
         std::to_string(k.destination);
}

// As made, then the display format onto each of the five screens, each
// screen's units together.
TEST(FamilyUnitsTest, EveryUnitIsOfAFamilyWithoutRleAndTheScreensComeInTurn) {
  constexpr std::size_t kAScreen = 3 * 4 * 256 + 2 * 4;
  EXPECT_EQ(familyUnitCount(), 6 * kAScreen);
  std::size_t perPixel = 0;
  for (std::size_t u = 0; u < familyUnitCount(); ++u) {
    const FamilyUnit unit = familyUnitAt(u);
    EXPECT_FALSE(familyRow(unit.family).rle) << u;
    EXPECT_EQ(unit.conversion == Conversion::AsMade, u < kAScreen) << u;
    if (unit.conversion == Conversion::DisplayFormat) {
      EXPECT_EQ(kDestinations[unit.screen].source, DestinationSource::Screen) << u;
      EXPECT_EQ(unit.screen, familyUnitAt(u / kAScreen * kAScreen).screen) << u;
    }
    if (unit.family == BlitFamily::PerPixel) ++perPixel;
  }
  EXPECT_EQ(perPixel, 6 * kColours.size() * 256);
  EXPECT_THROW(familyUnitAt(familyUnitCount()), Error);
}

// Every case of the space is measured by a unit of its family without RLE,
// of its colour and alpha, and of its screen in the display format.
TEST(FamilyUnitsTest, EveryCaseHasTheUnitThatMeasuresIt) {
  for (std::size_t index = 0; index < kFamilySpace.size(); ++index) {
    const FamilyKey key = kFamilySpace.keyAt(index);
    const FamilyUnit unit = familyUnitAt(familyUnitOf(key));
    ASSERT_EQ(unit.family, familyRow(key.family).withoutRle) << nameOf(key);
    ASSERT_EQ(unit.conversion, key.conversion) << nameOf(key);
    ASSERT_EQ(unit.colour, key.colour) << nameOf(key);
    ASSERT_EQ(unit.alpha, key.alpha) << nameOf(key);
    if (key.conversion == Conversion::DisplayFormat) {
      ASSERT_EQ(unit.screen, key.destination) << nameOf(key);
    }
  }
}

// Measures the given units in this process, in their order.
void measureTheseUnits(const std::vector<DestinationRecord>& destinations,
                       const std::vector<std::size_t>& units,
                       const std::function<void(const FamilyCase&)>& record) {
  measureFamilyUnits(destinations, everyFamilyAndSource(), eachOf(units), record);
}

// Made-up records of two families onto one destination: each check counts
// the cases it finds, from the first; a refused case counts as refused
// alone; the largest deviation is the blending ideal's for per-pixel alpha
// and the asked-for ideal's otherwise.
TEST(FamilySummaryTest, EachCheckCountsItsCasesFromTheFirst) {
  const auto recordAt = [](BlitFamily family, SourceFormat source, int alpha) {
    FamilyRecord r;
    r.index = static_cast<std::uint32_t>(
        kFamilySpace.indexOf(FamilyKey{0, Conversion::AsMade, family, source, Colour::Red, alpha}));
    return r;
  };
  std::vector<FamilyRecord> records;
  FamilyRecord unlikeTwin = recordAt(BlitFamily::PerPixelRle, SourceFormat::ARGB, 10);
  unlikeTwin.bits =
      FamilyRecord::kHasTwin | FamilyRecord::kHasReference | FamilyRecord::kRleAfterBlit;
  unlikeTwin.versusPlainTwin.differing.pixels = 3;
  unlikeTwin.points[0].blendingIdeal = Rgba{10, 0, 0, 255};
  unlikeTwin.points[0].value = Rgba{14, 0, 0, 255};
  unlikeTwin.points[0].ideal = Rgba{200, 0, 0, 255};  // SDL_gfx's, not the blit's
  FamilyRecord refused = recordAt(BlitFamily::PerPixelRle, SourceFormat::ARGB, 20);
  refused.bits = FamilyRecord::kRefused | FamilyRecord::kHasTwin;
  refused.versusPlainTwin.differing.pixels = 5;  // counted as refused alone
  FamilyRecord keyed = recordAt(BlitFamily::ColourKey, SourceFormat::RGB565, 255);
  keyed.keyed.pixels = 7;
  keyed.alphaUnlikePromise.pixels = 1;
  keyed.points[2].ideal = Rgba{0, 0, 0, 255};
  keyed.points[2].value = Rgba{0, 9, 0, 255};
  FamilyRecord keyedAgain = recordAt(BlitFamily::ColourKey, SourceFormat::INDEX8, 255);
  keyedAgain.keyed.pixels = 1;
  records = {unlikeTwin, refused, keyed, keyedAgain};
  const std::vector<FamilyFindings> found = summarizeFamilies(records);
  ASSERT_EQ(found.size(), 2u);
  const FamilyFindings& rle = found[0];
  EXPECT_EQ(rle.family, BlitFamily::PerPixelRle);
  EXPECT_EQ(rle.cases, 2u);
  EXPECT_EQ(rle.refused.cases, 1u);
  EXPECT_EQ(rle.refused.first, refused.index);
  EXPECT_EQ(rle.unlikePlainTwin.cases, 1u);
  EXPECT_EQ(rle.unlikePlainTwin.first, unlikeTwin.index);
  EXPECT_EQ(rle.rleShown.cases, 1u);
  EXPECT_EQ(rle.largestIdealDeviation, 4);
  const FamilyFindings& key = found[1];
  EXPECT_EQ(key.family, BlitFamily::ColourKey);
  EXPECT_EQ(key.keyedChanged.cases, 2u);
  EXPECT_EQ(key.keyedChanged.first, keyed.index);
  EXPECT_EQ(key.alphaUnlikePromise.cases, 1u);
  EXPECT_EQ(key.largestIdealDeviation, 9);
  EXPECT_EQ(key.worstCase, keyed.index);
  EXPECT_TRUE(key.anyFinding());
}

// The units that the tests measure: green at alphas 200 and 255.
std::vector<std::size_t> greenUnits() {
  std::vector<std::size_t> units;
  for (std::size_t u = 0; u < familyUnitCount(); ++u) {
    const FamilyUnit unit = familyUnitAt(u);
    if (unit.colour == Colour::Green && (unit.alpha == 200 || unit.alpha == 255)) {
      units.push_back(u);
    }
  }
  return units;
}

// Three workers measure what this process measures alone, record for
// record, in the order of the space; the messages of refused blits come
// through the workers' lists to this process's. First of the tests that
// start SDL: the workers are forked before it starts. The units are green
// at 200 and 255, and onto the 8-bit screen at 200, where blits are
// refused.
TEST(FamilyWorkersTest, WorkersMeasureWhatThisProcessMeasures) {
  std::vector<DestinationRecord> destinations = twoDestinations();
  for (const DestinationRecord& d : testing::probedDestinations()) {
    if (d.index == rowOf(Destination::Screen8)) destinations.push_back(d);
  }
  std::sort(
      destinations.begin(), destinations.end(),
      [](const DestinationRecord& a, const DestinationRecord& b) { return a.index < b.index; });
  const std::vector<std::size_t> units = greenUnits();
  std::size_t lastDone = 0;
  const FamilySweep inWorkers =
      measureSweepInWorkers(destinations, everyFamilyAndSource(), units, 3, {}, {},
                            [&](std::size_t done, std::size_t total) {
                              EXPECT_GE(done, lastDone);
                              EXPECT_EQ(total, units.size());
                              lastDone = done;
                            })
          .families;
  std::vector<FamilyRecord> here;
  RefusalMessages messages;
  {
    const HeadlessVideo video;
    measureTheseUnits(destinations, units,
                      [&](const FamilyCase& c) { here.push_back(recordOf(c, messages)); });
  }
  std::sort(here.begin(), here.end(),
            [](const FamilyRecord& a, const FamilyRecord& b) { return a.index < b.index; });
  ASSERT_EQ(inWorkers.records.size(), here.size());
  std::size_t refused = 0;
  for (std::size_t i = 0; i < here.size(); ++i) {
    const FamilyRecord& w = inWorkers.records[i];
    const FamilyRecord& h = here[i];
    ASSERT_EQ(w.index, h.index) << nameOf(h.key());
    EXPECT_EQ(w.checksums.stored, h.checksums.stored) << nameOf(h.key());
    EXPECT_EQ(w.checksums.readBack, h.checksums.readBack) << nameOf(h.key());
    EXPECT_EQ(w.status, h.status) << nameOf(h.key());
    EXPECT_EQ(w.keyed.pixels, h.keyed.pixels) << nameOf(h.key());
    EXPECT_EQ(w.versusPlainTwin.differing.pixels, h.versusPlainTwin.differing.pixels)
        << nameOf(h.key());
    EXPECT_EQ(inWorkers.messages.at(w.message), messages.at(h.message)) << nameOf(h.key());
    if (h.has(FamilyRecord::kRefused)) {
      ++refused;
      EXPECT_NE(messages.at(h.message), "") << nameOf(h.key());
    }
  }
  // Both SDLs refuse some of the blits with a surface alpha onto the palette.
  EXPECT_GT(refused, 0u);
}

class FamilySweepTest : public ::testing::Test {
 protected:
  HeadlessVideo video_;
};

// A unit of each family, at an alpha between the ends where it has one:
// each case once, in the space, the reference source's without a
// reference of its own, every RLE case with its plain twin.
TEST_F(FamilySweepTest, EachUnitMeasuresEverySourceOfItsFamiliesOnEveryDestination) {
  const std::vector<DestinationRecord> destinations = twoDestinations();
  ASSERT_EQ(destinations.size(), 2u);
  const std::vector<std::size_t> units = greenUnits();
  std::set<std::size_t> seen;
  std::vector<FamilyCase> cases;
  measureTheseUnits(destinations, units, [&](const FamilyCase& c) {
    const std::size_t index = kFamilySpace.indexOf(c.key);
    EXPECT_LT(index, kFamilySpace.size()) << nameOf(c.key);
    EXPECT_TRUE(seen.insert(index).second) << nameOf(c.key) << " twice";
    cases.push_back(c);
  });
  // Per destination: per-pixel 4 sources, per-surface and key-and-surface
  // 8, colour key 12, each with its RLE twin, at alphas 200 and 255; the
  // plain copy of 12 at 255 alone. As made onto both, and in the display
  // format onto the screen.
  const std::size_t perDestination = 2 * (2 * 4 + 2 * 8 + 2 * 8) + 2 * 12 + 12;
  EXPECT_EQ(cases.size(), 3 * perDestination);
  // What a run of the units must hold, which the workers check theirs by.
  const std::vector<std::size_t> wanted =
      familyCasesOf(destinations, everyFamilyAndSource(), units);
  EXPECT_EQ(std::vector<std::size_t>(seen.begin(), seen.end()), wanted);
  for (const FamilyCase& c : cases) {
    const BlitFamilyRow& f = familyRow(c.key.family);
    EXPECT_EQ(c.versusReference.has_value(), c.key.source != referenceSourceOf(c.key.family))
        << nameOf(c.key);
    EXPECT_EQ(c.versusPlainTwin.has_value(), f.rle) << nameOf(c.key);
    EXPECT_NE(c.checksums.stored, 0u) << nameOf(c.key);
    if (c.key.conversion == Conversion::DisplayFormat) {
      EXPECT_EQ(c.key.destination, rowOf(Destination::Screen32)) << nameOf(c.key);
    }
  }
}

// The display format onto the 16-bit screen: its mode is set for its
// units, and their cases are of that screen alone, converted.
TEST_F(FamilySweepTest, TheDisplayFormatIsMeasuredOntoItsOwnScreen) {
  std::vector<DestinationRecord> screens;
  for (const DestinationRecord& d : testing::probedDestinations()) {
    if (d.index == rowOf(Destination::Screen32) || d.index == rowOf(Destination::Screen16)) {
      screens.push_back(d);
    }
  }
  std::vector<std::size_t> units;
  for (std::size_t u = 0; u < familyUnitCount(); ++u) {
    const FamilyUnit unit = familyUnitAt(u);
    if (unit.conversion == Conversion::DisplayFormat &&
        unit.screen == rowOf(Destination::Screen16) && unit.colour == Colour::Blue &&
        unit.alpha == 255) {
      units.push_back(u);
    }
  }
  ASSERT_EQ(units.size(), 5u);  // one a family
  std::size_t measured = 0;
  measureTheseUnits(screens, units, [&](const FamilyCase& c) {
    ++measured;
    EXPECT_EQ(c.key.conversion, Conversion::DisplayFormat) << nameOf(c.key);
    EXPECT_EQ(c.key.destination, rowOf(Destination::Screen16)) << nameOf(c.key);
  });
  EXPECT_EQ(measured, 2 * 4 + 2 * 8 + 2 * 8 + 2 * 12 + 12u);
  const SDL_Surface* screen = SDL_GetVideoSurface();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->format->BitsPerPixel, 16);
}

// A keyed pixel drawn over, and an RLE composite unlike its twin, planted
// in the composite after the blit: each check finds just that pixel.
TEST_F(FamilySweepTest, APlantedKeyedPixelAndAnRleCompositeUnlikeItsTwinAreFound) {
  const DestinationRecord d = twoDestinations().front();
  SurfacePtr backdrop = makeDestination(d);
  SurfacePtr plain = copyDestination(d, backdrop.get());
  SurfacePtr rle = copyDestination(d, backdrop.get());
  const SDL_Rect corner{0, 0, kDiscCorner, kDiscCorner};
  const DrawnSource red(SourceFormat::XRGB8888, BlitFamily::ColourKey, Colour::Red, 255);
  const FamilyBlit withoutRle =
      measureFamilyBlit(red, BlitFamily::ColourKey, 255, backdrop.get(), plain.get());
  ASSERT_FALSE(withoutRle.refused());
  SurfacePtr source =
      drawSource(SourceFormat::XRGB8888, BlitFamily::ColourKeyRle, Colour::Red, 255);
  setFamilyFlags(source.get(), BlitFamily::ColourKeyRle, 255);
  ASSERT_EQ(compositeCornerAsSdlDoes(rle.get(), source.get(), backdrop.get()), 0) << SDL_GetError();
  ASSERT_TRUE(compareSurfaces(plain.get(), rle.get(), corner).identical());
  // (90, 90) holds the key: a pixel there drawn over is a keyed pixel that
  // changed the destination, and unlike the twin.
  setPixel(rle.get(), 90, 90, Rgba{1, 2, 3, 255});
  const KeyedChange keyed = keyedPixelsChanged(source.get(), backdrop.get(), rle.get(), corner);
  EXPECT_EQ(keyed.changedPixels, 1);
  ASSERT_TRUE(keyed.first.has_value());
  EXPECT_EQ(keyed.first->x, 90);
  EXPECT_EQ(keyed.first->y, 90);
  const SurfaceDifference twin = compareSurfaces(plain.get(), rle.get(), corner);
  EXPECT_EQ(twin.differingPixels, 1);
  ASSERT_TRUE(twin.firstDifference.has_value());
  EXPECT_EQ(twin.firstDifference->x, 90);
}

}  // namespace
}  // namespace blendgrid
