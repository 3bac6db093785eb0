// blendgrid-report: draws the comparison image headless, on SDL's offscreen
// video driver, and reports what the two channel orders made of each pair of
// twin cells, or with --sweep what every order makes of every colour and
// alpha. Exit status: 0 all identical, 1 some differ, 2 error.
#include <SDL.h>
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/pattern.h"
#include "core/standard_streams.h"
#include "core/surface.h"
#include "core/video.h"
#include "files/image_file.h"
#include "files/stored_run.h"
#include "files/temporary_files.h"
#include "measure/destinations.h"
#include "measure/library_versions.h"
#include "measure/run_comparison.h"
#include "measure/sweep.h"
#include "measure/sweep_workers.h"
#include "measure/twin_pairs.h"
#include "present/comparison_json.h"
#include "present/comparison_text.h"
#include "present/names.h"
#include "present/pictures.h"
#include "present/report_json.h"
#include "present/report_text.h"

namespace {

constexpr const char* kProgram = "blendgrid-report";
constexpr int kExitError = 2;

struct Options {
  bool json = false;
  bool sweep = false;
  std::size_t jobs = blendgrid::defaultJobs();  // the sweep's worker processes
  blendgrid::DestinationSelection destinations = blendgrid::everyDestination();
  bool destinationsChosen = false;  // by --destination, which details each
  std::optional<std::string> imagePath;
  std::optional<std::string> diffImagePath;   // the twin pairs' picture
  std::optional<std::string> sweepImagePath;  // the sweep's picture
  std::optional<std::string> againstPath;     // a stored run to compare this one with
  std::optional<std::string> runPath;         // a stored run to take as this one, unmeasured
};

// Every destination's name, once each: "XRGB8888, RGB888, ...".
std::string destinationNames() {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < blendgrid::kDestinationCount; ++i) {
    const std::string name = blendgrid::destinationName(i);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Where the help's explanations stand.
constexpr std::size_t kHelpColumn = 20;

void printUsage() {
  std::printf(
      "Usage: %s [OPTION]...\n"
      "Draw the blendgrid comparison image without a display and report, for each\n"
      "pair of twin cells, whether the RGBA and ABGR channel orders give the same\n"
      "pixels, and how far the composite is from ideal straight alpha.\n"
      "\n"
      "  -i, --image=FILE  also write the 400 x 400 image to FILE (.png or .bmp)\n"
      "  -j, --json        print the report as one JSON document\n"
      "  -s, --sweep       instead of the twin pairs, measure every 32-bit order\n"
      "                    (RGBA, ABGR, ARGB, BGRA) x colour x alpha 0-255 onto\n"
      "                    every destination: the screens of 32, 24, 16, 15 and\n"
      "                    8 bits and off-screen surfaces of other formats\n"
      "  -d, --destination=NAME[,NAME...]\n"
      "                    measure the sweep onto these destinations alone, and\n"
      "                    detail each (with --sweep or --sweep-image); given\n"
      "                    more than once, the destinations add up; NAME is\n"
      "%s"
      "      --diff-image=FILE  also write a picture of the twin pairs and their\n"
      "                    amplified difference to FILE (.png)\n"
      "      --sweep-image=FILE  also write a picture of the sweep to FILE (.png);\n"
      "                    measures the sweep, once, with or without --sweep\n"
      "      --jobs=N      measure the sweep in N processes (default: one a core)\n"
      "  -a, --against=FILE  compare this run, case by case, with a stored one:\n"
      "                    the --json output of the same kind (twin report or\n"
      "                    sweep), as .json or .json.gz; print the comparison\n"
      "                    instead of the report\n"
      "      --run=FILE    with --against: take this run from FILE, a stored run\n"
      "                    of the same kind, instead of measuring one\n"
      "      --help        display this help and exit\n"
      "      --version     output version information and exit\n"
      "\n"
      "Exit status:\n"
      " 0  if every pair is identical (with --sweep: every order matches RGBA),\n"
      " 1  if any pair differs (with --sweep: any case differs from RGBA, a blit\n"
      "    changed a destination's alpha, or a screen is unusable),\n"
      "    With --against: 0 if every case equals the stored run's, 1 if any differs.\n"
      " 2  if trouble (a bad option, an image that cannot be written, no video, a\n"
      "    stored run that cannot be read or does not fit).\n",
      kProgram,
      (std::string(kHelpColumn, ' ') +
       blendgrid::wrapped(destinationNames(), 78, kHelpColumn, kHelpColumn) + "\n")
          .c_str());
}

enum class Request { Run, Help, Version, Usage };

// What is echoed of a value that is refused, cut short: the value may be
// any size.
std::string echoed(const std::string& value) {
  constexpr std::size_t kLongestEchoed = 40;
  if (value.size() <= kLongestEchoed) return blendgrid::printable(value);
  return blendgrid::printable(value.substr(0, kLongestEchoed)) + "...";
}

// The whole of text as destination names, each of some row, separated by
// commas, added to those chosen; a name that a screen and an off-screen
// surface share chooses both. False if one is unknown, with the reason in
// problem.
bool parseDestinations(const std::string& text, blendgrid::DestinationSelection& chosen,
                       std::string& problem) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string name = text.substr(start, end - start);
    bool known = false;
    for (std::size_t i = 0; i < blendgrid::kDestinationCount; ++i) {
      if (blendgrid::destinationName(i) == name) chosen[i] = known = true;
    }
    if (!known) {
      problem =
          "unknown destination '" + echoed(name) + "': the destinations are " + destinationNames();
      return false;
    }
    if (end == text.size()) return true;
    start = end + 1;
  }
}

