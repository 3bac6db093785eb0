/*
 * Turns a comparison of two runs into one JSON document. The heads of the runs, the summary and
 * the destinations are built in memory as JSON values, while the lists of differing cases go to
 * the output stream entry by entry, through callbacks handed to writeDocument. Each such list is
 * matched by its key to an empty array in the document. A sweep's comparison can hold a second
 * one, of its blit families, which passes through the same helpers, so these branch on the kind of
 * the comparison they are given. The JSON type keeps keys in the order of insertion, so the order
 * of the statements is the order of the output.
 */
#include "present/comparison_json.h"

#include <fmt/format.h>

#include "runs/json_document.h"
#include "runs/run_format.h"

namespace blendgrid {
namespace {

using Json = nlohmann::ordered_json;

// The counts are indexed by the value of CaseDifference, and a kind with no cases is still
// written, with 0, so a reader finds the same keys in every summary.
Json kindsJson(const std::array<int, kCaseDifferences>& cases) {
  Json out = Json::object();
  for (std::size_t i = 0; i < kCaseDifferences; ++i) {
    out[differenceName(static_cast<CaseDifference>(i))] = cases[i];
  }
  return out;
}

// Braces around plain numbers make a JSON array, not an object: red is [255, 0, 0]. Alpha is left
// out.
Json rgbJson(const Rgba& c) { return {c.r, c.g, c.b}; }

// A case's key, as the runs' own documents name it.
Json keyJson(const RunComparison& comparison, std::size_t index) {
  return caseKeyJson(comparison.space(), index,
                     [&comparison](std::size_t row) -> const std::string& {
                       return comparison.destination(row).name();
                     });
}

// A destination as a run gave it; null for a run without it.
Json givenJson(const std::optional<DestinationDigest>& d) {
  if (!d) return nullptr;
  // What SDL gave, null where it gave nothing.
  const bool given = d->status != DestinationStatus::Refused;
  // Keeps the key and nulls only its value, so a refused destination has the same members as any
  // other.
  const auto givenOrNull = [given](const Json& value) { return given ? value : Json(); };
  // The width of 10 counts the 0x, which leaves eight digits padded with zeros: 0xff00 becomes
  // "0x0000ff00".
  const auto mask = [](Uint32 m) { return fmt::format("{:#010x}", m); };
  return {{"name", d->name},
          {"status", std::string(statusName(d->status))},
          {"bits_per_pixel", givenOrNull(d->bitsPerPixel)},
          {"bytes_per_pixel", givenOrNull(d->bytesPerPixel)},
          {"masks", givenOrNull({{"r", mask(d->masks.r)},
                                 {"g", mask(d->masks.g)},
                                 {"b", mask(d->masks.b)},
                                 {"a", mask(d->masks.a)}})},
          {"palette_colours", givenOrNull(d->paletteColours)}};
}

Json rgbaJson(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }

// A run's values at the sample points; null for a run without the case.
Json valuesJson(RunKind kind, const std::optional<CaseDigest>& c) {
  if (!c) return nullptr;
  Json points = Json::array();
  // The families have sample points of their own and one value at each, written with its alpha,
  // unlike the other two kinds below.
  if (kind == RunKind::Families) {
    for (std::size_t p = 0; p < kFamilyPoints.size(); ++p) {
      points.push_back(
          {{"backdrop", kFamilyPoints[p].backdropName}, {"value", rgbaJson(c->values[p][0])}});
    }
    return {{"points", points}};
  }
  for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
    Json point = {{"backdrop", kSamplePoints[p].backdropName}};
    if (kind == RunKind::Sweep) {
      point["value"] = rgbJson(c->values[p][0]);
    } else {
      // A twin pair has two composites at each point: index 0 is RGBA's, index 1 ABGR's.
      point["rgba"] = rgbJson(c->values[p][0]);
      point["abgr"] = rgbJson(c->values[p][1]);
    }
    points.push_back(point);
  }
  return {{"points", points}};
}

// The rows of a comparison's summary: a sweep's by destination and order,
// the blit families' by destination, conversion, family and source, the
// twin report's one.
Json rowsJson(const RunComparison& comparison, const ComparisonSummary& summary) {
  const bool sweep = comparison.kind == RunKind::Sweep;
  Json rows = Json::array();
  for (const ComparisonRow& row : summary.rows) {
    Json alphas = Json::array();
    // Each range becomes an array of its two ends: first 3 and last 7 give [3, 7].
    for (const AlphaRange& r : row.differingAlphas) alphas.push_back({r.first, r.last});
    Json first = nullptr;
    // firstDifference is a position in the list of differences, not a case index, so the case is
    // looked up there before its key can be made. A row without a difference keeps null.
    if (row.firstDifference) {
      const DifferingCase& c = comparison.differences.at(*row.firstDifference);
      first = keyJson(comparison, c.index);
    }
    Json out = Json::object();
    if (sweep) {
      const CaseKey key = caseKeyAt(row.first);
      out["destination"] = comparison.destination(key.destination).name();
      out["order"] = orderName(key.order);
    }
    // A row spans several colours and alphas, so those two are dropped from the key of its first
    // case and the rest names the row. This assignment replaces the whole object, so it has to
    // come before the counts are added.
    if (comparison.kind == RunKind::Families) {
      out = keyJson(comparison, row.first);
      out.erase("colour");
      out.erase("alpha");
    }
    out["cases"] = kindsJson(row.cases);
    out["differing_alphas"] = alphas;
    out["largest_difference"] = row.largest;
    out["first_difference"] = first;
    rows.push_back(out);
  }
  return rows;
}

// Each case that differs, a line each, handed on as it is made.
void writeDifferences(const RunComparison& comparison, TextStream& out) {
  // Still true after the loop if nothing differs, which is how listEnd learns that the list is
  // empty.
  bool first = true;
  for (const DifferingCase& c : comparison.differences) {
    Json entry = keyJson(comparison, c.index);
    entry["kind"] = differenceName(c.kind);
    entry["largest_difference"] = c.largest;
    entry["this"] = valuesJson(comparison.kind, c.thisRun);
    entry["stored"] = valuesJson(comparison.kind, c.storedRun);
    appendLine(out.text(), entry, first);
    first = false;
    // Hands on the text so far, so that a long list need not be held whole as JSON values or as
    // text.
    out.pass();
  }
  out.text() += listEnd(first);
}

}  // namespace

