// The lines of a stored sweep's blit families (family_json.h), one at a time
// on a walk of its document (json_walker.h), each checked whole: its cases,
// at the index of kFamilyCaseSpace, with its destination standing for its
// place among the names, as CaseReader leaves them; and which of them hold
// points of their own, and the ideals there from schema kIdealsSchema on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "measure/blit_families.h"
#include "runs/json_walker.h"
#include "runs/run_comparison.h"

namespace blendgrid {

class FamilyLineReader {
 public:
  FamilyLineReader(const Walker& walk, std::int64_t schema);

  void read(json::value v, const Path& path, std::vector<DigestedCase>& cases,
            std::vector<bool>& withPoints, std::vector<std::string>& names) const;

 private:
  using AtPoints = std::array<Rgba, kFamilyPoints.size()>;

  // What a line says, as it is read.
  struct Line {
    std::string destination;
    std::array<std::size_t, kFamilyAxes.size()> values{};
    std::array<std::int64_t, fields::kAlphas.most> alphas{};
    std::vector<Uint32> sources, stored;
    std::vector<std::pair<std::int64_t, AtPoints>> points;  // by alpha
    std::vector<AtPoints> ideals;                           // of each of points
    std::size_t rleFlags = 0;
    bool rleGiven = false;
    bool idealsGiven = false;
    std::vector<std::int64_t> findings;  // their alphas
  };

  void readField(std::string_view key, json::value v, const Path& path, Line& line) const;
  void readAlphas(json::value v, const Path& path, Line& line) const;
  void readChecksums(json::value v, const Path& path, const ArrayField& field,
                     std::vector<Uint32>& list) const;
  // An entry of "points": an alpha and the values at the points.
  void readPointEntry(json::value v, const Path& path, Line& line) const;
  // An entry of "ideal": the ideals at the points.
  void readIdealEntry(json::value v, const Path& path, Line& line) const;
  void readRleFlags(json::value v, const Path& path, Line& line) const;
  // What the line says of its cases goes with its family and source.
  void checkLine(const Line& line, const Path& path) const;
  // A count of the corner's pixels, and the first of them, and the largest
  // difference where fields names it.
  void readPixels(json::value v, const Path& path,
                  std::initializer_list<std::string_view> required) const;
  // A case's findings, checked whole; its alpha.
  std::int64_t readFinding(json::value v, const Path& path) const;
  void readRefusal(json::value v, const Path& path) const;

  const Walker& walk_;
  // The fields of a line: its ideals too from schema kIdealsSchema on.
  std::vector<std::string_view> required_;
};

}  // namespace blendgrid
