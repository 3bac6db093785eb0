/*
 * Wraps SDL's surface constructors so that a null result becomes an Error and any other an owning
 * SurfacePtr. The functions that make a new surface end in one SDL_CreateRGBSurface call, and
 * copySurface in SDL_ConvertSurface. Both results pass through owned, whose verb and what form the
 * message.
 */
#include "core/surface.h"

#include "core/error.h"

namespace blendgrid {
namespace {

SurfacePtr owned(SDL_Surface* surface, const std::string& what, const char* verb) {
  if (surface == nullptr) {
    throw sdlError(std::string("cannot ") + verb + " " + what);
  }
  return SurfacePtr(surface, &SDL_FreeSurface);
}

}  // namespace

SurfacePtr makeSurface(int width, int height, int depth, const ChannelMasks& masks,
                       const std::string& what) {
  return owned(
      SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, depth, masks.r, masks.g, masks.b, masks.a),
      what, "create");
}

SurfacePtr makeSurface(ChannelOrder order, int width, int height, const std::string& what) {
  return makeSurface(width, height, 32, masksOf(order), what);
}

SurfacePtr makeSurfaceLike(const SDL_Surface* like, int width, int height,
                           const std::string& what) {
  // Only the depth and the masks are taken from like; its pixels are not copied.
  const SDL_PixelFormat* f = like->format;
  return makeSurface(width, height, f->BitsPerPixel, {f->Rmask, f->Gmask, f->Bmask, f->Amask},
                     what);
}

SurfacePtr copySurface(SDL_Surface* surface, const std::string& what) {
  return owned(SDL_ConvertSurface(surface, surface->format, SDL_SWSURFACE), what, "copy");
}

}  // namespace blendgrid
