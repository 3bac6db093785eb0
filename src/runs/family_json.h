// The blit families of a sweep (family_record.h) in its JSON document: under
// "families", what each check found, family by family on each destination;
// and "family_cases", one compact line for each destination, conversion,
// family, source and colour, its cases' values by alpha in lists:
//
//   {"destination":"RGB565","conversion":"as made","family":"per-surface",
//    "source":"RGB565","colour":[255,0,0],"alphas":[0,255],
//    "source_checksums":["1f2e3d4c"],"stored":["...", ...],
//    "points":[[12,[r,g,b,a],[r,g,b,a],[r,g,b,a]], ...],
//    "ideal":[[[r,g,b,a],[r,g,b,a],[r,g,b,a]], ...],
//    "findings":[{"alpha":12,"unlike_reference":{...}}, ...]}
//
// "alphas" are the first and last alpha of the lists: every alpha for a
// family with an alpha, 255 alone for one without. "source_checksums" holds
// one checksum of the source as drawn where it is drawn alike at every
// alpha, and one an alpha where it is not (per-pixel alpha). "stored" holds
// the checksum of each composite's stored pixels over the disc's corner.
// "points" holds the composite's values at the three sample points only
// where they may differ from the case that the line's case follows: the
// reference source's case of the same family (its "ref."), or, for the
// reference source itself in an RLE family, the same blit without RLE.
// Where a case has no points, they are that case's. "ideal" holds, for
// each entry of "points" in its order, the ideal at each of its three
// points, of the pixel asked for, as the destination holds it
// (familyIdeal, blit_families.h): a case that follows another has no
// ideals in the line, since its ideal need not be the other's. "findings"
// lists the cases that a check found otherwise than it holds them to.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "measure/sweep.h"

namespace blendgrid {

// The "families" object: the families, sources and conversions by name,
// SDL's messages for the blits it refused, and each check's cases.
nlohmann::ordered_json familiesJson(const SweepReport& report);

// The "family_cases" list's lines, as documentText's writeList writes a list.
void appendFamilyLines(std::string& out, const SweepReport& report);

}  // namespace blendgrid
