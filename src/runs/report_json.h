// The reports as JSON, a stable interface for scripts: the twin report, and
// the sweep with every case. Keys keep their reading order.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "measure/sweep.h"
#include "measure/twin_pairs.h"
#include "runs/run_format.h"

namespace blendgrid {

nlohmann::ordered_json toJson(const TwinReport& report);

// The documents as text, indented. Each of the sweep's cases stands on one
// line of its own, so that tens of thousands of them stay readable with grep
// and a pager.
std::string jsonText(const TwinReport& report);
std::string jsonText(const SweepReport& report);

}  // namespace blendgrid
