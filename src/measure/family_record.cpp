/*
 * Packs the outcome of one family case into a fixed-size record. recordOf turns the case's key
 * into an index, narrows its counts and places, and sets bits for what is optional. The text of a
 * refusal goes into the run's shared RefusalMessages, and the record keeps only its number, so it
 * can be read only together with that list.
 */
#include "measure/family_record.h"

#include <algorithm>
#include <cstring>

namespace blendgrid {
namespace {

// The corner holds kDiscCorner x kDiscCorner pixels: a count fits two
// bytes, and a place one.
static_assert(kDiscCorner * kDiscCorner <= 0xffff && kDiscCorner <= 0xff,
              "the corner's counts and places must fit a record");

// With no first pixel the place stays (0, 0), which is also a real place; the count tells them
// apart.
CornerCount countOf(long pixels, const std::optional<SDL_Rect>& first) {
  CornerCount c;
  c.pixels = static_cast<std::uint16_t>(pixels);
  if (first) {
    c.x = static_cast<std::uint8_t>(first->x);
    c.y = static_cast<std::uint8_t>(first->y);
  }
  return c;
}

CornerDifference differenceOf(const SurfaceDifference& d) {
  CornerDifference c;
  c.differing.pixels = static_cast<std::uint16_t>(d.differingPixels);
  c.largest = static_cast<std::uint8_t>(d.maxChannelDifference);
  if (d.firstDifference) {
    c.differing.x = static_cast<std::uint8_t>(d.firstDifference->x);
    c.differing.y = static_cast<std::uint8_t>(d.firstDifference->y);
    c.first = d.firstDifference->first;
    c.second = d.firstDifference->second;
  }
  return c;
}

}  // namespace

std::uint8_t RefusalMessages::numberOf(const std::string& message) {
  const auto known = std::find(messages_.begin(), messages_.end(), message);
  if (known != messages_.end()) {
    // Numbers start at 1, leaving 0 for no message: the first text stored gets 1, and repeating it
    // gives 1 again. Once 255 are held, a new text is not stored and gets 255.
    return static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(known - messages_.begin() + 1, 255));
  }
  if (messages_.size() < 255) messages_.push_back(message);
  return static_cast<std::uint8_t>(messages_.size());
}

std::string RefusalMessages::at(std::uint8_t number) const {
  if (number == 0 || number > messages_.size()) return "";
  return messages_[number - 1];
}

FamilyRecord recordOf(const FamilyCase& c, RefusalMessages& messages) {
  FamilyRecord r;
  r.index = static_cast<std::uint32_t>(kFamilySpace.indexOf(c.key));
  r.status = static_cast<std::int16_t>(c.blit.status);
  if (c.blit.refused()) {
    r.bits |= FamilyRecord::kRefused;
    // The length is bounded by the array, so a message that fills it without a terminating zero is
    // still read correctly.
    r.message = messages.numberOf(
        std::string(c.blit.message.data(), strnlen(c.blit.message.data(), c.blit.message.size())));
  }
  if (c.blit.rleAfterBlit) r.bits |= FamilyRecord::kRleAfterBlit;
  r.flagsAfterConversion = c.blit.flagsAfterConversion;
  r.points = c.blit.points;
  r.keyed = countOf(c.blit.keyed.changedPixels, c.blit.keyed.first);
  const AlphaUnlikePromise& alpha = c.blit.alphaUnlikePromise;
  r.alphaUnlikePromise = countOf(alpha.pixels, alpha.first);
  r.alphaPromised = static_cast<std::uint8_t>(alpha.promised);
  r.alphaFound = static_cast<std::uint8_t>(alpha.found);
  // Without a reference the difference stays all zero, just as for two equal composites; only the
  // bit tells the cases apart.
  if (c.versusReference) {
    r.bits |= FamilyRecord::kHasReference;
    r.versusReference = differenceOf(*c.versusReference);
  }
  if (c.versusPlainTwin) {
    r.bits |= FamilyRecord::kHasTwin;
    r.versusPlainTwin = differenceOf(*c.versusPlainTwin);
  }
  r.checksums = c.checksums;
  return r;
}

}  // namespace blendgrid
