/*
 * Draws a comparison as a picture: a header with a legend, labels, and a small filled mark for a
 * case or a group of cases. Each drawing function works out its canvas size first, then calls
 * drawHeader, and takes its marks' colours from colourOf. The sweep and twin pictures paint one
 * mark for each case, placed by the case's index. The families' picture has many cases to a
 * square, so it reduces them to one kind with worseKind and paints afterwards.
 */
#include "present/comparison_picture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "present/canvas.h"
#include "present/colour_scales.h"

namespace blendgrid {
namespace {

using namespace canvas;

constexpr int kRowPitch = 10;
constexpr int kMarkHeight = 8;
// Three lines of header text stand above the legend, and the legend takes two, the boxes and the
// note on white. A line added to drawHeader must be added to these sums, or it would overlap what
// is below.
constexpr int kLegendTop = kMargin + 3 * kLine + 6;
constexpr int kBodyTop = kLegendTop + 2 * kLine + 6;

Rgba colourOf(CaseDifference kind) { return kComparisonColours[static_cast<std::size_t>(kind)]; }

// The title, both runs' libraries, and what each colour means.
void drawHeader(Canvas& canvas, const RunComparison& comparison, const std::string& title) {
  canvas.text(kMargin, kMargin, title);
  canvas.text(kMargin, kMargin + kLine, "this run:   SDL " + sdlDescription(comparison.thisRun),
              kFaintInk);
  canvas.text(kMargin, kMargin + 2 * kLine,
              "stored run: SDL " + sdlDescription(comparison.storedRun), kFaintInk);
  int x = kMargin;
  for (std::size_t k = 0; k < kCaseDifferences; ++k) {
    const auto kind = static_cast<CaseDifference>(k);
    canvas.fill(PictureRect{x, kLegendTop, kGlyph, kGlyph}, colourOf(kind));
    canvas.outline(PictureRect{x, kLegendTop, kGlyph, kGlyph});
    const std::string name = differenceName(kind);
    canvas.text(x + kGlyph + 4, kLegendTop, name);
    x += kGlyph + 4 + static_cast<int>(name.size() + 3) * kGlyph;
  }
  canvas.text(kMargin, kLegendTop + kLine, "white: a case that neither run has", kFaintInk);
}

// The sweep: a row for each destination and order that either run has, a
// strip of 256 alphas for each colour.
constexpr int kSweepLabelWidth = 14 * kGlyph;
// With 256 alphas, a strip and its gap take 260 pixels, so the third colour begins 520 pixels
// right of the first.
constexpr int kStripGap = 4;
constexpr int kStripPitch = kAlphaLevels + kStripGap;
constexpr int kSweepWidth =
    kMargin + kSweepLabelWidth + static_cast<int>(kColours.size()) * kStripPitch + kMargin;

SurfacePtr drawSweepComparison(const RunComparison& comparison) {
  std::vector<std::size_t> rows;  // of kDestinations, in their order
  for (const ComparedDestination& d : comparison.destinations) rows.push_back(d.row);
  const int ordersTop = kBodyTop + kLine;
  const int height = ordersTop + static_cast<int>(rows.size() * kChannelOrders.size()) * kRowPitch +
                     static_cast<int>(rows.size()) * 4 + kLine + kMargin;
  Canvas canvas(std::max(kSweepWidth, kMargin + 90 * kGlyph), height);
  drawHeader(canvas, comparison,
             "The sweep's cases compared: a destination and order a row, a colour a strip along "
             "alpha 0 to 255");
  const int left = kMargin + kSweepLabelWidth;
  for (std::size_t c = 0; c < kColours.size(); ++c) {
    canvas.text(left + static_cast<int>(c) * kStripPitch, kBodyTop, colourName(kColours[c].colour));
  }
  // Rows are 10 pixels apart, with 4 more between destinations. With two orders, for instance, the
  // second order of the second destination is row 3 and begins 3 * 10 + 4 = 34 pixels below
  // ordersTop. The canvas height counts the same pitch and gaps and must change with them.
  const auto rowTop = [&](std::size_t destinationPlace, std::size_t order) {
    return ordersTop +
           static_cast<int>(destinationPlace * kChannelOrders.size() + order) * kRowPitch +
           static_cast<int>(destinationPlace) * 4;
  };
  for (std::size_t d = 0; d < rows.size(); ++d) {
    for (std::size_t o = 0; o < kChannelOrders.size(); ++o) {
      const std::string label =
          (o == 0 ? comparison.destination(rows[d]).name() : std::string()) + "";
      if (o == 0) canvas.text(kMargin, rowTop(d, o), label);
      canvas.text(kMargin + 9 * kGlyph, rowTop(d, o), kChannelOrders[o].name, kFaintInk);
    }
  }
  // The x within a strip is the alpha itself, one pixel wide. A case that neither run has is not
  // in the list, so its pixels keep the background.
  for (const ComparedCase& c : comparison.cases) {
    const CaseKey key = caseKeyAt(c.index);
    // key.destination is a row of kDestinations, while rowTop needs its place among the rows
    // drawn. Each case's destination must therefore be in comparison.destinations.
    const auto place = std::find(rows.begin(), rows.end(), key.destination) - rows.begin();
    canvas.fill(
        PictureRect{left + static_cast<int>(key.colour) * kStripPitch + key.alpha,
                    rowTop(static_cast<std::size_t>(place), static_cast<std::size_t>(key.order)), 1,
                    kMarkHeight},
        colourOf(c.kind));
  }
  return canvas.release();
}

// The twin report: a box for each pair.
SurfacePtr drawTwinComparison(const RunComparison& comparison) {
  constexpr int kBox = 3 * kGlyph;
  const int height = kBodyTop + static_cast<int>(kTwinPairs.size()) * kLine + kMargin;
  Canvas canvas(kMargin + 90 * kGlyph, height);
  drawHeader(canvas, comparison, "The twin pairs compared: a box for each pair");
  for (std::size_t i = 0; i < kTwinPairs.size(); ++i) {
    const Cell& cell = twinCellOf(i);
    canvas.text(kMargin + kBox + 8, kBodyTop + static_cast<int>(i) * kLine,
                "pair " + std::to_string(i + 1) + ", " + colourName(cell.colour) + " alpha " +
                    std::to_string(cell.alpha));
  }
  for (const ComparedCase& c : comparison.cases) {
    canvas.fill(PictureRect{kMargin, kBodyTop + static_cast<int>(c.index) * kLine, kBox, kGlyph},
                colourOf(c.kind));
  }
  return canvas.release();
}

// The blit families: a row for each destination and conversion, a group
// of columns for each family, a column for each source it applies to.
constexpr int kSquare = 8;
constexpr int kSquarePitch = 10;
constexpr int kGroupGap = 10;
// Leaves one glyph of space after a label of 26 characters such as "XRGB8888 screen, converted".
constexpr int kFamilyLabelWidth = 27 * kGlyph;

struct FamilyColumns {
  std::array<int, kBlitFamilies.size()> groupLeft{};
  // Stays 0 for a source that the family does not take, so familyApplies must be asked before a
  // column is read.
  std::array<std::array<int, kSourceFormats.size()>, kBlitFamilies.size()> left{};
  int width = 0;
};

// A family with two sources that starts at x has its squares at x and x + 10; the next one starts
// at x + 30, after two pitches and the gap.
FamilyColumns familyColumns() {
  FamilyColumns columns;
  int x = kMargin + kFamilyLabelWidth;
  for (const BlitFamilyRow& f : kBlitFamilies) {
    columns.groupLeft[static_cast<std::size_t>(f.family)] = x;
    for (const SourceFormatRow& s : kSourceFormats) {
      if (!familyApplies(f.family, s.format)) continue;
      columns.left[static_cast<std::size_t>(f.family)][static_cast<std::size_t>(s.format)] = x;
      x += kSquarePitch;
    }
    x += kGroupGap;
  }
  columns.width = x + kMargin;
  return columns;
}

// The first kind of difference that holds of any of a square's cases, or
// equal where none does.
int worseKind(int current, CaseDifference kind) {
  // current is -1 until a case is seen, and 0 stands for Equal, which must be the first value of
  // CaseDifference. Cases of kinds Equal, 3, 1 and Equal take it from -1 to 0, 3, 1 and 1: the
  // smaller number wins among differences, and Equal never replaces one.
  if (kind == CaseDifference::Equal) return current < 0 ? 0 : current;
  const int k = static_cast<int>(kind);
  return current <= 0 || k < current ? k : current;
}

}  // namespace

// A families comparison belongs in drawFamilyComparisonPicture, as the sweep's drawing reads the
// case indices with caseKeyAt.
SurfacePtr drawComparisonPicture(const RunComparison& comparison) {
  return comparison.kind == RunKind::TwinPairs ? drawTwinComparison(comparison)
                                               : drawSweepComparison(comparison);
}

SurfacePtr drawFamilyComparisonPicture(const RunComparison& families) {
  const FamilyColumns columns = familyColumns();
  // The rows: each destination and conversion that either run has a case of.
  std::vector<std::size_t> rows;
  for (const ComparedCase& c : families.cases) {
    const FamilyKey key = familyKeyOfCase(c.index);
    // Destination and conversion as one number, taken apart again below by division and remainder:
    // with two conversions, destination 3 and conversion 1 give 7, and 7 / 2 is 3, 7 % 2 is 1.
    const std::size_t row =
        key.destination * kConversionCount + static_cast<std::size_t>(key.conversion);
    // Looks at the last row alone, so the cases must come grouped by destination and conversion;
    // otherwise a row would appear twice.
    if (rows.empty() || rows.back() != row) rows.push_back(row);
  }
  const int headingsTop = kBodyTop + kLine;
  const int rowsTop = headingsTop + 2 * kLine + 4;
  const int height = rowsTop + static_cast<int>(rows.size()) * kSquarePitch + kMargin;
  Canvas canvas(std::max(columns.width, kMargin + 90 * kGlyph), height);
  drawHeader(canvas, families,
             "The blit families compared: a square for each destination, family and source");
  std::string sources = "each family's sources, of";
  for (const SourceFormatRow& s : kSourceFormats) sources += std::string(" ") + s.name;
  canvas.text(kMargin, kBodyTop, sources + ", those it takes", kFaintInk);
  for (const BlitFamilyRow& f : kBlitFamilies) {
    const auto i = static_cast<std::size_t>(f.family);
    // Names alternate between two lines, which gives a name room beyond its own group of columns;
    // rowsTop leaves space for both lines.
    canvas.text(columns.groupLeft[i], headingsTop + static_cast<int>(i % 2) * kLine, f.name);
  }
  std::vector<std::array<std::array<int, kSourceFormats.size()>, kBlitFamilies.size()>> worst(
      rows.size());
  for (auto& row : worst) {
    for (auto& family : row) family.fill(-1);
  }
  // Moves forward only, without a check for the end: rows was built from these same cases in this
  // same order, so the row sought is at this place or further on.
  std::size_t place = 0;
  for (const ComparedCase& c : families.cases) {
    const FamilyKey key = familyKeyOfCase(c.index);
    const std::size_t row =
        key.destination * kConversionCount + static_cast<std::size_t>(key.conversion);
    while (rows[place] != row) ++place;
    int& kind =
        worst[place][static_cast<std::size_t>(key.family)][static_cast<std::size_t>(key.source)];
    kind = worseKind(kind, c.kind);
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::size_t destination = rows[r] / kConversionCount;
    const auto conversion = static_cast<Conversion>(rows[r] % kConversionCount);
    const int top = rowsTop + static_cast<int>(r) * kSquarePitch;
    canvas.text(
        kMargin, top,
        families.destination(destination).name() +
            (kDestinations[destination].source == DestinationSource::Screen ? " screen" : "") +
            (conversion == Conversion::DisplayFormat ? ", converted" : ""));
    for (const BlitFamilyRow& f : kBlitFamilies) {
      for (const SourceFormatRow& s : kSourceFormats) {
        if (!familyApplies(f.family, s.format)) continue;
        const int kind =
            worst[r][static_cast<std::size_t>(f.family)][static_cast<std::size_t>(s.format)];
        // Still -1: neither run has a case here, and the square is left blank.
        if (kind < 0) continue;
        const PictureRect square{
            columns.left[static_cast<std::size_t>(f.family)][static_cast<std::size_t>(s.format)],
            top, kSquare, kSquare};
        canvas.fill(square, colourOf(static_cast<CaseDifference>(kind)));
      }
    }
  }
  return canvas.release();
}

}  // namespace blendgrid
