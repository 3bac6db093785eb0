#include "measure/family_sweep.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "core/error.h"
#include "core/pattern.h"
#include "core/surface.h"

namespace blendgrid {
namespace {

constexpr SDL_Rect kCorner{0, 0, kDiscCorner, kDiscCorner};

// The families that a unit is of, each measured with its RLE twin: those
// without RLE, in the order of kBlitFamilies.
constexpr std::size_t countUnitFamilies() {
  std::size_t n = 0;
  for (const BlitFamilyRow& f : kBlitFamilies) n += f.withoutRle == f.family ? 1 : 0;
  return n;
}
constexpr std::size_t kUnitFamilyCount = countUnitFamilies();
constexpr std::array<BlitFamily, kUnitFamilyCount> unitFamilies() {
  std::array<BlitFamily, kUnitFamilyCount> families{};
  std::size_t n = 0;
  for (const BlitFamilyRow& f : kBlitFamilies) {
    if (f.withoutRle == f.family) families[n++] = f.family;
  }
  return families;
}
constexpr std::array<BlitFamily, kUnitFamilyCount> kUnitFamilies = unitFamilies();

constexpr std::optional<BlitFamily> rleTwinOf(BlitFamily family) {
  for (const BlitFamilyRow& f : kBlitFamilies) {
    if (f.rle && f.withoutRle == family) return f.family;
  }
  return std::nullopt;
}

std::size_t unitsOf(BlitFamily family) {
  return kColours.size() * static_cast<std::size_t>(alphaLevelsOf(family));
}

// The units of one screen's conversion, or of none.
std::size_t unitsAScreen() {
  std::size_t count = 0;
  for (const BlitFamily family : kUnitFamilies) count += unitsOf(family);
  return count;
}

// The destinations' rows that are screens, in their order.
constexpr std::size_t countScreens() {
  std::size_t n = 0;
  for (const DestinationRow& d : kDestinations) n += d.source == DestinationSource::Screen ? 1 : 0;
  return n;
}
constexpr std::size_t kScreenCount = countScreens();
constexpr std::array<std::size_t, kScreenCount> screenRows() {
  std::array<std::size_t, kScreenCount> rows{};
  std::size_t n = 0;
  for (std::size_t row = 0; row < kDestinations.size(); ++row) {
    if (kDestinations[row].source == DestinationSource::Screen) rows[n++] = row;
  }
  return rows;
}
constexpr std::array<std::size_t, kScreenCount> kScreenRows = screenRows();

// A composite of a unit's blits, and the checksums of its corner as it
// holds it and as it reads back, where a case measured them.
struct Composite {
  SurfacePtr surface{nullptr, SDL_FreeSurface};
  std::optional<Uint32> checksum;
  std::optional<Uint32> readBack;  // where the sweep's own case measured it

  // Before the composite is blitted anew.
  void forget() {
    checksum.reset();
    readBack.reset();
  }
};

// A destination's backdrop, and the composites of a unit's four blits on
// it: the reference source's and another source's, each with and without
// RLE.
struct FamilyTarget {
  const DestinationRecord* record;
  SurfacePtr backdrop;
  std::array<Composite, 4> composites;

  Composite& composite(bool reference, bool rle) {
    return composites[(reference ? 0 : 2) + (rle ? 1 : 0)];
  }
};

std::vector<FamilyTarget> familyTargetsFor(const std::vector<DestinationRecord>& destinations) {
  std::vector<FamilyTarget> targets;
  for (const DestinationRecord& d : destinations) {
    if (!d.measured()) continue;
    FamilyTarget t{&d, makeDestination(d), {}};
    for (Composite& c : t.composites) c.surface = copyDestination(d, t.backdrop.get());
    targets.push_back(std::move(t));
  }
  return targets;
}

// The screen whose mode is set, for the units of the display format that
// convert onto it.
class ScreenMode {
 public:
  // The target that a unit goes onto alone: its screen's, the mode set for
  // it, for a unit of the display format; none for a unit as made, which
  // goes onto every target. Whether the unit has a target at all: its
  // screen may not be measured.
  bool targetOf(const FamilyUnit& unit, std::vector<FamilyTarget>& targets, FamilyTarget*& onto) {
    onto = nullptr;
    if (unit.conversion != Conversion::DisplayFormat) return true;
    for (FamilyTarget& t : targets) {
      if (t.record->index == unit.screen) onto = &t;
    }
    if (onto == nullptr) return false;
    const int depth = onto->record->row().bitsPerPixel;
    if (depth != depth_) {
      if (SDL_SetVideoMode(kScreenWidth, kScreenHeight, depth, 0) == nullptr) {
        throw sdlError("SDL_SetVideoMode failed for the " + onto->record->name + " screen");
      }
      depth_ = depth;
    }
    return true;
  }

