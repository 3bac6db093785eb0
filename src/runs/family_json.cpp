/*
 * Turns a sweep's family records into JSON in two forms: a summary built as a tree of JSON values,
 * and compact lines appended straight to text. appendFamilyLines cuts the records into stretches
 * that differ in alpha alone and hands each to appendLine, which writes their checksums, points
 * and findings. Both forms name a case by its index in kFamilySpace, and the lines need the
 * records in ascending order of that index. A case's points are left out where followedCase leads
 * to another record of the same sweep, so a reader of the lines has to look there for them.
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
constexpr auto kReplaceBadUtf8 = Json::error_handler_t::replace;

Json colourChannels(Colour colour) {
  const ColourInfo& c = colourInfo(colour);
  return {c.r, c.g, c.b};
}

// A case of the space, by what an entry of a destination, conversion and
// family does not say already.
Json caseOfEntry(std::size_t index) {
  // index is a place in kFamilySpace, not a position in the sweep's records.
  const FamilyKey key = kFamilySpace.keyAt(index);
  return {{"source", sourceRow(key.source).name},
          {"colour", colourChannels(key.colour)},
          {"alpha", key.alpha}};
}

// A count whose first case is unset gets null under "first", so the key is there for every count.
Json countJson(const CaseCount& count) {
  return {{"cases", count.cases}, {"first", count.first ? caseOfEntry(*count.first) : Json()}};
}

// The case that a case's composite follows where it holds no points of its
// own: the reference source's, or, for the reference source itself in an
// RLE family, the same blit's without RLE; none for the reference source of
// a family without RLE.
std::optional<std::size_t> followedCase(const FamilyRecord& r) {
  // The key starts as the case's own and has one field changed, so destination, conversion, colour
  // and alpha stay the same in the case that is followed.
  FamilyKey key = r.key();
  const SourceFormat reference = referenceSourceOf(key.family);
  if (key.source != reference) {
    // Without a comparison, or with even one differing pixel, the points cannot be taken from
    // elsewhere, and the empty result makes the caller write them.
    if (!r.has(FamilyRecord::kHasReference) || r.versusReference.differing.pixels > 0) return {};
    key.source = reference;
  } else {
    if (!r.has(FamilyRecord::kHasTwin) || r.versusPlainTwin.differing.pixels > 0) return {};
    key.family = familyRow(key.family).withoutRle;
  }
  return kFamilySpace.indexOf(key);
}

// Leaves the object open after "first", so that a caller can add members to it; whoever calls this
// writes the closing brace.
void appendPixels(std::string& out, const CornerCount& c) {
  out += R"({"pixels":)";
  appendNumber(out, c.pixels);
  out += R"(,"first":[)";
  appendNumber(out, c.x);
  out += ',';
  appendNumber(out, c.y);
  out += ']';
}

// The pixels that differ, the first of them and the largest difference of
// a channel: their values are the points', where those differ.
void appendDifference(std::string& out, const CornerDifference& d) {
  appendPixels(out, d.differing);
  out += R"(,"largest":)";
  appendNumber(out, d.largest);
  out += '}';
}

// The findings of a case, as an entry of its line's "findings", if any.
void appendFindings(std::string& out, const FamilyRecord& r, const RefusalMessages& messages,
                    bool& first) {
  // The flag is tested before the count, so a comparison that was not made is not reported as a
  // finding.
  const bool unlikeReference =
      r.has(FamilyRecord::kHasReference) && r.versusReference.differing.pixels > 0;
  const bool unlikeTwin = r.has(FamilyRecord::kHasTwin) && r.versusPlainTwin.differing.pixels > 0;
  const bool refused = r.has(FamilyRecord::kRefused);
  if (!refused && !unlikeReference && !unlikeTwin && r.keyed.pixels == 0 &&
      r.alphaUnlikePromise.pixels == 0) {
    return;
  }
  // first is shared by all records of the line and cleared only here, past the early return, so a
  // case without findings leaves no stray comma.
  out += first ? "" : ",";
  first = false;
  out += R"({"alpha":)";
  appendNumber(out, r.key().alpha);
  if (refused) {
    out += R"(,"refused":{"status":)";
    appendNumber(out, r.status);
    out += R"(,"message":)";
    // r.message is a key into the sweep's messages. Going through dump gives the text its quotes
    // and escapes, and bytes that are not UTF-8 are replaced instead of raising an exception.
    out += Json(messages.at(r.message)).dump(-1, ' ', false, kReplaceBadUtf8);
    out += '}';
  }
  if (unlikeReference) {
    out += R"(,"unlike_reference":)";
    appendDifference(out, r.versusReference);
  }
  if (unlikeTwin) {
    out += R"(,"unlike_plain_twin":)";
    appendDifference(out, r.versusPlainTwin);
  }
  if (r.keyed.pixels > 0) {
    out += R"(,"keyed_changed":)";
    appendPixels(out, r.keyed);
    out += '}';
  }
  if (r.alphaUnlikePromise.pixels > 0) {
    out += R"(,"alpha_unlike_promise":)";
    appendPixels(out, r.alphaUnlikePromise);
    out += '}';
  }
  out += '}';
}

// The line of the records [begin, end), all of one destination,
// conversion, family, source and colour.
void appendLine(std::string& out, const SweepReport& report, const FamilyRecord* begin,
                const FamilyRecord* end, const std::vector<bool>& present) {
  // The first record's key speaks for the whole line, so the range must hold at least one record;
  // the last record is read below as well.
  const FamilyKey key = begin->key();
  const BlitFamilyRow& family = familyRow(key.family);
  out += R"({"destination":)";
  out += Json(report.record(key.destination).name).dump(-1, ' ', false, kReplaceBadUtf8);
  out += R"(,"conversion":")";
  // The conversion, family and source names go in between quotes as they are, without escaping, so
  // they must hold no quote, backslash or control character. The destination's name above goes
  // through dump instead.
  out += kConversionNames[static_cast<std::size_t>(key.conversion)];
  out += R"(","family":")";
  out += family.name;
  out += R"(","source":")";
  out += sourceRow(key.source).name;
  out += R"(","colour":)";
  const ColourInfo& colour = colourInfo(key.colour);
  // The 255 only fills the fourth field of Rgba; appendRgb writes three numbers.
  appendRgb(out, Rgba{colour.r, colour.g, colour.b, 255});
  out += R"(,"alphas":[)";
  appendNumber(out, key.alpha);
  out += ',';
  appendNumber(out, (end - 1)->key().alpha);
  out += R"(],"source_checksums":[)";
  const bool drawnByAlpha = family.perPixelAlpha;
  for (const FamilyRecord* r = begin; r != end; ++r) {
    if (r != begin) {
      // Where the source is drawn alike at every alpha, the first record's checksum stands for
      // all, and the loop ends at the second record.
      if (!drawnByAlpha) break;
      out += ',';
    }
    appendChecksum(out, r->checksums.cell);
  }
  out += R"(],"stored":[)";
  for (const FamilyRecord* r = begin; r != end; ++r) {
    if (r != begin) out += ',';
    appendChecksum(out, r->checksums.stored);
  }
  out += R"(],"points":[)";
  bool first = true;
  for (const FamilyRecord* r = begin; r != end; ++r) {
    const std::optional<std::size_t> followed = followedCase(*r);
    // Points are left out only if the followed case was itself recorded in this sweep, since
    // otherwise their values would be nowhere in the document. The followed case can in turn
    // follow another: a source in an RLE family leads to the reference source there, and that one
    // to the family without RLE.
    if (followed && *followed < present.size() && present[*followed]) continue;
    out += first ? "[" : ",[";
    first = false;
    appendNumber(out, r->key().alpha);
    for (const FamilyPoint& p : r->points) {
      out += ',';
      appendRgba(out, p.value);
    }
    out += ']';
  }
  if (family.rle) {
    out += R"(],"rle_after_blit":[)";
    // One value for each record in the order of "stored", so the two lists are read by the same
    // position.
    for (const FamilyRecord* r = begin; r != end; ++r) {
      if (r != begin) out += ',';
      out += r->has(FamilyRecord::kRleAfterBlit) ? "true" : "false";
    }
  }
  out += R"(],"findings":[)";
  first = true;
  for (const FamilyRecord* r = begin; r != end; ++r) {
    appendFindings(out, *r, report.families.messages, first);
  }
  out += "]}";
}

}  // namespace

// Builds values rather than text, since there is one finding for each group that summarizeFamilies
// returns and not one for each case. A group without a worst case gets null there.
Json familiesJson(const SweepReport& report) {
  Json families = Json::array();
  for (const BlitFamilyRow& f : kBlitFamilies) families.push_back(f.name);
  Json sources = Json::array();
  for (const SourceFormatRow& s : kSourceFormats) sources.push_back(s.name);
  Json findings = Json::array();
  for (const FamilyFindings& f : summarizeFamilies(report.families.records)) {
    findings.push_back({{"destination", report.record(f.destination).name},
                        {"source", std::string(sourceName(kDestinations[f.destination].source))},
                        {"conversion", kConversionNames[static_cast<std::size_t>(f.conversion)]},
                        {"family", familyRow(f.family).name},
                        {"cases", f.cases},
                        {"refused", countJson(f.refused)},
                        {"unlike_reference", countJson(f.unlikeReference)},
                        {"unlike_plain_twin", countJson(f.unlikePlainTwin)},
                        {"keyed_changed", countJson(f.keyedChanged)},
                        {"alpha_unlike_promise", countJson(f.alphaUnlikePromise)},
                        {"rle_after_blit", countJson(f.rleShown)},
                        {"largest_ideal_deviation", f.largestIdealDeviation},
                        {"worst_case", f.worstCase ? caseOfEntry(*f.worstCase) : Json()}});
  }
  return {{"families", families},
          {"sources", sources},
          {"conversions", {kConversionNames[0], kConversionNames[1]}},
          {"cases", report.families.records.size()},
          {"refusal_messages", report.families.messages.all()},
          {"findings", findings}};
}

void appendFamilyLines(std::string& out, const SweepReport& report) {
  const std::vector<FamilyRecord>& records = report.families.records;
  // One flag for each case of the whole space, not for each record, because appendLine looks cases
  // up by their index, also those of other lines.
  std::vector<bool> present(kFamilySpace.size());
  for (const FamilyRecord& r : records) present[r.index] = true;
  bool first = true;
  for (std::size_t begin = 0; begin < records.size();) {
    // A line's cases are those of one block and colour: they follow one
    // another in the space's order.
    const std::size_t levels = static_cast<std::size_t>(alphaLevelsOf(records[begin].key().family));
    // Alpha is the innermost step of the space, so taking it from the index gives the index of the
    // line's alpha 0. With 256 levels, a record at index 1012 with alpha 12 has its line start at
    // 1000 and end before 1256. A family of one level has a fixed alpha that is no offset, so
    // nothing is taken off.
    const std::size_t lineStartIndex =
        records[begin].index -
        static_cast<std::size_t>(levels == 1 ? 0 : records[begin].key().alpha);
    // Starting one past begin means that each line takes at least one record and the outer loop
    // moves on. Gaps in the indices are allowed: the line ends at its boundary in the space, not
    // at the first missing alpha.
    std::size_t end = begin + 1;
    while (end < records.size() && records[end].index < lineStartIndex + levels) ++end;
    out += lineStart(first);
    first = false;
    appendLine(out, report, records.data() + begin, records.data() + end, present);
    begin = end;
  }
  // With no records first is still true, and the whole list is written as an empty one.
  out += listEnd(first);
}

}  // namespace blendgrid
