// Writes a surface to an image file, PNG or BMP as the file's extension says.
// The image goes to a temporary file in the same directory first and is
// renamed into place only when complete, so a failure leaves no partial file
// and an existing file at the path stays as it was.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

namespace blendgrid {

enum class ImageFormat { PNG, BMP };

// By the extension, ignoring case: ".png" or ".bmp"; none for any other.
std::optional<ImageFormat> imageFormatFor(const std::string& path);

// Writes a 32-bit surface. Returns an empty string on success, otherwise what
// went wrong, naming the path. PNG is 8-bit RGB; BMP is what SDL_SaveBMP
// writes.
std::string writeImage(SDL_Surface* surface, const std::string& path);

}  // namespace blendgrid
