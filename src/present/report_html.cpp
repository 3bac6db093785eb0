/*
 * Turns the plain data of a twin report or a sweep report into one HTML page, with an htmlPage
 * overload for each kind of report. Both overloads append headings, paragraphs, tables and figures
 * to a local HtmlPage in reading order, then consume it with finish. The sweep page first reduces
 * its report to summaries, which its verdicts, tables and helpers share, so the figures agree with
 * one another. Helpers in the unnamed namespace format cells or append rows to a table that the
 * caller owns. The flag passed to addRow is true where a row has something to report.
 */
#include "present/report_html.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "measure/family_summary.h"
#include "present/names.h"
#include "runs/run_format.h"

namespace blendgrid {
namespace {

std::string pointText(int x, int y) { return fmt::format("({}, {})", x, y); }

std::string rgbaText(const Rgba& c) { return fmt::format("{},{},{},{}", c.r, c.g, c.b, c.a); }

// The page describes a deviation as the composite minus the ideal, so the order of the arguments
// to channelDifferences and that sentence must stay in step. The sign is printed even for zero: a
// composite of 149 where the ideal is 150 reads -1, and an exact match reads +0. Alpha is left
// out.
std::string deviationText(const Rgba& produced, const Rgba& ideal) {
  const auto d = channelDifferences(ideal, produced);
  return fmt::format("{:+},{:+},{:+}", d[0], d[1], d[2]);
}

std::string pairsVerdict(const TwinReport& report) {
  return fmt::format(
      "{} of {} pairs identical; largest difference between twins: {}; largest deviation from "
      "ideal: {}.",
      report.identicalPairs(), report.pairs.size(), report.largestDifference(),
      report.largestIdealDeviation());
}

// The sweep's cases on one destination that differ from RGBA, the first of
// each order, with both composites at the sample points.
void firstUnlikeRgba(const SweepReport& report, const SweepSummary& summary, HtmlTable& table) {
  // Adds at most one row for each pair of destination and order, taken from the lowest case index
  // that differs.
  for (const DestinationSummary& d : summary.destinations) {
    for (const OrderSummary& o : d.orders) {
      // The summary already knows which orders have no differing case, which saves a fruitless
      // scan of the destination's cases.
      if (o.differingCases == 0) continue;
      // The scan relies on report.cases being indexed by case number, with a destination's cases
      // together in a half-open range.
      for (std::size_t i = firstCaseOf(d.destination); i < endOfCasesOf(d.destination); ++i) {
        const SweepCase& c = report.cases[i];
        if (c.key.order != o.order || !c.differsFromRgba()) continue;
        // The comparison is with the same destination, colour and alpha in the reference order, so
        // that the channel order is the only thing that varies between the two values shown.
        const SweepCase& reference =
            report.at({c.key.destination, kReferenceOrder, c.key.colour, c.key.alpha});
        // The three strings grow by one line for each sample point, so that line n of each cell
        // speaks of the same point. Add to all three or to none.
        std::string points, values, references;
        for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
          const char* line = p == 0 ? "" : "\n";
          points += line + std::string(kSamplePoints[p].backdropName);
          values += line + rgbCellText(c.points[p].value);
          // The parentheses build a string first. Without them line and the literal would be added
          // as two pointers, which does not compile.
          references += line + ("RGBA " + rgbCellText(reference.points[p].value));
        }
        table.addRow(true).cells = {
            textCell("unlike RGBA"),   textCell(destinationLabel(report.record(d.destination))),
            textCell(caseName(c.key)), textCell(points),
            textCell(values),          textCell(references)};
        // Leaves only the loop over cases, so the destination's next order still gets its own
        // search.
        break;
      }
    }
  }
}

// Adds one row for each destination whose summary names a first alpha change. That case must hold
// both its alpha record and the first changed pixel, since the two are dereferenced without a
// test; the summary's index is what vouches for them.
void firstAlphaChanges(const SweepReport& report, const SweepSummary& summary, HtmlTable& table) {
  for (const DestinationSummary& d : summary.destinations) {
    if (!d.firstAlphaChange) continue;
    const SweepCase& c = report.cases.at(*d.firstAlphaChange);
    const AlphaChange::Pixel& first = *c.destinationAlpha->first;
    HtmlRow& row = table.addRow(true);
    row.cells = {textCell("destination alpha changed"),
                 textCell(destinationLabel(report.record(d.destination))),
                 textCell(caseName(c.key)),
                 textCell(pointText(first.x, first.y)),
                 textCell(fmt::format("alpha {}", first.after)),
                 textCell(fmt::format("alpha {}, as before the blit", first.before))};
  }
}

// A family case's record, by its index in the family sweep's space.
const FamilyRecord* recordAt(const FamilySweep& families, std::size_t index) {
  // A binary search, so the records must be sorted by rising index. The indices may have gaps,
  // which is why a position in the vector cannot stand in for an index.
  const auto it =
      std::lower_bound(families.records.begin(), families.records.end(), index,
                       [](const FamilyRecord& r, std::size_t i) { return r.index < i; });
  // The search stops at the first record not below the index, which may be a later one. With
  // records 3, 7 and 9, asking for 8 stops at 9 and gives null, and asking for 10 reaches the end
  // and gives null too. The pointer looks into the sweep's own records, so it lasts no longer than
  // they do.
  return it != families.records.end() && it->index == index ? &*it : nullptr;
}

// Prefers the label made from the report's record of the destination, and keeps the plain name if
// the report has no such record. The converted suffix keeps the two conversions of one destination
// apart; familySections relies on that when it groups by this text.
std::string familyDestinationText(const SweepReport& report, const FamilyKey& key) {
  std::string name = destinationName(key.destination);
  for (const DestinationRecord& d : report.destinations) {
    if (d.index == key.destination) name = destinationLabel(d);
  }
  return key.conversion == Conversion::DisplayFormat ? name + ", converted" : name;
}

// caseText works from an index into a case space, so the key is turned back into its index first.
// The destination and conversion have a cell of their own, from familyDestinationText.
std::string familyCaseText(const FamilyKey& key) {
  return caseText(kFamilyCaseSpace, familyCaseIndex(key), axisOf(FamilyAxis::Family));
}

// The checks of a family case, as the text names them, and how the first
// case found by each is shown: the pixel the check looked at, what the
// library gave there and what the check holds it to.
struct FamilyCheck {
  // Shown as it stands in the finding column.
  const char* name;
  // Which count of a FamilyFindings belongs to the check. It also serves as the check's identity:
  // firstFamilyFindings compares it to choose what to show.
  CaseCount FamilyFindings::*count;
};
// A check added here also needs a branch of its own in firstFamilyFindings. Without one it would
// fall through to the last branch and be shown with the record's difference from the reference
// source.
constexpr FamilyCheck kFamilyChecks[] = {
    {"refused", &FamilyFindings::refused},
    {"unlike the reference source", &FamilyFindings::unlikeReference},
    {"unlike the plain twin", &FamilyFindings::unlikePlainTwin},
    {"keyed pixel changed", &FamilyFindings::keyedChanged},
    {"alpha unlike the promise", &FamilyFindings::alphaUnlikePromise},
};

// Adds at most one row for each pair of check and family, however many destinations share the
// finding. The findings are walked in the order given, so the first destination in that order
// supplies the example.
void firstFamilyFindings(const SweepReport& report, const std::vector<FamilyFindings>& findings,
                         HtmlTable& table) {
  // The checks form the outer loop so that the shown flags start afresh for each: a family already
  // shown as refused can still be shown for a changed keyed pixel.
  for (const FamilyCheck& check : kFamilyChecks) {
    // The first case of each family that the check finds, over every
    // destination.
    std::array<bool, kBlitFamilies.size()> shown{};
    for (const FamilyFindings& f : findings) {
      const CaseCount& count = f.*check.count;
      // The family's enum value is the index here, so the values must run from 0 in step with
      // kBlitFamilies.
      bool& done = shown[static_cast<std::size_t>(f.family)];
      if (count.cases == 0 || done) continue;
      // Set before the record is looked up, so a family whose first case has no record gets no row
      // for this check, and later destinations are not tried in its place.
      done = true;
      // A count above zero is taken to come with its first case, so the test of count.cases above
      // must stay ahead of this dereference.
      const FamilyRecord* record = recordAt(report.families, *count.first);
      if (record == nullptr) continue;
      const FamilyKey key = record->key();
      std::string value, expected, where;
      // Each branch fills where, value and expected from the part of the record that its check
      // wrote. Pointers to members can be compared for equality, which is all that this choice
      // needs.
      if (check.count == &FamilyFindings::refused) {
        where = "the blit";
        // The record holds a key into the sweep's messages rather than the text; at throws if the
        // key is not there.
        value = report.families.messages.at(record->message);
        expected = "the blit made";
      } else if (check.count == &FamilyFindings::keyedChanged) {
        where = pointText(record->keyed.x, record->keyed.y);
        value = fmt::format("{} keyed pixels changed", record->keyed.pixels);
        expected = "the destination as it was";
      } else if (check.count == &FamilyFindings::alphaUnlikePromise) {
        where = pointText(record->alphaUnlikePromise.x, record->alphaUnlikePromise.y);
        value = fmt::format("{} pixels", record->alphaUnlikePromise.pixels);
        expected = "the alpha that SDL 1.2's table of blits promises";
      } else {
        // The last branch serves two checks, which differ only in the surface compared against. In
        // both, the difference's first value is this library's and its second is the one it is
        // held to.
        const bool twin = check.count == &FamilyFindings::unlikePlainTwin;
        const CornerDifference& d = twin ? record->versusPlainTwin : record->versusReference;
        where = pointText(d.differing.x, d.differing.y);
        value = rgbaText(d.first);
        expected = (twin ? "plain twin " : "reference ") + rgbaText(d.second);
      }
      // Then the case at the sample points, under the pixel the check found.
      for (std::size_t p = 0; p < kFamilyPoints.size(); ++p) {
        where += "\n" + std::string(kFamilyPoints[p].backdropName);
        // The three cells again grow together, one line for each family point, below the line
        // written by the branch above.
        value += "\n" + rgbCellText(record->points[p].value);
        expected += "\nideal " + rgbCellText(record->points[p].blendingIdeal);
      }
      table.addRow(true).cells = {textCell(check.name),
                                  textCell(familyDestinationText(report, key)),
                                  textCell(familyCaseText(key)),
                                  textCell(where),
                                  textCell(value),
                                  textCell(expected)};
    }
  }
}

// The findings of the rows that share a name.
struct FamilyTotals {
  // The row's label, and for destinations also the key by which findings are gathered.
  std::string name;
  // Sums over the findings added so far; a row that received none keeps a case count of 0 and is
  // left out by familyTable.
  FindingTotals totals;
};

// One layout for both groupings: first is the heading of the name column, the only heading that
// differs. The eight headings and the eight cells below must be kept in the same order.
HtmlTable familyTable(const std::string& id, const std::string& caption, const std::string& first,
                      const std::vector<FamilyTotals>& rows) {
  HtmlTable table{
      id, caption, {first, "cases", "refused", "ref.", "twin", "keyed", "alpha", "ideal"}, {}};
  for (const auto& [name, t] : rows) {
    // A family with no case in this report would otherwise give a row of zeros, which would read
    // as though it had been checked and found good.
    if (t.cases == 0) continue;
    HtmlRow& row = table.addRow(t.anyFinding());
    row.cells = {
        textCell(name),
        numberCell(static_cast<long long>(t.cases), std::string(fields::kCases.name)),
        numberCell(static_cast<long long>(t.refused), std::string(fields::kRefused.name)),
        numberCell(static_cast<long long>(t.reference), std::string(fields::kUnlikeReference.name)),
        numberCell(static_cast<long long>(t.twin), std::string(fields::kUnlikePlainTwin.name)),
        numberCell(static_cast<long long>(t.keyed), std::string(fields::kKeyedChanged.name)),
        numberCell(static_cast<long long>(t.alpha), std::string(fields::kAlphaUnlikePromise.name)),
        numberCell(t.ideal)};
  }
  return table;
}

// Goes through the findings once and adds each to two totals, one by family and one by
// destination.
void familySections(HtmlPage& page, const SweepReport& report,
                    const std::vector<FamilyFindings>& findings) {
  // Has a slot for each known family, named in advance, so that a finding can be added by its enum
  // value whatever order the findings arrive in.
  std::vector<FamilyTotals> byFamily(kBlitFamilies.size());
  for (std::size_t f = 0; f < byFamily.size(); ++f) byFamily[f].name = kBlitFamilies[f].name;
  std::vector<FamilyTotals> byDestination;
  for (const FamilyFindings& f : findings) {
    byFamily[static_cast<std::size_t>(f.family)].totals.add(f);
    const std::string name =
        familyDestinationText(report, FamilyKey{f.destination, f.conversion, f.family});
    // Only the latest row is compared, so findings of one destination and conversion must lie next
    // to each other. The names A, A, then "A, converted" give two rows; a further A after them
    // would start a third instead of joining the first.
    if (byDestination.empty() || byDestination.back().name != name) {
      byDestination.push_back(FamilyTotals{name, {}});
    }
    byDestination.back().totals.add(f);
  }
  page.heading("The blit families");
  page.paragraph(
      "Beside the per-pixel cases as made above: how many cases each check finds unlike what "
      "it holds them to. refused: SDL refused the blit. ref.: unlike the family's reference "
      "source (RGBA for per-pixel alpha, XRGB8888 otherwise). twin: unlike the same blit "
      "without RLE. keyed: a keyed pixel changed the destination. alpha: the destination's "
      "alpha is not what SDL 1.2's table of blit semantics promises. ideal: the largest "
      "difference from the table's ideal at the sample points, in levels.");
  page.table(familyTable("families-by-family", "Each check's cases, family by family", "family",
                         byFamily));
  page.table(familyTable("families-by-destination",
                         "Each check's cases, destination by destination", "destination",
                         byDestination));
}

// The six headings are shared by firstUnlikeRgba, firstAlphaChanges and firstFamilyFindings, each
// of which writes six cells in this order. A change of columns must be made in all three.
HtmlTable findingsTable(const std::string& caption) {
  return HtmlTable{"first-findings",
                   caption,
                   {"finding", "destination", "case", "where", "this library", "what is expected"},
                   {}};
}

}  // namespace

