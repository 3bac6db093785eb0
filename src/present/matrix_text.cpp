/*
 * Puts the matrix into words, from single labels up to the whole report. toText() goes over the
 * comparisons twice, first to measure the columns and then to print them, and then adds the
 * verdicts and the note on emulation, folded to the width. A verdict's sentence is made by
 * verdictText(), and verdictsSaid() gathers the runs for which it is the same. The page and the
 * JSON document use these pieces as well, so a change of wording here shows there too.
 */
#include "present/matrix_text.h"

#include <fmt/format.h>

#include <algorithm>

namespace blendgrid {
namespace {

// The indent is added after folding, so a verdict's further lines can reach 78 + 2 = 80 columns.
constexpr std::size_t kWidth = 78;
// As wide as the "- " before a verdict, so that its further lines start under its words.
constexpr std::size_t kVerdictIndent = 2;

std::string joined(const std::vector<std::string>& parts, const std::string& between) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : between) + part;
  return out;
}

// Only 1 takes the singular; 0 reads as "0 cases change".
std::string count(int n, const std::string& one, const std::string& many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// The run's platform and label: "amd64 classic".
std::string fullName(const MatrixRun& run) { return run.platform + " " + matrixRunLabel(run); }

// The platform of this run is left out, since the row stands under its platform's heading: "
// classic vs amd64 classic".
std::string rowLabel(const MatrixComparison& c) {
  return "  " + matrixRunLabel(c.thisRun) + " vs " + fullName(c.storedRun);
}

}  // namespace

std::string matrixRunLabel(const MatrixRun& run) {
  return std::string(implementationName(run.implementation)) +
         (run.vectorPathsOff ? ", SIMD off" : "");
}

std::string platformHeading(const MatrixPlatform& platform) {
  switch (platform.ran) {
    case RunWay::Natively:
      return platform.platform + ", natively";
    case RunWay::ThroughItsLoader:
      return platform.platform + ", natively, through its own dynamic loader";
    case RunWay::Emulated:
      return platform.platform + ", emulated (" + platform.emulator + ")";
  }
  // Reached only by a value outside the enumeration; the cases above cover the named ones without
  // a default.
  return platform.platform;
}

// The equal cases are always named, even when there are 0, and the other kinds only when they
// occur. 120 equal cases, 3 only in this run and 2 only in the stored one give "120 equal, 5 only
// in one run".
std::string cellText(const std::optional<MatrixCell>& cell) {
  if (!cell) return "-";
  const auto of = [&](CaseDifference kind) { return cell->cases[static_cast<std::size_t>(kind)]; };
  std::string text = fmt::format("{} equal", of(CaseDifference::Equal));
  for (const CaseDifference kind :
       {CaseDifference::Cell, CaseDifference::Stored, CaseDifference::ReadBack}) {
    if (of(kind) > 0) text += fmt::format(", {} {}", of(kind), differenceName(kind));
  }
  // Which of the two runs holds the case is not told here; the sum is.
  const int inOne = of(CaseDifference::OnlyInThisRun) + of(CaseDifference::OnlyInStoredRun);
  if (inOne > 0) text += fmt::format(", {} only in one run", inOne);
  if (cell->differingDestinations > 0) {
    text += ", " + count(cell->differingDestinations, "destination", "destinations") +
            " given otherwise";
  }
  return text;
}

