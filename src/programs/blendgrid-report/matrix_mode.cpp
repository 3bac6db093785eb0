#include <string>

#include "core/error.h"
#include "files/image_file.h"
#include "modes.h"
#include "present/matrix_html.h"
#include "present/matrix_json.h"
#include "present/matrix_text.h"
#include "runs/matrix.h"
#include "runs/run_directory.h"

namespace blendgrid::cli {

// Every run of the directory is read and checked before anything is
// compared; nothing is measured.
Outcome tabulateMatrix(const Options& options) {
  const std::string& directory = *options.matrixDirectory;
  Outcome outcome;
  // Each comparison's page is written as it is made, beside the matrix's.
  EachComparison eachPage;
  if (options.htmlPath) {
    const std::string& index = *options.htmlPath;
    const std::size_t slash = index.rfind('/');
    const std::string besideIndex = slash == std::string::npos ? "" : index.substr(0, slash + 1);
    eachPage = [&outcome, &options, besideIndex](const MatrixComparisonMade& made) {
      Options pageOptions = options;
      pageOptions.againstPath = made.storedStored.file;
      pageOptions.runPath = made.thisStored.file;
      const std::string page =
          besideIndex + comparisonPageName(made.kind, made.thisRun, made.storedRun);
      // The matrix's page, put in place after it, would replace it and link to itself.
      if (sameFile(page, *options.htmlPath)) {
        throw Error("--html " + *options.htmlPath + " names the file of a comparison's page, " +
                    page + ", that the matrix writes beside its own: give the matrix's page " +
                    "another name");
      }
      outcome.files.push_back(writePendingFile(comparisonPage(made.comparison, pageOptions), page));
    };
  }
  const Matrix matrix = tabulate(directory, readStoredRunsIn(directory), eachPage);
  if (options.htmlPath)
    outcome.files.push_back(writePendingFile(htmlPage(matrix), *options.htmlPath));
  outcome.status = exitStatusFor(matrix);
  outcome.printed = options.json ? jsonText(matrix) + "\n" : toText(matrix);
  return outcome;
}

}  // namespace blendgrid::cli
