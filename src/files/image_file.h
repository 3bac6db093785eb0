// Writes surfaces to image files, PNG or BMP as each file's extension says,
// and pages. Each file goes to a temporary file in its target's directory
// first, and every one of a run's files is renamed into place only once all
// have been written, so that a failure, or a stopping signal
// (temporary_files.h), leaves no partial file and every target as it was.
// Every failure throws Error, naming the path.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

#include "files/temporary_files.h"

namespace blendgrid {

// Throws unless the path's extension names a format this writes (".png" or
// ".bmp", in any case) after a name, so that a caller can refuse a name
// before doing any work.
void checkImagePath(const std::string& path);

// The same for a file that must be PNG, and for a page: ".html" or ".htm".
void checkPngPath(const std::string& path);
void checkHtmlPath(const std::string& path);

// Writes a surface, decoded through its format: PNG as 8-bit RGB, BMP as
// SDL_SaveBMP writes it.
PendingFile writePendingImage(SDL_Surface* surface, const std::string& path);

// The surface as a PNG file's bytes, for a page to hold inline.
std::string pngBytes(SDL_Surface* surface);

// A page, or any text, written whole to a temporary file beside path.
PendingFile writePendingFile(std::string_view contents, const std::string& path);

// Any text written whole to the file of that name in a new directory.
void writeFileInto(PendingDirectory& directory, const std::string& name, std::string_view contents);

// writePendingImage, then putInPlace.
void writeImage(SDL_Surface* surface, const std::string& path);

}  // namespace blendgrid
