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
#include "present/colour_scales.h"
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

  const RgbImage image = writtenAndRead(drawTwinPicture(report));
  ASSERT_EQ(image.width, twinPictureBounds().w);
  ASSERT_EQ(image.height, twinPictureBounds().h);
  const PictureRect difference = twinPanel(pair, TwinPanel::Difference);
  EXPECT_EQ(pixelOf(image, difference.x + x, difference.y + y), twinDifferenceColour(-1));
  EXPECT_EQ(pixelOf(image, difference.x + x + 1, difference.y + y), twinDifferenceColour(0));
  EXPECT_EQ(pixelOf(image, difference.x, difference.y), twinDifferenceColour(0));
  const PictureRect brighter = twinPanel(pair + 1, TwinPanel::Difference);
  EXPECT_EQ(pixelOf(image, brighter.x, brighter.y), twinDifferenceColour(+2));
  // The twins themselves, as they are.
  const PictureRect abgr = twinPanel(pair, TwinPanel::Abgr);
  EXPECT_EQ(pixelOf(image, abgr.x + x, abgr.y + y), (Rgba{199, 0, 0, 255}));
  EXPECT_EQ(pixelOf(image, twinPanel(pair, TwinPanel::Rgba).x + x, abgr.y + y),
            (Rgba{200, 0, 0, 255}));
  // Darker and brighter, and either from the equal colour, look different.
  EXPECT_NE(twinDifferenceColour(-1), twinDifferenceColour(+1));
  EXPECT_NE(twinDifferenceColour(-1), twinDifferenceColour(0));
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

// A blending error of -5 at a sample point, which is no overall error, so
// that only the blending error can show it.
void plantBlendingError(SweepReport& report, const CaseKey& key, std::size_t point) {
  PointCheck& p = report.cases[caseIndex(key)].points[point];
  p.blendingIdeal = Rgba{200, 200, 200, 255};
  p.value = p.ideal = Rgba{200, 195, 200, 255};
}

constexpr std::size_t kRgb565Screen = 2, kRgb555Screen = 3, kIndex8Screen = 4;

TEST(SweepPictureTest, APlantedCaseShowsInItsStrokeInTheScalesColour) {
  SweepReport report = testing::identicalReport();
  const CaseKey differing{kRgb565Screen, ChannelOrder::ARGB, Colour::Green, 7};
  const CaseKey blending{kIndex8Screen, ChannelOrder::BGRA, Colour::White, 255};
  plantDifference(report, differing);
  plantBlendingError(report, blending, 1);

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
  EXPECT_EQ(difference(differing), sweepDifferenceColour(1));
  // Its neighbours in alpha, colour and destination.
  EXPECT_EQ(difference({kRgb565Screen, ChannelOrder::ARGB, Colour::Green, 6}),
            sweepDifferenceColour(0));
  EXPECT_EQ(difference({kRgb565Screen, ChannelOrder::ARGB, Colour::Red, 7}),
            sweepDifferenceColour(0));
  EXPECT_EQ(difference({kRgb555Screen, ChannelOrder::ARGB, Colour::Green, 7}),
            sweepDifferenceColour(0));
  EXPECT_EQ(blendingAt(blending, 1), deviationColour(-5));
  EXPECT_EQ(blendingAt(blending, 0), deviationColour(0));
  EXPECT_EQ(blendingAt({kIndex8Screen, ChannelOrder::BGRA, Colour::White, 254}, 1),
            deviationColour(0));
  EXPECT_EQ(blendingAt({kRgb555Screen, ChannelOrder::BGRA, Colour::White, 255}, 1),
            deviationColour(0));
  EXPECT_NE(sweepDifferenceColour(1), sweepDifferenceColour(0));
  EXPECT_NE(deviationColour(-5), deviationColour(0));
  EXPECT_NE(deviationColour(-5), deviationColour(+5));
}

// The pixels of image inside r that are not the background.
long inkIn(const RgbImage& image, const PictureRect& r) {
  long ink = 0;
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) ink += pixelOf(image, x, y) != kPictureBackground;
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
  report.destinations[kRgb555Screen].status = DestinationStatus::Refused;
  report.destinations[kRgb555Screen].reason = "Unsupported bits-per-pixel";
  // As a real report has them: nothing measured.
  std::fill(report.cases.begin() + firstCaseOf(kRgb555Screen),
            report.cases.begin() + endOfCasesOf(kRgb555Screen), SweepCase{});
  const CaseKey below{kIndex8Screen, ChannelOrder::ABGR, Colour::Blue, 128};
  plantDifference(report, below);

  const RgbImage image = writtenAndRead(drawSweepPicture(report));
  const std::vector<DestinationRecord>& drawn = report.destinations;
  ASSERT_EQ(image.width, sweepPictureBounds(drawn).w);
  ASSERT_EQ(image.height, sweepPictureBounds(drawn).h);
  EXPECT_LT(sweepPictureBounds(drawn).h, sweepPictureBounds(all.destinations).h);
  EXPECT_THROW(sweepDifferenceStroke(drawn, {kRgb555Screen, ChannelOrder::ABGR, Colour::Red, 0}),
               Error);
  EXPECT_THROW(sweepBlendingStroke(drawn, {kRgb555Screen, ChannelOrder::RGBA, Colour::Red, 0}, 0),
               Error);
  // The blocks after it move up into its place, and show their own cases.
  EXPECT_LT(sweepDifferenceStroke(drawn, below).y,
            sweepDifferenceStroke(all.destinations, below).y);
  EXPECT_EQ(strokeColour(image, sweepDifferenceStroke(drawn, below)), sweepDifferenceColour(1));
  EXPECT_EQ(strokeColour(image, sweepDifferenceStroke(
                                    drawn, {kIndex8Screen, ChannelOrder::ABGR, Colour::Blue, 127})),
            sweepDifferenceColour(0));
  EXPECT_EQ(strokeColour(image, sweepDifferenceStroke(
                                    drawn, {kRgb565Screen, ChannelOrder::ABGR, Colour::Blue, 128})),
            sweepDifferenceColour(0));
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
        unequal += pixelOf(image, panel.x + x, panel.y + y) != twinDifferenceColour(0);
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
  const SweepReport report{LibraryVersions{}, records, measureSweep(records)};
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
        ASSERT_EQ(pixelOf(image, b.x, b.y), deviationColour(blendingError(c.points[p])))
            << d.name << " " << caseName(c.key) << " point " << p;
      }
      if (c.key.order == kReferenceOrder) continue;
      const PictureRect s = sweepDifferenceStroke(records, c.key);
      ASSERT_EQ(pixelOf(image, s.x, s.y), sweepDifferenceColour(c.versusRgba->maxChannelDifference))
          << d.name << " " << caseName(c.key);
    }
  }
}

}  // namespace
}  // namespace blendgrid
