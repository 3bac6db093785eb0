// Files written under a temporary name beside their target and renamed into
// place only when complete, and the signals that stop the program: a
// temporary file still there when SIGINT, SIGTERM or SIGHUP comes is removed
// before the process dies of the signal.
#pragma once

#include <string>

#include "error.h"

namespace blendgrid {

// "cannot write TARGET: WHAT: " and the system's message for error, the one
// shape of every failure to write a file.
Error cannotWrite(const std::string& target, const std::string& what, int error);

// Makes SIGINT, SIGTERM and SIGHUP stop the process at once, at any point:
// the temporary files that exist are removed, and the process then dies of
// the signal as if it had not caught it. A signal that is ignored stays
// ignored. Call it before SDL starts: SDL turns these signals into a quit
// event only where nobody has taken them.
void stopOnSignals();

// While one exists, those signals wait: a few renames done in its scope are
// done all or not at all.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// A new file in target's directory under an unpredictable name, open for
// writing and ours alone, with the mode the umask gives a new file. Removed
// when it goes, unless kept. Throws Error, naming target, if it cannot be
// made.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target);
  ~TemporaryFile();
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& name() const { return name_; }
  int descriptor() const { return descriptor_; }
  // The descriptor is closed elsewhere (by fclose): forget it.
  void disown() { descriptor_ = -1; }
  // It has been renamed into place: nothing is left to remove.
  void keep();

 private:
  std::string name_;
  int descriptor_ = -1;
  int slot_ = -1;  // where the signal handler finds the name
};

}  // namespace blendgrid
