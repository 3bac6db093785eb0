// The pictures, written as PNG files and read back. On synthetic data, a
// planted difference appears at the pixel and in the colour that the layout
// and the scale say, equal pixels show the equal colour, and a destination
// not measured has no block but a line. On the real libraries, a pair's
// difference panel is uniform exactly when the report calls its composites
// identical, every stroke of the sweep shows its case in its scale's colour,
// the sizes are the layout's, and the labels are there.
#include "present/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/video.h"
#include "files/image_file.h"
#include "image_reader.h"
#include "measure/composite.h"
#include "measure/destinations.h"
#include "present/names.h"
#include "probed_destinations.h"
#include "scratch_directory.h"
#include "synthetic_sweep.h"

namespace blendgrid {
namespace {

using testing::RgbImage;

Rgba pixelOf(const RgbImage& image, int x, int y) {
  const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
  return Rgba{p[0], p[1], p[2], 255};
}

// The colours the pictures must show, written out from the published tables
// rather than taken from the code that draws them. ColorBrewer's RdBu of 11
// classes runs from 5,48,97 (darkest blue) through 247,247,247 (its pale grey
// centre) to 103,0,31 (darkest red); viridis is sampled at a third, two
// thirds and the whole of its range.
constexpr Rgba kWhite{255, 255, 255, 255};  // the pictures' background
constexpr Rgba kPaleGrey{247, 247, 247, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// The twins' difference: the centre where they agree, and one level already
// three classes out, so that it shows plainly: ABGR darker by 1 is the third
// class from the blue end, 67,147,195; brighter by 1 the third from the red
// end, 214,96,77, and by 2 the second, 178,24,43.
constexpr Rgba kTwinsEqual = kPaleGrey;
constexpr Rgba kAbgrDarkerBy1{67, 147, 195, 255};
constexpr Rgba kAbgrBrighterBy1{214, 96, 77, 255};
constexpr Rgba kAbgrBrighterBy2{178, 24, 43, 255};

// The sweep's difference from RGBA: black where equal, then viridis for 1, 2,
// and 3 or more levels.
Rgba expectedSweepDifference(int levels) {
  if (levels == 0) return kBlack;
  if (levels == 1) return Rgba{49, 104, 142, 255};
  if (levels == 2) return Rgba{53, 183, 121, 255};
  return Rgba{253, 231, 37, 255};
}

// A deviation from ideal: the centre for none, then a class further out for
// each bin, 1, 2 to 3, 4 to 15, 16 to 63, 64 and more; blues darker than
// ideal, reds brighter. So -5 (4 to 15, the third bin) is 67,147,195 and +5 is
// 214,96,77.
Rgba expectedDeviation(int levels) {
  constexpr Rgba kDarker[] = {kPaleGrey,           {209, 229, 240, 255}, {146, 197, 222, 255},
                              {67, 147, 195, 255}, {33, 102, 172, 255},  {5, 48, 97, 255}};
  constexpr Rgba kBrighter[] = {kPaleGrey,          {253, 219, 199, 255}, {244, 165, 130, 255},
                                {214, 96, 77, 255}, {178, 24, 43, 255},   {103, 0, 31, 255}};
  const int magnitude = levels < 0 ? -levels : levels;
  const int bin = magnitude == 0    ? 0
                  : magnitude == 1  ? 1
                  : magnitude <= 3  ? 2
                  : magnitude <= 15 ? 3
                  : magnitude <= 63 ? 4
                                    : 5;
  return levels < 0 ? kDarker[bin] : kBrighter[bin];
}

// The picture as a person gets it: written through the image writer, read
// back with libpng.
RgbImage writtenAndRead(SurfacePtr picture, std::uintmax_t* fileSize = nullptr) {
  testing::ScratchDirectory dir;
  const std::string path = dir / "picture.png";
  writeImage(picture.get(), path);
  if (fileSize != nullptr) *fileSize = std::filesystem::file_size(path);
  return testing::readPng(path);
}

PixelGrid uniformGrid(const Rgba& colour) {
  return PixelGrid{kDiscCorner, kDiscCorner,
                   std::vector<Rgba>(static_cast<std::size_t>(kDiscCorner) * kDiscCorner, colour)};
}

TEST(TwinPictureTest, APlantedOneLevelDifferenceShowsAtItsPixelInTheScalesColour) {
  TwinReport report;
  report.pairs.resize(kTwinPairs.size());
  for (PairReport& p : report.pairs) {
    p.rgbaDisc = p.abgrDisc = uniformGrid(Rgba{200, 0, 0, 255});
  }
  const std::size_t pair = 4;
  const int x = 10, y = 20;
  report.pairs[pair].abgrDisc.pixels[static_cast<std::size_t>(y) * kDiscCorner + x] =
      Rgba{199, 0, 0, 255};
  report.pairs[pair + 1].abgrDisc.pixels[0] = Rgba{200, 2, 0, 255};
  report.pairs[pair + 2].abgrDisc.pixels[0] = Rgba{201, 0, 0, 255};

  const RgbImage image = writtenAndRead(drawTwinPicture(report));
  ASSERT_EQ(image.width, twinPictureBounds().w);
  ASSERT_EQ(image.height, twinPictureBounds().h);
  const PictureRect difference = twinPanel(pair, TwinPanel::Difference);
  const Rgba darker = pixelOf(image, difference.x + x, difference.y + y);
  EXPECT_EQ(darker, kAbgrDarkerBy1);
  EXPECT_EQ(pixelOf(image, difference.x + x + 1, difference.y + y), kTwinsEqual);
  EXPECT_EQ(pixelOf(image, difference.x, difference.y), kTwinsEqual);
  const PictureRect brighterBy2 = twinPanel(pair + 1, TwinPanel::Difference);
  EXPECT_EQ(pixelOf(image, brighterBy2.x, brighterBy2.y), kAbgrBrighterBy2);
  const PictureRect brighterBy1 = twinPanel(pair + 2, TwinPanel::Difference);
  const Rgba brighter = pixelOf(image, brighterBy1.x, brighterBy1.y);
  EXPECT_EQ(brighter, kAbgrBrighterBy1);
  // The twins themselves, as they are.
  const PictureRect abgr = twinPanel(pair, TwinPanel::Abgr);
  EXPECT_EQ(pixelOf(image, abgr.x + x, abgr.y + y), (Rgba{199, 0, 0, 255}));
  EXPECT_EQ(pixelOf(image, twinPanel(pair, TwinPanel::Rgba).x + x, abgr.y + y),
            (Rgba{200, 0, 0, 255}));
  // Darker and brighter, and either from the equal colour, look different.
  EXPECT_NE(darker, brighter);
  EXPECT_NE(darker, kTwinsEqual);
  EXPECT_NE(brighter, kTwinsEqual);
}

// The colour of a stroke, which is one colour all over.
Rgba strokeColour(const RgbImage& image, const PictureRect& r) {
  const Rgba c = pixelOf(image, r.x, r.y);
  EXPECT_EQ(pixelOf(image, r.x + r.w - 1, r.y + r.h - 1), c);
  return c;
}

// A difference of one level from RGBA, planted in the difference of a case.
void plantDifference(SweepReport& report, const CaseKey& key) {
  report.cases[caseIndex(key)].versusRgba = SurfaceDifference{1, 1, std::nullopt};
}

// A blending error of levels at a sample point, which is no overall error, so
// that only the blending error can show it.
void plantBlendingError(SweepReport& report, const CaseKey& key, std::size_t point, int levels) {
  PointCheck& p = report.cases[caseIndex(key)].points[point];
  p.blendingIdeal = Rgba{200, 200, 200, 255};
  p.value = p.ideal = Rgba{200, static_cast<std::uint8_t>(200 + levels), 200, 255};
}

TEST(SweepPictureTest, APlantedCaseShowsInItsStrokeInTheScalesColour) {
  SweepReport report = testing::identicalReport();
  const CaseKey differing{rowOf(Destination::Screen16), ChannelOrder::ARGB, Colour::Green, 7};
  const CaseKey blending{rowOf(Destination::Screen8), ChannelOrder::BGRA, Colour::White, 255};
  const CaseKey brighter{rowOf(Destination::Screen8), ChannelOrder::BGRA, Colour::Blue, 255};
  plantDifference(report, differing);
  plantBlendingError(report, blending, 1, -5);
  plantBlendingError(report, brighter, 1, +5);

  const RgbImage image = writtenAndRead(drawSweepPicture(report));
  const std::vector<DestinationRecord>& drawn = report.destinations;
  ASSERT_EQ(image.width, sweepPictureBounds(drawn).w);
  ASSERT_EQ(image.height, sweepPictureBounds(drawn).h);
  const auto difference = [&](const CaseKey& key) {
    return strokeColour(image, sweepDifferenceStroke(drawn, key));
  };
  const auto blendingAt = [&](const CaseKey& key, std::size_t point) {
    return strokeColour(image, sweepBlendingStroke(drawn, key, point));
  };
  // One level: viridis at a third of its range.
  const Rgba oneLevel = difference(differing);
  EXPECT_EQ(oneLevel, (Rgba{49, 104, 142, 255}));
  // Its neighbours in alpha, colour and destination.
  EXPECT_EQ(difference({rowOf(Destination::Screen16), ChannelOrder::ARGB, Colour::Green, 6}),
            kBlack);
  EXPECT_EQ(difference({rowOf(Destination::Screen16), ChannelOrder::ARGB, Colour::Red, 7}), kBlack);
  EXPECT_EQ(difference({rowOf(Destination::Screen15), ChannelOrder::ARGB, Colour::Green, 7}),
            kBlack);
  // -5 and +5 lie in the bin of 4 to 15, the third class out from the centre.
  const Rgba darker = blendingAt(blending, 1);
  EXPECT_EQ(darker, (Rgba{67, 147, 195, 255}));
  const Rgba brighterByFive = blendingAt(brighter, 1);
  EXPECT_EQ(brighterByFive, (Rgba{214, 96, 77, 255}));
  EXPECT_EQ(blendingAt(blending, 0), kPaleGrey);
  EXPECT_EQ(blendingAt({rowOf(Destination::Screen8), ChannelOrder::BGRA, Colour::White, 254}, 1),
            kPaleGrey);
  EXPECT_EQ(blendingAt({rowOf(Destination::Screen15), ChannelOrder::BGRA, Colour::White, 255}, 1),
            kPaleGrey);
  EXPECT_NE(oneLevel, kBlack);
  EXPECT_NE(darker, kPaleGrey);
  EXPECT_NE(darker, brighterByFive);
}

// Made-up records of two families onto the 32-bit screen, as made: every
// case equal to its reference, but for the planted ones, which show in
// their own pixel or square, below the destinations' blocks, in the colour
// that the legend gives them: a difference of one level, a keyed pixel
// drawn, a blit refused; an RLE case by its difference from the blit
// without RLE. The reference source of a family without RLE has no row.
TEST(SweepPictureTest, PlantedFamilyCasesShowInTheirCellsInTheLegendsColours) {
  SweepReport report = testing::identicalReport();
  const std::size_t screen = rowOf(Destination::Screen32);
  FamilyKey oneLevel{
      screen, Conversion::AsMade, BlitFamily::PerSurface, SourceFormat::RGB565, Colour::Green, 130};
  FamilyKey twinOff{
      screen, Conversion::AsMade, BlitFamily::PerSurfaceRle, SourceFormat::XRGB8888, Colour::Red,
      9};
  FamilyKey keyed{
      screen, Conversion::AsMade, BlitFamily::ColourKey, SourceFormat::INDEX8, Colour::Blue, 255};
  FamilyKey refused{
      screen, Conversion::AsMade, BlitFamily::ColourKey, SourceFormat::RGB565, Colour::White, 255};
  for (const BlitFamily family :
       {BlitFamily::PerSurface, BlitFamily::PerSurfaceRle, BlitFamily::ColourKey}) {
    for (const SourceFormat source :
         {SourceFormat::XRGB8888, SourceFormat::RGB565, SourceFormat::INDEX8}) {
      for (const ColourInfo& colour : kColours) {
        for (int alpha = alphaLevelsOf(family) == 1 ? 255 : 0; alpha < 256; ++alpha) {
          const FamilyKey key{screen, Conversion::AsMade, family, source, colour.colour, alpha};
          FamilyRecord r;
          r.index = static_cast<std::uint32_t>(kFamilySpace.indexOf(key));
          r.bits = source == referenceSourceOf(family) ? 0 : FamilyRecord::kHasReference;
          if (familyRow(family).rle) r.bits |= FamilyRecord::kHasTwin;
          if (key == oneLevel) {
            r.versusReference.differing.pixels = 3;
            r.versusReference.largest = 1;
          }
          if (key == twinOff) {
            r.versusPlainTwin.differing.pixels = 1;
            r.versusPlainTwin.largest = 9;
          }
          if (key == keyed) r.keyed.pixels = 1;
          if (key == refused) r.bits |= FamilyRecord::kRefused;
          report.families.records.push_back(r);
        }
      }
    }
  }
  report.families.measured = true;
  const RgbImage image = writtenAndRead(drawSweepPicture(report));
  const auto at = [&](const FamilyKey& key) {
    return strokeColour(image, sweepFamilyCase(report, key));
  };
  EXPECT_GT(image.height, sweepPictureBounds(report.destinations).h);
  EXPECT_EQ(at(oneLevel), (Rgba{49, 104, 142, 255}));
  EXPECT_EQ(at(twinOff), (Rgba{253, 231, 37, 255}));
  EXPECT_EQ(at(keyed), kWhite);
  EXPECT_EQ(at(refused), (Rgba{160, 160, 160, 255}));
  // Their neighbours: the next four alphas, another colour, the blit with
  // RLE, are equal.
  FamilyKey next = oneLevel;
  next.alpha = 132;
  EXPECT_EQ(at(next), kBlack);
  next = oneLevel;
  next.colour = Colour::Blue;
  EXPECT_EQ(at(next), kBlack);
  next = oneLevel;
  next.family = BlitFamily::PerSurfaceRle;
  EXPECT_EQ(at(next), kBlack);
  next = keyed;
  next.colour = Colour::Green;
  EXPECT_EQ(at(next), kBlack);
  FamilyKey reference = oneLevel;
  reference.source = SourceFormat::XRGB8888;
  EXPECT_THROW(sweepFamilyCase(report, reference), Error);
}

// The pixels of image inside r that are not the background.
long inkIn(const RgbImage& image, const PictureRect& r) {
  long ink = 0;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) ink += pixelOf(image, x, y) != kWhite;
  }
  return ink;
}

// The picture above the blocks: the header, the lines of the destinations
// not drawn, the legend; it stops two lines above the first block's strips,
// short of the block's title.
long inkAboveTheBlocks(const RgbImage& image, const std::vector<DestinationRecord>& drawn) {
  const PictureRect first = sweepBlendingStroke(drawn, {0, ChannelOrder::RGBA, Colour::Red, 0}, 0);
  return inkIn(image, PictureRect{0, 0, image.width, first.y - 24});
}

TEST(SweepPictureTest, ARefusedDestinationIsNamedAndHasNoBlock) {
  const SweepReport all = testing::identicalReport();
  SweepReport report = all;
  report.destinations[rowOf(Destination::Screen15)].status = DestinationStatus::Refused;
  report.destinations[rowOf(Destination::Screen15)].reason = "Unsupported bits-per-pixel";
  // As a real report has them: nothing measured.
  std::fill(report.cases.begin() + firstCaseOf(rowOf(Destination::Screen15)),
            report.cases.begin() + endOfCasesOf(rowOf(Destination::Screen15)), SweepCase{});
  const CaseKey below{rowOf(Destination::Screen8), ChannelOrder::ABGR, Colour::Blue, 128};
  plantDifference(report, below);

  const RgbImage image = writtenAndRead(drawSweepPicture(report));
  const std::vector<DestinationRecord>& drawn = report.destinations;
  ASSERT_EQ(image.width, sweepPictureBounds(drawn).w);
  ASSERT_EQ(image.height, sweepPictureBounds(drawn).h);
  EXPECT_LT(sweepPictureBounds(drawn).h, sweepPictureBounds(all.destinations).h);
  EXPECT_THROW(sweepDifferenceStroke(
                   drawn, {rowOf(Destination::Screen15), ChannelOrder::ABGR, Colour::Red, 0}),
               Error);
  EXPECT_THROW(sweepBlendingStroke(
                   drawn, {rowOf(Destination::Screen15), ChannelOrder::RGBA, Colour::Red, 0}, 0),
               Error);
  // The blocks after it move up into its place, and show their own cases.
  EXPECT_LT(sweepDifferenceStroke(drawn, below).y,
            sweepDifferenceStroke(all.destinations, below).y);
  EXPECT_EQ(strokeColour(image, sweepDifferenceStroke(drawn, below)), (Rgba{49, 104, 142, 255}));
  EXPECT_EQ(
      strokeColour(image, sweepDifferenceStroke(drawn, {rowOf(Destination::Screen8),
                                                        ChannelOrder::ABGR, Colour::Blue, 127})),
      kBlack);
  EXPECT_EQ(
      strokeColour(image, sweepDifferenceStroke(drawn, {rowOf(Destination::Screen16),
                                                        ChannelOrder::ABGR, Colour::Blue, 128})),
      kBlack);
  // The line that names it, above the blocks.
  EXPECT_GT(inkAboveTheBlocks(image, drawn),
            inkAboveTheBlocks(writtenAndRead(drawSweepPicture(all)), all.destinations));
}

TEST(RealPicturesTest, DifferencePanelsAreUniformExactlyWhenTheReportSaysIdentical) {
  HeadlessVideo video;
  SurfacePtr backdrop = drawnBackdrop();
  const TwinReport report{LibraryVersions{}, measureTwinPairs(backdrop.get())};
  const RgbImage image = writtenAndRead(drawTwinPicture(report));
  ASSERT_EQ(image.width, twinPictureBounds().w);
  ASSERT_EQ(image.height, twinPictureBounds().h);

  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& p = report.pairs[i];
    const PictureRect panel = twinPanel(i, TwinPanel::Difference);
    long unequal = 0;
    for (int y = 0; y < p.rgbaDisc.height; ++y) {
      for (int x = 0; x < p.rgbaDisc.width; ++x) {
        unequal += pixelOf(image, panel.x + x, panel.y + y) != kTwinsEqual;
      }
    }
    EXPECT_EQ(unequal == 0, p.composites.identical()) << "pair " << i + 1 << ": " << unequal;
    // The disc is drawn: the RGBA panel is not all background.
    EXPECT_GT(inkIn(image, twinPanel(i, TwinPanel::Rgba)), 0) << "pair " << i + 1;
    // Its label, left of the panels.
    EXPECT_GT(inkIn(image, PictureRect{0, panel.y, twinPanel(i, TwinPanel::Rgba).x - 1, 8}), 0)
        << "pair " << i + 1;
  }
  // The title and the column headings.
  EXPECT_GT(inkIn(image, PictureRect{0, 0, image.width, twinPanel(0, TwinPanel::Rgba).y - 1}), 0);
}

