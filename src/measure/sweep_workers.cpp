#include "measure/sweep_workers.h"

#include <algorithm>
#include <array>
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

// A case crosses the pipe as its bytes: the worker is a copy of this very
// process, so even its pointers to constant names hold. A worker sends the
// texts, where the cases are written, one after another; then each case's
// bytes, each followed by the length of its text where there is one; then
// the size of what holds the cases. This process then reads the cases
// straight through.
static_assert(std::is_trivially_copyable_v<SweepCase>, "a case must cross a pipe as bytes");
using Length = std::size_t;

std::string workerName(std::size_t i, std::size_t count) {
  return "the sweep's worker " + std::to_string(i + 1) + " of " + std::to_string(count);
}

// What one worker sends: the cases of the units it took from units, and
// their texts if there is a writer. The texts are written once the queue
// has run dry and the destinations are freed, so that no worker holds both
// at once.
std::string measureShare(const std::vector<DestinationRecord>& destinations, WorkQueue& units,
                         const CaseWriter* writeCase) {
  const HeadlessVideo video;
  std::vector<SweepCase> measured;
  // A unit is done when the next is asked for.
  bool working = false;
  measureSweepUnits(
      destinations,
      [&units, &working] {
        if (working) units.finished();
        working = true;
        return units.take();
      },
      [&measured](const SweepCase& c) { measured.push_back(c); });
  std::array<const DestinationRecord*, kDestinationCount> records{};
  for (const DestinationRecord& d : destinations) records.at(d.index) = &d;
  std::string out;  // the texts, then the cases
  std::string cases;
  cases.reserve(measured.size() * (sizeof(SweepCase) + sizeof(Length)) + sizeof(Length));
  for (const SweepCase& c : measured) {
    cases.append(reinterpret_cast<const char*>(&c), sizeof c);
    if (!writeCase) continue;
    const std::size_t start = out.size();
    (*writeCase)(c, *records.at(c.key.destination), out);
    const Length length = out.size() - start;
    cases.append(reinterpret_cast<const char*>(&length), sizeof length);
  }
  const Length casesSize = cases.size();
  cases.append(reinterpret_cast<const char*>(&casesSize), sizeof casesSize);
  out += cases;
  return out;
}

WrittenSweep measureInWorkers(const std::vector<DestinationRecord>& destinations, std::size_t jobs,
                              const CaseWriter* writeCase, const std::function<void()>& meanwhile,
                              const SweepProgress& progress) {
  const std::size_t parts = std::clamp<std::size_t>(jobs, 1, kSweepUnits);
  // Each unit to whichever worker is free first: the workers run at
  // different speeds on a busy machine, and a share fixed beforehand would
  // leave the slowest to finish alone.
  WorkQueue units(kSweepUnits);
  WrittenSweep written;
  std::vector<bool> measured;
  std::vector<CaseTexts::Place> places;
  // The room for what the workers send is made beside the receiving, on a
  // thread of its own, as soon as the first worker sends: by then that one
  // has freed its destinations, which take more than the room, and the
  // thousands of pages it takes are not first touched once the last worker
  // has ended. Gone before what it makes room in.
  const auto makeRoom = [&] {
    written.cases.resize(kCaseCount);
    measured.assign(kCaseCount, false);
    if (writeCase) places.resize(kCaseCount);
  };
  std::future<void> room;
  const auto firstSent = [&] {
    try {
      room = std::async(std::launch::async, makeRoom);
    } catch (const std::system_error&) {
      makeRoom();
    }
  };
  const std::size_t casesAUnit =
      kChannelOrders.size() * static_cast<std::size_t>(std::count_if(
                                  destinations.begin(), destinations.end(),
                                  [](const DestinationRecord& d) { return d.measured(); }));
  std::function<void()> tick;
  if (progress) {
    tick = [&] { progress(units.finishedCount() * casesAUnit, units.size() * casesAUnit); };
  }
  std::vector<std::string> sent = runInProcesses(
      parts,
      [&destinations, &units, writeCase](std::size_t) {
        return measureShare(destinations, units, writeCase);
      },
      [parts](std::size_t i) { return workerName(i, parts); },
      WhileTheyWork{meanwhile, firstSent, tick});
  if (room.valid()) {
    room.get();
  } else {
    makeRoom();
  }

  const std::size_t leading = sizeof(SweepCase) + (writeCase ? sizeof(Length) : 0);
  for (std::size_t i = 0; i < parts; ++i) {
    const std::string& bytes = sent[i];
    const auto sentPartOfACase = [&] {
      return Error(workerName(i, parts) + " sent part of a case");
    };
    Length casesSize = 0;
    if (bytes.size() >= sizeof casesSize) {
      std::memcpy(&casesSize, bytes.data() + bytes.size() - sizeof casesSize, sizeof casesSize);
    }
    if (bytes.size() < sizeof casesSize || bytes.size() - sizeof casesSize < casesSize) {
      throw sentPartOfACase();
    }
    const std::size_t casesEnd = bytes.size() - sizeof casesSize;
    const std::size_t textsEnd = casesEnd - casesSize;
    std::size_t textAt = 0;
    for (std::size_t at = textsEnd; at < casesEnd;) {
      if (casesEnd - at < leading) throw sentPartOfACase();
      SweepCase c;
      std::memcpy(&c, bytes.data() + at, sizeof c);
      at += sizeof c;
      const std::size_t index = caseIndex(c.key);
      if (index >= written.cases.size() || measured[index]) {
        throw Error(workerName(i, parts) + " sent a case twice");
      }
      written.cases[index] = c;
      measured[index] = true;
      if (!writeCase) continue;
      Length length;
      std::memcpy(&length, bytes.data() + at, sizeof length);
      at += sizeof length;
      if (textsEnd - textAt < length) throw sentPartOfACase();
      places[index] = {i, textAt, length};
      textAt += length;
    }
    if (textAt != textsEnd) throw sentPartOfACase();
  }
  for (const DestinationRecord& d : destinations) {
    if (!d.measured()) continue;
    for (std::size_t index = firstCaseOf(d.index); index < endOfCasesOf(d.index); ++index) {
      if (!measured[index]) {
        throw Error("the sweep's workers left the case " + caseText(kSweepSpace, index) +
                    " unmeasured");
      }
    }
  }
  if (writeCase) written.texts = CaseTexts(std::move(sent), std::move(places));
  return written;
}

}  // namespace

std::vector<SweepCase> measureSweepInWorkers(const std::vector<DestinationRecord>& destinations,
                                             std::size_t jobs,
                                             const std::function<void()>& meanwhile,
                                             const SweepProgress& progress) {
  return measureInWorkers(destinations, jobs, nullptr, meanwhile, progress).cases;
}

WrittenSweep measureAndWriteSweepInWorkers(const std::vector<DestinationRecord>& destinations,
                                           std::size_t jobs, const CaseWriter& writeCase,
                                           const std::function<void()>& meanwhile,
                                           const SweepProgress& progress) {
  return measureInWorkers(destinations, jobs, writeCase ? &writeCase : nullptr, meanwhile,
                          progress);
}

}  // namespace blendgrid
