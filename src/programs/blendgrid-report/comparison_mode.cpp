#include <optional>

#include "modes.h"
#include "present/comparison_json.h"
#include "present/comparison_text.h"
#include "runs/stored_run.h"

namespace blendgrid::cli {

void presentComparison(const RunComparison& comparison, const Options& options, Outcome& outcome) {
  outcome.status = exitStatusFor(comparison);
  outcome.printed = options.json ? jsonText(comparison, *options.againstPath, options.runPath)
                                 : toText(comparison, *options.againstPath, options.runPath);
}

// That file says which kind of run they are, unless --sweep does. The two
// files are read at the same time.
Outcome compareStoredRuns(const Options& options) {
  const StoredRunPair runs = readStoredRunPair(
      *options.runPath, options.sweep ? std::optional(RunKind::Sweep) : std::optional<RunKind>(),
      *options.againstPath);
  Outcome outcome;
  presentComparison(compareRuns(runs.thisRun, runs.storedRun), options, outcome);
  if (options.json) outcome.printed += '\n';
  return outcome;
}

}  // namespace blendgrid::cli
