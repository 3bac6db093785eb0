/*
 * Turns a twin report or a sweep report into its JSON document. The twin report is built whole as
 * an ordered JSON value and dumped. The sweep is built as a value whose "cases" and "family_cases"
 * are empty, while the lines of those two lists are written straight to text and handed over to be
 * set in their places. The string and the pieces forms of the sweep share that skeleton, the order
 * of visiting and the separators, so a change to one of these reaches both. A summary points to
 * cases by their place in the written list, which CasePlaces works out.
 */
#include "runs/report_json.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "runs/family_json.h"
#include "runs/json_document.h"

namespace blendgrid {
namespace {

using Json = nlohmann::ordered_json;

// A braced list of numbers becomes a JSON array: nlohmann makes an object only of a list whose
// every element is a pair that begins with a string.
Json rgbJson(const Rgba& c) { return {c.r, c.g, c.b}; }
Json rgbaJson(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }
Json deviationJson(const Rgba& produced, const Rgba& ideal) {
  // The ideal goes first, as in appendPoint, so that deviations carry the same sign in both
  // documents. The fourth difference, alpha, is left out.
  const auto d = channelDifferences(ideal, produced);
  return {d[0], d[1], d[2]};
}

// Padded to eight digits without a prefix: 0x1a2b is written as "00001a2b".
std::string checksumText(Uint32 crc) { return fmt::format("{:08x}", crc); }

Json checksumsJson(const Checksums& c) {
  return {{"cell", checksumText(c.cell)},
          {"stored", checksumText(c.stored)},
          {"read_back", checksumText(c.readBack)}};
}

std::string lowercase(std::string text) {
  // std::tolower is undefined for a negative value other than EOF, which a plain char may hold,
  // hence the cast to unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A comparison of two surfaces; the first differing pixel gives each value
// under the name of its surface's order, "rgba" first.
Json differenceJson(const SurfaceDifference& d, ChannelOrder second) {
  // Stays null when no pixel differs, so the key is present either way.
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

// The width of ten counts the "0x", so eight digits follow it: 0xff is written as "0x000000ff".
std::string maskText(Uint32 mask) { return fmt::format("{:#010x}", mask); }

Json masksJson(const ChannelMasks& m) {
  return {{"r", maskText(m.r)}, {"g", maskText(m.g)}, {"b", maskText(m.b)}, {"a", maskText(m.a)}};
}

Json destinationJson(const DestinationRecord& d) {
  // What SDL gave, null where it gave nothing.
  const bool given = d.status != DestinationStatus::Refused;
  // The argument is converted before the lambda looks at given, so the fields are read for a
  // refused destination too and then dropped for null.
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
  // Measured destinations are numbered in the report's order and the others skipped. With N cases
  // per destination and only destinations 0 and 2 measured, the cases of destination 2 begin at
  // place N, though their indices begin at 2N.
  explicit CasePlaces(const SweepReport& report) : report_(report) {
    for (const DestinationRecord& d : report.destinations) {
      if (d.measured()) first_[d.index] = listed_++ * kCasesPerDestination;
    }
  }
  const std::string& name(std::size_t destination) const {
    return report_.record(destination).name;
  }
  // Swaps the destination's offset in the report for its offset in the list and keeps the position
  // within the destination. Ask only for cases of measured destinations: the others keep an offset
  // of 0, which is not a place of theirs.
  std::size_t place(std::size_t index) const {
    return first_.at(index / kCasesPerDestination) + index % kCasesPerDestination;
  }
  std::size_t listed() const { return listed_ * kCasesPerDestination; }

 private:
  // Held by reference, and name() returns a reference reached through it, so the report must
  // outlive this object.
  const SweepReport& report_;
  std::array<std::size_t, kDestinationCount> first_{};
  std::size_t listed_ = 0;
};

// A case's line is written straight to text (json_document.h). Every
// string in it is a name of this program's, with nothing to escape.
void appendDifferences(std::string& out, const std::array<int, 4>& d, std::size_t channels) {
  // Three channels leave alpha out, four keep it.
  appendList(out, d.data(), channels);
}

// The name of an order as the key of its pixel in a first difference.
const std::string& lowercaseOrderName(ChannelOrder order) {
  // Built once, on the first call. The initialization of a local static is guarded by the
  // language, which matters as the sweep's workers may write lines at the same time.
  static const std::array<std::string, kChannelOrders.size()> kNames = [] {
    std::array<std::string, kChannelOrders.size()> names;
    for (const ChannelOrderInfo& o : kChannelOrders) {
      // Placed by the value of the enum, not by the position in the table, to match the lookup
      // below. Each value must therefore be less than the size of kChannelOrders.
      names[static_cast<std::size_t>(o.order)] = lowercase(o.name);
    }
    return names;
  }();
  return kNames[static_cast<std::size_t>(order)];
}

// One value is measured against two references: deviation is taken from ideal, blending_error from
// blendingIdeal. The commas and quotes are part of the literals, so a key added or moved must
// bring its own.
void appendPoint(std::string& out, const PointCheck& p) {
  out += R"({"backdrop":")";
  out += p.backdropName;
  out += R"(","x":)";
  appendNumber(out, p.x);
  out += R"(,"y":)";
  appendNumber(out, p.y);
  out += R"(,"ideal":)";
  appendRgb(out, p.ideal);
  out += R"(,"value":)";
  appendRgb(out, p.value);
  out += R"(,"deviation":)";
  appendDifferences(out, channelDifferences(p.ideal, p.value), 3);
  out += R"(,"blending_ideal":)";
  appendRgb(out, p.blendingIdeal);
  out += R"(,"blending_error":)";
  appendDifferences(out, channelDifferences(p.blendingIdeal, p.value), 3);
  out += '}';
}

// Tells three outcomes apart: null where there was no comparison, an object with a null
// first_difference where no differing pixel is recorded, and the full object otherwise. The second
// pixel's key is the name of the case's own order.
void appendVersusRgba(std::string& out, const std::optional<SurfaceDifference>& versus,
                      ChannelOrder order) {
  if (!versus) {
    out += "null";
    return;
  }
  out += R"({"differing_pixels":)";
  appendNumber(out, versus->differingPixels);
  out += R"(,"max_channel_difference":)";
  appendNumber(out, versus->maxChannelDifference);
  out += R"(,"first_difference":)";
  if (!versus->firstDifference) {
    // This early return has to close the outer object itself. The last line of the function closes
    // two, the pixel's and the outer one.
    out += "null}";
    return;
  }
  const PixelPair& f = *versus->firstDifference;
  out += R"({"x":)";
  appendNumber(out, f.x);
  out += R"(,"y":)";
  appendNumber(out, f.y);
  out += R"(,"rgba":)";
  appendRgba(out, f.first);
  out += R"(,")";
  out += lowercaseOrderName(order);
  out += R"(":)";
  appendRgba(out, f.second);
  out += "}}";
}

