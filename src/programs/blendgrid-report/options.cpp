#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/error.h"
#include "files/image_file.h"
#include "files/temporary_files.h"
#include "present/names.h"
#include "present/report_text.h"

namespace blendgrid::cli {
namespace {

// The destinations by their rows' names, which --destination takes.
constexpr const Axis& kDestinationAxis = kSweepAxes[axisOf(SweepAxis::Destination)];

// Where the help's explanations stand.
constexpr std::size_t kHelpColumn = 20;
// Where the lines of its lists of names end; and those of the sentence of
// --sweep that names the orders and the screens' depths, as the lines broken
// by hand around it end.
constexpr std::size_t kHelpWidth = 78;
constexpr std::size_t kSweepHelpWidth = 73;

// Items as a sentence lists them: "32, 24, 16, 15 and 8".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  }
  return text;
}

// The depths of the screens that the sweep measures onto, in their order.
std::string screenDepths() {
  std::vector<std::string> depths;
  for (const DestinationRow& row : kDestinations) {
    if (row.source == DestinationSource::Screen) depths.push_back(std::to_string(row.bitsPerPixel));
  }
  return listed(depths);
}

// Each of the names in the whole of text, separated by commas, given in
// turn to choose, which says whether it knows it. False at the first that
// it does not, which is then in unknown.
template <typename Choose>
bool chooseEachName(const std::string& text, const Choose& choose, std::string& unknown) {
  // An empty name is handed to choose like any other: "" gives one empty name, and "A,,B" and "A,"
  // each give one beside the real ones. None is skipped, so a stray comma is refused unless choose
  // knows the empty name.
  std::size_t start = 0;
  for (;;) {
    // find gives npos, the largest value of its type, when no comma is left, and min turns that
    // into the end of the text. For "A,BC" the first round has start 0 and end 1, the second start
    // 2 and end 4, which is the size and so the last.
    const std::size_t end = std::min(text.find(',', start), text.size());
    std::string name = text.substr(start, end - start);
    if (!choose(name)) {
      unknown = std::move(name);
      return false;
    }
    if (end == text.size()) return true;
    // After a trailing comma start equals text.size(), which find and substr both accept: the next
    // round sees an empty name and then ends.
    start = end + 1;
  }
}

// The whole of text as destination names, each of some row, separated by
// commas, added to those chosen; a name that a screen and an off-screen
// surface share chooses both. False if one is unknown, with the reason in
// problem.
bool parseDestinations(const std::string& text, DestinationSelection& chosen,
                       std::string& problem) {
  const auto choose = [&chosen](const std::string& name) {
    std::optional<std::size_t> row = valueNamed(kDestinationAxis, name);
    const bool known = row.has_value();
    for (; row; row = valueNamed(kDestinationAxis, name, *row + 1)) chosen.at(*row) = true;
    return known;
  };
  std::string unknown;
  if (chooseEachName(text, choose, unknown)) return true;
  problem = "unknown destination '" + echoed(unknown) + "': the destinations are " +
            valueNames(kDestinationAxis);
  return false;
}

// The names of another --family or --source, separated by commas, each a
// value of the axis marked in chosen, added to those of the ones before
// it, as --destination adds: the first chooses none but its own. False if
// one is unknown, with the reason in problem, which names a value by the
// axis's key and the values as plural.
template <std::size_t N>
bool addNames(const std::string& text, const Axis& axis, const char* plural,
              std::array<bool, N>& chosen, bool& chosenBefore, std::string& problem) {
  if (!chosenBefore) chosen.fill(false);
  chosenBefore = true;
  const auto choose = [&axis, &chosen](const std::string& name) {
    const std::optional<std::size_t> value = valueNamed(axis, name);
    if (value) chosen.at(*value) = true;
    return value.has_value();
  };
  std::string unknown;
  if (chooseEachName(text, choose, unknown)) return true;
  problem = "unknown " + std::string(axis.key) + " '" + echoed(unknown) + "': the " + plural +
            " are " + valueNames(axis);
  return false;
}

// Used in the check and in the message that refuses a number, so that the two agree.
constexpr std::size_t kMostJobs = 1024;

// The whole of text as a number of jobs, 1 to kMostJobs.
bool parseJobs(const char* text, std::size_t& jobs) {
  // strtoull skips leading space and takes a sign, and would turn "-1" into a huge number, so the
  // text has to start with a digit. This refuses the empty text too.
  if (*text < '0' || *text > '9') return false;
  // strtoull tells of an overflow through errno and never clears it, so an older error would
  // otherwise be taken for one.
  errno = 0;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text, &end, 10);
  // end has to be at the terminator, so "8x" fails though 8 was read; "0" and "1025" fail on the
  // range. jobs is written only after all of this holds.
  if (errno != 0 || *end != '\0' || n < 1 || n > kMostJobs) return false;
  jobs = static_cast<std::size_t>(n);
  return true;
}