// Works in two steps: the findings for a run that asked no function return first, because the
// phrases built after them name the functions asked. The second switch then only chooses how those
// phrases are put together.
std::string verdictText(const VectorPathsVerdict& v) {
  switch (v.finding) {
    case VectorPathsFinding::NoSwitch:
      return "asked none of them, so there is no switch: the SDL2-based SDL 1.2 picks its "
             "blitters by SDL 2's own CPU checks, which a preloaded library does not reach";
    case VectorPathsFinding::NoVectorBlitter:
      return "asked none of them: it has no vector blitter to turn off there";
    default:
      break;
  }
  // Sets number and pronoun for the whole sentence, so each ending below has to offer both forms.
  const bool many = v.asked.size() > 1;
  const std::string them = many ? "them" : "it";
  // Cuts the first 7 characters off each name, so "SDL_HasMMX" becomes "MMX". Only the length is
  // used: the names must begin with that prefix, and substr() throws on one shorter than it.
  std::vector<std::string> units;
  for (const std::string& name : v.asked)
    units.push_back(name.substr(std::string("SDL_Has").size()));
  // "its MMX/SSE paths", "its AltiVec path".
  const std::string paths = "its " + joined(units, "/") + (many ? " paths" : " path");
  const std::string asked = "asked " + joined(v.asked, ", ") + "; ";
  const std::string reference = fullName(v.reference);
  // A count that is absent reads as 0 here. The sentence for runs that could not be compared
  // leaves both numbers out, so the 0 is not shown as a result.
  const int off = v.differingWithout.value_or(0);
  const int on = v.differingWith.value_or(0);
  switch (v.finding) {
    case VectorPathsFinding::NothingChanges:
      return asked + "with " + them + " off nothing changes: " + paths +
             (many ? " give" : " gives") + " the plain C code's pixels";
    case VectorPathsFinding::SomeChange:
      return asked + "with " + them + " off " + count(off, "case changes", "cases change") + ": " +
             paths + (many ? " differ" : " differs") + " from the plain C code";
    case VectorPathsFinding::EqualEitherWay:
      return asked + "with or without " + them + " it equals " + reference;
    case VectorPathsFinding::DiffersOnlyOff:
      return asked + "with " + them + " it equals " + reference + ", and with " + them + " off " +
             count(off, "case differs", "cases differ") + " from it";
    case VectorPathsFinding::RemovesAll:
      // "its " is taken off again because the platform's name stands in its place: "ppc's AltiVec
      // path makes them".
      return asked + "turning " + them + " off removes all " + std::to_string(on) +
             " of its differences from " + reference + ": " + v.run.platform + "'s " +
             paths.substr(std::string("its ").size()) + (many ? " make" : " makes") + " them";
    case VectorPathsFinding::RemovesSome:
      // With 12 differences while the paths are on and 5 while they are off, this reads "removes 7
      // of its 12 differences", and 5 stay.
      return asked + "turning " + them + " off removes " + std::to_string(on - off) + " of its " +
             std::to_string(on) + " differences from " + reference + ", and " +
             std::to_string(off) + " stay";
    case VectorPathsFinding::RemovesNone:
      return asked + "turning " + them + " off removes none of its " + std::to_string(on) +
             " differences from " + reference;
    case VectorPathsFinding::Uncompared:
      return asked + "the runs to compare it with, " + reference + "'s and its own with " + them +
             " on, are not both there";
    default:
      return "";
  }
}

// Gathers the runs with the same implementation and word-for-word the same sentence, in order of
// first appearance. Any number or name in the sentence therefore splits groups: two platforms with
// 3 and 4 changed cases are told apart.
std::vector<SaidOfRuns> verdictsSaid(const Matrix& matrix) {
  std::vector<SaidOfRuns> said;
  for (std::size_t i = 0; i < matrix.verdicts.size(); ++i) {
    const VectorPathsVerdict& v = matrix.verdicts[i];
    const std::string label = implementationName(v.run.implementation);
    const std::string text = verdictText(v);
    auto it = std::find_if(said.begin(), said.end(),
                           [&](const SaidOfRuns& s) { return s.label == label && s.text == text; });
    if (it == said.end()) {
      said.push_back(SaidOfRuns{label, {}, text});
      // push_back() may move the vector's storage, which makes the old iterator invalid, so it is
      // taken anew before its use below.
      it = said.end() - 1;
    }
    // An index, not a copy: the groups make sense only together with the matrix they came from,
    // its verdicts unchanged.
    it->verdicts.push_back(i);
  }
  return said;
}

std::string emulationNote(const Emulation& emulation) {
  return "The emulated platforms ran under qemu's user emulation (" +
         (emulation.version.empty() ? std::string("of unknown version") : emulation.version) +
         "): a difference found only there may come from qemu's emulation of the machine, its "
         "vector unit above all, as much as from the library's code. Only that machine itself "
         "can tell them apart.";
}

