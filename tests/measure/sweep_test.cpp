// The sweep. On synthetic data: a planted difference is found at its case
// and destination by the summary, a planted change of a destination's alpha
// at its pixel, a planted short pitch and a planted wrong backdrop pixel make
// a destination unusable, and alpha ranges are right at their edges. On the
// real libraries, with few library pixels written down: what SDL gives for
// each destination, backdrops that read back as their stripes, alpha 0 that
// changes nothing, blending ideals worked out by hand, copies of the screens
// that blit as the screens do, and the sweep's corner that holds everything a
// whole cell's blit changes and agrees with the twin report; and the JSON's
// lines, written by the workers, that make the document of the cases.
#include "measure/sweep.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/video.h"
#include "measure/case_space.h"
#include "measure/composite.h"
#include "measure/destinations.h"
#include "measure/processes.h"
#include "measure/surface_compare.h"
#include "measure/sweep_workers.h"
#include "measure/twin_pairs.h"
#include "present/names.h"
#include "probed_destinations.h"
#include "runs/report_json.h"
#include "synthetic_sweep.h"

namespace blendgrid {
namespace {

bool onSdl2Based() {
  const char* expected = std::getenv("EXPECTED_IMPLEMENTATION");
  return expected != nullptr && std::string(expected) == "SDL2-based";
}

TEST(SweepSummaryTest, PlantedFaultsAreFoundAtTheirCasesAndSetTheExitStatus) {
  SweepReport report = testing::identicalReport();
  EXPECT_EQ(exitStatusFor(summarize(report)), 0);

  report.cases[caseIndex({rowOf(Destination::Screen16), ChannelOrder::ARGB, Colour::Green, 7})]
      .versusRgba =
      SurfaceDifference{1, 1, PixelPair{40, 12, Rgba{0, 90, 0, 255}, Rgba{0, 91, 0, 255}}};
  const CaseKey blended{rowOf(Destination::Screen8), ChannelOrder::BGRA, Colour::White, 254};
  report.cases[caseIndex(blended)].points[1].value = Rgba{3, 0, 0, 255};

  SweepSummary summary = summarize(report);
  EXPECT_EQ(exitStatusFor(summary), 1);
  EXPECT_EQ(summary.differingCases, 1);
  EXPECT_EQ(summary.largestDifference, 1);
  EXPECT_EQ(summary.blending.error, 3);
  EXPECT_EQ(summary.blending.caseIndex, caseIndex(blended));
  for (const DestinationSummary& d : summary.destinations) {
    for (const OrderSummary& o : d.orders) {
      const bool planted =
          d.destination == rowOf(Destination::Screen16) && o.order == ChannelOrder::ARGB;
      EXPECT_EQ(o.differingCases, planted ? 1 : 0) << destinationName(d.destination);
      const std::vector<AlphaRange> alphas =
          planted ? std::vector<AlphaRange>{{7, 7}} : std::vector<AlphaRange>{};
      EXPECT_EQ(o.differingAlphas, alphas);
    }
  }
  EXPECT_EQ(summary.orders[static_cast<std::size_t>(ChannelOrder::ARGB)].differingCases, 1);

  // A change of the destination's alpha alone sets the status too, and so
  // does an unusable screen; a refused one does not.
  SweepReport alpha = testing::identicalReport();
  alpha
      .cases[caseIndex({rowOf(Destination::OffScreenArgb8888), ChannelOrder::RGBA, Colour::Red, 0})]
      .destinationAlpha = AlphaChange{3, AlphaChange::Pixel{0, 11, 0, 255}};
  summary = summarize(alpha);
  EXPECT_EQ(exitStatusFor(summary), 1);
  const DestinationSummary& argb8888 = summary.destinations[rowOf(Destination::OffScreenArgb8888)];
  EXPECT_EQ(argb8888.casesChangingAlpha, 1);
  EXPECT_EQ(argb8888.firstAlphaChange,
            caseIndex({rowOf(Destination::OffScreenArgb8888), ChannelOrder::RGBA, Colour::Red, 0}));

  for (const auto& [status, exitStatus] :
       {std::pair{DestinationStatus::Refused, 0}, std::pair{DestinationStatus::Unusable, 1}}) {
    SweepReport screens = testing::identicalReport();
    screens.destinations[rowOf(Destination::Screen15)].status = status;
    summary = summarize(screens);
    EXPECT_EQ(exitStatusFor(summary), exitStatus);
    EXPECT_EQ(summary.destinations.size(), kDestinationCount - 1);
  }
}

TEST(SweepSummaryTest, DrawingErrorsCountNoColourWhereBothAlphasAreZero) {
  SweepCase c;
  c.key = CaseKey{0, ChannelOrder::RGBA, Colour::Red, 0};
  c.cellPixel = Rgba{0, 0, 0, 0};
  EXPECT_EQ(drawingErrors(c), (std::array<int, 4>{0, 0, 0, 0}));
  c.key.alpha = 128;
  c.cellPixel = Rgba{127, 0, 0, 180};
  EXPECT_EQ(drawingErrors(c), (std::array<int, 4>{-128, 0, 0, 52}));
  EXPECT_EQ(drawingError(c), -128);
}

// An ARGB8888 surface of the screen's size with the backdrop drawn in it.
SurfacePtr alphaBackdrop() {
  DestinationRecord record = testing::allMeasured()[rowOf(Destination::OffScreenArgb8888)];
  return makeDestination(record);
}

TEST(DestinationAlphaTest, APlantedChangeIsFoundAtItsPixel) {
  HeadlessVideo video;
  SurfacePtr before = alphaBackdrop();
  SurfacePtr after = alphaBackdrop();
  const SDL_Rect corner{0, 0, kDiscCorner, kDiscCorner};
  EXPECT_TRUE(compareAlpha(before.get(), after.get(), corner).kept());
  // A colour changed, its alpha kept; then an alpha changed, inside the
  // corner and outside it.
  setPixel(after.get(), 3, 2, Rgba{7, 7, 7, 255});
  EXPECT_TRUE(compareAlpha(before.get(), after.get(), corner).kept());
  setPixel(after.get(), 60, 14, Rgba{0, 0, 0, 9});
  setPixel(after.get(), 50, 90, Rgba{0, 0, 0, 200});
  setPixel(after.get(), 300, 5, Rgba{255, 255, 255, 0});
  const AlphaChange change = compareAlpha(before.get(), after.get(), corner);
  EXPECT_EQ(change.changedPixels, 2);
  ASSERT_TRUE(change.first);
  EXPECT_EQ(change.first->x, 60);
  EXPECT_EQ(change.first->y, 14);
  EXPECT_EQ(change.first->before, 0);
  EXPECT_EQ(change.first->after, 9);
}

TEST(DestinationCheckTest, AShortPitchOrAWrongBackdropPixelMakesAScreenUnusable) {
  HeadlessVideo video;
  SurfacePtr good = makeDestination(testing::allMeasured()[rowOf(Destination::Screen16)]);
  EXPECT_EQ(pitchProblem(good.get()), "");
  EXPECT_EQ(backdropProblem(good.get()), "");

  // The classic SDL's 15-bit screen: 400 pixels of 2 bytes in rows of 400.
  SurfacePtr narrow = makeDestination(testing::allMeasured()[rowOf(Destination::Screen16)]);
  const Uint16 pitch = narrow->pitch;
  narrow->pitch = 400;
  EXPECT_EQ(pitchProblem(narrow.get()),
            "its pitch is 400 bytes, but a row of 400 pixels takes 800");
  narrow->pitch = pitch;

  setPixel(good.get(), 17, 31, Rgba{255, 255, 255, 255});
  EXPECT_EQ(backdropProblem(good.get()),
            "the backdrop drawn reads back wrong in 1 pixels (88001 white), the first at (17, "
            "31) reads 255,255,255,255");
}

TEST(ProcessesTest, AFailingOrDyingProcessIsNamed) {
  const auto name = [](std::size_t i) { return "task " + std::to_string(i + 1); };
  EXPECT_EQ(runInProcesses(
                3, [](std::size_t i) { return std::string(i + 1, 'x'); }, name),
            (std::vector<std::string>{"x", "xx", "xxx"}));
  // Task 1 waits until it is killed: a task that fails is noticed as it
  // ends, not once the others are done, or this would never return.
  struct Failing {
    const char* what;
    std::function<void()> second;
    const char* message;
  };
  for (const Failing& f : std::vector<Failing>{
           {"throws", [] { throw Error("no luck"); }, "task 2 failed: no luck"},
           {"aborts", [] { std::abort(); }, "task 2 was killed by signal 6 (Aborted)"},
           {"exits", [] { std::_Exit(3); }, "task 2 exited with status 3 before its work was done"},
       }) {
    try {
      runInProcesses(
          2,
          [&f](std::size_t i) -> std::string {
            if (i == 0) {
              for (;;) pause();
            }
            f.second();
            return "";
          },
          name);
      ADD_FAILURE() << "a task that " << f.what << " went unnoticed";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), f.message) << f.what;
    }
  }
}

