/*
 * Writes a comparison as plain text with tables in fixed columns. toText begins with casesText:
 * the two runs, the counts, the destinations given otherwise, then the rows that differ and the
 * cases in one run alone. For a sweep familiesText follows, or a sentence on why the families are
 * not compared. casesText works from summarize(), while familiesText does its own counting in one
 * walk over the cases, taking the entries of differences in step. Headings and rows are formatted
 * apart with the same widths, so a change to one needs the same change to the other.
 */
#include "present/comparison_text.h"

#include <fmt/format.h>

#include <numeric>

#include "present/names.h"
#include "present/report_text.h"
#include "runs/run_format.h"

namespace blendgrid {
namespace {

int count(const std::array<int, kCaseDifferences>& cases, CaseDifference kind) {
  return cases[static_cast<std::size_t>(kind)];
}

// Includes the cases that one run alone has: 250 equal, 4 in the cell and 2 only in this run give
// 6. casesText allows for this when it sorts the rows.
int differing(const std::array<int, kCaseDifferences>& cases) {
  return std::accumulate(cases.begin(), cases.end(), 0) - count(cases, CaseDifference::Equal);
}

// "1-254", "0,3-7 +1": at most two runs of alphas, then how many more.
std::string alphasText(const std::vector<AlphaRange>& ranges) {
  constexpr std::size_t kShown = 2;
  std::string text;
  // The ranges 0 to 0, 3 to 7 and 200 to 210 give "0,3-7 +1": a range of one alpha is written as
  // one number, and the +1 counts ranges, not alphas. Without ranges the result is a dash, so that
  // the column is not blank.
  for (std::size_t i = 0; i < ranges.size() && i < kShown; ++i) {
    const AlphaRange& r = ranges[i];
    text += (i == 0 ? "" : ",") + std::to_string(r.first);
    if (r.last != r.first) text += "-" + std::to_string(r.last);
  }
  if (ranges.size() > kShown) text += fmt::format(" +{}", ranges.size() - kShown);
  return text.empty() ? "-" : text;
}

// Alpha is left out. With channels up to 255 the longest result is "255,255,255", 11 characters,
// the width of the narrowest column that holds it.
std::string rgbText(const Rgba& c) { return fmt::format("{},{},{}", c.r, c.g, c.b); }

// A pair by its index: "pair 3, red alpha 128".
std::string pairName(std::size_t index) {
  const Cell& cell = twinCellOf(index);
  return fmt::format("pair {}, {} alpha {}", index + 1, colourName(cell.colour), cell.alpha);
}

// The destinations that SDL gave otherwise in the two runs, told first: a
// program that writes pixels to them works in one run and not the other.
std::string destinationsText(const RunComparison& comparison, int differing) {
  // Without such destinations there is not even a blank line, so the caller appends the result
  // untested.
  if (differing == 0) return "";
  std::string out =
      "\n" +
      wrapped(
          fmt::format("SDL gave {} otherwise in the two runs (another format, status or "
                      "palette); the cases on {} are compared all the same:",
                      differing == 1 ? "a destination" : fmt::format("{} destinations", differing),
                      differing == 1 ? "it" : "them"),
          78, 0) +
      "\n";
  for (const ComparedDestination& d : comparison.destinations) {
    if (!d.differs()) continue;
    const DestinationRow& row = kDestinations[d.row];
    out += fmt::format(
        "  {} of {} bits\n    this run:   {}\n    stored run: {}\n",
        row.source == DestinationSource::Screen ? "the screen" : "an off-screen surface",
        row.bitsPerPixel, givenText(d.thisRun), givenText(d.storedRun));
  }
  return out;
}

// Both runs' values at each sample point: "white stripe 254,0,0 | 255,0,0".
std::string valuesText(const RunComparison& comparison, const DifferingCase& c) {
  // Must come first, as both runs' values are read below without another test.
  if (!c.thisRun || !c.storedRun) {
    return c.thisRun ? "only in this run" : "only in the stored run";
  }
  const bool twins = comparison.kind == RunKind::TwinPairs;
  std::string text;
  for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
    text += p == 0 ? "" : "; ";
    text += kSamplePoints[p].backdropName;
    // composites is the number of values at each point. For twins a point reads "white stripe RGBA
    // 254,0,0 | 255,0,0, ABGR 254,0,0 | 255,0,0"; for other kinds the label is empty.
    for (std::size_t i = 0; i < comparison.space().composites; ++i) {
      text += fmt::format("{} {} | {}", twins ? (i == 0 ? " RGBA" : ", ABGR") : "",
                          rgbText(c.thisRun->values[p][i]), rgbText(c.storedRun->values[p][i]));
    }
  }
  return text;
}

// The blit families' cases of one family, or onto one destination, by kind.
struct FamilyRow {
  std::string name;
  std::array<int, kCaseDifferences> cases{};
  int largest = 0;
  // Points into the comparison's differences and owns nothing, so that list must stay unchanged
  // while the rows are in use. Null while no case differs.
  const DifferingCase* first = nullptr;
};

// "XRGB8888 screen, converted": a family case's destination and conversion.
std::string familyDestinationName(const RunComparison& families, const FamilyKey& key) {
  return families.destination(key.destination).name() +
         (kDestinations[key.destination].source == DestinationSource::Screen ? " screen" : "") +
         (key.conversion == Conversion::DisplayFormat ? ", converted" : "");
}

std::string familyRowText(const FamilyRow& row) {
  // The counts and widths follow the head that familiesText builds; a name such as "XRGB8888
  // screen, converted" fills the 26 columns exactly.
  return fmt::format(
      "{:<26} {:>7} {:>6} {:>7} {:>6} {:>6} {:>7}\n", row.name,
      count(row.cases, CaseDifference::Equal), count(row.cases, CaseDifference::Cell),
      count(row.cases, CaseDifference::Stored), count(row.cases, CaseDifference::OnlyInThisRun),
      count(row.cases, CaseDifference::OnlyInStoredRun), row.largest);
}

// The blit families compared: what differs, family by family and
// destination by destination, and each family's first difference at the
// points. Which cases they are, the JSON says.
std::string familiesText(const RunComparison& families) {
  std::array<FamilyRow, kBlitFamilies.size()> byFamily{};
  // Names are set by place in kBlitFamilies but cases are counted by the value of key.family, so
  // the table must be in the order of that enumeration.
  for (std::size_t f = 0; f < byFamily.size(); ++f) byFamily[f].name = kBlitFamilies[f].name;
  std::vector<FamilyRow> byDestination;  // in the order of destination and conversion
  std::vector<std::size_t> destinationOf;
  // The place in families.differences of the next case that is not equal. It moves on once for
  // each such case, so differences must list them in the order of cases: if the cases are equal,
  // differing, equal, differing, the second and fourth take entries 0 and 1.
  std::size_t difference = 0;
  std::array<int, kCaseDifferences> total{};
  for (const ComparedCase& c : families.cases) {
    const FamilyKey key = familyKeyOfCase(c.index);
    const std::size_t place =
        key.destination * kConversionCount + static_cast<std::size_t>(key.conversion);
    // A row starts whenever destination or conversion changes from the case before, so cases that
    // came back to an earlier one would get a second row for it.
    if (destinationOf.empty() || destinationOf.back() != place) {
      destinationOf.push_back(place);
      byDestination.emplace_back().name = familyDestinationName(families, key);
    }
    const auto kind = static_cast<std::size_t>(c.kind);
    ++total[kind];
    // Each case counts once for its family and once for its destination. The pointer to the last
    // destination row is taken anew for each case, because emplace_back can move the vector's
    // elements.
    for (FamilyRow* row :
         {&byFamily[static_cast<std::size_t>(key.family)], &byDestination.back()}) {
      ++row->cases[kind];
      if (c.kind == CaseDifference::Equal) continue;
      const DifferingCase& d = families.differences.at(difference);
      row->largest = std::max(row->largest, d.largest);
      if (row->first == nullptr) row->first = &d;
    }
    if (c.kind != CaseDifference::Equal) ++difference;
  }
  std::string out =
      "\n" +
      wrapped(fmt::format("The blit families, case by case: {} cases in either run, {} equal, {} "
                          "differ ({} in the source as SDL_gfx drew it, {} in the composite's "
                          "stored pixels), {} only in this run, {} only in the stored run.",
                          std::accumulate(total.begin(), total.end(), 0),
                          count(total, CaseDifference::Equal),
                          count(total, CaseDifference::Cell) + count(total, CaseDifference::Stored),
                          count(total, CaseDifference::Cell), count(total, CaseDifference::Stored),
                          count(total, CaseDifference::OnlyInThisRun),
                          count(total, CaseDifference::OnlyInStoredRun)),
              78, 0) +
      "\n";
  if (families.differences.empty()) return out + "Every case of them is equal in both runs.\n";
  out += "\n" +
         wrapped(
             "By family, then by destination: the cases equal, differing in the source, "
             "differing in the composite, in this run alone and in the stored run alone, "
             "and the largest difference of a channel at the sample points.",
             78, 0) +
         "\n\n";
  // Formatted twice: the doubled braces leave this first pass as {:<26}, with the other headings
  // already in place, and the second pass fills in "family" or "destination". The format is made
  // at run time, hence fmt::runtime.
  const std::string head = fmt::format("{{:<26}} {:>7} {:>6} {:>7} {:>6} {:>6} {:>7}\n", "equal",
                                       "drawn", "blit", "here", "stored", "largest");
  out += fmt::format(fmt::runtime(head), "family");
  for (const FamilyRow& row : byFamily) {
    // A family without cases in either run gets no row. The destination rows need no such test,
    // since each was made for a case.
    if (std::accumulate(row.cases.begin(), row.cases.end(), 0) > 0) out += familyRowText(row);
  }
  out += "\n" + fmt::format(fmt::runtime(head), "destination");
  for (const FamilyRow& row : byDestination) out += familyRowText(row);
  out += "\nThe first case of each family that differs, at the points: this run | stored run\n";
  for (const FamilyRow& row : byFamily) {
    // Both runs' values are read below, so a first case that only one run has is passed over.
    if (row.first == nullptr || !row.first->thisRun || !row.first->storedRun) continue;
    const FamilyKey key = familyKeyOfCase(row.first->index);
    out += "  " + row.name + ": " + caseText(kFamilyCaseSpace, row.first->index, 3) + " onto " +
           familyDestinationName(families, key) + "\n";
    for (std::size_t p = 0; p < kFamilyPoints.size(); ++p) {
      out += fmt::format("    {:<18} {:<15} | {}\n", kFamilyPoints[p].backdropName,
                         rgbText(row.first->thisRun->values[p][0]),
                         rgbText(row.first->storedRun->values[p][0]));
    }
  }
  return out;
}

}  // namespace

