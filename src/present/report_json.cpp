/*
 * Builds the two reports as ordered JSON trees and prints a tree as text. Small helpers each make
 * one fragment, such as a colour, a deviation or a comparison of surfaces, and both toJson
 * functions nest those fragments, so the twin report and the sweep share shapes and key names.
 * jsonText works on a finished tree: it takes its special layout when there is a top-level "cases"
 * key, which the sweep's tree has and the twin report's lacks. No state is kept between calls.
 */
#include "report_json.h"

#include <fmt/format.h>

#include <cctype>

namespace blendgrid {
namespace {

using Json = nlohmann::ordered_json;

// null for an empty string: a value that could not be found out.
Json textOrNull(const std::string& text) { return text.empty() ? Json() : Json(text); }

// A braced list becomes a JSON object only when each element is a pair that starts with a string,
// so plain numbers like these become an array such as [255,0,0].
Json rgbJson(const Rgba& c) { return {c.r, c.g, c.b}; }
Json rgbaJson(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }
// The ideal is passed first, as in the text report's deviationText, so that both reports give a
// deviation the same sign. Alpha is left out.
Json deviationJson(const Rgba& produced, const Rgba& ideal) {
  const auto d = channelDifferences(ideal, produced);
  return {d[0], d[1], d[2]};
}

Json sdlJson(const LibraryVersions& lib) {
  return {{"linked_version", lib.sdlLinked},
          {"implementation", implementationName(lib.implementation)},
          {"library", textOrNull(lib.sdlLibrary)},
          {"sdl2_version", textOrNull(lib.sdl2)},
          {"architecture", textOrNull(lib.architecture)},
          {"byte_order", byteOrderName(lib.bigEndian)}};
}

Json sdlGfxJson(const LibraryVersions& lib) { return {{"built_with", lib.sdlGfxBuilt}}; }

// std::tolower is undefined for negative values other than EOF, and char may be signed, hence the
// cast to unsigned char first.
std::string lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A comparison of two surfaces; the first differing pixel gives each value
// under the name of its surface's order, "rgba" first.
Json differenceJson(const SurfaceDifference& d, ChannelOrder second) {
  // Stays null when the surfaces are alike; the key "first_difference" is written either way, so
  // scripts need not test for it.
  Json first = nullptr;
  if (d.firstDifference) {
    const PixelPair& p = *d.firstDifference;
    first = {{"x", p.x},
             {"y", p.y},
             {"rgba", rgbaJson(p.first)},
             {lowercase(orderName(second)), rgbaJson(p.second)}};
  }
  return {{"differing_pixels", d.differingPixels},
          {"max_channel_difference", d.maxChannelDifference},
          {"first_difference", first}};
}

Json producedJson(const Rgba& produced, const Rgba& ideal) {
  return {{"value", rgbJson(produced)}, {"deviation", deviationJson(produced, ideal)}};
}

Json colourJson(Colour colour) {
  const ColourInfo& c = colourInfo(colour);
  return {c.r, c.g, c.b};
}

// The width of 10 counts the "0x", which leaves eight digits: a mask of 0xff prints as
// "0x000000ff". It is a string because JSON has no hexadecimal numbers.
std::string maskText(Uint32 mask) { return fmt::format("{:#010x}", mask); }

Json caseJson(const SweepCase& c) {
  Json points = Json::array();
  for (const PointCheck& p : c.points) {
    points.push_back({{"backdrop", p.backdropName},
                      {"x", p.x},
                      {"y", p.y},
                      {"ideal", rgbJson(p.ideal)},
                      {"value", rgbJson(p.value)},
                      {"deviation", deviationJson(p.value, p.ideal)}});
  }
  // "versus_rgba" is null when the case holds no comparison, which differs from a comparison that
  // found 0 pixels.
  return {{"order", orderName(c.key.order)},
          {"colour", colourJson(c.key.colour)},
          {"alpha", c.key.alpha},
          {"cell", rgbaJson(c.cellPixel)},
          {"points", points},
          {"versus_rgba", c.versusRgba ? differenceJson(*c.versusRgba, c.key.order) : Json()}};
}

}  // namespace

Json toJson(const TwinReport& report) {
  Json pairs = Json::array();
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& p = report.pairs[i];
    // Made an array from the start, so that a pair without checks gives [] and not null.
    Json ideal = Json::array();
    for (const IdealCheck& c : p.ideal) {
      ideal.push_back({{"backdrop", c.backdropName},
                       {"x", c.x},
                       {"y", c.y},
                       {"backdrop_value", rgbJson(c.backdrop)},
                       {"ideal", rgbJson(c.ideal)},
                       {"rgba", producedJson(c.rgba, c.ideal)},
                       {"abgr", producedJson(c.abgr, c.ideal)}});
    }
    // Pairs are numbered from 1 here, as in the text report, while sweep cases are referred to by
    // index from 0.
    pairs.push_back({{"pair", i + 1},
                     {"colour", colourJson(p.rgba.colour)},
                     {"alpha", p.rgba.alpha},
                     {"rgba_cell", {p.rgba.x, p.rgba.y}},
                     {"abgr_cell", {p.abgr.x, p.abgr.y}},
                     {"composited_at", {p.compositeX, p.compositeY}},
                     {"cell_surfaces", differenceJson(p.cellSurfaces, ChannelOrder::ABGR)},
                     {"composites", differenceJson(p.composites, ChannelOrder::ABGR)},
                     {"ideal", ideal},
                     {"identical", p.identical()}});
  }
  return {{"sdl", sdlJson(report.libraries)},
          {"sdl_gfx", sdlGfxJson(report.libraries)},
          {"pairs", pairs},
          {"summary",
           {{"pairs", report.pairs.size()},
            {"identical_pairs", report.identicalPairs()},
            {"largest_difference", report.largestDifference()},
            {"largest_ideal_deviation", report.largestIdealDeviation()}}}};
}

