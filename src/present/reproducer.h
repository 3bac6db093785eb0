// A case to reproduce alone, as a short C program for a bug report
// upstream (reproducer_program.h writes it): the case, its destination as
// the run gave it, the checks that the run made of it and what each found,
// and the run's checksums; for a comparison, the other run's case, which
// is then the program's one reference.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/pixels.h"
#include "measure/blit_families.h"
#include "measure/case_space.h"
#include "measure/checksums.h"
#include "measure/family_record.h"
#include "measure/library_versions.h"
#include "measure/sweep.h"
#include "measure/twin_pairs.h"
#include "runs/run_comparison.h"

namespace blendgrid {

// What a reproducer checks of its case, as the run's report checks it.
enum class ReproducerCheck {
  TwinCellsAlike,        // a twin pair's ABGR cell against its RGBA twin's
  TwinsAlike,            // and its composite
  LikeRgba,              // a per-pixel case's composite against the RGBA order's
  DestinationAlphaKept,  // per-pixel alpha leaves the destination's alpha as it was
  LikeReferenceSource,   // a family's blit against the same blit from its reference source
  LikePlainTwin,         // an RLE blit against the same blit without SDL_RLEACCEL
  KeyedPixelsKept,       // the key leaves the destination as it was
  AlphaAsPromised,       // the destination's alpha as the table of blit semantics says
  LikeStoredRun,         // the checksums of another run's case
};

// A check, and what it found on the run the program is made from: the
// pixels unlike the reference (for LikeStoredRun, 1 where a checksum
// differs); 0 where it held.
struct ReproducerFinding {
  ReproducerCheck check;
  long found = 0;
};

// The destination as the run gave it.
struct ReproducedDestination {
  std::size_t row = 0;  // of kDestinations
  std::string name;     // the format SDL gave
  int bitsPerPixel = 0;
  ChannelMasks masks{};
};

// Another run's case that the program shows the difference from.
struct OtherRunCase {
  std::string run;  // the libraries and platform it ran on
  CaseDigest digest;
};

struct Reproduction {
  RunKind kind = RunKind::Sweep;
  std::size_t pair = 0;  // of kTwinPairs, for the twin report
  // Of a twin pair, the composite that the program checksums: 0 the RGBA
  // twin's, 1 the ABGR twin's.
  std::size_t composite = 1;
  // For the sweep, its case as the per-pixel family as made, from the
  // source of its order; for the blit families, the case's own.
  FamilyKey key;
  ReproducedDestination destination;
  std::string madeOn;                       // the libraries and platform of the run it is made from
  std::vector<ReproducerFinding> findings;  // every check the program makes
  bool refused = false;                     // the run's blit was refused
  Checksums checksums;                      // the run's
  std::optional<OtherRunCase> other;        // for a comparison: the only check

  bool faultFound() const;
  // The checks its program makes: those that found the fault on the run
  // it is made from, or where none did, the first the case has, so that
  // the program shows the case holding here and can show it failing
  // elsewhere. None for a comparison, whose check is the other run's.
  std::vector<ReproducerCheck> checksMade() const;
};

// The reproductions of a case measured: every check that the run makes of
// it.
Reproduction reproductionOf(const PairReport& pair, std::size_t index,
                            const LibraryVersions& libraries);
Reproduction reproductionOf(const SweepCase& measured, const DestinationRecord& destination,
                            const LibraryVersions& libraries);
Reproduction reproductionOf(const FamilyRecord& record, const DestinationRecord& destination,
                            const LibraryVersions& libraries);

// A case of a comparison that both runs hold, of kind the comparison's
// (or of the blit families, kind Families), checked against the stored
// run's digest alone.
Reproduction reproductionOf(RunKind kind, std::size_t index, const RunDigest& thisRun,
                            const CaseDigest& thisCase, const RunDigest& storedRun,
                            const CaseDigest& storedCase);

// The libraries and platform of a run, as a reproducer names them:
// "SDL 1.2.15 (classic), x86_64 little-endian, amd64".
std::string runDescription(const LibraryVersions& libraries);

// A file name for it, of this program's own names alone:
// "sweep-screen24-ARGB-red-185.c".
std::string reproducerFileName(const Reproduction& reproduction);

// What it reproduces, on one line: "RGB888 screen, per-pixel, ARGB, red,
// alpha 185: 1019 pixels unlike the RGBA order's".
std::string reproducerSummary(const Reproduction& reproduction);

}  // namespace blendgrid
