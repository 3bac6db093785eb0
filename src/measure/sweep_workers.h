// The sweep measured in worker processes (processes.h): its own cases and
// its blit families' (family_sweep.h), unit by unit, each blit once. Each
// worker starts headless video of its own, makes the destinations,
// measures the units it takes from a queue that they share, screen by
// screen, and sends back the records of their cases (family_record.h),
// the sweep's own among them, with SDL's messages for refused blits. They
// are placed by their keys, the same for any number of workers. Any number
// that --jobs allows starts under the usual limit of 1024 open files,
// since the workers share one pipe; a worker that cannot start (over the
// limit of processes) fails the sweep at once.
//
// A report that prints every case can have each worker write the sweep's
// cases as text too, once it has measured its share and freed its
// destinations, so that this process, once the workers are done, only
// puts the texts in their places.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "measure/family_record.h"
#include "measure/family_sweep.h"
#include "measure/processes.h"
#include "measure/sweep.h"

namespace blendgrid {

// How far the workers have come: the units measured, of how many. Called
// every tenth of a second or so while they measure; must not throw.
using SweepProgress = std::function<void(std::size_t measured, std::size_t units)>;

// Appends a case, measured on the destination of the given record, as text.
using CaseWriter =
    std::function<void(const SweepCase& measured, const DestinationRecord& on, std::string& out)>;

// What a CaseWriter wrote of each case, in the worker that measured it:
// the text lies where the worker sent it, and is not copied again here.
class CaseTexts {
 public:
  // Where the text of a case lies in what a worker sent.
  struct Place {
    std::size_t worker = 0;
    std::size_t offset = 0;
    std::size_t length = 0;  // 0 for a case not measured
  };

  CaseTexts() = default;
  // places holds one Place a case, at its caseIndex, into sent.
  CaseTexts(std::vector<std::string> sent, std::vector<Place> places)
      : sent_(std::move(sent)), places_(std::move(places)) {}

  // The text of the case at index: empty for a case not measured, or for
  // any where no writer wrote.
  std::string_view at(std::size_t index) const {
    if (index >= places_.size()) return {};
    const Place& p = places_[index];
    return std::string_view(sent_[p.worker]).substr(p.offset, p.length);
  }

 private:
  std::vector<std::string> sent_;
  std::vector<Place> places_;
};

struct MeasuredSweep {
  std::vector<SweepCase> cases;  // kCaseCount, at caseIndex, where the sweep's own were measured
  CaseTexts texts;               // of each of those, where a writer wrote them
  FamilySweep families;          // where any family was chosen
};

// Measures the given units (numbers below familyUnitCount(), in rising
// order; familyUnitsOf(selection) for a whole sweep), keeping the cases
// that the selection keeps, and the sweep's own cases where it has them,
// each written by writeCase, if given, in the worker that measured it,
// once that worker has measured all of its units; in jobs workers (at
// most one a unit), while this process runs meanwhile, if given, and says
// their progress, if asked. Call it before this process starts SDL.
// Throws Error, naming the worker, if one fails or dies, or sends a case
// twice, naming the first case missing where they leave one unmeasured,
// and what meanwhile throws.
MeasuredSweep measureSweepInWorkers(const std::vector<DestinationRecord>& destinations,
                                    const FamilySelection& selection,
                                    const std::vector<std::size_t>& units, std::size_t jobs,
                                    const CaseWriter& writeCase = {},
                                    const std::function<void()>& meanwhile = {},
                                    const SweepProgress& progress = {});

}  // namespace blendgrid