TEST(AlphaRangesTest, RunsAreRightAtTheirEdges) {
  std::vector<int> every(kAlphaLevels);
  for (int a = 0; a < kAlphaLevels; ++a) every[a] = a;
  for (const auto& [alphas, expected] :
       std::vector<std::pair<std::vector<int>, std::vector<AlphaRange>>>{
           {{}, {}},
           {{0}, {{0, 0}}},
           {{255}, {{255, 255}}},
           {{0, 255}, {{0, 0}, {255, 255}}},
           {{3, 4, 5, 9}, {{3, 5}, {9, 9}}},
           {{0, 1, 254, 255}, {{0, 1}, {254, 255}}},
           {every, {{0, 255}}},
       }) {
    std::array<bool, kAlphaLevels> marked{};
    for (int a : alphas) marked[a] = true;
    EXPECT_EQ(alphaRanges(marked), expected) << ::testing::PrintToString(alphas);
  }
}

// The real sweep, probed and measured in worker processes as the program
// does it, each case's line of the JSON written by the worker that measured
// it, once for all the tests below. At least three workers, so that their
// cases interleave in the document.
class RealSweepTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    destinations_ = testing::probedDestinations();
    const FamilySelection sweep = theSweepAlone();
    MeasuredSweep written = measureSweepInWorkers(
        destinations_, sweep, familyUnitsOf(sweep), std::max<std::size_t>(defaultJobs(), 3),
        [](const SweepCase& c, const DestinationRecord& on, std::string& out) {
          appendCaseLine(out, c, on.name);
        });
    cases_ = std::move(written.cases);
    lines_ = std::move(written.texts);
    video_ = std::make_unique<HeadlessVideo>();
  }
  static void TearDownTestSuite() {
    cases_.clear();
    lines_ = {};
    video_.reset();  // SDL_Quit, after every surface is freed
  }
  static const SweepCase& at(const CaseKey& key) { return cases_.at(caseIndex(key)); }
  static const DestinationRecord& record(std::size_t destination) {
    return destinations_.at(destination);
  }

  static inline std::vector<DestinationRecord> destinations_;
  static inline std::vector<SweepCase> cases_;
  static inline CaseTexts lines_;
  static inline std::unique_ptr<HeadlessVideo> video_;
};

