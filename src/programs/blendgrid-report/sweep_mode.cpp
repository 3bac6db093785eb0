#include <algorithm>
#include <string>
#include <vector>

#include "measure/family_summary.h"
#include "measure/run_setting.h"
#include "measure/sweep.h"
#include "measure/sweep_workers.h"
#include "modes.h"
#include "present/family_text.h"
#include "present/pictures.h"
#include "present/report_html.h"
#include "present/report_text.h"
#include "progress_line.h"
#include "runs/report_json.h"

namespace blendgrid::cli {

SweepMeasurement measureSweepBeforeVideo(const Options& options,
                                         const std::function<void()>& whileMeasuring) {
  SweepMeasurement measured;
  measured.destinations = probeDestinations(options.destinations);
  // Under emulation the sweep takes minutes: a terminal is shown how far
  // it has come, and the line is gone once it is done.
  const auto progressOn = [](ProgressLine& line) {
    return line.onTerminal() ? SweepProgress([&line](std::size_t done, std::size_t total) {
      line.show(done, total);
    })
                             : SweepProgress();
  };
  ProgressLine line("measuring the sweep", "units");
  // The sweep's JSON is mostly its cases' lines, which each worker writes
  // of its own cases once it has measured them, side by side, rather than
  // this process of every case once they are done.
  const bool printsSweepJson = options.sweep && options.json && !options.againstPath;
  CaseWriter writeCase;
  if (printsSweepJson) {
    writeCase = [](const SweepCase& c, const DestinationRecord& on, std::string& out) {
      appendCaseLine(out, c, on.name);
    };
  }
  MeasuredSweep sweep = measureSweepInWorkers(measured.destinations, options.families,
                                              familyUnitsOf(options.families), options.jobs,
                                              writeCase, whileMeasuring, progressOn(line));
  measured.cases = std::move(sweep.cases);
  if (printsSweepJson) measured.caseLines = std::move(sweep.texts);
  measured.families = std::move(sweep.families);
  return measured;
}

namespace {

std::string sweepPage(const SweepReport& report) {
  const SurfacePtr picture = drawSweepPicture(report);
  return htmlPage(
      report,
      pageImage(picture.get(),
                "For each destination measured, two panels of strips along alpha 0 to 255, a "
                "strip for each order and colour: on the left how far the composite differs "
                "from RGBA's, black where equal; on the right its blending error; below, the "
                "blit families",
                "The sweep: each destination's differences from RGBA and blending errors"));
}

}  // namespace

void reportSweep(MeasuredRun& run, SweepMeasurement&& measured) {
  // Asked in the workers as they blit, and seen here through the shared set.
  run.libraries.run->vectorPaths = findVectorPaths();
  const SweepReport report{run.libraries, std::move(measured.destinations),
                           std::move(measured.cases), std::move(measured.families)};
  if (run.options.sweep) {
    run.doing = "writing the report";
    const SweepSummary summary = summarize(report);
    // The workers' lines are printed where they lie, not copied together.
    std::function<TextPieces()> jsonInPieces;
    if (measured.caseLines) {
      jsonInPieces = [&] {
        return jsonTextInPieces(report, summary, std::move(*measured.caseLines));
      };
    }
    const std::vector<FamilyFindings> families = summarizeFamilies(report.families.records);
    const bool anyFamilyFinding = std::any_of(
        families.begin(), families.end(), [](const FamilyFindings& f) { return f.anyFinding(); });
    run.present(
        std::max(exitStatusFor(summary), anyFamilyFinding ? 1 : 0),
        [&] { return digestOf(report); }, [&] { return jsonText(report); },
        [&] {
          std::string text = toText(report, run.options.destinationsChosen);
          if (!families.empty()) text += "\n" + familyFindingsText(families, report.destinations);
          return text;
        },
        [html = run.options.htmlPath ? sweepPage(report) : std::string()](SDL_Surface*) {
          return html;
        },
        jsonInPieces);
  }
  if (run.options.sweepImagePath) {
    run.doing = "drawing the sweep's picture";
    run.pictures.push_back(drawSweepPicture(report));
    run.files.emplace_back(run.pictures.back().get(), *run.options.sweepImagePath);
  }
}

}  // namespace blendgrid::cli
