/*
 * Reduces a sweep or twin report to a digest, matches two digests case by case and condenses the
 * result into rows. Both digestOf overloads lay cases out by place, so compareRuns can pair them
 * by destination name and place alone. It records a kind for each case that either run has, and
 * keeps both digests only of those that differ. summarize then counts the kinds by destination and
 * channel order, and takes the largest and first difference from the list of differing cases.
 * RunComparison carries everything between these steps; no state outlives a call but one constant
 * empty case.
 */
#include "measure/run_comparison.h"

#include <algorithm>
#include <cstdlib>

namespace blendgrid {

std::size_t placesOf(RunKind kind) {
  return kind == RunKind::Sweep ? kCasesPerDestination : kTwinPairs.size();
}

std::size_t compositesOf(RunKind kind) { return kind == RunKind::Sweep ? 1 : 2; }

RunDigest digestOf(const SweepReport& report) {
  RunDigest digest{RunKind::Sweep, report.libraries, {}};
  for (const DestinationRecord& d : report.destinations) {
    // An unmeasured destination is left out whole, so its cases later count as being in the other
    // run alone, if that run has them.
    if (!d.measured()) continue;
    DestinationDigest destination{d.name,
                                  std::vector<std::optional<CaseDigest>>(kCasesPerDestination)};
    for (std::size_t place = 0; place < kCasesPerDestination; ++place) {
      // The report holds the cases of all destinations in one list, so a place is offset by the
      // destination's first case; at() throws if the list is too short.
      const SweepCase& c = report.cases.at(firstCaseOf(d.index) + place);
      CaseDigest digested;
      // The sweep fills composite 0 alone. Composite 1 keeps its defaults, and the comparison
      // never looks at it, since compositesOf gives 1 for a sweep.
      digested.checksums[0] = c.checksums;
      for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
        digested.values[p][0] = c.points[p].value;
      }
      destination.cases[place] = digested;
    }
    digest.destinations.push_back(std::move(destination));
  }
  return digest;
}

RunDigest digestOf(const TwinReport& report) {
  DestinationDigest pairs{"", std::vector<std::optional<CaseDigest>>(report.pairs.size())};
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& pair = report.pairs[i];
    CaseDigest digested;
    digested.checksums = {pair.rgbaChecksums, pair.abgrChecksums};
    // Bounded by both lengths: sample points that the pair lacks keep default values, and surplus
    // ones are dropped.
    for (std::size_t p = 0; p < pair.ideal.size() && p < kSamplePoints.size(); ++p) {
      digested.values[p] = {pair.ideal[p].rgba, pair.ideal[p].abgr};
    }
    pairs.cases[i] = digested;
  }
  return RunDigest{RunKind::TwinPairs, report.libraries, {std::move(pairs)}};
}

namespace {

// The pointer leads into run and lasts no longer than its destinations do; null means that the run
// has no such destination.
const DestinationDigest* named(const RunDigest& run, const std::string& name) {
  for (const DestinationDigest& d : run.destinations) {
    if (d.name == name) return &d;
  }
  return nullptr;
}

// A missing destination, a short list and an unmeasured place all come back as the same empty
// case. It is static because a reference is returned, which must outlive the call.
const std::optional<CaseDigest>& caseAt(const DestinationDigest* d, std::size_t place) {
  static const std::optional<CaseDigest> kNone;
  return d != nullptr && place < d->cases.size() ? d->cases[place] : kNone;
}

// How two cases of both runs differ, if they do.
CaseDifference differenceOf(const CaseDigest& a, const CaseDigest& b, std::size_t composites) {
  CaseDifference kind = CaseDifference::Equal;
  for (std::size_t i = 0; i < composites; ++i) {
    const Checksums& x = a.checksums[i];
    const Checksums& y = b.checksums[i];
    CaseDifference here = CaseDifference::Equal;
    // Only the first stage that differs is told: once the cell differs, differences in the stored
    // pixels or the read-back are not looked at for this composite.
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
      // With composite 0 at ReadBack and composite 1 at Stored, the pair becomes Stored. Equal has
      // the lowest value of all, so it needs its own test or nothing could ever replace it.
      kind = here;
    }
  }
  return kind;
}

// Looks at the sample points alone, and at colour without alpha, so it may be 0 for cases whose
// checksums differ elsewhere.
int largestPointDifference(const CaseDigest& a, const CaseDigest& b, std::size_t composites) {
  int largest = 0;
  for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
    for (std::size_t i = 0; i < composites; ++i) {
      largest = std::max(
          largest, std::abs(largestDifference(a.values[p][i], b.values[p][i], Channels::Colour)));
    }
  }
  return largest;
}

}  // namespace