Json toJson(const SweepReport& report) {
  const SweepSummary summary = summarize(report.cases);
  Json orders = Json::array();
  for (const ChannelOrderInfo& order : kChannelOrders) {
    orders.push_back({{"order", order.name},
                      {"masks",
                       {{"r", maskText(order.masks.r)},
                        {"g", maskText(order.masks.g)},
                        {"b", maskText(order.masks.b)},
                        {"a", maskText(order.masks.a)}}}});
  }
  Json cases = Json::array();
  for (const SweepCase& c : report.cases) {
    cases.push_back(caseJson(c));
  }
  Json perOrder = Json::array();
  for (const OrderSummary& o : summary.orders) {
    Json alphas = Json::array();
    // Both ends belong to the range: [9,254] covers 246 alphas, and a single alpha 7 is written
    // [7,7].
    for (const AlphaRange& r : o.differingAlphas) {
      alphas.push_back({r.first, r.last});
    }
    // worstCase is an index into report.cases. The "cases" array is filled in the same order, so a
    // script can use the printed "case" number to look the entry up there.
    const SweepCase& worst = report.cases.at(o.worstCase);
    // The reference order is not compared with itself, so its three comparison values are null and
    // not 0, which would read as "compared and alike". Its deviation from the ideal and its worst
    // case are still given.
    const bool reference = o.order == kReferenceOrder;
    perOrder.push_back({{"order", orderName(o.order)},
                        {"cases_differing_from_rgba", reference ? Json() : Json(o.differingCases)},
                        {"largest_difference", reference ? Json() : Json(o.largestDifference)},
                        {"differing_alphas", reference ? Json() : alphas},
                        {"largest_ideal_deviation", o.largestDeviation},
                        {"worst_case",
                         {{"case", o.worstCase},
                          {"order", orderName(worst.key.order)},
                          {"colour", colourJson(worst.key.colour)},
                          {"alpha", worst.key.alpha},
                          {"backdrop", worst.points.at(o.worstPoint).backdropName}}}});
  }
  return {{"sdl", sdlJson(report.libraries)},
          {"sdl_gfx", sdlGfxJson(report.libraries)},
          {"orders", orders},
          {"cases", cases},
          {"summary",
           {{"cases", report.cases.size()},
            {"cases_per_order", kCasesPerOrder},
            {"cases_differing_from_rgba", summary.differingCases},
            {"largest_difference", summary.largestDifference},
            {"largest_ideal_deviation", summary.largestDeviation},
            {"orders", perOrder}}}};
}

std::string jsonText(const Json& document) {
  if (!document.is_object() || !document.contains("cases")) {
    return document.dump(2);
  }
  // Each value is dumped indented and shifted one level in; dump escapes
  // every newline inside a string, so the only newlines are its own.
  auto shifted = [](const Json& value) {
    // The first line needs no shift, as it follows its key; the lines after it, closing bracket
    // included, move two spaces in.
    std::string text = value.dump(2);
    std::string out;
    for (char c : text) {
      out += c;
      if (c == '\n') out += "  ";
    }
    return out;
  };
  std::string out = "{";
  bool firstKey = true;
  for (const auto& [key, value] : document.items()) {
    out += firstKey ? "\n  " : ",\n  ";
    firstKey = false;
    // Dumping the key as a JSON string adds its quotes and escapes whatever needs it.
    out += Json(key).dump() + ": ";
    // An empty array takes the other branch and prints as [], without an opening and a closing
    // line around nothing.
    if (key == "cases" && value.is_array() && !value.empty()) {
      out += "[";
      for (std::size_t i = 0; i < value.size(); ++i) {
        // dump without an argument puts no newline in its output, which is what keeps each case on
        // one line.
        out += (i == 0 ? "\n    " : ",\n    ") + value[i].dump();
      }
      out += "\n  ]";
    } else {
      out += shifted(value);
    }
  }
  out += "\n}";
  return out;
}

}  // namespace blendgrid