// The long options, each by its short option's letter or a value of its
// own, above every letter.
enum {
  kHelp = 256,
  kVersion,
  kDiffImage,
  kSweepImage,
  kJobs,
  kRun,
  kMatrix,
  kHtml,
  kReproduce,
  kReproduceDir
};
constexpr option kLongOptions[] = {{"image", required_argument, nullptr, 'i'},
                                   {"json", no_argument, nullptr, 'j'},
                                   {"sweep", no_argument, nullptr, 's'},
                                   {"destination", required_argument, nullptr, 'd'},
                                   {"family", required_argument, nullptr, 'f'},
                                   {"source", required_argument, nullptr, 'S'},
                                   {"diff-image", required_argument, nullptr, kDiffImage},
                                   {"sweep-image", required_argument, nullptr, kSweepImage},
                                   {"jobs", required_argument, nullptr, kJobs},
                                   {"against", required_argument, nullptr, 'a'},
                                   {"run", required_argument, nullptr, kRun},
                                   {"matrix", required_argument, nullptr, kMatrix},
                                   {"html", required_argument, nullptr, kHtml},
                                   {"reproduce", required_argument, nullptr, kReproduce},
                                   {"reproduce-dir", required_argument, nullptr, kReproduceDir},
                                   {"help", no_argument, nullptr, kHelp},
                                   {"version", no_argument, nullptr, kVersion},
                                   {nullptr, 0, nullptr, 0}};
// The short options; the ':' first makes getopt_long tell a missing
// argument from an unknown option.
constexpr const char* kShortOptions = ":i:jsd:f:S:a:";

// The long option of that value, or null.
const option* longOptionOf(int value) {
  for (const option& o : kLongOptions) {
    if (o.name != nullptr && o.val == value) return &o;
  }
  return nullptr;
}

// What getopt_long found wrong, as it would say it, where found is what it
// returned and given the argument it refused. It says nothing itself, so
// that the option is made printable once, as every refused value is.
std::string getoptProblem(int found, const std::string& given) {
  const option* known = longOptionOf(optopt);
  const std::string shortName(1, static_cast<char>(optopt));
  if (found == ':') {
    return known != nullptr && given.rfind("--", 0) == 0
               ? "option '--" + std::string(known->name) + "' requires an argument"
               : "option requires an argument -- '" + shortName + "'";
  }
  // Of a known option, only a long one that takes no argument is refused,
  // when it is given one.
  if (known != nullptr) {
    return "option '--" + std::string(known->name) + "' doesn't allow an argument";
  }
  if (optopt != 0) return "invalid option -- '" + shortName + "'";
  // A long option that none is, or that more than one begins with.
  const std::string name = given.substr(2, given.find('=') - 2);
  std::string possibilities;
  int count = 0;
  for (const option& o : kLongOptions) {
    if (o.name == nullptr || std::string(o.name).rfind(name, 0) != 0) continue;
    possibilities += std::string(" '--") + o.name + "'";
    ++count;
  }
  if (count > 1) {
    return "option '" + echoed(given) + "' is ambiguous; possibilities:" + possibilities;
  }
  return "unrecognized option '" + echoed(given) + "'";
}

