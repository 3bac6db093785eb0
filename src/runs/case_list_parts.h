// A sweep's long list of cases, laid out as this program writes it, one
// case a line, read in parts at the same time, each part by a thread of its
// own with a parser of its own. A raw newline stands outside every JSON
// string, so the list's text is cut at newlines into parts, and each line
// is read as a document of its own by the same CaseReader that reads the
// list whole: a line holds one case and its comma, the last one none. The
// parts' cases are what reading the list whole makes of them. Where
// anything is other than so, ReadWhole is thrown, and the document is to
// be read again whole, which says what is wrong with it, if anything.
#pragma once

#include <simdjson.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "measure/case_space.h"
#include "runs/case_reader.h"
#include "runs/json_walker.h"
#include "runs/run_comparison.h"

namespace blendgrid {

// Thrown where a list of cases read in parts is to be read whole instead.
struct ReadWhole {};

// A long list of cases cut out of its document: the text between its
// brackets, which lies in the whole document's text, and the empty list
// that stands in its place in the rest of the document, which is read
// without it; and the end of the whole text's padding, which is past each
// line's too.
struct CutList {
  std::string_view lines;
  const char* placeholder = nullptr;
  const char* paddedEnd = nullptr;
};

// The list of a sweep's cases, between a line "  \"cases\": [" and a line
// "  ]", cut out of text: restOut is then the rest of the document, with an
// empty list in the list's place, and padded for the parser. None where
// text is laid out otherwise.
std::optional<CutList> cutCaseList(const simdjson::padded_string_view& text, std::string& restOut);

// The cases of a list cut out, as reader reads them, and the names of the
// destinations that they stand for by their places, as one reading of the
// whole list numbers them; list is the list's path.
struct CasesRead {
  std::vector<DigestedCase> cases;
  std::vector<std::string> names;
};
CasesRead readInParts(const CaseReader& reader, const CaseSpace& space, const CutList& cut,
                      const Path& list);

}  // namespace blendgrid
