// Work done in forked processes, side by side, since SDL 1.2 promises no
// thread safety and some of its modes leave a process's heap unfit for more
// work. Each process runs one task, sends back what it made, all at once at
// the end, and exits. They all send through one pipe, so that however many
// there are they cost this process two descriptors, and none more: the
// limit of open files does not limit them (1024 start under the usual 1024).
// The limit of processes does; one that cannot start fails the whole at
// once, and those started are killed rather than waited for. So does one
// that dies or fails: it is noticed as it ends, not once the others have
// done their work, and they are killed then.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace blendgrid {

// What this process does while the processes work; each is optional.
struct WhileTheyWork {
  // Runs once every process has started; if it throws, the processes are
  // killed and what it threw is thrown on.
  std::function<void()> meanwhile;
  // Runs once meanwhile has, as soon as any process begins to send. Must
  // not throw.
  std::function<void()> firstSent;
  // Runs every kTickMilliseconds or so while this process waits for them, once
  // meanwhile has, and not after the last has ended. Must not throw.
  std::function<void()> tick;
};
constexpr int kTickMilliseconds = 100;

// Runs task(i) for each i below count, each in a process of its own, and
// returns what each returned, by i. Call it before this process starts SDL:
// a process that has must not fork. Throws Error, naming the process by
// name(i), if one cannot start ("cannot start the sweep's worker 7 of 8:
// Resource temporarily unavailable"), throws, or dies ("the sweep's worker
// 2 of 4 was killed by signal 9 (Killed)", "... exited with status 3
// before its work was done"): the first to end so, while the others are
// still at work. While they work, SIGCHLD is this function's, and held in
// this thread but while it waits.
std::vector<std::string> runInProcesses(std::size_t count,
                                        const std::function<std::string(std::size_t)>& task,
                                        const std::function<std::string(std::size_t)>& name,
                                        const WhileTheyWork& whileTheyWork = {});

// One process a core that this process may run on.
std::size_t defaultJobs();

}  // namespace blendgrid
