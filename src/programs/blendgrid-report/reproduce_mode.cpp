#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "case_key.h"
#include "core/error.h"
#include "core/pattern.h"
#include "core/video.h"
#include "measure/case_alone.h"
#include "measure/run_setting.h"
#include "measure/twin_pairs.h"
#include "modes.h"
#include "present/names.h"
#include "present/reproducer.h"

namespace blendgrid::cli {

Outcome reproduceCase(const Options& options) {
  NamedCase named = *options.reproduce;
  RunSetting setting = findRunSetting();
  Outcome outcome;
  Reproduction reproduction;
  if (named.kind == RunKind::TwinPairs) {
    const HeadlessVideo video;
    const SurfacePtr backdrop = drawnBackdrop();
    const std::vector<PairReport> pairs = measureTwinPairs(backdrop.get());
    reproduction = reproductionOf(pairs.at(named.pair), named.pair,
                                  detectLibraryVersions(std::move(setting)));
  } else {
    // Every destination is probed: a destination's name is the format
    // that SDL gives it, which can depend on what the screens are.
    const std::vector<DestinationRecord> destinations = probeDestinations(everyDestination());
    const DestinationRecord& destination = destinationOf(named, destinations);
    const MeasuredAlone measured =
        measureAlone({CaseAlone{named.kind, indexOf(named), &destination}}, 1).front();
    const HeadlessVideo video(HeadlessScreen::None);
    const LibraryVersions libraries = detectLibraryVersions(std::move(setting));
    reproduction = named.kind == RunKind::Sweep
                       ? reproductionOf(measured.sweepCase, destination, libraries)
                       : reproductionOf(measured.record, destination, libraries);
  }
  outcome.printed = reproducerProgram(reproduction);
  outcome.status = reproduction.faultFound() ? 1 : 0;
  return outcome;
}

namespace {

// The group a comparison's case is reproduced once a kind of difference
// in: the twin report's whole, a sweep case's destination, a family case's
// destination, conversion and family.
std::size_t groupOf(RunKind kind, std::size_t index) {
  if (kind == RunKind::TwinPairs) return 0;
  if (kind == RunKind::Sweep) return caseKeyAt(index).destination;
  const FamilyKey key = familyKeyOfCase(index);
  return (key.destination * kConversionCount + static_cast<std::size_t>(key.conversion)) *
             kBlitFamilies.size() +
         static_cast<std::size_t>(key.family);
}

// The directory, made if there is none.
void makeDirectory(const std::string& directory) {
  if (mkdir(directory.c_str(), 0777) == 0 || errno == EEXIST) {
    struct stat st {};
    if (stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    throw Error("cannot write the reproducers into " + printable(directory) +
                ": it is not a directory");
  }
  throw Error("cannot make the directory " + printable(directory) + ": " +
              std::strerror(errno));
}

}  // namespace

std::vector<PendingFile> writeReproducers(const RunComparison& comparison,
                                          const RunDigest& thisRun, const RunDigest& storedRun,
                                          const std::string& directory) {
  std::vector<Reproduction> reproductions;
  std::vector<std::string> kinds;
  std::size_t inOneRun = 0;
  const auto choose = [&](const RunComparison& part) {
    std::set<std::tuple<std::size_t, CaseDifference>> seen;
    for (const DifferingCase& d : part.differences) {
      if (!d.thisRun || !d.storedRun) {
        ++inOneRun;
        continue;
      }
      if (!seen.insert({groupOf(part.kind, d.index), d.kind}).second) continue;
      reproductions.push_back(
          reproductionOf(part.kind, d.index, thisRun, *d.thisRun, storedRun, *d.storedRun));
      kinds.push_back(d.kind == CaseDifference::Cell     ? "SDL_gfx's cell differs"
                      : d.kind == CaseDifference::Stored ? "the stored pixels differ"
                                                         : "the pixels read back differ");
    }
  };
  choose(comparison);
  if (comparison.families) choose(*comparison.families);

  makeDirectory(directory);
  std::vector<PendingFile> files;
  std::string readme =
      "Standalone C programs, each of one case that gives other pixels on\n  " +
      runDescription(thisRun.libraries) + "\nthan on\n  " + runDescription(storedRun.libraries) +
      "\nThey are the first case of each kind of difference (SDL_gfx's cell, the\n"
      "composite's stored pixels, or its pixels read back) on each destination and\n"
      "blit family. Build one with\n"
      "  cc FILE $(sdl-config --cflags --libs) -lSDL_gfx\n"
      "and run it: it prints what the SDL it runs on gives, and exits 1 where its\n"
      "checksums differ from the other run's, 0 where they are equal.\n\n";
  if (reproductions.empty()) readme += "No case that both runs hold differs.\n";
  for (std::size_t i = 0; i < reproductions.size(); ++i) {
    const Reproduction& r = reproductions[i];
    const std::string name = reproducerFileName(r);
    const std::string summary = reproducerSummary(r);
    readme += name + "\n  " + summary.substr(0, summary.rfind(": ")) + ": " + kinds[i] + "\n";
    files.push_back(writePendingFile(reproducerProgram(r), directory + "/" + name));
  }
  if (inOneRun > 0) {
    readme += "\n" + std::to_string(inOneRun) +
              " cases that only one run holds have no program: there is nothing to compare "
              "them with.\n";
  }
  files.push_back(writePendingFile(readme, directory + "/README"));
  return files;
}

}  // namespace blendgrid::cli
