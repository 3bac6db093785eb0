#include "pictures.h"

#include <SDL_gfxPrimitives.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "colour_scales.h"
#include "error.h"
#include "names.h"

namespace blendgrid {
namespace {

// SDL_gfx's built-in font.
constexpr int kGlyph = 8;
constexpr int kLine = 12;  // from one line of text to the next
constexpr int kMargin = 8;
constexpr Rgba kInk{0, 0, 0, 255};
constexpr Rgba kFaintInk{96, 96, 96, 255};

// The twin picture: a title, column headings, then a row of three panels
// for each pair, labelled on the left, and the scale below.
constexpr int kTwinLabelWidth = 24 * kGlyph;
constexpr int kTwinPanelSize = kDiscCorner;
constexpr int kTwinPanelGap = 8;
constexpr int kTwinHeadingsTop = kMargin + 3 * kLine + 8;
constexpr int kTwinRowsTop = kTwinHeadingsTop + kLine;
constexpr int kTwinRowPitch = kTwinPanelSize + kTwinPanelGap;
constexpr int kTwinLegendTop = kTwinRowsTop + static_cast<int>(kTwinPairs.size()) * kTwinRowPitch;
// The headers' lines, the libraries' the longest of them, fit in this many
// characters.
constexpr int kHeaderColumns = 78;
constexpr int kTwinWidth = std::max(kMargin + kTwinLabelWidth + 3 * kTwinRowPitch - kTwinPanelGap,
                                    kMargin + kHeaderColumns * kGlyph) +
                           kMargin;
constexpr int kTwinHeight = kTwinLegendTop + 5 * kLine + kMargin;

// The sweep picture: 2 pixels an alpha across, two panels of strips, each
// with an alpha axis and its scale.
constexpr int kAlphaWidth = 2;
constexpr int kSweepLabelWidth = 11 * kGlyph;
constexpr int kPlotLeft = kMargin + kSweepLabelWidth;
constexpr int kPlotWidth = kAlphaLevels * kAlphaWidth;
constexpr int kSweepWidth = kPlotLeft + kPlotWidth + 4 * kGlyph;
constexpr int kGroupGap = 6;
constexpr int kAxisHeight = 4 + 2 + kGlyph + 4;  // ticks, their labels
constexpr int kLegendHeight = 4 * kLine + 4;

// Difference panel: one stroke 8 high per order and colour; RGBA is the
// reference and has none.
constexpr int kDifferenceStrokeHeight = kGlyph;
constexpr int kDifferencePitch = kDifferenceStrokeHeight + 2;
constexpr int kDifferenceOrders = static_cast<int>(kChannelOrders.size()) - 1;
constexpr int kDifferenceTop = kMargin + 3 * kLine + 8 + 2 * kLine;
constexpr int kDifferenceHeight =
    kDifferenceOrders * static_cast<int>(kColours.size()) * kDifferencePitch +
    (kDifferenceOrders - 1) * kGroupGap;

// Deviation panel: per order and colour a strip of one stroke per sample
// point, the white stripe above the black gap.
constexpr int kDeviationStrokeHeight = 5;
constexpr int kDeviationStripHeight = 2 * kDeviationStrokeHeight + 1;
constexpr int kDeviationPitch = kDeviationStripHeight + 2;
constexpr int kDeviationTop =
    kDifferenceTop + kDifferenceHeight + kAxisHeight + kLegendHeight + 8 + 2 * kLine;
constexpr int kDeviationHeight =
    static_cast<int>(kChannelOrders.size() * kColours.size()) * kDeviationPitch +
    (static_cast<int>(kChannelOrders.size()) - 1) * kGroupGap;
constexpr int kSweepHeight = kDeviationTop + kDeviationHeight + kAxisHeight + kLegendHeight;

constexpr std::array<int, 5> kAlphaTicks{0, 64, 128, 192, 255};

class Canvas {
 public:
  Canvas(int width, int height)
      : surface_(makeSurface(width, height, 32, kXrgbMasks, "a picture")) {
    fill(PictureRect{0, 0, width, height}, kPictureBackground);
  }

