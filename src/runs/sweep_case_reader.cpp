// A case of the sweep beside its key: the composite's value at each sample
// point, and the ideal there, the colour asked for over the backdrop; and
// the case's checksums.
#include "runs/case_reader.h"

namespace blendgrid {

void CaseReader::readSweepField(std::string_view key, json::value v, const Path& path,
                                CaseDigest& digest) const {
  if (key == fields::kChecksums.name) {
    digest.checksums[0] = walk_.checksums(v, path);
    return;
  }
  if (key != fields::kPoints.name) return;
  std::size_t ideals = 0;
  readPoints(v, path, [&](std::string_view k, json::value point, const Path& at, std::size_t i) {
    if (k == fields::kValue.name) digest.values[i][0] = walk_.read(point, at, fields::kValue);
    if (k == fields::kIdeal.name) {
      digest.ideals[i] = walk_.read(point, at, fields::kIdeal);
      ++ideals;
    }
  });
  digest.holdsIdeals = ideals == kSamplePoints.size();
}

}  // namespace blendgrid
