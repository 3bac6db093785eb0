#include "runs/stored_run.h"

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
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/error.h"
#include "runs/run_format.h"

namespace blendgrid {
namespace {

namespace json = simdjson::ondemand;

constexpr std::size_t kMebibyte = std::size_t{1} << 20;
// More destinations than any run has, and few enough that their cases fit
// in memory whatever a file names.
constexpr std::size_t kMostDestinations = 64;
constexpr std::size_t kLongestName = 64;
constexpr std::size_t kLongestPath = 4096;
// A stored run nests seven deep (a twin pair's ideal value at a sample
// point); anything far deeper is no stored run, and refusing it at a fixed
// depth keeps the check of an unread value's nesting off the stack's limit.
constexpr std::size_t kDeepest = 64;

std::string boundText() { return std::to_string(kLargestStoredRun / kMebibyte) + " MiB"; }

// What is said when memory runs out on the way.
Error outOfMemory(const std::string& name) {
  return Error(name + ": memory ran out while reading it");
}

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

// The whole of a regular file, at most kLargestStoredRun bytes. Opened
// without blocking, so that a FIFO is refused rather than waited on.
std::string readWhole(const std::string& path) {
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

bool isSyntaxError(simdjson::error_code e) {
  switch (e) {
    case simdjson::INCORRECT_TYPE:
    case simdjson::NUMBER_OUT_OF_RANGE:
    case simdjson::NO_SUCH_FIELD:
    case simdjson::INDEX_OUT_OF_BOUNDS:
      return false;
    default:
      return true;
  }
}

// The number that text writes in exactly eight hexadecimal digits, in lower
// case or, where upperToo, in either; none if it is not that.
std::optional<Uint32> eightHexDigits(std::string_view text, bool upperToo) {
  if (text.size() != 8) return std::nullopt;
  Uint32 n = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (upperToo && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    n = n << 4 | static_cast<Uint32>(digit);
  }
  return n;
}

// Where a value stands in the document, "cases[17].points[0].value", made
// into text only for a message: the reader passes one for every value.
struct Path {
  const Path* parent = nullptr;
  std::string_view key;   // empty for an element of an array
  std::size_t index = 0;  // of the element
  std::size_t depth = 0;  // how many objects and arrays the value is in
  Path operator/(std::string_view k) const { return Path{this, k, 0, depth + 1}; }
  Path operator[](std::size_t i) const { return Path{this, {}, i, depth + 1}; }
  std::string text() const {
    if (parent == nullptr) return std::string(key);
    const std::string above = parent->text();
    if (key.empty()) return above + "[" + std::to_string(index) + "]";
    return above.empty() ? std::string(key) : above + "." + std::string(key);
  }
};

// The keys of one object met so far, to refuse one that comes twice: a
// reader that let the last one win would read another run than a reader
// that let the first. An object of a stored run has a few keys, kept in
// place; a set takes over where one has more.
class KeysSeen {
 public:
  // False if key was seen before.
  bool add(std::string_view key) {
    if (count_ < kFew) {
      for (std::size_t i = 0; i < count_; ++i) {
        if (few_[i] == key) return false;
      }
      few_[count_++] = key;
      return true;
    }
    if (many_.empty()) many_.insert(few_.begin(), few_.end());
    return many_.insert(key).second;
  }

 private:
  static constexpr std::size_t kFew = 16;
  std::array<std::string_view, kFew> few_;
  std::size_t count_ = 0;
  std::unordered_set<std::string_view> many_;
};

// Whether token, the raw text of a value, is a number as JSON writes them:
// one that simdjson cannot hold (1e999, thirty digits) is JSON all the same.
bool isJsonNumber(std::string_view token) {
  while (!token.empty() && std::strchr(" \t\r\n", token.back()) != nullptr) token.remove_suffix(1);
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
    return i - start;
  };
  if (i < token.size() && token[i] == '-') ++i;
  if (i < token.size() && token[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < token.size() && token[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == token.size();
}

// What is said of a value that is not well-formed JSON.
constexpr const char* kNotJson = "not JSON";

// simdjson's On Demand reader: it reads any JSON, and says what is wrong
// with the text where anything is.
struct OnDemandJson {
  using value = json::value;
  using object = json::object;
  using array = json::array;
  using field = json::field;
};

// Walks a document forward, once, checking every value that it takes, and
// throws Error with the document's name, the path of the value and what is
// wrong. Every object is read field by field in its own order: a lookup
// that wraps round an object (simdjson's find_field_unordered) takes the
// part already passed for well-formed, which a file need not be. Json is
// the reader under it (OnDemandJson).
template <typename Json>
class Walker {
 public:
  using Value = typename Json::value;

  explicit Walker(const std::string& name) : name_(name) {}

  [[noreturn]] void fail(const Path& path, const std::string& what) const {
    const std::string where = path.text();
    throw Error(name_ + ": " + (where.empty() ? "" : where + ": ") + what);
  }

  // A failure of simdjson's: the text's own, or the value's type.
  void check(simdjson::error_code e, const Path& path, const char* wanted) const {
    if (e != simdjson::SUCCESS) failed(e, path, wanted);
  }

  // Hands take(key, value, path of the value) every field of an object in
  // its order that required names, and then fails for the first of them
  // that was not there. Every other field's value is only checked to be
  // JSON.
  template <typename V, typename Take>
  void readObject(V&& v, const Path& path, std::initializer_list<std::string_view> required,
                  const Take& take) const {
    readObjectOf(std::forward<V>(v), path, required, take);
  }
  template <typename V, typename Take>
  void readObject(V&& v, const Path& path, const std::vector<std::string_view>& required,
                  const Take& take) const {
    readObjectOf(std::forward<V>(v), path, required, take);
  }
  // The same, of any list of names.
  template <typename V, typename Names, typename Take>
  void readObjectOf(V&& v, const Path& path, const Names& required, const Take& take) const {
    readObjectOf(std::forward<V>(v), path, required, std::initializer_list<std::string_view>{},
                 take);
  }
  // The same, with fields that optional names handed to take too, where
  // they are there.
  template <typename V, typename Take>
  void readObject(V&& v, const Path& path, std::initializer_list<std::string_view> required,
                  std::initializer_list<std::string_view> optional, const Take& take) const {
    readObjectOf(std::forward<V>(v), path, required, optional, take);
  }
  template <typename V, typename Names, typename Optional, typename Take>
  void readObjectOf(V&& v, const Path& path, const Names& required, const Optional& optional,
                    const Take& take) const {
    typename Json::object o;
    check(std::forward<V>(v).get_object().get(o), path, "an object is wanted");
    // A required key met again is told by seen; only the others are kept.
    std::uint32_t seen = 0;
    KeysSeen others;
    for (auto element : o) {
      typename Json::field field;
      check(std::move(element).get(field), path, "an object is wanted");
      std::string_view key;
      check(field.unescaped_key().get(key), path, "an object is wanted");
      std::size_t i = 0;
      bool wanted = false;
      for (const std::string_view r : required) {
        if (r == key) {
          if ((seen & 1u << i) != 0) failRepeated(path, key);
          seen |= 1u << i;
          wanted = true;
        }
        ++i;
      }
      const bool maybe =
          !wanted && std::find(optional.begin(), optional.end(), key) != optional.end();
      if (maybe && !others.add(key)) failRepeated(path, key);
      if (wanted || maybe) {
        take(key, field.value(), path / key);
      } else {
        if (!others.add(key)) failRepeated(path, key);
        checkJson(field.value(), path / key);
      }
    }
    std::size_t i = 0;
    for (const std::string_view r : required) {
      if ((seen & 1u << i++) == 0) fail(path, "has no \"" + std::string(r) + "\"");
    }
  }

  [[noreturn]] void failDeep() const {
    throw Error(name_ + ": nests objects and arrays more than " + std::to_string(kDeepest) +
                " deep, and a stored run nests them 7 deep");
  }

  [[noreturn]] void failRepeated(const Path& path, std::string_view key) const {
    fail(path, "has \"" + std::string(key) + "\" twice");
  }

  // A value that nothing reads, checked to be JSON all the same: skipping
  // it would only match its brackets.
  void checkJson(Value v, const Path& path) const {
    json::json_type type = json::json_type::null;
    check(v.type().get(type), path, kNotJson);
    if ((type == json::json_type::object || type == json::json_type::array) &&
        path.depth >= kDeepest) {
      failDeep();
    }
    switch (type) {
      case json::json_type::object: {
        typename Json::object o;
        check(v.get_object().get(o), path, kNotJson);
        KeysSeen keys;
        for (auto element : o) {
          typename Json::field field;
          check(std::move(element).get(field), path, kNotJson);
          std::string_view key;
          check(field.unescaped_key().get(key), path, kNotJson);
          if (!keys.add(key)) failRepeated(path, key);
          checkJson(field.value(), path / key);
        }
        return;
      }
      case json::json_type::array: {
        typename Json::array a;
        check(v.get_array().get(a), path, kNotJson);
        std::size_t i = 0;
        for (auto element : a) {
          Value value;
          check(std::move(element).get(value), path[i], kNotJson);
          checkJson(value, path[i++]);
        }
        return;
      }
      case json::json_type::string:
        check(v.get_string().error(), path, kNotJson);
        return;
      case json::json_type::number: {
        const std::string_view token = v.raw_json_token();
        const simdjson::error_code e = v.get_number().error();
        if (e != simdjson::SUCCESS && !isJsonNumber(token)) check(e, path, kNotJson);
        return;
      }
      case json::json_type::boolean:
        check(v.get_bool().error(), path, kNotJson);
        return;
      case json::json_type::null: {
        bool null = false;
        check(v.is_null().get(null), path, kNotJson);
        if (!null) fail(path, kNotJson);
        return;
      }
    }
  }

  // Hands take(element, path of it) every element of an array, in order;
  // returns how many there were.
  template <typename Take>
  std::size_t readArray(Value v, const Path& path, const Take& take) const {
    typename Json::array a;
    check(v.get_array().get(a), path, "an array is wanted");
    std::size_t count = 0;
    for (auto element : a) {
      Value value;
      const Path here = path[count];
      check(std::move(element).get(value), here, "a value is wanted");
      take(value, here);
      ++count;
    }
    return count;
  }

  std::string_view text(Value v, const Path& path) const {
    std::string_view s;
    check(v.get_string().get(s), path, "a string is wanted");
    return s;
  }

  std::optional<std::string> textOrNull(Value v, const Path& path,
                                        std::size_t longest = kLongestName) const {
    bool null = false;
    check(v.is_null().get(null), path, "a string or null is wanted");
    if (null) return std::nullopt;
    const std::string_view s = text(v, path);
    if (s.size() > longest) fail(path, "longer than " + std::to_string(longest) + " bytes");
    return std::string(s);
  }

  std::int64_t integer(Value v, const Path& path, std::int64_t least, std::int64_t most) const {
    std::int64_t n = 0;
    const std::string_view token = v.raw_json_token();
    const simdjson::error_code e = v.get_int64().get(n);
    // A number too large for simdjson is out of range like any other.
    if (e != simdjson::SUCCESS && isSyntaxError(e) && !isJsonNumber(token)) check(e, path, "");
    if (e != simdjson::SUCCESS || n < least || n > most) {
      fail(path, "a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
                     " is wanted");
    }
    return n;
  }

  // Three channels, r, g and b, each 0 to 255: opaque.
  Rgba rgb(Value v, const Path& path) const { return channels<3>(v, path); }

  // Four channels, r, g, b and a, each 0 to 255.
  Rgba rgba(Value v, const Path& path) const { return channels<4>(v, path); }

  template <std::size_t N>
  Rgba channels(Value v, const Path& path) const {
    const char* wanted =
        N == 3 ? "three channels, 0 to 255, are wanted" : "four channels, 0 to 255, are wanted";
    std::array<std::uint8_t, 4> c{0, 0, 0, 255};
    const std::size_t count = readArray(v, path, [&](Value channel, const Path& here) {
      const std::size_t i = here.index;
      if (i == N) fail(path, wanted);
      c[i] = static_cast<std::uint8_t>(integer(channel, here, 0, 255));
    });
    if (count != N) fail(path, wanted);
    return Rgba{c[0], c[1], c[2], c[3]};
  }

  bool boolean(Value v, const Path& path) const {
    bool b = false;
    check(v.get_bool().get(b), path, "true or false is wanted");
    return b;
  }

  Uint32 checksum(Value v, const Path& path) const {
    const std::optional<Uint32> crc = eightHexDigits(text(v, path), true);
    if (!crc) fail(path, "a CRC-32 of eight hexadecimal digits is wanted");
    return *crc;
  }

  Checksums checksums(Value v, const Path& path) const {
    Checksums c;
    readObject(v, path, {keys::kCell, keys::kStored, keys::kReadBack},
               [&](std::string_view key, Value value, const Path& at) {
                 if (key == keys::kCell) c.cell = checksum(value, at);
                 if (key == keys::kStored) c.stored = checksum(value, at);
                 if (key == keys::kReadBack) c.readBack = checksum(value, at);
               });
    return c;
  }

 private:
  // Apart from check(), so that the check of every value that succeeds
  // stays small.
  [[noreturn]] void failed(simdjson::error_code e, const Path& path, const char* wanted) const {
    if (e == simdjson::MEMALLOC) throw outOfMemory(name_);
    if (e == simdjson::DEPTH_ERROR) failDeep();
    if (isSyntaxError(e)) {
      throw Error(name_ + ": is not JSON as a whole (" + simdjson::error_message(e) + ")");
    }
    fail(path, wanted);
  }

  const std::string& name_;
};

// The sample points of a case, in kSamplePoints' order, each named by its
// backdrop; readPoint(key, value, path, point) takes every other field of
// each. Each point must have the fields that required names, the first of
// which is the backdrop.
template <typename Json, typename ReadPoint>
void readPoints(const Walker<Json>& walk, typename Json::value v, const Path& path,
                std::initializer_list<std::string_view> required, const ReadPoint& readPoint) {
  const auto wanted = [] { return std::to_string(kSamplePoints.size()) + " points are wanted"; };
  const std::size_t count =
      walk.readArray(v, path, [&](typename Json::value point, const Path& here) {
        const std::size_t i = here.index;
        if (i == kSamplePoints.size()) walk.fail(path, wanted());
        const auto take = [&](std::string_view key, typename Json::value value, const Path& at) {
          if (key != keys::kBackdrop) {
            readPoint(key, value, at, i);
          } else if (walk.text(value, at) != kSamplePoints[i].backdropName) {
            walk.fail(at, std::string("\"") + kSamplePoints[i].backdropName + "\" is wanted");
          }
        };
        walk.readObject(point, here, required, take);
      });
  if (count != kSamplePoints.size()) walk.fail(path, wanted());
}

template <typename Json>
void readSdl(const Walker<Json>& walk, typename Json::value v, const Path& path,
             LibraryVersions& lib) {
  walk.readObject(
      v, path,
      {"linked_version", "implementation", "library", "sdl2_version", "architecture", "byte_order"},
      [&](std::string_view key, typename Json::value value, const Path& at) {
        if (key == "linked_version") {
          lib.sdlLinked = std::string(walk.text(value, at));
          if (lib.sdlLinked.empty() || lib.sdlLinked.size() > kLongestName) {
            walk.fail(at, "a version is wanted");
          }
        } else if (key == "implementation") {
          const std::string_view name = walk.text(value, at);
          if (name == implementationName(SdlImplementation::Classic)) {
            lib.implementation = SdlImplementation::Classic;
          } else if (name == implementationName(SdlImplementation::Sdl2Based)) {
            lib.implementation = SdlImplementation::Sdl2Based;
          } else {
            walk.fail(at, "\"classic\" or \"SDL2-based\" is wanted");
          }
        } else if (key == "library") {
          lib.sdlLibrary = walk.textOrNull(value, at, kLongestPath).value_or("");
        } else if (key == "sdl2_version") {
          lib.sdl2 = walk.textOrNull(value, at).value_or("");
        } else if (key == "architecture") {
          lib.architecture = walk.textOrNull(value, at).value_or("");
        } else if (key == "byte_order") {
          const std::string_view order = walk.text(value, at);
          if (order != byteOrderName(false) && order != byteOrderName(true)) {
            walk.fail(at, "\"little-endian\" or \"big-endian\" is wanted");
          }
          lib.bigEndian = order == byteOrderName(true);
        }
      });
}

template <typename Json>
void readSdlGfx(const Walker<Json>& walk, typename Json::value v, const Path& path,
                LibraryVersions& lib) {
  walk.readObject(v, path, {"built_with"},
                  [&](std::string_view key, typename Json::value value, const Path& at) {
                    if (key != "built_with") return;
                    lib.sdlGfxBuilt = std::string(walk.text(value, at));
                    if (lib.sdlGfxBuilt.size() > kLongestName) walk.fail(at, "a version is wanted");
                  });
}

// Where and how the run ran, for the matrix of stored runs; null or absent
// in a run that does not say (stored before runs said it).
template <typename Json>
void readRun(const Walker<Json>& walk, typename Json::value v, const Path& path,
             LibraryVersions& lib) {
  using Value = typename Json::value;
  bool null = false;
  walk.check(v.is_null().get(null), path, "an object or null is wanted");
  if (null) return;
  RunSetting run;
  bool emulated = false;
  walk.readObject(
      v, path,
      {keys::kPlatform, keys::kRan, keys::kEmulator, keys::kEmulatorVersion, keys::kVectorPaths},
      [&](std::string_view key, Value value, const Path& at) {
        if (key == keys::kPlatform) {
          const std::string_view name = walk.text(value, at);
          if (!isPlatformName(name)) {
            walk.fail(at, "a Debian architecture, such as \"amd64\", is wanted");
          }
          run.platform = std::string(name);
        } else if (key == keys::kRan) {
          const std::string_view way = walk.text(value, at);
          bool known = false;
          for (const RunWay w : {RunWay::Natively, RunWay::ThroughItsLoader, RunWay::Emulated}) {
            if (way == runWayName(w)) {
              run.ran = w;
              known = true;
            }
          }
          if (!known) {
            walk.fail(at, "\"natively\", \"through its loader\" or \"emulated\" is wanted");
          }
          emulated = run.ran == RunWay::Emulated;
        } else if (key == keys::kEmulator) {
          run.emulator = walk.textOrNull(value, at, kLongestEmulator).value_or("");
          if (!run.emulator.empty() && !isEmulatorName(run.emulator)) {
            walk.fail(at, "the name of a program, such as \"qemu-s390x-static\", is wanted");
          }
        } else if (key == keys::kEmulatorVersion) {
          run.emulatorVersion = walk.textOrNull(value, at, kLongestEmulatorVersion).value_or("");
          if (!run.emulatorVersion.empty() && !isEmulatorVersion(run.emulatorVersion)) {
            walk.fail(at, "a version of printable characters is wanted");
          }
        } else if (key == keys::kVectorPaths) {
          walk.readObject(
              value, at, {keys::kTurnedOff, keys::kAsked},
              [&](std::string_view field, Value paths, const Path& here) {
                if (field == keys::kTurnedOff) {
                  walk.check(paths.get_bool().get(run.vectorPaths.turnedOff), here,
                             "true or false is wanted");
                }
                if (field != keys::kAsked) return;
                std::vector<std::string>& asked = run.vectorPaths.asked;
                walk.readArray(paths, here, [&](Value name, const Path& there) {
                  if (asked.size() == kMostAsked) {
                    walk.fail(here, "names more than " + std::to_string(kMostAsked) + " functions");
                  }
                  const std::string_view text = walk.text(name, there);
                  if (!isAskedName(text)) {
                    walk.fail(there, "a function such as \"SDL_HasMMX\" is wanted");
                  }
                  if (std::find(asked.begin(), asked.end(), text) != asked.end()) {
                    walk.fail(there, "names " + std::string(text) + " again");
                  }
                  asked.emplace_back(text);
                });
              });
        }
      });
  if (emulated && run.emulator.empty()) {
    walk.fail(path / keys::kEmulator, "an emulated run names its emulator");
  }
  if (!emulated && !(run.emulator.empty() && run.emulatorVersion.empty())) {
    walk.fail(path / (run.emulator.empty() ? keys::kEmulatorVersion : keys::kEmulator),
              "null is wanted for a run that was not emulated");
  }
  if (!run.vectorPaths.turnedOff && !run.vectorPaths.asked.empty()) {
    walk.fail(path / keys::kVectorPaths / keys::kAsked,
              "names functions asked, and nothing answered them: \"turned_off\" is false");
  }
  std::sort(run.vectorPaths.asked.begin(), run.vectorPaths.asked.end());
  lib.run = std::move(run);
}

// The whole of v as a destination's format: capitals and digits.
template <typename Json>
std::string destinationNameOf(const Walker<Json>& walk, typename Json::value v, const Path& path) {
  const std::string_view name = walk.text(v, path);
  const bool plain = !name.empty() && name.size() <= kLongestName &&
                     std::all_of(name.begin(), name.end(), [](char c) {
                       return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                     });
  if (!plain) walk.fail(path, "the name of a format, such as \"XRGB8888\", is wanted");
  return std::string(name);
}

template <typename Json>
ChannelMasks masksOf(const Walker<Json>& walk, typename Json::value v, const Path& path) {
  using Value = typename Json::value;
  ChannelMasks masks;
  const auto mask = [&](Value value, const Path& at) {
    const std::string_view text = walk.text(value, at);
    const std::optional<Uint32> m =
        text.substr(0, 2) == "0x" ? eightHexDigits(text.substr(2), false) : std::nullopt;
    if (!m) walk.fail(at, "a mask such as \"0x00ff0000\" is wanted");
    return *m;
  };
  walk.readObject(
      v, path, {"r", "g", "b", "a"}, [&](std::string_view key, Value value, const Path& at) {
        Uint32& m = key == "r" ? masks.r : key == "g" ? masks.g : key == "b" ? masks.b : masks.a;
        m = mask(value, at);
      });
  return masks;
}

// A whole number, or null for what SDL did not give.
template <typename Number, typename Json>
std::optional<Number> integerOrNull(const Walker<Json>& walk, typename Json::value v,
                                    const Path& path, std::int64_t most) {
  bool null = false;
  walk.check(v.is_null().get(null), path, "a number or null is wanted");
  if (null) return std::nullopt;
  return static_cast<Number>(walk.integer(v, path, 0, most));
}

// A destination's format as a stored run gives it, each part null where
// SDL gave none.
struct GivenFormat {
  std::optional<int> bitsPerPixel, bytesPerPixel;
  std::optional<ChannelMasks> masks;
  std::optional<std::size_t> paletteColours;
};

// The colours of an 8-bit format's palette, as SDL makes it.
constexpr std::size_t kPaletteColours = 256;

// The format of d, which stands for its row, into d: nothing where SDL
// refused it, and otherwise one that this program can have recorded, so
// that a reproducer made from the run makes the surface that the run
// measured: the depth asked for, in the whole bytes that SDL rounds it up
// to, the row's masks or those with red and blue the other way round, a
// palette where the row has one, and the name of that format.
template <typename Json>
void takeFormat(const Walker<Json>& walk, const Path& path, const GivenFormat& f,
                DestinationDigest& d) {
  if (d.status == DestinationStatus::Refused) {
    for (const auto& [key, given] :
         {std::pair{keys::kBitsPerPixel, f.bitsPerPixel.has_value()},
          std::pair{keys::kBytesPerPixel, f.bytesPerPixel.has_value()},
          std::pair{keys::kMasks, f.masks.has_value()},
          std::pair{keys::kPaletteColours, f.paletteColours.has_value()}}) {
      if (given) {
        walk.fail(path / key, "null is wanted: SDL gave no format to a destination it refused");
      }
    }
    return;
  }
  const DestinationRow& row = kDestinations[d.row];
  const int bits = row.bitsPerPixel;
  if (f.bitsPerPixel != bits) {
    walk.fail(path / keys::kBitsPerPixel,
              std::to_string(bits) + ", the depth asked for, is wanted");
  }
  const int bytes = (bits + 7) / 8;
  if (f.bytesPerPixel != bytes) {
    walk.fail(path / keys::kBytesPerPixel, std::to_string(bytes) + " is wanted: SDL stores " +
                                               std::to_string(bits) + " bits in " +
                                               std::to_string(bytes));
  }
  const ChannelMasks exchanged = redAndBlueExchanged(row.masks);
  if (!f.masks || !(*f.masks == row.masks || *f.masks == exchanged)) {
    const std::string own = formatName(bits, row.masks, row.paletted);
    const std::string other = formatName(bits, exchanged, row.paletted);
    walk.fail(path / keys::kMasks,
              "the masks of " + own + (other == own ? "" : " or of " + other) + " are wanted");
  }
  const std::size_t colours = row.paletted ? kPaletteColours : 0;
  if (f.paletteColours != colours) {
    walk.fail(path / keys::kPaletteColours, std::to_string(colours) + " is wanted: a format of " +
                                                std::to_string(bits) + " bits has " +
                                                (row.paletted ? "a palette" : "no palette"));
  }
  const std::string name = formatName(bits, *f.masks, row.paletted);
  if (d.name != name) {
    walk.fail(path / keys::kName, "\"" + name + "\", the name of its format, is wanted");
  }
  d.bitsPerPixel = bits;
  d.bytesPerPixel = bytes;
  d.masks = *f.masks;
  d.paletteColours = colours;
}

// A destination of the sweep's list, and the row of kDestinations that it
// stands for: a screen by its depth, an off-screen surface by its depth and
// alpha, or, where SDL gave no masks, by the row's format.
struct ListedDestination {
  DestinationDigest digest;
  bool named = false;  // by a case
};

template <typename Json>
ListedDestination readDestination(const Walker<Json>& walk, typename Json::value v,
                                  const Path& path) {
  DestinationDigest d;
  std::string source;
  int requested = 0;
  GivenFormat format;
  walk.readObject(
      v, path,
      {keys::kName, keys::kSource, keys::kRequestedBitsPerPixel, keys::kBitsPerPixel,
       keys::kBytesPerPixel, keys::kMasks, keys::kPaletteColours, keys::kStatus},
      [&](std::string_view key, typename Json::value value, const Path& at) {
        if (key == keys::kName) d.name = destinationNameOf(walk, value, at);
        if (key == keys::kSource) source = std::string(walk.text(value, at));
        if (key == keys::kRequestedBitsPerPixel)
          requested = static_cast<int>(walk.integer(value, at, 1, 32));
        if (key == keys::kBitsPerPixel) {
          format.bitsPerPixel = integerOrNull<int>(walk, value, at, 32);
        }
        if (key == keys::kBytesPerPixel) {
          format.bytesPerPixel = integerOrNull<int>(walk, value, at, 4);
        }
        if (key == keys::kPaletteColours) {
          format.paletteColours = integerOrNull<std::size_t>(walk, value, at, kPaletteColours);
        }
        if (key == keys::kMasks) {
          bool null = false;
          walk.check(value.is_null().get(null), at, "masks or null are wanted");
          if (!null) format.masks = masksOf(walk, value, at);
        }
        if (key == keys::kStatus) {
          const std::string_view status = walk.text(value, at);
          bool known = false;
          for (const DestinationStatus s : {DestinationStatus::Measured, DestinationStatus::Refused,
                                            DestinationStatus::Unusable}) {
            if (status == statusName(s)) d.status = s, known = true;
          }
          if (!known) walk.fail(at, "\"measured\", \"refused\" or \"unusable\" is wanted");
        }
      });
  // Two off-screen surfaces of one depth with alpha (ARGB8888, ABGR8888)
  // are told apart by their masks, which are the ones asked for.
  const std::optional<ChannelMasks>& masks = format.masks;
  std::optional<std::size_t> found;
  for (std::size_t row = 0; row < kDestinationCount; ++row) {
    const DestinationRow& r = kDestinations[row];
    if (sourceName(r.source) != source || r.bitsPerPixel != requested) continue;
    const bool alike = masks ? (masks->a != 0) == (r.masks.a != 0) : d.name == destinationName(row);
    if (!alike) continue;
    if (!found || (masks && *masks == r.masks)) found = row;
    if (!masks || *masks == r.masks) break;
  }
  if (found) {
    d.row = *found;
    takeFormat(walk, path, format, d);
    return ListedDestination{d, false};
  }
  walk.fail(path, "none of this program's destinations (" + source + ", " +
                      std::to_string(requested) + " bits per pixel asked for)");
}

// "the case of RGB565 ARGB red alpha 0": a sweep's case at index, its
// destination by the name that run gives it.
std::string sweepCaseName(std::size_t index, const RunDigest& run) {
  const CaseKey key = caseKeyAt(index);
  const DestinationDigest* d = run.destination(key.destination);
  return "the case of " + (d != nullptr ? d->name : destinationName(key.destination)) + " " +
         orderName(key.order) + " " + colourName(key.colour) + " alpha " +
         std::to_string(key.alpha);
}

// Reads the cases of a kind of run: each case's key by the axes of its
// kind's space, then what the kind holds of it.
template <typename Json>
class CaseReader {
 public:
  using Value = typename Json::value;

  CaseReader(const Walker<Json>& walk, const CaseSpace& space) : walk_(walk), space_(space) {
    for (std::size_t a = 0; a < space.axisCount; ++a) {
      const Axis& axis = space.axis(a);
      required_.push_back(axis.key);
      std::vector<std::string>& names = valueNames_.emplace_back();
      if (axis.values != AxisValues::Named) continue;
      for (std::size_t value = 0; value < axis.size; ++value) {
        names.push_back(valueName(axis, value));
      }
    }
    if (space.kind == RunKind::Sweep) {
      required_.insert(required_.end(), {keys::kPoints, keys::kChecksums});
    } else {
      required_.insert(required_.end(),
                       {keys::kColour, keys::kAlpha, keys::kIdeal, keys::kChecksums});
    }
  }

  // The case of v. A destination is named as the run names it, and found
  // in the run's list once the document has been read: its name is kept by
  // destinationNames.
  void read(Value v, const Path& path, RunDigest& run, std::vector<std::string>& names) const {
    std::array<std::size_t, 8> values{};
    std::string destination;  // of the axis that the run names
    std::optional<std::size_t> runNamed;
    DigestedCase digested;
    Rgba colour{};
    std::int64_t alpha = 0;
    walk_.readObject(v, path, required_, [&](std::string_view key, Value value, const Path& at) {
      const std::size_t a = space_.axisNamed(key);
      if (a < space_.axisCount) {
        if (space_.axis(a).values == AxisValues::RunNamed) {
          runNamed = a;
          destination = destinationNameOf(walk_, value, at);
        } else {
          values[a] = axisValue(a, value, at);
        }
      } else if (key == keys::kChecksums) {
        readChecksums(value, at, digested.digest);
      } else if (key == keys::kPoints) {
        readPoints(walk_, value, at, {keys::kBackdrop, keys::kValue},
                   [&](std::string_view k, Value point, const Path& here, std::size_t i) {
                     if (k == keys::kValue) digested.digest.values[i][0] = walk_.rgb(point, here);
                   });
      } else if (key == keys::kIdeal) {
        readPoints(walk_, value, at, {keys::kBackdrop, keys::kRgba, keys::kAbgr},
                   [&](std::string_view k, Value point, const Path& here, std::size_t i) {
                     const std::size_t twin = k == keys::kRgba ? 0 : 1;
                     walk_.readObject(point, here, {keys::kValue},
                                      [&](std::string_view f, Value c, const Path& there) {
                                        if (f == keys::kValue) {
                                          digested.digest.values[i][twin] = walk_.rgb(c, there);
                                        }
                                      });
                   });
      } else if (key == keys::kColour) {
        colour = walk_.rgb(value, at);
      } else if (key == keys::kAlpha) {
        alpha = walk_.integer(value, at, 0, kAlphaLevels - 1);
      }
    });
    if (runNamed) {
      auto name = std::find(names.begin(), names.end(), destination);
      if (name == names.end()) {
        if (names.size() == kMostDestinations) {
          walk_.fail(path / "destination",
                     "more than " + std::to_string(kMostDestinations) + " destinations are named");
        }
        name = names.insert(names.end(), destination);
      }
      // Until the list of destinations is known, a destination stands for
      // its place among the names.
      values[*runNamed] = static_cast<std::size_t>(name - names.begin());
    }
    if (space_.kind == RunKind::TwinPairs) checkPair(values[0], colour, alpha, path);
    std::size_t index = 0;
    for (std::size_t a = 0; a < space_.axisCount; ++a) index += values[a] * space_.stride(a);
    digested.index = index;
    run.cases.push_back(digested);
  }

 private:
  std::size_t axisValue(std::size_t a, Value v, const Path& path) const {
    const Axis& axis = space_.axis(a);
    switch (axis.values) {
      case AxisValues::Number: {
        const std::int64_t first = axis.firstNumber;
        return static_cast<std::size_t>(
            walk_.integer(v, path, first, first + static_cast<std::int64_t>(axis.size) - 1) -
            first);
      }
      case AxisValues::Colour: {
        const Rgba c = walk_.rgb(v, path);
        for (const ColourInfo& colour : kColours) {
          if (colour.r == c.r && colour.g == c.g && colour.b == c.b) {
            return static_cast<std::size_t>(colour.colour);
          }
        }
        walk_.fail(path, "none of this program's colours");
      }
      case AxisValues::RunNamed:  // found once the document has been read
        return 0;
      case AxisValues::Named: {
        const std::string_view name = walk_.text(v, path);
        const std::vector<std::string>& names = valueNames_[a];
        for (std::size_t value = 0; value < names.size(); ++value) {
          if (name == names[value]) return value;
        }
        walk_.fail(path, "one of this program's " + std::string(axis.plural) + " is wanted");
      }
    }
    return 0;
  }

  void readChecksums(Value v, const Path& path, CaseDigest& digest) const {
    if (space_.composites == 1) {
      digest.checksums[0] = walk_.checksums(v, path);
      return;
    }
    walk_.readObject(v, path, {keys::kRgba, keys::kAbgr},
                     [&](std::string_view k, Value c, const Path& here) {
                       digest.checksums[k == keys::kRgba ? 0 : 1] = walk_.checksums(c, here);
                     });
  }

  // A pair's colour and alpha are this program's for its number, or the run
  // is of another table of cells.
  void checkPair(std::size_t pair, const Rgba& colour, std::int64_t alpha, const Path& path) const {
    const Cell& cell = twinCellOf(pair);
    const ColourInfo& expected = colourInfo(cell.colour);
    const std::string which = "pair " + std::to_string(pair + 1);
    if (colour.r != expected.r || colour.g != expected.g || colour.b != expected.b) {
      walk_.fail(path / keys::kColour, "this program's " + which + " is " + expected.name);
    }
    if (alpha != cell.alpha) {
      walk_.fail(path / keys::kAlpha,
                 "this program's " + which + " is of alpha " + std::to_string(cell.alpha));
    }
  }

  const Walker<Json>& walk_;
  const CaseSpace& space_;
  std::vector<std::string_view> required_;
  // Of each axis whose values are named, the names, made once.
  std::vector<std::vector<std::string>> valueNames_;
};

// Reads the lines of a sweep's blit families (family_json.h): each line's
// cases, at the index of kFamilyCaseSpace, with its destination standing
// for its place among the names, as CaseReader leaves them; and which of
// them hold points of their own.
template <typename Json>
class FamilyLineReader {
 public:
  using Value = typename Json::value;

  explicit FamilyLineReader(const Walker<Json>& walk) : walk_(walk) {}

  void read(Value v, const Path& path, std::vector<DigestedCase>& cases,
            std::vector<bool>& withPoints, std::vector<std::string>& names) const {
    std::string destination;
    std::array<std::size_t, kFamilyAxes.size()> values{};
    std::array<std::int64_t, 2> alphas{};
    std::vector<Uint32> sources, stored;
    std::vector<std::pair<std::int64_t, std::array<Rgba, kFamilyPoints.size()>>> points;
    std::size_t rleFlags = 0;
    bool rleGiven = false;
    std::vector<std::int64_t> findings;
    walk_.readObject(
        v, path,
        {"destination", "conversion", "family", "source", "colour", "alphas", "source_checksums",
         "stored", "points", "findings"},
        {"rle_after_blit"}, [&](std::string_view key, Value value, const Path& at) {
          if (key == "destination") {
            destination = destinationNameOf(walk_, value, at);
          } else if (key == "conversion" || key == "family" || key == "source") {
            values[kFamilyCaseSpace.axisNamed(key)] =
                named(kFamilyCaseSpace.axis(kFamilyCaseSpace.axisNamed(key)), value, at);
          } else if (key == "colour") {
            values[axisOf(FamilyAxis::Colour)] = colourOf(value, at);
          } else if (key == "alphas") {
            std::size_t n = 0;
            walk_.readArray(value, at, [&](Value a, const Path& here) {
              if (n == alphas.size())
                walk_.fail(at, "two alphas, the first and the last, are wanted");
              alphas[n++] = walk_.integer(a, here, 0, kAlphaLevels - 1);
            });
            if (n != alphas.size())
              walk_.fail(at, "two alphas, the first and the last, are wanted");
          } else if (key == "source_checksums" || key == "stored") {
            std::vector<Uint32>& list = key == "stored" ? stored : sources;
            walk_.readArray(value, at, [&](Value c, const Path& here) {
              if (list.size() == kAlphaLevels) walk_.fail(at, "more than 256 checksums");
              list.push_back(walk_.checksum(c, here));
            });
          } else if (key == "points") {
            walk_.readArray(value, at, [&](Value entry, const Path& here) {
              if (points.size() == kAlphaLevels) walk_.fail(at, "more than 256 cases' points");
              auto& point = points.emplace_back();
              std::size_t n = 0;
              walk_.readArray(entry, here, [&](Value item, const Path& there) {
                if (n == 0) {
                  point.first = walk_.integer(item, there, 0, kAlphaLevels - 1);
                } else if (n <= kFamilyPoints.size()) {
                  point.second[n - 1] = walk_.rgba(item, there);
                } else {
                  walk_.fail(here, "an alpha and the values at the three points are wanted");
                }
                ++n;
              });
              if (n != 1 + kFamilyPoints.size()) {
                walk_.fail(here, "an alpha and the values at the three points are wanted");
              }
            });
          } else if (key == "rle_after_blit") {
            rleGiven = true;
            walk_.readArray(value, at, [&](Value b, const Path& here) {
              if (rleFlags == kAlphaLevels) walk_.fail(at, "more than 256 flags");
              walk_.boolean(b, here);
              ++rleFlags;
            });
          } else if (key == "findings") {
            walk_.readArray(value, at, [&](Value f, const Path& here) {
              if (findings.size() == kAlphaLevels) walk_.fail(at, "more than 256 findings");
              findings.push_back(readFinding(f, here));
            });
          }
        });

    // What the line says of its cases goes with its family and source.
    const auto family = static_cast<BlitFamily>(values[axisOf(FamilyAxis::Family)]);
    const auto source = static_cast<SourceFormat>(values[axisOf(FamilyAxis::Source)]);
    const BlitFamilyRow& row = familyRow(family);
    if (!familyApplies(family, source)) {
      walk_.fail(path / "source", std::string("the family ") + row.name + " has no cases from " +
                                      sourceRow(source).name);
    }
    const std::size_t levels = static_cast<std::size_t>(alphaLevelsOf(family));
    const std::int64_t first = levels == 1 ? 255 : 0;
    if (alphas[0] != first || alphas[1] != 255) {
      walk_.fail(path / "alphas", levels == 1 ? "[255, 255] is wanted: the family has one alpha"
                                              : "[0, 255] is wanted: the family has every alpha");
    }
    if (stored.size() != levels) {
      walk_.fail(path / "stored",
                 "a checksum for each of the " + std::to_string(levels) + " alphas is wanted");
    }
    const std::size_t drawn = row.perPixelAlpha ? levels : 1;
    if (sources.size() != drawn) {
      walk_.fail(path / "source_checksums",
                 drawn == 1 ? "one checksum is wanted: the source is drawn alike at every alpha"
                            : "a checksum for each alpha is wanted: the source is drawn by alpha");
    }
    if (row.rle != rleGiven || (rleGiven && rleFlags != levels)) {
      walk_.fail(path / "rle_after_blit",
                 row.rle ? "a flag for each alpha is wanted" : "the family has no RLE");
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (points[i].first < first || (i > 0 && points[i].first <= points[i - 1].first)) {
        walk_.fail((path / "points")[i], "the alphas must rise, each of the family's");
      }
    }
    for (std::size_t i = 0; i < findings.size(); ++i) {
      if (findings[i] < first || (i > 0 && findings[i] <= findings[i - 1])) {
        walk_.fail((path / "findings")[i], "the alphas must rise, each of the family's");
      }
    }

    auto name = std::find(names.begin(), names.end(), destination);
    if (name == names.end()) {
      if (names.size() == kMostDestinations) {
        walk_.fail(path / "destination",
                   "more than " + std::to_string(kMostDestinations) + " destinations are named");
      }
      name = names.insert(names.end(), destination);
    }
    values[axisOf(FamilyAxis::Destination)] = static_cast<std::size_t>(name - names.begin());
    std::size_t next = 0;  // of points
    for (std::size_t i = 0; i < levels; ++i) {
      values[axisOf(FamilyAxis::Alpha)] = static_cast<std::size_t>(first) + i;
      DigestedCase c;
      for (std::size_t a = 0; a < values.size(); ++a) {
        c.index += values[a] * kFamilyCaseSpace.stride(a);
      }
      c.digest.checksums[0] = Checksums{sources[drawn == 1 ? 0 : i], stored[i], 0};
      const bool own =
          next < points.size() &&
          points[next].first == static_cast<std::int64_t>(first) + static_cast<std::int64_t>(i);
      if (own) {
        for (std::size_t p = 0; p < kFamilyPoints.size(); ++p) {
          c.digest.values[p][0] = points[next].second[p];
        }
        ++next;
      }
      cases.push_back(c);
      withPoints.push_back(own);
    }
  }

 private:
  std::size_t named(const Axis& axis, Value v, const Path& path) const {
    const std::string_view name = walk_.text(v, path);
    for (std::size_t value = 0; value < axis.size; ++value) {
      if (name == axis.nameOf(value)) return value;
    }
    walk_.fail(path, "one of this program's " + std::string(axis.plural) + " is wanted");
  }

  std::size_t colourOf(Value v, const Path& path) const {
    const Rgba c = walk_.rgb(v, path);
    for (const ColourInfo& colour : kColours) {
      if (colour.r == c.r && colour.g == c.g && colour.b == c.b) {
        return static_cast<std::size_t>(colour.colour);
      }
    }
    walk_.fail(path, "none of this program's colours");
  }

  // A count of the corner's pixels, and the first of them.
  void readPixels(Value v, const Path& path,
                  std::initializer_list<std::string_view> required) const {
    walk_.readObject(v, path, required, [&](std::string_view key, Value value, const Path& at) {
      if (key == "pixels") walk_.integer(value, at, 1, kDiscCorner * kDiscCorner);
      if (key == "first") {
        std::size_t n = 0;
        walk_.readArray(value, at, [&](Value c, const Path& here) {
          if (n++ == 2) walk_.fail(at, "x and y are wanted");
          walk_.integer(c, here, 0, kDiscCorner - 1);
        });
        if (n != 2) walk_.fail(at, "x and y are wanted");
      }
      if (key == "largest") walk_.integer(value, at, 0, 255);
    });
  }

  // A case's findings, checked whole; its alpha.
  std::int64_t readFinding(Value v, const Path& path) const {
    std::int64_t alpha = -1;
    walk_.readObject(
        v, path, {"alpha"},
        {"refused", "unlike_reference", "unlike_plain_twin", "keyed_changed",
         "alpha_unlike_promise"},
        [&](std::string_view key, Value value, const Path& at) {
          if (key == "alpha") {
            alpha = walk_.integer(value, at, 0, kAlphaLevels - 1);
          } else if (key == "refused") {
            walk_.readObject(
                value, at, {"status", "message"},
                [&](std::string_view k, Value f, const Path& here) {
                  if (k == "status") walk_.integer(f, here, INT16_MIN, INT16_MAX);
                  if (k == "message" && walk_.text(f, here).size() > kLongestMessage) {
                    walk_.fail(here, "longer than " + std::to_string(kLongestMessage) + " bytes");
                  }
                });
          } else if (key == "unlike_reference") {
            readPixels(value, at, {"pixels", "first", "largest"});
          } else if (key == "unlike_plain_twin") {
            readPixels(value, at, {"pixels", "first", "largest"});
          } else if (key == "keyed_changed" || key == "alpha_unlike_promise") {
            readPixels(value, at, {"pixels", "first"});
          }
        });
    return alpha;
  }

  static constexpr std::size_t kLongestMessage = 4096;
  const Walker<Json>& walk_;
};

// Thrown where a list of cases read in parts is to be read whole instead.
struct ReadWhole {};

// A long list of cases laid out as this program writes it, one case a line,
// cut out of its document: the text between its brackets, which lies in
// the whole document's, and the empty list that stands in its place in the
// rest of the document, which is read without it.
struct CutList {
  std::string_view lines;
  const char* placeholder = nullptr;
};

// Reads what a run of a kind holds beside its schema and kind: take() each
// of the document's fields that the kind requires (the libraries, where it
// ran, the sweep's destinations, the list of cases), and finish() once the
// document has been read.
template <typename Json>
class RunReader {
 public:
  using Value = typename Json::value;

  // Where a list was cut out of wholeText, the document's, the list is
  // read in parts (readCutList) where the document holds its placeholder.
  // A sweep of schema 2 holds its blit families too.
  RunReader(const Walker<Json>& walk, RunKind kind, std::int64_t schema,
            const simdjson::padded_string_view* wholeText = nullptr, const CutList* cut = nullptr)
      : walk_(walk),
        space_(caseSpaceOf(kind)),
        cases_(walk, space_),
        familyLines_(walk),
        wholeText_(wholeText),
        cut_(wholeText != nullptr ? cut : nullptr) {
    run_.kind = kind;
    run_.holdsFamilies = kind == RunKind::Sweep && schema >= 2;
  }

  // Whether the list cut out was read in the placeholder's place: where it
  // was not, the document read is not the whole one.
  bool readCut() const { return cutRead_; }

  // The fields that take() is given: where it ran only if the run says.
  std::vector<std::string_view> required(bool saysWhereItRan) const {
    std::vector<std::string_view> names{keys::kSdl, keys::kSdlGfx, space_.listKey};
    if (run_.kind == RunKind::Sweep) names.push_back(keys::kDestinations);
    if (run_.holdsFamilies) names.push_back(kFamilyCaseSpace.listKey);
    // A run stored before runs said where they ran is read all the same.
    if (saysWhereItRan) names.push_back(keys::kRun);
    return names;
  }

  void take(std::string_view key, Value value, const Path& at) {
    if (key == keys::kSdl) readSdl(walk_, value, at, run_.libraries);
    if (key == keys::kSdlGfx) readSdlGfx(walk_, value, at, run_.libraries);
    if (key == keys::kRun) readRun(walk_, value, at, run_.libraries);
    if (key == keys::kDestinations) {
      walk_.readArray(value, at, [&](Value d, const Path& here) {
        if (listed_.size() == kMostDestinations) {
          walk_.fail(at,
                     "more than " + std::to_string(kMostDestinations) + " destinations are listed");
        }
        listed_.push_back(readDestination(walk_, d, here));
        for (std::size_t i = 0; i + 1 < listed_.size(); ++i) {
          if (listed_[i].digest.row == listed_.back().digest.row) {
            walk_.fail(here, "lists the destination of " + listed_[i].digest.name + " again");
          }
        }
      });
    }
    if (key == kFamilyCaseSpace.listKey) {
      walk_.readArray(value, at, [&](Value line, const Path& here) {
        familyLines_.read(line, here, run_.familyCases, familyPoints_, destinationNames_);
      });
      return;
    }
    if (key != space_.listKey) return;
    if (cut_ != nullptr && value.raw_json_token().data() == cut_->placeholder) {
      readCutList(at);
      cutRead_ = true;
      return;
    }
    walk_.readArray(value, at, [&](Value c, const Path& here) {
      cases_.read(c, here, run_, destinationNames_);
    });
  }

  // The list cut out, read in parts at the same time, each part by a
  // thread of its own with a parser of its own. A raw newline stands
  // outside every JSON string, so the list's text is cut at newlines into
  // parts, and each line is read as a document of its own by the same
  // calls that read the list whole: a line holds one case and its comma,
  // the last one none. A part's cases are what reading the list whole
  // makes of them: each is read alike wherever it stands, and the
  // destinations that they name are numbered by the parts' names in their
  // order. Where anything is other than so, ReadWhole is thrown, and the
  // document is read again whole, which says what is wrong with it, if
  // anything.
  void readCutList(const Path& at) {
    constexpr std::size_t kLeastPart = std::size_t{1} << 20;
    // The other run is read at the same time.
    const std::size_t threads =
        std::max(std::size_t{1}, std::size_t{std::thread::hardware_concurrency()} / 2);
    const std::string_view lines = cut_->lines;
    const std::size_t parts =
        std::clamp<std::size_t>(std::min(threads, lines.size() / kLeastPart), 1, kMostParts);

    // Before the threads, which read them, so as to outlive them.
    std::array<CasePart, kMostParts> read;
    std::size_t begin = 0;
    for (std::size_t p = 0; p < parts; ++p) {
      std::size_t end = lines.size();
      if (p + 1 < parts) {
        end = std::min(lines.find('\n', std::max(begin, lines.size() / parts * (p + 1))),
                       lines.size());
        if (end < lines.size()) ++end;
      }
      read[p].lines = lines.substr(begin, end - begin);
      begin = end;
    }
    {
      std::vector<std::future<void>> others;
      std::vector<std::size_t> readHere{0};  // and the parts that no thread could be had for
      try {
        for (std::size_t p = 1; p < parts; ++p) {
          try {
            others.push_back(std::async(std::launch::async, [&, p] { readPart(read[p], at); }));
          } catch (const std::system_error&) {
            readHere.push_back(p);
          }
        }
      } catch (const std::bad_alloc&) {
        throw ReadWhole{};
      }
      for (const std::size_t p : readHere) readPart(read[p], at);
    }
    // Every case but the last has its comma.
    const CasePart* last = nullptr;
    for (std::size_t p = 0; p < parts; ++p) {
      if (!read[p].read) throw ReadWhole{};
      if (read[p].run.cases.empty()) continue;
      if (last != nullptr && !last->endsWithComma) throw ReadWhole{};
      last = &read[p];
    }
    if (last != nullptr && last->endsWithComma) throw ReadWhole{};
    std::size_t elements = 0;
    for (std::size_t p = 0; p < parts; ++p) elements += read[p].run.cases.size();
    // Numbered as one reading of the whole list numbers them: a
    // destination by its place among the names as they first come.
    std::optional<std::size_t> named;
    for (std::size_t a = 0; a < space_.axisCount; ++a) {
      if (space_.axis(a).values == AxisValues::RunNamed) named = a;
    }
    std::vector<std::string> names;
    std::vector<DigestedCase> cases;
    cases.reserve(elements);
    for (std::size_t p = 0; p < parts; ++p) {
      CasePart& part = read[p];
      std::vector<std::size_t> places;
      for (const std::string& name : part.names) {
        auto place = std::find(names.begin(), names.end(), name);
        if (place == names.end()) place = names.insert(names.end(), name);
        places.push_back(static_cast<std::size_t>(place - names.begin()));
      }
      // As many names as the axis has values keep a place within the
      // index; more, which the list's whole reading takes up otherwise,
      // leave it to that.
      if (named && names.size() > space_.axis(*named).size) throw ReadWhole{};
      for (DigestedCase& c : part.run.cases) {
        if (named) {
          c.index = space_.withValue(c.index, *named, places.at(space_.valueOf(c.index, *named)));
        }
        cases.push_back(c);
      }
    }
    run_.cases = std::move(cases);
    destinationNames_ = std::move(names);
  }

  RunDigest finish() {
    const Path root;
    if (run_.kind == RunKind::Sweep) {
      // Each destination that a case names is one measured of the list.
      std::vector<std::size_t> rows;
      for (const std::string& name : destinationNames_) {
        const auto d =
            std::find_if(listed_.begin(), listed_.end(), [&](const ListedDestination& l) {
              return l.digest.status == DestinationStatus::Measured && l.digest.name == name;
            });
        if (d == listed_.end()) {
          walk_.fail(root / keys::kDestinations,
                     "has no measured destination " + name + ", of which the cases are");
        }
        rows.push_back(d->digest.row);
      }
      for (DigestedCase& c : run_.cases) {
        const std::size_t place = space_.valueOf(c.index, axisOf(SweepAxis::Destination));
        c.index = space_.withValue(c.index, axisOf(SweepAxis::Destination), rows.at(place));
      }
      for (DigestedCase& c : run_.familyCases) {
        const std::size_t place = kFamilyCaseSpace.valueOf(c.index, 0);
        c.index = kFamilyCaseSpace.withValue(c.index, 0, rows.at(place));
      }
      finishFamilies();
      for (ListedDestination& d : listed_) run_.destinations.push_back(std::move(d.digest));
      std::sort(
          run_.destinations.begin(), run_.destinations.end(),
          [](const DestinationDigest& a, const DestinationDigest& b) { return a.row < b.row; });
    }
    // The cases by their index, each once: a run's are in that order
    // already, unless it was stored otherwise.
    const auto byIndex = [](const DigestedCase& a, const DigestedCase& b) {
      return a.index < b.index;
    };
    if (std::is_sorted(run_.cases.begin(), run_.cases.end(), byIndex)) {
      for (std::size_t i = 1; i < run_.cases.size(); ++i) {
        if (run_.cases[i].index == run_.cases[i - 1].index) failRepeat(run_.cases[i].index, i);
      }
      return std::move(run_);
    }
    std::vector<std::size_t> order(run_.cases.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return run_.cases[a].index < run_.cases[b].index;
    });
    for (std::size_t i = 1; i < order.size(); ++i) {
      const DigestedCase& c = run_.cases[order[i]];
      if (c.index != run_.cases[order[i - 1]].index) continue;
      // The later of the two in the document is the one that repeats: the
      // cases were read in the list's order.
      failRepeat(c.index, std::max(order[i], order[i - 1]));
    }
    std::vector<DigestedCase> sorted;
    sorted.reserve(order.size());
    for (const std::size_t i : order) sorted.push_back(run_.cases[i]);
    run_.cases = std::move(sorted);
    return std::move(run_);
  }

 private:
  // The case at index, the place-th of the list, is one that came before.
  [[noreturn]] void failRepeat(std::size_t index, std::size_t place) const {
    const Path root;
    const Path list = root / space_.listKey;
    const std::string name = run_.kind == RunKind::Sweep ? sweepCaseName(index, run_)
                                                         : "pair " + std::to_string(index + 1);
    walk_.fail(list[place], "repeats " + name);
  }

  // The family cases by their index, each once, a case converted for a
  // screen only onto one, and each case's points its own or those of the
  // case it follows (family_json.h).
  void finishFamilies() {
    const Path root;
    const Path list = root / kFamilyCaseSpace.listKey;
    std::vector<std::size_t> order(run_.familyCases.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return run_.familyCases[a].index < run_.familyCases[b].index;
    });
    std::vector<DigestedCase> sorted;
    std::vector<bool> own;
    sorted.reserve(order.size());
    own.reserve(order.size());
    for (const std::size_t i : order) {
      const FamilyKey key = familyKeyOfCase(run_.familyCases[i].index);
      const std::string name =
          "the case of " + caseText(kFamilyCaseSpace, run_.familyCases[i].index, 1);
      if (!sorted.empty() && sorted.back().index == run_.familyCases[i].index) {
        walk_.fail(list, "repeats " + name);
      }
      if (key.conversion == Conversion::DisplayFormat &&
          kDestinations[key.destination].source != DestinationSource::Screen) {
        walk_.fail(list, name + " is converted for a screen, onto " +
                             destinationName(key.destination) + ", which is none");
      }
      sorted.push_back(run_.familyCases[i]);
      own.push_back(familyPoints_[i]);
    }
    // A case follows one of its own points, or one that does: an RLE case
    // of another source follows the reference source's, which follows the
    // same blit without RLE. Two rounds resolve every chain.
    for (int round = 0; round < 2; ++round) {
      for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (own[i]) continue;
        FamilyKey followed = familyKeyOfCase(sorted[i].index);
        const SourceFormat reference = referenceSourceOf(followed.family);
        const auto name = [&] {
          return "the case of " + caseText(kFamilyCaseSpace, sorted[i].index, 1);
        };
        if (followed.source != reference) {
          followed.source = reference;
        } else if (familyRow(followed.family).rle) {
          followed.family = familyRow(followed.family).withoutRle;
        } else {
          walk_.fail(list, name() + " has no points, and is the family's reference source");
        }
        const std::size_t index = familyCaseIndex(followed);
        const auto found =
            std::lower_bound(sorted.begin(), sorted.end(), index,
                             [](const DigestedCase& c, std::size_t at) { return c.index < at; });
        if (found == sorted.end() || found->index != index) {
          walk_.fail(list, name() + " has no points, and the run has not the case it follows");
        }
        const auto at = static_cast<std::size_t>(found - sorted.begin());
        if (!own[at]) {
          if (round == 1) walk_.fail(list, name() + " has no points, nor the case it follows");
          continue;
        }
        sorted[i].digest.values = found->digest.values;
        own[i] = true;
      }
    }
    run_.familyCases = std::move(sorted);
  }

  // The most parts that a list of cases is read in.
  static constexpr std::size_t kMostParts = 8;

  // Lines of the list cut out, and what was read of them.
  struct CasePart {
    std::string_view lines;
    RunDigest run;  // its cases alone
    std::vector<std::string> names;
    bool endsWithComma = false;  // its last case
    bool read = false;           // all of them, and without fault
  };

  // Each line's text lies in the whole document's, whose padding, at its
  // very end, is past the line's too.
  void readPart(CasePart& part, const Path& list) const noexcept {
    constexpr std::string_view kWhitespace = " \t\r";
    try {
      const char* paddedEnd = wholeText_->data() + wholeText_->capacity();
      json::parser parser;
      bool ended = false;  // by a case without its comma
      for (std::size_t at = 0; at < part.lines.size();) {
        const std::size_t newline = std::min(part.lines.find('\n', at), part.lines.size());
        std::string_view line = part.lines.substr(at, newline - at);
        at = newline + 1;
        line.remove_prefix(std::min(line.find_first_not_of(kWhitespace), line.size()));
        line.remove_suffix(line.size() - (line.find_last_not_of(kWhitespace) + 1));
        if (line.empty()) continue;
        if (ended) return;
        ended = line.back() != ',';
        if (!ended) line.remove_suffix(1);
        if (line.empty() || line.front() != '{') return;
        const simdjson::padded_string_view text(line.data(), line.size(),
                                                static_cast<std::size_t>(paddedEnd - line.data()));
        json::document document;
        json::value value;
        if (parser.iterate(text).get(document) != simdjson::SUCCESS ||
            document.get_value().get(value) != simdjson::SUCCESS) {
          return;
        }
        cases_.read(value, list[part.run.cases.size()], part.run, part.names);
        const char* after = nullptr;
        if (document.current_location().get(after) == simdjson::SUCCESS) return;
      }
      part.endsWithComma = !ended;
      part.read = true;
    } catch (...) {
      // Read whole, the list says what is wrong, if anything is.
    }
  }

  const Walker<Json>& walk_;
  const CaseSpace& space_;
  CaseReader<Json> cases_;
  FamilyLineReader<Json> familyLines_;
  std::vector<bool> familyPoints_;  // whether each family case holds points of its own
  // The document's text, where its list of cases may be read in parts.
  const simdjson::padded_string_view* wholeText_;
  const CutList* cut_;
  bool cutRead_ = false;
  RunDigest run_;
  std::vector<std::string> destinationNames_;  // of the cases, as they come
  std::vector<ListedDestination> listed_;
};

// What is wrong with a document of another schema or kind than wanted, and
// the kind it is of.
RunKind kindOf(const Walker<OnDemandJson>& walk, std::optional<std::int64_t> schema,
               const std::string& report, std::optional<RunKind> wantedKind) {
  const Path root;
  if (!schema) walk.fail(root, "has no \"schema\": it is not the JSON of blendgrid-report --json");
  if (*schema < kOldestReadSchema || *schema > kReportSchema) {
    walk.fail(root, "is of schema " + std::to_string(*schema) +
                        ", and this blendgrid-report reads schemas " +
                        std::to_string(kOldestReadSchema) + " to " + std::to_string(kReportSchema) +
                        "; store the run again with this program");
  }
  if (report != kTwinSpace.name && report != kSweepSpace.name) {
    walk.fail(root / keys::kReport, "\"twin pairs\" or \"sweep\" is wanted");
  }
  const RunKind kind = report == kSweepSpace.name ? RunKind::Sweep : RunKind::TwinPairs;
  if (wantedKind && kind != *wantedKind) {
    walk.fail(root,
              "is a run of the " + report + ", and this run is of the " +
                  std::string(caseSpaceOf(*wantedKind).name) +
                  (*wantedKind == RunKind::Sweep ? " (a stored sweep is wanted)"
                                                 : " (give --sweep to compare a stored sweep)"));
  }
  return kind;
}

// The run that text holds, by On Demand, which says what is wrong with it
// where anything is. Which document it is comes before anything else of
// it: a first pass reads its schema and kind alone.
RunDigest readOnDemand(const simdjson::padded_string_view& text, std::optional<RunKind> wantedKind,
                       const std::string& name) {
  json::parser parser;
  json::document document;
  const Walker<OnDemandJson> walk(name);
  const Path root;
  walk.check(parser.iterate(text).get(document), root, "");
  const char* notAnObject = "is not a JSON object, and a stored run of blendgrid-report is one";

  std::optional<std::int64_t> schema;
  std::string report;
  bool saysWhereItRan = false;
  {
    json::object top;
    walk.check(document.get_object().get(top), root, notAnObject);
    KeysSeen keys;
    for (auto element : top) {
      json::field field;
      walk.check(std::move(element).get(field), root, notAnObject);
      std::string_view key;
      walk.check(field.unescaped_key().get(key), root, notAnObject);
      if (!keys.add(key)) walk.failRepeated(root, key);
      if (key == "schema") schema = walk.integer(field.value(), root / "schema", 0, INT32_MAX);
      if (key == "report") report = std::string(walk.text(field.value(), root / "report"));
      if (key == keys::kRun) saysWhereItRan = true;
    }
  }
  RunReader<OnDemandJson> reader(walk, kindOf(walk, schema, report, wantedKind), *schema);
  document.rewind();
  walk.readObject(document, root, reader.required(saysWhereItRan),
                  [&](std::string_view key, json::value value, const Path& at) {
                    reader.take(key, value, at);
                  });
  // The document ends with its object: past it there is no location left.
  const char* after = nullptr;
  if (document.current_location().get(after) == simdjson::SUCCESS) {
    walk.check(simdjson::TRAILING_CONTENT, root, "");
  }
  return reader.finish();
}

// The long list of a sweep's cases as this program writes it, between a
// line "  \"cases\": [" and a line "  ]", cut out of text: restOut is then
// the rest of the document, with an empty list in the list's place, and
// padded for the parser. None where text is laid out otherwise.
std::optional<CutList> cutCaseList(const simdjson::padded_string_view& text, std::string& restOut) {
  const std::string_view whole(text.data(), text.length());
  const std::string opening = "\n  \"" + std::string(kSweepSpace.listKey) + "\": [";
  const std::size_t start = whole.find(opening);
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t open = start + opening.size() - 1;
  // The list is followed by the summary, which is short; what else ends a
  // line "  ]" is found out when the lines are read.
  const std::size_t closing = whole.rfind("\n  ]");
  if (closing == std::string_view::npos || closing < open) return std::nullopt;
  const std::size_t close = closing + 3;
  const std::size_t restSize = whole.size() - (close - open) + 1;
  restOut.reserve(restSize + simdjson::SIMDJSON_PADDING);
  restOut.assign(whole.substr(0, open));
  restOut += "[]";
  restOut += whole.substr(close + 1);
  restOut.append(simdjson::SIMDJSON_PADDING, '\0');
  return CutList{whole.substr(open + 1, close - open - 1), restOut.data() + open};
}

// The run that text holds, read in one pass with a long list of cases read
// in parts, if it is a stored run of the kind wanted in every way that
// readOnDemand() checks; ReadWhole if anything is other, and readOnDemand()
// is to read it and say what. The schema and kind come first in every
// document that this program writes: a list of cases, or anything that a
// kind requires, before them is left to readOnDemand().
RunDigest readInOnePass(const simdjson::padded_string_view& text, std::optional<RunKind> wantedKind,
                        const std::string& name, Reading reading) {
  std::string rest;
  const std::optional<CutList> cut =
      reading == Reading::Fastest ? cutCaseList(text, rest) : std::nullopt;
  const simdjson::padded_string_view read =
      cut ? simdjson::padded_string_view(rest.data(), rest.size() - simdjson::SIMDJSON_PADDING,
                                         rest.size())
          : text;
  json::parser parser;
  json::document document;
  json::object top;
  if (parser.iterate(read).get(document) != simdjson::SUCCESS ||
      document.get_object().get(top) != simdjson::SUCCESS) {
    throw ReadWhole{};
  }
  const Walker<OnDemandJson> walk(name);
  const Path root;
  std::optional<std::int64_t> schema;
  std::optional<std::string_view> report;
  std::optional<RunReader<OnDemandJson>> reader;
  std::vector<std::string_view> required;
  std::uint32_t seen = 0;
  KeysSeen keys;
  for (auto element : top) {
    json::field field;
    std::string_view key;
    if (std::move(element).get(field) != simdjson::SUCCESS ||
        field.unescaped_key().get(key) != simdjson::SUCCESS || !keys.add(key)) {
      throw ReadWhole{};
    }
    if (key == keys::kSchema) {
      schema = walk.integer(field.value(), root / key, 0, INT32_MAX);
      continue;
    }
    if (key == keys::kReport) {
      report = walk.text(field.value(), root / key);
      continue;
    }
    if (!reader) {
      const bool kindless = key == keys::kSdl || key == keys::kSdlGfx || key == keys::kRun ||
                            key == keys::kDestinations || key == kTwinSpace.listKey ||
                            key == kSweepSpace.listKey;
      if (!kindless) {
        walk.checkJson(field.value(), root / key);
        continue;
      }
      if (!schema || *schema < kOldestReadSchema || *schema > kReportSchema || !report ||
          (*report != kTwinSpace.name && *report != kSweepSpace.name)) {
        throw ReadWhole{};
      }
      const RunKind kind = *report == kSweepSpace.name ? RunKind::Sweep : RunKind::TwinPairs;
      if (wantedKind && kind != *wantedKind) throw ReadWhole{};
      reader.emplace(walk, kind, *schema, &text, cut ? &*cut : nullptr);
      required = reader->required(true);
    }
    const auto wanted = std::find(required.begin(), required.end(), key);
    if (wanted == required.end()) {
      walk.checkJson(field.value(), root / key);
      continue;
    }
    seen |= 1u << static_cast<unsigned>(wanted - required.begin());
    reader->take(key, field.value(), root / key);
  }
  if (!reader) throw ReadWhole{};
  // Every field required but where it ran, which is read where it is.
  const std::uint32_t all = (1u << required.size()) - 1;
  const std::uint32_t run = 1u << (required.size() - 1);
  const char* after = nullptr;
  if ((seen | run) != all || document.current_location().get(after) == simdjson::SUCCESS ||
      (cut && !reader->readCut())) {
    throw ReadWhole{};
  }
  return reader->finish();
}

// The run that bytes hold, no longer gzipped.
RunDigest parseText(std::string bytes, std::optional<RunKind> wantedKind, const std::string& name,
                    Reading reading) {
  // A byte order mark is no part of JSON, but some editors write one.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const std::size_t start =
      std::string_view(bytes).substr(0, kByteOrderMark.size()) == kByteOrderMark
          ? kByteOrderMark.size()
          : 0;
  const std::size_t first = bytes.find_first_not_of(" \t\r\n", start);
  if (first == std::string::npos) {
    throw Error(name + ": is empty, and a stored run is the JSON of blendgrid-report --json");
  }
  if (std::strchr("{[\"-0123456789tfn", bytes[first]) == nullptr) {
    throw Error(name +
                ": is not gzip or JSON, and a stored run is the JSON of blendgrid-report --json, "
                "as it is or gzipped");
  }
  // The parser reads past the end in blocks: the padding goes on the end,
  // into the room that reading and unpacking reserved, and the text is
  // parsed where it lies rather than copied.
  const std::size_t length = bytes.size() - start;
  bytes.append(simdjson::SIMDJSON_PADDING, '\0');
  const simdjson::padded_string_view text(bytes.data() + start, length, bytes.size() - start);
  try {
    return readInOnePass(text, wantedKind, name, reading);
  } catch (const ReadWhole&) {
  } catch (const Error&) {
  } catch (const std::bad_alloc&) {
    // Read again, memory runs out again if it is to, and is said to.
  }
  // Read again from the start, with a parser of its own: one whose
  // reading stopped on an error keeps it.
  return readOnDemand(text, wantedKind, name);
}

RunDigest parse(std::string bytes, std::optional<RunKind> wantedKind, const std::string& name,
                Reading reading) {
  if (!isGzip(bytes)) return parseText(std::move(bytes), wantedKind, name, reading);
  const auto unpacked = [&](std::string&& text) {
    if (isGzip(text)) throw Error(name + ": unpacks to another gzip stream, not to JSON");
    return parseText(std::move(text), wantedKind, name, reading);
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

}  // namespace

RunDigest parseStoredRun(std::string bytes, std::optional<RunKind> kind, const std::string& name,
                         Reading reading) {
  try {
    return parse(std::move(bytes), kind, name, reading);
  } catch (const std::bad_alloc&) {
    throw outOfMemory(name);
  }
}

std::string readStoredRunFile(const std::string& path) {
  try {
    return readWhole(path);
  } catch (const std::bad_alloc&) {
    throw outOfMemory(path);
  }
}

RunDigest readStoredRun(const std::string& path, std::optional<RunKind> kind) {
  return parseStoredRun(readStoredRunFile(path), kind, path);
}

StoredRunPair readStoredRunPair(const std::string& runPath, std::optional<RunKind> kind,
                                const std::string& storedPath) {
  // Without a kind given, the stored run is read for whichever kind it is,
  // and read again, once the run's kind is known, where it could not be
  // read or is of another kind: refused then as it is refused when read
  // for the run's kind.
  std::future<RunDigest> stored;
  try {
    stored = std::async(std::launch::async,
                        [&storedPath, kind] { return readStoredRun(storedPath, kind); });
  } catch (const std::system_error&) {
    // No thread to be had: one after the other.
    RunDigest run = readStoredRun(runPath, kind);
    RunDigest against = readStoredRun(storedPath, run.kind);
    return {std::move(run), std::move(against)};
  }
  // Should this throw, the stored run's reading is waited for as stored
  // goes, and its outcome dropped.
  RunDigest run = readStoredRun(runPath, kind);
  if (kind) return {std::move(run), stored.get()};
  std::optional<RunDigest> against;
  try {
    against = stored.get();
  } catch (...) {
  }
  if (!against || against->kind != run.kind) against = readStoredRun(storedPath, run.kind);
  return {std::move(run), std::move(*against)};
}

}  // namespace blendgrid