namespace {

std::string casesText(const RunComparison& comparison, const std::string& stored,
                      const std::optional<std::string>& thisFile) {
  const bool sweep = comparison.kind == RunKind::Sweep;
  const auto rowName = [&](const ComparisonRow& row) {
    // Padded to 14 characters like the sweep's names below, the width that the table's heading
    // gives its first column.
    if (!sweep) return std::string("twin pairs    ");
    const CaseKey key = caseKeyAt(row.first);
    return fmt::format("{:<9} {:<4}", comparison.destination(key.destination).name(),
                       orderName(key.order));
  };
  // A line for each kind that a row has, so a row with cases alone in both runs takes two. Without
  // rows the text is empty and can be appended as it is.
  const auto aloneText = [&](const std::vector<const ComparisonRow*>& rows) {
    std::string text = rows.empty() ? "" : "\nCases in one run alone:\n";
    for (const ComparisonRow* row : rows) {
      for (const CaseDifference kind :
           {CaseDifference::OnlyInThisRun, CaseDifference::OnlyInStoredRun}) {
        if (count(row->cases, kind) == 0) continue;
        text += fmt::format(
            "  {}  {} {}\n", rowName(*row), count(row->cases, kind),
            kind == CaseDifference::OnlyInThisRun ? "only in this run" : "only in the stored run");
      }
    }
    return text;
  };
  const ComparisonSummary summary = summarize(comparison);
  std::string out =
      wrapped(thisFile
                  ? fmt::format("The {} stored in {}, as this run, against the stored run {}",
                                comparison.space().name, printable(*thisFile), printable(stored))
                  : fmt::format("This run's {} against the stored run {}", comparison.space().name,
                                printable(stored)),
              78, 2) +
      "\n";
  out += wrapped("this run: SDL " + sdlDescription(comparison.thisRun) + "; stored run: SDL " +
                     sdlDescription(comparison.storedRun),
                 78, 2) +
         "\n\n";
  const int total = std::accumulate(summary.cases.begin(), summary.cases.end(), 0);
  // Here "differ" counts cases that both runs have, unlike differing(). Of 100 cases with 90
  // equal, 5 in the cell, 2 stored, 1 read-back and 1 in each run alone, 8 differ, and 90 + 8 + 1
  // + 1 gives the total again.
  out += wrapped(fmt::format(
                     "{} {} in either run: {} equal, {} differ ({} in SDL_gfx's cell, {} in "
                     "the composite's stored pixels, {} in its read-back alone), {} only in "
                     "this run, {} only in the stored run.",
                     total, sweep ? "cases" : "pairs", count(summary.cases, CaseDifference::Equal),
                     count(summary.cases, CaseDifference::Cell) +
                         count(summary.cases, CaseDifference::Stored) +
                         count(summary.cases, CaseDifference::ReadBack),
                     count(summary.cases, CaseDifference::Cell),
                     count(summary.cases, CaseDifference::Stored),
                     count(summary.cases, CaseDifference::ReadBack),
                     count(summary.cases, CaseDifference::OnlyInThisRun),
                     count(summary.cases, CaseDifference::OnlyInStoredRun)),
                 78, 0) +
         "\n";
  out += destinationsText(comparison, summary.differingDestinations);
  // Comes after the destinations, so that runs with equal cases still show what SDL gave
  // otherwise.
  if (comparison.differences.empty()) {
    return out + "\nEvery " + (sweep ? "case" : "pair") + " is equal in both runs.\n";
  }

  // The rows that differ, by kind; a row of cases in one run alone is told
  // after them.
  std::vector<const ComparisonRow*> differingRows;
  // Like differingRows, points into summary.rows, which must not change until the text is made.
  std::vector<const ComparisonRow*> aloneRows;
  for (const ComparisonRow& row : summary.rows) {
    const int alone = count(row.cases, CaseDifference::OnlyInThisRun) +
                      count(row.cases, CaseDifference::OnlyInStoredRun);
    // differing() includes the cases of one run alone, so only a surplus over them brings a row
    // here. With 3 in the cell and 2 alone, 5 > 2 puts the row in both lists; with just the 2
    // alone, 2 > 2 fails and it is told among those alone.
    if (differing(row.cases) > alone) differingRows.push_back(&row);
    if (alone > 0) aloneRows.push_back(&row);
  }
  if (!differingRows.empty()) {
    out += "\n" +
           wrapped(fmt::format("The {} that differ, by what differs first: SDL_gfx's cell, the "
                               "composite's stored pixels, or its read-back alone; the largest "
                               "difference of a channel at the sample points; and the alphas at "
                               "which they differ.",
                               sweep ? "cases" : "pairs"),
                   78, 0) +
           "\n\n";
    out += fmt::format("{:<14}  equal  cell  stored  read-back  largest  alphas\n",
                       sweep ? "destination" : "");
    for (const ComparisonRow* row : differingRows) {
      out += fmt::format(
          "{}  {:>5}  {:>4}  {:>6}  {:>9}  {:>7}  {}\n", rowName(*row),
          count(row->cases, CaseDifference::Equal), count(row->cases, CaseDifference::Cell),
          count(row->cases, CaseDifference::Stored), count(row->cases, CaseDifference::ReadBack),
          row->largest, alphasText(row->differingAlphas));
    }
    if (sweep) {
      // A line for each sample point, so that any values fit 80 columns.
      out += "\nThe first case of each at the sample points:\n";
      out += fmt::format("{:<14}  {:<15}  {:<12}  {:<11}  {}\n", "", "first case", "sample point",
                         "this run", "stored run");
      for (const ComparisonRow* row : differingRows) {
        const DifferingCase& first = comparison.differences.at(*row->firstDifference);
        const CaseKey key = caseKeyAt(first.index);
        // Row and case are named on the first sample point's line and left blank on the others, so
        // that the lines read as one block.
        for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
          out += fmt::format(
              "{:<14}  {:<15}  {:<12}  {:<11}  {}\n", p == 0 ? rowName(*row) : "",
              p == 0 ? fmt::format("{} alpha {}", colourName(key.colour), key.alpha) : "",
              kSamplePoints[p].backdropName, rgbText(first.thisRun->values[p][0]),
              rgbText(first.storedRun->values[p][0]));
        }
      }
      return out + aloneText(aloneRows);
    }
    out += "\nEach pair that differs, at the sample points: this run | the stored run.\n";
    for (const DifferingCase& c : comparison.differences) {
      // Such a pair has no two values to set side by side; aloneText counts it below.
      if (!c.thisRun || !c.storedRun) continue;
      out += "  " +
             wrapped(pairName(c.index) + " (" + differenceName(c.kind) +
                         "): " + valuesText(comparison, c),
                     78, 4, 2) +
             "\n";
    }
  }
  // Reached by the twin pairs, and by a sweep whose differing cases are all in one run alone, for
  // which the tables above are left out.
  return out + aloneText(aloneRows);
}

}  // namespace