TEST_F(RealSweepTest, EachDestinationIsAsSdlGivesItAndEachFormatIsMeasuredOnce) {
  ASSERT_EQ(destinations_.size(), kDestinationCount);
  std::set<std::string> measured;
  for (std::size_t i = 0; i < kDestinationCount; ++i) {
    const DestinationRecord& d = record(i);
    EXPECT_EQ(d.index, i);
    if (i == rowOf(Destination::Screen15)) continue;
    EXPECT_TRUE(d.measured()) << d.name << ": " << d.reason;
    EXPECT_TRUE(measured.insert(d.name).second) << d.name << " is measured twice";
    EXPECT_EQ(d.palette.size(), i == rowOf(Destination::Screen8) ? 256u : 0u) << d.name;
    // The SDL2-based SDL's 24-bit screen on a big-endian machine holds red
    // in the low byte of a pixel's value, and the off-screen 24-bit surface
    // then the other way round.
    const bool bigEndian24 =
        SDL_BYTEORDER == SDL_BIG_ENDIAN && onSdl2Based() && kDestinations[i].bitsPerPixel == 24;
    EXPECT_EQ(d.name, bigEndian24 ? destinationName(i == rowOf(Destination::Screen24)
                                                        ? rowOf(Destination::OffScreenBgr888)
                                                        : rowOf(Destination::Screen24))
                                  : destinationName(i));
  }
  // The 15-bit screen: the classic SDL's has rows too short for its pixels,
  // the SDL2-based SDL has none.
  const DestinationRecord& fifteen = record(rowOf(Destination::Screen15));
  if (onSdl2Based()) {
    EXPECT_EQ(fifteen.status, DestinationStatus::Refused);
    EXPECT_EQ(fifteen.reason, "Unsupported bits-per-pixel");
  } else {
    EXPECT_EQ(fifteen.status, DestinationStatus::Unusable);
    EXPECT_EQ(fifteen.name, "RGB555");
    EXPECT_EQ(fifteen.pitch, 400);
    EXPECT_EQ(fifteen.reason, "its pitch is 400 bytes, but a row of 400 pixels takes 800");
  }
}