constexpr std::size_t kMostJobs = 1024;

// The whole of text as a number of jobs, 1 to kMostJobs.
bool parseJobs(const char* text, std::size_t& jobs) {
  if (*text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || n < 1 || n > kMostJobs) return false;
  jobs = static_cast<std::size_t>(n);
  return true;
}

struct CommandLine {
  Request request = Request::Run;
  Options options;
  std::string problem;  // for Usage, unless getopt_long has said it already
};

CommandLine parseCommandLine(int argc, char* argv[]) {
  enum { kHelp = 256, kVersion, kDiffImage, kSweepImage, kJobs, kRun };
  static const option longOptions[] = {{"image", required_argument, nullptr, 'i'},
                                       {"json", no_argument, nullptr, 'j'},
                                       {"sweep", no_argument, nullptr, 's'},
                                       {"destination", required_argument, nullptr, 'd'},
                                       {"diff-image", required_argument, nullptr, kDiffImage},
                                       {"sweep-image", required_argument, nullptr, kSweepImage},
                                       {"jobs", required_argument, nullptr, kJobs},
                                       {"against", required_argument, nullptr, 'a'},
                                       {"run", required_argument, nullptr, kRun},
                                       {"help", no_argument, nullptr, kHelp},
                                       {"version", no_argument, nullptr, kVersion},
                                       {nullptr, 0, nullptr, 0}};
  // getopt_long names the program by argv[0] in what it says: the program's
  // own name, not the path it was started by.
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  args[0] = const_cast<char*>(kProgram);
  CommandLine line;
  Options& options = line.options;
  int option;
  while ((option = getopt_long(argc, args.data(), "i:jsd:a:", longOptions, nullptr)) != -1) {
    switch (option) {
      case 'i':
        options.imagePath = optarg;
        break;
      case 'j':
        options.json = true;
        break;
      case 's':
        options.sweep = true;
        break;
      case 'd':
        // Each --destination adds to those before it.
        if (!options.destinationsChosen) options.destinations = blendgrid::DestinationSelection{};
        if (!parseDestinations(optarg, options.destinations, line.problem)) {
          line.request = Request::Usage;
          return line;
        }
        options.destinationsChosen = true;
        break;
      case 'a':
        options.againstPath = optarg;
        break;
      case kRun:
        options.runPath = optarg;
        break;
      case kDiffImage:
        options.diffImagePath = optarg;
        break;
      case kSweepImage:
        options.sweepImagePath = optarg;
        break;
      case kJobs:
        if (!parseJobs(optarg, options.jobs)) {
          line.request = Request::Usage;
          line.problem = "invalid --jobs '" + echoed(optarg) + "': a number from 1 to " +
                         std::to_string(kMostJobs) + " is wanted";
          return line;
        }
        break;
      case kHelp:
        line.request = Request::Help;
        return line;
      case kVersion:
        line.request = Request::Version;
        return line;
      default:  // getopt_long has said what is wrong
        line.request = Request::Usage;
        return line;
    }
  }
  if (optind < argc) {
    line.request = Request::Usage;
    line.problem = "unexpected argument '" + echoed(args[optind]) + "'";
    return line;
  }
  if (options.destinationsChosen && !options.sweep && !options.sweepImagePath) {
    line.request = Request::Usage;
    line.problem = "--destination chooses what the sweep measures: give --sweep or --sweep-image";
    return line;
  }
  if (options.runPath && !options.againstPath) {
    line.request = Request::Usage;
    line.problem = "--run takes this run from a file to compare it: give --against too";
    return line;
  }
  if (options.runPath && (options.imagePath || options.diffImagePath || options.sweepImagePath ||
                          options.destinationsChosen)) {
    line.request = Request::Usage;
    line.problem =
        "--run measures nothing, so it draws no image or picture and chooses no destination";
    return line;
  }
  // A bad name costs nothing: it is refused before video starts.
  try {
    if (options.imagePath) blendgrid::checkImagePath(*options.imagePath);
    for (const auto* picture : {&options.diffImagePath, &options.sweepImagePath}) {
      if (*picture) blendgrid::checkPngPath(**picture);
    }
  } catch (const blendgrid::Error& e) {
    line.request = Request::Usage;
    line.problem = e.what();
  }
  return line;
}

