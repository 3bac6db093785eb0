// blendgrid-report: draws the comparison image headless, on SDL's offscreen
// video driver, and reports what the two channel orders made of each pair of
// twin cells, or with --sweep what every order makes of every colour and
// alpha; compares a run with a stored one; or tabulates the stored runs of
// several platforms. Exit status: 0 all identical, 1 some differ, 2 error.
#include <limits.h>
#include <malloc.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/standard_streams.h"
#include "files/temporary_files.h"
#include "modes.h"
#include "options.h"
#include "present/names.h"

namespace {

using blendgrid::cli::kProgram;
constexpr int kExitError = 2;

// The mode that the options ask for, its failures for want of memory told
// by what it was doing.
blendgrid::cli::Outcome run(const blendgrid::cli::Options& options) {
  const char* doing = "starting";
  try {
    if (options.matrixDirectory) {
      doing = "tabulating the stored runs";
      return blendgrid::cli::tabulateMatrix(options);
    }
    if (options.reproduce) {
      doing = "measuring the case";
      return blendgrid::cli::reproduceCase(options);
    }
    if (options.runPath) {
      doing = "comparing the stored runs";
      return blendgrid::cli::compareStoredRuns(options);
    }
    return blendgrid::cli::measureAndReport(options, doing);
  } catch (const std::bad_alloc&) {
    throw blendgrid::Error(std::string("memory ran out while ") + doing);
  }
}

// Whether everything written to standard output has reached it. A write that
// failed early leaves the error flag set and the buffer empty, so the flush
// alone can report success.
bool flushedStandardOutput() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

// Writes the pieces whole, one after another, NULs and all, to standard
// output, in as few writes as the system takes; throws Error with the
// system's reason if it cannot.
void writeReport(const std::vector<std::string_view>& pieces) {
  const auto fail = [](int error) {
    throw blendgrid::Error(std::string("cannot write the report: ") + std::strerror(error));
  };
  // Whatever the C library holds for standard output goes first.
  errno = 0;
  if (!flushedStandardOutput()) fail(errno != 0 ? errno : EIO);
  std::vector<iovec> batch;
  std::size_t next = 0;     // the first piece not yet written whole
  std::size_t written = 0;  // of it, what has been
  while (next < pieces.size()) {
    batch.clear();
    for (std::size_t i = next; i < pieces.size() && batch.size() < IOV_MAX; ++i) {
      const std::string_view rest = i == next ? pieces[i].substr(written) : pieces[i];
      if (!rest.empty()) batch.push_back({const_cast<char*>(rest.data()), rest.size()});
    }
    if (batch.empty()) return;
    const ssize_t n = writev(STDOUT_FILENO, batch.data(), static_cast<int>(batch.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : EIO);
    // Past the pieces written whole, into the one written in part.
    auto left = static_cast<std::size_t>(n);
    while (next < pieces.size() && left >= pieces[next].size() - written) {
      left -= pieces[next].size() - written;
      written = 0;
      ++next;
    }
    written += left;
  }
}

// A failure, once, on standard error, on one line of printable text.
void sayFailure(const std::string& what) {
  const std::string line = std::string(kProgram) + ": " + blendgrid::printable(what) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

int main(int argc, char* argv[]) {
  // One heap for every thread: glibc would give each thread that allocates
  // a heap of its own, of 64 MiB of address space, up to eight a core, so
  // that the stored-run reader's threads would take more address space the
  // more cores the machine has, past the bound that docs/stored-runs.md
  // gives. The sweep's workers are processes, and allocate in their own.
  // Should it fail, the default costs address space alone.
  mallopt(M_ARENA_MAX, 1);
  try {
    blendgrid::openClosedStandardStreams();
  } catch (const blendgrid::Error& e) {
    sayFailure(e.what());
    return kExitError;
  }
  blendgrid::stopOnSignals();

  using blendgrid::cli::Request;
  const blendgrid::cli::CommandLine line = blendgrid::cli::parseCommandLine(argc, argv);
  switch (line.request) {
    case Request::Help:
    case Request::Version: {
      const std::string text =
          line.request == Request::Help
              ? blendgrid::cli::usageText()
              : std::string(kProgram) + " (blendgrid) " + BLENDGRID_VERSION + "\n";
      std::fwrite(text.data(), 1, text.size(), stdout);
      if (!flushedStandardOutput()) {
        sayFailure(std::string("cannot write to standard output: ") + std::strerror(errno));
        return kExitError;
      }
      return EXIT_SUCCESS;
    }
    case Request::Usage:
      if (!line.problem.empty()) sayFailure(line.problem);
      std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
      return kExitError;
    case Request::Run:
      break;
  }

  // The report is printed once everything has been measured and written,
  // so that an error leaves nothing on standard output (a report too large
  // to hold whole is made only then, as it is written, of what has all been
  // worked out); the files and directories are put in place once the report
  // is out, so that a run that fails leaves every target as it was.
  try {
    blendgrid::cli::Outcome outcome = run(line.options);
    if (outcome.printedAsMade) {
      blendgrid::TextStream out([](std::string_view part) { writeReport({part}); });
      outcome.printedAsMade(out);
      out.finish();
    } else {
      writeReport(outcome.printedInPieces ? outcome.printedInPieces->pieces()
                                          : std::vector<std::string_view>{outcome.printed});
    }
    blendgrid::putInPlace(outcome.files, outcome.directories);
    return outcome.status;
  } catch (const std::bad_alloc&) {
    sayFailure("memory ran out");
    return kExitError;
  } catch (const std::exception& e) {
    sayFailure(e.what());
    return kExitError;
  }
}
