/*
 * Saves an SDL surface as a PNG or BMP file, chosen by the extension of the path, so that the
 * target path receives only a finished file. The image is encoded into a temporary file in the
 * target's directory, flushed, synced and closed, and then renamed over the target. A failure on
 * the way returns a one-line message, and an empty string means success. The path checks report in
 * the same form and can be called before there is a surface.
 */
#include "image_file.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "surface_compare.h"

namespace blendgrid {
namespace {

// The text must be longer than the suffix: "a.PNG" matches ".png", but a path that is just ".png"
// does not.
bool endsWithIgnoringCase(const std::string& text, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return text.size() > n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// "out/a.png" gives "out", "/a.png" gives "/" and "a.png" gives ".". The temporary file goes there
// because rename cannot cross file systems.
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
  if (SDL_MUSTLOCK(surface)) {
    SDL_LockSurface(surface);
  }
  for (int y = 0; y < surface->h; ++y) {
    for (int x = 0; x < surface->w; ++x) {
      const Rgba c = pixelAt(surface, x, y);
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  }
  if (SDL_MUSTLOCK(surface)) {
    SDL_UnlockSurface(surface);
  }
  return rgb;
}

// The caller says what failed, in one line of its own; libpng's own words
// would be a second line.
[[noreturn]] void quietPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so nothing here may need a destructor.
bool writePngRows(FILE* file, png_uint_32 width, png_uint_32 height, png_byte* rgb) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietPngError, quietPngWarning);
  if (png == nullptr) {
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 at first; an error in a later libpng call jumps back here with 1, and both
  // structs are freed.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < height; ++y) {
    // Rows are packed without padding: at width 100, row 2 starts at byte 600. The cast keeps the
    // product from wrapping at 32 bits.
    png_write_row(png, rgb + static_cast<std::size_t>(y) * width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool writePng(SDL_Surface* surface, FILE* file) {
  // The vector lives in this frame, outside the one that libpng's jump returns to, so its
  // destructor still runs after an error.
  std::vector<png_byte> rgb = rgbRows(surface);
  return writePngRows(file, static_cast<png_uint_32>(surface->w),
                      static_cast<png_uint_32>(surface->h), rgb.data());
}

bool writeBmp(SDL_Surface* surface, FILE* file) {
  // The 0 leaves the FILE open when the RWops is closed, since writeImage still has to flush, sync
  // and close it.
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
  // An empty name tells the destructor that nothing is left to remove.
  void keep() { name_.clear(); }

 private:
  std::string name_;
};

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

mode_t newFileMode() {
  // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives mode
  // 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string imagePathError(const std::string& path) {
  return imageFormatFor(path) ? std::string()
                              : "cannot write " + path + ": the name must end in .png or .bmp";
}

std::string pngPathError(const std::string& path) {
  return imageFormatFor(path) == ImageFormat::PNG
             ? std::string()
             : "cannot write " + path + ": the name must end in .png";
}

std::string writeImage(SDL_Surface* surface, const std::string& path) {
  const std::optional<ImageFormat> format = imageFormatFor(path);
  if (!format) {
    return imagePathError(path);
  }
  const auto failed = [&path](const char* what, int error) {
    return "cannot write " + path + ": " + what + ": " + std::strerror(error);
  };

  // mkstemp makes the name unpredictable and the file ours alone (O_EXCL).
  std::string temporaryName = directoryOf(path) + "/.blendgrid-XXXXXX";
  const int fd = mkstemp(temporaryName.data());
  if (fd < 0) {
    return failed("cannot create a file in its directory", errno);
  }
  TemporaryFile temporary(temporaryName);
  // mkstemp creates the file for its owner only; give it a new file's mode.
  fchmod(fd, newFileMode());
  std::unique_ptr<FILE, FileCloser> file(fdopen(fd, "wb"));
  if (!file) {
    // Saved first, because close may change errno.
    const int error = errno;
    close(fd);
    return failed("cannot open the temporary file", error);
  }

  // Cleared so that an encoder failure that sets no errno is reported as EIO, not with a stale
  // error.
  errno = 0;
  const bool encoded =
      *format == ImageFormat::PNG ? writePng(surface, file.get()) : writeBmp(surface, file.get());
  if (!encoded || std::fflush(file.get()) != 0 || std::ferror(file.get()) || fsync(fd) != 0) {
    return failed("writing failed", errno != 0 ? errno : EIO);
  }
  // release gives up ownership first, as the stream may not be closed a second time, even when
  // fclose fails.
  if (std::fclose(file.release()) != 0) {
    return failed("writing failed", errno);
  }
  if (std::rename(temporaryName.c_str(), path.c_str()) != 0) {
    return failed("cannot rename the finished file into place", errno);
  }
  temporary.keep();
  return {};
}

}  // namespace blendgrid
