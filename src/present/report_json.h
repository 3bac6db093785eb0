// The reports as JSON, a stable interface for scripts: the twin report, and
// the sweep with every case. Keys keep their reading order.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "sweep.h"
#include "twin_pairs.h"

namespace blendgrid {

nlohmann::ordered_json toJson(const TwinReport& report);
nlohmann::ordered_json toJson(const SweepReport& report);

// The document as text: indented, except that each element of a top-level
// "cases" array stands on one line of its own, so that 4096 cases stay
// readable with grep and a pager.
std::string jsonText(const nlohmann::ordered_json& document);

}  // namespace blendgrid
