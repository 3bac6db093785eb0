// One case of the sweep or of its blit families measured alone: in a
// process of its own, with headless video of its own, onto its destination
// alone, by the sweep's own code but for the case's unit alone. That is
// what a reproducer of the case does; the case as the whole sweep measured
// it tells whether a reproducer shows the same, or whether the case depends
// on what the sweep did before it in the same process.
#pragma once

#include <cstddef>
#include <vector>

#include "measure/blit_families.h"
#include "measure/case_space.h"
#include "measure/destinations.h"
#include "measure/family_record.h"
#include "measure/sweep.h"

namespace blendgrid {

// A case to measure alone: of the sweep (kind Sweep, index of the sweep's
// space) or of the families (kind Families, index of kFamilyCaseSpace),
// onto the destination that the run measured it on.
struct CaseAlone {
  RunKind kind = RunKind::Sweep;
  std::size_t index = 0;
  const DestinationRecord* destination = nullptr;
};

// What each case gave alone, by its place in cases: a sweep case's
// SweepCase, a family case's record. Call it before this process starts
// SDL. Runs at most jobs processes at once. Throws Error if a process
// fails, or for a family case of no unit.
struct MeasuredAlone {
  SweepCase sweepCase;  // for kind Sweep
  FamilyRecord record;  // for kind Families
};
std::vector<MeasuredAlone> measureAlone(const std::vector<CaseAlone>& cases, std::size_t jobs);

}  // namespace blendgrid
