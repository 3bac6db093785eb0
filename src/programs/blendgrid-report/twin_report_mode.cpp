/*
 * Measures the twin pairs over a given backdrop, then offers the result as a report, as a picture,
 * or both. The measuring comes first because the vector paths can be asked for only after SDL has
 * blitted, and the report takes its copy of the libraries after that.
 */
#include "measure/run_setting.h"
#include "measure/twin_pairs.h"
#include "modes.h"
#include "present/pictures.h"
#include "present/report_html.h"
#include "present/report_text.h"
#include "runs/report_json.h"

namespace blendgrid::cli {

void reportTwinPairs(MeasuredRun& run, SDL_Surface* backdrop) {
  run.doing = "measuring the twin pairs";
  std::vector<PairReport> pairs = measureTwinPairs(backdrop);
  // SDL asks for the vector units as it first blits, so only now is it known.
  run.libraries.run->vectorPaths = findVectorPaths();
  const TwinReport report{run.libraries, std::move(pairs)};
  // With --sweep the twin report is not presented, but the pairs are still measured and their
  // picture can still be drawn.
  if (!run.options.sweep) {
    run.doing = "writing the report";
    // The page's function holds its own copy of report and so can outlive this call; the other
    // three borrow the local one.
    run.present(
        exitStatusFor(report), [&] { return digestOf(report); }, [&] { return jsonText(report); },
        [&] { return toText(report); },
        [report](SDL_Surface* image) {
          const SurfacePtr pairs = drawTwinPicture(report);
          return htmlPage(
              report,
              TwinPictures{
                  pageImage(pairs.get(),
                            "For each of the 8 twin pairs, a row: the RGBA twin's composite over "
                            "the disc's corner, the ABGR twin's, and their difference amplified, "
                            "pale grey where they agree",
                            "The twin pairs: RGBA, ABGR and their difference"),
                  pageImage(image,
                            "The comparison image as the window shows it: RGBA discs on the "
                            "left, ABGR on the right, opaque above and translucent below, over "
                            "white stripes on black",
                            "The comparison image, 400 x 400")});
        });
  }
  if (run.options.diffImagePath) {
    run.doing = "drawing the twin pairs' picture";
    // run.pictures owns the surface and the file entry only borrows it, so the picture must stay
    // there until the file is written.
    run.pictures.push_back(drawTwinPicture(report));
    run.files.emplace_back(run.pictures.back().get(), *run.options.diffImagePath);
  }
}

}  // namespace blendgrid::cli
