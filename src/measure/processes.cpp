#include "processes.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>

#include "error.h"

namespace blendgrid {
namespace {

// What a process sends: a tag, then what its task made or the message of
// the error that stopped it.
constexpr char kResultTag = 'R';
constexpr char kErrorTag = 'E';

struct Child {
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

// In the child, which never returns. It leaves by _exit, without the
// atexit handlers of the copy of its parent that it is.
[[noreturn]] void runChild(int to, const std::function<std::string()>& task) {
  // Without its parent nobody would read what it makes.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::string out;
  int status = 0;
  try {
    out = kResultTag + task();
  } catch (const std::exception& e) {
    out = kErrorTag + std::string(e.what());
    status = 1;
  }
  _exit(writeAll(to, out) ? status : 1);
}

// What the child made; throws if it failed.
std::string resultOf(const Child& child, const std::string& name) {
  if (WIFSIGNALED(child.status)) {
    const int signal = WTERMSIG(child.status);
    throw Error(name + " was killed by signal " + std::to_string(signal) + " (" +
                strsignal(signal) + ")");
  }
  const std::string& sent = child.sent;
  if (!sent.empty() && sent[0] == kErrorTag) throw Error(name + " failed: " + sent.substr(1));
  if (sent.empty() || sent[0] != kResultTag || !WIFEXITED(child.status) ||
      WEXITSTATUS(child.status) != 0) {
    throw Error(name + " ended before its work was done");
  }
  return sent.substr(1);
}

}  // namespace

std::vector<std::string> runInProcesses(std::size_t count,
                                        const std::function<std::string(std::size_t)>& task,
                                        const std::function<std::string(std::size_t)>& name,
                                        const std::function<void()>& meanwhile) {
  std::vector<Child> children(count);
  // Whatever happens, no child is left running or unwaited for.
  const auto reapAll = [&children] {
    for (Child& c : children) {
      if (c.from >= 0) close(c.from);
      c.from = -1;
      if (c.pid > 0) waitpid(c.pid, &c.status, 0);
      c.pid = -1;
    }
  };
  for (std::size_t i = 0; i < count; ++i) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      const int error = errno;
      reapAll();
      throw Error("cannot start " + name(i) + ": " + std::strerror(error));
    }
    const pid_t pid = fork();
    if (pid == 0) {
      close(ends[0]);
      for (std::size_t j = 0; j < i; ++j) close(children[j].from);
      runChild(ends[1], [&task, i] { return task(i); });
    }
    close(ends[1]);
    children[i].from = ends[0];
    if (pid < 0) {
      const int error = errno;
      reapAll();
      throw Error("cannot start " + name(i) + ": " + std::strerror(error));
    }
    children[i].pid = pid;
  }
  // Each child writes only once its task is done, so that this process can
  // work meanwhile, and reading them one after the other costs no
  // parallelism.
  if (meanwhile) {
    try {
      meanwhile();
    } catch (...) {
      for (const Child& c : children) kill(c.pid, SIGKILL);
      reapAll();
      throw;
    }
  }
  for (Child& c : children) readAll(c.from, c.sent);
  reapAll();

  std::vector<std::string> results;
  for (std::size_t i = 0; i < count; ++i) results.push_back(resultOf(children[i], name(i)));
  return results;
}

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

}  // namespace blendgrid
