#include "measure/sweep_workers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/error.h"
#include "core/video.h"

namespace blendgrid {
namespace {

// A case crosses the pipe as its bytes: the worker is a copy of this very
// process, so even its pointers to constant names hold.
static_assert(std::is_trivially_copyable_v<SweepCase>, "a case must cross a pipe as bytes");

std::string workerName(std::size_t i, std::size_t count) {
  return "the sweep's worker " + std::to_string(i + 1) + " of " + std::to_string(count);
}

}  // namespace

std::vector<SweepCase> measureSweepInWorkers(const std::vector<DestinationRecord>& destinations,
                                             std::size_t jobs,
                                             const std::function<void()>& meanwhile) {
  const std::size_t parts = std::clamp<std::size_t>(jobs, 1, kCasesPerOrder);
  const std::vector<std::string> sent = runInProcesses(
      parts,
      [&destinations, parts](std::size_t part) {
        const HeadlessVideo video;
        std::string out;
        measureSweepPart(destinations, part, parts, [&out](const SweepCase& measured) {
          out.append(reinterpret_cast<const char*>(&measured), sizeof measured);
        });
        return out;
      },
      [parts](std::size_t i) { return workerName(i, parts); }, meanwhile);

  std::vector<SweepCase> cases(kCaseCount);
  std::vector<bool> measured(kCaseCount, false);
  for (std::size_t i = 0; i < parts; ++i) {
    const std::string& bytes = sent[i];
    if (bytes.size() % sizeof(SweepCase) != 0) {
      throw Error(workerName(i, parts) + " sent part of a case");
    }
    for (std::size_t at = 0; at < bytes.size(); at += sizeof(SweepCase)) {
      SweepCase c;
      std::memcpy(&c, bytes.data() + at, sizeof c);
      const std::size_t index = caseIndex(c.key);
      if (index >= cases.size() || measured[index]) {
        throw Error(workerName(i, parts) + " sent a case twice");
      }
      cases[index] = c;
      measured[index] = true;
    }
  }
  for (const DestinationRecord& d : destinations) {
    if (!d.measured()) continue;
    if (!std::all_of(measured.begin() + static_cast<std::ptrdiff_t>(firstCaseOf(d.index)),
                     measured.begin() + static_cast<std::ptrdiff_t>(endOfCasesOf(d.index)),
                     [](bool m) { return m; })) {
      throw Error("the sweep's workers left cases of " + d.name + " unmeasured");
    }
  }
  return cases;
}

}  // namespace blendgrid
