// blendgrid-report: draws the comparison image headless, on SDL's offscreen
// video driver, and reports what the two channel orders made of each pair of
// twin cells, or with --sweep what every order makes of every colour and
// alpha. Exit status: 0 all identical, 1 some differ, 2 error.
#include <SDL.h>
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "composite.h"
#include "image_file.h"
#include "library_versions.h"
#include "pattern.h"
#include "pictures.h"
#include "report_json.h"
#include "report_text.h"
#include "sweep.h"
#include "twin_pairs.h"

namespace {

constexpr const char* kProgram = "blendgrid-report";
constexpr int kExitError = 2;

struct Options {
  bool json = false;
  bool sweep = false;
  std::optional<std::string> imagePath;
  std::optional<std::string> diffImagePath;   // the twin pairs' picture
  std::optional<std::string> sweepImagePath;  // the sweep's picture
};

void printUsage(FILE* to) {
  std::fprintf(to,
               "Usage: %s [OPTION]...\n"
               "Draw the blendgrid comparison image without a display and report, for each\n"
               "pair of twin cells, whether the RGBA and ABGR channel orders give the same\n"
               "pixels, and how far the composite is from ideal straight alpha.\n"
               "\n"
               "  -i, --image=FILE  also write the 400 x 400 image to FILE (.png or .bmp)\n"
               "  -j, --json        print the report as one JSON document\n"
               "  -s, --sweep       instead of the twin pairs, measure every 32-bit order\n"
               "                    (RGBA, ABGR, ARGB, BGRA) x colour x alpha 0-255\n"
               "      --diff-image=FILE  also write a picture of the twin pairs and their\n"
               "                    amplified difference to FILE (.png)\n"
               "      --sweep-image=FILE  also write a picture of the sweep to FILE (.png);\n"
               "                    measures the sweep, once, with or without --sweep\n"
               "      --help        display this help and exit\n"
               "      --version     output version information and exit\n"
               "\n"
               "Exit status:\n"
               " 0  if every pair is identical (with --sweep: every order matches RGBA),\n"
               " 1  if any pair differs (with --sweep: any case differs from RGBA),\n"
               " 2  if trouble (a bad option, an image that cannot be written, no video).\n",
               kProgram);
}

[[noreturn]] void failWithUsageHint() {
  std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
  std::exit(kExitError);
}

Options parseOptions(int argc, char* argv[]) {
  enum { kHelp = 256, kVersion, kDiffImage, kSweepImage };
  static const option longOptions[] = {{"image", required_argument, nullptr, 'i'},
                                       {"json", no_argument, nullptr, 'j'},
                                       {"sweep", no_argument, nullptr, 's'},
                                       {"diff-image", required_argument, nullptr, kDiffImage},
                                       {"sweep-image", required_argument, nullptr, kSweepImage},
                                       {"help", no_argument, nullptr, kHelp},
                                       {"version", no_argument, nullptr, kVersion},
                                       {nullptr, 0, nullptr, 0}};
  Options options;
  int option;
  while ((option = getopt_long(argc, argv, "i:js", longOptions, nullptr)) != -1) {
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
      case kDiffImage:
        options.diffImagePath = optarg;
        break;
      case kSweepImage:
        options.sweepImagePath = optarg;
        break;
      case kHelp:
        printUsage(stdout);
        std::exit(EXIT_SUCCESS);
      case kVersion:
        std::printf("%s (blendgrid) %s\n", kProgram, BLENDGRID_VERSION);
        std::exit(EXIT_SUCCESS);
      default:  // getopt_long has said what is wrong
        failWithUsageHint();
    }
  }
  if (optind < argc) {
    std::fprintf(stderr, "%s: unexpected argument '%s'\n", kProgram, argv[optind]);
    failWithUsageHint();
  }
  // A bad name costs nothing: it is refused before video starts.
  std::string error = options.imagePath ? blendgrid::imagePathError(*options.imagePath) : "";
  for (const auto* picture : {&options.diffImagePath, &options.sweepImagePath}) {
    if (error.empty() && *picture) error = blendgrid::pngPathError(**picture);
  }
  if (!error.empty()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    failWithUsageHint();
  }
  return options;
}

[[noreturn]] void failVideo(const char* call) {
  std::fprintf(stderr, "%s: %s failed: %s\n", kProgram, call, SDL_GetError());
  std::exit(kExitError);
}

}  // namespace

int main(int argc, char* argv[]) {
  const Options options = parseOptions(argc, argv);

  // Headless whatever the environment says: the image must not depend on a
  // display, and there may be none.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    failVideo("SDL_Init");
  }
  std::atexit(SDL_Quit);
  // The offscreen driver paints its software cursor into the screen surface;
  // the window shows no such thing.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_Surface* screen = SDL_SetVideoMode(blendgrid::kScreenWidth, blendgrid::kScreenHeight,
                                         blendgrid::kScreenDepth, 0);
  if (screen == nullptr) {
    failVideo("SDL_SetVideoMode");
  }
  // The image relies on a new mode starting black. The classic SDL clears
  // it; the SDL2-based one leaves the screen's memory as the allocator gave
  // it, which is black only while the heap is fresh.
  SDL_FillRect(screen, nullptr, 0);

  // Measured first, on the backdrop alone; printed last, after the files,
  // so that an error leaves nothing on standard output. The twin pairs and
  // the sweep are each measured once, when the report or a picture needs it.
  std::string printed;
  int status = 0;
  std::vector<blendgrid::SurfacePtr> pictures;
  std::vector<std::pair<SDL_Surface*, std::string>> files;  // to write, in this order
  try {
    const blendgrid::LibraryVersions libraries = blendgrid::detectLibraryVersions();
    blendgrid::drawStripedBackdrop();
    blendgrid::SurfacePtr backdrop = blendgrid::copySurface(SDL_GetVideoSurface());
    if (options.sweep || options.sweepImagePath) {
      const blendgrid::SweepReport report{libraries, blendgrid::measureSweep(backdrop.get())};
      if (options.sweep) {
        status = blendgrid::exitStatusFor(blendgrid::summarize(report.cases));
        printed = options.json ? blendgrid::jsonText(blendgrid::toJson(report))
                               : blendgrid::toText(report);
      }
      if (options.sweepImagePath) {
        pictures.push_back(blendgrid::drawSweepPicture(report));
        files.emplace_back(pictures.back().get(), *options.sweepImagePath);
      }
    }
    if (!options.sweep || options.diffImagePath) {
      const blendgrid::TwinReport report{libraries, blendgrid::measureTwinPairs(backdrop.get())};
      if (!options.sweep) {
        status = blendgrid::exitStatusFor(report);
        printed = options.json ? blendgrid::jsonText(blendgrid::toJson(report))
                               : blendgrid::toText(report);
      }
      if (options.diffImagePath) {
        pictures.push_back(blendgrid::drawTwinPicture(report));
        files.emplace_back(pictures.back().get(), *options.diffImagePath);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
    return kExitError;
  }

  // The full image, drawn exactly as the window program draws it.
  blendgrid::drawComparisonPattern();
  if (options.imagePath) {
    files.emplace(files.begin(), SDL_GetVideoSurface(), *options.imagePath);
  }
  for (const auto& [surface, path] : files) {
    const std::string error = blendgrid::writeImage(surface, path);
    if (!error.empty()) {
      std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
      return kExitError;
    }
  }

  if (options.json) {
    printed += '\n';
  }
  std::fputs(printed.c_str(), stdout);
  // A write that failed early leaves the error flag set and the buffer empty,
  // so the flush alone can report success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write the report\n", kProgram);
    return kExitError;
  }
  return status;
}
