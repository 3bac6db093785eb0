/*
 * Folds the findings in one pass into two sets of totals, one slot for each family and a list of
 * destinations in order of appearance, then prints both sets as tables with one row format. A
 * destination's totals grow only while its findings follow one another, so the order of the input
 * decides the rows of the second table.
 */
#include "present/family_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>

#include "present/names.h"

namespace blendgrid {
namespace {

// The columns and their blanks come to 77 characters. A name longer than 26 is not cut: it pushes
// its row's numbers to the right.
constexpr const char* kRow = "{:<26} {:>7} {:>7} {:>7} {:>6} {:>6} {:>6} {:>5}\n";

std::string rowText(const std::string& name, const FindingTotals& t) {
  return fmt::format(kRow, name, t.cases, t.refused, t.reference, t.twin, t.keyed, t.alpha,
                     t.ideal);
}

std::string headText(const std::string& first) {
  return fmt::format(kRow, first, "cases", "refused", "ref.", "twin", "keyed", "alpha", "ideal");
}

}  // namespace

std::string familyFindingsText(const std::vector<FamilyFindings>& findings,
                               const std::vector<DestinationRecord>& destinations) {
  std::string out =
      "The blit families, beside the per-pixel cases as made above: how many\n"
      "cases each check finds unlike what it holds them to. refused: SDL refused\n"
      "the blit. ref.: unlike the family's reference source (RGBA for per-pixel\n"
      "alpha, XRGB8888 otherwise). twin: unlike the same blit without RLE. keyed:\n"
      "a keyed pixel changed the destination. alpha: the destination's alpha is\n"
      "not what SDL 1.2's table of blit semantics promises. ideal: the largest\n"
      "difference from the table's ideal at the sample points, in levels.\n\n";
  std::array<FindingTotals, kBlitFamilies.size()> byFamily{};
  std::vector<std::pair<std::string, FindingTotals>> byDestination;
  for (const FamilyFindings& f : findings) {
    byFamily[static_cast<std::size_t>(f.family)].add(f);
    std::string name = destinationName(f.destination);
    // A destination without a record keeps the plain name.
    for (const DestinationRecord& d : destinations) {
      if (d.index == f.destination) name = destinationLabel(d);
    }
    if (f.conversion == Conversion::DisplayFormat) name += ", converted";
    // Only the last entry is looked at, so a name that returns after another one opens a second
    // row.
    if (byDestination.empty() || byDestination.back().first != name) {
      byDestination.emplace_back(name, FindingTotals{});
    }
    byDestination.back().second.add(f);
  }
  out += headText("family");
  for (const BlitFamilyRow& f : kBlitFamilies) {
    const FindingTotals& t = byFamily[static_cast<std::size_t>(f.family)];
    // A family without cases gets no row, rather than a row of zeros.
    if (t.cases > 0) out += rowText(f.name, t);
  }
  out += "\n" + headText("destination");
  for (const auto& [name, t] : byDestination) out += rowText(name, t);
  return out;
}

}  // namespace blendgrid