// Gives label and value pairs in the order in which they were added, for the head of either page.
// Facts that the report does not hold are left out rather than shown empty.
std::vector<std::pair<std::string, std::string>> runFacts(const LibraryVersions& lib) {
  std::vector<std::pair<std::string, std::string>> facts{{"SDL", sdlDescription(lib)}};
  if (!lib.sdlLibrary.empty()) facts.emplace_back("loaded from", printable(lib.sdlLibrary));
  // This version comes from the headers at build time, so the text says so, unlike the SDL line
  // above, whose description is made from the library versions as a whole.
  facts.emplace_back("SDL_gfx",
                     printable(lib.sdlGfxBuilt) + ", the headers this program was built with");
  // The setting of the run is optional. Without it the page has neither the machine nor the vector
  // paths line.
  if (lib.run) {
    const RunSetting& run = *lib.run;
    std::string ran = printable(run.platform) + ", " + runWayName(run.ran);
    // The emulator is named only for an emulated run, and its version only if it is known, so that
    // no stray space or empty name is left at the end.
    if (run.ran == RunWay::Emulated) {
      ran += " under " + printable(run.emulator);
      if (!run.emulatorVersion.empty()) ran += " " + printable(run.emulatorVersion);
    }
    facts.emplace_back("machine", ran);
    // Whether the paths were turned off and what SDL asked about are separate facts, so either
    // wording can be followed by the list.
    std::string paths = run.vectorPaths.turnedOff ? "turned off" : "as SDL chose them";
    if (!run.vectorPaths.asked.empty()) {
      paths += "; SDL asked";
      for (std::size_t i = 0; i < run.vectorPaths.asked.size(); ++i) {
        // Two entries a and b give "; SDL asked a, b": a space before the first, a comma and a
        // space before the others.
        paths += (i == 0 ? " " : ", ") + printable(run.vectorPaths.asked[i]);
      }
    }
    facts.emplace_back("vector paths", paths);
  }
  return facts;
}

