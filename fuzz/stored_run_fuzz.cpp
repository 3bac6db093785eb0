// Feeds libFuzzer's inputs to the stored run reader as both kinds of run.
// Error is how the reader refuses a file; anything else that escapes, a
// crash, or a sanitizer's report is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"
#include "runs/stored_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const blendgrid::RunKind kind : {blendgrid::RunKind::TwinPairs, blendgrid::RunKind::Sweep}) {
    try {
      blendgrid::parseStoredRun(bytes, kind, "input");
    } catch (const blendgrid::Error&) {
    }
  }
  return 0;
}