// Why options that each parse do not go together, or "" if they do.
std::string conflictOf(const Options& options) {
  // Only the first conflict found is told, so the order of the tests decides which message is
  // seen, and later tests can rely on what earlier ones have ruled out. The run function in
  // main.cpp takes the first mode that its options name; these refusals keep it from silently
  // ignoring another.
  if (options.destinationsChosen && !options.measuresSweep()) {
    return "--destination chooses what the sweep measures: give --sweep or --sweep-image";
  }
  if ((options.familiesChosen || options.sourcesChosen) && !options.measuresFamilies()) {
    return "--family and --source choose the blit families that the sweep measures: give "
           "--sweep or --sweep-image";
  }
  if (options.runPath && !options.againstPath) {
    return "--run takes this run from a file to compare it: give --against too";
  }
  // --sweep is not refused beside --run, so "--run --sweep --destination" passes the first test
  // above and is caught here.
  if (options.runPath &&
      (options.imagePath || options.diffImagePath || options.sweepImagePath ||
       options.destinationsChosen || options.familiesChosen || options.sourcesChosen)) {
    return "--run measures nothing, so it draws no image or picture and chooses no "
           "destination, family or source";
  }
  // Of the other options that set something, --jobs alone is not listed, and so is accepted here.
  if (options.reproduce &&
      (options.json || options.sweep || options.againstPath || options.runPath ||
       options.matrixDirectory || options.imagePath || options.diffImagePath ||
       options.sweepImagePath || options.htmlPath || options.destinationsChosen ||
       options.familiesChosen || options.sourcesChosen || options.reproduceDirectory)) {
    return "--reproduce writes one case's program, and measures or reports nothing else: give "
           "it alone";
  }
  if (options.reproduceDirectory && !options.againstPath) {
    return "--reproduce-dir writes the differences of a comparison: give --against too";
  }
  // --against is certain to be given by now, and the next test would refuse it beside --matrix;
  // this one comes first to give the message that fits.
  if (options.reproduceDirectory && options.matrixDirectory) {
    return "--reproduce-dir writes the differences of one comparison, not of a matrix";
  }
  // --run needs no mention: without --against it was refused above, and with it againstPath is
  // caught here.
  if (options.matrixDirectory &&
      (options.sweep || options.againstPath || options.imagePath || options.diffImagePath ||
       options.sweepImagePath || options.destinationsChosen || options.familiesChosen ||
       options.sourcesChosen)) {
    return "--matrix tabulates stored runs, and measures or compares nothing else: give it "
           "alone, or with --json or --html";
  }
  return "";
}

// The files and directories that a run writes, by their options.
struct Output {
  const char* option;
  std::optional<std::string> Options::*path;
};
constexpr Output kOutputs[] = {{"--image", &Options::imagePath},
                               {"--diff-image", &Options::diffImagePath},
                               {"--sweep-image", &Options::sweepImagePath},
                               {"--html", &Options::htmlPath},
                               {"--reproduce-dir", &Options::reproduceDirectory}};

// Why two outputs of the options are one file, which the one put in place
// last would take from the other, or "" if none are.
std::string sameOutputOf(const Options& options) {
  for (std::size_t i = 0; i < std::size(kOutputs); ++i) {
    const std::optional<std::string>& a = options.*kOutputs[i].path;
    if (!a) continue;
    for (std::size_t j = i + 1; j < std::size(kOutputs); ++j) {
      const std::optional<std::string>& b = options.*kOutputs[j].path;
      if (b && sameFile(*a, *b)) {
        return std::string(kOutputs[i].option) + " " + *a + " and " + kOutputs[j].option + " " +
               *b + " name the same file: give each its own";
      }
    }
  }
  return "";
}

}  // namespace

