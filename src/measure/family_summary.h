// What the family sweep found, family by family and destination by
// destination, from its records (family_record.h): how many cases each
// check found unlike what it holds them to, and the first of them. Plain
// data for the reports to present.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "measure/family_record.h"

namespace blendgrid {

// A count of cases, and the first of them in the space's order.
struct CaseCount {
  std::size_t cases = 0;
  std::optional<std::size_t> first;  // its index in the family space

  void add(std::size_t index) {
    if (cases++ == 0) first = index;
  }
};

// One family onto one destination, in one conversion.
struct FamilyFindings {
  std::size_t destination = 0;  // its row
  Conversion conversion = Conversion::AsMade;
  BlitFamily family = BlitFamily::PerPixel;
  std::size_t cases = 0;
  CaseCount refused;              // SDL_BlitSurface (or the conversion) refused
  CaseCount unlikeReference;      // the composite unlike the reference source's
  CaseCount unlikePlainTwin;      // an RLE family: unlike the same blit without RLE
  CaseCount keyedChanged;         // a keyed pixel changed the destination
  CaseCount alphaUnlikePromise;   // the destination's alpha not what the table promises
  CaseCount rleShown;             // an RLE family: SDL_RLEACCEL among the flags after the blit
  int largestIdealDeviation = 0;  // over the points of every case not refused, in size
  std::optional<std::size_t> worstCase;

  // Whether any check found a case unlike what it holds it to.
  bool anyFinding() const {
    return refused.cases + unlikeReference.cases + unlikePlainTwin.cases + keyedChanged.cases +
               alphaUnlikePromise.cases >
           0;
  }
};

// The findings of several of those together: each check's cases summed,
// the largest deviation kept.
struct FindingTotals {
  std::size_t cases = 0, refused = 0, reference = 0, twin = 0, keyed = 0, alpha = 0;
  int ideal = 0;

  void add(const FamilyFindings& f) {
    cases += f.cases;
    refused += f.refused.cases;
    reference += f.unlikeReference.cases;
    twin += f.unlikePlainTwin.cases;
    keyed += f.keyedChanged.cases;
    alpha += f.alphaUnlikePromise.cases;
    ideal = std::max(ideal, f.largestIdealDeviation);
  }
  bool anyFinding() const { return refused + reference + twin + keyed + alpha > 0; }
};

// The findings of every family onto every destination and conversion that
// the records hold, in the space's order of destination, conversion and
// family.
std::vector<FamilyFindings> summarizeFamilies(const std::vector<FamilyRecord>& records);

}  // namespace blendgrid