  void fill(const PictureRect& r, const Rgba& c) {
    if (r.w <= 0 || r.h <= 0) return;
    drawn(boxRGBA(surface_.get(), static_cast<Sint16>(r.x), static_cast<Sint16>(r.y),
                  static_cast<Sint16>(r.x + r.w - 1), static_cast<Sint16>(r.y + r.h - 1), c.r, c.g,
                  c.b, 255));
  }
  void pixel(int x, int y, const Rgba& c) {
    drawn(pixelRGBA(surface_.get(), static_cast<Sint16>(x), static_cast<Sint16>(y), c.r, c.g, c.b,
                    255));
  }
  void text(int x, int y, const std::string& s, const Rgba& c = kInk) {
    drawn(stringRGBA(surface_.get(), static_cast<Sint16>(x), static_cast<Sint16>(y), s.c_str(), c.r,
                     c.g, c.b, 255));
  }
  // The picture's first three lines: what it is, the libraries it was
  // measured on and how, the last two faint.
  void header(const std::string& title, const LibraryVersions& libraries, const std::string& how) {
    text(kMargin, kMargin, title);
    text(kMargin, kMargin + kLine,
         "SDL " + sdlDescription(libraries) + ", SDL_gfx " + libraries.sdlGfxBuilt, kFaintInk);
    text(kMargin, kMargin + 2 * kLine, how, kFaintInk);
  }
  // A scale drawn as a bar of equal boxes, each labelled below its middle.
  // Returns the bar's right edge.
  int scaleBar(int x, int y, const std::vector<std::pair<Rgba, std::string>>& steps) {
    constexpr int kStep = 5 * kGlyph;
    for (const auto& [colour, label] : steps) {
      fill(PictureRect{x, y, kStep, kGlyph}, colour);
      text(x + (kStep - static_cast<int>(label.size()) * kGlyph) / 2, y + kGlyph + 3, label);
      x += kStep;
    }
    return x;
  }
  void outline(const PictureRect& r) {
    drawn(rectangleRGBA(surface_.get(), static_cast<Sint16>(r.x), static_cast<Sint16>(r.y),
                        static_cast<Sint16>(r.x + r.w - 1), static_cast<Sint16>(r.y + r.h - 1),
                        kFaintInk.r, kFaintInk.g, kFaintInk.b, 255));
  }
  SurfacePtr release() { return std::move(surface_); }

 private:
  // SDL_gfx returns 0 when it has drawn what it was asked to.
  static void drawn(int result) {
    if (result != 0) throw sdlError("cannot draw a picture");
  }

