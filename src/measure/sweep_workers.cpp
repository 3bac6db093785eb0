#include "sweep_workers.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>

#include "error.h"
#include "pattern.h"
#include "surface.h"
#include "video.h"

namespace blendgrid {
namespace {

// A case crosses the pipe as its bytes: the worker is a copy of this very
// process, so even its pointers to constant names hold.
static_assert(std::is_trivially_copyable_v<SweepCase>, "a case must cross a pipe as bytes");

// What a worker sends: a tag, then a case's bytes or the message of the
// error that stopped it.
constexpr char kCaseTag = 'C';
constexpr char kErrorTag = 'E';

struct Worker {
  pid_t pid = -1;
  int from = -1;  // the read end of its pipe
  std::string sent;
  int status = 0;
};

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void readAll(int fd, std::string& into) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    into.append(buffer, static_cast<std::size_t>(n));
  }
}

// In the worker, which never returns: its part measured, or the error said,
// all at once at the end.
[[noreturn]] void work(int to, std::size_t part, std::size_t parts) {
  // Without its run nobody would read what it measures.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::string out;
  int status = 0;
  try {
    const HeadlessVideo video;
    const SurfacePtr backdrop = drawnBackdrop();
    measureSweepPart(backdrop.get(), part, parts, [&out](const SweepCase& measured) {
      out += kCaseTag;
      out.append(reinterpret_cast<const char*>(&measured), sizeof measured);
    });
  } catch (const std::exception& e) {
    out += kErrorTag;
    out += e.what();
    status = 1;
  }
  _exit(writeAll(to, out) ? status : 1);
}

std::string workerName(std::size_t i, std::size_t count) {
  return "the sweep's worker " + std::to_string(i + 1) + " of " + std::to_string(count);
}

// Every case a worker sent, placed by its key; throws if the worker failed.
void collect(const Worker& worker, const std::string& name, std::vector<SweepCase>& cases,
             std::vector<bool>& measured) {
  if (WIFSIGNALED(worker.status)) {
    const int signal = WTERMSIG(worker.status);
    throw Error(name + " was killed by signal " + std::to_string(signal) + " (" +
                strsignal(signal) + ")");
  }
  const std::string& sent = worker.sent;
  std::size_t at = 0;
  while (at < sent.size() && sent[at] == kCaseTag && at + 1 + sizeof(SweepCase) <= sent.size()) {
    SweepCase c;
    std::memcpy(&c, sent.data() + at + 1, sizeof c);
    at += 1 + sizeof c;
    const std::size_t index = caseIndex(c.key);
    if (index >= cases.size() || measured[index]) throw Error(name + " sent a case twice");
    cases[index] = c;
    measured[index] = true;
  }
  if (at < sent.size() && sent[at] == kErrorTag) {
    throw Error(name + " failed: " + sent.substr(at + 1));
  }
  if (at != sent.size() || !WIFEXITED(worker.status) || WEXITSTATUS(worker.status) != 0) {
    throw Error(name + " ended before its share was measured");
  }
}

}  // namespace

std::size_t defaultJobs() {
  // The cores this process may run on, as nproc counts them: fewer than the
  // machine has under taskset or in a container.
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<std::size_t>(CPU_COUNT(&cores));
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}

std::vector<SweepCase> measureSweepInWorkers(std::size_t jobs) {
  const std::size_t parts = std::clamp<std::size_t>(jobs, 1, kCasesPerOrder);
  std::vector<Worker> workers(parts);
  // Whatever happens, no worker is left running or unwaited for.
  const auto reapAll = [&workers] {
    for (Worker& w : workers) {
      if (w.from >= 0) close(w.from);
      w.from = -1;
      if (w.pid > 0) waitpid(w.pid, &w.status, 0);
      w.pid = -1;
    }
  };
  for (std::size_t i = 0; i < parts; ++i) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      const int error = errno;
      reapAll();
      throw Error("cannot start " + workerName(i, parts) + ": " + std::strerror(error));
    }
    const pid_t pid = fork();
    if (pid == 0) {
      close(ends[0]);
      for (std::size_t j = 0; j < i; ++j) close(workers[j].from);
      work(ends[1], i, parts);
    }
    close(ends[1]);
    workers[i].from = ends[0];
    if (pid < 0) {
      const int error = errno;
      reapAll();
      throw Error("cannot start " + workerName(i, parts) + ": " + std::strerror(error));
    }
    workers[i].pid = pid;
  }
  // Each worker writes only once its share is measured, so reading them one
  // after the other costs no parallelism.
  for (Worker& w : workers) readAll(w.from, w.sent);
  reapAll();

  std::vector<SweepCase> cases(kCaseCount);
  std::vector<bool> measured(kCaseCount, false);
  for (std::size_t i = 0; i < parts; ++i) {
    collect(workers[i], workerName(i, parts), cases, measured);
  }
  if (std::find(measured.begin(), measured.end(), false) != measured.end()) {
    throw Error("the sweep's workers left cases unmeasured");
  }
  return cases;
}

}  // namespace blendgrid