// The pictures are passed in ready made; this function only places them among the tables.
std::string htmlPage(const TwinReport& report, const TwinPictures& pictures) {
  HtmlPage page("blendgrid-report: the twin pairs, RGBA against ABGR");
  page.facts(runFacts(report.libraries));
  page.paragraph(pairsVerdict(report));

  page.heading("Twin cells, RGBA against ABGR");
  page.paragraph(
      "Every pixel decoded through its surface's format. cells: the two 200 x 200 cell surfaces "
      "as SDL_gfx drew them; composites: each twin blitted alone onto a fresh copy of the "
      "backdrop, at the RGBA twin's place. The pairs that differ come first.");
  HtmlTable pairs{"pairs",
                  "The eight pairs",
                  {"pair", "colour", "alpha", "RGBA at", "ABGR at", "cells differ", "cells max",
                   "composites differ", "composites max", "result"},
                  {}};
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& p = report.pairs[i];
    HtmlRow& row = pairs.addRow(!p.identical());
    // Pairs are numbered from 1 in all three tables, always from their index in the report, so
    // that a reader can follow a pair from one table to the next.
    row.cells = {numberCell(static_cast<long long>(i + 1)),
                 textCell(colourName(p.rgba.colour)),
                 numberCell(p.rgba.alpha),
                 textCell(pointText(p.rgba.x, p.rgba.y)),
                 textCell(pointText(p.abgr.x, p.abgr.y)),
                 numberCell(p.cellSurfaces.differingPixels, "cell_surfaces.differing_pixels"),
                 numberCell(p.cellSurfaces.maxChannelDifference),
                 numberCell(p.composites.differingPixels, "composites.differing_pixels"),
                 numberCell(p.composites.maxChannelDifference),
                 textCell(p.identical() ? "identical" : "differ")};
  }
  page.table(pairs);
  page.figure(pictures.pairs);

  HtmlTable first{"first-differences",
                  "First differing pixels, at x, y of the compared surfaces",
                  {"pair", "surfaces", "at", "RGBA twin", "ABGR twin"},
                  {}};
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& p = report.pairs[i];
    // Holds pointers so that the comparisons are not copied. Both names decay to const char*,
    // which gives the two pairs the one type that the braced list needs.
    for (const auto& [name, d] :
         {std::pair{"cells", &p.cellSurfaces}, std::pair{"composites", &p.composites}}) {
      // A pair adds a row for each comparison that found a difference, so none, one or two.
      if (!d->firstDifference) continue;
      const PixelPair& f = *d->firstDifference;
      first.addRow(true).cells = {numberCell(static_cast<long long>(i + 1)), textCell(name),
                                  textCell(pointText(f.x, f.y)), textCell(rgbaText(f.first)),
                                  textCell(rgbaText(f.second))};
    }
  }
  // With identical twins the table would have headings and no rows, so it is left out.
  if (!first.rows.empty()) page.table(first);

  page.heading("Against ideal straight alpha");
  page.paragraph(
      "colour * a/255 + backdrop * (255 - a)/255, rounded, at each sample point from each "
      "pair's corner; deviation is the composite minus the ideal, per channel r,g,b.");
  // Each deviation column belongs to the twin in the column to its left. As an example of the
  // ideal, colour 200 at alpha 128 over a backdrop of 100 is 100.39 + 49.80 = 150.19, rounded to
  // 150.
  HtmlTable ideal{"ideal",
                  "The composites at the sample points",
                  {"pair", "over", "ideal", "RGBA twin", "deviation", "ABGR twin", "deviation"},
                  {}};
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    for (const IdealCheck& c : report.pairs[i].ideal) {
      // A row is flagged when the twins disagree with each other at the point. Twins that miss the
      // ideal by the same amount are not flagged; the deviation columns show that.
      ideal.addRow(c.rgba != c.abgr).cells = {numberCell(static_cast<long long>(i + 1)),
                                              textCell(c.backdropName),
                                              textCell(rgbCellText(c.ideal)),
                                              textCell(rgbCellText(c.rgba)),
                                              textCell(deviationText(c.rgba, c.ideal)),
                                              textCell(rgbCellText(c.abgr)),
                                              textCell(deviationText(c.abgr, c.ideal))};
    }
  }
  page.table(ideal);

  page.heading("The comparison image");
  page.figure(pictures.image);
  // finish is called on an rvalue and uses the page up, so nothing may be added after it.
  return std::move(page).finish();
}