std::string givenText(const std::optional<DestinationDigest>& d) {
  if (!d) return "not in the run";
  std::string text = d->name;
  // Zero bytes or palette colours are left out, not written as 0: an XRGB8888 destination of 4
  // bytes without a palette gives "XRGB8888, 4 bytes a pixel, " and its status.
  if (d->bytesPerPixel != 0) text += fmt::format(", {} bytes a pixel", d->bytesPerPixel);
  if (d->paletteColours != 0) text += fmt::format(", {} colours", d->paletteColours);
  return text + ", " + std::string(statusName(d->status));
}

std::string toText(const RunComparison& comparison, const std::string& stored,
                   const std::optional<std::string>& thisFile) {
  std::string text = casesText(comparison, stored, thisFile);
  if (comparison.families) {
    text += familiesText(*comparison.families);
  } else if (comparison.kind == RunKind::Sweep) {
    // The sentence names one run: the stored one if familiesHeld[0] says that this run has
    // families, otherwise this run. A comparison of twin pairs gets no such sentence.
    text += "\n" +
            wrapped("The blit families are not compared: " +
                        std::string(comparison.familiesHeld[0] ? "the stored run" : "this run") +
                        " holds none, as a run stored before they were measured does.",
                    78, 0) +
            "\n";
  }
  return text;
}

}  // namespace blendgrid
