#include "measure/processes.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "core/error.h"

namespace blendgrid {
namespace {

// What a process sends: what its task made or the message of the error
// that stopped it, then a tag that says which. Last rather than first, so
// that taking it off moves nothing.
constexpr char kResultTag = 'R';
constexpr char kErrorTag = 'E';

// Every process writes to one pipe, in chunks that each say whose they are.
// A write of at most PIPE_BUF bytes to a pipe is never interleaved with
// another's, so the chunks arrive whole, each process's in its order.
struct ChunkHeader {
  std::uint32_t process;
  std::uint32_t length;  // of what follows
};
constexpr std::size_t kChunkSize = PIPE_BUF;
constexpr std::size_t kMostInChunk = kChunkSize - sizeof(ChunkHeader);

struct Child {
  pid_t pid = -1;
  std::string sent;
  int status = 0;
};

// A descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The processes started, and the read end of the pipe they share. Whatever
// happens, none is left running or unwaited for: those still there when it
// goes are killed, not waited for to finish work that nobody will read.
class Children {
 public:
  Children(std::size_t count, int readEnd) : from_(readEnd), children_(count) {}
  ~Children() {
    from_.reset();
    for (Child& c : children_) {
      if (c.pid > 0) kill(c.pid, SIGKILL);
    }
    reap();
  }
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;

  Child& operator[](std::size_t i) { return children_[i]; }
  std::size_t size() const { return children_.size(); }
  int readEnd() const { return from_.get(); }

  // Waits for every process started to end.
  void reap() {
    for (Child& c : children_) {
      if (c.pid <= 0) continue;
      while (waitpid(c.pid, &c.status, 0) < 0 && errno == EINTR) {
      }
      c.pid = -1;
    }
  }

  // Reaps those that have ended, without waiting for the others, and gives
  // the first, by number, of those that ended other than by exiting 0,
  // which is how a process ends once it has sent what its task made.
  std::optional<std::size_t> reapEnded() {
    std::optional<std::size_t> failed;
    for (std::size_t i = 0; i < children_.size(); ++i) {
      Child& c = children_[i];
      if (c.pid <= 0 || waitpid(c.pid, &c.status, WNOHANG) <= 0) continue;
      c.pid = -1;
      if (!failed && !(WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0)) failed = i;
    }
    return failed;
  }