// The document of the workers' lines, each placed by its case, is the one
// that this process writes of the cases alone, byte for byte.
TEST_F(RealSweepTest, TheWorkersLinesMakeTheDocumentThatThisProcessWrites) {
  const SweepReport report{LibraryVersions{}, destinations_, cases_, {}};
  EXPECT_TRUE(jsonTextInPieces(report, summarize(report), lines_).joined() == jsonText(report))
      << "the workers' lines make another document";
}

TEST_F(RealSweepTest, EveryBackdropReadsBackAsItsStripes) {
  for (const DestinationRecord& d : destinations_) {
    if (!d.measured()) continue;
    SurfacePtr destination = makeDestination(d);
    EXPECT_EQ(backdropProblem(destination.get()), "") << d.name;
  }
}

TEST_F(RealSweepTest, AtAlphaZeroEveryCompositeIsTheBackdrop) {
  for (const DestinationRecord& d : destinations_) {
    if (!d.measured()) continue;
    for (const ChannelOrderInfo& order : kChannelOrders) {
      for (const ColourInfo& colour : kColours) {
        const SweepCase& c = at({d.index, order.order, colour.colour, 0});
        // What becomes of a destination's alpha is measured on its own.
        for (const PointCheck& p : c.points) {
          EXPECT_EQ(largestDifference(p.backdrop, p.value, Channels::Colour), 0)
              << d.name << " " << caseName(c.key) << " " << p.backdropName;
        }
        EXPECT_FALSE(c.differsFromRgba()) << d.name << " " << caseName(c.key);
      }
    }
  }
}

