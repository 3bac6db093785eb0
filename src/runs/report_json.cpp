/*
 * Turns a twin report and a sweep report into their JSON documents. The twin report becomes one
 * ordered JSON value that is then dumped; of the sweep, the head, the destinations and the summary
 * are built that way, while its cases are appended as text and put where the value has an empty
 * list. Both ways take their keys from the same field names, so a change to the shape of a shared
 * part, such as a first difference, has to be made in both. The summary points to cases by their
 * place in the list, so the numbering of places and the walk that writes the lines must pass over
 * the same destinations in the same order.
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

// The braces hold plain numbers, so the value becomes a JSON array such as [255,0,16]; alpha is
// dropped here and kept by rgbaJson.
Json rgbJson(const Rgba& c) { return {c.r, c.g, c.b}; }
Json rgbaJson(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }
// The ideal goes first into channelDifferences, as it does in appendPoint, so that a deviation has
// the same sign in the twin report as in the sweep. The alpha difference is left out.
Json deviationJson(const Rgba& produced, const Rgba& ideal) {
  const auto d = channelDifferences(ideal, produced);
  return {d[0], d[1], d[2]};
}

// Padded with zeros to eight hexadecimal digits, so that checksums have one width: 0x1a2b gives
// "00001a2b".
std::string checksumText(Uint32 crc) { return fmt::format("{:08x}", crc); }

Json checksumsJson(const Checksums& c) {
  return {{fields::kCellChecksum.name, checksumText(c.cell)},
          {fields::kStored.name, checksumText(c.stored)},
          {fields::kReadBack.name, checksumText(c.readBack)}};
}

std::string lowercase(std::string text) {
  // std::tolower is undefined for a negative argument other than EOF, and a plain char may be
  // negative, hence the cast to unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The name of an order as the key of its pixel in a first difference.
const std::string& lowercaseOrderName(ChannelOrder order) {
  // Built once, on the first call, and then kept for the life of the program, which is why a
  // reference to a name can be returned. The slots are filled by the value of the enumerator and
  // not by the position in kChannelOrders, so the enumerators' values must stay below the size of
  // that table.
  static const std::array<std::string, kChannelOrders.size()> kNames = [] {
    std::array<std::string, kChannelOrders.size()> names;
    for (const ChannelOrderInfo& o : kChannelOrders) {
      names[static_cast<std::size_t>(o.order)] = lowercase(o.name);
    }
    return names;
  }();
  return kNames[static_cast<std::size_t>(order)];
}

// A comparison of two surfaces; the first differing pixel gives each value
// under the name of its surface's order, the reference's first.
Json differenceJson(const SurfaceDifference& d, ChannelOrder second) {
  // Stays null where the comparison holds no first difference. The two pixels are keyed by the
  // names of their orders, so second must not be the reference order, or both would fall under one
  // key. appendVersusRgba writes the same shape as text.
  Json first = nullptr;
  if (d.firstDifference) {
    const PixelPair& p = *d.firstDifference;
    first = {{fields::kX.name, p.x},
             {fields::kY.name, p.y},
             {lowercaseOrderName(kReferenceOrder), rgbaJson(p.first)},
             {lowercaseOrderName(second), rgbaJson(p.second)}};
  }
  return {{fields::kDifferingPixels.name, d.differingPixels},
          {fields::kMaxChannelDifference.name, d.maxChannelDifference},
          {fields::kFirstDifference.name, first}};
}

Json producedJson(const Rgba& produced, const Rgba& ideal) {
  return {{fields::kValue.name, rgbJson(produced)},
          {fields::kDeviation.name, deviationJson(produced, ideal)}};
}

// The width of 10 counts the "0x" too, which leaves eight digits: 0xff00 gives "0x0000ff00".
std::string maskText(Uint32 mask) { return fmt::format("{:#010x}", mask); }

Json masksJson(const ChannelMasks& m) {
  return {{fields::kRedMask.name, maskText(m.r)},
          {fields::kGreenMask.name, maskText(m.g)},
          {fields::kBlueMask.name, maskText(m.b)},
          {fields::kAlphaMask.name, maskText(m.a)}};
}

Json destinationJson(const DestinationRecord& d) {
  // What SDL gave, null where it gave nothing.
  const bool given = d.status != DestinationStatus::Refused;
  // The value is converted to JSON before the lambda decides, so masksJson and the others run for
  // a refused destination as well; their results are then dropped for null. The name, the source,
  // the requested depth, the status and the reason do not pass through here and are written for a
  // refused destination too.
  const auto givenOrNull = [given](const Json& value) { return given ? value : Json(); };
  return {{fields::kName.name, d.name},
          {fields::kSource.name, std::string(sourceName(d.row().source))},
          {fields::kRequestedBitsPerPixel.name, d.row().bitsPerPixel},
          {fields::kBitsPerPixel.name, givenOrNull(d.bitsPerPixel)},
          {fields::kBytesPerPixel.name, givenOrNull(d.bytesPerPixel)},
          {fields::kMasks.name, givenOrNull(masksJson(d.masks))},
          {fields::kPitch.name, givenOrNull(d.pitch)},
          {fields::kPaletteColoursGiven.name, givenOrNull(d.palette.size())},
          {fields::kStatus.name, std::string(statusName(d.status))},
          {fields::kReason.name, textOrNull(d.reason)}};
}

// The names of the sweep's destinations by their rows, and where each case
// stands in the document's list, which holds the measured destinations'
// cases alone.
class CasePlaces {
 public:
  // Gives each measured destination the place of its first case, counting only the measured ones.
  // With destinations 0 and 2 measured, 1 not, and N cases each, first_[0] is 0 and first_[2] is
  // N. The entry of an unmeasured destination keeps its 0, which looks like a real place, so
  // place() is meant only for cases of measured destinations.
  explicit CasePlaces(const SweepReport& report) : report_(report) {
    for (const DestinationRecord& d : report.destinations) {
      if (d.measured()) first_[d.index] = listed_++ * kCasesPerDestination;
    }
  }
  const std::string& name(std::size_t destination) const {
    return report_.record(destination).name;
  }
  // The cases of a destination are taken to lie in one block of kCasesPerDestination indices, the
  // blocks in the order of the rows. Following the example above, case 2N + 5 belongs to row 2, so
  // its place is N + 5. An index past the last row makes at() throw.
  std::size_t place(std::size_t index) const {
    return first_.at(index / kCasesPerDestination) + index % kCasesPerDestination;
  }
  std::size_t listed() const { return listed_ * kCasesPerDestination; }

 private:
  // Held by reference: the report must outlive this object and the names it hands out.
  const SweepReport& report_;
  std::array<std::size_t, kDestinationCount> first_{};
  std::size_t listed_ = 0;
};

// A case's line is written straight to text (json_document.h). Every
// string in it is a name of this program's, with nothing to escape.
void appendDifferences(std::string& out, const std::array<int, 4>& d, std::size_t channels) {
  // Writes the first channels of the four differences: 3 leaves alpha out, as for a point, and 4
  // keeps it, as for the drawing error. More than 4 would read past the array.
  appendList(out, d.data(), channels);
}

void appendPoint(std::string& out, const PointCheck& p) {
  out += '{';
  // The last argument, true, marks the first key after an opening brace, which takes no comma
  // before it. Whoever puts another key in front must move the flag along with it.
  appendKey(out, fields::kBackdrop.name, true);
  out += '"';
  out += p.backdropName;
  out += '"';
  appendKey(out, fields::kX.name);
  appendNumber(out, p.x);
  appendKey(out, fields::kY.name);
  appendNumber(out, p.y);
  appendKey(out, fields::kIdeal.name);
  appendRgb(out, p.ideal);
  appendKey(out, fields::kValue.name);
  appendRgb(out, p.value);
  appendKey(out, fields::kDeviation.name);
  appendDifferences(out, channelDifferences(p.ideal, p.value), 3);
  appendKey(out, fields::kBlendingIdeal.name);
  appendRgb(out, p.blendingIdeal);
  appendKey(out, fields::kBlendingError.name);
  appendDifferences(out, channelDifferences(p.blendingIdeal, p.value), 3);
  out += '}';
}

void appendVersusRgba(std::string& out, const std::optional<SurfaceDifference>& versus,
                      ChannelOrder order) {
  // No comparison is written as null, which is distinct from a comparison that found no differing
  // pixel: that one is an object whose first difference is null.
  if (!versus) {
    out += "null";
    return;
  }
  out += '{';
  appendKey(out, fields::kDifferingPixels.name, true);
  appendNumber(out, versus->differingPixels);
  appendKey(out, fields::kMaxChannelDifference.name);
  appendNumber(out, versus->maxChannelDifference);
  appendKey(out, fields::kFirstDifference.name);
  if (!versus->firstDifference) {
    // Closes the outer object alone, since the inner one was not opened; the full path below
    // closes both with "}}".
    out += "null}";
    return;
  }
  const PixelPair& f = *versus->firstDifference;
  out += '{';
  appendKey(out, fields::kX.name, true);
  appendNumber(out, f.x);
  appendKey(out, fields::kY.name);
  appendNumber(out, f.y);
  appendKey(out, lowercaseOrderName(kReferenceOrder));
  appendRgba(out, f.first);
  appendKey(out, lowercaseOrderName(order));
  appendRgba(out, f.second);
  out += "}}";
}

// Null where there is no alpha change record at all. A record without a first change still gives
// its kept flag and its count, with null for the change, and closes one brace instead of two.
void appendDestinationAlpha(std::string& out, const std::optional<AlphaChange>& alpha) {
  if (!alpha) {
    out += "null";
    return;
  }
  out += '{';
  appendKey(out, fields::kKept.name, true);
  out += alpha->kept() ? "true" : "false";
  appendKey(out, fields::kChangedPixels.name);
  appendNumber(out, alpha->changedPixels);
  appendKey(out, fields::kFirstChange.name);
  if (!alpha->first) {
    out += "null}";
    return;
  }
  out += '{';
  appendKey(out, fields::kX.name, true);
  appendNumber(out, alpha->first->x);
  appendKey(out, fields::kY.name);
  appendNumber(out, alpha->first->y);
  appendKey(out, fields::kBefore.name);
  appendNumber(out, alpha->first->before);
  appendKey(out, fields::kAfter.name);
  appendNumber(out, alpha->first->after);
  out += "}}";
}

// A case that a summary points to, by its place in the list and its key.
Json caseReferenceJson(const SweepReport& report, const CasePlaces& places, const Worst& worst,
                       bool withPoint) {
  // The index is one into report.cases, which holds the cases by index and not by place in the
  // document; places.place() converts it for the reader. An index out of range throws.
  const SweepCase& c = report.cases.at(worst.caseIndex);
  Json out = {{fields::kCase.name, places.place(worst.caseIndex)}};
  // The lambda names its return type so that it passes on a reference to the record's name;
  // without it, the name would be copied and returned by value.
  const Json key =
      caseKeyJson(kSweepSpace, worst.caseIndex,
                  [&](std::size_t row) -> const std::string& { return places.name(row); });
  // The key's parts are added one by one after the place, in their own order, so that they stand
  // beside it and not in a nested object.
  for (const auto& [name, value] : key.items()) out[name] = value;
  // worst.point is read only when withPoint is set, so a caller that has no point may pass any
  // number for it.
  if (withPoint) out[std::string(fields::kBackdrop.name)] = c.points.at(worst.point).backdropName;
  return out;
}

Json ordersSummaryJson(const SweepReport& report, const CasePlaces& places,
                       const std::vector<OrderSummary>& orders) {
  Json out = Json::array();
  for (const OrderSummary& o : orders) {
    Json alphas = Json::array();
    for (const AlphaRange& r : o.differingAlphas) {
      // Each range goes in as one array of two numbers: a range from 3 to 7 becomes [3,7].
      alphas.push_back({r.first, r.last});
    }
    // The reference order is not compared with itself, so its three comparison fields are null and
    // not 0; its deviations from the ideal and its blending errors are real and are given. The
    // errors are signed in the summary, and the document takes their size alone.
    const bool reference = o.order == kReferenceOrder;
    out.push_back(
        {{keyOf(SweepAxis::Order), orderName(o.order)},
         {fields::kCasesDifferingFromRgba.name, reference ? Json() : Json(o.differingCases)},
         {fields::kLargestDifference.name, reference ? Json() : Json(o.largestDifference)},
         {fields::kDifferingAlphas.name, reference ? Json() : alphas},
         {fields::kLargestIdealDeviation.name, std::abs(o.overall.error)},
         {fields::kWorstCase.name, caseReferenceJson(report, places, o.overall, true)},
         {fields::kLargestBlendingError.name, std::abs(o.blending.error)},
         {fields::kWorstBlendingCase.name, caseReferenceJson(report, places, o.blending, true)}});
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
      ideal.push_back({{fields::kBackdrop.name, c.backdropName},
                       {fields::kX.name, c.x},
                       {fields::kY.name, c.y},
                       {fields::kBackdropValue.name, rgbJson(c.backdrop)},
                       {fields::kIdeal.name, rgbJson(c.ideal)},
                       {fields::kRgba.name, producedJson(c.rgba, c.ideal)},
                       {fields::kAbgr.name, producedJson(c.abgr, c.ideal)}});
    }
    // The key is worked out from the position i alone, so report.pairs must be in the order of the
    // indices of kTwinSpace; a pair left out or moved would give those after it the wrong keys.
    Json pair = caseKeyJson(kTwinSpace, i, kNoDestinations);
    // Adds the key if it is not there yet, so the order of the calls below is the order of the
    // fields in the document. The reference is assigned to at once and not kept, because adding
    // another key to an ordered_json can move the earlier ones.
    const auto at = [&pair](std::string_view name) -> Json& { return pair[std::string(name)]; };
    at(fields::kRgbaCell.name) = {p.rgba.x, p.rgba.y};
    at(fields::kAbgrCell.name) = {p.abgr.x, p.abgr.y};
    at(fields::kCompositedAt.name) = {p.compositeX, p.compositeY};
    at(fields::kCellSurfaces.name) = differenceJson(p.cellSurfaces, ChannelOrder::ABGR);
    at(fields::kComposites.name) = differenceJson(p.composites, ChannelOrder::ABGR);
    at(fields::kPairPoints.name) = ideal;
    at(fields::kIdentical.name) = p.identical();
    at(fields::kChecksums.name) = {{fields::kRgba.name, checksumsJson(p.rgbaChecksums)},
                                   {fields::kAbgr.name, checksumsJson(p.abgrChecksums)}};
    pairs.push_back(std::move(pair));
  }
  return {{fields::kSchema.name, kReportSchema},
          {fields::kReport.name, std::string(kTwinSpace.name)},
          {fields::kSdl.name, sdlJson(report.libraries)},
          {fields::kSdlGfx.name, sdlGfxJson(report.libraries)},
          {fields::kRun.name, runJson(report.libraries)},
          {kTwinSpace.listKey, pairs},
          {fields::kSummary.name,
           {{fields::kPairs.name, report.pairs.size()},
            {fields::kIdenticalPairs.name, report.identicalPairs()},
            {fields::kLargestDifference.name, report.largestDifference()},
            {fields::kLargestIdealDeviation.name, report.largestIdealDeviation()}}}};
}

namespace {

// Everything of the sweep's document but its cases, which jsonText writes
// in the place of its empty "cases".
Json sweepDocumentWithoutCases(const SweepReport& report, const SweepSummary& summary) {
  const CasePlaces places(report);
  Json orders = Json::array();
  for (const ChannelOrderInfo& order : kChannelOrders) {
    orders.push_back(
        {{keyOf(SweepAxis::Order), order.name}, {fields::kMasks.name, masksJson(order.masks)}});
  }
  Json destinations = Json::array();
  for (const DestinationRecord& d : report.destinations) {
    destinations.push_back(destinationJson(d));
  }
  Json perDestination = Json::array();
  for (const DestinationSummary& d : summary.destinations) {
    // Stays null for a destination without alpha, so that it is not read as one whose alpha was
    // kept.
    Json alpha = nullptr;
    // The first change is passed as a Worst for the sake of its case index alone: the error and
    // the point are filled with 0 and not used, since withPoint is false.
    if (d.hasAlpha) {
      alpha = {{fields::kKept.name, d.casesChangingAlpha == 0},
               {fields::kCasesChangingIt.name, d.casesChangingAlpha},
               {fields::kFirstChange.name,
                d.firstAlphaChange
                    ? caseReferenceJson(report, places, Worst{0, *d.firstAlphaChange, 0}, false)
                    : Json()}};
    }
    perDestination.push_back(
        {{fields::kDestination.name, places.name(d.destination)},
         {fields::kSource.name, std::string(sourceName(kDestinations[d.destination].source))},
         {fields::kCasesDifferingFromRgba.name, d.differingCases},
         {fields::kLargestDifference.name, d.largestDifference},
         {fields::kLargestDrawingError.name, std::abs(d.drawing.error)},
         {fields::kLargestBlendingError.name, std::abs(d.blending.error)},
         {fields::kWorstBlendingCase.name, caseReferenceJson(report, places, d.blending, true)},
         {fields::kLargestIdealDeviation.name, std::abs(d.overall.error)},
         {fields::kDestinationAlpha.name, alpha},
         {fields::kOrders.name, ordersSummaryJson(report, places, d.orders)}});
  }
  // Each row of ordersSummaryJson looks up its worst cases. With no destination summarised there
  // is no case for them to point to, so the list is left empty and the function is not called.
  const bool any = !summary.destinations.empty();
  // The order of the entries is the order in the document. The two empty arrays, of the sweep's
  // cases and of the families' cases, keep the place and the key at which the written lines go in;
  // their keys must match those given to documentText and documentPieces.
  return {{fields::kSchema.name, kReportSchema},
          {fields::kReport.name, std::string(kSweepSpace.name)},
          {fields::kSdl.name, sdlJson(report.libraries)},
          {fields::kSdlGfx.name, sdlGfxJson(report.libraries)},
          {fields::kRun.name, runJson(report.libraries)},
          {fields::kOrders.name, orders},
          {fields::kDestinations.name, destinations},
          {kSweepSpace.listKey, Json::array()},
          {fields::kFamilies.name, familiesJson(report)},
          {kFamilyCaseSpace.listKey, Json::array()},
          {fields::kSummary.name,
           {{fields::kCases.name, places.listed()},
            {fields::kCasesPerOrder.name, kCasesPerOrder},
            {fields::kCasesDifferingFromRgba.name, summary.differingCases},
            {fields::kLargestDifference.name, summary.largestDifference},
            {fields::kLargestIdealDeviation.name, std::abs(summary.overall.error)},
            {fields::kLargestDrawingError.name, std::abs(summary.drawing.error)},
            {fields::kLargestBlendingError.name, std::abs(summary.blending.error)},
            {fields::kCasesChangingDestinationAlpha.name, summary.casesChangingAlpha},
            {fields::kUnusableScreens.name, summary.unusableScreens},
            {fields::kOrders.name,
             any ? ordersSummaryJson(report, places, summary.orders) : Json::array()},
            {fields::kDestinations.name, perDestination}}}};
}

// Calls visit for each case that the sweep's document lists, in its order:
// the measured destinations' cases, each destination's in the order of
// their indices.
void forEachListedCase(
    const SweepReport& report,
    const std::function<void(std::size_t index, const DestinationRecord&)>& visit) {
  for (const DestinationRecord& d : report.destinations) {
    // The same test, over the same list, as in the constructor of CasePlaces. If one changed
    // without the other, the places in the summary would point to the wrong lines and its count of
    // cases would be off.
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
  lists.emplace(kFamilyCaseSpace.listKey, std::move(lines));
  return lists;
}

}  // namespace

// Appends one case as a single object, with no separator before or after it; the caller adds
// those. The case's key holds no name for its destination, so the caller gives it, and the lambda
// returns it whatever row it is asked for: it must be the name of this case's own destination.
void appendCaseLine(std::string& out, const SweepCase& c, const std::string& destinationName) {
  out += '{';
  appendCaseKey(out, kSweepSpace, caseIndex(c.key),
                [&destinationName](std::size_t) -> const std::string& { return destinationName; });
  appendKey(out, fields::kCell.name);
  appendRgba(out, c.cellPixel);
  appendKey(out, fields::kDrawingError.name);
  appendDifferences(out, drawingErrors(c), 4);
  appendKey(out, fields::kPoints.name);
  out += '[';
  for (std::size_t i = 0; i < c.points.size(); ++i) {
    if (i != 0) out += ',';
    appendPoint(out, c.points[i]);
  }
  out += ']';
  appendKey(out, fields::kVersusRgba.name);
  appendVersusRgba(out, c.versusRgba, c.key.order);
  appendKey(out, fields::kDestinationAlpha.name);
  appendDestinationAlpha(out, c.destinationAlpha);
  appendKey(out, fields::kChecksums.name);
  out += '{';
  appendKey(out, fields::kCellChecksum.name, true);
  appendChecksum(out, c.checksums.cell);
  appendKey(out, fields::kStored.name);
  appendChecksum(out, c.checksums.stored);
  appendKey(out, fields::kReadBack.name);
  appendChecksum(out, c.checksums.readBack);
  out += "}}";
}

std::string jsonText(const TwinReport& report) {
  // Indents by two spaces and leaves characters outside ASCII as they are. The replace handler
  // puts U+FFFD in place of invalid UTF-8, such as might come in a text from outside, where the
  // default handler would throw and lose the whole report.
  return toJson(report).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string jsonText(const SweepReport& report) {
  return documentText(
      sweepDocumentWithoutCases(report, summarize(report)), std::string(kSweepSpace.listKey),
      [&report](std::string& out) {
        // True until a line has been written. lineStart needs it to tell the first line from the
        // later ones, and listEnd to tell an empty list, as when no destination was measured, from
        // one with lines.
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

// Gives the sweep's document from case lines written beforehand and a summary already made, where
// jsonText makes both itself. The lines are looked up by case index and not by place in the
// document, so lines must have an entry at the index of each case of a measured destination.
TextPieces jsonTextInPieces(const SweepReport& report, const SweepSummary& summary,
                            CaseTexts lines) {
  // Moved into shared storage, so that the texts are not copied, and const, so that nothing
  // changes them while views point into them.
  const auto kept = std::make_shared<const CaseTexts>(std::move(lines));
  return documentPieces(
      sweepDocumentWithoutCases(report, summary), std::string(kSweepSpace.listKey),
      [&](TextPieces& pieces) {
        // The views added below point into these texts. Sharing their ownership with the pieces
        // keeps them alive after this function has returned and its own pointer is gone.
        pieces.keep(kept);
        bool first = true;
        forEachListedCase(report, [&](std::size_t index, const DestinationRecord&) {
          pieces.addView(lineStart(first));
          pieces.addView(kept->at(index));
          first = false;
        });
        pieces.addView(listEnd(first));
      },
      familyLists(report));
}

}  // namespace blendgrid
