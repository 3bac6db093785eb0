/*
 * Reduces a measured sweep or twin report to a digest, compares two digests case by case, and
 * condenses the result into rows and an exit status. digestOf makes this run's side; compareRuns
 * merges it with the stored run's by case index into a RunComparison, which summarize and
 * exitStatusFor only read. The merge needs both lists of cases by rising index, and gives its
 * cases and differences in that same order. summarize depends on this: it walks the cases once and
 * takes the next difference at each unequal one.
 */
#include "runs/run_comparison.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace blendgrid {

bool DestinationDigest::operator==(const DestinationDigest& o) const {
  return row == o.row && name == o.name && status == o.status && bitsPerPixel == o.bitsPerPixel &&
         bytesPerPixel == o.bytesPerPixel && masks == o.masks && paletteColours == o.paletteColours;
}

// A digest that holds ideals never equals one without; where neither holds them, whatever stands
// in ideals is left out.
bool CaseDigest::operator==(const CaseDigest& o) const {
  return checksums == o.checksums && values == o.values && holdsIdeals == o.holdsIdeals &&
         (!holdsIdeals || ideals == o.ideals);
}

const DestinationDigest* RunDigest::destination(std::size_t row) const {
  for (const DestinationDigest& d : destinations) {
    if (d.row == row) return &d;
  }
  return nullptr;
}

RunDigest digestOf(const SweepReport& report) {
  RunDigest digest{RunKind::Sweep, report.libraries, {}, {}, false, {}};
  for (const DestinationRecord& d : report.destinations) {
    // A refused destination's numbers go in as zeros, so that nothing left in the record's fields
    // can make two refusals of one name differ.
    const bool given = d.status != DestinationStatus::Refused;
    digest.destinations.push_back(DestinationDigest{
        d.index, d.name, d.status, given ? d.bitsPerPixel : 0, given ? d.bytesPerPixel : 0,
        given ? d.masks : ChannelMasks{}, given ? d.palette.size() : 0});
    // A destination without measured cases is listed by now, so its status is still compared.
    if (!d.measured()) continue;
    for (std::size_t index = firstCaseOf(d.index); index < endOfCasesOf(d.index); ++index) {
      // The index is both the case's place in report.cases and its number in the digest.
      const SweepCase& c = report.cases.at(index);
      DigestedCase digested{index, {}};
      digested.digest.checksums[0] = c.checksums;
      for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
        digested.digest.values[p][0] = c.points[p].value;
        digested.digest.ideals[p] = c.points[p].ideal;
      }
      digested.digest.holdsIdeals = true;
      digest.cases.push_back(digested);
    }
  }
  digest.holdsFamilies = report.families.measured;
  // The records are taken in their own order, so they must come by rising familyCaseIndex for
  // compareCases to match them.
  for (const FamilyRecord& r : report.families.records) {
    // What the run's document keeps of a case: the checksum of its source
    // as drawn and of its composite's stored pixels, and its points.
    DigestedCase digested{familyCaseIndex(r.key()), {}};
    // The last checksum is fixed at 0, so it cannot tell two digests made here apart.
    digested.digest.checksums[0] = Checksums{r.checksums.cell, r.checksums.stored, 0};
    for (std::size_t p = 0; p < r.points.size(); ++p) {
      digested.digest.values[p][0] = r.points[p].value;
      digested.digest.ideals[p] = r.points[p].ideal;
    }
    digested.digest.holdsIdeals = true;
    digest.familyCases.push_back(digested);
  }
  return digest;
}

RunDigest digestOf(const TwinReport& report) {
  RunDigest digest{RunKind::TwinPairs, report.libraries, {}, {}, false, {}};
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& pair = report.pairs[i];
    DigestedCase digested{i, {}};
    // The RGBA twin is composite 0 and the ABGR twin composite 1, here and in values below, so
    // that the comparison sets like against like.
    digested.digest.checksums = {pair.rgbaChecksums, pair.abgrChecksums};
    // Stops at the shorter of the two lists: a point that the pair lacks keeps its default, and
    // one beyond kSamplePoints is dropped.
    for (std::size_t p = 0; p < pair.ideal.size() && p < kSamplePoints.size(); ++p) {
      digested.digest.values[p] = {pair.ideal[p].rgba, pair.ideal[p].abgr};
      digested.digest.ideals[p] = pair.ideal[p].ideal;
    }
    digested.digest.holdsIdeals = true;
    digest.cases.push_back(digested);
  }
  return digest;
}

