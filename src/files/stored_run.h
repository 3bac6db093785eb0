// A stored run: the JSON document of an earlier run's --json, as .json or
// .json.gz, read and checked whole before it is used, and reduced to its
// digest (run_comparison.h). Everything wrong with it throws Error with one
// line that names the file and what is wrong: a file that cannot be read,
// one larger than kLargestStoredRun, content that is not a stored run, or a
// stored run that does not fit this one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "run_comparison.h"

namespace blendgrid {

// The most bytes read, and the most a gzip file may unpack to.
constexpr std::size_t kLargestStoredRun = std::size_t{256} << 20;

// The run in path, which must be of kind.
RunDigest readStoredRun(const std::string& path, RunKind kind);

// The same in two steps: the bytes of the file, read whole, and the run
// that they hold, gzip or not; name names the file in what is thrown.
std::string readStoredRunFile(const std::string& path);
RunDigest parseStoredRun(std::string_view bytes, RunKind kind, const std::string& name);

}  // namespace blendgrid
