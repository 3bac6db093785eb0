#include "runs/stored_run_file.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <simdjson.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "core/error.h"
#include "runs/stored_run.h"

namespace blendgrid {
namespace {

constexpr std::size_t kMebibyte = std::size_t{1} << 20;

std::string boundText() { return std::to_string(kLargestStoredRun / kMebibyte) + " MiB"; }

// Closes a file descriptor when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Asks for the room of a large buffer, before it is written, in the
// system's huge pages where it has them: a stored run fills thousands of
// small ones, each zeroed and mapped when first touched, and that takes
// longer than reading the file into them.
void preferHugePages(const std::string& buffer) {
#ifdef MADV_HUGEPAGE
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
  const std::uintptr_t begin = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + buffer.capacity()) / page * page;
  // Only advice: where it is not taken, the pages are small.
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  static_cast<void>(buffer);
#endif
}

}  // namespace

std::string readWholeFile(const std::string& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) throw Error(path + ": cannot open it: " + std::strerror(errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) {
    throw Error(path + ": cannot read it: " + std::strerror(errno));
  }
  if (S_ISDIR(status.st_mode)) throw Error(path + ": is a directory, not a stored run");
  if (!S_ISREG(status.st_mode)) {
    throw Error(path + ": is not a regular file, and a stored run is one");
  }
  if (static_cast<unsigned long long>(status.st_size) > kLargestStoredRun) {
    throw Error(path + ": is larger than the " + boundText() + " that a stored run may be");
  }
  std::string bytes;
  // Room for the parser's padding, so that the bytes are parsed where they
  // are and not copied.
  bytes.reserve(static_cast<std::size_t>(status.st_size) + simdjson::SIMDJSON_PADDING);
  preferHugePages(bytes);
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Error(path + ": cannot read it: " + std::strerror(errno));
    if (n == 0) break;
    // A file that grows while it is read is held to the same bound.
    if (bytes.size() + static_cast<std::size_t>(n) > kLargestStoredRun) {
      throw Error(path + ": is larger than the " + boundText() + " that a stored run may be");
    }
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return bytes;
}

namespace {

bool isGzip(const std::string& bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
         static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// The unpacked size, as a gzip stream's last four bytes say it: modulo 4
// GiB, and only a hint.
std::size_t statedSize(const std::string& bytes) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[bytes.size() - 4 + i]));
  };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// Unpacks the one gzip stream that bytes hold by zlib, into out if one is
// given, and throws where it holds more than kLargestStoredRun or cannot
// be unpacked, saying what is wrong in zlib's words. Without out, the
// stream is checked beside libdeflate's unpacking of it (parse()), and the
// CRC and length of the unpacked text are left to libdeflate, which checks
// them; a CRC of the header, which libdeflate passes over, zlib checks.
void unpackByZlib(const std::string& bytes, const std::string& name, std::string* out) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    throw Error(name + ": cannot unpack it: zlib cannot start");
  }
  struct End {
    z_stream* s;
    ~End() { inflateEnd(s); }
  } end{&stream};
  constexpr unsigned char kHeaderCrc = 0x02;
  if (out == nullptr && bytes.size() > 3 &&
      (static_cast<unsigned char>(bytes[3]) & kHeaderCrc) == 0) {
    inflateValidate(&stream, 0);
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  // Reserved with the parser's padding, so that the text is neither grown
  // by doubling nor copied to be parsed.
  if (out != nullptr && bytes.size() >= 18) {
    out->reserve(std::min(statedSize(bytes), kLargestStoredRun) + simdjson::SIMDJSON_PADDING);
  }
  std::array<char, 1 << 16> buffer{};
  std::size_t total = 0;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&stream, Z_NO_FLUSH);
    if (status == Z_BUF_ERROR && stream.avail_in == 0) {
      throw Error(name + ": is a gzip file cut short");
    }
    if (status != Z_OK && status != Z_STREAM_END) {
      throw Error(name + ": is not a gzip file that can be unpacked: " +
                  (stream.msg != nullptr ? stream.msg : "zlib says no more"));
    }
    const std::size_t made = buffer.size() - stream.avail_out;
    if (total + made > kLargestStoredRun) {
      throw Error(name + ": unpacks to more than the " + boundText() + " that a stored run may be");
    }
    total += made;
    if (out != nullptr) out->append(buffer.data(), made);
  }
  if (stream.avail_in != 0) throw Error(name + ": holds more after its gzip stream");
}

std::string gunzippedByZlib(const std::string& bytes, const std::string& name) {
  std::string out;
  unpackByZlib(bytes, name, &out);
  return out;
}

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The same at once, by libdeflate, into room of the size that the stream
// states; none where libdeflate cannot unpack it so. libdeflate takes some
// streams that zlib refuses (one whose Huffman codes count more symbols
// than there are, or whose header's CRC is wrong): what it unpacks is the
// text only where zlib unpacks the stream too.
std::optional<std::string> gunzippedAtOnce(const std::string& bytes) {
  if (bytes.size() < 18) return std::nullopt;
  const std::size_t size = statedSize(bytes);
  if (size > kLargestStoredRun) return std::nullopt;
  const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) return std::nullopt;
  try {
    std::string out;
    out.reserve(size + simdjson::SIMDJSON_PADDING);
    preferHugePages(out);
    out.resize(size);
    std::size_t read = 0;
    std::size_t made = 0;
    const libdeflate_result result = libdeflate_gzip_decompress_ex(
        decompressor.get(), bytes.data(), bytes.size(), out.data(), out.size(), &read, &made);
    if (result != LIBDEFLATE_SUCCESS || read != bytes.size() || made != size) return std::nullopt;
    return out;
  } catch (const std::bad_alloc&) {
    // zlib grows its text as it goes, and may yet find the room.
    return std::nullopt;
  }
}

}  // namespace

RunDigest readUnpacked(std::string bytes, const std::string& name,
                       const std::function<RunDigest(std::string text)>& read) {
  if (!isGzip(bytes)) return read(std::move(bytes));
  const auto unpacked = [&](std::string&& text) {
    if (isGzip(text)) throw Error(name + ": unpacks to another gzip stream, not to JSON");
    return read(std::move(text));
  };
  // What zlib says of a gzip file is what is said of it, first. Where
  // libdeflate, which is faster, unpacks the file, zlib checks it in a
  // thread of its own meanwhile, and the reading of libdeflate's text
  // stands, or its refusal, once zlib has found nothing wrong: the two
  // unpack alike what both unpack, and libdeflate takes some streams that
  // zlib refuses. Where libdeflate cannot unpack the file, zlib does.
  std::future<void> zlibCheck;
  try {
    zlibCheck = std::async(std::launch::async, [&] { unpackByZlib(bytes, name, nullptr); });
  } catch (const std::system_error&) {
    return unpacked(gunzippedByZlib(bytes, name));
  }
  std::optional<std::string> text = gunzippedAtOnce(bytes);
  if (!text) return unpacked(gunzippedByZlib(bytes, name));
  std::optional<RunDigest> run;
  std::exception_ptr refusal;
  try {
    run = unpacked(std::move(*text));
  } catch (...) {
    refusal = std::current_exception();
  }
  zlibCheck.get();
  if (refusal) std::rethrow_exception(refusal);
  return std::move(*run);
}

}  // namespace blendgrid
