// The surfaces that the sweep composites onto. The screens are what
// SDL_SetVideoMode(400, 400, bpp, 0) gives under the dummy driver, for each
// depth that the window program could ask for; the off-screen surfaces are of
// the formats that no screen gives here, two of them with an alpha channel.
// Each is probed in a process of its own, since a mode can leave a process's
// heap unfit for more (the classic SDL's 15-bit screen is a row too narrow
// for its pixels), and what was found is plain data that the sweep's workers
// then make their destinations from.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/formats.h"
#include "core/surface.h"

namespace blendgrid {

enum class DestinationSource { Screen, OffScreen };

// The destinations by what they stand for: a screen of each depth, and the
// off-screen surfaces by the format asked for.
enum class Destination {
  Screen32,
  Screen24,
  Screen16,
  Screen15,
  Screen8,
  OffScreenXbgr8888,
  OffScreenBgr888,
  OffScreenBgr565,
  OffScreenRgb555,
  OffScreenArgb8888,
  OffScreenAbgr8888,
};

struct DestinationRow {
  Destination destination;
  DestinationSource source;
  int bitsPerPixel;    // asked for
  ChannelMasks masks;  // of a screen: what its depth gives here, which names it
  bool paletted;
};

constexpr ChannelMasks kPaletteMasks{0, 0, 0, 0};

// In the order of the reports, each at the place of its enumerator.
constexpr auto kDestinations = tableOf<DestinationRow>({
    {Destination::Screen32, DestinationSource::Screen, 32, kXrgbMasks, false},
    {Destination::Screen24,
     DestinationSource::Screen,
     24,
     {0xff0000u, 0x00ff00u, 0x0000ffu, 0},
     false},
    {Destination::Screen16, DestinationSource::Screen, 16, {0xf800u, 0x07e0u, 0x001fu, 0}, false},
    {Destination::Screen15, DestinationSource::Screen, 15, {0x7c00u, 0x03e0u, 0x001fu, 0}, false},
    {Destination::Screen8, DestinationSource::Screen, 8, kPaletteMasks, true},
    {Destination::OffScreenXbgr8888,
     DestinationSource::OffScreen,
     32,
     {0x000000ffu, 0x0000ff00u, 0x00ff0000u, 0},
     false},
    {Destination::OffScreenBgr888,
     DestinationSource::OffScreen,
     24,
     {0x0000ffu, 0x00ff00u, 0xff0000u, 0},
     false},
    {Destination::OffScreenBgr565,
     DestinationSource::OffScreen,
     16,
     {0x001fu, 0x07e0u, 0xf800u, 0},
     false},
    {Destination::OffScreenRgb555,
     DestinationSource::OffScreen,
     15,
     {0x7c00u, 0x03e0u, 0x001fu, 0},
     false},
    {Destination::OffScreenArgb8888,
     DestinationSource::OffScreen,
     32,
     {0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0xff000000u},
     false},
    // R, G, B, A in memory on a little-endian machine: what programs copy
    // their images into to hand them to OpenGL.
    {Destination::OffScreenAbgr8888,
     DestinationSource::OffScreen,
     32,
     {0x000000ffu, 0x0000ff00u, 0x00ff0000u, 0xff000000u},
     false},
});
static_assert(rowsFollowTheirEnumeration(kDestinations, &DestinationRow::destination),
              "each destination must stand at the place of its enumerator");
// The row of kDestinations of a destination.
constexpr std::size_t rowOf(Destination destination) {
  return static_cast<std::size_t>(destination);
}
constexpr std::size_t kDestinationCount = kDestinations.size();

// A row's masks with red and blue the other way round: the other format
// that its destination can be given. An off-screen surface is made so
// where a screen gives its own format (probeDestinations), and a screen
// is given so by some SDLs on some machines (the SDL2-based SDL's 24-bit
// screen on s390x).
constexpr ChannelMasks redAndBlueExchanged(const ChannelMasks& m) { return {m.b, m.g, m.r, m.a}; }

// The name a row goes by before it is probed, on the command line: its
// format. A screen and an off-screen surface can share one (RGB555).
std::string destinationName(std::size_t index);

// Which rows of kDestinations a run measures.
using DestinationSelection = std::array<bool, kDestinationCount>;
constexpr DestinationSelection everyDestination() {
  DestinationSelection all{};
  for (bool& chosen : all) chosen = true;
  return all;
}

enum class DestinationStatus { Measured, Refused, Unusable };

// A destination as SDL gave it.
struct DestinationRecord {
  std::size_t index = 0;  // its row of kDestinations
  std::string name;       // the format that SDL gave, or the row's if none
  int bitsPerPixel = 0;
  int bytesPerPixel = 0;
  ChannelMasks masks{};
  int pitch = 0;
  std::vector<SDL_Color> palette;  // empty without one
  DestinationStatus status = DestinationStatus::Measured;
  std::string reason;  // SDL's message, or why it is unusable

  const DestinationRow& row() const { return kDestinations[index]; }
  bool measured() const { return status == DestinationStatus::Measured; }
  bool hasAlpha() const { return masks.a != 0; }
};

// Probes one row in this process, which must not have started SDL and which
// is of no further use afterwards: makes the screen (masks are not asked of
// a screen), or the surface of the given masks, records what SDL gave, and draws the backdrop into
// it, checked. What SDL refuses is Refused, with its message. Throws Error for any other failure.
DestinationRecord probeDestination(std::size_t index, const ChannelMasks& masks);

// Each chosen row probed in a process of its own, side by side; in the
// order of kDestinations. The screens come first: an off-screen surface of
// a format that a screen of its depth gives here (the SDL2-based SDL's
// 24-bit screen on a big-endian machine is BGR888) is made with red and
// blue the other way round, so that every format is measured once. Call it before this process
// starts SDL, and before it has made and freed large blocks: a probe is a copy of this process, and
// where a heap has room to spare for a screen's pixels, a mode that clears
// past their end corrupts it.
std::vector<DestinationRecord> probeDestinations(const DestinationSelection& chosen);

// Why a surface cannot hold the screen's pixels, or "" if it can: its rows
// must be at least as long as its pixels.
std::string pitchProblem(const SDL_Surface* surface);

// Why surface, of the screen's size, does not read back as the striped
// backdrop drawn into it, or "" if it does: white stripes, black gaps that
// are transparent where the format holds alpha.
std::string backdropProblem(SDL_Surface* surface);

// A destination of the record's format, size and palette, with the backdrop
// drawn into it as into the screen it stands for. Throws Error if it cannot
// be made, or does not read back as its backdrop.
SurfacePtr makeDestination(const DestinationRecord& record);

// A copy of destination, which makeDestination(record) made: the same
// format, palette and pixels. Throws Error if it cannot be made.
SurfacePtr copyDestination(const DestinationRecord& record, const SDL_Surface* destination);

}  // namespace blendgrid
