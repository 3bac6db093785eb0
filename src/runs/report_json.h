// The reports as JSON, a stable interface for scripts: the twin report, and
// the sweep with every case. Keys keep their reading order.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "measure/sweep.h"
#include "measure/sweep_workers.h"
#include "measure/twin_pairs.h"
#include "runs/json_document.h"
#include "runs/run_format.h"

namespace blendgrid {

nlohmann::ordered_json toJson(const TwinReport& report);

// The documents as text, indented. Each of the sweep's cases stands on one
// line of its own, so that tens of thousands of them stay readable with grep
// and a pager.
std::string jsonText(const TwinReport& report);
std::string jsonText(const SweepReport& report);

// A case of the sweep as its line of the document, without the indent and
// the comma that place it in the list; destinationName is what the run
// calls its destination. A CaseWriter of it has the sweep's workers write
// the lines of the cases they measured.
void appendCaseLine(std::string& out, const SweepCase& c, const std::string& destinationName);
// The same document as jsonText(report), of the report's summary, in
// pieces: each measured case's line as lines holds it, written already by
// appendCaseLine, and kept by the pieces.
TextPieces jsonTextInPieces(const SweepReport& report, const SweepSummary& summary,
                            CaseTexts lines);

}  // namespace blendgrid
