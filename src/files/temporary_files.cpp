#include "files/temporary_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/error.h"

namespace blendgrid {
namespace {

// The signals that end a process by default and that come from outside it:
// from a user or another process (kill, a terminal's keys, a hang-up), from
// a timer, or from the kernel for a closed pipe (SIGPIPE, when the report
// goes to `head`) or a limit (SIGXFSZ, SIGXCPU). The real-time signals,
// SIGRTMIN to SIGRTMAX, are known only at run time and are among them too.
// None of them comes back if the handler returns, so it sends the signal
// again. They are taken only where nobody has taken them: one that is
// ignored stays ignored, and one that a library or a preloaded tool handles
// is theirs, and stops nothing.
constexpr std::array kSentSignals{
    SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE, SIGALRM, SIGTERM,   SIGUSR1,
    SIGUSR2,   SIGXCPU, SIGXFSZ, SIGIO,   SIGPROF, SIGVTALRM,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// The signals that the process's own instructions raise: a crash (a bad
// address, a stack overflow, an illegal instruction, a division by zero), an
// abort, a trap or a forbidden system call. The process dies of them anyway,
// but it would leave its temporary files behind, so they are taken as well:
// the handler removes the files and then gives the signal to whatever had it
// before, which is the default action, or, in a sanitizer build, the
// sanitizer's own handler, so that its report still says where the crash
// was. They are never held (SignalsHeld): a fault that is blocked kills the
// process at once, past every handler. Since a stack overflow is among them,
// the handler runs on a stack of its own.
constexpr std::array kFaultSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The faults that the processor raises again, with the same address, when
// the handler returns to the instruction that made them.
constexpr std::array kRepeatedFaults{SIGSEGV, SIGBUS, SIGFPE, SIGILL};

template <std::size_t N>
constexpr bool isAmong(int signal, const std::array<int, N>& signals) {
  for (const int s : signals) {
    if (s == signal) return true;
  }
  return false;
}

// The names the signal handler removes. It may only read plain memory and
// call unlink and rmdir, so the names live in fixed slots, and the slots
// change only while the signals are held. There are enough for the
// matrix's page and the page of each comparison it makes, every one
// written before any is put in place: two for each of the 256 stored runs
// that a directory may hold (run_directory.h), each compared twice at
// most, and a few more.
struct Slot {
  volatile std::sig_atomic_t used = 0;
  volatile std::sig_atomic_t directory = 0;  // a directory, removed after the files
  char name[4096] = {};
};
std::array<Slot, 520> slots;

// What each signal that the handler takes did before, for the handler to
// give the signal back to. Written before the handler is installed.
std::array<struct sigaction, NSIG> previousActions{};

// The handler's own stack, where the thread has none: room for it and for
// whatever it passes a fault on to, well above MINSIGSTKSZ.
alignas(64) std::array<unsigned char, 1 << 16> handlerStack;

// The signals that SignalsHeld holds: every one that comes from outside.
const sigset_t& heldSignals() {
  static const sigset_t held = [] {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSentSignals) sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
    return set;
  }();
  return held;
}

extern "C" void stopBySignal(int signal, siginfo_t* info, void*) {
  for (const Slot& slot : slots) {
    if (slot.used && !slot.directory) unlink(slot.name);
  }
  // A temporary directory is empty once the files made in it are gone.
  for (const Slot& slot : slots) {
    if (slot.used && slot.directory) rmdir(slot.name);
  }
  sigaction(signal, &previousActions[static_cast<std::size_t>(signal)], nullptr);
  // A fault that the processor raised (si_code above 0) comes again as the
  // instruction runs again; any other signal is sent again, and waits, held
  // while its handler runs, until the handler returns. Either way it then
  // meets what it met before this handler was there.
  if (!(isAmong(signal, kRepeatedFaults) && info->si_code > 0)) std::raise(signal);
}

// Takes signal unless it is ignored, or, for a signal from outside, unless
// it has a handler already; a fault is taken from a handler too, and given
// back to it.
void take(int signal, bool fault, const struct sigaction& action) {
  struct sigaction previous {};
  if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  if (previous.sa_handler != SIG_DFL && (!fault || previous.sa_sigaction == stopBySignal)) return;
  previousActions[static_cast<std::size_t>(signal)] = previous;
  sigaction(signal, &action, nullptr);
}

// Gives this thread the handler's stack unless it has one already (as a
// sanitizer gives it): theirs serves as well.
void provideHandlerStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
  stack_t stack{};
  stack.ss_sp = handlerStack.data();
  stack.ss_size = handlerStack.size();
  sigaltstack(&stack, nullptr);
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What the umask leaves of mode, for a new file (0666) or directory (0777).
mode_t allowedByUmask(mode_t mode) {
  const mode_t mask = umask(0);
  umask(mask);
  return mode & ~mask;
}

// A free slot for a name of that length, the signals held; throws, naming
// target, if there is none or the name does not fit.
Slot& freeSlot(const std::string& name, const std::string& target) {
  if (name.size() >= sizeof(Slot::name)) {
    throw cannotWrite(target, "cannot create a file in its directory", ENAMETOOLONG);
  }
  for (Slot& slot : slots) {
    if (!slot.used) return slot;
  }
  throw cannotWrite(target, "too many files at once", EMFILE);
}

// The free slot taken for the name of what has just been made, the signals
// held.
int occupy(Slot& slot, const std::string& name, bool directory) {
  std::memcpy(slot.name, name.c_str(), name.size() + 1);
  slot.directory = directory;
  slot.used = 1;
  return static_cast<int>(&slot - slots.data());
}

// The slot given up, the signals held.
void release(int slot) { slots[static_cast<std::size_t>(slot)].used = 0; }

// The path without the '/' at its end that a directory's may have.
std::string withoutEndingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

Error cannotWrite(const std::string& target, const std::string& what, int error) {
  return Error("cannot write " + target + ": " + what + ": " + std::strerror(error));
}

void stopOnSignals() {
  provideHandlerStack();
  struct sigaction action {};
  action.sa_sigaction = stopBySignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // While it removes the files no other signal cuts in; the one it handles
  // is held too, until it returns.
  action.sa_mask = heldSignals();
  for (const int signal : kSentSignals) take(signal, false, action);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) take(signal, false, action);
  for (const int signal : kFaultSignals) take(signal, true, action);
}

SignalsHeld::SignalsHeld() { sigprocmask(SIG_BLOCK, &heldSignals(), &before_); }

// Back to the mask from before, not merely unblocked: a hold inside another
// (keep() as putInPlace renames) must not end the outer one.
SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

TemporaryDirectory::TemporaryDirectory(const std::string& target) {
  // mkdtemp makes the name unpredictable and the directory ours alone.
  std::string name = directoryOf(target) + "/.blendgrid-XXXXXX";
  const SignalsHeld held;  // the directory and its slot come into being together
  Slot& free = freeSlot(name, target);
  if (mkdtemp(name.data()) == nullptr) {
    const int error = errno;
    throw Error("cannot make the directory " + target + ": " + std::strerror(error));
  }
  // mkdtemp makes it for its owner only; give it a new directory's mode.
  if (chmod(name.c_str(), allowedByUmask(0777)) != 0) {
    const int error = errno;
    rmdir(name.c_str());
    throw Error("cannot make the directory " + target +
                ": cannot set its mode: " + std::strerror(error));
  }
  slot_ = occupy(free, name, true);
  name_ = std::move(name);
}

TemporaryDirectory::TemporaryDirectory(TemporaryDirectory&& other) noexcept
    : name_(std::move(other.name_)), slot_(other.slot_) {
  other.slot_ = -1;
}

TemporaryDirectory::~TemporaryDirectory() {
  if (slot_ < 0) return;
  const SignalsHeld held;
  rmdir(name_.c_str());
  release(slot_);
}

void TemporaryDirectory::keep() {
  if (slot_ < 0) return;
  const SignalsHeld held;
  release(slot_);
  slot_ = -1;
}

TemporaryFile::TemporaryFile(const std::string& target) {
  // mkstemp makes the name unpredictable and the file ours alone (O_EXCL).
  std::string name = directoryOf(target) + "/.blendgrid-XXXXXX";
  const SignalsHeld held;  // the file and its slot come into being together
  Slot& free = freeSlot(name, target);
  descriptor_ = mkstemp(name.data());
  if (descriptor_ < 0) throw cannotWrite(target, "cannot create a file in its directory", errno);
  // mkstemp creates the file for its owner only; give it a new file's mode.
  if (fchmod(descriptor_, allowedByUmask(0666)) != 0) {
    const int error = errno;
    close(descriptor_);
    unlink(name.c_str());
    throw cannotWrite(target, "cannot set the new file's mode", error);
  }
  slot_ = occupy(free, name, false);
  name_ = std::move(name);
}

TemporaryFile::TemporaryFile(const TemporaryDirectory& directory, const std::string& name,
                             const std::string& target)
    : name_(directory.name() + "/" + name) {
  const SignalsHeld held;
  Slot& free = freeSlot(name_, target);
  // The umask gives it a new file's mode.
  descriptor_ = open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (descriptor_ < 0) throw cannotWrite(target, "cannot create it in its new directory", errno);
  slot_ = occupy(free, name_, false);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : name_(std::move(other.name_)), descriptor_(other.descriptor_), slot_(other.slot_) {
  other.descriptor_ = -1;
  other.slot_ = -1;
}

TemporaryFile::~TemporaryFile() {
  if (descriptor_ >= 0) close(descriptor_);
  if (slot_ < 0) return;
  const SignalsHeld held;
  unlink(name_.c_str());
  release(slot_);
}

void TemporaryFile::keep() {
  if (slot_ < 0) return;
  const SignalsHeld held;
  release(slot_);
  slot_ = -1;
}

PendingDirectory::PendingDirectory(const std::string& path)
    : path_(withoutEndingSlashes(path)), directory_(path_) {}

TemporaryFile& PendingDirectory::newFile(const std::string& name) {
  files_.emplace_back(directory_, name, path_ + "/" + name);
  return files_.back();
}

void PendingDirectory::putInPlace() {
  const SignalsHeld held;
  if (std::rename(directory_.name().c_str(), path_.c_str()) != 0) {
    const int error = errno;
    throw Error("cannot make the directory " + path_ +
                ": cannot rename the finished directory into place: " + std::strerror(error));
  }
  for (TemporaryFile& file : files_) file.keep();
  directory_.keep();
}

void putInPlace(std::vector<PendingFile>& files, std::vector<PendingDirectory>& directories) {
  const SignalsHeld held;
  for (PendingFile& file : files) {
    if (std::rename(file.file().name().c_str(), file.path().c_str()) != 0) {
      throw cannotWrite(file.path(), "cannot rename the finished file into place", errno);
    }
    file.file().keep();
  }
  for (PendingDirectory& directory : directories) directory.putInPlace();
}

void putInPlace(std::vector<PendingFile>& files) {
  std::vector<PendingDirectory> none;
  putInPlace(files, none);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  // Each path whole, what is there of it resolved, its links followed, the
  // rest in its normal form, without a '/' at its end.
  const auto resolved = [](const std::string& path) {
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    std::filesystem::path found = std::filesystem::weakly_canonical(whole, error);
    if (error) found = whole.lexically_normal();
    return found.has_filename() ? found : found.parent_path();
  };
  return resolved(a) == resolved(b);
}

}  // namespace blendgrid
