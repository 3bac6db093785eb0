// Test support: runs a program to its end and collects its exit status and
// what it wrote, as a shell would, optionally under a file size limit.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "scratch_directory.h"

namespace blendgrid::testing {

// An environment variable's value, empty where it is not set.
inline std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The report program that the tests run, as CTest names it.
inline std::string reportProgram() { return environment("BLENDGRID_REPORT"); }

struct ProgramResult {
  int exitStatus = -1;  // -1 when it did not exit normally
  int signal = 0;       // the signal that ended it, 0 when it exited
  std::string out, err;
};

struct RunOptions {
  std::string workingDirectory;      // empty: the test's own
  long fileSizeLimit = -1;           // bytes; -1: none
  std::string standardOutput;        // a file to write to; empty: collected in out
  bool closeStandardOutput = false;  // start it with descriptor 1 closed
  std::vector<std::pair<std::string, std::string>> environment;  // set on top of the test's
};

// argv behind the emulator that BLENDGRID_TEST_EMULATOR names, its words
// separated by '|', when the tests run in a cross build.
inline std::vector<std::string> underEmulator(const std::vector<std::string>& argv) {
  const char* emulator = std::getenv("BLENDGRID_TEST_EMULATOR");
  if (emulator == nullptr || *emulator == '\0') return argv;
  std::vector<std::string> words;
  std::string word;
  for (const char* c = emulator;; ++c) {
    if (*c == '|' || *c == '\0') {
      words.push_back(word);
      word.clear();
      if (*c == '\0') break;
    } else {
      word += *c;
    }
  }
  words.insert(words.end(), argv.begin(), argv.end());
  return words;
}

inline ProgramResult runProgram(const std::vector<std::string>& commandLine,
                                const RunOptions& options = {}) {
  const std::vector<std::string> argv = underEmulator(commandLine);
  ScratchDirectory capture;
  const std::string outPath = capture / "out";
  const std::string errPath = capture / "err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = options.standardOutput.empty()
                        ? open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                        : open(options.standardOutput.c_str(), O_WRONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || dup2(in, 0) < 0) {
      _exit(126);
    }
    if (options.closeStandardOutput) close(1);
    // A group of its own, as a shell gives a job: a signal sent to the
    // program's group reaches it and its workers, not the test.
    setpgid(0, 0);
    // As in a terminal's foreground, whatever the test was started from: a
    // shell starts background jobs with SIGINT ignored.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
      _exit(126);
    }
    for (const auto& [name, value] : options.environment) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    // Under the emulator, the platform's library that this process was
    // preloaded with (BLENDGRID_PRELOAD) is preloaded into the program by
    // the emulator's runner; the host's programs on the way cannot load it.
    if (argv.size() > commandLine.size()) unsetenv("LD_PRELOAD");
    if (options.fileSizeLimit >= 0) {
      // Over the limit a write fails with EFBIG instead of killing the program.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                   static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  ProgramResult result;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
  result.out = readText(outPath);
  result.err = readText(errPath);
  return result;
}

}  // namespace blendgrid::testing
