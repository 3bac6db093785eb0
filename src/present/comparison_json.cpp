#include "present/comparison_json.h"

#include "measure/report_schema.h"
#include "present/json_document.h"

namespace blendgrid {
namespace {

using Json = nlohmann::ordered_json;

Json kindsJson(const std::array<int, kCaseDifferences>& cases) {
  Json out = Json::object();
  for (std::size_t i = 0; i < kCaseDifferences; ++i) {
    out[differenceName(static_cast<CaseDifference>(i))] = cases[i];
  }
  return out;
}

Json rgbJson(const Rgba& c) { return {c.r, c.g, c.b}; }

// A case's key, as the run's own document names it.
Json keyJson(const RunComparison& comparison, std::size_t destination, std::size_t place) {
  if (comparison.kind == RunKind::TwinPairs) {
    const Cell& cell = kCells[kTwinPairs.at(place).rgba];
    const ColourInfo& colour = colourInfo(cell.colour);
    return {{"pair", place + 1}, {"colour", {colour.r, colour.g, colour.b}}, {"alpha", cell.alpha}};
  }
  const CaseKey key = placeKey(place);
  const ColourInfo& colour = colourInfo(key.colour);
  return {{"destination", comparison.destinations.at(destination).name},
          {"order", orderName(key.order)},
          {"colour", {colour.r, colour.g, colour.b}},
          {"alpha", key.alpha}};
}

// A run's values at the sample points; null for a run without the case.
Json valuesJson(RunKind kind, const std::optional<CaseDigest>& c) {
  if (!c) return nullptr;
  Json points = Json::array();
  for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
    Json point = {{"backdrop", kSamplePoints[p].backdropName}};
    if (kind == RunKind::Sweep) {
      point["value"] = rgbJson(c->values[p][0]);
    } else {
      point["rgba"] = rgbJson(c->values[p][0]);
      point["abgr"] = rgbJson(c->values[p][1]);
    }
    points.push_back(point);
  }
  return {{"points", points}};
}

}  // namespace

std::string jsonText(const RunComparison& comparison, const std::string& stored,
                     const std::optional<std::string>& thisFile) {
  const ComparisonSummary summary = summarize(comparison);
  const bool sweep = comparison.kind == RunKind::Sweep;
  Json rows = Json::array();
  for (const ComparisonRow& row : summary.rows) {
    Json alphas = Json::array();
    for (const AlphaRange& r : row.differingAlphas) alphas.push_back({r.first, r.last});
    Json first = nullptr;
    if (row.firstDifference) {
      const DifferingCase& c = comparison.differences.at(*row.firstDifference);
      first = keyJson(comparison, c.destination, c.place);
    }
    Json out = Json::object();
    if (sweep) {
      out["destination"] = comparison.destinations.at(row.destination).name;
      out["order"] = orderName(row.order);
    }
    out["cases"] = kindsJson(row.cases);
    out["differing_alphas"] = alphas;
    out["largest_difference"] = row.largest;
    out["first_difference"] = first;
    rows.push_back(out);
  }
  Json differences = Json::array();
  for (const DifferingCase& c : comparison.differences) {
    Json entry = keyJson(comparison, c.destination, c.place);
    entry["kind"] = differenceName(c.kind);
    entry["largest_difference"] = c.largest;
    entry["this"] = valuesJson(comparison.kind, c.thisRun);
    entry["stored"] = valuesJson(comparison.kind, c.storedRun);
    differences.push_back(entry);
  }
  Json thisRun = {{"sdl", sdlJson(comparison.thisRun)},
                  {"sdl_gfx", sdlGfxJson(comparison.thisRun)}};
  if (thisFile) thisRun["file"] = *thisFile;
  const Json document = {
      {"schema", kReportSchema},
      {"comparison", runKindName(comparison.kind)},
      {"this", thisRun},
      {"stored",
       {{"file", stored},
        {"sdl", sdlJson(comparison.storedRun)},
        {"sdl_gfx", sdlGfxJson(comparison.storedRun)}}},
      {"summary", {{"cases", kindsJson(summary.cases)}, {sweep ? "rows" : "pairs", rows}}},
      {"differences", Json::array()}};
  return documentText(document, "differences",
                      [&](fmt::memory_buffer& out) { appendLines(out, differences); });
}

}  // namespace blendgrid
