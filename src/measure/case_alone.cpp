/*
 * Measures chosen cases one at a time, each in a child process, and brings the results back as raw
 * bytes. measureAlone splits the list into batches and hands each to runInProcesses, whose
 * children run measureOne. That function drives measureFamilyUnits with a single unit, picks its
 * own case out by key and returns a MeasuredAlone as a string, which the parent copies back into a
 * struct.
 */
#include "measure/case_alone.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "core/error.h"
#include "core/video.h"
#include "measure/family_sweep.h"
#include "measure/processes.h"

namespace blendgrid {
namespace {

static_assert(std::is_trivially_copyable_v<MeasuredAlone>, "a case must cross a pipe as bytes");

// Hands out one unit, once.
std::function<std::optional<std::size_t>()> once(std::size_t unit) {
  // The flag lives in the closure, so a copy made before the first call would hand out the unit
  // again.
  return [unit, given = false]() mutable -> std::optional<std::size_t> {
    if (given) return std::nullopt;
    given = true;
    return unit;
  };
}

std::string measureOne(const CaseAlone& c) {
  const HeadlessVideo video;
  const std::vector<DestinationRecord> destinations{*c.destination};
  // Value-initialised because the whole struct is sent, including the member that this kind of
  // case does not fill.
  MeasuredAlone measured{};
  bool found = false;
  if (c.kind == RunKind::Sweep) {
    const CaseKey key = caseKeyAt(c.index);
    RefusalMessages messages;
    measureFamilyUnits(
        destinations, theSweepAlone(), once(sweepUnitOf(key)), [&](const FamilyCase& f) {
          const SweepCase s = sweepCaseOf(recordOf(f, messages), c.destination->hasAlpha());
          // The callback may be given other cases of the same unit; only the one with the wanted
          // key is kept.
          if (s.key != key) return;
          measured.sweepCase = s;
          found = true;
        });
  } else {
    const FamilyKey key = familyKeyOfCase(c.index);
    FamilySelection selection{};
    selection.families[static_cast<std::size_t>(key.family)] = true;
    selection.sources[static_cast<std::size_t>(key.source)] = true;
    RefusalMessages messages;
    measureFamilyUnits(destinations, selection, once(familyUnitOf(key)), [&](const FamilyCase& f) {
      if (f.key != key) return;
      measured.record = recordOf(f, messages);
      found = true;
    });
  }
  // Without this, a key that never turned up would be sent back as a zeroed result that looks
  // measured.
  if (!found) throw Error("the case was not measured");
  return std::string(reinterpret_cast<const char*>(&measured), sizeof measured);
}

}  // namespace

std::vector<MeasuredAlone> measureAlone(const std::vector<CaseAlone>& cases, std::size_t jobs) {
  std::vector<MeasuredAlone> measured;
  // Zero jobs counts as one, since a step of 0 would never end the loop. With 10 cases and 4 jobs
  // the batches hold 4, 4 and 2.
  const std::size_t batch = std::max<std::size_t>(jobs, 1);
  for (std::size_t first = 0; first < cases.size(); first += batch) {
    const std::size_t count = std::min(batch, cases.size() - first);
    const std::vector<std::string> sent = runInProcesses(
        count, [&](std::size_t i) { return measureOne(cases[first + i]); },
        [&](std::size_t i) {
          return "the process that measures case " + std::to_string(cases[first + i].index) +
                 " alone";
        });
    for (const std::string& bytes : sent) {
      // The size must match before the copy below, which reads sizeof(MeasuredAlone) bytes
      // whatever arrived.
      if (bytes.size() != sizeof(MeasuredAlone)) throw Error("a case measured alone came back cut");
      MeasuredAlone m;
      std::memcpy(&m, bytes.data(), sizeof m);
      measured.push_back(m);
    }
  }
  return measured;
}

}  // namespace blendgrid
