// Feeds libFuzzer's inputs to the stored run reader as both kinds of run.
// Error is how the reader refuses a file; anything else that escapes, a
// crash, or a sanitizer's report is a fault. So is a file read otherwise
// than it is read as a file of any layout: a list of cases laid out one a
// line, as this program writes it, is read by other code than a list laid
// out otherwise, and must come to the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "runs/stored_run.h"

namespace {

struct Outcome {
  std::optional<blendgrid::RunDigest> run;
  std::string refusal;
};

Outcome read(const std::string& bytes, blendgrid::RunKind kind, blendgrid::Reading reading) {
  Outcome outcome;
  try {
    outcome.run = blendgrid::parseStoredRun(bytes, kind, "input", reading);
  } catch (const blendgrid::Error& e) {
    outcome.refusal = e.what();
  }
  return outcome;
}

bool same(const Outcome& a, const Outcome& b) {
  if (a.refusal != b.refusal || a.run.has_value() != b.run.has_value()) return false;
  if (!a.run) return true;
  const blendgrid::RunDigest& x = *a.run;
  const blendgrid::RunDigest& y = *b.run;
  const auto sameCases = [](const std::vector<blendgrid::DigestedCase>& a,
                            const std::vector<blendgrid::DigestedCase>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].index != b[i].index || !(a[i].digest == b[i].digest)) return false;
    }
    return true;
  };
  return x.kind == y.kind && x.destinations == y.destinations &&
         x.holdsFamilies == y.holdsFamilies && sameCases(x.cases, y.cases) &&
         sameCases(x.familyCases, y.familyCases);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const blendgrid::RunKind kind : {blendgrid::RunKind::TwinPairs, blendgrid::RunKind::Sweep}) {
    if (!same(read(bytes, kind, blendgrid::Reading::Fastest),
              read(bytes, kind, blendgrid::Reading::AsAnyLayout))) {
      std::abort();
    }
  }
  return 0;
}