void writeJson(const RunComparison& comparison, const std::string& stored,
               const std::optional<std::string>& thisFile, TextStream& out) {
  const ComparisonSummary summary = summarize(comparison);
  const bool sweep = comparison.kind == RunKind::Sweep;
  const Json rows = rowsJson(comparison, summary);
  Json thisRun = {{"sdl", sdlJson(comparison.thisRun)},
                  {"sdl_gfx", sdlGfxJson(comparison.thisRun)},
                  {"run", runJson(comparison.thisRun)}};
  // Without a file the key is absent, not null.
  if (thisFile) thisRun["file"] = *thisFile;
  Json document = {
      {"schema", kReportSchema},
      {"comparison", std::string(comparison.space().name)},
      {"this", thisRun},
      {"stored",
       {{"file", stored},
        {"sdl", sdlJson(comparison.storedRun)},
        {"sdl_gfx", sdlGfxJson(comparison.storedRun)},
        {"run", runJson(comparison.storedRun)}}},
      {"summary", {{"cases", kindsJson(summary.cases)}, {sweep ? "rows" : "pairs", rows}}},
      {"differences", Json::array()}};
  if (sweep) {
    // What SDL gave otherwise in the two runs, destination by destination.
    Json destinations = Json::array();
    for (const ComparedDestination& d : comparison.destinations) {
      // Destinations that agree in both runs are left out, so an empty array means that none
      // differ.
      if (!d.differs()) continue;
      const DestinationRow& row = kDestinations[d.row];
      destinations.push_back({{"source", std::string(sourceName(row.source))},
                              {"requested_bits_per_pixel", row.bitsPerPixel},
                              {"this", givenJson(d.thisRun)},
                              {"stored", givenJson(d.storedRun)}});
    }
    document["summary"]["differing_destinations"] = summary.differingDestinations;
    // Erased here and added again below, because a key keeps the place where it was first
    // inserted: this way the long list follows the destinations and the families.
    document.erase("differences");
    document["destinations"] = destinations;
    // The blit families, where both runs hold them: a run stored before
    // they were measured holds none.
    Json families = nullptr;
    // Without families in the comparison, "families" stays as null and "family_differences" is not
    // written at all.
    if (comparison.families) {
      const ComparisonSummary familySummary = summarize(*comparison.families);
      families = {{"cases", kindsJson(familySummary.cases)},
                  {"rows", rowsJson(*comparison.families, familySummary)}};
    }
    document["families"] = families;
    document["differences"] = Json::array();
    if (comparison.families) document["family_differences"] = Json::array();
  }
  ListWriters lists;
  // The key must be the same as that of the empty array in the document. The callbacks hold the
  // comparison by reference, so they must run before this function's caller lets go of it.
  lists.emplace("differences", [&comparison](TextStream& s) { writeDifferences(comparison, s); });
  if (comparison.families) {
    lists.emplace("family_differences",
                  [&comparison](TextStream& s) { writeDifferences(*comparison.families, s); });
  }
  writeDocument(document, lists, out);
}

}  // namespace blendgrid
