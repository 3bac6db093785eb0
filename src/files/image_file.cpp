#include "image_file.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "error.h"
#include "pixels.h"

namespace blendgrid {
namespace {

bool endsWithIgnoringCase(const std::string& text, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return text.size() > n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The surface as rows of 8-bit r, g, b, each pixel decoded through its format
// as the comparison decodes it.
std::vector<png_byte> rgbRows(SDL_Surface* surface) {
  std::vector<png_byte> rgb;
  rgb.reserve(static_cast<std::size_t>(surface->w) * surface->h * 3);
  SurfaceLock lock(surface);
  for (int y = 0; y < surface->h; ++y) {
    for (int x = 0; x < surface->w; ++x) {
      const Rgba c = pixelAt(surface, x, y);
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  }
  return rgb;
}

bool writePng(SDL_Surface* surface, FILE* file) {
  const std::vector<png_byte> rgb = rgbRows(surface);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface->w);
  image.height = static_cast<png_uint_32>(surface->h);
  image.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return written;
}

bool writeBmp(SDL_Surface* surface, FILE* file) {
  SDL_RWops* rw = SDL_RWFromFP(file, 0);
  if (rw == nullptr) {
    return false;
  }
  return SDL_SaveBMP_RW(surface, rw, 1) == 0;
}

enum class ImageFormat { PNG, BMP };

// By the extension, ignoring case: ".png" or ".bmp"; none for any other.
std::optional<ImageFormat> imageFormatFor(const std::string& path) {
  if (endsWithIgnoringCase(path, ".png")) {
    return ImageFormat::PNG;
  }
  if (endsWithIgnoringCase(path, ".bmp")) {
    return ImageFormat::BMP;
  }
  return std::nullopt;
}

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string name) : name_(std::move(name)) {}
  ~TemporaryFile() {
    if (!name_.empty()) {
      unlink(name_.c_str());
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void keep() { name_.clear(); }

 private:
  std::string name_;
};

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void checkImagePath(const std::string& path) {
  if (!imageFormatFor(path)) {
    throw Error("cannot write " + path + ": the name must end in .png or .bmp");
  }
}

void checkPngPath(const std::string& path) {
  if (imageFormatFor(path) != ImageFormat::PNG) {
    throw Error("cannot write " + path + ": the name must end in .png");
  }
}

void writeImage(SDL_Surface* surface, const std::string& path) {
  checkImagePath(path);
  const ImageFormat format = *imageFormatFor(path);
  const auto failed = [&path](const char* what, int error) {
    return Error("cannot write " + path + ": " + what + ": " + std::strerror(error));
  };

  // mkstemp makes the name unpredictable and the file ours alone (O_EXCL).
  std::string temporaryName = directoryOf(path) + "/.blendgrid-XXXXXX";
  const int fd = mkstemp(temporaryName.data());
  if (fd < 0) {
    throw failed("cannot create a file in its directory", errno);
  }
  TemporaryFile temporary(temporaryName);
  // mkstemp creates the file for its owner only; give it a new file's mode.
  if (fchmod(fd, newFileMode()) != 0) {
    const int error = errno;
    close(fd);
    throw failed("cannot set the new file's mode", error);
  }
  std::unique_ptr<FILE, FileCloser> file(fdopen(fd, "wb"));
  if (!file) {
    const int error = errno;
    close(fd);
    throw failed("cannot open the temporary file", error);
  }

  errno = 0;
  const bool encoded =
      format == ImageFormat::PNG ? writePng(surface, file.get()) : writeBmp(surface, file.get());
  if (!encoded || std::fflush(file.get()) != 0 || std::ferror(file.get()) || fsync(fd) != 0) {
    throw failed("writing failed", errno != 0 ? errno : EIO);
  }
  if (std::fclose(file.release()) != 0) {
    throw failed("writing failed", errno);
  }
  if (std::rename(temporaryName.c_str(), path.c_str()) != 0) {
    throw failed("cannot rename the finished file into place", errno);
  }
  temporary.keep();
}

}  // namespace blendgrid
