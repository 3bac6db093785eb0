/*
 * Writes the key of a case from its index, either as a JSON value or as text appended to a string.
 * Both forms split the index into one value an axis and choose how to write it by the axis's kind
 * of values, so a new kind needs a branch in both.
 */
#include "runs/run_format.h"

#include "measure/twin_pairs.h"
#include "runs/json_document.h"

namespace blendgrid {

using Json = nlohmann::ordered_json;

namespace {

// A braced list of plain numbers becomes a JSON array, such as [255,0,0].
Json colourJson(const ColourInfo& c) { return {c.r, c.g, c.b}; }

}  // namespace

const std::string& noDestinationName(std::size_t) {
  // Static, because the caller gets a reference that must outlive the call.
  static const std::string kNone;
  return kNone;
}

Json caseKeyJson(const CaseSpace& space, std::size_t index, const DestinationNames& names) {
  // Made an object at once, since a default Json is null.
  Json key = Json::object();
  for (std::size_t a = 0; a < space.axisCount; ++a) {
    const Axis& axis = space.axis(a);
    const std::size_t value = space.valueOf(index, a);
    const std::string name(axis.key);
    if (axis.values == AxisValues::RunNamed) {
      key[name] = names(value);
    } else if (axis.values == AxisValues::Named) {
      key[name] = valueName(axis, value);
    } else if (axis.values == AxisValues::Colour) {
      key[name] = colourJson(kColours.at(value));
    } else {
      // The value counts from 0 along the axis: with a firstNumber of 1, value 0 is written as 1.
      key[name] = axis.firstNumber + static_cast<int>(value);
    }
  }
  if (space.kind == RunKind::TwinPairs) {
    const Cell& cell = twinCellOf(index);
    key[std::string(fields::kColour.name)] = colourJson(colourInfo(cell.colour));
    key[std::string(fields::kAlpha.name)] = cell.alpha;
  }
  return key;
}

void appendCaseKey(std::string& out, const CaseSpace& space, std::size_t index,
                   const DestinationNames& names) {
  for (std::size_t a = 0; a < space.axisCount; ++a) {
    const Axis& axis = space.axis(a);
    const std::size_t value = space.valueOf(index, a);
    // The flag marks the first member, the one with no other before it.
    appendKey(out, axis.key, a == 0);
    // Every name is one of this program's, or a format's: nothing to escape.
    if (axis.values == AxisValues::RunNamed) {
      out += '"';
      out += names(value);
      out += '"';
    } else if (axis.values == AxisValues::Named) {
      out += '"';
      out += valueName(axis, value);
      out += '"';
    } else if (axis.values == AxisValues::Colour) {
      const ColourInfo& c = kColours.at(value);
      out += '[';
      appendNumber(out, c.r);
      out += ',';
      appendNumber(out, c.g);
      out += ',';
      appendNumber(out, c.b);
      out += ']';
    } else {
      appendNumber(out, axis.firstNumber + static_cast<long>(value));
    }
  }
}

}  // namespace blendgrid
