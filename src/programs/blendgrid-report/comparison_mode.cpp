/*
 * Presents a comparison of two runs as text or JSON, as an HTML page with pictures, and as
 * reproducer programs. compareStoredRuns reads both runs from files, compares them once and hands
 * the same RunComparison to each output that the options ask for. presentComparison and
 * comparisonPage also serve comparisons made elsewhere; both dereference options.againstPath, so
 * it must be set before either is called.
 */
#include <memory>
#include <optional>
#include <utility>

#include "files/image_file.h"
#include "modes.h"
#include "present/comparison_html.h"
#include "present/comparison_json.h"
#include "present/comparison_picture.h"
#include "present/comparison_text.h"
#include "runs/stored_run.h"

namespace blendgrid::cli {

void presentComparison(std::shared_ptr<const RunComparison> comparison, const Options& options,
                       Outcome& outcome) {
  // Read before the JSON branch moves comparison into its closure.
  outcome.status = exitStatusFor(*comparison);
  if (!options.json) {
    outcome.printed = toText(*comparison, *options.againstPath, options.runPath);
    return;
  }
  // The JSON of two full sweeps' comparison is some hundreds of megabytes:
  // it is written as it is made.
  outcome.printedAsMade = [comparison = std::move(comparison), stored = *options.againstPath,
                           thisFile = options.runPath](TextStream& out) {
    writeJson(*comparison, stored, thisFile, out);
    out.text() += '\n';
  };
}

PageImage pageImage(SDL_Surface* picture, std::string alt, std::string caption) {
  return PageImage{pngBytes(picture), std::move(alt), std::move(caption)};
}

std::string comparisonPage(const RunComparison& comparison, const Options& options) {
  std::vector<PageImage> pictures;
  const SurfacePtr cases = drawComparisonPicture(comparison);
  pictures.push_back(pageImage(
      cases.get(),
      comparison.kind == RunKind::Sweep
          ? "A row for each destination and order, a strip along alpha 0 to 255 for each "
            "colour, each case a mark in the colour of how the two runs compare: pale grey "
            "where equal, orange, vermilion or sky blue where SDL_gfx's cell, the stored pixels "
            "or the read-back differ, green or purple where only one run has the case"
          : "A box for each twin pair in the colour of how the two runs compare: pale grey "
            "where equal, orange, vermilion or sky blue where SDL_gfx's cell, the stored "
            "pixels or the read-back differ",
      "Each case of the two runs, by how they compare"));
  // A second picture, drawn only where the comparison holds blit families; otherwise the page has
  // the cases' picture alone.
  if (comparison.families) {
    const SurfacePtr families = drawFamilyComparisonPicture(*comparison.families);
    pictures.push_back(pageImage(
        families.get(),
        "A row for each destination and conversion, a square for each blit family and source, "
        "in the colour of the first kind of difference among its cases: pale grey where every "
        "case is equal",
        "The blit families' cases, by destination, family and source"));
  }
  return htmlPage(comparison, *options.againstPath, options.runPath, pictures);
}

// That file says which kind of run they are, unless --sweep does. The two
// files are read at the same time.
Outcome compareStoredRuns(const Options& options) {
  const StoredRunPair runs = readStoredRunPair(
      *options.runPath, options.sweep ? std::optional(RunKind::Sweep) : std::optional<RunKind>(),
      *options.againstPath);
  Outcome outcome;
  // Shared because the JSON closure may outlive this function, while the page and the reproducers
  // below still read the comparison after presentComparison has been given its copy of the
  // pointer.
  const auto comparison =
      std::make_shared<const RunComparison>(compareRuns(runs.thisRun, runs.storedRun));
  presentComparison(comparison, options, outcome);
  if (options.htmlPath) {
    outcome.files.push_back(
        writePendingFile(comparisonPage(*comparison, options), *options.htmlPath));
  }
  if (options.reproduceDirectory) {
    // No checksums of cases measured alone are passed, since both runs come from files and nothing
    // is measured here.
    writeReproducers(*comparison, runs.thisRun, runs.storedRun, *options.reproduceDirectory,
                     nullptr, outcome);
  }
  return outcome;
}

}  // namespace blendgrid::cli
