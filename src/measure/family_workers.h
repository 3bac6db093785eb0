// The family sweep (family_sweep.h) measured in worker processes, as the
// sweep is (sweep_workers.h): each worker starts headless video of its
// own, makes the destinations, and measures the units it takes from a
// queue that they share, screen by screen; the records of its cases
// (family_record.h) come back as bytes, with SDL's messages for refused
// blits, and are put in the order of the family space.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "measure/family_record.h"
#include "measure/family_sweep.h"
#include "measure/sweep_workers.h"

namespace blendgrid {

// Measures the given units (numbers below familyUnitCount(), in rising
// order), keeping the cases that the selection keeps, in jobs workers,
// while this process runs meanwhile, if given, and says their progress, in
// units, if asked. Call it before this process starts SDL. Throws Error,
// naming the worker, if one fails or dies, or sends a case twice, and what
// meanwhile throws.
FamilySweep measureFamiliesInWorkers(const std::vector<DestinationRecord>& destinations,
                                     const FamilySelection& selection,
                                     const std::vector<std::size_t>& units, std::size_t jobs,
                                     const SweepProgress& progress = {},
                                     const std::function<void()>& meanwhile = {});

}  // namespace blendgrid
