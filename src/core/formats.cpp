/*
 * Names a pixel format by scanning its bits downward and merging neighbours with the same owner;
 * masks f800, 07e0 and 001f at 16 bits give RGB565.
 */
#include "core/formats.h"

namespace blendgrid {

std::string formatName(int bitsPerPixel, const ChannelMasks& masks, bool paletted) {
  if (paletted) return "INDEX" + std::to_string(bitsPerPixel);
  const std::array<std::pair<char, Uint32>, 4> channels{
      {{'R', masks.r}, {'G', masks.g}, {'B', masks.b}, {'A', masks.a}}};
  // Runs of bits from the top one down, each a channel or unused.
  std::string letters;
  std::string widths;
  // Zero matches no owner, so the top bit starts a run.
  char run = 0;
  int width = 0;
  const auto endRun = [&] {
    if (width == 0) return;
    letters += run;
    widths += std::to_string(width);
  };
  for (int bit = bitsPerPixel - 1; bit >= 0; --bit) {
    char owner = 'X';
    for (const auto& [letter, mask] : channels) {
      if ((mask >> bit) & 1u) owner = letter;
    }
    if (owner != run) {
      endRun();
      run = owner;
      width = 0;
    }
    ++width;
  }
  // No change of owner follows the lowest bit, so the last run is closed here.
  endRun();
  return letters + widths;
}

}  // namespace blendgrid
