// What each of blendgrid-report's modes makes of its options: the report
// it prints, its exit status and the files and directories it has written,
// not yet in place. main prints the report and puts them in place once a
// mode has finished, so that a run that fails leaves nothing behind.
#pragma once

#include <SDL.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/surface.h"
#include "files/image_file.h"
#include "measure/library_versions.h"
#include "measure/sweep.h"
#include "measure/sweep_workers.h"
#include "options.h"
#include "present/html.h"
#include "runs/json_document.h"
#include "runs/run_comparison.h"

namespace blendgrid::cli {

struct Outcome {
  std::string printed;  // the report, for standard output
  // Or, for a report mostly of text written elsewhere (the sweep's JSON,
  // of its workers' lines), the report in pieces, in place of printed.
  std::optional<TextPieces> printedInPieces;
  // Or, for a report too large to hold whole (a comparison's JSON), what
  // writes it as main writes it out, in place of printed.
  std::function<void(TextStream&)> printedAsMade;
  int status = 0;
  std::vector<PendingFile> files;             // written, not yet in place
  std::vector<PendingDirectory> directories;  // new, filled, not yet in place
};

// What the cases of --reproduce-dir gave measured alone, each in a process
// of its own, by their kind and index: a run measured here has them, and a
// case that gives otherwise alone than in the whole sweep gets no program.
using AloneChecksums = std::map<std::pair<RunKind, std::size_t>, Checksums>;

// A run that measures: the twin report or the sweep, or both for their
// pictures, compared with a stored run where --against names one; then the
// comparison image. doing says, as it goes, what it is doing, for the
// message if memory runs out.
Outcome measureAndReport(const Options& options, const char*& doing);

// What a measuring run's modes share once video has started.
struct MeasuredRun {
  const Options& options;
  LibraryVersions libraries;
  std::optional<RunDigest> storedRun;  // of --against, read and checked
  const char*& doing;
  Outcome outcome;
  std::vector<SurfacePtr> pictures;
  std::vector<std::pair<SDL_Surface*, std::string>> files;  // to write, in this order
  // The page of --html, made once the comparison image is drawn.
  std::function<std::string(SDL_Surface* image)> page;
  // What the cases of --reproduce-dir gave alone, where this run is a sweep.
  std::optional<AloneChecksums> alone;

  // The report of the run, of the given exit status, as JSON or text, and
  // with --html its page; or, where there is a stored run, its comparison
  // with the run's digest. The JSON in pieces, where jsonInPieces is given.
  void present(int status, const std::function<RunDigest()>& digest,
               const std::function<std::string()>& json, const std::function<std::string()>& text,
               std::function<std::string(SDL_Surface* image)> html,
               const std::function<TextPieces()>& jsonInPieces = {});
};

// The twin report, its picture, or both, as the options ask.
void reportTwinPairs(MeasuredRun& run, SDL_Surface* backdrop);

// The sweep's destinations and cases, measured before this process starts
// SDL; whileMeasuring, if any, runs while the workers measure. Where the run
// prints the sweep's JSON, the workers write each case's line of it too.
struct SweepMeasurement {
  std::vector<DestinationRecord> destinations;
  std::vector<SweepCase> cases;
  std::optional<CaseTexts> caseLines;
  FamilySweep families;  // where the run reports the sweep
};
SweepMeasurement measureSweepBeforeVideo(const Options& options,
                                         const std::function<void()>& whileMeasuring);
// The sweep's report, its picture, or both, as the options ask.
void reportSweep(MeasuredRun& run, SweepMeasurement&& measured);

// The comparison as --against prints it, text or JSON, and its exit status.
void presentComparison(std::shared_ptr<const RunComparison> comparison, const Options& options,
                       Outcome& outcome);

// The comparison's page, its pictures drawn.
std::string comparisonPage(const RunComparison& comparison, const Options& options);

// A picture for a page.
PageImage pageImage(SDL_Surface* picture, std::string alt, std::string caption);

// Two stored runs compared, --run's as this run: nothing is measured.
Outcome compareStoredRuns(const Options& options);

// The matrix of the stored runs in --matrix's directory.
Outcome tabulateMatrix(const Options& options);

// The program of --reproduce's case, measured alone.
Outcome reproduceCase(const Options& options);

// The sweep's cases that --reproduce-dir writes programs of, measured
// alone: call it before this process starts SDL. The sweep's measurement
// is handed back as it was.
AloneChecksums measureReproducedAlone(SweepMeasurement& sweep, const RunDigest& storedRun,
                                      std::size_t jobs);

// The programs of --reproduce-dir, of the first case of each kind of
// difference in each group of a comparison's cases, and their README,
// written into directory, for outcome to put in place: each beside its
// place where the directory is there, or else in a new directory made
// whole. alone, where this run was measured here, holds what its cases
// gave alone.
void writeReproducers(const RunComparison& comparison, const RunDigest& thisRun,
                      const RunDigest& storedRun, const std::string& directory,
                      const AloneChecksums* alone, Outcome& outcome);

}  // namespace blendgrid::cli
