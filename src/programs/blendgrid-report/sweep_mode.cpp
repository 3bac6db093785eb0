#include "measure/run_setting.h"
#include "measure/sweep.h"
#include "measure/sweep_workers.h"
#include "modes.h"
#include "present/pictures.h"
#include "present/report_text.h"
#include "runs/report_json.h"

namespace blendgrid::cli {

SweepMeasurement measureSweepBeforeVideo(const Options& options,
                                         const std::function<void()>& whileMeasuring) {
  SweepMeasurement measured;
  measured.destinations = probeDestinations(options.destinations);
  measured.cases = measureSweepInWorkers(measured.destinations, options.jobs, whileMeasuring);
  return measured;
}

void reportSweep(MeasuredRun& run, SweepMeasurement&& measured) {
  // Asked in the workers as they blit, and seen here through the shared set.
  run.libraries.run->vectorPaths = findVectorPaths();
  const SweepReport report{run.libraries, std::move(measured.destinations),
                           std::move(measured.cases)};
  if (run.options.sweep) {
    run.doing = "writing the report";
    run.present(
        exitStatusFor(summarize(report)), [&] { return digestOf(report); },
        [&] { return jsonText(report); },
        [&] { return toText(report, run.options.destinationsChosen); });
  }
  if (run.options.sweepImagePath) {
    run.doing = "drawing the sweep's picture";
    run.pictures.push_back(drawSweepPicture(report));
    run.files.emplace_back(run.pictures.back().get(), *run.options.sweepImagePath);
  }
}

}  // namespace blendgrid::cli
