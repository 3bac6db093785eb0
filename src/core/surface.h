// Surfaces that the program owns: each one is freed when its SurfacePtr goes.
// Every function here throws Error, naming the surface, when SDL cannot make
// it.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "core/formats.h"

namespace blendgrid {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// A new software surface, all zero. what names it for the error message:
// "the cell surface at (100, 0)".
SurfacePtr makeSurface(int width, int height, int depth, const ChannelMasks& masks,
                       const std::string& what);

// The same, 32 bits deep in the given channel order.
SurfacePtr makeSurface(ChannelOrder order, int width, int height, const std::string& what);

// The same, in the format of like.
SurfacePtr makeSurfaceLike(const SDL_Surface* like, int width, int height, const std::string& what);

// A copy of surface, pixels and format.
SurfacePtr copySurface(SDL_Surface* surface, const std::string& what);

}  // namespace blendgrid
