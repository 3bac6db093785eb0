// The pictures, written as PNG files and read back. On synthetic data, a
// planted one-level difference appears at the pixel and in the colour that
// the layout and the scale say, and equal pixels show the equal colour. On
// the real libraries, a pair's difference panel is uniform exactly when the
// report calls its composites identical, the sizes are the layout's, and the
// labels are there.
#include "pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colour_scales.h"
#include "composite.h"
#include "image_file.h"
#include "image_reader.h"
#include "names.h"
#include "scratch_directory.h"
#include "synthetic_sweep.h"
#include "video.h"

namespace blendgrid {
namespace {

using testing::RgbImage;

Rgba pixelOf(const RgbImage& image, int x, int y) {
  const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
  return Rgba{p[0], p[1], p[2], 255};
}

// The picture as a person gets it: written through the image writer, read
// back with libpng.
RgbImage writtenAndRead(SurfacePtr picture) {
  testing::ScratchDirectory dir;
  const std::string path = dir / "picture.png";
  writeImage(picture.get(), path);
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

TEST(SweepPictureTest, APlantedCaseShowsInItsStrokeInTheScalesColour) {
  std::vector<SweepCase> cases = testing::identicalCases();
  cases[caseIndex({ChannelOrder::ARGB, Colour::Green, 7})].versusRgba =
      SurfaceDifference{1, 1, std::nullopt};
  PointCheck& darker = cases[caseIndex({ChannelOrder::BGRA, Colour::White, 255})].points[1];
  darker.ideal = Rgba{200, 200, 200, 255};
  darker.value = Rgba{200, 195, 200, 255};

  const RgbImage image = writtenAndRead(drawSweepPicture(SweepReport{LibraryVersions{}, cases}));
  ASSERT_EQ(image.width, sweepPictureBounds().w);
  ASSERT_EQ(image.height, sweepPictureBounds().h);
  const auto strokeColour = [&image](const PictureRect& r) {
    const Rgba c = pixelOf(image, r.x, r.y);
    // One colour over the whole stroke.
    EXPECT_EQ(pixelOf(image, r.x + r.w - 1, r.y + r.h - 1), c);
    return c;
  };
  EXPECT_EQ(strokeColour(sweepDifferenceStroke({ChannelOrder::ARGB, Colour::Green, 7})),
            sweepDifferenceColour(1));
  EXPECT_EQ(strokeColour(sweepDifferenceStroke({ChannelOrder::ARGB, Colour::Green, 6})),
            sweepDifferenceColour(0));
  EXPECT_EQ(strokeColour(sweepDifferenceStroke({ChannelOrder::ARGB, Colour::Red, 7})),
            sweepDifferenceColour(0));
  EXPECT_EQ(strokeColour(sweepDeviationStroke({ChannelOrder::BGRA, Colour::White, 255}, 1)),
            deviationColour(-5));
  EXPECT_EQ(strokeColour(sweepDeviationStroke({ChannelOrder::BGRA, Colour::White, 255}, 0)),
            deviationColour(0));
  EXPECT_EQ(strokeColour(sweepDeviationStroke({ChannelOrder::BGRA, Colour::White, 254}, 1)),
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
  HeadlessVideo video;
  SurfacePtr backdrop = drawnBackdrop();
  const SweepReport report{LibraryVersions{}, measureSweep(backdrop.get())};
  const RgbImage image = writtenAndRead(drawSweepPicture(report));
  ASSERT_EQ(image.width, sweepPictureBounds().w);
  ASSERT_EQ(image.height, sweepPictureBounds().h);

  for (const SweepCase& c : report.cases) {
    if (c.key.alpha == 0) {
      const PictureRect stroke = sweepDeviationStroke(c.key, 0);
      EXPECT_GT(inkIn(image, PictureRect{0, stroke.y, stroke.x - 1, stroke.h}), 0)
          << caseName(c.key) << ": its strip has no label";
    }
    if (c.key.order != kReferenceOrder) {
      const PictureRect d = sweepDifferenceStroke(c.key);
      ASSERT_EQ(pixelOf(image, d.x, d.y), sweepDifferenceColour(c.versusRgba->maxChannelDifference))
          << caseName(c.key);
    }
  }
}

}  // namespace
}  // namespace blendgrid
