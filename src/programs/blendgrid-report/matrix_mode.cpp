#include "core/error.h"
#include "modes.h"

namespace blendgrid::cli {

Outcome tabulateMatrix(const Options& options) {
  throw Error("--matrix " + *options.matrixDirectory + ": the matrix is not made yet");
}

}  // namespace blendgrid::cli
