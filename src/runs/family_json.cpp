/*
 * Writes a sweep's blit family cases as JSON in two forms: a summary object built as a tree, and
 * compact lines appended straight to a string. For the lines, appendFamilyLines groups
 * neighbouring records that differ only in alpha and hands each group to appendLine, which spreads
 * their values over lists by alpha. followedCase decides which cases can leave out their points
 * because another case's points are the same. The grouping relies on the records lying in rising
 * order of index.
 */
#include "runs/family_json.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "measure/family_summary.h"
#include "runs/json_document.h"
#include "runs/run_format.h"

namespace blendgrid {
namespace {

using Json = nlohmann::ordered_json;
// Names and messages may hold bytes that are not valid UTF-8. With this handler dump writes the
// replacement character for them, where the library's default would throw.
constexpr auto kReplaceBadUtf8 = Json::error_handler_t::replace;

Json colourChannels(Colour colour) {
  const ColourInfo& c = colourInfo(colour);
  // A braced list of plain numbers becomes a JSON array, such as [255,0,0].
  return {c.r, c.g, c.b};
}

// A case of the space, by what an entry of a destination, conversion and
// family does not say already.
Json caseOfEntry(std::size_t index) {
  const FamilyKey key = kFamilySpace.keyAt(index);
  // Since each inner list is a pair that begins with a string, the library makes an object of them
  // and not an array of arrays.
  return {{fields::kSourceFormat.name, sourceRow(key.source).name},
          {fields::kColour.name, colourChannels(key.colour)},
          {fields::kAlpha.name, key.alpha}};
}

// Where nothing was counted there is no first case, and "first" is written as null, so the field
// is there either way.
Json countJson(const CaseCount& count) {
  return {{fields::kCases.name, count.cases},
          {fields::kFirst.name, count.first ? caseOfEntry(*count.first) : Json()}};
}

// The case that a case's composite follows where it holds no points of its
// own: the reference source's, or, for the reference source itself in an
// RLE family, the same blit's without RLE; none for the reference source of
// a family without RLE.
std::optional<std::size_t> followedCase(const FamilyRecord& r) {
  FamilyKey key = r.key();
  const SourceFormat reference = referenceSourceOf(key.family);
  if (key.source != reference) {
    // A case follows the reference only if the two were compared and no pixel differed. One
    // differing pixel is enough for it to need points of its own, even if it lies at none of the
    // sample points.
    if (!r.has(FamilyRecord::kHasReference) || r.versusReference.differing.pixels > 0) return {};
    key.source = reference;
  } else {
    // The same rule for the reference source against its twin without RLE. Following can thus take
    // two steps: another source's case leads to the reference's in the RLE family, and that one to
    // the plain blit's.
    if (!r.has(FamilyRecord::kHasTwin) || r.versusPlainTwin.differing.pixels > 0) return {};
    key.family = familyRow(key.family).withoutRle;
  }
  // The index is worked out from the key alone; whether the report holds that case is for the
  // caller to check.
  return kFamilySpace.indexOf(key);
}

// Leaves the object open, so that a caller can add further fields; whoever calls this must write
// the closing brace.
void appendPixels(std::string& out, const CornerCount& c) {
  out += '{';
  appendKey(out, fields::kPixels.name, true);
  appendNumber(out, c.pixels);
  appendKey(out, fields::kFirstPixel.name);
  out += '[';
  appendNumber(out, c.x);
  out += ',';
  appendNumber(out, c.y);
  out += ']';
}

// A name of this program's, which has nothing to escape, in quotes.
void appendText(std::string& out, std::string_view text) {
  out += '"';
  out += text;
  out += '"';
}

// The pixels that differ, the first of them and the largest difference of
// a channel: their values are the points', where those differ.
void appendDifference(std::string& out, const CornerDifference& d) {
  appendPixels(out, d.differing);
  appendKey(out, fields::kLargest.name);
  appendNumber(out, d.largest);
  out += '}';
}

// The findings of a case, as an entry of its line's "findings", if any.
void appendFindings(std::string& out, const FamilyRecord& r, const RefusalMessages& messages,
                    bool& first) {
  // The count of a comparison is looked at only where its flag says that the comparison was made.
  const bool unlikeReference =
      r.has(FamilyRecord::kHasReference) && r.versusReference.differing.pixels > 0;
  const bool unlikeTwin = r.has(FamilyRecord::kHasTwin) && r.versusPlainTwin.differing.pixels > 0;
  const bool refused = r.has(FamilyRecord::kRefused);
  // A case with nothing found leaves first as it was, so the next entry written still knows
  // whether it needs a comma.
  if (!refused && !unlikeReference && !unlikeTwin && r.keyed.pixels == 0 &&
      r.alphaUnlikePromise.pixels == 0) {
    return;
  }
  out += first ? "" : ",";
  first = false;
  out += '{';
  appendKey(out, fields::kAlpha.name, true);
  appendNumber(out, r.key().alpha);
  if (refused) {
    appendKey(out, fields::kRefused.name);
    out += '{';
    appendKey(out, fields::kRefusalStatus.name, true);
    appendNumber(out, r.status);
    appendKey(out, fields::kMessage.name);
    // Goes through the library, unlike the program's own names, because a message may need
    // escaping.
    out += Json(messages.at(r.message)).dump(-1, ' ', false, kReplaceBadUtf8);
    out += '}';
  }
  if (unlikeReference) {
    appendKey(out, fields::kUnlikeReference.name);
    appendDifference(out, r.versusReference);
  }
  if (unlikeTwin) {
    appendKey(out, fields::kUnlikePlainTwin.name);
    appendDifference(out, r.versusPlainTwin);
  }
  if (r.keyed.pixels > 0) {
    appendKey(out, fields::kKeyedChanged.name);
    appendPixels(out, r.keyed);
    out += '}';
  }
  if (r.alphaUnlikePromise.pixels > 0) {
    appendKey(out, fields::kAlphaUnlikePromise.name);
    appendPixels(out, r.alphaUnlikePromise);
    out += '}';
  }
  out += '}';
}

// The line of the records [begin, end), all of one destination,
// conversion, family, source and colour.
void appendLine(std::string& out, const SweepReport& report, const FamilyRecord* begin,
                const FamilyRecord* end, const std::vector<bool>& present) {
  // The first record's key speaks for the whole line, in which only the alpha varies. The range
  // must hold at least one record.
  const FamilyKey key = begin->key();
  const BlitFamilyRow& family = familyRow(key.family);
  out += '{';
  appendKey(out, fields::kDestination.name, true);
  out += Json(report.record(key.destination).name).dump(-1, ' ', false, kReplaceBadUtf8);
  appendKey(out, fields::kConversion.name);
  appendText(out, kConversionNames[static_cast<std::size_t>(key.conversion)]);
  appendKey(out, fields::kFamily.name);
  appendText(out, family.name);
  appendKey(out, fields::kSourceFormat.name);
  appendText(out, sourceRow(key.source).name);
  appendKey(out, fields::kColour.name);
  const ColourInfo& colour = colourInfo(key.colour);
  appendRgb(out, Rgba{colour.r, colour.g, colour.b, 255});
  appendKey(out, fields::kAlphas.name);
  out += '[';
  appendNumber(out, key.alpha);
  out += ',';
  // For a family with one alpha this is the same record again, which gives [255,255].
  appendNumber(out, (end - 1)->key().alpha);
  out += ']';
  appendKey(out, fields::kSourceChecksums.name);
  out += '[';
  // A source without per-pixel alpha looks the same at every alpha, so the loop stops after the
  // first checksum: 256 records give 256 checksums with per-pixel alpha and one without.
  const bool drawnByAlpha = family.perPixelAlpha;
  for (const FamilyRecord* r = begin; r != end; ++r) {
    if (r != begin) {
      if (!drawnByAlpha) break;
      out += ',';
    }
    appendChecksum(out, r->checksums.cell);
  }
  out += ']';
  appendKey(out, fields::kStoredByAlpha.name);
  out += '[';
  // Entries carry no alpha of their own: the reader tells them apart by position, so one is
  // written for every record, in order.
  for (const FamilyRecord* r = begin; r != end; ++r) {
    if (r != begin) out += ',';
    appendChecksum(out, r->checksums.stored);
  }
  out += ']';
  // The cases with points of their own, and the ideals at those points.
  std::vector<const FamilyRecord*> own;
  for (const FamilyRecord* r = begin; r != end; ++r) {
    const std::optional<std::size_t> followed = followedCase(*r);
    // Points are left out only if the followed case is in this report, as otherwise nothing would
    // hold them. The bound is tested first because the subscript does not check it.
    if (!followed || *followed >= present.size() || !present[*followed]) own.push_back(r);
  }
  appendKey(out, fields::kPointsByAlpha.name);
  out += '[';
  for (std::size_t i = 0; i < own.size(); ++i) {
    out += i == 0 ? "[" : ",[";
    appendNumber(out, own[i]->key().alpha);
    // Each point can be preceded by a comma, since the alpha always stands before it.
    for (const FamilyPoint& p : own[i]->points) {
      out += ',';
      appendRgba(out, p.value);
    }
    out += ']';
  }
  out += ']';
  appendKey(out, fields::kIdealsByAlpha.name);
  out += '[';
  // Runs over the same list as the points above, so the entries of both match by position; that is
  // why no alpha is repeated here.
  for (std::size_t i = 0; i < own.size(); ++i) {
    out += i == 0 ? "[" : ",[";
    for (std::size_t p = 0; p < own[i]->points.size(); ++p) {
      if (p != 0) out += ',';
      appendRgba(out, own[i]->points[p].ideal);
    }
    out += ']';
  }
  out += ']';
  // The field is written for RLE families alone, and FamilyLineReader refuses it on any other.
  if (family.rle) {
    appendKey(out, fields::kRleAfterBlit.name);
    out += '[';
    for (const FamilyRecord* r = begin; r != end; ++r) {
      if (r != begin) out += ',';
      out += r->has(FamilyRecord::kRleAfterBlit) ? "true" : "false";
    }
    out += ']';
  }
  appendKey(out, fields::kFindings.name);
  out += '[';
  // Shared by all the line's cases, so that commas fall only between entries actually written.
  bool first = true;
  for (const FamilyRecord* r = begin; r != end; ++r) {
    appendFindings(out, *r, report.families.messages, first);
  }
  out += "]}";
}

}  // namespace

Json familiesJson(const SweepReport& report) {
  Json families = Json::array();
  for (const BlitFamilyRow& f : kBlitFamilies) families.push_back(f.name);
  Json sources = Json::array();
  for (const SourceFormatRow& s : kSourceFormats) sources.push_back(s.name);
  Json findings = Json::array();
  // One entry for each summary that summarizeFamilies returns; the cases themselves stand in the
  // lines of appendFamilyLines.
  for (const FamilyFindings& f : summarizeFamilies(report.families.records)) {
    findings.push_back(
        {{fields::kDestination.name, report.record(f.destination).name},
         {fields::kSource.name, std::string(sourceName(kDestinations[f.destination].source))},
         {fields::kConversion.name, kConversionNames[static_cast<std::size_t>(f.conversion)]},
         {fields::kFamily.name, familyRow(f.family).name},
         {fields::kCases.name, f.cases},
         {fields::kRefused.name, countJson(f.refused)},
         {fields::kUnlikeReference.name, countJson(f.unlikeReference)},
         {fields::kUnlikePlainTwin.name, countJson(f.unlikePlainTwin)},
         {fields::kKeyedChanged.name, countJson(f.keyedChanged)},
         {fields::kAlphaUnlikePromise.name, countJson(f.alphaUnlikePromise)},
         {fields::kRleAfterBlit.name, countJson(f.rleShown)},
         {fields::kLargestIdealDeviation.name, f.largestIdealDeviation},
         {fields::kWorstCase.name, f.worstCase ? caseOfEntry(*f.worstCase) : Json()}});
  }
  return {{fields::kFamilyNames.name, families},
          {fields::kSourceNames.name, sources},
          {fields::kConversionNames.name, {kConversionNames[0], kConversionNames[1]}},
          {fields::kCases.name, report.families.records.size()},
          {fields::kRefusalMessages.name, report.families.messages.all()},
          {fields::kFindings.name, findings}};
}

void appendFamilyLines(std::string& out, const SweepReport& report) {
  const std::vector<FamilyRecord>& records = report.families.records;
  // One flag for each index of the whole space, filled before any line is written, because a case
  // may follow one that comes later in the list.
  std::vector<bool> present(kFamilySpace.size());
  for (const FamilyRecord& r : records) present[r.index] = true;
  bool first = true;
  for (std::size_t begin = 0; begin < records.size();) {
    // A line's cases are those of one block and colour: they follow one
    // another in the space's order.
    const std::size_t levels = static_cast<std::size_t>(alphaLevelsOf(records[begin].key().family));
    // Alpha is the innermost axis, so taking it off the index gives the index of the line's alpha
    // 0: alpha 12 at index 5132 gives 5120, and with 256 levels the line ends before 5376. A
    // family with one level has no alpha in its index, so its 255 must not be taken off.
    const std::size_t lineStartIndex =
        records[begin].index -
        static_cast<std::size_t>(levels == 1 ? 0 : records[begin].key().alpha);
    // The end is found by index and not by count, so a line with cases missing does not run into
    // the next one. It lies at least one past begin, which keeps the outer loop moving.
    std::size_t end = begin + 1;
    while (end < records.size() && records[end].index < lineStartIndex + levels) ++end;
    out += lineStart(first);
    first = false;
    appendLine(out, report, records.data() + begin, records.data() + end, present);
    begin = end;
  }
  // If there were no records, first is still true here, and listEnd is told that the list is
  // empty.
  out += listEnd(first);
}

}  // namespace blendgrid
