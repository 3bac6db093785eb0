#include <exception>
#include <functional>
#include <memory>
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
                          std::function<std::string(SDL_Surface* image)> html,
                          const std::function<TextPieces()>& jsonInPieces) {
  if (!storedRun) {
    if (options.htmlPath) page = std::move(html);
    outcome.status = status;
    if (options.json && jsonInPieces) {
      outcome.printedInPieces = jsonInPieces();
      outcome.printedInPieces->addView("\n");
    } else if (options.json) {
      outcome.printed = json();
      outcome.printed += '\n';
    } else {
      outcome.printed = text();
    }
    return;
  }
  const RunDigest thisRun = digest();
  const auto comparison = std::make_shared<const RunComparison>(compareRuns(thisRun, *storedRun));
  presentComparison(comparison, options, outcome);
  if (options.reproduceDirectory) {
    doing = "writing the reproducers";
    writeReproducers(*comparison, thisRun, *storedRun, *options.reproduceDirectory,
                     alone ? &*alone : nullptr, outcome);
  }
  if (options.htmlPath) {
    doing = "writing the comparison's page";
    page = [html = comparisonPage(*comparison, options)](SDL_Surface*) { return html; };
  }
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

  // The full image, drawn exactly as the window program draws it; a part
  // that cannot be drawn fails the run. The twin pairs are measured on the
  // backdrop alone, before it.
  const bool measuresTwinPairs = !options.sweep || options.diffImagePath;
  std::optional<HeadlessVideo> video;  // first made, last gone: every surface is freed before it
  std::optional<SurfacePtr> backdrop;
  const auto startVideo = [&] {
    video.emplace();
    backdrop.emplace(drawnBackdrop());
  };
  bool imageDrawn = false;
  const auto drawImage = [&] {
    doing = "drawing the image";
    drawComparisonPattern();
    imageDrawn = true;
  };

  // The destinations' probes and the sweep's workers start before this
  // process starts SDL. Once they all have, it starts SDL while they
  // measure, and draws the image then where nothing is to be measured on
  // its screen: that much less is left to do once they are done. What that
  // throws is thrown where it would have been thrown after them, so that a
  // run fails as it would have.
  std::exception_ptr videoFailed;
  std::exception_ptr imageFailed;
  std::optional<SweepMeasurement> sweep;
  // The cases that --reproduce-dir writes programs of are measured alone
  // once the sweep is, each in a process of its own: this process starts
  // SDL after them.
  const bool measuresAlone = options.reproduceDirectory && options.sweep;
  if (options.measuresSweep()) {
    doing = "measuring the sweep";
    sweep = measureSweepBeforeVideo(options, [&] {
      if (storedFile) readStored();
      if (measuresAlone) return;
      try {
        startVideo();
      } catch (...) {
        videoFailed = std::current_exception();
        return;
      }
      try {
        if (!measuresTwinPairs) drawImage();
      } catch (...) {
        imageFailed = std::current_exception();
      }
      doing = "measuring the sweep";
    });
  }
  if (videoFailed) std::rethrow_exception(videoFailed);
  if (storedFile) readStored();
  std::optional<AloneChecksums> alone;
  if (measuresAlone) {
    doing = "measuring the reproducers' cases alone";
    alone = measureReproducedAlone(*sweep, *storedRun, options.jobs);
  }
  if (!video) startVideo();

  doing = "measuring";
  MeasuredRun run{options,
                  detectLibraryVersions(std::move(setting)),
                  std::move(storedRun),
                  doing,
                  {},
                  {},
                  {},
                  {},
                  std::move(alone)};
  if (sweep) reportSweep(run, std::move(*sweep));
  if (measuresTwinPairs) reportTwinPairs(run, backdrop->get());

  if (imageFailed) std::rethrow_exception(imageFailed);
  if (!imageDrawn) drawImage();
  if (options.imagePath) run.files.emplace(run.files.begin(), video->screen(), *options.imagePath);
  doing = "writing the images";
  for (const auto& [surface, path] : run.files) {
    run.outcome.files.push_back(writePendingImage(surface, path));
  }
  if (run.page) {
    doing = "writing the page";
    run.outcome.files.push_back(writePendingFile(run.page(video->screen()), *options.htmlPath));
  }
  return std::move(run.outcome);
}

}  // namespace blendgrid::cli