 private:
  int depth_ = kScreenDepth;  // the mode that HeadlessVideo set
};

// The sources that a worker has drawn: one of each format and colour for
// the families without per-pixel alpha, which every case of the colour
// blits, and for per-pixel alpha those of the unit in hand, of its alpha.
class SourceShelf {
 public:
  const DrawnSource& sourceOf(SourceFormat source, const FamilyUnit& unit) {
    const auto format = static_cast<std::size_t>(source);
    const auto alpha = static_cast<std::uint8_t>(unit.alpha);
    if (!familyRow(unit.family).perPixelAlpha) {
      std::optional<DrawnSource>& s =
          opaque_[format * kColours.size() + static_cast<std::size_t>(unit.colour)];
      if (!s) s.emplace(source, unit.family, unit.colour, alpha);
      return *s;
    }
    std::optional<DrawnSource>& s = perPixel_[format];
    if (!s || s->colour() != unit.colour || s->alpha() != alpha) {
      s.reset();  // before the next is drawn: a cell is large
      s.emplace(source, unit.family, unit.colour, alpha);
    }
    return *s;
  }

 private:
  std::array<std::optional<DrawnSource>, kSourceFormats.size() * kColours.size()> opaque_;
  std::array<std::optional<DrawnSource>, kSourceFormats.size()> perPixel_;
};

// One blit of the family sweep: the family (a unit's or its RLE twin's),
// from which source, onto which target.
struct FamilyBlitAt {
  const FamilyUnit& unit;
  BlitFamily family;
  const DrawnSource& source;
  bool reference;  // from the family's reference source
  FamilyTarget& target;

