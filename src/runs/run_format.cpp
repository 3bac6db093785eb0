#include "runs/run_format.h"

#include <iterator>

#include "measure/twin_pairs.h"

namespace blendgrid {

using Json = nlohmann::ordered_json;

namespace {

Json colourJson(const ColourInfo& c) { return {c.r, c.g, c.b}; }

}  // namespace

const std::string& noDestinationName(std::size_t) {
  static const std::string kNone;
  return kNone;
}

Json caseKeyJson(const CaseSpace& space, std::size_t index, const DestinationNames& names) {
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
      key[name] = axis.firstNumber + static_cast<int>(value);
    }
  }
  if (space.kind == RunKind::TwinPairs) {
    const Cell& cell = twinCellOf(index);
    key[std::string(keys::kColour)] = colourJson(colourInfo(cell.colour));
    key[std::string(keys::kAlpha)] = cell.alpha;
  }
  return key;
}

void appendCaseKey(fmt::memory_buffer& out, const CaseSpace& space, std::size_t index,
                   const DestinationNames& names) {
  const auto put = [&out](auto&&... parts) {
    fmt::format_to(std::back_inserter(out), std::forward<decltype(parts)>(parts)...);
  };
  for (std::size_t a = 0; a < space.axisCount; ++a) {
    const Axis& axis = space.axis(a);
    const std::size_t value = space.valueOf(index, a);
    put(R"({}"{}":)", a == 0 ? "" : ",", axis.key);
    // Every name is one of this program's, or a format's: nothing to escape.
    if (axis.values == AxisValues::RunNamed) {
      put(R"("{}")", names(value));
    } else if (axis.values == AxisValues::Named) {
      put(R"("{}")", valueName(axis, value));
    } else if (axis.values == AxisValues::Colour) {
      const ColourInfo& c = kColours.at(value);
      put("[{},{},{}]", c.r, c.g, c.b);
    } else {
      put("{}", axis.firstNumber + static_cast<int>(value));
    }
  }
}

}  // namespace blendgrid
