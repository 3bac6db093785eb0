#include "measure/family_sweep.h"

#include <algorithm>
#include <array>
#include <string>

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

// A destination's backdrop, and the composites of a unit's four blits on
// it: the reference source's with and without RLE, and another source's.
struct FamilyTarget {
  const DestinationRecord* record;
  SurfacePtr backdrop;
  SurfacePtr reference;
  SurfacePtr referenceRle;
  SurfacePtr plain;
  SurfacePtr rle;
};

std::vector<FamilyTarget> familyTargetsFor(const std::vector<DestinationRecord>& destinations) {
  std::vector<FamilyTarget> targets;
  for (const DestinationRecord& d : destinations) {
    if (!d.measured()) continue;
    SurfacePtr backdrop = makeDestination(d);
    SurfacePtr reference = copyDestination(d, backdrop.get());
    SurfacePtr referenceRle = copyDestination(d, backdrop.get());
    SurfacePtr plain = copyDestination(d, backdrop.get());
    SurfacePtr rle = copyDestination(d, backdrop.get());
    targets.push_back(FamilyTarget{&d, std::move(backdrop), std::move(reference),
                                   std::move(referenceRle), std::move(plain), std::move(rle)});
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

FamilyCase measureOne(BlitFamily family, SourceFormat source, const FamilyUnit& unit,
                      FamilyTarget& target, SDL_Surface* composite) {
  FamilyCase c;
  c.key = FamilyKey{target.record->index, unit.conversion, family, source, unit.colour, unit.alpha};
  c.blit = measureFamilyBlit(source, family, unit.colour, static_cast<std::uint8_t>(unit.alpha),
                             target.backdrop.get(), composite, unit.conversion);
  c.checksums.cell = c.blit.sourceChecksum;
  // How the destination's pixels read back is the sweep's own cases' to
  // check, on the same destinations: a family case keeps its stored pixels'.
  c.checksums.stored = storedChecksum(composite, kCorner);
  return c;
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
    const bool familyChosen = selection.has(unit.family) || (twin && selection.has(*twin));
    bool sourceChosen = false;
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
  std::vector<FamilyTarget> targets = familyTargetsFor(destinations);
  ScreenMode screen;
  for (std::optional<std::size_t> next = nextUnit(); next; next = nextUnit()) {
    const FamilyUnit unit = familyUnitAt(*next);
    FamilyTarget* onto = nullptr;
    if (!screen.targetOf(unit, targets, onto)) continue;
    const std::optional<BlitFamily> twin = rleTwinOf(unit.family);
    // The reference source first, so that the others compare with it.
    std::vector<SourceFormat> sources{referenceSourceOf(unit.family)};
    for (const SourceFormatRow& s : kSourceFormats) {
      if (s.format != sources.front() && selection.has(s.format) &&
          familyApplies(unit.family, s.format)) {
        sources.push_back(s.format);
      }
    }
    for (FamilyTarget& target : targets) {
      if (onto != nullptr && &target != onto) continue;
      for (const SourceFormat source : sources) {
        const bool isReference = source == sources.front();
        SDL_Surface* plain = isReference ? target.reference.get() : target.plain.get();
        FamilyCase c = measureOne(unit.family, source, unit, target, plain);
        if (!isReference) {
          c.versusReference = compareSurfaces(target.reference.get(), plain, kCorner);
        }
        if (selection.keeps(c.key)) record(c);
        if (!twin || !selection.has(*twin)) continue;
        SDL_Surface* rle = isReference ? target.referenceRle.get() : target.rle.get();
        FamilyCase r = measureOne(*twin, source, unit, target, rle);
        r.versusPlainTwin = compareSurfaces(plain, rle, kCorner);
        if (!isReference) {
          r.versusReference = compareSurfaces(target.referenceRle.get(), rle, kCorner);
        }
        if (selection.keeps(r.key)) record(r);
      }
    }
  }
}

void blitFamilyUnits(const std::vector<DestinationRecord>& destinations,
                     const FamilySelection& selection, const std::vector<std::size_t>& units) {
  std::vector<FamilyTarget> targets = familyTargetsFor(destinations);
  ScreenMode screen;
  for (const std::size_t u : units) {
    const FamilyUnit unit = familyUnitAt(u);
    FamilyTarget* onto = nullptr;
    if (!screen.targetOf(unit, targets, onto)) continue;
    const std::optional<BlitFamily> twin = rleTwinOf(unit.family);
    for (FamilyTarget& target : targets) {
      if (onto != nullptr && &target != onto) continue;
      for (const SourceFormatRow& s : kSourceFormats) {
        const bool measured = s.format == referenceSourceOf(unit.family) || selection.has(s.format);
        if (!measured || !familyApplies(unit.family, s.format)) continue;
        for (const std::optional<BlitFamily> family :
             {std::optional<BlitFamily>(unit.family), twin}) {
          if (!family || (family != unit.family && !selection.has(*family))) continue;
          SurfacePtr drawn =
              drawSource(s.format, *family, unit.colour, static_cast<std::uint8_t>(unit.alpha));
          setFamilyFlags(drawn.get(), *family, static_cast<std::uint8_t>(unit.alpha));
          if (unit.conversion == Conversion::DisplayFormat) {
            SDL_Surface* converted =
                s.hasAlpha() ? SDL_DisplayFormatAlpha(drawn.get()) : SDL_DisplayFormat(drawn.get());
            if (converted == nullptr) continue;
            drawn = SurfacePtr(converted, SDL_FreeSurface);
          }
          // Onto the corner refilled from the backdrop, as the sweep blits.
          compositeCornerAsSdlDoes(target.plain.get(), drawn.get(), target.backdrop.get());
        }
      }
    }
  }
}

}  // namespace blendgrid
