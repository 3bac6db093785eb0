// Writes surfaces to image files, PNG or BMP as each file's extension says.
// Each image goes to a temporary file in its target's directory first, and
// every one of a run's images is renamed into place only once all have been
// written, so that a failure, or a stopping signal (temporary_files.h),
// leaves no partial file and every target as it was. Every failure throws
// Error, naming the path.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "files/temporary_files.h"

namespace blendgrid {

// Throws unless the path's extension names a format this writes (".png" or
// ".bmp", in any case) after a name, so that a caller can refuse a name
// before doing any work.
void checkImagePath(const std::string& path);

// The same for a file that must be PNG.
void checkPngPath(const std::string& path);

// An image written in full to a temporary file beside its path, not yet in
// place; removed when it goes.
class PendingImage {
 public:
  PendingImage(TemporaryFile file, std::string path)
      : file_(std::move(file)), path_(std::move(path)) {}

  TemporaryFile& file() { return file_; }
  const std::string& path() const { return path_; }

 private:
  TemporaryFile file_;
  std::string path_;
};

// Writes a surface, decoded through its format: PNG as 8-bit RGB, BMP as
// SDL_SaveBMP writes it.
PendingImage writePendingImage(SDL_Surface* surface, const std::string& path);

// Renames every image into place, with the stopping signals held so that a
// signal stops the process before the first rename or after the last.
void putInPlace(std::vector<PendingImage>& images);

// writePendingImage, then putInPlace.
void writeImage(SDL_Surface* surface, const std::string& path);

}  // namespace blendgrid
