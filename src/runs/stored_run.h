// A stored run: the JSON document of an earlier run's --json, as .json or
// .json.gz, read and checked whole before it is used, and reduced to its
// digest (run_comparison.h). Everything wrong with it throws Error with one
// line that names the file and what is wrong: a file that cannot be read,
// one larger than kLargestStoredRun, content that is not a stored run (one
// that nests deeper than any does, or repeats a key in an object, among
// them), a stored run that does not fit this one, or memory that ran out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "runs/run_comparison.h"

namespace blendgrid {

// The most bytes read, and the most a gzip file may unpack to: the largest
// stored run, the classic SDL's sweep of every destination and blit family,
// is 76 MB. Reading one takes four to five times its unpacked size: the
// text, and simdjson's index of it.
constexpr std::size_t kLargestStoredRun = std::size_t{128} << 20;

// The run in path, which must be of kind if one is given; without, it is of
// the kind that the file says.
RunDigest readStoredRun(const std::string& path, std::optional<RunKind> kind);

// How the text of a run is read. A list of cases laid out one a line, as
// this program writes it, is read by other code, in parts at the same
// time, unless AsAnyLayout asks it read as a list laid out otherwise would
// be; either way the file comes to the same run, or the same refusal.
enum class Reading { Fastest, AsAnyLayout };

// The same in two steps: the bytes of the file, read whole, and the run
// that they hold, gzip or not; name names the file in what is thrown.
std::string readStoredRunFile(const std::string& path);
RunDigest parseStoredRun(std::string bytes, std::optional<RunKind> kind, const std::string& name,
                         Reading reading = Reading::Fastest);

// A run and the stored run that it is compared with.
struct StoredRunPair {
  RunDigest thisRun;
  RunDigest storedRun;
};

// The run in runPath, as readStoredRun reads it, and the stored run in
// storedPath, which must be of the first one's kind, read at the same time.
// What is thrown is what reading them one after the other throws: the
// first's refusal, if it is refused, and else the second's.
StoredRunPair readStoredRunPair(const std::string& runPath, std::optional<RunKind> kind,
                                const std::string& storedPath);

}  // namespace blendgrid
