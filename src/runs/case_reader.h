// The cases of a stored run of the sweep or the twin report, one at a time
// on a walk of its document (json_walker.h): each case's key by the axes of
// its kind's space (case_space.h), then what the kind holds of it, checked
// whole: a sweep's case its points and checksums (sweep_case_reader.cpp), a
// twin pair its colour and alpha, which follow from its number, and both
// twins' points and checksums (twin_pair_reader.cpp). A case reads alike
// wherever it stands, so the parts of a list can be read at the same time
// (case_list_parts.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "measure/case_space.h"
#include "runs/json_walker.h"
#include "runs/run_comparison.h"

namespace blendgrid {

// The place of a destination's name among names, which it joins where it
// is not there yet: until the run's list of destinations is known, a case's
// destination stands for that place. At most kMostDestinations are named.
std::size_t destinationPlace(const Walker& walk, const std::string& name,
                             std::vector<std::string>& names, const Path& path);

// The value of a Named axis that v names (valueNamed); fails where it is
// no name of the axis's.
std::size_t namedValue(const Walker& walk, const Axis& axis, json::value v, const Path& path);

// The colour whose channels c holds, read at path; fails where it is none
// of kColours.
std::size_t colourValue(const Walker& walk, const Rgba& c, const Path& path);

class CaseReader {
 public:
  CaseReader(const Walker& walk, const CaseSpace& space, std::int64_t schema);

  // The case of v, onto cases, its destination standing for its place
  // among names (destinationPlace).
  void read(json::value v, const Path& path, std::vector<DigestedCase>& cases,
            std::vector<std::string>& names) const;

 private:
  // What a twin pair says of itself beside its number.
  struct PairFields {
    Rgba colour{};
    std::int64_t alpha = 0;
  };

  std::size_t axisValue(std::size_t a, json::value v, const Path& path) const;
  // The fields of each kind beside its key.
  void readSweepField(std::string_view key, json::value v, const Path& path,
                      CaseDigest& digest) const;
  void readPairField(std::string_view key, json::value v, const Path& path, CaseDigest& digest,
                     PairFields& pair) const;
  void checkPair(std::size_t pair, const PairFields& fields, const Path& path) const;

  // The sample points of a case, in kSamplePoints' order, each an object
  // named by its backdrop, with the fields of its kind:
  // readPoint(key, value, path, point) takes each of them but the backdrop.
  template <typename ReadPoint>
  void readPoints(json::value v, const Path& path, const ReadPoint& readPoint) const;

  const Walker& walk_;
  const CaseSpace& space_;
  std::vector<std::string_view> required_;
  // The fields of a point that it must have, the first of them its
  // backdrop, and those that it may: its ideal, where the schema is older
  // than kIdealsSchema.
  std::vector<std::string_view> pointRequired_;
  std::vector<std::string_view> pointOptional_;
};

template <typename ReadPoint>
void CaseReader::readPoints(json::value v, const Path& path, const ReadPoint& readPoint) const {
  const auto fail = [&] {
    walk_.fail(path, std::to_string(kSamplePoints.size()) + " points are wanted");
  };
  const auto take = [&](std::size_t i, std::string_view key, json::value value, const Path& at) {
    if (key != fields::kBackdrop.name) {
      readPoint(key, value, at, i);
    } else if (walk_.read(value, at, fields::kBackdrop) != kSamplePoints[i].backdropName) {
      walk_.fail(at, std::string("\"") + kSamplePoints[i].backdropName + "\" is wanted");
    }
  };
  const std::size_t count = walk_.readArray(v, path, [&](json::value point, const Path& here) {
    if (here.index == kSamplePoints.size()) fail();
    walk_.readObject(point, here, pointRequired_, pointOptional_,
                     [&](std::string_view key, json::value value, const Path& at) {
                       take(here.index, key, value, at);
                     });
  });
  if (count != kSamplePoints.size()) fail();
}

}  // namespace blendgrid
