/*
 * Turns blendgrid cases into standalone programs that show what SDL makes of them. One case named
 * in the options is measured afresh and its program goes into the outcome as printed text; a
 * comparison of two runs instead gets a directory of programs with a README. For a comparison,
 * reproducedOf picks the cases, and both measureReproducedAlone and writeReproducers go through
 * it, so the checksums the first returns can be looked up by the second under the same kind and
 * index. Files and directories are handed to the Outcome as pending objects.
 */
#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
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
#include "present/reproducer_program.h"

namespace blendgrid::cli {

Outcome reproduceCase(const Options& options) {
  // options.reproduce must be set, as it is read here without a check.
  NamedCase named = *options.reproduce;
  RunSetting setting = findRunSetting();
  Outcome outcome;
  Reproduction reproduction;
  if (named.kind == RunKind::TwinPairs) {
    const HeadlessVideo video;
    const SurfacePtr backdrop = drawnBackdrop();
    const std::vector<PairReport> pairs = measureTwinPairs(backdrop.get());
    // A pair number beyond the measured pairs makes at() throw. The setting is moved from in both
    // branches, which works because only one of them runs.
    reproduction =
        reproductionOf(pairs.at(named.pair), named.pair, detectLibraryVersions(std::move(setting)));
  } else {
    // Every destination is probed: a destination's name is the format
    // that SDL gives it, which can depend on what the screens are.
    const std::vector<DestinationRecord> destinations = probeDestinations(everyDestination());
    // A reference into destinations, and the case below carries its address, so the vector must
    // stay alive and unchanged until the reproduction is built.
    const DestinationRecord& destination = destinationOf(named, destinations);
    const MeasuredAlone measured =
        measureAlone({CaseAlone{named.kind, indexOf(named), &destination}}, 1).front();
    // Unlike in the twin branch, video starts only after the probe and the measurement have
    // returned; it is up while the library versions are detected.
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
  // Group numbers of different kinds overlap, as a twin report and a sweep's destination 0 both
  // give 0, so they may only be compared within one kind.
  if (kind == RunKind::TwinPairs) return 0;
  if (kind == RunKind::Sweep) return caseKeyAt(index).destination;
  const FamilyKey key = familyKeyOfCase(index);
  // Destination, conversion and family are packed like digits, so no two combinations share a
  // number. Were there 2 conversions and 5 families, destination 1, conversion 1, family 3 would
  // give (1 * 2 + 1) * 5 + 3 = 18.
  return (key.destination * kConversionCount + static_cast<std::size_t>(key.conversion)) *
             kBlitFamilies.size() +
         static_cast<std::size_t>(key.family);
}

// The directory to make, whole, where there is none; none where it is
// there already, or a link to one, to write the files into one by one.
std::optional<PendingDirectory> directoryToMake(const std::string& directory) {
  // Its name, without a '/' at its end, is the link's if it is one.
  std::string name = directory;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  struct stat st {};
  // lstat looks at a link itself, so a link that leads nowhere counts as there and is refused by
  // the stat below, not taken for a free name.
  if (lstat(name.c_str(), &st) != 0) {
    // Kept at once, since building the message may itself change errno.
    const int error = errno;
    if (error == ENOENT) return PendingDirectory(directory);
    throw Error("cannot make the directory " + directory + ": " + std::strerror(error));
  }
  if (stat(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw Error("cannot write the reproducers into " + directory + ": it is not a directory");
  }
  return std::nullopt;
}

// A case of a comparison that gets a program.
struct Reproduced {
  RunKind kind;
  // Points into the RunComparison the case was chosen from, which must outlive this.
  const DifferingCase* difference;
};

// The first case of each kind of difference in each group, of those that
// both runs hold; how many only one run holds.
std::vector<Reproduced> reproducedOf(const RunComparison& comparison, std::size_t& inOneRun) {
  std::vector<Reproduced> chosen;
  inOneRun = 0;
  const auto choose = [&](const RunComparison& part) {
    // A fresh set for each part, which keeps the overlapping group numbers of sweep and family
    // cases apart.
    std::set<std::tuple<std::size_t, CaseDifference>> seen;
    for (const DifferingCase& d : part.differences) {
      // Counted before the group is looked at, so each such case adds to the total and none takes
      // the place of a case that can be compared.
      if (!d.thisRun || !d.storedRun) {
        ++inOneRun;
        continue;
      }
      // insert reports true only for a new pair of group and kind. Three differences in one group,
      // of kinds Cell, Stored and Stored, give two programs: the third finds its pair already
      // there.
      if (seen.insert({groupOf(part.kind, d.index), d.kind}).second) {
        chosen.push_back({part.kind, &d});
      }
    }
  };
  choose(comparison);
  if (comparison.families) choose(*comparison.families);
  return chosen;
}

}  // namespace

AloneChecksums measureReproducedAlone(SweepMeasurement& sweep, const RunDigest& storedRun,
                                      std::size_t jobs) {
  // The measurement lent to a report of it, to compare it as present()
  // will, and then handed back.
  SweepReport report{LibraryVersions{}, std::move(sweep.destinations), std::move(sweep.cases),
                     std::move(sweep.families)};
  // Needed on both ways out, since the caller still owns the measurement and would otherwise find
  // it emptied after an exception.
  const auto handBack = [&] {
    sweep.destinations = std::move(report.destinations);
    sweep.cases = std::move(report.cases);
    sweep.families = std::move(report.families);
  };
  AloneChecksums alone;
  try {
    const RunComparison comparison = compareRuns(digestOf(report), storedRun);
    std::size_t inOneRun = 0;
    std::vector<CaseAlone> cases;
    for (const Reproduced& r : reproducedOf(comparison, inOneRun)) {
      const std::size_t row = r.kind == RunKind::Sweep
                                  ? caseKeyAt(r.difference->index).destination
                                  : familyKeyOfCase(r.difference->index).destination;
      // The address is of a record inside report, so the cases must be measured before handBack
      // moves the destinations out.
      cases.push_back(CaseAlone{r.kind, r.difference->index, &report.record(row)});
    }
    const std::vector<MeasuredAlone> measured = measureAlone(cases, jobs);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      // measured[i] is taken to belong to cases[i]. The read-back of a family case is set to 0
      // below because writeReproducers compares the checksums as a whole with those of the run.
      const Checksums& c = cases[i].kind == RunKind::Sweep ? measured[i].sweepCase.checksums
                                                           : measured[i].record.checksums;
      // A family case's document keeps no read-back.
      alone[{cases[i].kind, cases[i].index}] =
          cases[i].kind == RunKind::Sweep ? c : Checksums{c.cell, c.stored, 0};
    }
  } catch (...) {
    handBack();
    throw;
  }
  handBack();
  return alone;
}

void writeReproducers(const RunComparison& comparison, const RunDigest& thisRun,
                      const RunDigest& storedRun, const std::string& directory,
                      const AloneChecksums* alone, Outcome& outcome) {
  std::vector<Reproduction> reproductions;
  std::vector<std::string> kinds;
  // Runs in step with reproductions and kinds: entry i of all three is about the same case.
  std::vector<std::string> notAlone;  // why a case gets no program, or ""
  std::size_t inOneRun = 0;
  for (const Reproduced& chosen : reproducedOf(comparison, inOneRun)) {
    const DifferingCase& d = *chosen.difference;
    // Both sides can be dereferenced, since reproducedOf leaves out cases that only one run holds.
    reproductions.push_back(
        reproductionOf(chosen.kind, d.index, thisRun, *d.thisRun, storedRun, *d.storedRun));
    kinds.push_back(d.kind == CaseDifference::Cell     ? "SDL_gfx's cell differs"
                    : d.kind == CaseDifference::Stored ? "the stored pixels differ"
                                                       : "the pixels read back differ");
    std::string why;
    if (alone != nullptr) {
      const auto found = alone->find({chosen.kind, d.index});
      const Checksums& inSweep = d.thisRun->checksums[0];
      // A case that was not measured alone is given no reason here, and so still gets its program.
      if (found != alone->end() && !(found->second == inSweep)) {
        why = fmt::format(
            "no program: measured alone, in a process of its own, it gives stored {:08x}, and "
            "{:08x} in the whole sweep, so it depends on what the sweep did before it",
            found->second.stored, inSweep.stored);
      }
    }
    notAlone.push_back(why);
  }

  std::optional<PendingDirectory> made = directoryToMake(directory);
  const auto write = [&](const std::string& contents, const std::string& name) {
    if (made) {
      writeFileInto(*made, name, contents);
    } else {
      outcome.files.push_back(writePendingFile(contents, directory + "/" + name));
    }
  };
  std::string readme =
      "Standalone C programs, each of one case that gives other pixels on\n  " +
      runDescription(thisRun.libraries) + "\nthan on\n  " + runDescription(storedRun.libraries) +
      "\nThey are the first case of each kind of difference (SDL_gfx's cell, the\n"
      "composite's stored pixels, or its pixels read back) on each destination and\n"
      "blit family. Build one with\n"
      "  cc FILE $(sdl-config --cflags --libs) -lSDL_gfx\n"
      "and run it: it prints what the SDL it runs on gives, and exits 1 where its\n"
      "checksums differ from the other run's, 0 where they are equal. One line a\n"
      "case below: the program, and the case with what differs in it.\n\n";
  readme += alone != nullptr
                ? "Each case was measured again alone, in a process of its own, as its program\n"
                  "measures it, and gave what it gave in the whole sweep, unless it says\n"
                  "otherwise below.\n\n"
                : "This run was read from a file, not measured here: its cases were not\n"
                  "measured alone.\n\n";
  if (reproductions.empty()) readme += "No case that both runs hold differs.\n";
  for (std::size_t i = 0; i < reproductions.size(); ++i) {
    const Reproduction& r = reproductions[i];
    const std::string name = reproducerFileName(r);
    const std::string summary = reproducerSummary(r);
    // The summary's last part, after its final ": ", gives way to the kind of difference: "a: b:
    // c" becomes "a: b: the stored pixels differ". Without a ": " the whole summary is kept.
    const std::string what = summary.substr(0, summary.rfind(": ")) + ": " + kinds[i];
    // One line each: the program, and what it shows.
    if (!notAlone[i].empty()) {
      // The name loses its last two characters, "case.c" becoming "case", because no file is
      // written for this case.
      readme += name.substr(0, name.size() - 2) + "  " + what + "; " + notAlone[i] + "\n";
      continue;
    }
    readme += name + "  " + what + "\n";
    write(reproducerProgram(r), name);
  }
  if (inOneRun > 0) {
    readme += "\n" + std::to_string(inOneRun) +
              " cases that only one run holds have no program: there is nothing to compare "
              "them with.\n";
  }
  // Written last, as its text grows while the programs are written, and written even when no case
  // differs.
  write(readme, "README");
  // No write may follow this, since the lambda writes through made.
  if (made) outcome.directories.push_back(std::move(*made));
}

}  // namespace blendgrid::cli
