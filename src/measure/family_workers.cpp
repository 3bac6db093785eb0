/*
 * Shares the units of a family sweep among worker processes through one queue, and gathers their
 * cases into a single sorted result. Each worker measures the units it takes and returns a byte
 * string: its records, its refusal messages, then a fixed-size trailer. The calling process
 * decodes each string from the trailer back, renumbers the messages into its own table and sorts
 * the records by index. It then compares them with the list of cases it works out for itself, so a
 * result is returned only when the two agree exactly.
 */
#include "measure/family_workers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/error.h"
#include "core/video.h"
#include "measure/processes.h"
#include "measure/work_queue.h"

namespace blendgrid {
namespace {

// A record crosses the pipe as its bytes: the worker is a copy of this
// very process. A worker sends its records, then each message that they
// number, its length first, then how many messages there are and the size
// of the records.
static_assert(std::is_trivially_copyable_v<FamilyRecord>, "a record must cross a pipe as bytes");

template <typename T>
void appendBytes(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Leaves at and value untouched when too few bytes remain. The caller must keep at within
// in.size(), or the unsigned subtraction wraps; memcpy is used because a value may start at an
// unaligned offset.
template <typename T>
bool readBytes(const std::string& in, std::size_t& at, T& value) {
  if (in.size() - at < sizeof value) return false;
  std::memcpy(&value, in.data() + at, sizeof value);
  at += sizeof value;
  return true;
}

std::string workerName(std::size_t i, std::size_t count) {
  return "the family sweep's worker " + std::to_string(i + 1) + " of " + std::to_string(count);
}

}  // namespace

FamilySweep measureFamiliesInWorkers(const std::vector<DestinationRecord>& destinations,
                                     const FamilySelection& selection,
                                     const std::vector<std::size_t>& units, std::size_t jobs,
                                     const SweepProgress& progress,
                                     const std::function<void()>& meanwhile) {
  FamilySweep sweep;
  sweep.measured = true;
  if (units.empty()) {
    if (meanwhile) meanwhile();
    return sweep;
  }
  // Needs the early return above, since clamp requires its upper bound to be no less than 1. With
  // 3 units, 8 jobs become 3 workers and 0 jobs become 1.
  const std::size_t parts = std::clamp<std::size_t>(jobs, 1, units.size());
  WorkQueue queue(units.size());
  std::function<void()> tick;
  if (progress) {
    tick = [&] { progress(queue.finishedCount(), queue.size()); };
  }
  const std::vector<std::string> sent = runInProcesses(
      parts,
      [&](std::size_t) {
        const HeadlessVideo video;
        RefusalMessages messages;
        std::string bytes;
        bool working = false;
        measureFamilyUnits(
            destinations, selection,
            [&]() -> std::optional<std::size_t> {
              // Asking for the next unit means the previous one is fully measured, so that is when
              // it is counted; the first call has none to count.
              if (working) queue.finished();
              working = true;
              const std::optional<std::size_t> item = queue.take();
              if (!item) return std::nullopt;
              // The queue hands out positions in units, not unit numbers.
              return units[*item];
            },
            [&](const FamilyCase& c) { appendBytes(bytes, recordOf(c, messages)); });
        // Taken before the messages are appended, so that it covers the records alone.
        const std::uint64_t recordBytes = bytes.size();
        for (const std::string& m : messages.all()) {
          appendBytes(bytes, static_cast<std::uint32_t>(m.size()));
          bytes += m;
        }
        appendBytes(bytes, static_cast<std::uint32_t>(messages.all().size()));
        appendBytes(bytes, recordBytes);
        return bytes;
      },
      [parts](std::size_t i) { return workerName(i, parts); }, WhileTheyWork{meanwhile, {}, tick});

  for (std::size_t i = 0; i < parts; ++i) {
    const std::string& bytes = sent[i];
    const auto sentPart = [&] { return Error(workerName(i, parts) + " sent part of its records"); };
    std::uint64_t recordBytes = 0;
    std::uint32_t count = 0;
    if (bytes.size() < sizeof recordBytes + sizeof count) throw sentPart();
    // In a string of 100 bytes the trailer starts at 88: the count fills 88 to 91 and the record
    // size 92 to 99.
    std::size_t tail = bytes.size() - sizeof recordBytes - sizeof count;
    readBytes(bytes, tail, count);
    readBytes(bytes, tail, recordBytes);
    if (recordBytes > bytes.size() || recordBytes % sizeof(FamilyRecord) != 0) throw sentPart();
    // The worker's numbers of its messages, and this process's.
    std::vector<std::uint8_t> numbers{0};
    // Starting within the string keeps the subtraction in readBytes from wrapping; the messages
    // must then end exactly where the trailer begins.
    std::size_t at = recordBytes;
    for (std::uint32_t m = 0; m < count; ++m) {
      std::uint32_t length = 0;
      if (!readBytes(bytes, at, length) || bytes.size() - at < length) throw sentPart();
      numbers.push_back(sweep.messages.numberOf(bytes.substr(at, length)));
      at += length;
    }
    if (at != bytes.size() - sizeof recordBytes - sizeof count) throw sentPart();
    for (std::size_t r = 0; r < recordBytes; r += sizeof(FamilyRecord)) {
      FamilyRecord record;
      std::memcpy(&record, bytes.data() + r, sizeof record);
      if (record.message >= numbers.size()) throw sentPart();
      // If the worker's first message gets number 3 here, numbers is {0, 3} and a record's 1
      // becomes 3, while 0 stays 0.
      record.message = numbers[record.message];
      sweep.records.push_back(record);
    }
  }
  std::sort(sweep.records.begin(), sweep.records.end(),
            [](const FamilyRecord& a, const FamilyRecord& b) { return a.index < b.index; });
  // Every case asked for, each once, and no other: a unit that a worker
  // skips, or a family that no unit measures, fails the run.
  if (!sweep.records.empty() && sweep.records.back().index >= kFamilySpace.size()) {
    throw Error("the family sweep's workers sent a case of no place");
  }
  const std::vector<std::size_t> wanted = familyCasesOf(destinations, selection, units);
  const auto caseNamed = [](std::size_t index) {
    return caseText(kFamilyCaseSpace, familyCaseIndex(kFamilySpace.keyAt(index)));
  };
  for (std::size_t i = 0; i < std::max(wanted.size(), sweep.records.size()); ++i) {
    const bool gotOne = i < sweep.records.size();
    // All earlier positions matched. With 3, 5, 8 wanted, receiving 3, 8 reports 5 as unmeasured,
    // 3, 5, 5 reports a duplicate, and 3, 4, 5 a case not asked for.
    if (i < wanted.size() && (!gotOne || sweep.records[i].index > wanted[i])) {
      throw Error("the family sweep's workers left the case " + caseNamed(wanted[i]) +
                  " unmeasured");
    }
    if (i > 0 && sweep.records[i].index == sweep.records[i - 1].index) {
      throw Error("the family sweep's workers sent the case " + caseNamed(sweep.records[i].index) +
                  " twice");
    }
    if (i >= wanted.size() || sweep.records[i].index != wanted[i]) {
      throw Error("the family sweep's workers sent a case that was not asked for");
    }
  }
  return sweep;
}

}  // namespace blendgrid
