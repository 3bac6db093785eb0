/*
 * Gathers what is known of one measured case into a Reproduction, which is then enough to name it,
 * sum it up and write a program from it. The reproductionOf() overloads fill it from a twin pair,
 * a sweep case, a family record, or the digests of the same case in two runs. A sweep case is held
 * under a per-pixel family key, so that later code reads one kind of key for both. checksMade()
 * and faultFound() work from the findings and the refusal, and so the overloads must record a
 * refusal apart from the pixel counts.
 */
#include "present/reproducer.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "present/names.h"

namespace blendgrid {
namespace {

// at() throws std::out_of_range for a row outside the table, where an index in brackets would read
// past its end.
bool isScreen(std::size_t row) { return kDestinations.at(row).source == DestinationSource::Screen; }

// The twin report's destination: the 32-bit screen's format.
ReproducedDestination twinDestination() {
  const std::size_t row = rowOf(Destination::Screen32);
  return ReproducedDestination{row, destinationName(row), kDestinations[row].bitsPerPixel,
                               kDestinations[row].masks};
}

// A sweep case, as the per-pixel family's case as made from its order.
FamilyKey familyKeyOf(const CaseKey& key) {
  // A sweep key has no conversion and no family, so both are fixed here; its order becomes the
  // source format, and the rest is carried over.
  return FamilyKey{key.destination,          Conversion::AsMade, BlitFamily::PerPixel,
                   sourceOfOrder(key.order), key.colour,         key.alpha};
}

}  // namespace

std::vector<ReproducerCheck> Reproduction::checksMade() const {
  std::vector<ReproducerCheck> made;
  for (const ReproducerFinding& f : findings) {
    if (f.found != 0) made.push_back(f.check);
  }
  // With findings of 0 and 0 the first of them is still made, so the order in which
  // reproductionOf() adds them decides which check stands for a case that held. A refused blit
  // adds none here, the refusal being the fault itself, and a case without findings gives an empty
  // list.
  if (made.empty() && !refused && !findings.empty()) made.push_back(findings.front().check);
  return made;
}

bool Reproduction::faultFound() const {
  // A refusal counts alone, even where the findings are all 0.
  return refused || std::any_of(findings.begin(), findings.end(),
                                [](const ReproducerFinding& f) { return f.found != 0; });
}

std::string runDescription(const LibraryVersions& libraries) {
  std::string text = "SDL " + sdlDescription(libraries);
  // The platform is left out where the libraries carry no record of the run.
  if (libraries.run) text += ", " + printable(libraries.run->platform);
  return text;
}

Reproduction reproductionOf(const PairReport& pair, std::size_t index,
                            const LibraryVersions& libraries) {
  Reproduction r;
  r.kind = RunKind::TwinPairs;
  r.pair = index;
  r.destination = twinDestination();
  r.madeOn = runDescription(libraries);
  // The composites come before the cells, because checksMade() takes the front finding when
  // neither differs.
  r.findings = {{ReproducerCheck::TwinsAlike, pair.composites.differingPixels},
                {ReproducerCheck::TwinCellsAlike, pair.cellSurfaces.differingPixels}};
  // These are the ABGR twin's sums, which fits composite, left here at its default of 1.
  r.checksums = pair.abgrChecksums;
  return r;
}

namespace {

ReproducedDestination reproducedDestination(const DestinationRecord& d) {
  return ReproducedDestination{d.index, d.name, d.bitsPerPixel, d.masks};
}

}  // namespace

Reproduction reproductionOf(const SweepCase& measured, const DestinationRecord& destination,
                            const LibraryVersions& libraries) {
  Reproduction r;
  r.kind = RunKind::Sweep;
  r.key = familyKeyOf(measured.key);
  r.destination = reproducedDestination(destination);
  r.madeOn = runDescription(libraries);
  // An absent measurement adds no finding, which is not the same as a finding of 0: that one says
  // the check was made and held.
  if (measured.versusRgba) {
    r.findings.push_back({ReproducerCheck::LikeRgba, measured.versusRgba->differingPixels});
  }
  if (measured.destinationAlpha) {
    r.findings.push_back(
        {ReproducerCheck::DestinationAlphaKept, measured.destinationAlpha->changedPixels});
  }
  r.checksums = measured.checksums;
  return r;
}

Reproduction reproductionOf(const FamilyRecord& record, const DestinationRecord& destination,
                            const LibraryVersions& libraries) {
  Reproduction r;
  r.kind = RunKind::Families;
  r.key = record.key();
  r.destination = reproducedDestination(destination);
  r.madeOn = runDescription(libraries);
  r.refused = record.has(FamilyRecord::kRefused);
  // A case drawn from its family's reference source would be compared with itself, so it gets no
  // such finding.
  if (r.key.source != referenceSourceOf(r.key.family)) {
    r.findings.push_back(
        {ReproducerCheck::LikeReferenceSource, record.versusReference.differing.pixels});
  }
  if (familyRow(r.key.family).rle) {
    r.findings.push_back({ReproducerCheck::LikePlainTwin, record.versusPlainTwin.differing.pixels});
  }
  // Whether the key holds is asked for this source's format, with or without an alpha channel, and
  // not of the family alone.
  if (familyRow(r.key.family).keysFrom(sourceRow(r.key.source).hasAlpha())) {
    r.findings.push_back({ReproducerCheck::KeyedPixelsKept, record.keyed.pixels});
  }
  if (destination.hasAlpha()) {
    r.findings.push_back({ReproducerCheck::AlphaAsPromised, record.alphaUnlikePromise.pixels});
  }
  r.checksums = record.checksums;
  return r;
}

Reproduction reproductionOf(RunKind kind, std::size_t index, const RunDigest& thisRun,
                            const CaseDigest& thisCase, const RunDigest& storedRun,
                            const CaseDigest& storedCase) {
  Reproduction r;
  r.kind = kind;
  if (kind == RunKind::TwinPairs) {
    r.pair = index;
    r.destination = twinDestination();
  } else {
    // The index counts in the case order of its own kind: the same number names one case of the
    // sweep and another of the blit families.
    if (kind == RunKind::Sweep) {
      r.key = familyKeyOf(caseKeyAt(index));
    } else {
      r.key = familyKeyOfCase(index);
    }
    const DestinationDigest* d = thisRun.destination(r.key.destination);
    if (d != nullptr) {
      r.destination = ReproducedDestination{d->row, d->name, d->bitsPerPixel, d->masks};
    }
  }
  r.madeOn = runDescription(thisRun.libraries);
  // The twin report's digest holds the RGBA twin's composite first and the
  // ABGR twin's second: the program checksums the first that differs.
  std::size_t shown = 0;
  if (kind == RunKind::TwinPairs) {
    // Where the RGBA sums are equal this gives 1, so the ABGR twin is also the one shown when
    // neither differs, and the finding below is then 0.
    shown = thisCase.checksums[0] == storedCase.checksums[0] ? 1 : 0;
    r.composite = shown;
  }
  r.checksums = thisCase.checksums[shown];
  OtherRunCase other{runDescription(storedRun.libraries), storedCase};
  // The copy of the stored digest is rearranged so that slot 0 holds the twin shown, as the
  // program's writer reads slot 0 alone. With shown at 1, the ABGR sums and values take the RGBA
  // ones' place; with 0 nothing changes.
  other.digest.checksums[0] = storedCase.checksums[shown];
  for (auto& point : other.digest.values) point[0] = point[shown];
  r.other = std::move(other);
  const bool differs = !(thisCase.checksums[shown] == storedCase.checksums[shown]);
  r.findings.push_back({ReproducerCheck::LikeStoredRun, differs ? 1 : 0});
  return r;
}
std::string reproducerSummary(const Reproduction& r) {
  std::string found;
  for (const ReproducerFinding& f : r.findings) {
    if (f.found == 0) continue;
    if (!found.empty()) found += "; ";
    switch (f.check) {
      case ReproducerCheck::TwinCellsAlike:
        found += fmt::format("{} pixels of the cells differ", f.found);
        break;
      case ReproducerCheck::TwinsAlike:
        found += fmt::format("{} pixels of the composites differ", f.found);
        break;
      case ReproducerCheck::LikeRgba:
        found += fmt::format("{} pixels unlike the RGBA order's", f.found);
        break;
      case ReproducerCheck::DestinationAlphaKept:
        found += fmt::format("the destination's alpha changed in {} pixels", f.found);
        break;
      case ReproducerCheck::LikeReferenceSource:
        found += fmt::format("{} pixels unlike the {} source's", f.found,
                             sourceRow(referenceSourceOf(r.key.family)).name);
        break;
      case ReproducerCheck::LikePlainTwin:
        found += fmt::format("{} pixels unlike the blit without RLE", f.found);
        break;
      case ReproducerCheck::KeyedPixelsKept:
        found += fmt::format("{} keyed pixels changed the destination", f.found);
        break;
      case ReproducerCheck::AlphaAsPromised:
        found += fmt::format("{} pixels of alpha unlike the table's promise", f.found);
        break;
      case ReproducerCheck::LikeStoredRun:
        found += "unlike the other run";
        break;
    }
  }
  if (r.refused) found = "the blit was refused" + (found.empty() ? "" : "; " + found);
  if (found.empty()) found = "no fault";
  std::string what;
  if (r.kind == RunKind::TwinPairs) {
    const Cell& cell = twinCellOf(r.pair);
    what =
        fmt::format("twin pair {}, {} alpha {}", r.pair + 1, colourName(cell.colour), cell.alpha);
  } else {
    const bool screen = isScreen(r.destination.row);
    what = fmt::format("{}{}, {}{}, {}, {}, alpha {}", printable(r.destination.name),
                       screen ? " screen" : "",
                       r.key.conversion == Conversion::DisplayFormat ? "display format, " : "",
                       familyRow(r.key.family).name, sourceRow(r.key.source).name,
                       colourName(r.key.colour), r.key.alpha);
  }
  // The program's writer takes the case's name from this line by cutting at the first colon, so
  // the part before it has to be free of colons.
  return what + ": " + found;
}

std::string reproducerFileName(const Reproduction& r) {
  if (r.kind == RunKind::TwinPairs) return fmt::format("pair-{}.c", r.pair + 1);
  // The name is built from the row's own table entries and not from r.destination.name, which may
  // come from a stored file and hold characters unfit for a file name.
  const DestinationRow& row = kDestinations.at(r.destination.row);
  const std::string destination = row.source == DestinationSource::Screen
                                      ? fmt::format("screen{}", row.bitsPerPixel)
                                      : "offscreen-" + destinationName(r.destination.row);
  if (r.kind == RunKind::Sweep) {
    return fmt::format("sweep-{}-{}-{}-{}.c", destination, sourceRow(r.key.source).name,
                       colourName(r.key.colour), r.key.alpha);
  }
  // The conversion is part of the name, so that a case made as it is and the same case converted
  // get files of their own.
  return fmt::format("family-{}{}-{}-{}-{}-{}.c", destination,
                     r.key.conversion == Conversion::DisplayFormat ? "-display-format" : "",
                     familyRow(r.key.family).name, sourceRow(r.key.source).name,
                     colourName(r.key.colour), r.key.alpha);
}

}  // namespace blendgrid