 private:
  Descriptor from_;  // first made, so that it is closed if children_ cannot be
  std::vector<Child> children_;
};

// Writes one chunk whole: it is small enough that a pipe takes it in one
// write or not at all.
bool writeChunk(int fd, const char* chunk, std::size_t size) {
  ssize_t n;
  while ((n = write(fd, chunk, size)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(size);
}

bool sendAll(int fd, std::uint32_t process, const std::string& bytes) {
  std::array<char, kChunkSize> chunk;
  for (std::size_t done = 0; done < bytes.size();) {
    const ChunkHeader header{
        process, static_cast<std::uint32_t>(std::min(kMostInChunk, bytes.size() - done))};
    std::memcpy(chunk.data(), &header, sizeof header);
    std::memcpy(chunk.data() + sizeof header, bytes.data() + done, header.length);
    if (!writeChunk(fd, chunk.data(), sizeof header + header.length)) return false;
    done += header.length;
  }
  return true;
}

// The chunks read from the pipe, given to the processes they name.
class Receiver {
 public:
  // firstSent, if given, is called once the first bytes have come.
  Receiver(Children& children, const std::function<void()>& firstSent)
      : children_(children), firstSent_(firstSent) {}

  // Reads what is there, waiting for it if need be; false at the pipe's
  // end, once every process has closed it.
  bool receive() {
    const ssize_t n = read(children_.readEnd(), buffer_.data(), buffer_.size());
    if (n < 0) return errno == EINTR;
    if (n == 0) return false;
    if (!anySent_ && firstSent_) firstSent_();
    anySent_ = true;
    pending_.append(buffer_.data(), static_cast<std::size_t>(n));
    std::size_t at = 0;
    ChunkHeader header;
    while (pending_.size() - at >= sizeof header) {
      std::memcpy(&header, pending_.data() + at, sizeof header);
      if (pending_.size() - at - sizeof header < header.length) break;
      // Each process sends its own index; one out of range is nobody's.
      if (header.process < children_.size()) {
        children_[header.process].sent.append(pending_, at + sizeof header, header.length);
      }
      at += sizeof header + header.length;
    }
    pending_.erase(0, at);
    return true;
  }

  // Reads all that is in the pipe now, without waiting for more.
  void receiveWhatIsThere() {
    pollfd from{children_.readEnd(), POLLIN, 0};
    while (poll(&from, 1, 0) == 1 && receive()) {
    }
  }

 private:
  Children& children_;
  const std::function<void()>& firstSent_;
  bool anySent_ = false;
  std::string pending_;
  std::array<char, 1 << 16> buffer_;
};

// SIGCHLD, held in this thread but while it waits for the pipe: the wait
// ends as soon as a process ends, or at once for one that ended before it
// began. The handler does nothing; the interrupted wait is all that
// counts. A thread that this one starts meanwhile holds it too. One that
// ran before and did not hold it could take it from the wait, and none
// does: the processes start before this process starts SDL. A process
// stopped by a terminal's ^Z has not ended, and says nothing
// (SA_NOCLDSTOP).
extern "C" void wakeTheWait(int) {}

class EndingsWatched {
 public:
  EndingsWatched() {
    struct sigaction action {};
    action.sa_handler = wakeTheWait;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, &actionBefore_);
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &ending, &maskBefore_);
    whileWaiting_ = maskBefore_;
    sigdelset(&whileWaiting_, SIGCHLD);
  }
  // The mask first, so that a SIGCHLD still pending meets the handler that
  // does nothing rather than whatever was there before.
  ~EndingsWatched() {
    pthread_sigmask(SIG_SETMASK, &maskBefore_, nullptr);
    sigaction(SIGCHLD, &actionBefore_, nullptr);
  }
  EndingsWatched(const EndingsWatched&) = delete;
  EndingsWatched& operator=(const EndingsWatched&) = delete;

  // The mask to wait with.
  const sigset_t& whileWaiting() const { return whileWaiting_; }
  // In a process started, which is nobody's parent yet.
  void undoInChild() const {
    sigaction(SIGCHLD, &actionBefore_, nullptr);
    pthread_sigmask(SIG_SETMASK, &maskBefore_, nullptr);
  }

 private:
  struct sigaction actionBefore_ {};
  sigset_t maskBefore_{};
  sigset_t whileWaiting_{};
};

// What went wrong with a child that has ended, said of it by name, or
// nothing if it sent what its task made and exited 0.
std::string failureOf(const Child& child, const std::string& name) {
  if (WIFSIGNALED(child.status)) {
    const int signal = WTERMSIG(child.status);
    return name + " was killed by signal " + std::to_string(signal) + " (" + strsignal(signal) +
           ")";
  }
  const std::string& sent = child.sent;
  if (!sent.empty() && sent.back() == kErrorTag) {
    return name + " failed: " + sent.substr(0, sent.size() - 1);
  }
  if (WIFEXITED(child.status) && WEXITSTATUS(child.status) != 0) {
    return name + " exited with status " + std::to_string(WEXITSTATUS(child.status)) +
           " before its work was done";
  }
  if (sent.empty() || sent.back() != kResultTag) return name + " ended before its work was done";
  return {};
}

// Reads the pipe to its end, when every process has closed it, and gives
// each process what it sent; calls firstSent, if given, once the first
// bytes have come, and tick, if given, whenever nothing has come for a
// tick's time. A process that ends other than by exiting 0 is noticed as
// it ends: once what it sent before is read, what went wrong is thrown,
// and the others are killed as the error leaves.
void receiveAll(Children& children, const WhileTheyWork& hooks, const EndingsWatched& endings,
                const std::function<std::string(std::size_t)>& name) {
  Receiver receiver(children, hooks.firstSent);
  constexpr timespec kTick{0, kTickMilliseconds * 1000000L};
  for (;;) {
    pollfd from{children.readEnd(), POLLIN, 0};
    const int ready = ppoll(&from, 1, hooks.tick ? &kTick : nullptr, &endings.whileWaiting());
    if (ready < 0 && errno == EINTR) {
      if (const std::optional<std::size_t> failed = children.reapEnded()) {
        // A process writes all it sends before it ends.
        receiver.receiveWhatIsThere();
        throw Error(failureOf(children[*failed], name(*failed)));
      }
      continue;
    }
    if (ready == 0) {
      hooks.tick();
      continue;
    }
    if (!receiver.receive()) break;
  }
}

// In the child, which never returns. It leaves by _exit, without the
// atexit handlers of the copy of its parent that it is.
[[noreturn]] void runChild(pid_t parent, int to, std::uint32_t process,
                           const std::function<std::string()>& task) {
  // Without its parent nobody would read what it makes; and the parent may
  // have gone before this was asked.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  std::string out;
  int status = 0;
  try {
    out = task();
    out += kResultTag;
  } catch (const std::bad_alloc&) {
    out = std::string("memory ran out") + kErrorTag;
    status = 1;
  } catch (const std::exception& e) {
    out = std::string(e.what()) + kErrorTag;
    status = 1;
  }
  _exit(sendAll(to, process, out) ? status : 1);
}

// What the child made, taken from it; throws if it failed.
std::string resultOf(Child& child, const std::string& name) {
  const std::string failure = failureOf(child, name);
  if (!failure.empty()) throw Error(failure);
  // Taken, not copied: it can be a whole sweep.
  std::string result = std::move(child.sent);
  result.pop_back();
  return result;
}

}  // namespace

std::vector<std::string> runInProcesses(std::size_t count,
                                        const std::function<std::string(std::size_t)>& task,
                                        const std::function<std::string(std::size_t)>& name,
                                        const WhileTheyWork& whileTheyWork) {
  if (count == 0) return {};
  // One pipe for all, so that a process costs this one no descriptor: as
  // many as --jobs allows start under the usual limit of 1024 open files.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    const int error = errno;
    throw Error("cannot start " + name(0) + ": " + std::strerror(error));
  }
  Descriptor to(ends[1]);
  // Before the processes, so that it is there when the first ends, and
  // still there while those left are killed and reaped.
  const EndingsWatched endings;
  Children children(count, ends[0]);
  const pid_t parent = getpid();
  for (std::size_t i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(ends[0]);
      endings.undoInChild();
      runChild(parent, ends[1], static_cast<std::uint32_t>(i), [&task, i] { return task(i); });
    }
    // Those started are killed and reaped as the error leaves: a run that
    // cannot start every process fails at once, not once the others have
    // done their work.
    if (pid < 0) {
      const int error = errno;
      throw Error("cannot start " + name(i) + ": " + std::strerror(error));
    }
    children[i].pid = pid;
  }
  // Now the pipe ends when the last child is done with it.
  to.reset();
  // Each child writes only once its task is done, so that this process can
  // work meanwhile; if that throws, the children are killed and reaped.
  if (whileTheyWork.meanwhile) whileTheyWork.meanwhile();
  receiveAll(children, whileTheyWork, endings, name);
  children.reap();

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
