/*
 * Flattens the matrix into one table, a row for each comparison and kind of report that is
 * present, and adds the verdicts on the vector paths and the note on emulation below it. The
 * labels, cell summaries and verdicts come from the functions of matrix_text.h, so the page says
 * what the text says. Names of platforms are passed through printable() on their way into the
 * page's words, and HtmlPage escapes the result.
 */
#include "present/matrix_html.h"

#include "present/html.h"
#include "present/matrix_text.h"
#include "present/names.h"

namespace blendgrid {
namespace {

// A run on amd64 of the classic library with the vector paths off gives "amd64-classic-simd-off".
// The three parts are what tells one run from another here.
std::string fileNameOf(const MatrixRun& run) {
  return run.platform +
         (run.implementation == SdlImplementation::Classic ? "-classic" : "-sdl2-based") +
         (run.vectorPathsOff ? "-simd-off" : "");
}

}  // namespace

// The table's links are made here too, so a comparison's page must be saved under exactly this
// name to be reached. Swapping the two runs gives another name.
std::string comparisonPageName(RunKind kind, const MatrixRun& thisRun, const MatrixRun& storedRun) {
  return std::string(kind == RunKind::Sweep ? "sweep-" : "twin-pairs-") + fileNameOf(thisRun) +
         "-vs-" + fileNameOf(storedRun) + ".html";
}

std::string htmlPage(const Matrix& matrix) {
  HtmlPage page("blendgrid-report: the platform matrix");
  page.facts({{"this machine", printable(matrix.nativePlatform)},
              {"verdict", exitStatusFor(matrix) == 0 ? "every comparison is equal"
                                                     : "some comparisons differ"}});
  page.paragraph(
      "Each platform's runs against this machine's run of the same SDL 1.2 implementation, each "
      "SDL2-based run against the classic one of its platform, and each run with the vector "
      "paths off, case by case. A row is a comparison of one kind of report; its counts are "
      "of the cases by what differs first, and its first cell leads to the comparison's page. "
      "The comparisons that differ come first.");
  HtmlTable table{"matrix",
                  "The comparisons, by platform",
                  {"comparison", "platform", "this run", "against", "report"},
                  {}};
  // These headers and the number cells of each row run over the same index, which keeps every
  // count under its own heading; a column added to one must be added to the other at the same
  // place.
  for (std::size_t k = 0; k < kCaseDifferences; ++k) {
    table.headers.emplace_back(differenceName(static_cast<CaseDifference>(k)));
  }
  table.headers.emplace_back("destinations given otherwise");
  for (const MatrixPlatform& platform : matrix.platforms) {
    for (const MatrixComparison& c : platform.comparisons) {
      // The two reports of a comparison take the same path, twin pairs before sweep; pointers
      // spare a copy of the cells.
      for (const auto& [kind, cell] :
           {std::pair{RunKind::TwinPairs, &c.twinPairs}, std::pair{RunKind::Sweep, &c.sweep}}) {
        // A kind of report that the comparison lacks gets no row, so that it cannot pass for one
        // with zero differences.
        if (!*cell) continue;
        // The reference points into the table's vector and would dangle after another addRow(), so
        // the row is filled completely before the next one is added.
        HtmlRow& row = table.addRow(!(*cell)->equal());
        HtmlCell summary = textCell(cellText(*cell));
        summary.link = comparisonPageName(kind, c.thisRun, c.storedRun);
        row.cells = {summary, textCell(printable(platformHeading(platform))),
                     textCell(matrixRunLabel(c.thisRun)),
                     textCell(printable(c.storedRun.platform) + " " + matrixRunLabel(c.storedRun)),
                     textCell(std::string(caseSpaceOf(kind).name))};
        for (std::size_t k = 0; k < kCaseDifferences; ++k) {
          row.cells.push_back(
              numberCell((*cell)->cases[k], differenceName(static_cast<CaseDifference>(k))));
        }
        row.cells.push_back(numberCell((*cell)->differingDestinations, "differing_destinations"));
      }
    }
  }
  // Decided by the rows made, not by the number of platforms: a comparison with neither report
  // adds none.
  if (table.rows.empty()) {
    page.paragraph("The directory holds this machine's runs alone: there is nothing to compare.");
  } else {
    page.table(table);
  }
  const std::vector<SaidOfRuns> said = verdictsSaid(matrix);
  if (!said.empty()) {
    page.heading("With the vector paths off");
    std::vector<std::string> items;
    for (const SaidOfRuns& s : said) {
      std::string platforms;
      for (const std::size_t i : s.verdicts) {
        // A group holds indexes into matrix.verdicts, from which the names of its platforms are
        // read.
        platforms += (platforms.empty() ? "" : ", ") + printable(matrix.verdicts[i].run.platform);
      }
      items.push_back(s.label + " (" + platforms + "): " + s.text);
    }
    page.list(items);
  }
  if (matrix.emulation) {
    page.heading("Under emulation");
    page.paragraph(emulationNote(*matrix.emulation));
  }
  return std::move(page).finish();
}

}  // namespace blendgrid
