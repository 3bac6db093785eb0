// CRC-32 checksums of what a run measured, over the region it compares, so
// that two runs, of other libraries, machines or versions, can be compared
// case by case without their surfaces. A stored pixel counts by its value
// masked to its format's channels (a palette index whole), written most
// significant byte first: the machine's byte order and the bits that hold
// no channel leave it unchanged. A pixel read back counts as r, g, b, a.
#pragma once

#include <SDL.h>

namespace blendgrid {

struct Checksums {
  Uint32 cell = 0;      // the cell surface as SDL_gfx stored it
  Uint32 stored = 0;    // the composite's stored pixels
  Uint32 readBack = 0;  // the composite read back to r, g, b, a

  bool operator==(const Checksums& o) const {
    return cell == o.cell && stored == o.stored && readBack == o.readBack;
  }
};

// region must lie inside surface. Throws Error if the surface cannot be
// locked.
Uint32 storedChecksum(SDL_Surface* surface, const SDL_Rect& region);
Uint32 readBackChecksum(SDL_Surface* surface, const SDL_Rect& region);

// The whole of a surface.
SDL_Rect wholeOf(const SDL_Surface* surface);

}  // namespace blendgrid
