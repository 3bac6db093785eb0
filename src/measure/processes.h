// Work done in forked processes, side by side, since SDL 1.2 promises no
// thread safety and some of its modes leave a process's heap unfit for more
// work. Each process runs one task, sends back what it made, all at once at
// the end, and exits. They all send through one pipe, so that however many
// there are they cost this process two descriptors, and none more: the
// limit of open files does not limit them (1024 start under the usual 1024).
// The limit of processes does; one that cannot start fails the whole at
// once, and those started are killed rather than waited for.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace blendgrid {

// Runs task(i) for each i below count, each in a process of its own, and
// returns what each returned, by i. Call it before this process starts SDL:
// a process that has must not fork. Throws Error, naming the process by
// name(i), if one cannot start ("cannot start the sweep's worker 7 of 8:
// Resource temporarily unavailable"), throws, or dies ("the sweep's worker
// 2 of 4 was killed by signal 9 (Killed)"). meanwhile, if given, runs in
// this process once every process has started, while they work; if it
// throws, the processes are killed and what it threw is thrown on.
// firstSent, if given, runs once meanwhile has, as soon as any process
// begins to send, and must not throw.
std::vector<std::string> runInProcesses(std::size_t count,
                                        const std::function<std::string(std::size_t)>& task,
                                        const std::function<std::string(std::size_t)>& name,
                                        const std::function<void()>& meanwhile = {},
                                        const std::function<void()>& firstSent = {});

// One process a core that this process may run on.
std::size_t defaultJobs();

}  // namespace blendgrid
