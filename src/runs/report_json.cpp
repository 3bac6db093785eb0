#include "runs/report_json.h"

#include <fmt/format.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string_view>

#include "runs/json_document.h"

namespace blendgrid {
namespace {

using Json = nlohmann::ordered_json;

Json rgbJson(const Rgba& c) { return {c.r, c.g, c.b}; }
Json rgbaJson(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }
Json deviationJson(const Rgba& produced, const Rgba& ideal) {
  const auto d = channelDifferences(ideal, produced);
  return {d[0], d[1], d[2]};
}

std::string checksumText(Uint32 crc) { return fmt::format("{:08x}", crc); }

Json checksumsJson(const Checksums& c) {
  return {{"cell", checksumText(c.cell)},
          {"stored", checksumText(c.stored)},
          {"read_back", checksumText(c.readBack)}};
}

std::string lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A comparison of two surfaces; the first differing pixel gives each value
// under the name of its surface's order, "rgba" first.
Json differenceJson(const SurfaceDifference& d, ChannelOrder second) {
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

std::string maskText(Uint32 mask) { return fmt::format("{:#010x}", mask); }

Json masksJson(const ChannelMasks& m) {
  return {{"r", maskText(m.r)}, {"g", maskText(m.g)}, {"b", maskText(m.b)}, {"a", maskText(m.a)}};
}

Json destinationJson(const DestinationRecord& d) {
  // What SDL gave, null where it gave nothing.
  const bool given = d.status != DestinationStatus::Refused;
  const auto givenOrNull = [given](const Json& value) { return given ? value : Json(); };
  return {{"name", d.name},
          {"source", std::string(sourceName(d.row().source))},
          {"requested_bits_per_pixel", d.row().bitsPerPixel},
          {"bits_per_pixel", givenOrNull(d.bitsPerPixel)},
          {"bytes_per_pixel", givenOrNull(d.bytesPerPixel)},
          {"masks", givenOrNull(masksJson(d.masks))},
          {"pitch", givenOrNull(d.pitch)},
          {"palette_colours", givenOrNull(d.palette.size())},
          {"status", std::string(statusName(d.status))},
          {"reason", textOrNull(d.reason)}};
}

// The names of the sweep's destinations by their rows, and where each case
// stands in the document's list, which holds the measured destinations'
// cases alone.
class CasePlaces {
 public:
  explicit CasePlaces(const SweepReport& report) : report_(report) {
    for (const DestinationRecord& d : report.destinations) {
      if (d.measured()) first_[d.index] = listed_++ * kCasesPerDestination;
    }
  }
  const std::string& name(std::size_t destination) const {
    return report_.record(destination).name;
  }
  std::size_t place(std::size_t index) const {
    return first_.at(index / kCasesPerDestination) + index % kCasesPerDestination;
  }
  std::size_t listed() const { return listed_ * kCasesPerDestination; }

 private:
  const SweepReport& report_;
  std::array<std::size_t, kDestinationCount> first_{};
  std::size_t listed_ = 0;
};

// A case as one line of compact JSON, written straight to text: the sweep
// has tens of thousands of them, and a document of values for each would
// cost more than measuring it. Every string in it is a name of this
// program's, with nothing to escape.
void appendRgb(fmt::memory_buffer& out, const Rgba& c) {
  fmt::format_to(std::back_inserter(out), "[{},{},{}]", c.r, c.g, c.b);
}

void appendDifferences(fmt::memory_buffer& out, const std::array<int, 4>& d, std::size_t channels) {
  out.push_back('[');
  for (std::size_t i = 0; i < channels; ++i) {
    fmt::format_to(std::back_inserter(out), "{}{}", i == 0 ? "" : ",", d[i]);
  }
  out.push_back(']');
}

void appendCase(fmt::memory_buffer& out, const SweepCase& c, const CasePlaces& places) {
  const auto put = [&out](auto&&... parts) {
    fmt::format_to(std::back_inserter(out), std::forward<decltype(parts)>(parts)...);
  };
  out.push_back('{');
  appendCaseKey(out, kSweepSpace, caseIndex(c.key),
                [&places](std::size_t row) -> const std::string& { return places.name(row); });
  put(R"(,"cell":[{},{},{},{}],)", c.cellPixel.r, c.cellPixel.g, c.cellPixel.b, c.cellPixel.a);
  put(R"("drawing_error":)");
  appendDifferences(out, drawingErrors(c), 4);
  put(R"(,"points":[)");
  for (std::size_t i = 0; i < c.points.size(); ++i) {
    const PointCheck& p = c.points[i];
    put(R"({}{{"backdrop":"{}","x":{},"y":{},"ideal":)", i == 0 ? "" : ",", p.backdropName, p.x,
        p.y);
    appendRgb(out, p.ideal);
    put(R"(,"value":)");
    appendRgb(out, p.value);
    put(R"(,"deviation":)");
    appendDifferences(out, channelDifferences(p.ideal, p.value), 3);
    put(R"(,"blending_ideal":)");
    appendRgb(out, p.blendingIdeal);
    put(R"(,"blending_error":)");
    appendDifferences(out, channelDifferences(p.blendingIdeal, p.value), 3);
    out.push_back('}');
  }
  put(R"(],"versus_rgba":)");
  if (!c.versusRgba) {
    put("null");
  } else {
    const SurfaceDifference& d = *c.versusRgba;
    put(R"({{"differing_pixels":{},"max_channel_difference":{},"first_difference":)",
        d.differingPixels, d.maxChannelDifference);
    if (!d.firstDifference) {
      put("null");
    } else {
      const PixelPair& f = *d.firstDifference;
      put(R"({{"x":{},"y":{},"rgba":[{},{},{},{}],"{}":[{},{},{},{}]}})", f.x, f.y, f.first.r,
          f.first.g, f.first.b, f.first.a, lowercase(orderName(c.key.order)), f.second.r,
          f.second.g, f.second.b, f.second.a);
    }
    out.push_back('}');
  }
  put(R"(,"destination_alpha":)");
  if (!c.destinationAlpha) {
    put("null");
  } else {
    const AlphaChange& a = *c.destinationAlpha;
    put(R"({{"kept":{},"changed_pixels":{},"first_change":)", a.kept() ? "true" : "false",
        a.changedPixels);
    if (a.first) {
      put(R"({{"x":{},"y":{},"before":{},"after":{}}})", a.first->x, a.first->y, a.first->before,
          a.first->after);
    } else {
      put("null");
    }
    out.push_back('}');
  }
  put(R"(,"checksums":{{"cell":"{:08x}","stored":"{:08x}","read_back":"{:08x}"}}}})",
      c.checksums.cell, c.checksums.stored, c.checksums.readBack);
}

// A case that a summary points to, by its place in the list and its key.
Json caseReferenceJson(const SweepReport& report, const CasePlaces& places, const Worst& worst,
                       bool withPoint) {
  const SweepCase& c = report.cases.at(worst.caseIndex);
  Json out = {{"case", places.place(worst.caseIndex)},
              {"destination", places.name(c.key.destination)},
              {"order", orderName(c.key.order)},
              {"colour", colourJson(c.key.colour)},
              {"alpha", c.key.alpha}};
  if (withPoint) out["backdrop"] = c.points.at(worst.point).backdropName;
  return out;
}

Json ordersSummaryJson(const SweepReport& report, const CasePlaces& places,
                       const std::vector<OrderSummary>& orders) {
  Json out = Json::array();
  for (const OrderSummary& o : orders) {
    Json alphas = Json::array();
    for (const AlphaRange& r : o.differingAlphas) {
      alphas.push_back({r.first, r.last});
    }
    const bool reference = o.order == kReferenceOrder;
    out.push_back({{"order", orderName(o.order)},
                   {"cases_differing_from_rgba", reference ? Json() : Json(o.differingCases)},
                   {"largest_difference", reference ? Json() : Json(o.largestDifference)},
                   {"differing_alphas", reference ? Json() : alphas},
                   {"largest_ideal_deviation", std::abs(o.overall.error)},
                   {"worst_case", caseReferenceJson(report, places, o.overall, true)},
                   {"largest_blending_error", std::abs(o.blending.error)},
                   {"worst_blending_case", caseReferenceJson(report, places, o.blending, true)}});
  }
  return out;
}

}  // namespace

Json toJson(const TwinReport& report) {
  Json pairs = Json::array();
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& p = report.pairs[i];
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
    Json pair = caseKeyJson(kTwinSpace, i, kNoDestinations);
    pair["rgba_cell"] = {p.rgba.x, p.rgba.y};
    pair["abgr_cell"] = {p.abgr.x, p.abgr.y};
    pair["composited_at"] = {p.compositeX, p.compositeY};
    pair["cell_surfaces"] = differenceJson(p.cellSurfaces, ChannelOrder::ABGR);
    pair["composites"] = differenceJson(p.composites, ChannelOrder::ABGR);
    pair[std::string(keys::kIdeal)] = ideal;
    pair["identical"] = p.identical();
    pair[std::string(keys::kChecksums)] = {
        {std::string(keys::kRgba), checksumsJson(p.rgbaChecksums)},
        {std::string(keys::kAbgr), checksumsJson(p.abgrChecksums)}};
    pairs.push_back(std::move(pair));
  }
  return {{"schema", kReportSchema},
          {"report", std::string(kTwinSpace.name)},
          {"sdl", sdlJson(report.libraries)},
          {"sdl_gfx", sdlGfxJson(report.libraries)},
          {"run", runJson(report.libraries)},
          {"pairs", pairs},
          {"summary",
           {{"pairs", report.pairs.size()},
            {"identical_pairs", report.identicalPairs()},
            {"largest_difference", report.largestDifference()},
            {"largest_ideal_deviation", report.largestIdealDeviation()}}}};
}

namespace {

// Everything of the sweep's document but its cases, which jsonText writes
// in the place of its empty "cases".
Json sweepDocumentWithoutCases(const SweepReport& report) {
  const SweepSummary summary = summarize(report);
  const CasePlaces places(report);
  Json orders = Json::array();
  for (const ChannelOrderInfo& order : kChannelOrders) {
    orders.push_back({{"order", order.name}, {"masks", masksJson(order.masks)}});
  }
  Json destinations = Json::array();
  for (const DestinationRecord& d : report.destinations) {
    destinations.push_back(destinationJson(d));
  }
  Json perDestination = Json::array();
  for (const DestinationSummary& d : summary.destinations) {
    Json alpha = nullptr;
    if (d.hasAlpha) {
      alpha = {{"kept", d.casesChangingAlpha == 0},
               {"cases_changing_it", d.casesChangingAlpha},
               {"first_change",
                d.firstAlphaChange
                    ? caseReferenceJson(report, places, Worst{0, *d.firstAlphaChange, 0}, false)
                    : Json()}};
    }
    perDestination.push_back(
        {{"destination", places.name(d.destination)},
         {"source", std::string(sourceName(kDestinations[d.destination].source))},
         {"cases_differing_from_rgba", d.differingCases},
         {"largest_difference", d.largestDifference},
         {"largest_drawing_error", std::abs(d.drawing.error)},
         {"largest_blending_error", std::abs(d.blending.error)},
         {"worst_blending_case", caseReferenceJson(report, places, d.blending, true)},
         {"largest_ideal_deviation", std::abs(d.overall.error)},
         {"destination_alpha", alpha},
         {"orders", ordersSummaryJson(report, places, d.orders)}});
  }
  const bool any = !summary.destinations.empty();
  return {{"schema", kReportSchema},
          {"report", std::string(kSweepSpace.name)},
          {"sdl", sdlJson(report.libraries)},
          {"sdl_gfx", sdlGfxJson(report.libraries)},
          {"run", runJson(report.libraries)},
          {"orders", orders},
          {"destinations", destinations},
          {"cases", Json::array()},
          {"summary",
           {{"cases", places.listed()},
            {"cases_per_order", kCasesPerOrder},
            {"cases_differing_from_rgba", summary.differingCases},
            {"largest_difference", summary.largestDifference},
            {"largest_ideal_deviation", std::abs(summary.overall.error)},
            {"largest_drawing_error", std::abs(summary.drawing.error)},
            {"largest_blending_error", std::abs(summary.blending.error)},
            {"cases_changing_destination_alpha", summary.casesChangingAlpha},
            {"unusable_screens", summary.unusableScreens},
            {"orders", any ? ordersSummaryJson(report, places, summary.orders) : Json::array()},
            {"destinations", perDestination}}}};
}

}  // namespace

std::string jsonText(const TwinReport& report) {
  return toJson(report).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string jsonText(const SweepReport& report) {
  const CasePlaces places(report);
  return documentText(sweepDocumentWithoutCases(report), "cases", [&](fmt::memory_buffer& out) {
    bool first = true;
    for (const DestinationRecord& d : report.destinations) {
      if (!d.measured()) continue;
      for (std::size_t i = firstCaseOf(d.index); i < endOfCasesOf(d.index); ++i) {
        out.append(std::string_view(first ? "[\n    " : ",\n    "));
        appendCase(out, report.cases[i], places);
        first = false;
      }
    }
    out.append(std::string_view(first ? "[]" : "\n  ]"));
  });
}

}  // namespace blendgrid