std::string echoed(const std::string& value) {
  constexpr std::size_t kLongestEchoed = 40;
  if (value.size() <= kLongestEchoed) return value;
  // Cut between characters, not inside one's UTF-8 bytes: a character's
  // first byte is at most three before a byte that continues it.
  const auto continues = [&value](std::size_t i) {
    return (static_cast<unsigned char>(value[i]) & 0xc0) == 0x80;
  };
  std::size_t end = kLongestEchoed;
  while (end > kLongestEchoed - 3 && continues(end)) --end;
  return value.substr(0, end) + "...";
}

std::string usageText() {
  return std::string("Usage: ") + kProgram +
         " [OPTION]...\n"
         "Draw the blendgrid comparison image without a display and report, for each\n"
         "pair of twin cells, whether the RGBA and ABGR channel orders give the same\n"
         "pixels, and how far the composite is from ideal straight alpha.\n"
         "\n"
         "  -i, --image=FILE  also write the 400 x 400 image to FILE (.png or .bmp)\n"
         "  -j, --json        print the report as one JSON document\n"
         "  -s, --sweep       instead of the twin pairs, measure every 32-bit order\n" +
         std::string(kHelpColumn, ' ') +
         wrapped("(" + valueNames(kSweepAxes[axisOf(SweepAxis::Order)]) +
                     ") x colour x alpha 0-255 onto every destination: the screens of " +
                     screenDepths() + " bits and off-screen surfaces of other formats; and",
                 kSweepHelpWidth, kHelpColumn, kHelpColumn) +
         "\n"
         "                    every blit family (colour keys, per-surface alpha,\n"
         "                    both, RLE, plain copies) from every source format,\n"
         "                    as made and after SDL_DisplayFormat\n"
         "  -d, --destination=NAME[,NAME...]\n"
         "                    measure the sweep onto these destinations alone, and\n"
         "                    detail each (with --sweep or --sweep-image); given\n"
         "                    more than once, the destinations add up; NAME is\n" +
         std::string(kHelpColumn, ' ') +
         wrapped(valueNames(kDestinationAxis), kHelpWidth, kHelpColumn, kHelpColumn) +
         "\n"
         "  -f, --family=NAME[,NAME...]\n"
         "                    with --sweep, measure these blit families alone beside\n"
         "                    the per-pixel cases; NAME is\n" +
         std::string(kHelpColumn, ' ') +
         wrapped(valueNames(kFamilyAxes[axisOf(FamilyAxis::Family)]), kHelpWidth, kHelpColumn,
                 kHelpColumn) +
         "\n"
         "  -S, --source=NAME[,NAME...]\n"
         "                    with --sweep, blit the families from these source\n"
         "                    formats alone; NAME is\n" +
         std::string(kHelpColumn, ' ') +
         wrapped(valueNames(kFamilyAxes[axisOf(FamilyAxis::Source)]), kHelpWidth, kHelpColumn,
                 kHelpColumn) +
         "\n"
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
         "      --matrix=DIR  instead of a report, the matrix of the stored runs in\n"
         "                    DIR, of several platforms and both SDL 1.2\n"
         "                    implementations (make compare keeps them): each\n"
         "                    platform's runs compared case by case\n"
         "      --html=FILE   also write what the run prints, the report or the\n"
         "                    comparison, as one page to FILE (.html), its\n"
         "                    pictures inline; with --matrix, the matrix's page,\n"
         "                    and each comparison's page in FILE's directory\n"
         "      --reproduce=CASE  instead of a report, print a standalone C program\n"
         "                    that makes the one case's blit, prints what SDL gives\n"
         "                    and exits 1 where the fault shows; CASE is pair,N or\n"
         "                    DESTINATION[,CONVERSION],FAMILY,SOURCE,COLOUR[,ALPHA],\n"
         "                    as in XRGB8888,per-pixel,ARGB,red,185\n"
         "      --reproduce-dir=DIR  with --against: also write such a program for the\n"
         "                    first case of each kind of difference on each\n"
         "                    destination and blit family into DIR, with a README\n"
         "      --help        display this help and exit\n"
         "      --version     output version information and exit\n"
         "\n"
         "Exit status:\n"
         " 0  if every pair is identical (with --sweep: every order matches RGBA),\n"
         " 1  if any pair differs (with --sweep: any case differs from RGBA, a blit\n"
         "    changed a destination's alpha, or a screen is unusable),\n"
         "    With --against: 0 if every case equals the stored run's, 1 if any differs.\n"
         "    With --matrix: 0 if every comparison is equal, 1 if any differs.\n"
         "    With --reproduce: 0 if the case shows no fault here, 1 if it does.\n"
         " 2  if trouble (a bad option, an image that cannot be written, no video, a\n"
         "    stored run that cannot be read or does not fit).\n";
}

