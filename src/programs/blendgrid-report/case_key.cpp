/*
 * Turns a case given as comma-separated fields into the kind of run and the key that find it. For
 * all but twin pairs this takes three steps, in order. parseNamedCase reads the text alone and
 * fills the key except for its destination, telling what is wrong through problem. destinationOf
 * looks the destination up among the probed records and completes the key, or throws Error.
 * indexOf comes last, as its result depends on the destination's row.
 */
#include "case_key.h"

#include <algorithm>
#include <optional>

#include "core/error.h"
#include "measure/twin_pairs.h"
#include "options.h"

namespace blendgrid::cli {
namespace {

// Splits at each comma and keeps empty fields: "a,,b" gives three, "a," gives two with the last
// empty, and empty text gives one empty field. There is thus at least one field, and front() can
// be called on the result.
std::vector<std::string> fieldsOf(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    fields.push_back(text.substr(start, end - start));
    if (end == text.size()) return fields;
    start = end + 1;
  }
}

// A number from 0 to most, written in digits alone.
bool parseNumber(const std::string& text, int most, int& number) {
  // At most three digits keep std::stoi from overflowing; leading zeros pass, so "007" is 7. A
  // number above most is still stored in number, though the result is false.
  if (text.empty() || text.size() > 3 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  number = std::stoi(text);
  return number <= most;
}

// A conversion by its name, or with '-' for its spaces: "display-format".
std::optional<std::size_t> conversionNamed(std::string text) {
  std::replace(text.begin(), text.end(), '-', ' ');
  return valueNamed(kFamilyAxes[axisOf(FamilyAxis::Conversion)], text);
}

std::string shown(const std::string& text) { return "'" + echoed(text) + "'"; }

}  // namespace

bool parseNamedCase(const std::string& text, NamedCase& named, std::string& problem) {
  const std::vector<std::string> fields = fieldsOf(text);
  const std::string usage =
      "a case is pair,N or DESTINATION[,CONVERSION],FAMILY,SOURCE,COLOUR[,ALPHA]";
  if (fields.front() == "pair") {
    int pair = 0;
    if (fields.size() != 2 || !parseNumber(fields[1], static_cast<int>(kTwinPairs.size()), pair) ||
        pair < 1) {
      problem = "invalid case " + shown(text) + ": a twin pair is pair,N with N from 1 to " +
                std::to_string(kTwinPairs.size());
      return false;
    }
    named.kind = RunKind::TwinPairs;
    // Counted from 1 in the text but from 0 in kTwinPairs: "pair,1" is index 0. The key is left as
    // it was.
    named.pair = static_cast<std::size_t>(pair - 1);
    return true;
  }
  if (fields.size() < 4 || fields.size() > 6) {
    problem = "invalid case " + shown(text) + ": " + usage;
    return false;
  }
  std::size_t at = 0;
  named.destination = fields[at++];
  if (named.destination.empty()) {
    problem = "invalid case " + shown(text) + ": no destination; " + usage;
    return false;
  }
  named.key.conversion = Conversion::AsMade;
  // A second field that names no conversion is not refused here: at stays on it, and it is read as
  // the family, as "per-pixel" is in "XRGB8888,per-pixel,ARGB,red,185".
  if (const std::optional<std::size_t> c = conversionNamed(fields[at])) {
    named.key.conversion = static_cast<Conversion>(*c);
    ++at;
  }
  const auto refuse = [&](const std::string& field, const std::string& what) {
    problem = "unknown " + what + " " + shown(field) + " in the case " + shown(text);
    return false;
  };
  // Counted again now that the conversion is known: six fields without one leave five, and four
  // with one leave two, both refused. Three or four must remain, which keeps the reads of
  // fields[at] below within bounds.
  if (fields.size() - at < 3 || fields.size() - at > 4) {
    problem = "invalid case " + shown(text) + ": " + usage;
    return false;
  }
  // Each of the rest by its axis, in their order.
  const auto value = [&](FamilyAxis axis) {
    return valueNamed(kFamilyAxes[axisOf(axis)], fields[at]);
  };
  const std::optional<std::size_t> family = value(FamilyAxis::Family);
  if (!family) return refuse(fields[at], "blit family");
  ++at;
  const std::optional<std::size_t> source = value(FamilyAxis::Source);
  if (!source) return refuse(fields[at], "source");
  ++at;
  const std::optional<std::size_t> colour = value(FamilyAxis::Colour);
  if (!colour) return refuse(fields[at], "colour");
  ++at;
  named.key.family = static_cast<BlitFamily>(*family);
  named.key.source = static_cast<SourceFormat>(*source);
  named.key.colour = static_cast<Colour>(*colour);
  named.key.alpha = 255;
  // The destination is known once SDL is probed, and whether the conversion
  // goes onto it then (destinationOf); until then, the other values.
  const BlitFamilyRow& row = familyRow(named.key.family);
  if (whyNoFamilyCase(named.key) == NoFamilyCase::Source) {
    problem = std::string("the ") + row.name + " family does not blit from " +
              sourceRow(named.key.source).name + ": " +
              (row.perPixelAlpha ? "per-pixel alpha needs a source with an alpha channel"
                                 : "per-surface alpha goes with sources without one");
    return false;
  }
  if (at < fields.size()) {
    int alpha = 0;
    if (!parseNumber(fields[at], 255, alpha)) {
      problem = "invalid alpha " + shown(fields[at]) + " in the case " + shown(text) +
                ": a number from 0 to 255 is wanted";
      return false;
    }
    named.key.alpha = alpha;
    if (whyNoFamilyCase(named.key) == NoFamilyCase::Alpha) {
      problem = std::string("the ") + row.name +
                " family blits at alpha 255 alone: leave the alpha out, or give 255";
      return false;
    }
  } else if (row.hasAlphaAxis()) {
    problem = "the case " + shown(text) + " names no alpha: the " + row.name +
              " family has a case at every alpha from 0 to 255";
    return false;
  }
  // The kind picks the index space that indexOf uses: per-pixel as made goes to the sweep, while
  // the same family after a conversion goes to Families.
  named.kind =
      named.key.family == BlitFamily::PerPixel && named.key.conversion == Conversion::AsMade
          ? RunKind::Sweep
          : RunKind::Families;
  return true;
}

const DestinationRecord& destinationOf(NamedCase& named,
                                       const std::vector<DestinationRecord>& destinations) {
  const DestinationRecord* found = nullptr;
  const DestinationRecord* unmeasured = nullptr;
  std::string names;
  for (const DestinationRecord& d : destinations) {
    if (d.measured()) names += (names.empty() ? "" : ", ") + d.name;
    if (d.name != named.destination) continue;
    (d.measured() ? found : unmeasured) = &d;
  }
  // A measured record wins over an unmeasured one of the same name; the reason for not measuring
  // is told only where no measured one matches.
  if (found == nullptr && unmeasured != nullptr) {
    throw Error("the destination " + unmeasured->name +
                " is not measured here: " + unmeasured->reason);
  }
  if (found == nullptr) {
    throw Error("unknown destination " + shown(named.destination) +
                ": this SDL's destinations are " + names);
  }
  // Set before the check, which needs the destination to tell whether the conversion goes onto it.
  named.key.destination = found->index;
  if (whyNoFamilyCase(named.key) == NoFamilyCase::Conversion) {
    throw Error("the display format converts for a screen, and " + found->name +
                " is an off-screen surface here");
  }
  return *found;
}

// Call it once destinationOf has set the destination's row. Twin pairs are not for it: their index
// is named.pair.
std::size_t indexOf(const NamedCase& named) {
  if (named.kind == RunKind::Sweep) {
    if (const std::optional<ChannelOrder> order = orderOfSource(named.key.source)) {
      return caseIndex(CaseKey{named.key.destination, *order, named.key.colour, named.key.alpha});
    }
  }
  return familyCaseIndex(named.key);
}

}  // namespace blendgrid::cli
