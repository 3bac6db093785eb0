/*
 * Turns surfaces and text into files that are written whole under a temporary name and moved to
 * their target later. The path's extension is checked first and picks the encoder; writePending
 * then creates the temporary file, and writeWhole runs the encoder on it, flushes, syncs and
 * closes it. The resulting PendingFile is handed to the caller, who puts it in place; writeImage
 * does both steps for a single picture. pngBytes encodes in memory and serves the PNG files too.
 */
#include "files/image_file.h"

#include <png.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/pixels.h"

namespace blendgrid {
namespace {

// The surface as rows of 8-bit r, g, b, each pixel decoded through its format
// as the comparison decodes it.
std::vector<png_byte> rgbRows(SDL_Surface* surface) {
  std::vector<png_byte> rgb;
  // Three bytes a pixel with no padding between rows, the layout that pngBytes describes to
  // libpng. Alpha is dropped, not blended.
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

// The picture is encoded in full before the first byte is written. An encoding failure throws from
// pngBytes; false means only a short write.
bool writePng(SDL_Surface* surface, FILE* file) {
  const std::string bytes = pngBytes(surface);
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool writeBmp(SDL_Surface* surface, FILE* file) {
  // The 0 keeps SDL from closing file along with rw: writeWhole still has to flush, sync and close
  // it.
  SDL_RWops* rw = SDL_RWFromFP(file, 0);
  if (rw == nullptr) {
    return false;
  }
  // The 1 makes SDL free rw, whether or not the save succeeds.
  return SDL_SaveBMP_RW(surface, rw, 1) == 0;
}

enum class ImageFormat { PNG, BMP };

struct Extension {
  ImageFormat format;
  const char* text;
};
constexpr Extension kExtensions[] = {{ImageFormat::PNG, ".png"}, {ImageFormat::BMP, ".bmp"}};

// Extensions are looked for in the last component only, so a dot in a directory's name does not
// count. A path ending in a slash gives an empty name.
std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension the name ends in, ignoring case; none for any other.
const Extension* extensionOf(const std::string& path) {
  const std::string name = baseNameOf(path);
  for (const Extension& e : kExtensions) {
    const std::size_t n = std::strlen(e.text);
    // The length test comes first, so that the pointer cannot fall before the name's start. For
    // "a.PNG", n is 4 and the comparison begins at index 1.
    if (name.size() >= n && strcasecmp(name.c_str() + name.size() - n, e.text) == 0) return &e;
  }
  return nullptr;
}

// The extension of a name that this writes, after a name: one that is its
// extension alone, ".png", names no file a person would look for.
const Extension& imageExtension(const std::string& path) {
  const Extension* extension = extensionOf(path);
  if (extension == nullptr) {
    throw Error("cannot write " + path + ": the name must end in .png or .bmp");
  }
  if (baseNameOf(path).size() == std::strlen(extension->text)) {
    throw Error("cannot write " + path + ": the name is empty before " + extension->text);
  }
  return *extension;
}

// Drops fclose's result, so it serves the failure paths only; writeWhole closes a good file itself
// to see that result.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

// A path that stat cannot examine, such as one where nothing exists yet, counts as no directory.
bool targetIsADirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void checkImagePath(const std::string& path) { imageExtension(path); }

void checkHtmlPath(const std::string& path) {
  const std::string name = baseNameOf(path);
  for (const char* extension : {".html", ".htm"}) {
    const std::size_t n = std::strlen(extension);
    // "page.HTM" fails against ".html", goes round again and matches ".htm". No name ends in both,
    // so the order of the two does not matter.
    if (name.size() < n || strcasecmp(name.c_str() + name.size() - n, extension) != 0) continue;
    if (name.size() == n) {
      throw Error("cannot write " + path + ": the name is empty before " + extension);
    }
    return;
  }
  throw Error("cannot write " + path + ": the name must end in .html or .htm");
}

void checkPngPath(const std::string& path) {
  const Extension* extension = extensionOf(path);
  if (extension == nullptr || extension->format != ImageFormat::PNG) {
    throw Error("cannot write " + path + ": the name must end in .png");
  }
  // The extension is known to be .png here; this call refuses a name with nothing before it.
  imageExtension(path);
}

namespace {

// The temporary file, for path, written whole by write, which says whether
// it could write it all.
template <typename Write>
void writeWhole(TemporaryFile& temporary, const std::string& path, const Write& write) {
  std::unique_ptr<FILE, FileCloser> file(fdopen(temporary.descriptor(), "wb"));
  if (!file) {
    throw cannotWrite(path, "cannot open the temporary file", errno);
  }
  temporary.disown();  // fclose closes it now
  // Cleared so that an old error is not reported for this write. A writer that fails without
  // setting errno is reported as EIO.
  errno = 0;
  // The order matters: fflush hands the buffered bytes to the system, and only then can fsync
  // force them to the disk.
  if (!write(file.get()) || std::fflush(file.get()) != 0 || std::ferror(file.get()) ||
      fsync(fileno(file.get())) != 0) {
    throw cannotWrite(path, "writing failed", errno != 0 ? errno : EIO);
  }
  // release() first, or the deleter would close the file a second time. Closing can still report a
  // write error, so its result is checked.
  if (std::fclose(file.release()) != 0) {
    throw cannotWrite(path, "writing failed", errno);
  }
}

// A file written whole beside path by write.
template <typename Write>
PendingFile writePending(const std::string& path, const Write& write) {
  // The rename would fail at the end, after every other file is written.
  if (targetIsADirectory(path)) {
    throw Error("cannot write " + path + ": " + std::strerror(EISDIR));
  }
  TemporaryFile temporary(path);
  writeWhole(temporary, path, write);
  // Reached only when writeWhole has not thrown, so a PendingFile made here stands for a complete
  // file.
  return PendingFile(std::move(temporary), path);
}

// Empty contents succeed: 0 bytes written equals 0 asked for.
bool writeAll(std::string_view contents, FILE* file) {
  return std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
}

}  // namespace

PendingFile writePendingImage(SDL_Surface* surface, const std::string& path) {
  // Looked up before writePending runs, so a refused name throws before a temporary file is
  // created.
  const ImageFormat format = imageExtension(path).format;
  return writePending(path, [&](FILE* file) {
    return format == ImageFormat::PNG ? writePng(surface, file) : writeBmp(surface, file);
  });
}

PendingFile writePendingFile(std::string_view contents, const std::string& path) {
  return writePending(path, [&](FILE* file) { return writeAll(contents, file); });
}

void writeFileInto(PendingDirectory& directory, const std::string& name,
                   std::string_view contents) {
  // The joined path is used for error messages only; the bytes go to the file that newFile
  // returns.
  writeWhole(directory.newFile(name), directory.path() + "/" + name,
             [&](FILE* file) { return writeAll(contents, file); });
}

std::string pngBytes(SDL_Surface* surface) {
  const std::vector<png_byte> rgb = rgbRows(surface);
  png_image image{};
  // libpng checks the version, and the rest of the structure must start zeroed.
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface->w);
  image.height = static_cast<png_uint_32>(surface->h);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // Asked once for the size, then written.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    throw Error(std::string("cannot encode a picture as PNG: ") + image.message);
  }
  std::string bytes(size, '\0');
  // A row stride of 0 tells libpng that the rows are packed, as rgbRows builds them.
  const bool written =
      png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr) != 0;
  // Called on success and failure alike. The message is an array inside image, so it can still be
  // read afterwards.
  png_image_free(&image);
  if (!written) throw Error(std::string("cannot encode a picture as PNG: ") + image.message);
  // The second call sets size to the bytes it wrote; anything beyond them is cut off.
  bytes.resize(size);
  return bytes;
}

void writeImage(SDL_Surface* surface, const std::string& path) {
  std::vector<PendingFile> images;
  images.push_back(writePendingImage(surface, path));
  putInPlace(images);
}

}  // namespace blendgrid
