// A twin pair beside its number: its colour and alpha, which are this
// program's for that number or the run is of another table of cells; at
// each sample point the ideal there and each twin's value; and each twin's
// checksums.
#include <string>

#include "measure/twin_pairs.h"
#include "runs/case_reader.h"

namespace blendgrid {

void CaseReader::readPairField(std::string_view key, json::value v, const Path& path,
                               CaseDigest& digest, PairFields& pair) const {
  if (key == fields::kColour.name) {
    pair.colour = walk_.read(v, path, fields::kColour);
  } else if (key == fields::kAlpha.name) {
    pair.alpha = walk_.read(v, path, fields::kAlpha);
  } else if (key == fields::kChecksums.name) {
    walk_.readObject(v, path, namesOf(fields::kRgba, fields::kAbgr),
                     [&](std::string_view twin, json::value c, const Path& at) {
                       digest.checksums[twin == fields::kRgba.name ? 0 : 1] =
                           walk_.checksums(c, at);
                     });
  } else if (key == fields::kPairPoints.name) {
    std::size_t ideals = 0;
    readPoints(v, path, [&](std::string_view k, json::value point, const Path& at, std::size_t i) {
      if (k == fields::kIdeal.name) {
        digest.ideals[i] = walk_.read(point, at, fields::kIdeal);
        ++ideals;
        return;
      }
      const std::size_t twin = k == fields::kRgba.name ? 0 : 1;
      walk_.readObject(point, at, namesOf(fields::kValue),
                       [&](std::string_view, json::value c, const Path& there) {
                         digest.values[i][twin] = walk_.read(c, there, fields::kValue);
                       });
    });
    digest.holdsIdeals = ideals == kSamplePoints.size();
  }
}

void CaseReader::checkPair(std::size_t number, const PairFields& pair, const Path& path) const {
  const Cell& cell = twinCellOf(number);
  const ColourInfo& expected = colourInfo(cell.colour);
  const std::string which = "pair " + std::to_string(number + 1);
  if (pair.colour.r != expected.r || pair.colour.g != expected.g || pair.colour.b != expected.b) {
    walk_.fail(path / fields::kColour.name, "this program's " + which + " is " + expected.name);
  }
  if (pair.alpha != cell.alpha) {
    walk_.fail(path / fields::kAlpha.name,
               "this program's " + which + " is of alpha " + std::to_string(cell.alpha));
  }
}

}  // namespace blendgrid