const ComparedDestination& RunComparison::destination(std::size_t row) const {
  for (const ComparedDestination& d : destinations) {
    if (d.row == row) return d;
  }
  throw std::out_of_range("no destination of row " + std::to_string(row));
}

namespace {

// How two cases of both runs differ, if they do.
CaseDifference differenceOf(const CaseDigest& a, const CaseDigest& b, std::size_t composites) {
  CaseDifference kind = CaseDifference::Equal;
  for (std::size_t i = 0; i < composites; ++i) {
    const Checksums& x = a.checksums[i];
    const Checksums& y = b.checksums[i];
    // The first unlike checksum names this composite's kind, and the lowest kind of the composites
    // wins. If composite 0 differs only in its read-back and composite 1 in its stored pixels,
    // kind goes from ReadBack (3) to Stored (2).
    CaseDifference here = CaseDifference::Equal;
    if (x.cell != y.cell) {
      here = CaseDifference::Cell;
    } else if (x.stored != y.stored) {
      here = CaseDifference::Stored;
    } else if (x.readBack != y.readBack) {
      here = CaseDifference::ReadBack;
    }
    // The kinds are ordered as they are told first: a cell over a stored
    // pixel over a read-back.
    if (here != CaseDifference::Equal && (kind == CaseDifference::Equal || here < kind)) {
      kind = here;
    }
  }
  return kind;
}

// Goes over the room for points of any kind of run. A point that neither digest filled holds the
// same default in both and adds 0.
int largestPointDifference(const CaseDigest& a, const CaseDigest& b, std::size_t composites) {
  int largest = 0;
  for (std::size_t p = 0; p < kMostPoints; ++p) {
    for (std::size_t i = 0; i < composites; ++i) {
      largest = std::max(
          largest, std::abs(largestDifference(a.values[p][i], b.values[p][i], Channels::Colour)));
    }
  }
  return largest;
}

// Two lists of cases of the comparison's kind, each by rising index, walked
// side by side into its cases and differences.
void compareCases(const std::vector<DigestedCase>& mine, const std::vector<DigestedCase>& stored,
                  RunComparison& comparison) {
  const std::size_t composites = comparison.space().composites;
  auto a = mine.begin();
  auto b = stored.begin();
  while (a != mine.end() || b != stored.end()) {
    // The end tests come first, so that neither iterator is read at its end. With cases 4 and 7
    // here and 4 and 5 stored, the steps are 4 in both, 5 in the stored run only, then 7 in this
    // run only.
    const bool inThis = a != mine.end() && (b == stored.end() || a->index <= b->index);
    const bool inStored = b != stored.end() && (a == mine.end() || b->index <= a->index);
    const std::size_t index = inThis ? a->index : b->index;
    // Checksums alone decide the kind of a case that both runs have; the values at the points only
    // tell how large a difference is.
    const CaseDifference kind = !inStored ? CaseDifference::OnlyInThisRun
                                : !inThis ? CaseDifference::OnlyInStoredRun
                                          : differenceOf(a->digest, b->digest, composites);
    comparison.cases.push_back(ComparedCase{index, kind});
    // Only a case that differs keeps both runs' digests.
    if (kind != CaseDifference::Equal) {
      DifferingCase differing{index, kind, 0, {}, {}};
      if (inThis) differing.thisRun = a->digest;
      if (inStored) differing.storedRun = b->digest;
      if (inThis && inStored)
        differing.largest = largestPointDifference(a->digest, b->digest, composites);
      comparison.differences.push_back(std::move(differing));
    }
    if (inThis) ++a;
    if (inStored) ++b;
  }
}

}  // namespace

