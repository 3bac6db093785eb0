// The stored runs of a directory, as make compare keeps them, for the matrix
// of the platforms: every regular file in it whose name ends in .json or
// .json.gz, but the matrix's own matrix.json, each read and checked whole as
// readStoredRun reads one (stored_run.h). What each is comes from its
// content, not from its name. Of each, only what it is stays in memory,
// not its cases: a directory holds up to 256 runs, of some 32 MB of cases
// each for a full sweep, and the matrix reads each run's cases again when
// it compares it (matrix.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "measure/case_space.h"
#include "measure/library_versions.h"

namespace blendgrid {

struct StoredRun {
  std::string file;  // the directory's path and the file's name
  RunKind kind = RunKind::Sweep;
  LibraryVersions libraries;
};

// More files than the matrix has runs: eight platforms, two
// implementations, with and without the vector paths, two kinds.
constexpr std::size_t kMostStoredRunsInDirectory = 256;

// The name of the matrix's JSON, which make compare writes beside the runs.
constexpr const char* kMatrixJsonName = "matrix.json";

// In the order of the files' names. Throws Error with one line for a
// directory that cannot be read, one that holds no stored run or more than
// kMostStoredRunsInDirectory, and any file that is not a stored run.
std::vector<StoredRun> readStoredRunsIn(const std::string& directory);

}  // namespace blendgrid