RunComparison compareRuns(const RunDigest& thisRun, const RunDigest& storedRun) {
  RunComparison comparison;
  comparison.kind = thisRun.kind;
  comparison.thisRun = thisRun.libraries;
  comparison.storedRun = storedRun.libraries;
  const std::size_t places = placesOf(thisRun.kind);
  for (const RunDigest* run : {&thisRun, &storedRun}) {
    for (const DestinationDigest& d : run->destinations) {
      // A name found in both runs, or twice in one, gets a single entry. Taking this run first
      // puts the stored run's own destinations last.
      const auto& known = comparison.destinations;
      if (std::none_of(known.begin(), known.end(),
                       [&d](const ComparedDestination& c) { return c.name == d.name; })) {
        comparison.destinations.push_back(
            ComparedDestination{d.name, std::vector<std::optional<CaseDifference>>(places)});
      }
    }
  }
  const std::size_t composites = compositesOf(thisRun.kind);
  for (std::size_t d = 0; d < comparison.destinations.size(); ++d) {
    ComparedDestination& compared = comparison.destinations[d];
    const DestinationDigest* mine = named(thisRun, compared.name);
    const DestinationDigest* stored = named(storedRun, compared.name);
    for (std::size_t place = 0; place < places; ++place) {
      const std::optional<CaseDigest>& a = caseAt(mine, place);
      const std::optional<CaseDigest>& b = caseAt(stored, place);
      // Neither run has the case: its place stays empty, which keeps it out of every count. Past
      // this line at least one of a and b is set, so the choice below dereferences both only when
      // both are there.
      if (!a && !b) continue;
      const CaseDifference kind = !b   ? CaseDifference::OnlyInThisRun
                                  : !a ? CaseDifference::OnlyInStoredRun
                                       : differenceOf(*a, *b, composites);
      compared.places[place] = kind;
      // Only a case that differs keeps both runs' digests.
      if (kind == CaseDifference::Equal) continue;
      // The index d ties the case to comparison.destinations, so that list must not be reordered
      // afterwards.
      comparison.differences.push_back(DifferingCase{
          d, place, kind, a && b ? largestPointDifference(*a, *b, composites) : 0, a, b});
    }
  }
  return comparison;
}

ComparisonSummary summarize(const RunComparison& comparison) {
  const bool sweep = comparison.kind == RunKind::Sweep;
  const std::size_t orders = sweep ? kChannelOrders.size() : 1;
  const auto orderOf = [&](std::size_t place) {
    return sweep ? placeKey(place).order : ChannelOrder::RGBA;
  };
  const auto alphaOf = [&](std::size_t place) {
    return sweep ? placeKey(place).alpha : int{kCells[kTwinPairs.at(place).rgba].alpha};
  };
  // Rows by destination and order, each told every case in either run.
  std::vector<ComparisonRow> rows(comparison.destinations.size() * orders);
  std::vector<std::array<bool, kAlphaLevels>> alphas(rows.size());
  ComparisonSummary summary;
  for (std::size_t d = 0; d < comparison.destinations.size(); ++d) {
    const auto& places = comparison.destinations[d].places;
    for (std::size_t place = 0; place < places.size(); ++place) {
      if (!places[place]) continue;
      // Rows lie destination by destination, orders within each, so the values of ChannelOrder
      // must run from 0 to below orders. Twin pairs have one row for each destination.
      const std::size_t row = d * orders + static_cast<std::size_t>(orderOf(place));
      const auto kind = static_cast<std::size_t>(*places[place]);
      ++rows[row].cases[kind];
      ++summary.cases[kind];
      if (*places[place] != CaseDifference::Equal) {
        // Marks rather than a list, since cases of several colours share an alpha and must count
        // once; alphaRanges turns the marks into ranges.
        alphas[row][static_cast<std::size_t>(alphaOf(place))] = true;
      }
    }
  }
  for (std::size_t i = 0; i < comparison.differences.size(); ++i) {
    const DifferingCase& c = comparison.differences[i];
    ComparisonRow& row = rows[c.destination * orders + static_cast<std::size_t>(orderOf(c.place))];
    row.largest = std::max(row.largest, c.largest);
    // The differences come in order of place within a destination, so the first one met for a row
    // is its lowest place.
    if (!row.firstDifference) row.firstDifference = i;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Undoes the row formula: with 4 orders, row 6 is destination 1, order 2.
    rows[i].destination = i / orders;
    rows[i].order = static_cast<ChannelOrder>(i % orders);
    rows[i].differingAlphas = alphaRanges(alphas[i]);
    const auto& counts = rows[i].cases;
    // Rows without a case in either run are dropped. counts refers into the row, so it is read
    // before the row is moved away.
    if (std::any_of(counts.begin(), counts.end(), [](int n) { return n > 0; })) {
      summary.rows.push_back(std::move(rows[i]));
    }
  }
  return summary;
}

// Cases that only one run has are among the differences too, so runs of unequal coverage also give
// 1.
int exitStatusFor(const RunComparison& comparison) {
  return comparison.differences.empty() ? 0 : 1;
}

}  // namespace blendgrid
