// What a stored run of a kind holds beside its schema and kind, read on a
// walk of its document (json_walker.h) and made its digest: each of the
// document's fields that the kind requires is handed to take() (the
// libraries, where it ran, the sweep's destinations, its blit families and
// the list of cases), and finish() checks the whole once the document has
// been read: each destination that a case names is one measured of the
// list, each case is there once, and each family case's points are its own
// or those of the case it follows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "measure/case_space.h"
#include "runs/case_list_parts.h"
#include "runs/case_reader.h"
#include "runs/family_line_reader.h"
#include "runs/json_walker.h"
#include "runs/run_comparison.h"

namespace blendgrid {

class RunReader {
 public:
  // Where a list was cut out of the document's text, the list is read in
  // parts (case_list_parts.h) where the document holds its placeholder.
  RunReader(const Walker& walk, RunKind kind, std::int64_t schema, const CutList* cut = nullptr);

  // Whether the list cut out was read in the placeholder's place: where it
  // was not, the document read is not the whole one.
  bool readCut() const { return cutRead_; }

  // The fields that take() is given: where it ran only if the run says,
  // and then last.
  std::vector<std::string_view> required(bool saysWhereItRan) const;

  void take(std::string_view key, json::value value, const Path& at);

  RunDigest finish();

 private:
  void readDestinations(json::value v, const Path& path);
  // The cases by their destinations' rows, which the document's list gives.
  void placeDestinations();
  // The cases by their index, each once.
  void sortCases();
  // The case at index, the place-th of the list, is one that came before.
  [[noreturn]] void failRepeat(std::size_t index, std::size_t place) const;
  // The family cases by their index, each once, a case converted for a
  // screen only onto one, and each case's points its own or those of the
  // case it follows (family_json.h).
  void finishFamilies();
  // Gives each family case that follows another, of sorted, that case's
  // points, where it has them; returns whether any waits for the points of
  // one that has none yet, which the last round refuses.
  bool followPoints(std::vector<DigestedCase>& sorted, std::vector<bool>& own, bool last) const;

  const Walker& walk_;
  const CaseSpace& space_;
  CaseReader cases_;
  FamilyLineReader familyLines_;
  const CutList* cut_;
  bool cutRead_ = false;
  RunDigest run_;
  std::vector<bool> familyPoints_;             // whether each family case has points of its own
  std::vector<std::string> destinationNames_;  // of the cases, as they come
  std::vector<DestinationDigest> listed_;
};

}  // namespace blendgrid
