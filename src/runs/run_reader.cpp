#include "runs/run_reader.h"

#include <algorithm>
#include <utility>

#include "measure/blit_families.h"
#include "runs/header_reader.h"

namespace blendgrid {
namespace {

// "the case of RGB565 ARGB red alpha 0": a sweep's case at index, its
// destination by the name that run gives it.
std::string sweepCaseName(std::size_t index, const RunDigest& run) {
  const CaseKey key = caseKeyAt(index);
  const DestinationDigest* d = run.destination(key.destination);
  return "the case of " + (d != nullptr ? d->name : destinationName(key.destination)) + " " +
         orderName(key.order) + " " + colourName(key.colour) + " alpha " +
         std::to_string(key.alpha);
}

std::string familyCaseName(std::size_t index) {
  return "the case of " + caseText(kFamilyCaseSpace, index, 1);
}

// The places of cases in the order of their indices, each group of equal
// indices in the order of their places.
std::vector<std::size_t> byIndex(const std::vector<DigestedCase>& cases) {
  std::vector<std::size_t> order(cases.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return cases[a].index < cases[b].index; });
  return order;
}

// Puts each case where order places it, in place: a copy of a run's
// hundreds of thousands of family cases would take as much memory again.
void putInOrder(std::vector<DigestedCase>& cases, std::vector<std::size_t> order) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] == i) continue;
    // The cycle through i: each place takes the case from the place that
    // order names, and the last the case that was at i.
    DigestedCase held = cases[i];
    std::size_t at = i;
    while (order[at] != i) {
      const std::size_t from = order[at];
      cases[at] = cases[from];
      order[at] = at;
      at = from;
    }
    cases[at] = held;
    order[at] = at;
  }
}

}  // namespace

RunReader::RunReader(const Walker& walk, RunKind kind, std::int64_t schema, const CutList* cut)
    : walk_(walk),
      space_(caseSpaceOf(kind)),
      cases_(walk, space_, schema),
      familyLines_(walk, schema),
      cut_(cut) {
  run_.kind = kind;
  run_.holdsFamilies = kind == RunKind::Sweep && schema >= kFamiliesSchema;
}

std::vector<std::string_view> RunReader::required(bool saysWhereItRan) const {
  std::vector<std::string_view> names{fields::kSdl.name, fields::kSdlGfx.name, space_.listKey};
  if (run_.kind == RunKind::Sweep) names.push_back(fields::kDestinations.name);
  if (run_.holdsFamilies) names.push_back(kFamilyCaseSpace.listKey);
  // A run stored before runs said where they ran is read all the same.
  if (saysWhereItRan) names.push_back(fields::kRun.name);
  return names;
}

void RunReader::take(std::string_view key, json::value value, const Path& at) {
  if (key == fields::kSdl.name) readSdl(walk_, value, at, run_.libraries);
  if (key == fields::kSdlGfx.name) readSdlGfx(walk_, value, at, run_.libraries);
  if (key == fields::kRun.name) readRun(walk_, value, at, run_.libraries);
  if (key == fields::kDestinations.name) readDestinations(value, at);
  if (key == kFamilyCaseSpace.listKey) {
    walk_.readArray(value, at, [&](json::value line, const Path& here) {
      familyLines_.read(line, here, run_.familyCases, familyPoints_, destinationNames_);
    });
    return;
  }
  if (key != space_.listKey) return;
  if (cut_ != nullptr && value.raw_json_token().data() == cut_->placeholder) {
    CasesRead read = readInParts(cases_, space_, *cut_, at);
    run_.cases = std::move(read.cases);
    destinationNames_ = std::move(read.names);
    cutRead_ = true;
    return;
  }
  walk_.readArray(value, at, [&](json::value c, const Path& here) {
    cases_.read(c, here, run_.cases, destinationNames_);
  });
}

void RunReader::readDestinations(json::value v, const Path& path) {
  walk_.readArray(v, path, [&](json::value d, const Path& at) {
    if (static_cast<std::int64_t>(listed_.size()) == fields::kDestinations.most) {
      walk_.fail(path, "more than " + std::to_string(fields::kDestinations.most) +
                           " destinations are listed");
    }
    listed_.push_back(readDestination(walk_, d, at));
    for (std::size_t i = 0; i + 1 < listed_.size(); ++i) {
      if (listed_[i].row == listed_.back().row) {
        walk_.fail(at, "lists the destination of " + listed_[i].name + " again");
      }
    }
  });
}

RunDigest RunReader::finish() {
  if (run_.kind == RunKind::Sweep) {
    placeDestinations();
    finishFamilies();
    run_.destinations = std::move(listed_);
    std::sort(run_.destinations.begin(), run_.destinations.end(),
              [](const DestinationDigest& a, const DestinationDigest& b) { return a.row < b.row; });
  }
  sortCases();
  return std::move(run_);
}

