/*
 * Turns a finished comparison of two runs into one HTML page. htmlPage sums the comparison up
 * once, then appends to a single HtmlPage in reading order: the facts of both runs, the totals,
 * the destinations SDL gave differently, the rows, a picture and the first differing cases. The
 * blit families arrive as a second comparison nested in the first, and familySections gives them
 * their own summary and tables at the end. Counts come from the summary, single cases from the
 * comparison's list of differences. The tables of kinds all follow the order of CaseDifference,
 * which is also how the arrays of counts are indexed.
 */
#include "present/comparison_html.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>
#include <tuple>

#include "present/comparison_text.h"
#include "present/names.h"
#include "present/report_html.h"
#include "runs/run_format.h"

namespace blendgrid {
namespace {

// The first cases of each kind that a page shows.
constexpr std::size_t kFirstCasesShown = 5;

int count(const std::array<int, kCaseDifferences>& cases, CaseDifference kind) {
  return cases[static_cast<std::size_t>(kind)];
}

// The sum over all kinds exceeds the Equal count as soon as one case is of another kind: 250 equal
// and 6 others give 256 > 250. A case that only one run has counts as a difference too. A row
// without cases gives 0 > 0, so false.
bool anyDifference(const std::array<int, kCaseDifferences>& cases) {
  return std::accumulate(cases.begin(), cases.end(), 0) > count(cases, CaseDifference::Equal);
}

// Writes the ranges as a list: {0, 0}, {5, 9} and {255, 255} become "0, 5-9, 255". Both ends of a
// range are included. No ranges at all give "-", so that the cell is not left blank.
std::string alphasText(const std::vector<AlphaRange>& ranges) {
  std::string text;
  for (const AlphaRange& r : ranges) {
    text += (text.empty() ? "" : ", ") + std::to_string(r.first);
    if (r.last != r.first) text += "-" + std::to_string(r.last);
  }
  return text.empty() ? "-" : text;
}

// One header for each kind, in the same order in which addKindCells adds its cells. The two must
// change together, or the counts end up under the wrong headers.
std::vector<std::string> kindHeaders() {
  std::vector<std::string> headers;
  for (std::size_t k = 0; k < kCaseDifferences; ++k) {
    headers.emplace_back(differenceName(static_cast<CaseDifference>(k)));
  }
  return headers;
}

// Appends to the row, so the caller must assign the leading cells first: assigning them afterwards
// would discard the counts.
void addKindCells(HtmlRow& row, const std::array<int, kCaseDifferences>& cases) {
  for (std::size_t k = 0; k < kCaseDifferences; ++k) {
    row.cells.push_back(numberCell(cases[k], differenceName(static_cast<CaseDifference>(k))));
  }
}

// The cases of each kind, in all: a row a kind.
HtmlTable totalsTable(const std::string& id, const std::string& caption,
                      const std::array<int, kCaseDifferences>& cases) {
  HtmlTable table{id, caption, {"kind", "cases"}, {}};
  for (std::size_t k = 0; k < kCaseDifferences; ++k) {
    const auto kind = static_cast<CaseDifference>(k);
    // Only a kind other than Equal that has cases sets the row's flag; the Equal row never does,
    // whatever its count.
    table.addRow(kind != CaseDifference::Equal && cases[k] > 0).cells = {
        textCell(differenceName(kind)), numberCell(cases[k], differenceName(kind))};
  }
  return table;
}

// A case by every one of its values, its destination as the runs name it.
std::string caseNameIn(const RunComparison& comparison, std::size_t index) {
  const CaseSpace& space = comparison.space();
  // A twin pair has no destination to name. The index counts from 0 and the printed pair number
  // from 1, hence the + 1.
  if (comparison.kind == RunKind::TwinPairs) {
    const Cell& cell = twinCellOf(index);
    return fmt::format("pair {}, {} alpha {}", index + 1, colourName(cell.colour), cell.alpha);
  }
  // Axis 0 of the other spaces holds the row of the destination. It is written by its name, and
  // caseText starts at axis 1 so that it does not appear twice.
  const std::size_t row = space.valueOf(index, 0);
  return comparison.destination(row).name() + " " + caseText(space, index, 1);
}

// p must be below pointsOf, which chooses between the two tables by the same test. Sweeps and twin
// pairs share kSamplePoints.
const SamplePoint& pointOf(const RunComparison& comparison, std::size_t p) {
  return comparison.kind == RunKind::Families ? kFamilyPoints[p] : kSamplePoints[p];
}

std::size_t pointsOf(const RunComparison& comparison) {
  return comparison.kind == RunKind::Families ? kFamilyPoints.size() : kSamplePoints.size();
}

// A run's values at a point: "254,0,0"; a twin pair's "RGBA 254,0,0, ABGR ...".
std::string valuesText(const RunComparison& comparison, const std::optional<CaseDigest>& c,
                       std::size_t p) {
  // A case that only one run holds has no digest on the other side. Otherwise a twin pair has two
  // composites at each point, RGBA's at 0 and ABGR's at 1, while the other kinds use just the
  // first.
  if (!c) return "not in the run";
  if (comparison.kind != RunKind::TwinPairs) return rgbCellText(c->values[p][0]);
  return "RGBA " + rgbCellText(c->values[p][0]) + ", ABGR " + rgbCellText(c->values[p][1]);
}

// For every kind of difference, its first cases at the sample points.
HtmlTable firstCasesTable(const std::string& id, const RunComparison& comparison) {
  HtmlTable table{id,
                  "The first cases of each kind of difference, at the sample points",
                  {"kind", "case", "largest", "sample points", "this run", "stored run"},
                  {}};
  // Going through all the differences once for each kind groups the rows by kind and keeps the
  // list's order within a kind. A kind without cases adds no row.
  for (std::size_t k = 0; k < kCaseDifferences; ++k) {
    const auto kind = static_cast<CaseDifference>(k);
    std::size_t shown = 0;
    for (const DifferingCase& c : comparison.differences) {
      // The count starts again at 0 for each kind, so a frequent kind cannot crowd out a rare one.
      if (c.kind != kind || shown == kFirstCasesShown) continue;
      ++shown;
      std::string points, mine, theirs;
      for (std::size_t p = 0; p < pointsOf(comparison); ++p) {
        // A line break goes before every point but the first, so the three cells have matching
        // lines: the second line of each belongs to the second point. That is also why a missing
        // case repeats its text at every point.
        const char* line = p == 0 ? "" : "\n";
        points += line + std::string(pointOf(comparison, p).backdropName);
        mine += line + valuesText(comparison, c.thisRun, p);
        theirs += line + valuesText(comparison, c.storedRun, p);
      }
      table.addRow(true).cells = {textCell(differenceName(kind)),
                                  textCell(caseNameIn(comparison, c.index)),
                                  numberCell(c.largest),
                                  textCell(points),
                                  textCell(mine),
                                  textCell(theirs)};
    }
  }
  return table;
}

// The cases row by row: a sweep's by destination and order.
HtmlTable rowsTable(const RunComparison& comparison, const ComparisonSummary& summary) {
  const bool sweep = comparison.kind == RunKind::Sweep;
  HtmlTable table{"rows", sweep ? "The cases by destination and order" : "The pairs", {}, {}};
  table.headers =
      sweep ? std::vector<std::string>{"destination", "order"} : std::vector<std::string>{"cases"};
  // Headers and cells are built separately and must agree in order: the leading columns, the
  // kinds, then largest, alphas and first difference.
  for (const std::string& kind : kindHeaders()) table.headers.push_back(kind);
  table.headers.insert(table.headers.end(), {"largest", "alphas that differ", "first difference"});
  for (const ComparisonRow& row : summary.rows) {
    HtmlRow& out = table.addRow(anyDifference(row.cases));
    if (sweep) {
      // The cases of a row share destination and order, so its first case gives the key for all of
      // them.
      const CaseKey key = caseKeyAt(row.first);
      out.cells = {textCell(comparison.destination(key.destination).name()),
                   textCell(orderName(key.order))};
    } else {
      out.cells = {textCell("twin pairs")};
    }
    addKindCells(out, row.cases);
    out.cells.push_back(numberCell(row.largest));
    out.cells.push_back(textCell(alphasText(row.differingAlphas)));
    // The first difference by the values that the row's cases do not share.
    out.cells.push_back(textCell(
        row.firstDifference
            ? caseText(comparison.space(), comparison.differences.at(*row.firstDifference).index,
                       comparison.space().rowAxes)
            : "-"));
  }
  return table;
}

// The blit families' cases by family, then by destination and conversion.
void familySections(HtmlPage& page, const RunComparison& families, const PageImage* picture) {
  const ComparisonSummary summary = summarize(families);
  page.heading("The blit families");
  page.table(totalsTable("family-cases", "The blit families' cases, by kind", summary.cases));
  struct Group {
    std::string name;
    std::array<int, kCaseDifferences> cases{};
    int largest = 0;
  };
  // One pass over the rows fills both groupings. Families have their places from the start,
  // indexed by the enumerator; destinations are added as they are met.
  std::vector<Group> byFamily(kBlitFamilies.size());
  for (std::size_t f = 0; f < byFamily.size(); ++f) byFamily[f].name = kBlitFamilies[f].name;
  std::vector<Group> byDestination;
  std::vector<std::size_t> placeOf;
  for (const ComparisonRow& row : summary.rows) {
    const FamilyKey key = familyKeyOfCase(row.first);
    // Numbers each pair of destination and conversion differently, as the conversion stays below
    // kConversionCount.
    const std::size_t place =
        key.destination * kConversionCount + static_cast<std::size_t>(key.conversion);
    // Compares with the last place only, so rows of the same destination and conversion must
    // follow one another. Places 0, 0, 1, 1 make two groups; 0, 1, 0 would make three and split
    // the counts of place 0.
    if (placeOf.empty() || placeOf.back() != place) {
      placeOf.push_back(place);
      byDestination.push_back(Group{
          families.destination(key.destination).name() +
          (kDestinations[key.destination].source == DestinationSource::Screen ? " screen" : "") +
          (key.conversion == Conversion::DisplayFormat ? ", converted" : "")});
    }
    // The pointers are taken after the push_back above, which may move the groups, and are not
    // kept beyond this row. Each row is added once to either grouping, so both tables come to the
    // same totals.
    for (Group* group : {&byFamily[static_cast<std::size_t>(key.family)], &byDestination.back()}) {
      for (std::size_t k = 0; k < kCaseDifferences; ++k) group->cases[k] += row.cases[k];
      group->largest = std::max(group->largest, row.largest);
    }
  }
  // The tuples carry pointers, so the groups are not copied, and both have the same type, as the
  // braced list requires.
  for (const auto& [id, caption, first, groups] :
       {std::tuple{"families-by-family", "The blit families' cases, family by family", "family",
                   &byFamily},
        std::tuple{"families-by-destination",
                   "The blit families' cases, destination by destination", "destination",
                   &byDestination}}) {
    HtmlTable table{id, caption, {first}, {}};
    for (const std::string& kind : kindHeaders()) table.headers.push_back(kind);
    table.headers.push_back("largest");
    for (const Group& g : *groups) {
      // Every family has a group, even one that neither run has cases of; such a group is left
      // out.
      if (std::accumulate(g.cases.begin(), g.cases.end(), 0) == 0) continue;
      HtmlRow& row = table.addRow(anyDifference(g.cases));
      row.cells = {textCell(g.name)};
      addKindCells(row, g.cases);
      row.cells.push_back(numberCell(g.largest));
    }
    page.table(table);
  }
  if (picture != nullptr) page.figure(*picture);
  if (!families.differences.empty()) page.table(firstCasesTable("family-first-cases", families));
}

}  // namespace

// thisFile is set when this run was itself read from a file, and only changes the wording. The
// pictures are told apart by position: the first belongs to the comparison, the second to the blit
// families, and either may be absent.
std::string htmlPage(const RunComparison& comparison, const std::string& stored,
                     const std::optional<std::string>& thisFile,
                     const std::vector<PageImage>& pictures) {
  const ComparisonSummary summary = summarize(comparison);
  const std::string kind(comparison.space().name);
  HtmlPage page(thisFile ? "blendgrid-report: two stored runs of the " + kind + ", compared"
                         : "blendgrid-report: this run's " + kind + " against a stored run");
  page.subheading(thisFile ? "This run, stored in " + printable(*thisFile) : "This run");
  page.facts(runFacts(comparison.thisRun));
  page.subheading("The stored run, " + printable(stored));
  page.facts(runFacts(comparison.storedRun));

  page.heading("Cases compared");
  page.paragraph(
      "Each case of either run, by what differs first: SDL_gfx's cell, the composite's stored "
      "pixels, or its read-back alone; or the case is in one run only. Largest: the largest "
      "difference of a channel at the sample points.");
  page.table(totalsTable("cases", "The cases, by kind", summary.cases));
  // Without this test the page would show a table with headers and no rows when all destinations
  // agree.
  if (summary.differingDestinations > 0) {
    HtmlTable given{"destinations",
                    "Destinations that SDL gave otherwise in the two runs (the cases on them are "
                    "compared all the same)",
                    {"destination", "this run", "stored run"},
                    {}};
    for (const ComparedDestination& d : comparison.destinations) {
      if (!d.differs()) continue;
      const DestinationRow& row = kDestinations[d.row];
      given.addRow(true).cells = {
          textCell(fmt::format(
              "{} of {} bits",
              row.source == DestinationSource::Screen ? "the screen" : "an off-screen surface",
              row.bitsPerPixel)),
          textCell(givenText(d.thisRun)), textCell(givenText(d.storedRun))};
    }
    page.table(given);
  }
  page.table(rowsTable(comparison, summary));
  if (!pictures.empty()) page.figure(pictures.front());
  if (comparison.differences.empty()) {
    page.paragraph("Every case is equal in both runs.");
  } else {
    page.table(firstCasesTable("first-cases", comparison));
  }
  // A sweep without compared families says why; twin pairs have none to compare, so nothing is
  // said. The first entry of familiesHeld is this run's: if it holds families, the stored run is
  // the one that lacks them.
  if (comparison.families) {
    familySections(page, *comparison.families, pictures.size() > 1 ? &pictures[1] : nullptr);
  } else if (comparison.kind == RunKind::Sweep) {
    page.paragraph(std::string("The blit families are not compared: ") +
                   (comparison.familiesHeld[0] ? "the stored run" : "this run") +
                   " holds none, as a run stored before they were measured does.");
  }
  // Finishing consumes the page, so everything must have been added before this.
  return std::move(page).finish();
}

}  // namespace blendgrid