// Nested as in appendVersusRgba: null without a record of alpha, and a null first_change where the
// record holds no changed pixel.
void appendDestinationAlpha(std::string& out, const std::optional<AlphaChange>& alpha) {
  if (!alpha) {
    out += "null";
    return;
  }
  out += R"({"kept":)";
  out += alpha->kept() ? "true" : "false";
  out += R"(,"changed_pixels":)";
  appendNumber(out, alpha->changedPixels);
  out += R"(,"first_change":)";
  if (!alpha->first) {
    out += "null}";
    return;
  }
  out += R"({"x":)";
  appendNumber(out, alpha->first->x);
  out += R"(,"y":)";
  appendNumber(out, alpha->first->y);
  out += R"(,"before":)";
  appendNumber(out, alpha->first->before);
  out += R"(,"after":)";
  appendNumber(out, alpha->first->after);
  out += "}}";
}

// A case that a summary points to, by its place in the list and its key.
Json caseReferenceJson(const SweepReport& report, const CasePlaces& places, const Worst& worst,
                       bool withPoint) {
  // worst.caseIndex is an index into the report, while the "case" written below is the place in
  // the document's list. The two part as soon as an earlier destination was not measured.
  const SweepCase& c = report.cases.at(worst.caseIndex);
  Json out = {{"case", places.place(worst.caseIndex)},
              {"destination", places.name(c.key.destination)},
              {"order", orderName(c.key.order)},
              {"colour", colourJson(c.key.colour)},
              {"alpha", c.key.alpha}};
  // worst.point is read only here, so a caller without a meaningful point passes false and any
  // number for it.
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
    // The other orders are compared with the reference order. It has no comparison of its own, so
    // its three fields are null rather than 0, which would read as a measured result.
    const bool reference = o.order == kReferenceOrder;
    // The errors are signed in the summary and written here as magnitudes; the direction can still
    // be read from the case referred to.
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
    // The pair's key is derived from its position alone, so report.pairs must stand in the order
    // of kTwinSpace. digestOf in run_comparison.cpp takes the position for the index as well.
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
Json sweepDocumentWithoutCases(const SweepReport& report, const SweepSummary& summary) {
  // Counts the measured destinations once; each reference below and the summary's number of cases
  // come from this same numbering.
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
    // Null says that the destination has no alpha, which differs from an object whose "kept" is
    // true.
    Json alpha = nullptr;
    if (d.hasAlpha) {
      // kept is derived from the count, so the two cannot disagree. The Worst made for
      // first_change carries only a case index, its error and point being fillers, hence the false
      // for withPoint.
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
  // With no destination summarized there is no worst case to refer to. The conditional below
  // evaluates only the arm it takes, so ordersSummaryJson and its lookups of cases do not run
  // then.
  const bool any = !summary.destinations.empty();
  // The keys are written in the order given here. The two empty arrays hold the positions of the
  // lists that are written as text, so their names must match those passed with the lines.
  return {{"schema", kReportSchema},
          {"report", std::string(kSweepSpace.name)},
          {"sdl", sdlJson(report.libraries)},
          {"sdl_gfx", sdlGfxJson(report.libraries)},
          {"run", runJson(report.libraries)},
          {"orders", orders},
          {"destinations", destinations},
          {"cases", Json::array()},
          {"families", familiesJson(report)},
          {"family_cases", Json::array()},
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

// Calls visit for each case that the sweep's document lists, in its order:
// the measured destinations' cases, each destination's in the order of
// their indices.
void forEachListedCase(
    const SweepReport& report,
    const std::function<void(std::size_t index, const DestinationRecord&)>& visit) {
  // This order and this skipping must stay those of the CasePlaces constructor, or the "case"
  // numbers in the summary would point to other lines.
  for (const DestinationRecord& d : report.destinations) {
    if (!d.measured()) continue;
    for (std::size_t i = firstCaseOf(d.index); i < endOfCasesOf(d.index); ++i) visit(i, d);
  }
}

// The families' cases, one line of a destination, conversion, family,
// source and colour each.
WrittenLists familyLists(const SweepReport& report) {
  std::string lines;
  appendFamilyLines(lines, report);
  WrittenLists lists;
  // The name is the key of the empty array in sweepDocumentWithoutCases that these lines replace.
  lists.emplace("family_cases", std::move(lines));
  return lists;
}

}  // namespace

void appendCaseLine(std::string& out, const SweepCase& c, const std::string& destinationName) {
  out += '{';
  // The key is spelled from the case's index. The lambda ignores the row it is given, since a line
  // has one destination and the caller has already named it.
  appendCaseKey(out, kSweepSpace, caseIndex(c.key),
                [&destinationName](std::size_t) -> const std::string& { return destinationName; });
  out += R"(,"cell":)";
  appendRgba(out, c.cellPixel);
  out += R"(,"drawing_error":)";
  // All four channels are written, as the cell's pixel above has its alpha too.
  appendDifferences(out, drawingErrors(c), 4);
  out += R"(,"points":[)";
  for (std::size_t i = 0; i < c.points.size(); ++i) {
    if (i != 0) out += ',';
    appendPoint(out, c.points[i]);
  }
  out += R"(],"versus_rgba":)";
  appendVersusRgba(out, c.versusRgba, c.key.order);
  out += R"(,"destination_alpha":)";
  appendDestinationAlpha(out, c.destinationAlpha);
  out += R"(,"checksums":{"cell":)";
  appendChecksum(out, c.checksums.cell);
  out += R"(,"stored":)";
  appendChecksum(out, c.checksums.stored);
  out += R"(,"read_back":)";
  appendChecksum(out, c.checksums.readBack);
  out += "}}";
}

std::string jsonText(const TwinReport& report) {
  // Indents by two spaces and keeps non-ASCII text as it is. The replace handler puts U+FFFD for
  // invalid UTF-8, where the default handler would throw.
  return toJson(report).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string jsonText(const SweepReport& report) {
  return documentText(
      sweepDocumentWithoutCases(report, summarize(report)), "cases",
      [&report](std::string& out) {
        // Tells lineStart whether a line came before, and listEnd whether there was any line: it
        // is still true at the end when no destination was measured.
        bool first = true;
        forEachListedCase(report, [&](std::size_t index, const DestinationRecord& d) {
          out += lineStart(first);
          appendCaseLine(out, report.cases[index], d.name);
          first = false;
        });
        out += listEnd(first);
      },
      familyLists(report));
}

TextPieces jsonTextInPieces(const SweepReport& report, const SweepSummary& summary,
                            CaseTexts lines) {
  // The pieces hold views into these lines, so the lines move to shared storage that the pieces
  // keep a share in. Without that share the views would dangle once this function returns.
  const auto kept = std::make_shared<const CaseTexts>(std::move(lines));
  return documentPieces(
      sweepDocumentWithoutCases(report, summary), "cases",
      [&](TextPieces& pieces) {
        pieces.keep(kept);
        bool first = true;
        forEachListedCase(report, [&](std::size_t index, const DestinationRecord&) {
          pieces.addView(lineStart(first));
          // The texts are looked up by the case's index in the report, not by its place in the
          // list, so lines must be indexed as report.cases is.
          pieces.addView(kept->at(index));
          first = false;
        });
        pieces.addView(listEnd(first));
      },
      familyLists(report));
}

}  // namespace blendgrid
