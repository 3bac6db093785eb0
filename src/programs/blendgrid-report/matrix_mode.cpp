#include <string>

#include "modes.h"
#include "present/matrix_json.h"
#include "present/matrix_text.h"
#include "runs/matrix.h"
#include "runs/run_directory.h"

namespace blendgrid::cli {

// Every run of the directory is read and checked before anything is
// compared; nothing is measured.
Outcome tabulateMatrix(const Options& options) {
  const std::string& directory = *options.matrixDirectory;
  const Matrix matrix = tabulate(directory, readStoredRunsIn(directory));
  Outcome outcome;
  outcome.status = exitStatusFor(matrix);
  outcome.printed = options.json ? jsonText(matrix) + "\n" : toText(matrix);
  return outcome;
}

}  // namespace blendgrid::cli
