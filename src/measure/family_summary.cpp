/*
 * Folds the family sweep's records into one FamilyFindings per run of neighbours with the same
 * destination, conversion and family. Each record is counted once as a case, then under every
 * check it fails, so one case can appear in several counts.
 */
#include "measure/family_summary.h"

#include <cstdlib>

namespace blendgrid {

std::vector<FamilyFindings> summarizeFamilies(const std::vector<FamilyRecord>& records) {
  std::vector<FamilyFindings> all;
  for (const FamilyRecord& r : records) {
    const FamilyKey key = r.key();
    // Only the latest group is compared, so the records must be in the space's order; a group met
    // again later would get a second entry.
    if (all.empty() || all.back().destination != key.destination ||
        all.back().conversion != key.conversion || all.back().family != key.family) {
      FamilyFindings f;
      f.destination = key.destination;
      f.conversion = key.conversion;
      f.family = key.family;
      all.push_back(f);
    }
    FamilyFindings& f = all.back();
    ++f.cases;
    if (r.has(FamilyRecord::kRefused)) {
      f.refused.add(r.index);
      // A refused blit counts as refused and nothing more: its pixels are not judged.
      continue;
    }
    if (r.has(FamilyRecord::kHasReference) && r.versusReference.differing.pixels > 0) {
      f.unlikeReference.add(r.index);
    }
    if (r.has(FamilyRecord::kHasTwin) && r.versusPlainTwin.differing.pixels > 0) {
      f.unlikePlainTwin.add(r.index);
    }
    if (r.keyed.pixels > 0) f.keyedChanged.add(r.index);
    if (r.alphaUnlikePromise.pixels > 0) f.alphaUnlikePromise.add(r.index);
    if (familyRow(key.family).rle && r.has(FamilyRecord::kRleAfterBlit)) f.rleShown.add(r.index);
    // A per-pixel source's pixels are SDL_gfx's, which the sweep measures
    // apart: the blit is held to the pixel stored, every other to the one
    // asked for.
    const bool perPixel = familyRow(key.family).perPixelAlpha;
    for (const FamilyPoint& p : r.points) {
      const int deviation = std::abs(
          largestDifference(perPixel ? p.blendingIdeal : p.ideal, p.value, Channels::Colour));
      // Being strict, this keeps the earliest of equally bad cases, and leaves worstCase empty
      // where no point deviates.
      if (deviation > f.largestIdealDeviation) {
        f.largestIdealDeviation = deviation;
        f.worstCase = r.index;
      }
    }
  }
  return all;
}

}  // namespace blendgrid