TEST(RealPicturesTest, TheSweepPictureHasTheLayoutsSizeAndItsLabels) {
  const std::vector<DestinationRecord>& records = testing::probedDestinations();
  HeadlessVideo video;
  const SweepReport report{LibraryVersions{}, records, measureSweep(records), {}};
  std::uintmax_t fileSize = 0;
  const RgbImage image = writtenAndRead(drawSweepPicture(report), &fileSize);
  ASSERT_EQ(image.width, sweepPictureBounds(records).w);
  ASSERT_EQ(image.height, sweepPictureBounds(records).h);
  // Small enough to attach to a bug report.
  EXPECT_LT(fileSize, 500u * 1024);

  for (const DestinationRecord& d : records) {
    if (!d.measured()) {
      EXPECT_THROW(sweepBlendingStroke(records, {d.index, ChannelOrder::RGBA, Colour::Red, 0}, 0),
                   Error)
          << d.name << " is not measured, and has no block";
      continue;
    }
    for (const ChannelOrderInfo& order : kChannelOrders) {
      // The order's name, just left of its group of strips in each panel.
      const CaseKey top{d.index, order.order, Colour::Red, 0};
      const CaseKey bottom{d.index, order.order, Colour::White, 0};
      const PictureRect first = sweepBlendingStroke(records, top, 0);
      const int height = sweepBlendingStroke(records, bottom, 1).y + 1 - first.y;
      const int differenceX = sweepDifferenceStroke(records, {d.index, ChannelOrder::ABGR}).x;
      for (const int x : {first.x, differenceX}) {
        EXPECT_GT(inkIn(image, PictureRect{x - 40, first.y, 40, height}), 0)
            << d.name << " " << order.name << ": a group of strips has no label";
      }
    }
    for (std::size_t i = firstCaseOf(d.index); i < endOfCasesOf(d.index); ++i) {
      const SweepCase& c = report.cases[i];
      ASSERT_EQ(c.key, caseKeyAt(i));
      for (std::size_t p = 0; p < c.points.size(); ++p) {
        const PictureRect b = sweepBlendingStroke(records, c.key, p);
        ASSERT_EQ(pixelOf(image, b.x, b.y), expectedDeviation(blendingError(c.points[p])))
            << d.name << " " << caseName(c.key) << " point " << p;
      }
      if (c.key.order == kReferenceOrder) continue;
      const PictureRect s = sweepDifferenceStroke(records, c.key);
      ASSERT_EQ(pixelOf(image, s.x, s.y),
                expectedSweepDifference(c.versusRgba->maxChannelDifference))
          << d.name << " " << caseName(c.key);
    }
  }
}

}  // namespace
}  // namespace blendgrid
