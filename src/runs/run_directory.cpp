/*
 * Lists the stored runs of a directory, then reads them one after another, keeping only the path,
 * kind and libraries of each. The listing is finished, counted and sorted before the first file is
 * opened, and a failure at either stage throws, so a caller never gets a partial list.
 */
#include "runs/run_directory.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/error.h"
#include "runs/stored_run.h"

namespace blendgrid {
namespace {

// The size test comes first, since the subtraction would wrap for a text shorter than its end.
bool endsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::vector<StoredRun> readStoredRunsIn(const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entries(directory, error);
  if (error) throw Error(directory + ": cannot read the directory: " + error.message());
  const std::string prefix = endsWith(directory, "/") ? directory : directory + "/";
  std::vector<std::string> files;
  // A failed increment also ends the loop, so the error is tested again below, before an empty
  // list is taken for an empty directory.
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    if (!(endsWith(name, ".json") || endsWith(name, ".json.gz")) || name == kMatrixJsonName) {
      continue;
    }
    // A directory of that name is passed over; anything else of it is read
    // as a run, and a FIFO or a link to nothing refused as one would be.
    std::error_code notADirectory;
    if (entries->is_directory(notADirectory)) continue;
    // Tested before the push: 256 files pass, and the 257th throws.
    if (files.size() == kMostStoredRunsInDirectory) {
      throw Error(directory + ": holds more than " + std::to_string(kMostStoredRunsInDirectory) +
                  " files of stored runs, and the matrix has far fewer runs");
    }
    files.push_back(prefix + name);
  }
  if (error) throw Error(directory + ": cannot read the directory: " + error.message());
  if (files.empty()) {
    throw Error(directory +
                ": holds no stored runs (the --json of blendgrid-report, as .json or .json.gz)");
  }
  // A directory is iterated in no specified order.
  std::sort(files.begin(), files.end());
  std::vector<StoredRun> runs;
  runs.reserve(files.size());
  for (const std::string& file : files) {
    // The digest lives for one turn, so one run's cases are freed before the next file is read.
    RunDigest digest = readStoredRun(file, std::nullopt);
    runs.push_back(StoredRun{file, digest.kind, std::move(digest.libraries)});
  }
  return runs;
}

}  // namespace blendgrid