struct Outcome {
  std::string printed;  // the report, for standard output
  int status = 0;
  std::vector<blendgrid::PendingImage> images;  // written, not yet in place
};

// The comparison with the stored run as the report prints it (the JSON
// without its last newline), and its exit status.
void presentComparison(const blendgrid::RunComparison& comparison, const Options& options,
                       Outcome& outcome) {
  outcome.status = blendgrid::exitStatusFor(comparison);
  outcome.printed = options.json
                        ? blendgrid::jsonText(comparison, *options.againstPath, options.runPath)
                        : blendgrid::toText(comparison, *options.againstPath, options.runPath);
}

// Two stored runs compared, the one that --run names as this run: nothing
// is measured, and no video starts. That file says which kind of run they
// are, unless --sweep does.
Outcome compareStoredRuns(const Options& options) {
  const blendgrid::RunDigest thisRun = blendgrid::readStoredRun(
      *options.runPath, options.sweep ? std::optional(blendgrid::RunKind::Sweep)
                                      : std::optional<blendgrid::RunKind>());
  const blendgrid::RunDigest storedRun =
      blendgrid::readStoredRun(*options.againstPath, thisRun.kind);
  Outcome outcome;
  presentComparison(blendgrid::compareRuns(thisRun, storedRun), options, outcome);
  if (options.json) outcome.printed += '\n';
  return outcome;
}

// The whole run short of printing and of putting the files in place:
// measured first, on the backdrop alone, then the full image drawn and every
// file written. The twin pairs and the sweep are each measured once, when
// the report or a picture needs it. doing says, as it goes, what it is
// doing, for the message if memory runs out.
Outcome runSteps(const Options& options, const char*& doing) {
  doing = "comparing the stored runs";
  if (options.runPath) return compareStoredRuns(options);
  const blendgrid::RunKind kind =
      options.sweep ? blendgrid::RunKind::Sweep : blendgrid::RunKind::TwinPairs;

  // A stored run's file is read first, so that one that cannot be read
  // costs nothing; what it holds is checked whole while the sweep's workers
  // measure, and in any case before video starts.
  std::optional<std::string> storedFile;
  if (options.againstPath) storedFile = blendgrid::readStoredRunFile(*options.againstPath);
  std::optional<blendgrid::RunDigest> storedRun;
  const auto readStoredRun = [&] {
    storedRun = blendgrid::parseStoredRun(std::move(*storedFile), kind, *options.againstPath);
    storedFile.reset();
  };

  // The destinations' probes and the sweep's workers start before this
  // process starts SDL.
  std::vector<blendgrid::DestinationRecord> destinations;
  std::vector<blendgrid::SweepCase> sweepCases;
  if (options.sweep || options.sweepImagePath) {
    doing = "measuring the sweep";
    destinations = blendgrid::probeDestinations(options.destinations);
    sweepCases = blendgrid::measureSweepInWorkers(
        destinations, options.jobs,
        storedFile ? std::function<void()>(readStoredRun) : std::function<void()>());
  }
  if (storedFile) readStoredRun();
  blendgrid::HeadlessVideo video;  // first made, last gone: every surface is freed before it
  Outcome outcome;
  std::vector<blendgrid::SurfacePtr> pictures;
  std::vector<std::pair<SDL_Surface*, std::string>> files;  // to write, in this order

  // The report of the run, or its comparison with the stored run.
  const auto present = [&](const auto& report, int status, auto&& reportText) {
    if (!storedRun) {
      outcome.status = status;
      outcome.printed = options.json ? blendgrid::jsonText(report) : reportText();
      return;
    }
    presentComparison(blendgrid::compareRuns(blendgrid::digestOf(report), *storedRun), options,
                      outcome);
  };

  doing = "measuring";
  const blendgrid::LibraryVersions libraries = blendgrid::detectLibraryVersions();
  const blendgrid::SurfacePtr backdrop = blendgrid::drawnBackdrop();
  if (options.sweep || options.sweepImagePath) {
    const blendgrid::SweepReport report{libraries, std::move(destinations), std::move(sweepCases)};
    if (options.sweep) {
      doing = "writing the report";
      present(report, blendgrid::exitStatusFor(blendgrid::summarize(report)),
              [&] { return blendgrid::toText(report, options.destinationsChosen); });
    }
    if (options.sweepImagePath) {
      doing = "drawing the sweep's picture";
      pictures.push_back(blendgrid::drawSweepPicture(report));
      files.emplace_back(pictures.back().get(), *options.sweepImagePath);
    }
  }
  if (!options.sweep || options.diffImagePath) {
    doing = "measuring the twin pairs";
    const blendgrid::TwinReport report{libraries, blendgrid::measureTwinPairs(backdrop.get())};
    if (!options.sweep) {
      doing = "writing the report";
      present(report, blendgrid::exitStatusFor(report), [&] { return blendgrid::toText(report); });
    }
    if (options.diffImagePath) {
      doing = "drawing the twin pairs' picture";
      pictures.push_back(blendgrid::drawTwinPicture(report));
      files.emplace_back(pictures.back().get(), *options.diffImagePath);
    }
  }

  // The full image, drawn exactly as the window program draws it; a part
  // that cannot be drawn fails the run.
  doing = "drawing the image";
  blendgrid::drawComparisonPattern();
  if (options.imagePath) {
    files.emplace(files.begin(), video.screen(), *options.imagePath);
  }
  doing = "writing the images";
  for (const auto& [surface, path] : files) {
    outcome.images.push_back(blendgrid::writePendingImage(surface, path));
  }
  if (options.json) {
    outcome.printed += '\n';
  }
  return outcome;
}

