// The sweep measured in worker processes, one share of the cases each, since
// SDL 1.2 promises no thread safety: each worker starts headless video of its
// own, draws the backdrop, measures its share (measureSweepPart) and sends
// the cases back through a pipe. They come back in index order, the same
// for any number of workers.
#pragma once

#include <cstddef>
#include <vector>

#include "sweep.h"

namespace blendgrid {

// One worker a core that this process may run on.
std::size_t defaultJobs();

// Measures every case in jobs workers (at most one a reference case). Call
// it before this process starts SDL: a process that has must not fork.
// Throws Error, naming the worker, if one fails or dies.
std::vector<SweepCase> measureSweepInWorkers(std::size_t jobs);

}  // namespace blendgrid