CommandLine parseCommandLine(int argc, char* argv[]) {
  // getopt_long reorders the arguments it reads: a copy of them.
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  CommandLine line;
  Options& options = line.options;
  const auto refuse = [&line](std::string problem) {
    line.request = Request::Usage;
    line.problem = std::move(problem);
    return line;
  };
  opterr = 0;
  int option;
  while ((option = getopt_long(argc, args.data(), kShortOptions, kLongOptions, nullptr)) != -1) {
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
      case 'd': {
        // Each --destination adds to those before it.
        if (!options.destinationsChosen) options.destinations = DestinationSelection{};
        std::string problem;
        if (!parseDestinations(optarg, options.destinations, problem)) return refuse(problem);
        options.destinationsChosen = true;
        break;
      }
      case 'f':
        if (std::string problem;
            !addNames(optarg, kFamilyAxes[axisOf(FamilyAxis::Family)], "families",
                      options.families.families, options.familiesChosen, problem)) {
          return refuse(problem);
        }
        break;
      case 'S':
        if (std::string problem;
            !addNames(optarg, kFamilyAxes[axisOf(FamilyAxis::Source)], "sources",
                      options.families.sources, options.sourcesChosen, problem)) {
          return refuse(problem);
        }
        break;
      case 'a':
        options.againstPath = optarg;
        break;
      case kRun:
        options.runPath = optarg;
        break;
      case kMatrix:
        options.matrixDirectory = optarg;
        break;
      case kHtml:
        options.htmlPath = optarg;
        break;
      case kReproduce: {
        NamedCase named;
        if (std::string problem; !parseNamedCase(optarg, named, problem)) return refuse(problem);
        options.reproduce = named;
        break;
      }
      case kReproduceDir:
        if (*optarg == '\0') return refuse("--reproduce-dir names no directory");
        options.reproduceDirectory = optarg;
        break;
      case kDiffImage:
        options.diffImagePath = optarg;
        break;
      case kSweepImage:
        options.sweepImagePath = optarg;
        break;
      case kJobs:
        if (!parseJobs(optarg, options.jobs)) {
          return refuse("invalid --jobs '" + echoed(optarg) + "': a number from 1 to " +
                        std::to_string(kMostJobs) + " is wanted");
        }
        break;
      case kHelp:
        line.request = Request::Help;
        return line;
      case kVersion:
        line.request = Request::Version;
        return line;
      default:  // what getopt_long refused, at the argument before optind
        return refuse(getoptProblem(option, args[optind - 1]));
    }
  }
  if (optind < argc) return refuse("unexpected argument '" + echoed(args[optind]) + "'");
  if (std::string conflict = conflictOf(options); !conflict.empty()) return refuse(conflict);
  // A bad name costs nothing: it is refused before video starts.
  try {
    if (options.imagePath) checkImagePath(*options.imagePath);
    for (const auto* picture : {&options.diffImagePath, &options.sweepImagePath}) {
      if (*picture) checkPngPath(**picture);
    }
    if (options.htmlPath) checkHtmlPath(*options.htmlPath);
  } catch (const Error& e) {
    return refuse(e.what());
  }
  if (std::string same = sameOutputOf(options); !same.empty()) return refuse(same);
  return line;
}

}  // namespace blendgrid::cli