// Red at alpha 128 is stored as 127,0,0,180 (SDL_gfx blends into the cell's
// transparent black). Over white: 127 * 180/255 + 255 * 75/255 = 165.1 for
// red and 75 for green and blue. RGB565 keeps their top bits, 20 (10100), 18
// (010010) and 9 (01001), which read as their bits repeated: 10100 101 = 165,
// 010010 01 = 73 and 01001 010 = 74; RGB555 keeps 20, 9 and 9: 165, 74, 74.
// The 3-3-2 palette's nearest entry is 182, 73, 85. Over black: 89.6,
// rounded to 90, kept as 11 (01011), read as 01011 010 = 90; the palette's
// nearest, 73. The same on both SDLs: the SDL2-based one reads 20 as 164
// and 18 as 72, but an ideal is not what the SDL under test reads.
TEST_F(RealSweepTest, BlendingIdealsAreThoseWorkedOutByHand) {
  struct Expected {
    std::size_t destination;
    Rgba overWhite, overBlack;
  };
  for (const Expected& e :
       {Expected{rowOf(Destination::Screen16), {165, 73, 74, 255}, {90, 0, 0, 255}},
        Expected{rowOf(Destination::OffScreenBgr565), {165, 73, 74, 255}, {90, 0, 0, 255}},
        Expected{rowOf(Destination::OffScreenRgb555), {165, 74, 74, 255}, {90, 0, 0, 255}},
        Expected{rowOf(Destination::Screen8), {182, 73, 85, 255}, {73, 0, 0, 255}},
        Expected{rowOf(Destination::Screen32), {165, 75, 75, 255}, {90, 0, 0, 255}}}) {
    const SweepCase& c = at({e.destination, ChannelOrder::RGBA, Colour::Red, 128});
    EXPECT_EQ(c.cellPixel, (Rgba{127, 0, 0, 180}));
    EXPECT_EQ(c.points[0].blendingIdeal, e.overWhite) << record(e.destination).name;
    EXPECT_EQ(c.points[1].blendingIdeal, e.overBlack) << record(e.destination).name;
  }
}

TEST_F(RealSweepTest, TheTwinCellsMeasureAsInTheTwinReport) {
  SurfacePtr backdrop = drawnBackdrop();
  for (const PairReport& pair : measureTwinPairs(backdrop.get())) {
    const SweepCase& rgba =
        at({rowOf(Destination::Screen32), ChannelOrder::RGBA, pair.rgba.colour, pair.rgba.alpha});
    const SweepCase& abgr =
        at({rowOf(Destination::Screen32), ChannelOrder::ABGR, pair.rgba.colour, pair.rgba.alpha});
    const std::string where = caseName(abgr.key);
    for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
      // The twin report composites at the cell's place, the sweep at (0, 0):
      // the backdrop repeats every 20 rows, and both places start a stripe.
      EXPECT_EQ(rgba.points[p].ideal, pair.ideal[p].ideal) << where;
      EXPECT_EQ(rgba.points[p].value, pair.ideal[p].rgba) << where;
      EXPECT_EQ(abgr.points[p].value, pair.ideal[p].abgr) << where;
    }
    // The twin report compares the whole screen, the sweep only the corner.
    // A cell at y = 300 loses the disc's last row, y = 400, off the screen:
    // only where the whole corner is on screen are both the same pixels.
    ASSERT_TRUE(abgr.versusRgba) << where;
    if (pair.compositeX + kDiscCorner > kScreenWidth ||
        pair.compositeY + kDiscCorner > kScreenHeight) {
      continue;
    }
    const SurfaceDifference& sweep = *abgr.versusRgba;
    EXPECT_EQ(sweep.differingPixels, pair.composites.differingPixels) << where;
    EXPECT_EQ(sweep.maxChannelDifference, pair.composites.maxChannelDifference) << where;
    ASSERT_EQ(sweep.firstDifference.has_value(), pair.composites.firstDifference.has_value());
    if (sweep.firstDifference) {
      EXPECT_EQ(sweep.firstDifference->x + pair.compositeX, pair.composites.firstDifference->x);
      EXPECT_EQ(sweep.firstDifference->y + pair.compositeY, pair.composites.firstDifference->y);
      EXPECT_EQ(sweep.firstDifference->second, pair.composites.firstDifference->second);
    }
  }
}

// The alphas where the libraries' paths part: the ends, the first levels,
// around half, the window's translucent alpha.
constexpr std::array<int, 12> kSampledAlphas{0, 1, 2, 3, 64, 127, 128, 129, 182, 200, 254, 255};

// The pixels of region whose colours differ; alpha is not compared, since
// what becomes of a destination's alpha is measured on its own.
long coloursDiffering(SDL_Surface* first, SDL_Surface* second, const SDL_Rect& region) {
  // Alike, they hold the same colours; read pixel by pixel only where not.
  if (compareSurfaces(first, second, region).identical()) return 0;
  long differing = 0;
  for (int y = region.y; y < region.y + region.h; ++y) {
    for (int x = region.x; x < region.x + region.w; ++x) {
      differing +=
          largestDifference(pixelAt(first, x, y), pixelAt(second, x, y), Channels::Colour) != 0;
    }
  }
  return differing;
}

