// What a report's JSON document says of itself, for a stored run to be
// known by: the version of its keys and their meanings, raised whenever one
// changes, and the name of each kind of report.
#pragma once

namespace blendgrid {

constexpr int kReportSchema = 1;

enum class RunKind { TwinPairs, Sweep };

constexpr const char* runKindName(RunKind kind) {
  return kind == RunKind::TwinPairs ? "twin pairs" : "sweep";
}

}  // namespace blendgrid
