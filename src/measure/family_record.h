// What the reports keep of a family case (family_sweep.h): every count and
// first pixel of each of its checks, its points, its checksums and SDL's
// outcome, in a fixed record of bytes a fraction of the case's size, since
// the family sweep has hundreds of thousands of cases. Places on the disc's
// corner fit a byte each, and counts of its pixels two. SDL's messages
// for refused blits are few and long: a record holds the number of its
// message in a list of the run's.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/pixels.h"
#include "measure/family_sweep.h"

namespace blendgrid {

// A count of pixels of the corner, and the first of them; none where the
// count is 0.
struct CornerCount {
  std::uint16_t pixels = 0;
  std::uint8_t x = 0, y = 0;
};

// A comparison of two composites over the corner.
struct CornerDifference {
  CornerCount differing;
  std::uint8_t largest = 0;  // over r, g, b and a
  Rgba first{}, second{};    // at the first differing pixel
};

struct FamilyRecord {
  std::uint32_t index = 0;  // in the family space
  // Which of the references there are: bits of kHasReference and kHasTwin,
  // and whether the blit was refused, or SDL_RLEACCEL showed after it.
  std::uint8_t bits = 0;
  std::uint8_t message = 0;  // of a refused blit, in the run's list; 0 for none
  std::int16_t status = 0;   // SDL_BlitSurface's
  Uint32 flagsAfterConversion = 0;
  std::array<FamilyPoint, kFamilyPoints.size()> points{};
  CornerCount keyed;
  CornerCount alphaUnlikePromise;
  std::uint8_t alphaPromised = 0, alphaFound = 0;  // at the first pixel of alphaUnlikePromise
  CornerDifference versusReference;
  CornerDifference versusPlainTwin;
  Checksums checksums;

  static constexpr std::uint8_t kHasReference = 1;
  static constexpr std::uint8_t kHasTwin = 2;
  static constexpr std::uint8_t kRefused = 4;
  static constexpr std::uint8_t kRleAfterBlit = 8;

  bool has(std::uint8_t bit) const { return (bits & bit) != 0; }
  FamilyKey key() const { return kFamilySpace.keyAt(index); }
};

// The messages of refused blits, each once, numbered from 1 in the order
// they come; more than 255 of them share the last number.
class RefusalMessages {
 public:
  std::uint8_t numberOf(const std::string& message);
  const std::vector<std::string>& all() const { return messages_; }
  // The message of a number, or "" for 0.
  std::string at(std::uint8_t number) const;

 private:
  std::vector<std::string> messages_;
};

// What a family sweep measured: the records of its cases, and the messages
// that they number.
struct FamilySweep {
  bool measured = false;              // whether the run measured the families at all
  std::vector<FamilyRecord> records;  // in the order of the family space
  RefusalMessages messages;
};

// The record of a case; its message, if refused, put in messages.
FamilyRecord recordOf(const FamilyCase& c, RefusalMessages& messages);

}  // namespace blendgrid
