/*
 * Turns one JSON case of a stored run into a DigestedCase. The constructor works out from the
 * run's kind and schema which fields a case and its points must have, and read then walks the
 * case's object against those lists. A field that is an axis becomes a value on that axis, and the
 * rest go to the readers for the run's kind. Once the object is done, the values times their axes'
 * strides add up to the case's index.
 */
#include "runs/case_reader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "runs/header_reader.h"

namespace blendgrid {

std::size_t destinationPlace(const Walker& walk, const std::string& name,
                             std::vector<std::string>& names, const Path& path) {
  // Names keep the order of their first appearance, so a place once given stays right as more
  // join: B, A, B yields 0, 1, 0.
  auto place = std::find(names.begin(), names.end(), name);
  if (place == names.end()) {
    // Tested only for a name not met before, so a full list still gives places to the names that
    // it holds.
    if (static_cast<std::int64_t>(names.size()) == kMostDestinations) {
      walk.fail(path / keyOf(SweepAxis::Destination),
                "more than " + std::to_string(kMostDestinations) + " destinations are named");
    }
    place = names.insert(names.end(), name);
  }
  return static_cast<std::size_t>(place - names.begin());
}

std::size_t namedValue(const Walker& walk, const Axis& axis, json::value v, const Path& path) {
  // fail is relied on not to return, since no value is left to give after it.
  if (const std::optional<std::size_t> value = valueNamed(axis, walk.text(v, path))) return *value;
  walk.fail(path, "one of this program's " + std::string(axis.plural) + " is wanted");
}

std::size_t colourValue(const Walker& walk, const Rgba& c, const Path& path) {
  // Only red, green and blue are compared; c's alpha plays no part.
  for (const ColourInfo& colour : kColours) {
    if (colour.r == c.r && colour.g == c.g && colour.b == c.b) {
      return static_cast<std::size_t>(colour.colour);
    }
  }
  walk.fail(path, "none of this program's colours");
}

CaseReader::CaseReader(const Walker& walk, const CaseSpace& space, std::int64_t schema)
    : walk_(walk), space_(space) {
  // The reader keeps references to walk and space, so both must outlive it.
  for (std::size_t a = 0; a < space.axisCount; ++a) {
    required_.push_back(space.axis(a).key);
  }
  pointRequired_.push_back(fields::kBackdrop.name);
  if (space.kind == RunKind::Sweep) {
    required_.insert(required_.end(), {fields::kPoints.name, fields::kChecksums.name});
    pointRequired_.push_back(fields::kValue.name);
  } else {
    required_.insert(required_.end(), {fields::kColour.name, fields::kAlpha.name,
                                       fields::kPairPoints.name, fields::kChecksums.name});
    pointRequired_.insert(pointRequired_.end(), {fields::kRgba.name, fields::kAbgr.name});
  }
  (schema >= kIdealsSchema ? pointRequired_ : pointOptional_).push_back(fields::kIdeal.name);
}

void CaseReader::read(json::value v, const Path& path, std::vector<DigestedCase>& cases,
                      std::vector<std::string>& names) const {
  // Room for eight axes: the subscripts below are unchecked, so a space must not have more.
  std::array<std::size_t, 8> values{};
  std::string destination;  // of the axis that the run names
  std::optional<std::size_t> runNamed;
  DigestedCase digested;
  PairFields pair;
  walk_.readObject(v, path, required_,
                   [&](std::string_view key, json::value value, const Path& at) {
                     const std::size_t a = space_.axisNamed(key);
                     if (a < space_.axisCount && space_.axis(a).values == AxisValues::RunNamed) {
                       runNamed = a;
                       destination = destinationNameOf(walk_, value, at);
                     } else if (a < space_.axisCount) {
                       values[a] = axisValue(a, value, at);
                     } else if (space_.kind == RunKind::Sweep) {
                       readSweepField(key, value, at, digested.digest);
                     } else {
                       readPairField(key, value, at, digested.digest, pair);
                     }
                   });
  // Left until the object has been read whole, so that a case that fails midway adds no name.
  if (runNamed) values[*runNamed] = destinationPlace(walk_, destination, names, path);
  if (space_.kind == RunKind::TwinPairs) checkPair(values[0], pair, path);
  // With strides 10 and 1, for example, the values 3 and 4 give index 34.
  for (std::size_t a = 0; a < space_.axisCount; ++a) digested.index += values[a] * space_.stride(a);
  cases.push_back(digested);
}

std::size_t CaseReader::axisValue(std::size_t a, json::value v, const Path& path) const {
  const Axis& axis = space_.axis(a);
  switch (axis.values) {
    case AxisValues::Number: {
      // The value is the distance from the axis's first number: with a first of 10 and a size of
      // 5, 10 to 14 are taken, and 12 becomes 2.
      const std::int64_t first = axis.firstNumber;
      return static_cast<std::size_t>(
          walk_.integer(v, path, first, first + static_cast<std::int64_t>(axis.size) - 1) - first);
    }
    case AxisValues::Colour:
      return colourValue(walk_, walk_.rgb(v, path), path);
    case AxisValues::RunNamed:  // found once the document has been read
      return 0;
    case AxisValues::Named:
      return namedValue(walk_, axis, v, path);
  }
  return 0;
}

}  // namespace blendgrid