void RunReader::placeDestinations() {
  // Each destination that a case names is one measured of the list.
  std::vector<std::size_t> rows;
  for (const std::string& name : destinationNames_) {
    const auto d = std::find_if(listed_.begin(), listed_.end(), [&](const DestinationDigest& l) {
      return l.status == DestinationStatus::Measured && l.name == name;
    });
    if (d == listed_.end()) {
      walk_.fail(Path{} / fields::kDestinations.name,
                 "has no measured destination " + name + ", of which the cases are");
    }
    rows.push_back(d->row);
  }
  const std::size_t axis = axisOf(SweepAxis::Destination);
  for (DigestedCase& c : run_.cases) {
    c.index = space_.withValue(c.index, axis, rows.at(space_.valueOf(c.index, axis)));
  }
  const std::size_t familyAxis = axisOf(FamilyAxis::Destination);
  for (DigestedCase& c : run_.familyCases) {
    c.index = kFamilyCaseSpace.withValue(c.index, familyAxis,
                                         rows.at(kFamilyCaseSpace.valueOf(c.index, familyAxis)));
  }
}

void RunReader::sortCases() {
  // A run's cases are in the order of their indices already, unless it
  // was stored otherwise.
  const auto before = [](const DigestedCase& a, const DigestedCase& b) {
    return a.index < b.index;
  };
  if (std::is_sorted(run_.cases.begin(), run_.cases.end(), before)) {
    for (std::size_t i = 1; i < run_.cases.size(); ++i) {
      if (run_.cases[i].index == run_.cases[i - 1].index) failRepeat(run_.cases[i].index, i);
    }
    return;
  }
  const std::vector<std::size_t> order = byIndex(run_.cases);
  for (std::size_t i = 1; i < order.size(); ++i) {
    const DigestedCase& c = run_.cases[order[i]];
    if (c.index != run_.cases[order[i - 1]].index) continue;
    // The later of the two in the document is the one that repeats: the
    // cases were read in the list's order.
    failRepeat(c.index, std::max(order[i], order[i - 1]));
  }
  putInOrder(run_.cases, order);
}

void RunReader::failRepeat(std::size_t index, std::size_t place) const {
  const Path root;
  const Path list = root / space_.listKey;
  const std::string name = run_.kind == RunKind::Sweep ? sweepCaseName(index, run_)
                                                       : "pair " + std::to_string(index + 1);
  walk_.fail(list[place], "repeats " + name);
}

void RunReader::finishFamilies() {
  const Path root;
  const Path list = root / kFamilyCaseSpace.listKey;
  std::vector<DigestedCase>& cases = run_.familyCases;
  const std::vector<std::size_t> order = byIndex(cases);
  std::vector<bool> own(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const DigestedCase& c = cases[order[i]];
    const FamilyKey key = familyKeyOfCase(c.index);
    if (i > 0 && cases[order[i - 1]].index == c.index) {
      walk_.fail(list, "repeats " + familyCaseName(c.index));
    }
    // A line's other values are checked as it is read (FamilyLineReader);
    // its destination is known as a row once the list of them is.
    if (whyNoFamilyCase(key) == NoFamilyCase::Conversion) {
      walk_.fail(list, familyCaseName(c.index) + " is converted for a screen, onto " +
                           destinationName(key.destination) + ", which is none");
    }
    own[i] = familyPoints_[order[i]];
  }
  putInOrder(cases, order);
  // A case follows one of its own points, or one that does: an RLE case
  // of another source follows the reference source's, which follows the
  // same blit without RLE. Two rounds resolve every chain.
  if (followPoints(cases, own, false)) followPoints(cases, own, true);
}

bool RunReader::followPoints(std::vector<DigestedCase>& sorted, std::vector<bool>& own,
                             bool last) const {
  const Path root;
  const Path list = root / kFamilyCaseSpace.listKey;
  bool waiting = false;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (own[i]) continue;
    FamilyKey followed = familyKeyOfCase(sorted[i].index);
    if (followed.source != referenceSourceOf(followed.family)) {
      followed.source = referenceSourceOf(followed.family);
    } else if (familyRow(followed.family).rle) {
      followed.family = familyRow(followed.family).withoutRle;
    } else {
      walk_.fail(list, familyCaseName(sorted[i].index) +
                           " has no points, and is the family's reference source");
    }
    const std::size_t index = familyCaseIndex(followed);
    const auto found =
        std::lower_bound(sorted.begin(), sorted.end(), index,
                         [](const DigestedCase& c, std::size_t at) { return c.index < at; });
    if (found == sorted.end() || found->index != index) {
      walk_.fail(list, familyCaseName(sorted[i].index) +
                           " has no points, and the run has not the case it follows");
    }
    const auto at = static_cast<std::size_t>(found - sorted.begin());
    if (!own[at]) {
      if (last) {
        walk_.fail(list,
                   familyCaseName(sorted[i].index) + " has no points, nor the case it follows");
      }
      waiting = true;
      continue;
    }
    // Its composite is the followed one's; its ideals need not be, and it
    // has none of its own.
    sorted[i].digest.values = found->digest.values;
    own[i] = true;
  }
  return waiting;
}

}  // namespace blendgrid
