// Writes a surface to an image file, PNG or BMP as the file's extension says.
// The image goes to a temporary file in the same directory first and is
// renamed into place only when complete, so a failure leaves no partial file
// and an existing file at the path stays as it was. Every failure throws
// Error, naming the path.
#pragma once

#include <SDL.h>

#include <string>

namespace blendgrid {

// Throws unless the path's extension names a format this writes (".png" or
// ".bmp", in any case), so that a caller can refuse a name before doing any
// work.
void checkImagePath(const std::string& path);

// The same for a file that must be PNG.
void checkPngPath(const std::string& path);

// Writes a surface, decoded through its format: PNG as 8-bit RGB, BMP as
// SDL_SaveBMP writes it.
void writeImage(SDL_Surface* surface, const std::string& path);

}  // namespace blendgrid
