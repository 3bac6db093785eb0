/*
 * Builds the document from the inside out: small helpers turn a run, a cell and an optional count
 * into JSON, the loops collect platforms and verdicts into arrays, and the last step sets them in
 * order under the top-level keys. The ordered type keeps the keys as they are inserted, so the
 * output is stable to read and compare. What is absent is written as null rather than dropped, and
 * the sentences are those of the text.
 */
#include "present/matrix_json.h"

#include <nlohmann/json.hpp>

#include "present/matrix_text.h"
#include "runs/json_document.h"
#include "runs/run_format.h"

namespace blendgrid {
namespace {

using Json = nlohmann::ordered_json;

// A name of the runs' own need not be UTF-8.
constexpr auto kReplaceBadUtf8 = Json::error_handler_t::replace;

Json runJson(const MatrixRun& run) {
  // The JSON library reads a braced list of pairs that each begin with a string as an object, not
  // as an array of arrays.
  return {{"platform", run.platform},
          {"implementation", implementationName(run.implementation)},
          {"vector_paths_off", run.vectorPathsOff}};
}

Json cellJson(const std::optional<MatrixCell>& cell) {
  // Null says there is no such report; a report without differences has its zeros written out.
  if (!cell) return nullptr;
  Json cases = Json::object();
  for (std::size_t i = 0; i < kCaseDifferences; ++i) {
    cases[differenceName(static_cast<CaseDifference>(i))] = cell->cases[i];
  }
  return {{"cases", cases}, {"differing_destinations", cell->differingDestinations}};
}

// An empty Json is null, which keeps "not counted" apart from a count of 0.
Json countOrNull(const std::optional<int>& n) { return n ? Json(*n) : Json(); }

}  // namespace

std::string jsonText(const Matrix& matrix) {
  // Made an array from the start, so that a matrix without platforms gives [] and not null.
  Json platforms = Json::array();
  for (const MatrixPlatform& platform : matrix.platforms) {
    Json comparisons = Json::array();
    for (const MatrixComparison& c : platform.comparisons) {
      comparisons.push_back({{"this", runJson(c.thisRun)},
                             {"stored", runJson(c.storedRun)},
                             {"twin_pairs", cellJson(c.twinPairs)},
                             {"sweep", cellJson(c.sweep)},
                             {"equal", c.equal()}});
    }
    platforms.push_back({{"platform", platform.platform},
                         {"ran", runWayName(platform.ran)},
                         {"emulator", textOrNull(platform.emulator)},
                         {"comparisons", comparisons}});
  }
  Json verdicts = Json::array();
  for (const SaidOfRuns& said : verdictsSaid(matrix)) {
    // The first verdict of the group supplies what is written once for all of it, while the counts
    // below are taken from each run. front() relies on verdictsSaid() making no group without an
    // index.
    const VectorPathsVerdict& first = matrix.verdicts.at(said.verdicts.front());
    // With these two findings no function was asked and there was nothing to switch off, so no
    // reference run is named and "compared_with" is null.
    const bool compared = first.finding != VectorPathsFinding::NoSwitch &&
                          first.finding != VectorPathsFinding::NoVectorBlitter;
    Json names = Json::array();
    Json runs = Json::array();
    for (const std::size_t i : said.verdicts) {
      const VectorPathsVerdict& v = matrix.verdicts[i];
      names.push_back(v.run.platform);
      runs.push_back({{"platform", v.run.platform},
                      {"differing_with_them", countOrNull(v.differingWith)},
                      {"differing_without_them", countOrNull(v.differingWithout)}});
    }
    verdicts.push_back({{"implementation", said.label},
                        {"platforms", names},
                        {"asked", first.asked},
                        {"compared_with", compared ? runJson(first.reference) : Json()},
                        {"runs", runs},
                        {"verdict", said.text}});
  }
  // The key stays in the document as null when nothing was emulated.
  Json emulation = nullptr;
  if (matrix.emulation) {
    emulation = {{"emulator", matrix.emulation->emulator},
                 {"version", textOrNull(matrix.emulation->version)},
                 {"note", emulationNote(*matrix.emulation)}};
  }
  const Json document = {{"schema", kReportSchema},
                         {"report", "platform matrix"},
                         {"this_machine", matrix.nativePlatform},
                         {"equal", exitStatusFor(matrix) == 0},
                         {"platforms", platforms},
                         {"vector_paths", verdicts},
                         {"emulation", emulation}};
  // Without the replacing handler, dump() throws on a string that is not valid UTF-8, and the
  // whole document would be lost for one bad name. The false leaves valid characters beyond ASCII
  // as they are.
  return document.dump(2, ' ', false, kReplaceBadUtf8);
}

}  // namespace blendgrid
