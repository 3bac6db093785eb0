/*
 * Draws the RGBA and ABGR cells of each twin pair, composites both over the same piece of
 * backdrop, and records how far they differ from each other and from the ideal blend.
 * measureTwinPairs does all the work on surfaces; the TwinReport methods and exitStatusFor only
 * fold the stored results.
 */
#include "measure/twin_pairs.h"

#include <algorithm>
#include <cstdlib>

namespace blendgrid {

std::vector<PairReport> measureTwinPairs(SDL_Surface* backdrop) {
  std::vector<PairReport> pairs;
  for (const TwinPair& twins : kTwinPairs) {
    PairReport pair{kCells[twins.rgba],
                    kCells[twins.abgr],
                    kCells[twins.rgba].x,
                    kCells[twins.rgba].y,
                    {},
                    {},
                    {},
                    {},
                    {},
                    {},
                    {}};
    SurfacePtr rgbaCell = drawCellSurface(pair.rgba);
    SurfacePtr abgrCell = drawCellSurface(pair.abgr);
    // Compared before any blit, so that a difference made in drawing can be told from one made in
    // compositing.
    pair.cellSurfaces = compareSurfaces(rgbaCell.get(), abgrCell.get());

    // Both at the RGBA twin's place, so that the backdrop under them is the
    // same: an ABGR cell at x = 300 would be clipped to 100 columns.
    Cell abgrAtRgbaPlace = pair.abgr;
    // Only the copy is moved; pair.abgr keeps its own place in the report.
    abgrAtRgbaPlace.x = pair.rgba.x;
    abgrAtRgbaPlace.y = pair.rgba.y;
    SurfacePtr rgbaComposite = compositeSurfaceFor(backdrop);
    SurfacePtr abgrComposite = compositeSurfaceFor(backdrop);
    compositeAlone(rgbaComposite.get(), rgbaCell.get(), pair.rgba, backdrop);
    compositeAlone(abgrComposite.get(), abgrCell.get(), abgrAtRgbaPlace, backdrop);
    pair.composites = compareSurfaces(rgbaComposite.get(), abgrComposite.get());
    const SDL_Rect disc{pair.rgba.x, pair.rgba.y, kDiscCorner, kDiscCorner};
    pair.rgbaDisc = gridOf(rgbaComposite.get(), disc);
    pair.abgrDisc = gridOf(abgrComposite.get(), disc);
    // These hash whole surfaces, while the sweep hashes only the disc's corner, so the two sets of
    // checksums are not comparable.
    const auto checksumsOf = [](SDL_Surface* cellSurface, SDL_Surface* composite) {
      return Checksums{storedChecksum(cellSurface, wholeOf(cellSurface)),
                       storedChecksum(composite, wholeOf(composite)),
                       readBackChecksum(composite, wholeOf(composite))};
    };
    pair.rgbaChecksums = checksumsOf(rgbaCell.get(), rgbaComposite.get());
    pair.abgrChecksums = checksumsOf(abgrCell.get(), abgrComposite.get());

    // One set of ideals, worked out from the RGBA cell, serves both twins, since both composites
    // lie at its place.
    for (const IdealPoint& point :
         idealPointsOf(pair.rgba, pair.compositeX, pair.compositeY, backdrop)) {
      pair.ideal.push_back(IdealCheck{point, pixelAt(rgbaComposite.get(), point.x, point.y),
                                      pixelAt(abgrComposite.get(), point.x, point.y)});
    }
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

int TwinReport::identicalPairs() const {
  return static_cast<int>(
      std::count_if(pairs.begin(), pairs.end(), [](const PairReport& p) { return p.identical(); }));
}

int TwinReport::largestDifference() const {
  int largest = 0;
  for (const PairReport& p : pairs) {
    largest =
        std::max({largest, p.cellSurfaces.maxChannelDifference, p.composites.maxChannelDifference});
  }
  return largest;
}

int TwinReport::largestIdealDeviation() const {
  int largest = 0;
  for (const PairReport& p : pairs) {
    for (const IdealCheck& check : p.ideal) {
      // The qualified name is needed because the member largestDifference hides the free function.
      // That one returns a signed value, hence std::abs: deviations of -4 and 3 give 4.
      largest = std::max(
          {largest,
           std::abs(blendgrid::largestDifference(check.ideal, check.rgba, Channels::Colour)),
           std::abs(blendgrid::largestDifference(check.ideal, check.abgr, Channels::Colour))});
    }
  }
  return largest;
}

// Deviation from the ideal does not count here, and a report without pairs gives 0.
int exitStatusFor(const TwinReport& report) {
  return report.identicalPairs() == static_cast<int>(report.pairs.size()) ? 0 : 1;
}

}  // namespace blendgrid
