// Writes a surface to an image file, PNG or BMP as the file's extension says.
// The image goes to a temporary file in the same directory first and is
// renamed into place only when complete, so a failure leaves no partial file
// and an existing file at the path stays as it was.
#pragma once

#include <SDL.h>

#include <string>

namespace blendgrid {

// Empty when the path's extension names a format this writes (".png" or
// ".bmp", in any case); otherwise what is wrong, naming the path. Lets a
// caller refuse a name before doing any work.
std::string imagePathError(const std::string& path);

// The same for a file that must be PNG.
std::string pngPathError(const std::string& path);

// Writes a 32-bit surface. Returns an empty string on success, otherwise what
// went wrong, naming the path: imagePathError's message for a bad extension. PNG is 8-bit RGB; BMP
// is what SDL_SaveBMP writes.
std::string writeImage(SDL_Surface* surface, const std::string& path);

}  // namespace blendgrid