// A whole cell blitted as the window blits it, onto a fresh destination:
// outside the disc's corner it leaves the backdrop's colours, and inside
// the corner it makes the colours that the sweep's blit of the corner alone
// makes.
TEST_F(RealSweepTest, TheCornerHoldsAllThatAWholeCellsBlitChanges) {
  const SDL_Rect corner{0, 0, kDiscCorner, kDiscCorner};
  const SDL_Rect right{kDiscCorner, 0, kScreenWidth - kDiscCorner, kScreenHeight};
  const SDL_Rect below{0, kDiscCorner, kDiscCorner, kScreenHeight - kDiscCorner};
  for (const DestinationRecord& d : destinations_) {
    if (!d.measured()) continue;
    SurfacePtr backdrop = makeDestination(d);
    SurfacePtr whole = makeDestination(d);
    SurfacePtr cornerOnly = makeDestination(d);
    for (const ChannelOrderInfo& order : kChannelOrders) {
      for (const ColourInfo& colour : kColours) {
        for (const int alpha : kSampledAlphas) {
          const Cell cell{order.order, colour.colour, static_cast<std::uint8_t>(alpha), 0, 0};
          SurfacePtr cellSurface = drawCellSurface(cell);
          compositeAlone(whole.get(), cellSurface.get(), cell, backdrop.get());
          ASSERT_EQ(compositeCornerAsSdlDoes(cornerOnly.get(), cellSurface.get(), backdrop.get()),
                    0);
          const std::string where =
              d.name + " " + caseName({d.index, order.order, colour.colour, alpha});
          ASSERT_EQ(coloursDiffering(whole.get(), cornerOnly.get(), corner), 0) << where;
          for (const SDL_Rect& outside : {right, below}) {
            ASSERT_EQ(coloursDiffering(whole.get(), backdrop.get(), outside), 0)
                << where << ": pixels outside the corner differ";
          }
          for (const PointCheck& p : at({d.index, order.order, colour.colour, alpha}).points) {
            ASSERT_EQ(pixelAt(cornerOnly.get(), p.x, p.y), p.value) << where;
          }
        }
      }
    }
  }
}

// The screens are measured on copies of their formats: for each depth but
// 15 (whose classic screen no pixel fits), cells blitted onto the screen
// itself make what they make on its copy.
TEST_F(RealSweepTest, ScreensBlitAsTheirCopies) {
  const SDL_Rect corner{0, 0, kDiscCorner, kDiscCorner};
  for (const DestinationRecord& d : destinations_) {
    if (!d.measured() || d.row().source != DestinationSource::Screen) continue;
    SDL_Surface* screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, d.row().bitsPerPixel, 0);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0)), 0);
    drawStripedBackdrop(screen);
    SurfacePtr pristine = copySurface(screen, "the screen's backdrop");
    SurfacePtr copy = makeDestination(d);
    SurfacePtr copyBackdrop = makeDestination(d);
    ASSERT_TRUE(compareSurfaces(screen, copy.get()).identical()) << d.name;
    for (const ChannelOrderInfo& order : kChannelOrders) {
      for (const int alpha : {1, 128, 182, 254}) {
        const Cell cell{order.order, Colour::Blue, static_cast<std::uint8_t>(alpha), 0, 0};
        SurfacePtr cellSurface = drawCellSurface(cell);
        ASSERT_EQ(compositeCornerAsSdlDoes(screen, cellSurface.get(), pristine.get()), 0);
        ASSERT_EQ(compositeCornerAsSdlDoes(copy.get(), cellSurface.get(), copyBackdrop.get()), 0);
        EXPECT_TRUE(compareSurfaces(screen, copy.get(), corner).identical())
            << d.name << " " << caseName({d.index, order.order, Colour::Blue, alpha});
      }
    }
  }
  setScreenMode();
}

}  // namespace
}  // namespace blendgrid