// Counts bytes, so a character of several bytes takes more of the width than it shows. "ab cd ef"
// at width 5 gives "ab" and "cd ef": the blank after "cd" no longer fits, so the line breaks after
// the blank before it.
std::string foldedAtBlanks(const std::string& text, std::size_t width, std::size_t indent) {
  // fold's own steps: a character that would pass the width breaks the line
  // after its last blank, and is then taken again on the line that follows.
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    for (;;) {
      if (line.size() + 1 <= width) {
        line += c;
        break;
      }
      // What follows the last blank moves to the next line, and the loop then tries the same
      // character again, since the rest may still be too long.
      const std::size_t blank = line.find_last_of(" \t");
      if (blank != std::string::npos) {
        lines.push_back(line.substr(0, blank + 1));
        line.erase(0, blank + 1);
        continue;
      }
      // Happens only with a width of 0: the character is taken all the same, or the loop would
      // never end.
      if (line.empty()) {
        line += c;
        break;
      }
      // A word longer than the width has no blank to break at and is cut where the width ends.
      lines.push_back(line);
      line.clear();
    }
  }
  // The last line is added even when empty, so an empty text still gives one line feed.
  lines.push_back(line);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The blank at which a line was broken is still at its end and is dropped here; a tab there
    // would stay.
    const std::size_t end = lines[i].find_last_not_of(' ');
    const std::string kept = end == std::string::npos ? "" : lines[i].substr(0, end + 1);
    out += (i == 0 ? "" : std::string(indent, ' ')) + kept + "\n";
  }
  return out;
}

std::string toText(const Matrix& matrix) {
  std::string out = "=== the platforms compared, case by case ===\n";
  if (!matrix.hasComparisons()) {
    out += "(one run only: nothing to compare it with)\n";
  } else {
    out +=
        "Each row: a run compared case by case with another's stored run (blendgrid-report\n"
        "--against): the cases equal, and those that differ by what differs first:\n"
        "SDL_gfx's cell, the composite's stored pixels, or its read-back alone; or a case\n"
        "only in one of the runs. \"SIMD off\": the same run with the SDL's SDL_HasMMX,\n"
        "SDL_HasSSE, SDL_HasAltiVec and the like answering \"no\", so that it blits with\n"
        "plain C, where SDL asks them. The sweep's cases are its per-pixel cases and\n"
        "those of every blit family, where both runs hold them.\n\n";
    // Both widths are needed before the first row is printed, hence a pass of its own. The second
    // column starts at the width of its heading, which short cells would otherwise fall below.
    std::size_t labelWidth = 0;
    std::size_t twinWidth = std::string_view("twin pairs").size();
    for (const MatrixPlatform& platform : matrix.platforms) {
      for (const MatrixComparison& c : platform.comparisons) {
        labelWidth = std::max(labelWidth, rowLabel(c).size());
        twinWidth = std::max(twinWidth, cellText(c.twinPairs).size());
      }
    }
    const auto row = [&](const std::string& label, const std::string& twins,
                         const std::string& sweep) {
      // Each nested {} takes its width from the argument after the value, so value and width must
      // stay in pairs. The last column is not padded, which leaves no blanks at the line's end.
      return fmt::format("{:<{}}  {:<{}}  {}\n", label, labelWidth, twins, twinWidth, sweep);
    };
    out += row("", "twin pairs", "sweep");
    for (const MatrixPlatform& platform : matrix.platforms) {
      out += platformHeading(platform) + "\n";
      for (const MatrixComparison& c : platform.comparisons) {
        out += row(rowLabel(c), cellText(c.twinPairs), cellText(c.sweep));
      }
    }
  }
  // Stands outside the branch above, so verdicts are printed even when there are no comparisons.
  if (!matrix.verdicts.empty()) {
    out += "\nThe vector paths turned off (SDL_Has... answering \"no\"), run by run:\n";
    for (const SaidOfRuns& said : verdictsSaid(matrix)) {
      std::vector<std::string> platforms;
      for (const std::size_t i : said.verdicts)
        platforms.push_back(matrix.verdicts[i].run.platform);
      out += foldedAtBlanks("- " + said.label + " on " + joined(platforms, ", ") + ": " + said.text,
                            kWidth, kVerdictIndent);
    }
  }
  if (matrix.emulation) out += "\n" + foldedAtBlanks(emulationNote(*matrix.emulation), kWidth, 0);
  return out;
}

}  // namespace blendgrid
