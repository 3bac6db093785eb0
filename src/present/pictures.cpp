#include "present/pictures.h"

#include <SDL_gfxPrimitives.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "present/canvas.h"
#include "present/colour_scales.h"
#include "present/names.h"

namespace blendgrid {
namespace {

using namespace canvas;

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

// The sweep picture: the header, a line for each destination not measured,
// the legend, then a block for each destination measured. A block is its
// name over two panels side by side, the difference from RGBA on the left
// and the blending error on the right, each a group of strips an order above
// an alpha axis. The two panels' groups stand level, so that an order reads
// across; the left one's RGBA group holds no strips, RGBA being the
// reference.
constexpr int kAlphaWidth = 2;
constexpr int kPlotWidth = kAlphaLevels * kAlphaWidth;
constexpr int kGroupLabelWidth = 6 * kGlyph;  // an order's name, or "alpha"
// Room for the last tick's label, well clear of the next panel's axis label.
constexpr int kPanelGap = 6 * kGlyph;
constexpr int kDifferenceColumn = kMargin;
constexpr int kDifferenceLeft = kDifferenceColumn + kGroupLabelWidth;
constexpr int kBlendingColumn = kDifferenceLeft + kPlotWidth + kPanelGap;
constexpr int kBlendingLeft = kBlendingColumn + kGroupLabelWidth;
constexpr int kSweepWidth = kBlendingLeft + kPlotWidth + 2 * kGlyph;
constexpr std::size_t kSweepColumns = (kSweepWidth - 2 * kMargin) / kGlyph;

// A strip a colour, in the order of kColours. In the blending panel a strip
// is two strokes, one a sample point in the order of kSamplePoints, touching
// so that they read as one strip.
constexpr int kStripHeight = 6;
constexpr int kPointStrokeHeight = kStripHeight / static_cast<int>(kSamplePoints.size());
constexpr int kStripPitch = kStripHeight + 1;
constexpr int kGroupHeight = static_cast<int>(kColours.size()) * kStripPitch - 1;
constexpr int kGroupGap = 6;
constexpr int kGroupPitch = kGroupHeight + kGroupGap;
constexpr int kPanelHeight = static_cast<int>(kChannelOrders.size()) * kGroupPitch - kGroupGap;
constexpr int kAxisHeight = 4 + 2 + kGlyph;  // ticks, their labels
constexpr int kBlockTitleHeight = kLine + 2;
constexpr int kBlockGap = 2 * kLine;
constexpr int kAxisGap = 3;  // below the groups' frames
constexpr int kBlockPitch = kBlockTitleHeight + kPanelHeight + kAxisGap + kAxisHeight + kBlockGap;

constexpr int kNotDrawnTop = kMargin + 3 * kLine + 8;
// The legend: a line across, then each panel's explanation and scale in its
// own column, the blending one, of five lines, a bar and two lines more, the
// taller.
constexpr int kLegendColumnsTop = kLine + 8;
constexpr int kLegendBarHeight = 2 * kLine + 4;
constexpr int kLegendHeight =
    kLegendColumnsTop + 5 * kLine + 4 + kLegendBarHeight + 2 * kLine + kBlockGap;

constexpr std::array<int, 5> kAlphaTicks{0, 64, 128, 192, 255};

void drawGrid(Canvas& canvas, const PictureRect& at, const PixelGrid& grid) {
  for (int y = 0; y < grid.height; ++y) {
    for (int x = 0; x < grid.width; ++x) {
      canvas.pixel(at.x + x, at.y + y, grid.at(x, y));
    }
  }
}

void drawAlphaAxis(Canvas& canvas, int plotLeft, int top) {
  canvas.fill(PictureRect{plotLeft, top, kPlotWidth, 1}, kFaintInk);
  for (const int alpha : kAlphaTicks) {
    const int x = plotLeft + alpha * kAlphaWidth + kAlphaWidth / 2;
    canvas.fill(PictureRect{x, top, 1, 4}, kInk);
    const std::string label = std::to_string(alpha);
    canvas.text(x - static_cast<int>(label.size()) * kGlyph / 2, top + 6, label);
  }
  canvas.text(plotLeft - kGroupLabelWidth, top + 6, "alpha");
}

int notDrawnCount(const std::vector<DestinationRecord>& destinations) {
  return static_cast<int>(std::count_if(destinations.begin(), destinations.end(),
                                        [](const DestinationRecord& d) { return !d.measured(); }));
}

int legendTop(const std::vector<DestinationRecord>& destinations) {
  const int notDrawn = notDrawnCount(destinations);
  return kNotDrawnTop + notDrawn * kLine + (notDrawn > 0 ? 8 : 0);
}

int blockTop(const std::vector<DestinationRecord>& destinations, std::size_t destination) {
  int block = 0;
  for (const DestinationRecord& d : destinations) {
    if (!d.measured()) continue;
    if (d.index == destination) {
      return legendTop(destinations) + kLegendHeight + block * kBlockPitch;
    }
    ++block;
  }
  throw Error("the sweep picture shows no destination of row " + std::to_string(destination));
}

int groupTop(const std::vector<DestinationRecord>& destinations, std::size_t destination,
             ChannelOrder order) {
  return blockTop(destinations, destination) + kBlockTitleHeight +
         static_cast<int>(order) * kGroupPitch;
}

// The strip of a case, from the left of its panel's plot.
PictureRect stripOf(const std::vector<DestinationRecord>& destinations, const CaseKey& key,
                    int plotLeft) {
  if (key.alpha < 0 || key.alpha >= kAlphaLevels) {
    throw Error("the sweep picture shows no alpha " + std::to_string(key.alpha));
  }
  return PictureRect{plotLeft + key.alpha * kAlphaWidth,
                     groupTop(destinations, key.destination, key.order) +
                         static_cast<int>(key.colour) * kStripPitch,
                     kAlphaWidth, kStripHeight};
}

int differenceOf(const SweepCase& c) {
  if (!c.versusRgba) throw Error("the sweep report lacks the difference of " + caseName(c.key));
  return c.versusRgba->maxChannelDifference;
}

// SDL's messages can be long: the line stops at the picture's edge.
std::string notDrawnLine(const DestinationRecord& d) {
  std::string line = "Not drawn: " + destinationLabel(d) + ", " +
                     (d.status == DestinationStatus::Refused ? "refused by SDL" : "unusable");
  if (!d.reason.empty()) line += ": " + d.reason;
  if (line.size() > kSweepColumns) line = line.substr(0, kSweepColumns - 3) + "...";
  return line;
}

// Framed as the groups are, so that the blending scale's pale centre shows
// as it does there.
int framedScaleBar(Canvas& canvas, int x, int y,
                   const std::vector<std::pair<Rgba, std::string>>& steps) {
  const int right = canvas.scaleBar(x, y, steps);
  canvas.outline(PictureRect{x - 1, y - 1, right - x + 2, kGlyph + 2});
  return right;
}

void drawSweepLegend(Canvas& canvas, int top) {
  canvas.text(kMargin, top,
              "Alpha runs across, 0 to 255, 2 pixels an alpha. Each order is a group of 4 "
              "strips, from the top: red, green, blue, white.");

  int y = top + kLegendColumnsTop;
  canvas.text(kDifferenceColumn, y, "Left: the difference from RGBA");
  canvas.text(kDifferenceColumn, y + kLine,
              "the composite against the RGBA composite of the same colour", kFaintInk);
  canvas.text(kDifferenceColumn, y + 2 * kLine,
              "and alpha on the same destination: the largest difference", kFaintInk);
  canvas.text(kDifferenceColumn, y + 3 * kLine, "in any channel over the disc, in levels",
              kFaintInk);
  framedScaleBar(canvas, kDifferenceColumn, y + 4 * kLine + 4,
                 {{sweepDifferenceColour(0), "equal"},
                  {sweepDifferenceColour(1), "1"},
                  {sweepDifferenceColour(2), "2"},
                  {sweepDifferenceColour(3), "3+"}});

  canvas.text(kBlendingColumn, y, "Right: the blending error, every order");
  canvas.text(kBlendingColumn, y + kLine,
              "the composite minus the cell that SDL_gfx stored, over the", kFaintInk);
  canvas.text(kBlendingColumn, y + 2 * kLine,
              "backdrop by ideal straight alpha as the destination holds it;", kFaintInk);
  canvas.text(kBlendingColumn, y + 3 * kLine,
              "in levels, in the channel furthest off. Each strip is two", kFaintInk);
  canvas.text(kBlendingColumn, y + 4 * kLine,
              "strokes: over a white stripe above, over a black gap below", kFaintInk);
  y += 5 * kLine + 4;
  std::vector<std::pair<Rgba, std::string>> bins;
  for (int bin = static_cast<int>(kDeviationBinStarts.size()) - 1; bin >= 0; --bin) {
    bins.emplace_back(deviationColour(-kDeviationBinStarts[bin]),
                      "-" + std::to_string(kDeviationBinStarts[bin]));
  }
  bins.emplace_back(deviationColour(0), "0");
  for (const int start : kDeviationBinStarts) {
    bins.emplace_back(deviationColour(start), "+" + std::to_string(start));
  }
  const int right = framedScaleBar(canvas, kBlendingColumn, y, bins);
  y += kLegendBarHeight;
  canvas.text(kBlendingColumn, y, "darker than ideal", kFaintInk);
  canvas.text(right - 19 * kGlyph, y, "brighter than ideal", kFaintInk);
  canvas.text(kBlendingColumn, y + kLine, "a bin holds its number and up to the next", kFaintInk);
}

// The reference's row holds no strokes: it says what became of the
// destination's alpha, where it has one.
std::string referenceNote(const SweepReport& report, const DestinationRecord& d) {
  if (!d.hasAlpha()) return "the reference";
  int changing = 0;
  for (std::size_t i = firstCaseOf(d.index); i < endOfCasesOf(d.index); ++i) {
    changing += report.cases[i].changedDestinationAlpha();
  }
  return changing == 0 ? "the reference; every blit kept the destination's alpha"
                       : "the reference; blits changed the destination's alpha in " +
                             std::to_string(changing) + " cases";
}

void drawDestinationBlock(Canvas& canvas, const SweepReport& report, const DestinationRecord& d) {
  const int top = blockTop(report.destinations, d.index);
  canvas.text(kDifferenceColumn, top, destinationLabel(d) + ": difference from RGBA");
  canvas.text(kBlendingColumn, top, destinationLabel(d) + ": blending error");
  for (const ChannelOrderInfo& order : kChannelOrders) {
    const int groupY = groupTop(report.destinations, d.index, order.order);
    const int labelY = groupY + (kGroupHeight - kGlyph) / 2;
    canvas.text(kBlendingLeft - 5 * kGlyph, labelY, order.name);
    const bool reference = order.order == kReferenceOrder;
    canvas.text(kDifferenceLeft - 5 * kGlyph, labelY, order.name, reference ? kFaintInk : kInk);
    if (reference) canvas.text(kDifferenceLeft, labelY, referenceNote(report, d), kFaintInk);
    // A frame just outside each group, since the blending panel's colour for
    // none is nearly the page's white.
    canvas.outline(PictureRect{kBlendingLeft - 1, groupY - 1, kPlotWidth + 2, kGroupHeight + 2});
    if (!reference) {
      canvas.outline(
          PictureRect{kDifferenceLeft - 1, groupY - 1, kPlotWidth + 2, kGroupHeight + 2});
    }
    for (const ColourInfo& colour : kColours) {
      for (int alpha = 0; alpha < kAlphaLevels; ++alpha) {
        const CaseKey key{d.index, order.order, colour.colour, alpha};
        const SweepCase& c = report.at(key);
        if (!reference) {
          canvas.fill(sweepDifferenceStroke(report.destinations, key),
                      sweepDifferenceColour(differenceOf(c)));
        }
        for (std::size_t p = 0; p < c.points.size(); ++p) {
          canvas.fill(sweepBlendingStroke(report.destinations, key, p),
                      deviationColour(blendingError(c.points[p])));
        }
      }
    }
  }
  const int axisTop = top + kBlockTitleHeight + kPanelHeight + kAxisGap;
  drawAlphaAxis(canvas, kDifferenceLeft, axisTop);
  drawAlphaAxis(canvas, kBlendingLeft, axisTop);
}

// The blit families' section, below the destinations' blocks, where the
// report holds families: a grid with a column for each destination, as made
// and, for a screen, converted by SDL_DisplayFormat, and a row for each
// family and source, the family's name over its rows. A family without RLE
// shows each source against the reference source, which has no row; an
// RLE family each source against the same blit without RLE. A cell holds a
// strip a colour, alpha across at 4 alphas a pixel (the largest difference
// of them), or, for a family without an alpha, a square a colour.
constexpr int kFamilyAlphasAPixel = 4;
constexpr int kFamilyCellWidth = kAlphaLevels / kFamilyAlphasAPixel;
constexpr int kFamilyColumnPitch = kFamilyCellWidth + 4;
constexpr int kFamilyStrip = 2;
constexpr int kFamilyRowHeight = static_cast<int>(kColours.size()) * kFamilyStrip;
constexpr int kFamilyRowPitch = kFamilyRowHeight + 3;
constexpr int kFamilySquare = kFamilyCellWidth / static_cast<int>(kColours.size());
constexpr int kFamilyLabelWidth = 10 * kGlyph;  // a source's name, indented
constexpr int kFamilyGridLeft = kMargin + kFamilyLabelWidth;
constexpr Rgba kRefusedColour{160, 160, 160, 255};
constexpr Rgba kKeyedDrawnColour{255, 255, 255, 255};

struct FamilyColumn {
  std::size_t destination;
  Conversion conversion;
};

struct FamilyGrid {
  std::vector<FamilyColumn> columns;
  std::vector<std::pair<BlitFamily, std::vector<SourceFormat>>> families;  // with rows
  std::vector<const FamilyRecord*> byIndex;                                // of the space
  int height = 0;
};

// The family section's legend: its title and two lines, the scale, and
// the columns' three lines of heading.
constexpr int kFamilyHeadingTop = 4 * kLine + kLegendBarHeight;
constexpr int kFamilyRowsTop = kFamilyHeadingTop + 3 * kLine + 4;

FamilyGrid familyGridOf(const SweepReport& report) {
  FamilyGrid grid;
  if (report.families.records.empty()) return grid;
  grid.byIndex.assign(kFamilySpace.size(), nullptr);
  std::vector<bool> columnSeen(kDestinationCount * kConversionCount);
  std::vector<bool> rowSeen(kBlitFamilies.size() * kSourceFormats.size());
  for (const FamilyRecord& r : report.families.records) {
    grid.byIndex[r.index] = &r;
    const FamilyKey key = r.key();
    columnSeen[key.destination * kConversionCount + static_cast<std::size_t>(key.conversion)] =
        true;
    const bool shown = familyRow(key.family).rle || key.source != referenceSourceOf(key.family);
    if (shown) {
      rowSeen[static_cast<std::size_t>(key.family) * kSourceFormats.size() +
              static_cast<std::size_t>(key.source)] = true;
    }
  }
  for (std::size_t d = 0; d < kDestinationCount; ++d) {
    for (std::size_t c = 0; c < kConversionCount; ++c) {
      if (columnSeen[d * kConversionCount + c]) {
        grid.columns.push_back(FamilyColumn{d, static_cast<Conversion>(c)});
      }
    }
  }
  int rows = 0;
  for (const BlitFamilyRow& f : kBlitFamilies) {
    std::vector<SourceFormat> sources;
    for (const SourceFormatRow& source : kSourceFormats) {
      if (rowSeen[static_cast<std::size_t>(f.family) * kSourceFormats.size() +
                  static_cast<std::size_t>(source.format)]) {
        sources.push_back(source.format);
      }
    }
    if (sources.empty()) continue;
    rows += static_cast<int>(sources.size());
    grid.families.emplace_back(f.family, std::move(sources));
  }
  grid.height = kFamilyRowsTop + static_cast<int>(grid.families.size()) * kLine +
                rows * kFamilyRowPitch + kBlockGap;
  return grid;
}

// The top of a family's first row and of a source's row in it, and the
// left of a destination's column, in the section; none where the grid has
// no such row or column.
std::optional<PictureRect> familyCellOf(const FamilyGrid& grid, const FamilyKey& key,
                                        int sectionTop) {
  std::optional<int> x;
  for (std::size_t c = 0; c < grid.columns.size(); ++c) {
    if (grid.columns[c].destination == key.destination &&
        grid.columns[c].conversion == key.conversion) {
      x = kFamilyGridLeft + static_cast<int>(c) * kFamilyColumnPitch;
    }
  }
  int y = sectionTop + kFamilyRowsTop;
  for (const auto& [family, sources] : grid.families) {
    y += kLine;
    for (const SourceFormat source : sources) {
      if (family == key.family && source == key.source && x) {
        return PictureRect{*x, y, kFamilyCellWidth, kFamilyRowHeight};
      }
      y += kFamilyRowPitch;
    }
  }
  return std::nullopt;
}

// Where a case is drawn in its cell: a pixel of its colour's strip, or
// its colour's square.
PictureRect familyCaseIn(const PictureRect& cell, const FamilyKey& key) {
  const auto strip = static_cast<int>(key.colour);
  if (alphaLevelsOf(key.family) == 1) {
    return PictureRect{cell.x + strip * kFamilySquare, cell.y, kFamilySquare - 1, kFamilyRowHeight};
  }
  return PictureRect{cell.x + key.alpha / kFamilyAlphasAPixel, cell.y + strip * kFamilyStrip, 1,
                     kFamilyStrip};
}

// What a cell shows of a case: refused, a keyed pixel drawn, or the
// largest difference from the case it is held to.
Rgba familyCaseColour(const FamilyRecord& r) {
  if (r.has(FamilyRecord::kRefused)) return kRefusedColour;
  if (r.keyed.pixels > 0) return kKeyedDrawnColour;
  return sweepDifferenceColour(familyRow(r.key().family).rle ? r.versusPlainTwin.largest
                                                             : r.versusReference.largest);
}

// The worse of two cells' colours, as the scale orders them: refused and
// keyed over any difference, and a larger difference over a smaller.
int familyRank(const FamilyRecord& r) {
  if (r.has(FamilyRecord::kRefused)) return 1000;
  if (r.keyed.pixels > 0) return 999;
  return familyRow(r.key().family).rle ? r.versusPlainTwin.largest : r.versusReference.largest;
}

void drawFamilySection(Canvas& canvas, const FamilyGrid& grid, const SweepReport& report, int top) {
  canvas.text(kMargin, top,
              "The blit families: each source against the family's reference source (RGBA for "
              "per-pixel alpha,");
  canvas.text(kMargin, top + kLine,
              "XRGB8888 otherwise), which has no row; an RLE family's every source against the "
              "same blit without RLE.",
              kFaintInk);
  canvas.text(kMargin, top + 2 * kLine,
              "A cell: a strip a colour (red, green, blue, white), alpha across, 4 alphas a "
              "pixel; a square a colour",
              kFaintInk);
  canvas.text(kMargin, top + 3 * kLine,
              "for a family of one alpha. conv.: after SDL_DisplayFormat onto that screen.",
              kFaintInk);
  // The difference's scale, then what stands over any difference.
  const int barTop = top + 4 * kLine + 2;
  int x = framedScaleBar(canvas, kMargin, barTop,
                         {{sweepDifferenceColour(0), "equal"},
                          {sweepDifferenceColour(1), "1"},
                          {sweepDifferenceColour(2), "2"},
                          {sweepDifferenceColour(3), "3+"}}) +
          3 * kGlyph;
  for (const auto& [colour, label] :
       {std::pair{kRefusedColour, "SDL refused the blit"},
        std::pair{kKeyedDrawnColour, "a keyed pixel changed the destination"}}) {
    canvas.fill(PictureRect{x, barTop, 2 * kGlyph, kGlyph}, colour);
    canvas.outline(PictureRect{x - 1, barTop - 1, 2 * kGlyph + 2, kGlyph + 2});
    canvas.text(x + 3 * kGlyph, barTop, label);
    x += (4 + static_cast<int>(std::string_view(label).size())) * kGlyph;
  }
  const int headingTop = top + kFamilyHeadingTop;
  for (std::size_t c = 0; c < grid.columns.size(); ++c) {
    const FamilyColumn& column = grid.columns[c];
    const int x = kFamilyGridLeft + static_cast<int>(c) * kFamilyColumnPitch;
    std::string name = destinationName(column.destination);
    for (const DestinationRecord& d : report.destinations) {
      if (d.index == column.destination) name = d.name;
    }
    canvas.text(x, headingTop, name);
    canvas.text(x, headingTop + kLine,
                kDestinations[column.destination].source == DestinationSource::Screen ? "screen"
                                                                                      : "surface",
                kFaintInk);
    canvas.text(x, headingTop + 2 * kLine,
                column.conversion == Conversion::AsMade ? "as made" : "conv.", kFaintInk);
  }
  int y = top + kFamilyRowsTop;
  for (const auto& [family, sources] : grid.families) {
    canvas.text(kMargin, y + 2, familyRow(family).name);
    y += kLine;
    for (const SourceFormat source : sources) {
      canvas.text(kMargin + kGlyph, y, sourceRow(source).name, kFaintInk);
      y += kFamilyRowPitch;
    }
  }
  // Each case at its place, the worst of those that share a pixel.
  std::vector<std::pair<PictureRect, const FamilyRecord*>> drawn;
  for (const FamilyRecord& r : report.families.records) {
    const FamilyKey key = r.key();
    const std::optional<PictureRect> cell = familyCellOf(grid, key, top);
    if (!cell) continue;
    const PictureRect at = familyCaseIn(*cell, key);
    if (!drawn.empty() && drawn.back().first.x == at.x && drawn.back().first.y == at.y) {
      if (familyRank(r) > familyRank(*drawn.back().second)) drawn.back().second = &r;
      continue;
    }
    drawn.emplace_back(at, &r);
  }
  for (const auto& [at, r] : drawn) canvas.fill(at, familyCaseColour(*r));
  // A frame round each cell, once.
  std::optional<PictureRect> framed;
  for (const FamilyRecord& r : report.families.records) {
    const std::optional<PictureRect> cell = familyCellOf(grid, r.key(), top);
    if (!cell || (framed && framed->x == cell->x && framed->y == cell->y)) continue;
    const bool oneAlpha = alphaLevelsOf(r.key().family) == 1;
    canvas.outline(
        PictureRect{cell->x - 1, cell->y - 1, cell->w - (oneAlpha ? 1 : 0) + 2, cell->h + 2});
    framed = cell;
  }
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

PictureRect sweepDifferenceStroke(const std::vector<DestinationRecord>& destinations,
                                  const CaseKey& key) {
  if (key.order == kReferenceOrder) {
    throw Error("the sweep picture shows no difference of RGBA, the reference, from itself");
  }
  return stripOf(destinations, key, kDifferenceLeft);
}

PictureRect sweepBlendingStroke(const std::vector<DestinationRecord>& destinations,
                                const CaseKey& key, std::size_t point) {
  if (point >= kSamplePoints.size()) {
    throw Error("the sweep picture shows no sample point " + std::to_string(point));
  }
  PictureRect stroke = stripOf(destinations, key, kBlendingLeft);
  stroke.y += static_cast<int>(point) * kPointStrokeHeight;
  stroke.h = kPointStrokeHeight;
  return stroke;
}

PictureRect sweepFamilyCase(const SweepReport& report, const FamilyKey& key) {
  const std::optional<PictureRect> cell =
      familyCellOf(familyGridOf(report), key, sweepPictureBounds(report.destinations).h);
  if (!cell) throw Error("the sweep picture shows no such case of the blit families");
  return familyCaseIn(*cell, key);
}

PictureRect sweepPictureBounds(const std::vector<DestinationRecord>& destinations) {
  const int blocks = static_cast<int>(destinations.size()) - notDrawnCount(destinations);
  return PictureRect{0, 0, kSweepWidth,
                     legendTop(destinations) + kLegendHeight + blocks * kBlockPitch};
}

SurfacePtr drawSweepPicture(const SweepReport& report) {
  if (report.cases.size() != kCaseCount) {
    throw Error("the sweep report holds " + std::to_string(report.cases.size()) + " cases, not " +
                std::to_string(kCaseCount));
  }
  const PictureRect bounds = sweepPictureBounds(report.destinations);
  const FamilyGrid families = familyGridOf(report);
  Canvas canvas(bounds.w, bounds.h + families.height);
  canvas.header(
      "blendgrid-report --sweep: 4 orders x 4 colours x alpha 0 to 255 on each "
      "destination measured",
      report.libraries,
      "each case: a fresh cell surface, its disc's corner composited alone onto a fresh "
      "copy of the destination's backdrop");
  int y = kNotDrawnTop;
  for (const DestinationRecord& d : report.destinations) {
    if (d.measured()) continue;
    canvas.text(kMargin, y, notDrawnLine(d));
    y += kLine;
  }
  drawSweepLegend(canvas, legendTop(report.destinations));
  for (const DestinationRecord& d : report.destinations) {
    if (d.measured()) drawDestinationBlock(canvas, report, d);
  }
  if (!families.families.empty()) drawFamilySection(canvas, families, report, bounds.h);
  return canvas.release();
}

}  // namespace blendgrid
