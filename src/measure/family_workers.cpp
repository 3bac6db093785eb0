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

// A case crosses the pipe as its bytes: the worker is a copy of this very
// process.
static_assert(std::is_trivially_copyable_v<FamilyCase>, "a case must cross a pipe as bytes");

std::string workerName(std::size_t i, std::size_t count) {
  return "the family sweep's worker " + std::to_string(i + 1) + " of " + std::to_string(count);
}

}  // namespace

std::vector<FamilyCase> measureFamiliesInWorkers(const std::vector<DestinationRecord>& destinations,
                                                 const std::vector<std::size_t>& units,
                                                 std::size_t jobs, const SweepProgress& progress) {
  if (units.empty()) return {};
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
        std::string bytes;
        bool working = false;
        measureFamilyUnits(
            destinations,
            [&]() -> std::optional<std::size_t> {
              if (working) queue.finished();
              working = true;
              const std::optional<std::size_t> item = queue.take();
              if (!item) return std::nullopt;
              return units[*item];
            },
            [&bytes](const FamilyCase& c) {
              bytes.append(reinterpret_cast<const char*>(&c), sizeof c);
            });
        return bytes;
      },
      [parts](std::size_t i) { return workerName(i, parts); }, WhileTheyWork{{}, {}, tick});

  std::vector<std::pair<std::size_t, FamilyCase>> placed;
  for (std::size_t i = 0; i < parts; ++i) {
    const std::string& bytes = sent[i];
    if (bytes.size() % sizeof(FamilyCase) != 0) {
      throw Error(workerName(i, parts) + " sent part of a case");
    }
    for (std::size_t at = 0; at < bytes.size(); at += sizeof(FamilyCase)) {
      FamilyCase c;
      std::memcpy(&c, bytes.data() + at, sizeof c);
      placed.emplace_back(kFamilySpace.indexOf(c.key), c);
    }
  }
  std::sort(placed.begin(), placed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<FamilyCase> cases;
  cases.reserve(placed.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (placed[i].first >= kFamilySpace.size() ||
        (i > 0 && placed[i].first == placed[i - 1].first)) {
      throw Error("the family sweep's workers sent a case twice, or one of no place");
    }
    cases.push_back(placed[i].second);
  }
  return cases;
}

}  // namespace blendgrid