  SurfacePtr surface_;
};

void drawGrid(Canvas& canvas, const PictureRect& at, const PixelGrid& grid) {
  for (int y = 0; y < grid.height; ++y) {
    for (int x = 0; x < grid.width; ++x) {
      canvas.pixel(at.x + x, at.y + y, grid.at(x, y));
    }
  }
}

int alphaX(int alpha) { return kPlotLeft + alpha * kAlphaWidth; }

void drawAlphaAxis(Canvas& canvas, int top) {
  canvas.fill(PictureRect{kPlotLeft, top, kPlotWidth, 1}, kFaintInk);
  for (const int alpha : kAlphaTicks) {
    const int x = alphaX(alpha) + kAlphaWidth / 2;
    canvas.fill(PictureRect{x, top, 1, 4}, kInk);
    const std::string label = std::to_string(alpha);
    canvas.text(x - static_cast<int>(label.size()) * kGlyph / 2, top + 6, label);
  }
  canvas.text(kMargin, top + 6, "alpha:");
}

// The strips stand group by group, one group an order, and within a group
// one strip a colour.
int stripRow(const CaseKey& key, int firstGroup, int pitch) {
  const int group = static_cast<int>(key.order) - firstGroup;
  const int colours = static_cast<int>(kColours.size());
  return group * (colours * pitch + kGroupGap) + static_cast<int>(key.colour) * pitch;
}

std::string stripLabel(const CaseKey& key) {
  return std::string(orderName(key.order)) + " " + colourName(key.colour);
}

}  // namespace

PictureRect twinPanel(std::size_t pair, TwinPanel panel) {
  return PictureRect{kMargin + kTwinLabelWidth + static_cast<int>(panel) * kTwinRowPitch,
                     kTwinRowsTop + static_cast<int>(pair) * kTwinRowPitch, kTwinPanelSize,
                     kTwinPanelSize};
}

PictureRect twinPictureBounds() { return PictureRect{0, 0, kTwinWidth, kTwinHeight}; }

SurfacePtr drawTwinPicture(const TwinReport& report) {
  Canvas canvas(kTwinWidth, kTwinHeight);
  canvas.header("blendgrid-report: the twin cells, RGBA against ABGR", report.libraries,
                "each twin alone on the backdrop; a panel: the disc and its seam");
  canvas.text(twinPanel(0, TwinPanel::Rgba).x, kTwinHeadingsTop, "RGBA");
  canvas.text(twinPanel(0, TwinPanel::Abgr).x, kTwinHeadingsTop, "ABGR");
  canvas.text(twinPanel(0, TwinPanel::Difference).x, kTwinHeadingsTop, "difference");

  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& p = report.pairs[i];
    const PictureRect rgba = twinPanel(i, TwinPanel::Rgba);
    const int top = rgba.y;
    canvas.text(kMargin, top, "pair " + std::to_string(i + 1));
    canvas.text(kMargin, top + kLine,
                std::string(colourName(p.rgba.colour)) + " alpha " + std::to_string(p.rgba.alpha));
    canvas.text(kMargin, top + 2 * kLine,
                "cells: " + std::to_string(p.cellSurfaces.differingPixels) + " differ", kFaintInk);
    canvas.text(kMargin, top + 3 * kLine,
                "composites: " + std::to_string(p.composites.differingPixels) + " differ",
                p.composites.identical() ? kFaintInk : kInk);

    drawGrid(canvas, rgba, p.rgbaDisc);
    drawGrid(canvas, twinPanel(i, TwinPanel::Abgr), p.abgrDisc);
    const PictureRect difference = twinPanel(i, TwinPanel::Difference);
    const int height = std::min(p.rgbaDisc.height, p.abgrDisc.height);
    const int width = std::min(p.rgbaDisc.width, p.abgrDisc.width);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        canvas.pixel(difference.x + x, difference.y + y,
                     twinDifferenceColour(largestDifference(
                         p.rgbaDisc.at(x, y), p.abgrDisc.at(x, y), Channels::Colour)));
      }
    }
    // A frame just outside each panel, since white discs and the equal
    // colour lie on a white page.
    for (const TwinPanel panel : {TwinPanel::Rgba, TwinPanel::Abgr, TwinPanel::Difference}) {
      const PictureRect r = twinPanel(i, panel);
      canvas.outline(PictureRect{r.x - 1, r.y - 1, r.w + 2, r.h + 2});
    }
  }

  const int y = kTwinLegendTop;
  canvas.text(kMargin, y, "difference: ABGR minus RGBA, in the channel furthest apart,");
  canvas.text(kMargin, y + kLine, "in levels; the ends mean 3 or more");
  std::vector<std::pair<Rgba, std::string>> steps;
  for (int levels = -3; levels <= 3; ++levels) {
    steps.emplace_back(twinDifferenceColour(levels),
                       (levels > 0 ? "+" : "") + std::to_string(levels));
  }
  const int right = canvas.scaleBar(kMargin, y + 2 * kLine + 4, steps);
  canvas.text(kMargin, y + 4 * kLine + 4, "ABGR darker", kFaintInk);
  canvas.text(right - 13 * kGlyph, y + 4 * kLine + 4, "ABGR brighter", kFaintInk);
  return canvas.release();
}

PictureRect sweepDifferenceStroke(const CaseKey& key) {
  // The reference has no strip of its own.
  return PictureRect{alphaX(key.alpha), kDifferenceTop + stripRow(key, 1, kDifferencePitch),
                     kAlphaWidth, kDifferenceStrokeHeight};
}