  bool rle() const { return family != unit.family; }
  Composite& composite() const { return target.composite(reference, rle()); }
};

// The family sweep's blits for the units that nextUnit hands out, in their
// order, each handed to onBlit: for each target of the unit, each source
// that the family goes with and the selection chooses, the reference
// source first, so that the others compare with it; each with the family,
// then its RLE twin where that is chosen. Each source is drawn once.
template <typename OnBlit>
void forEachFamilyBlit(const std::vector<DestinationRecord>& destinations,
                       const FamilySelection& selection,
                       const std::function<std::optional<std::size_t>()>& nextUnit,
                       const OnBlit& onBlit) {
  std::vector<FamilyTarget> targets = familyTargetsFor(destinations);
  ScreenMode screen;
  SourceShelf shelf;
  for (std::optional<std::size_t> next = nextUnit(); next; next = nextUnit()) {
    const FamilyUnit unit = familyUnitAt(*next);
    FamilyTarget* onto = nullptr;
    if (!screen.targetOf(unit, targets, onto)) continue;
    const std::optional<BlitFamily> twin = rleTwinOf(unit.family);
    // The sweep's own cases are of every order's source, chosen or not.
    const bool everySource = selection.sweeps(unit.family, unit.conversion);
    std::vector<SourceFormat> sources{referenceSourceOf(unit.family)};
    for (const SourceFormatRow& s : kSourceFormats) {
      if (s.format != sources.front() && (everySource || selection.has(s.format)) &&
          familyApplies(unit.family, s.format)) {
        sources.push_back(s.format);
      }
    }
    for (FamilyTarget& target : targets) {
      if (onto != nullptr && &target != onto) continue;
      for (const SourceFormat source : sources) {
        const DrawnSource& drawn = shelf.sourceOf(source, unit);
        const bool reference = source == sources.front();
        onBlit(FamilyBlitAt{unit, unit.family, drawn, reference, target});
        if (twin && selection.has(*twin) && (reference || selection.has(source))) {
          onBlit(FamilyBlitAt{unit, *twin, drawn, reference, target});
        }
      }
    }
  }
}

// The blit alone, measuring nothing: where a conversion is refused, the
// composite is left as it was, as a case measured leaves it.
void blitAlone(const FamilyBlitAt& at) {
  Composite& into = at.composite();
  into.forget();
  const SurfacePtr source = caseSourceOf(
      at.source, at.family, static_cast<std::uint8_t>(at.unit.alpha), at.unit.conversion);
  if (source) compositeCornerAsSdlDoes(into.surface.get(), source.get(), at.target.backdrop.get());
}

// A checksum of another composite, where it is known and this one holds
// its corner stored alike: the same bytes of one format hash the same.
std::optional<Uint32> checksumAlike(const std::optional<SurfaceDifference>& versus,
                                    const std::optional<Uint32>& other) {
  return versus && versus->storedAlike ? other : std::nullopt;
}

}  // namespace

std::size_t familyUnitCount() { return unitsAScreen() * (1 + kScreenRows.size()); }

FamilyUnit familyUnitAt(std::size_t unit) {
  if (unit >= familyUnitCount()) {
    throw Error("no unit " + std::to_string(unit) + " of the family sweep");
  }
  const std::size_t phase = unit / unitsAScreen();
  unit %= unitsAScreen();
  const Conversion conversion = phase == 0 ? Conversion::AsMade : Conversion::DisplayFormat;
  const std::size_t screen = phase == 0 ? 0 : kScreenRows[phase - 1];
  for (const BlitFamily family : kUnitFamilies) {
    if (unit < unitsOf(family)) {
      const auto levels = static_cast<std::size_t>(alphaLevelsOf(family));
      return FamilyUnit{conversion, screen, family, static_cast<Colour>(unit / levels),
                        levels == 1 ? 255 : static_cast<int>(unit % levels)};
    }
    unit -= unitsOf(family);
  }
  throw Error("no unit of the family sweep there");
}

std::size_t familyUnitOf(const FamilyKey& key) {
  const BlitFamily plain = familyRow(key.family).withoutRle;
  std::size_t phase = 0;
  if (key.conversion == Conversion::DisplayFormat) {
    const auto* screen = std::find(kScreenRows.begin(), kScreenRows.end(), key.destination);
    if (screen == kScreenRows.end()) throw Error("no unit of the family sweep measures that case");
    phase = 1 + static_cast<std::size_t>(screen - kScreenRows.begin());
  }
  std::size_t unit = phase * unitsAScreen();
  for (const BlitFamily family : kUnitFamilies) {
    if (family == plain) {
      const auto levels = static_cast<std::size_t>(alphaLevelsOf(family));
      return unit + static_cast<std::size_t>(key.colour) * levels +
             (levels == 1 ? 0 : static_cast<std::size_t>(key.alpha));
    }
    unit += unitsOf(family);
  }
  throw Error("no unit of the family sweep measures that case");
}

FamilySelection everyFamilyAndSource() {
  FamilySelection every;
  every.families.fill(true);
  every.sources.fill(true);
  return every;
}

std::vector<std::size_t> familyUnitsOf(const FamilySelection& selection) {
  std::vector<std::size_t> units;
  for (std::size_t u = 0; u < familyUnitCount(); ++u) {
    const FamilyUnit unit = familyUnitAt(u);
    const std::optional<BlitFamily> twin = rleTwinOf(unit.family);
    const bool swept = selection.sweeps(unit.family, unit.conversion);
    const bool familyChosen = selection.has(unit.family) || (twin && selection.has(*twin)) || swept;
    bool sourceChosen = swept;
    for (const SourceFormatRow& s : kSourceFormats) {
      sourceChosen =
          sourceChosen || (selection.has(s.format) && familyApplies(unit.family, s.format));
    }
    if (familyChosen && sourceChosen) units.push_back(u);
  }
  return units;
}

std::vector<std::size_t> familyCasesOf(const std::vector<DestinationRecord>& destinations,
                                       const FamilySelection& selection,
                                       const std::vector<std::size_t>& units) {
  std::vector<bool> unitChosen(familyUnitCount(), false);
  for (const std::size_t u : units) unitChosen.at(u) = true;
  std::array<bool, kDestinationCount> measured{};
  for (const DestinationRecord& d : destinations) measured.at(d.index) = d.measured();
  std::vector<std::size_t> cases;
  for (std::size_t index = 0; index < kFamilySpace.size(); ++index) {
    const FamilyKey key = kFamilySpace.keyAt(index);
    if (measured[key.destination] && selection.keeps(key) && unitChosen[familyUnitOf(key)]) {
      cases.push_back(index);
    }
  }
  return cases;
}

void measureFamilyUnits(const std::vector<DestinationRecord>& destinations,
                        const FamilySelection& selection,
                        const std::function<std::optional<std::size_t>()>& nextUnit,
                        const std::function<void(const FamilyCase&)>& record) {
  forEachFamilyBlit(destinations, selection, nextUnit, [&](const FamilyBlitAt& at) {
    const FamilyKey key{at.target.record->index, at.unit.conversion, at.family,
                        at.source.source(),      at.unit.colour,     at.unit.alpha};
    // A case not kept is blitted all the same: its twin, or the other
    // sources, compare with its composite.
    const bool swept = selection.sweeps(key);
    if (!swept && !selection.keeps(key)) return blitAlone(at);
    Composite& into = at.composite();
    into.forget();
    FamilyCase c;
    c.key = key;
    c.blit = measureFamilyBlit(at.source, at.family, static_cast<std::uint8_t>(at.unit.alpha),
                               at.target.backdrop.get(), into.surface.get(), at.unit.conversion);
    c.checksums.cell = c.blit.sourceChecksum;
    const Composite& reference = at.target.composite(true, at.rle());
    const Composite& plainTwin = at.target.composite(at.reference, false);
    if (!at.reference) {
      c.versusReference = compareSurfaces(reference.surface.get(), into.surface.get(), kCorner);
    }
    if (at.rle()) {
      c.versusPlainTwin = compareSurfaces(plainTwin.surface.get(), into.surface.get(), kCorner);
    }
    into.checksum = checksumAlike(c.versusReference, reference.checksum);
    if (!into.checksum) into.checksum = checksumAlike(c.versusPlainTwin, plainTwin.checksum);
    if (!into.checksum) into.checksum = storedChecksum(into.surface.get(), kCorner);
    c.checksums.stored = *into.checksum;
    // How the destination's pixels read back is the sweep's own cases' to
    // check, on the same destinations: a family case keeps its stored
    // pixels' alone.
    if (swept) {
      into.readBack = checksumAlike(c.versusReference, reference.readBack);
      if (!into.readBack) into.readBack = readBackChecksum(into.surface.get(), kCorner);
      c.checksums.readBack = *into.readBack;
    }
    record(c);
  });
}

std::size_t sweepUnitOf(const CaseKey& key) {
  return familyUnitOf(FamilyKey{key.destination, Conversion::AsMade, BlitFamily::PerPixel,
                                sourceOfOrder(key.order), key.colour, key.alpha});
}

std::function<std::optional<std::size_t>()> eachOf(const std::vector<std::size_t>& units) {
  return [unit = units.begin(), &units]() mutable -> std::optional<std::size_t> {
    if (unit == units.end()) return std::nullopt;
    return *unit++;
  };
}

void blitFamilyUnits(const std::vector<DestinationRecord>& destinations,
                     const FamilySelection& selection, const std::vector<std::size_t>& units) {
  forEachFamilyBlit(destinations, selection, eachOf(units), blitAlone);
}

}  // namespace blendgrid
