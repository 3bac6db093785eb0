// The sweep measured in worker processes (processes.h), one share of the
// cases each: each worker starts headless video of its own, makes the
// destinations, measures its share (measureSweepPart) and sends the cases
// back. They are placed by their keys, the same for any number of workers.
// Any number that --jobs allows starts under the usual limit of 1024 open
// files, since the workers share one pipe; a worker that cannot start (over
// the limit of processes) fails the sweep at once.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "measure/processes.h"
#include "measure/sweep.h"

namespace blendgrid {

// Measures every case of the measured destinations in jobs workers (at most
// one a colour and alpha), while this process runs meanwhile, if given.
// Call it before this process starts SDL. Throws Error, naming the worker,
// if one fails or dies, and what meanwhile throws.
std::vector<SweepCase> measureSweepInWorkers(const std::vector<DestinationRecord>& destinations,
                                             std::size_t jobs,
                                             const std::function<void()>& meanwhile = {});

}  // namespace blendgrid
