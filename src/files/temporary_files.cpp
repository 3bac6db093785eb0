#include "temporary_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "error.h"

namespace blendgrid {
namespace {

constexpr std::array<int, 3> kStoppingSignals{SIGINT, SIGTERM, SIGHUP};

// The names the signal handler removes. It may only read plain memory and
// call unlink, so the names live in fixed slots, and the slots change only
// while the signals are held.
struct Slot {
  volatile std::sig_atomic_t used = 0;
  char name[4096] = {};
};
std::array<Slot, 8> slots;

sigset_t stoppingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStoppingSignals) sigaddset(&set, signal);
  return set;
}

extern "C" void stopBySignal(int signal) {
  for (const Slot& slot : slots) {
    if (slot.used) unlink(slot.name);
  }
  std::signal(signal, SIG_DFL);
  // Held until the handler returns, then it stops the process.
  std::raise(signal);
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

Error cannotWrite(const std::string& target, const std::string& what, int error) {
  return Error("cannot write " + target + ": " + what + ": " + std::strerror(error));
}

void stopOnSignals() {
  struct sigaction action {};
  action.sa_handler = stopBySignal;
  action.sa_mask = stoppingSignals();
  for (const int signal : kStoppingSignals) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

SignalsHeld::SignalsHeld() {
  const sigset_t set = stoppingSignals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

SignalsHeld::~SignalsHeld() {
  const sigset_t set = stoppingSignals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

TemporaryFile::TemporaryFile(const std::string& target) {
  // mkstemp makes the name unpredictable and the file ours alone (O_EXCL).
  std::string name = directoryOf(target) + "/.blendgrid-XXXXXX";
  if (name.size() >= sizeof(Slot::name)) {
    throw cannotWrite(target, "cannot create a file in its directory", ENAMETOOLONG);
  }
  const SignalsHeld held;  // the file and its slot come into being together
  Slot* free = nullptr;
  for (Slot& slot : slots) {
    if (!slot.used) {
      free = &slot;
      break;
    }
  }
  if (free == nullptr) throw cannotWrite(target, "too many files at once", EMFILE);
  descriptor_ = mkstemp(name.data());
  if (descriptor_ < 0) throw cannotWrite(target, "cannot create a file in its directory", errno);
  // mkstemp creates the file for its owner only; give it a new file's mode.
  if (fchmod(descriptor_, newFileMode()) != 0) {
    const int error = errno;
    close(descriptor_);
    unlink(name.c_str());
    throw cannotWrite(target, "cannot set the new file's mode", error);
  }
  std::memcpy(free->name, name.c_str(), name.size() + 1);
  free->used = 1;
  slot_ = static_cast<int>(free - slots.data());
  name_ = std::move(name);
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
  slots[slot_].used = 0;
}

void TemporaryFile::keep() {
  if (slot_ < 0) return;
  const SignalsHeld held;
  slots[slot_].used = 0;
  slot_ = -1;
}

}  // namespace blendgrid
