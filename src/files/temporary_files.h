// Files written under a temporary name beside their target and renamed into
// place only when complete, new directories made and filled the same way,
// and the signals that stop the program: a temporary file or directory
// still there when a signal ends the process is removed before the process
// dies of the signal. That is every signal whose default action ends a
// process and that can be caught: those sent from outside
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE when the report goes to a pipe
// that has closed, SIGXFSZ and SIGXCPU over a limit, SIGALRM, SIGUSR1, the
// real-time signals and the rest), and the faults (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP, SIGSYS), which are then passed on to whatever
// had them before: the default action, or a sanitizer's report.
#pragma once

#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include "core/error.h"

namespace blendgrid {

// "cannot write TARGET: WHAT: " and the system's message for error, the one
// shape of every failure to write a file.
Error cannotWrite(const std::string& target, const std::string& what, int error);

// Makes those signals stop the process at once, at any point: the temporary
// files that exist are removed, and the process then dies of the signal as
// if it had not caught it. A signal that is ignored stays ignored, and one
// from outside that already has a handler keeps it. A stack overflow is
// handled too, on a stack of the handler's own. Call it before SDL starts:
// the classic SDL takes SIGINT and SIGTERM for its quit event, SIGSEGV,
// SIGBUS, SIGFPE and SIGQUIT (and SIGPIPE, in some versions) for a
// "parachute" that shuts video down and lets the process die with its
// files left, and has SIGALRM ignored, each only where nobody has taken it.
void stopOnSignals();

// While one exists, the signals from outside wait (a fault cannot): a few
// renames done in its scope are done all or not at all. Holds nest.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;  // the mask to go back to
};

// A new, empty directory in target's parent directory under an
// unpredictable name, ours alone, with the mode the umask gives a new
// directory. Removed when it goes, unless kept: the files made in it must
// have gone before. Throws Error, naming target, if it cannot be made.
class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(const std::string& target);
  ~TemporaryDirectory();
  TemporaryDirectory(TemporaryDirectory&& other) noexcept;
  TemporaryDirectory& operator=(TemporaryDirectory&&) = delete;
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& name() const { return name_; }
  // It has been renamed into place: nothing is left to remove.
  void keep();

 private:
  std::string name_;
  int slot_ = -1;
};

// A new file in target's directory under an unpredictable name, open for
// writing and ours alone, with the mode the umask gives a new file. Removed
// when it goes, unless kept. Throws Error, naming target, if it cannot be
// made.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target);
  // Or the file of that name in a temporary directory, which holds nothing
  // else by that name; target is where it goes, for an error to name.
  TemporaryFile(const TemporaryDirectory& directory, const std::string& name,
                const std::string& target);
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

// A file written in full to a temporary file beside its path, not yet in
// place; removed when it goes.
class PendingFile {
 public:
  PendingFile(TemporaryFile file, std::string path)
      : file_(std::move(file)), path_(std::move(path)) {}

  TemporaryFile& file() { return file_; }
  const std::string& path() const { return path_; }

 private:
  TemporaryFile file_;
  std::string path_;
};

// A directory that is not there yet, made in full under a temporary name
// beside its path, its files under their own names in it, and renamed into
// place whole; removed, with its files, when it goes. path may end in '/'.
class PendingDirectory {
 public:
  explicit PendingDirectory(const std::string& path);

  // The directory's path, without a '/' at its end.
  const std::string& path() const { return path_; }
  // A new file of the directory, by its name, open for writing; kept or
  // removed with the directory. Throws Error, naming it, if it cannot be
  // made.
  TemporaryFile& newFile(const std::string& name);
  // Renames the directory into place, its files with it.
  void putInPlace();

 private:
  std::string path_;
  TemporaryDirectory directory_;
  std::vector<TemporaryFile> files_;  // declared after directory_, they go before it
};

// Renames every file, then every directory, into place, with the stopping
// signals held so that a signal stops the process before the first rename
// or after the last.
void putInPlace(std::vector<PendingFile>& files, std::vector<PendingDirectory>& directories);
void putInPlace(std::vector<PendingFile>& files);

// Whether two paths name one file, which two outputs of a run must not: the
// same file where both are there (the same device and inode, through any
// symbolic or hard link), or else the same path once resolved ("./a",
// "a" and "d/../a" are one).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace blendgrid