std::string htmlPage(const SweepReport& report, const PageImage& picture) {
  const SweepSummary summary = summarize(report);
  const std::vector<FamilyFindings> families = summarizeFamilies(report.families.records);
  HtmlPage page("blendgrid-report: the sweep");
  page.facts(runFacts(report.libraries));

  // What the text says last, said first.
  const std::size_t measured = summary.destinations.size();
  // The reference order is not compared with itself, so its cases are taken off. If an order had
  // 100 cases and a destination 400, two measured destinations would give 2 * (400 - 100) = 600.
  const std::size_t compared = measured * (kCasesPerDestination - kCasesPerOrder);
  std::vector<std::string> verdicts;
  if (summary.differingCases == 0) {
    verdicts.push_back(fmt::format("Every order matches RGBA in all {} cases.", compared));
  } else {
    int destinations = 0;
    // The comparison adds 1 for a destination with at least one differing case and 0 otherwise, so
    // this counts destinations, not cases.
    for (const DestinationSummary& d : summary.destinations) destinations += d.differingCases > 0;
    verdicts.push_back(fmt::format(
        "Orders unlike RGBA on {} of {} destinations: {} of {} cases, by up to {}.", destinations,
        measured, summary.differingCases, compared, summary.largestDifference));
  }
  // The errors are signed. The verdict wants their size, so an error of -3 reads 3 here, while the
  // errors table below is given the signed value.
  verdicts.push_back(fmt::format("Largest blending error: {}; largest overall error: {}.",
                                 std::abs(summary.blending.error),
                                 std::abs(summary.overall.error)));
  // This verdict and the next appear only when there is something to tell; their absence means a
  // count of zero.
  if (summary.casesChangingAlpha > 0) {
    verdicts.push_back(fmt::format("A blit changed the destination's alpha in {} cases.",
                                   summary.casesChangingAlpha));
  }
  if (summary.unusableScreens > 0) {
    verdicts.push_back(fmt::format("Screens unusable: {}.", summary.unusableScreens));
  }
  std::size_t familyCases = 0, familyFindings = 0;
  for (const FamilyFindings& f : families) {
    familyCases += f.cases;
    // Adds 1 for a row with a finding of any kind, however many cases it covers, to match the
    // wording "rows of family and destination".
    familyFindings += f.anyFinding();
  }
  if (!families.empty()) {
    verdicts.push_back(fmt::format(
        "The blit families: {} cases; {} of {} rows of family and destination with a finding.",
        familyCases, familyFindings, families.size()));
  }
  page.heading("Findings");
  page.list(verdicts);
  // The three calls below append to this one table, so the test for an empty table must come after
  // them all.
  HtmlTable first = findingsTable("The first case of each finding, at the points it was found");
  firstUnlikeRgba(report, summary, first);
  firstAlphaChanges(report, summary, first);
  firstFamilyFindings(report, families, first);
  if (first.rows.empty()) {
    page.paragraph("No check found a case unlike what it holds it to.");
  } else {
    page.table(first);
  }

  page.heading("Destinations");
  page.paragraph(
      "The screens that SDL_SetVideoMode(400, 400, bpp, 0) gives under the dummy driver, and "
      "off-screen surfaces of the formats that no screen gives.");
  HtmlTable destinations{"destinations",
                         "Destinations",
                         {"destination", "asked for", "bits", "bytes", "pitch", "status", "why"},
                         {}};
  for (const DestinationRecord& d : report.destinations) {
    const bool screen = d.row().source == DestinationSource::Screen;
    // A refused destination has no surface to describe, so its bits, bytes and pitch become
    // dashes. An unusable one was given by SDL and keeps its numbers.
    const bool given = d.status != DestinationStatus::Refused;
    std::string status = d.status == DestinationStatus::Measured  ? "measured"
                         : d.status == DestinationStatus::Refused ? "refused by SDL"
                                                                  : "unusable";
    // Only a measured destination with a palette gets the count: 16 entries read "measured, 16
    // colours".
    if (d.status == DestinationStatus::Measured && !d.palette.empty()) {
      status += fmt::format(", {} colours", d.palette.size());
    }
    // Only an unusable destination is flagged. A refusal is listed with its reason but not marked
    // as something to look into.
    destinations.addRow(d.status == DestinationStatus::Unusable).cells = {
        textCell(destinationLabel(d)),
        textCell(screen ? fmt::format("screen {}", d.row().bitsPerPixel) : "off-screen"),
        given ? numberCell(d.bitsPerPixel) : textCell("-"),
        given ? numberCell(d.bytesPerPixel) : textCell("-"),
        given ? numberCell(d.pitch) : textCell("-"),
        textCell(status),
        textCell(printable(d.reason))};
  }
  page.table(destinations);

  // The sections inside have one row for each measured destination and would be empty without any.
  if (measured > 0) {
    page.heading("Against RGBA");
    page.paragraph(fmt::format(
        "Of the {} cases of each order, those whose composite differs from the RGBA composite "
        "on the same destination, and by how many levels at most.",
        kCasesPerOrder));
    HtmlTable orders{
        "against-rgba", "Cases unlike RGBA, by destination and order", {"destination"}, {}};
    for (const ChannelOrderInfo& order : kChannelOrders) {
      // The headings follow kChannelOrders and the cells below follow the summary's orders, both
      // leaving out the reference. The columns line up only while those two sequences agree.
      if (order.order != kReferenceOrder) orders.headers.push_back(order.name);
    }
    for (const DestinationSummary& d : summary.destinations) {
      HtmlRow& row = orders.addRow(d.differingCases > 0);
      row.cells.push_back(textCell(destinationLabel(report.record(d.destination))));
      for (const OrderSummary& o : d.orders) {
        if (o.order == kReferenceOrder) continue;
        HtmlCell cell = numberCell(o.differingCases, "differing_cases");
        // A count of 12 whose largest difference is 3 gets " by 3" after it; a count of zero
        // stands alone, as it has no size to give.
        if (o.differingCases > 0) cell.text += fmt::format(" by {}", o.largestDifference);
        row.cells.push_back(cell);
      }
    }
    page.table(orders);
    page.figure(picture);

    page.heading("Errors");
    page.paragraph(
        "The largest in any channel over every order, at the sample points. Blending: the "
        "composite against the cell that SDL_gfx stored, over the backdrop ideally, as the "
        "destination holds it; overall: the composite against the colour and alpha asked for, "
        "ideally.");
    HtmlTable errors{
        "errors",
        "Errors by destination",
        {"destination", "blending", "overall", "largest blending error", "composite", "ideal"},
        {}};
    for (const DestinationSummary& d : summary.destinations) {
      // The case and point come from the blending error, so the last three columns explain that
      // one. The overall error may come from another case, which is not shown.
      const SweepCase& worst = report.cases.at(d.blending.caseIndex);
      const PointCheck& point = worst.points.at(d.blending.point);
      // Never flagged: an error against the ideal is reported as a size, not held to a limit.
      errors.addRow(false).cells = {textCell(destinationLabel(report.record(d.destination))),
                                    numberCell(d.blending.error),
                                    numberCell(d.overall.error),
                                    textCell(caseName(worst.key) + ", " + point.backdropName),
                                    textCell(rgbCellText(point.value)),
                                    textCell(rgbCellText(point.blendingIdeal))};
    }
    page.table(errors);

    HtmlTable alpha{"destination-alpha",
                    "Destination alpha over the disc's corner, which SDL 1.2 says a blit keeps",
                    {"destination", "cases changing it", "of", "first case"},
                    {}};
    for (const DestinationSummary& d : summary.destinations) {
      // A destination without alpha has nothing that a blit could change, so it gets no row; if
      // none has alpha, the table is left out below.
      if (!d.hasAlpha) continue;
      alpha.addRow(d.casesChangingAlpha > 0).cells = {
          textCell(destinationLabel(report.record(d.destination))),
          numberCell(d.casesChangingAlpha, "cases_changing_alpha"),
          numberCell(static_cast<long long>(kCasesPerDestination)),
          textCell(d.firstAlphaChange ? caseName(report.cases.at(*d.firstAlphaChange).key) : "-")};
    }
    if (!alpha.rows.empty()) page.table(alpha);
  }
  // Stands outside the test for measured destinations, since it depends only on the family sweep's
  // own records.
  if (!families.empty()) familySections(page, report, families);
  return std::move(page).finish();
}

}  // namespace blendgrid
