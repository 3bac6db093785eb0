// The matrix of the platforms (runs/matrix.h) as make compare prints it and
// keeps it in matrix.txt: a row for each comparison under a heading for
// each platform, with the cases of the twin report and of the sweep; what
// turning the vector paths off did, run by run; and what emulation leaves
// open. Lines of at most 80 columns, but for a row's figures.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "runs/matrix.h"

namespace blendgrid {

// How the matrix names a run: "classic", "SDL2-based, SIMD off".
std::string matrixRunLabel(const MatrixRun& run);

// A platform's heading: "i386, natively, through its own dynamic loader".
std::string platformHeading(const MatrixPlatform& platform);

// The cases of one kind of a comparison: "6100 equal, 23337 stored, 7427
// read-back"; "-" where the comparison was not made.
std::string cellText(const std::optional<MatrixCell>& cell);

// What is said of a run with the vector paths off, after its label and
// platforms: "asked SDL_HasMMX, SDL_HasSSE; with them off nothing changes:
// ...".
std::string verdictText(const VectorPathsVerdict& verdict);

// The runs of which the same is said, said once: the label of their runs
// with the vector paths on ("classic"), their verdicts in matrix.verdicts,
// and what is said.
struct SaidOfRuns {
  std::string label;
  std::vector<std::size_t> verdicts;
  std::string text;
};
std::vector<SaidOfRuns> verdictsSaid(const Matrix& matrix);

// The note on emulation, unwrapped.
std::string emulationNote(const Emulation& emulation);

std::string toText(const Matrix& matrix);

// text broken after a blank as fold -s -w width breaks it (a word that ends
// at the last column goes to the next line, unless it ends the text), each
// line without its trailing blanks and each but the first indented.
std::string foldedAtBlanks(const std::string& text, std::size_t width, std::size_t indent);

}  // namespace blendgrid
