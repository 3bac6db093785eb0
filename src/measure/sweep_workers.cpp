#include "measure/sweep_workers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <future>
#include <system_error>
#include <type_traits>
#include <utility>

#include "core/error.h"
#include "core/video.h"
#include "measure/work_queue.h"

namespace blendgrid {
namespace {

// What a worker sends crosses the pipe as bytes: the worker is a copy of
// this very process. In turn: the texts of the sweep's own cases, where
// they are written, one after another; the records of every case, each of
// the sweep's own followed by the length of its text where there is one;
// each message that they number, its length first; and last the sizes of
// the parts before and how many messages there are. This process then
// reads the parts straight through.
static_assert(std::is_trivially_copyable_v<FamilyRecord>, "a record must cross a pipe as bytes");
using Length = std::size_t;

struct Sizes {
  std::uint64_t texts = 0, records = 0;
  std::uint32_t messages = 0;
};

template <typename T>
void appendBytes(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
bool readBytes(const std::string& in, std::size_t& at, T& value) {
  if (at > in.size() || in.size() - at < sizeof value) return false;
  std::memcpy(&value, in.data() + at, sizeof value);
  at += sizeof value;
  return true;
}

std::string workerName(std::size_t i, std::size_t count) {
  return "the sweep's worker " + std::to_string(i + 1) + " of " + std::to_string(count);
}

// Each measured destination by its row.
std::array<const DestinationRecord*, kDestinationCount> byRow(
    const std::vector<DestinationRecord>& destinations) {
  std::array<const DestinationRecord*, kDestinationCount> rows{};
  for (const DestinationRecord& d : destinations) rows.at(d.index) = &d;
  return rows;
}

// What one worker sends: the records of the cases of the units it took
// from the queue, and the texts of the sweep's own if there is a writer.
// The texts are written once the queue has run dry and the destinations
// are freed, so that no worker holds both at once.
std::string measureShare(const std::vector<DestinationRecord>& destinations,
                         const FamilySelection& selection, const std::vector<std::size_t>& units,
                         WorkQueue& queue, const CaseWriter* writeCase) {
  const HeadlessVideo video;
  RefusalMessages messages;
  std::vector<FamilyRecord> records;
  // A unit is done when the next is asked for.
  bool working = false;
  measureFamilyUnits(
      destinations, selection,
      [&]() -> std::optional<std::size_t> {
        if (working) queue.finished();
        working = true;
        const std::optional<std::size_t> item = queue.take();
        if (!item) return std::nullopt;
        return units[*item];
      },
      [&](const FamilyCase& c) { records.push_back(recordOf(c, messages)); });
  const auto onto = byRow(destinations);
  std::string out;  // the texts, then the rest
  std::string sent;
  sent.reserve(records.size() * (sizeof(FamilyRecord) + sizeof(Length)));
  for (const FamilyRecord& r : records) {
    appendBytes(sent, r);
    if (!writeCase) continue;
    const FamilyKey key = r.key();
    if (!selection.sweeps(key)) continue;
    const DestinationRecord& on = *onto.at(key.destination);
    const std::size_t start = out.size();
    (*writeCase)(sweepCaseOf(r, on.hasAlpha()), on, out);
    appendBytes(sent, Length{out.size() - start});
  }
  const Sizes sizes{out.size(), sent.size(), static_cast<std::uint32_t>(messages.all().size())};
  out += sent;
  sent = std::string();
  for (const std::string& m : messages.all()) {
    appendBytes(out, static_cast<std::uint32_t>(m.size()));
    out += m;
  }
  appendBytes(out, sizes);
  return out;
}

// The cases that a run of the units must hold, each once: the sweep's
// own, by their caseIndex, where the selection has them.
std::vector<std::size_t> sweepCasesOf(const std::vector<DestinationRecord>& destinations,
                                      const FamilySelection& selection,
                                      const std::vector<std::size_t>& units) {
  std::vector<std::size_t> cases;
  if (!selection.sweep) return cases;
  std::vector<bool> unitChosen(familyUnitCount(), false);
  for (const std::size_t u : units) unitChosen.at(u) = true;
  for (const DestinationRecord& d : destinations) {
    if (!d.measured()) continue;
    for (std::size_t index = firstCaseOf(d.index); index < endOfCasesOf(d.index); ++index) {
      if (unitChosen[sweepUnitOf(caseKeyAt(index))]) cases.push_back(index);
    }
  }
  return cases;
}

// The family cases' records, put in the order of the family space: every
// case asked for, each once, and no other. A unit that a worker skips, or
// a family that no unit measures, fails the run.
void checkFamilyCases(std::vector<FamilyRecord>& records, const std::vector<std::size_t>& wanted) {
  std::sort(records.begin(), records.end(),
            [](const FamilyRecord& a, const FamilyRecord& b) { return a.index < b.index; });
  const auto caseNamed = [](std::size_t index) {
    return caseText(kFamilyCaseSpace, familyCaseIndex(kFamilySpace.keyAt(index)));
  };
  for (std::size_t i = 0; i < std::max(wanted.size(), records.size()); ++i) {
    const bool gotOne = i < records.size();
    if (i < wanted.size() && (!gotOne || records[i].index > wanted[i])) {
      throw Error("the sweep's workers left the case " + caseNamed(wanted[i]) + " unmeasured");
    }
    if (i > 0 && records[i].index == records[i - 1].index) {
      throw Error("the sweep's workers sent the case " + caseNamed(records[i].index) + " twice");
    }
    if (i >= wanted.size() || records[i].index != wanted[i]) {
      throw Error("the sweep's workers sent a case that was not asked for");
    }
  }
}

}  // namespace

MeasuredSweep measureSweepInWorkers(const std::vector<DestinationRecord>& destinations,
                                    const FamilySelection& selection,
                                    const std::vector<std::size_t>& units, std::size_t jobs,
                                    const CaseWriter& writeCase,
                                    const std::function<void()>& meanwhile,
                                    const SweepProgress& progress) {
  MeasuredSweep sweep;
  sweep.families.measured =
      std::any_of(selection.families.begin(), selection.families.end(), [](bool b) { return b; });
  const CaseWriter* writer = writeCase ? &writeCase : nullptr;
  if (units.empty()) {
    if (meanwhile) meanwhile();
    return sweep;
  }
  const std::size_t parts = std::clamp<std::size_t>(jobs, 1, units.size());
  // Each unit to whichever worker is free first: the workers run at
  // different speeds on a busy machine, and a share fixed beforehand would
  // leave the slowest to finish alone.
  WorkQueue queue(units.size());
  std::vector<bool> measured;
  std::vector<CaseTexts::Place> places;
  // The room for the sweep's cases is made beside the receiving, on a
  // thread of its own, as soon as the first worker sends: by then that one
  // has freed its destinations, which take more than the room, and the
  // thousands of pages it takes are not first touched once the last worker
  // has ended. Gone before what it makes room in.
  const auto makeRoom = [&] {
    if (!selection.sweep) return;
    sweep.cases.resize(kCaseCount);
    measured.assign(kCaseCount, false);
    if (writer) places.resize(kCaseCount);
  };
  std::future<void> room;
  const auto firstSent = [&] {
    try {
      room = std::async(std::launch::async, makeRoom);
    } catch (const std::system_error&) {
      makeRoom();
    }
  };
  std::function<void()> tick;
  if (progress) {
    tick = [&] { progress(queue.finishedCount(), queue.size()); };
  }
  std::vector<std::string> sent = runInProcesses(
      parts,
      [&](std::size_t) { return measureShare(destinations, selection, units, queue, writer); },
      [parts](std::size_t i) { return workerName(i, parts); },
      WhileTheyWork{meanwhile, firstSent, tick});
  if (room.valid()) {
    room.get();
  } else {
    makeRoom();
  }

  const auto onto = byRow(destinations);
  for (std::size_t i = 0; i < parts; ++i) {
    const std::string& bytes = sent[i];
    const auto sentPart = [&] { return Error(workerName(i, parts) + " sent part of its cases"); };
    Sizes sizes;
    std::size_t at = bytes.size() < sizeof sizes ? bytes.size() : bytes.size() - sizeof sizes;
    if (!readBytes(bytes, at, sizes)) throw sentPart();
    const std::size_t end = bytes.size() - sizeof sizes;
    if (sizes.texts > end || sizes.records > end - sizes.texts) throw sentPart();
    const std::size_t recordsEnd = sizes.texts + sizes.records;
    // The worker's numbers of its messages, and this process's.
    std::vector<std::uint8_t> numbers{0};
    at = recordsEnd;
    for (std::uint32_t m = 0; m < sizes.messages; ++m) {
      std::uint32_t length = 0;
      if (!readBytes(bytes, at, length) || end - at < length) throw sentPart();
      numbers.push_back(sweep.families.messages.numberOf(bytes.substr(at, length)));
      at += length;
    }
    if (at != end) throw sentPart();
    std::size_t textAt = 0;
    for (at = sizes.texts; at < recordsEnd;) {
      FamilyRecord record;
      if (!readBytes(bytes, at, record) || record.message >= numbers.size() ||
          record.index >= kFamilySpace.size()) {
        throw sentPart();
      }
      record.message = numbers[record.message];
      const FamilyKey key = record.key();
      if (!selection.sweeps(key)) {
        sweep.families.records.push_back(record);
        continue;
      }
      const DestinationRecord* on = onto.at(key.destination);
      if (on == nullptr) throw Error(workerName(i, parts) + " sent a case of no destination");
      const SweepCase c = sweepCaseOf(record, on->hasAlpha());
      const std::size_t index = caseIndex(c.key);
      if (measured[index]) throw Error(workerName(i, parts) + " sent a case twice");
      sweep.cases[index] = c;
      measured[index] = true;
      if (!writer) continue;
      Length length = 0;
      if (!readBytes(bytes, at, length) || at > recordsEnd || sizes.texts - textAt < length) {
        throw sentPart();
      }
      places[index] = {i, textAt, length};
      textAt += length;
    }
    if (at != recordsEnd || (writer && textAt != sizes.texts)) throw sentPart();
  }
  // The sweep's own cases, like the families', each asked for once and no
  // other: none is placed twice (above), so as many as asked, all there.
  const std::vector<std::size_t> wanted = sweepCasesOf(destinations, selection, units);
  for (const std::size_t index : wanted) {
    if (!measured[index]) {
      throw Error("the sweep's workers left the case " + caseText(kSweepSpace, index) +
                  " unmeasured");
    }
  }
  if (static_cast<std::size_t>(std::count(measured.begin(), measured.end(), true)) !=
      wanted.size()) {
    throw Error("the sweep's workers sent a case that was not asked for");
  }
  checkFamilyCases(sweep.families.records, familyCasesOf(destinations, selection, units));
  if (writer) sweep.texts = CaseTexts(std::move(sent), std::move(places));
  return sweep;
}

}  // namespace blendgrid
