#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/video.h"
#include "measure/run_setting.h"
#include "modes.h"
#include "runs/stored_run.h"

namespace blendgrid::cli {

void MeasuredRun::present(int status, const std::function<RunDigest()>& digest,
                          const std::function<std::string()>& json,
                          const std::function<std::string()>& text,
                          const std::function<TextPieces()>& jsonInPieces) {
  if (!storedRun) {
    outcome.status = status;
    if (options.json && jsonInPieces) {
      outcome.printedInPieces = jsonInPieces();
    } else {
      outcome.printed = options.json ? json() : text();
    }
    return;
  }
  presentComparison(compareRuns(digest(), *storedRun), options, outcome);
}

// Measured first, on the backdrop alone, then the full image drawn and every
// file written. The twin pairs and the sweep are each measured once, when
// the report or a picture needs it.
Outcome measureAndReport(const Options& options, const char*& doing) {
  const RunKind kind = options.sweep ? RunKind::Sweep : RunKind::TwinPairs;
  // How the run ran comes from the environment: refused before anything
  // is measured, when it is not what run-on.sh writes.
  RunSetting setting = findRunSetting();

  // A stored run's file is read first, so that one that cannot be read
  // costs nothing; what it holds is checked whole while the sweep's workers
  // measure, and in any case before video starts.
  std::optional<std::string> storedFile;
  if (options.againstPath) storedFile = readStoredRunFile(*options.againstPath);
  std::optional<RunDigest> storedRun;
  const auto readStored = [&] {
    storedRun = parseStoredRun(std::move(*storedFile), kind, *options.againstPath);
    storedFile.reset();
  };

  // The destinations' probes and the sweep's workers start before this
  // process starts SDL.
  std::optional<SweepMeasurement> sweep;
  if (options.measuresSweep()) {
    doing = "measuring the sweep";
    sweep = measureSweepBeforeVideo(
        options, storedFile ? std::function<void()>(readStored) : std::function<void()>());
  }
  if (storedFile) readStored();
  HeadlessVideo video;  // first made, last gone: every surface is freed before it

  doing = "measuring";
  MeasuredRun run{
      options, detectLibraryVersions(std::move(setting)), std::move(storedRun), doing, {}, {}, {}};
  const SurfacePtr backdrop = drawnBackdrop();
  if (sweep) reportSweep(run, std::move(*sweep));
  if (!options.sweep || options.diffImagePath) reportTwinPairs(run, backdrop.get());

  // The full image, drawn exactly as the window program draws it; a part
  // that cannot be drawn fails the run.
  doing = "drawing the image";
  drawComparisonPattern();
  if (options.imagePath) run.files.emplace(run.files.begin(), video.screen(), *options.imagePath);
  doing = "writing the images";
  for (const auto& [surface, path] : run.files) {
    run.outcome.images.push_back(writePendingImage(surface, path));
  }
  if (options.json) {
    if (run.outcome.printedInPieces) {
      run.outcome.printedInPieces->addView("\n");
    } else {
      run.outcome.printed += '\n';
    }
  }
  return std::move(run.outcome);
}

}  // namespace blendgrid::cli