PictureRect sweepDeviationStroke(const CaseKey& key, std::size_t point) {
  return PictureRect{alphaX(key.alpha),
                     kDeviationTop + stripRow(key, 0, kDeviationPitch) +
                         static_cast<int>(point) * (kDeviationStrokeHeight + 1),
                     kAlphaWidth, kDeviationStrokeHeight};
}

PictureRect sweepPictureBounds() { return PictureRect{0, 0, kSweepWidth, kSweepHeight}; }

SurfacePtr drawSweepPicture(const SweepReport& report) {
  Canvas canvas(kSweepWidth, kSweepHeight);
  canvas.header("blendgrid-report --sweep: 4 orders x 4 colours x alpha 0 to 255", report.libraries,
                "each case: a fresh cell surface, composited alone onto the backdrop");

  // The difference panel.
  canvas.text(kMargin, kDifferenceTop - 2 * kLine,
              "Difference from the RGBA composite of the same colour and alpha:");
  canvas.text(kMargin, kDifferenceTop - kLine,
              "the largest in any channel, over the disc (RGBA is the reference)", kFaintInk);
  for (const SweepCase& c : report.cases) {
    if (c.key.order == kReferenceOrder) continue;
    const PictureRect stroke = sweepDifferenceStroke(c.key);
    if (c.key.alpha == 0) canvas.text(kMargin, stroke.y, stripLabel(c.key));
    const int levels = c.versusRgba ? c.versusRgba->maxChannelDifference : 0;
    canvas.fill(stroke, sweepDifferenceColour(levels));
  }
  int y = kDifferenceTop + kDifferenceHeight + 1;
  drawAlphaAxis(canvas, y);
  y += kAxisHeight + 4;
  canvas.text(kMargin, y, "levels:");
  canvas.scaleBar(kPlotLeft, y,
                  {{sweepDifferenceColour(0), "equal"},
                   {sweepDifferenceColour(1), "1"},
                   {sweepDifferenceColour(2), "2"},
                   {sweepDifferenceColour(3), "3+"}});

  // The deviation panel.
  canvas.text(kMargin, kDeviationTop - 2 * kLine,
              "Deviation from ideal straight alpha: composite minus ideal, in the channel");
  canvas.text(kMargin, kDeviationTop - kLine,
              "furthest off; each strip: over the white stripe, then the black gap", kFaintInk);
  for (const SweepCase& c : report.cases) {
    if (c.key.alpha == 0) {
      canvas.text(kMargin, sweepDeviationStroke(c.key, 0).y + 1, stripLabel(c.key));
    }
    for (std::size_t p = 0; p < c.points.size(); ++p) {
      canvas.fill(sweepDeviationStroke(c.key, p),
                  deviationColour(
                      largestDifference(c.points[p].ideal, c.points[p].value, Channels::Colour)));
    }
  }
  y = kDeviationTop + kDeviationHeight + 1;
  drawAlphaAxis(canvas, y);
  y += kAxisHeight + 4;
  canvas.text(kMargin, y, "levels:");
  std::vector<std::pair<Rgba, std::string>> bins;
  for (int bin = static_cast<int>(kDeviationBinStarts.size()) - 1; bin >= 0; --bin) {
    bins.emplace_back(deviationColour(-kDeviationBinStarts[bin]),
                      "-" + std::to_string(kDeviationBinStarts[bin]));
  }
  bins.emplace_back(deviationColour(0), "0");
  for (const int start : kDeviationBinStarts) {
    bins.emplace_back(deviationColour(start), "+" + std::to_string(start));
  }
  const int right = canvas.scaleBar(kPlotLeft, y, bins);
  canvas.text(kPlotLeft, y + 2 * kLine, "darker than ideal", kFaintInk);
  canvas.text(right - 19 * kGlyph, y + 2 * kLine, "brighter than ideal", kFaintInk);
  canvas.text(kPlotLeft, y + 3 * kLine, "a bin holds its number and up to the next", kFaintInk);
  return canvas.release();
}

}  // namespace blendgrid