Outcome run(const Options& options) {
  const char* doing = "starting";
  try {
    return runSteps(options, doing);
  } catch (const std::bad_alloc&) {
    throw blendgrid::Error(std::string("memory ran out while ") + doing);
  }
}

// Whether everything written to standard output has reached it. A write that
// failed early leaves the error flag set and the buffer empty, so the flush
// alone can report success.
bool flushedStandardOutput() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

// Writes text whole, NULs and all, to standard output; throws Error with
// the system's reason if it cannot.
void writeReport(const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && flushedStandardOutput()) {
    return;
  }
  const int error = errno != 0 ? errno : EIO;
  throw blendgrid::Error(std::string("cannot write the report: ") + std::strerror(error));
}

// A failure, once, on standard error, on one line of printable text.
void sayFailure(const std::string& what) {
  const std::string line = std::string(kProgram) + ": " + blendgrid::printable(what) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

int main(int argc, char* argv[]) {
  try {
    blendgrid::openClosedStandardStreams();
  } catch (const blendgrid::Error& e) {
    sayFailure(e.what());
    return kExitError;
  }
  blendgrid::stopOnSignals();

  const CommandLine line = parseCommandLine(argc, argv);
  switch (line.request) {
    case Request::Help:
    case Request::Version:
      if (line.request == Request::Help) {
        printUsage();
      } else {
        std::printf("%s (blendgrid) %s\n", kProgram, BLENDGRID_VERSION);
      }
      if (!flushedStandardOutput()) {
        sayFailure(std::string("cannot write to standard output: ") + std::strerror(errno));
        return kExitError;
      }
      return EXIT_SUCCESS;
    case Request::Usage:
      if (!line.problem.empty()) sayFailure(line.problem);
      std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
      return kExitError;
    case Request::Run:
      break;
  }

  // The report is printed once everything has been measured and written,
  // so that an error leaves nothing on standard output; the files are put
  // in place once the report is out, so that a run that fails leaves every
  // target as it was.
  try {
    Outcome outcome = run(line.options);
    writeReport(outcome.printed);
    blendgrid::putInPlace(outcome.images);
    return outcome.status;
  } catch (const std::bad_alloc&) {
    sayFailure("memory ran out");
    return kExitError;
  } catch (const std::exception& e) {
    sayFailure(e.what());
    return kExitError;
  }
}