RunComparison compareRuns(const RunDigest& thisRun, const RunDigest& storedRun) {
  RunComparison comparison;
  comparison.kind = thisRun.kind;
  comparison.thisRun = thisRun.libraries;
  comparison.storedRun = storedRun.libraries;
  // Going by row, and not by either run's list, gives the destinations in row order and pairs the
  // two runs' entries. Twin reports have no destinations, so their list stays empty.
  for (std::size_t row = 0; row < kDestinationCount; ++row) {
    const DestinationDigest* mine = thisRun.destination(row);
    const DestinationDigest* stored = storedRun.destination(row);
    if (mine == nullptr && stored == nullptr) continue;
    ComparedDestination compared{row, {}, {}};
    if (mine != nullptr) compared.thisRun = *mine;
    if (stored != nullptr) compared.storedRun = *stored;
    comparison.destinations.push_back(std::move(compared));
  }
  compareCases(thisRun.cases, storedRun.cases, comparison);
  // Kept even where the families are not compared, so that a reader can tell families that a run
  // lacks from families without a difference.
  comparison.familiesHeld = {thisRun.holdsFamilies, storedRun.holdsFamilies};
  if (thisRun.holdsFamilies && storedRun.holdsFamilies) {
    auto families = std::make_shared<RunComparison>();
    // Set before compareCases, which takes the number of composites from the space of this kind.
    families->kind = RunKind::Families;
    families->thisRun = comparison.thisRun;
    families->storedRun = comparison.storedRun;
    // Copied so that the families' comparison can look up its destinations by itself.
    families->destinations = comparison.destinations;
    compareCases(thisRun.familyCases, storedRun.familyCases, *families);
    comparison.families = std::move(families);
  }
  return comparison;
}

ComparisonSummary summarize(const RunComparison& comparison) {
  const CaseSpace& space = comparison.space();
  // A row is a value of the row axes together: its cases follow one another.
  const std::size_t rowSize = space.rowAxes == 0 ? space.size() : space.stride(space.rowAxes - 1);
  ComparisonSummary summary;
  for (const ComparedDestination& d : comparison.destinations) {
    if (d.differs()) ++summary.differingDestinations;
  }
  std::array<bool, kAlphaLevels> alphas{};
  std::size_t difference = 0;
  // Closes the last row: turns its alpha flags into ranges and clears them for the next. It has to
  // run before another row is pushed, since it writes to rows.back(), and once more after the loop
  // for the final row.
  const auto finish = [&] {
    ComparisonRow& row = summary.rows.back();
    row.differingAlphas = alphaRanges(alphas);
    alphas = {};
  };
  for (const ComparedCase& c : comparison.cases) {
    // The division drops the remainder: with a rowSize of 1000, case 2345 belongs to the row that
    // starts at 2000.
    const std::size_t first = c.index / rowSize * rowSize;
    if (summary.rows.empty() || summary.rows.back().first != first) {
      if (!summary.rows.empty()) finish();
      summary.rows.push_back(ComparisonRow{first, {}, {}, 0, {}});
    }
    ComparisonRow& row = summary.rows.back();
    const auto kind = static_cast<std::size_t>(c.kind);
    ++row.cases[kind];
    ++summary.cases[kind];
    // An equal case has no entry in differences, so it must not advance the counter.
    if (c.kind == CaseDifference::Equal) continue;
    alphas[static_cast<std::size_t>(space.alphaOf(c.index))] = true;
    // The differences are in the order of the cases, each of them once.
    const DifferingCase& d = comparison.differences.at(difference);
    row.largest = std::max(row.largest, d.largest);
    // Tests whether the optional is empty, not its value: 0 is a valid place in differences.
    if (!row.firstDifference) row.firstDifference = difference;
    ++difference;
  }
  if (!summary.rows.empty()) finish();
  return summary;
}

// A case that only one run has stands in differences too, so it also gives 1. Families that were
// not compared leave the status as it is.
int exitStatusFor(const RunComparison& comparison) {
  const bool destinationsDiffer =
      std::any_of(comparison.destinations.begin(), comparison.destinations.end(),
                  [](const ComparedDestination& d) { return d.differs(); });
  const bool familiesDiffer = comparison.families && !comparison.families->differences.empty();
  return comparison.differences.empty() && !destinationsDiffer && !familiesDiffer ? 0 : 1;
}

}  // namespace blendgrid
