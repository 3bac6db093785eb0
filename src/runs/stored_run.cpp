#include "runs/stored_run.h"

#include <fcntl.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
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

// The one gzip stream that bytes hold, unpacked, at most kLargestStoredRun.
std::string gunzipped(const std::string& bytes, const std::string& name) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    throw Error(name + ": cannot unpack it: zlib cannot start");
  }
  struct End {
    z_stream* s;
    ~End() { inflateEnd(s); }
  } end{&stream};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  // The unpacked size, as the stream's last four bytes say it (modulo 4
  // GiB, and only a hint): reserved with the parser's padding, so that the
  // text is neither grown by doubling nor copied to be parsed.
  if (bytes.size() >= 18) {
    const auto byte = [&](std::size_t i) {
      return static_cast<std::size_t>(static_cast<unsigned char>(bytes[bytes.size() - 4 + i]));
    };
    const std::size_t size = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    out.reserve(std::min(size, kLargestStoredRun) + simdjson::SIMDJSON_PADDING);
  }
  std::array<char, 1 << 16> buffer{};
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
    if (out.size() + made > kLargestStoredRun) {
      throw Error(name + ": unpacks to more than the " + boundText() + " that a stored run may be");
    }
    out.append(buffer.data(), made);
  }
  if (stream.avail_in != 0) throw Error(name + ": holds more after its gzip stream");
  return out;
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
// that let the first.
class KeysSeen {
 public:
  // False if key was seen before.
  bool add(std::string_view key) {
    if (many_.empty() && few_.size() < kFew) {
      if (std::find(few_.begin(), few_.end(), key) != few_.end()) return false;
      few_.push_back(key);
      return true;
    }
    if (many_.empty()) many_.insert(few_.begin(), few_.end());
    return many_.insert(key).second;
  }

 private:
  static constexpr std::size_t kFew = 16;
  std::vector<std::string_view> few_;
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

// Walks a document forward, once, checking every value that it takes, and
// throws Error with the document's name, the path of the value and what is
// wrong. Every object is read field by field in its own order: a lookup
// that wraps round an object (simdjson's find_field_unordered) takes the
// part already passed for well-formed, which a file need not be.
class Walker {
 public:
  explicit Walker(const std::string& name) : name_(name) {}

  [[noreturn]] void fail(const Path& path, const std::string& what) const {
    const std::string where = path.text();
    throw Error(name_ + ": " + (where.empty() ? "" : where + ": ") + what);
  }

  // A failure of simdjson's: the text's own, or the value's type.
  void check(simdjson::error_code e, const Path& path, const char* wanted) const {
    if (e == simdjson::SUCCESS) return;
    if (e == simdjson::MEMALLOC) throw outOfMemory(name_);
    if (e == simdjson::DEPTH_ERROR) failDeep();
    if (isSyntaxError(e)) {
      throw Error(name_ + ": is not JSON as a whole (" + simdjson::error_message(e) + ")");
    }
    fail(path, wanted);
  }

  // Hands take(key, value, path of the value) every field of an object in
  // its order that required names, and then fails for the first of them
  // that was not there. Every other field's value is only checked to be
  // JSON.
  template <typename Value, typename Take>
  void readObject(Value&& v, const Path& path, std::initializer_list<std::string_view> required,
                  const Take& take) const {
    readObjectOf(std::forward<Value>(v), path, required, take);
  }
  template <typename Value, typename Take>
  void readObject(Value&& v, const Path& path, const std::vector<std::string_view>& required,
                  const Take& take) const {
    readObjectOf(std::forward<Value>(v), path, required, take);
  }
  // The same, of any list of names.
  template <typename Value, typename Names, typename Take>
  void readObjectOf(Value&& v, const Path& path, const Names& required, const Take& take) const {
    json::object o;
    check(std::forward<Value>(v).get_object().get(o), path, "an object is wanted");
    std::uint32_t seen = 0;
    KeysSeen keys;
    for (auto element : o) {
      json::field field;
      check(std::move(element).get(field), path, "an object is wanted");
      std::string_view key;
      check(field.unescaped_key().get(key), path, "an object is wanted");
      if (!keys.add(key)) failRepeated(path, key);
      std::size_t i = 0;
      bool wanted = false;
      for (const std::string_view r : required) {
        if (r == key) {
          seen |= 1u << i;
          wanted = true;
        }
        ++i;
      }
      if (wanted) {
        take(key, field.value(), path / key);
      } else {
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
  void checkJson(json::value v, const Path& path) const {
    json::json_type type = json::json_type::null;
    check(v.type().get(type), path, kNotJson);
    if ((type == json::json_type::object || type == json::json_type::array) &&
        path.depth >= kDeepest) {
      failDeep();
    }
    switch (type) {
      case json::json_type::object: {
        json::object o;
        check(v.get_object().get(o), path, kNotJson);
        KeysSeen keys;
        for (auto element : o) {
          json::field field;
          check(std::move(element).get(field), path, kNotJson);
          std::string_view key;
          check(field.unescaped_key().get(key), path, kNotJson);
          if (!keys.add(key)) failRepeated(path, key);
          checkJson(field.value(), path / key);
        }
        return;
      }
      case json::json_type::array: {
        json::array a;
        check(v.get_array().get(a), path, kNotJson);
        std::size_t i = 0;
        for (auto element : a) {
          json::value value;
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
  std::size_t readArray(json::value v, const Path& path, const Take& take) const {
    json::array a;
    check(v.get_array().get(a), path, "an array is wanted");
    std::size_t count = 0;
    for (auto element : a) {
      json::value value;
      const Path here = path[count];
      check(std::move(element).get(value), here, "a value is wanted");
      take(value, here);
      ++count;
    }
    return count;
  }

  std::string_view text(json::value v, const Path& path) const {
    std::string_view s;
    check(v.get_string().get(s), path, "a string is wanted");
    return s;
  }

  std::optional<std::string> textOrNull(json::value v, const Path& path,
                                        std::size_t longest = kLongestName) const {
    bool null = false;
    check(v.is_null().get(null), path, "a string or null is wanted");
    if (null) return std::nullopt;
    const std::string_view s = text(v, path);
    if (s.size() > longest) fail(path, "longer than " + std::to_string(longest) + " bytes");
    return std::string(s);
  }

  std::int64_t integer(json::value v, const Path& path, std::int64_t least,
                       std::int64_t most) const {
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

  Rgba rgb(json::value v, const Path& path) const {
    const char* wanted = "three channels, 0 to 255, are wanted";
    std::array<std::uint8_t, 3> c{};
    const std::size_t count = readArray(v, path, [&](json::value channel, const Path& here) {
      const std::size_t i = here.index;
      if (i == c.size()) fail(path, wanted);
      c[i] = static_cast<std::uint8_t>(integer(channel, here, 0, 255));
    });
    if (count != c.size()) fail(path, wanted);
    return Rgba{c[0], c[1], c[2], 255};
  }

  Uint32 checksum(json::value v, const Path& path) const {
    const std::optional<Uint32> crc = eightHexDigits(text(v, path), true);
    if (!crc) fail(path, "a CRC-32 of eight hexadecimal digits is wanted");
    return *crc;
  }

  Checksums checksums(json::value v, const Path& path) const {
    Checksums c;
    readObject(v, path, {keys::kCell, keys::kStored, keys::kReadBack},
               [&](std::string_view key, json::value value, const Path& at) {
                 if (key == keys::kCell) c.cell = checksum(value, at);
                 if (key == keys::kStored) c.stored = checksum(value, at);
                 if (key == keys::kReadBack) c.readBack = checksum(value, at);
               });
    return c;
  }

 private:
  const std::string& name_;
};

// The sample points of a case, in kSamplePoints' order, each named by its
// backdrop; readPoint(key, value, path, point) takes every other field of
// each, of which it requires those in values.
template <typename ReadPoint>
void readPoints(const Walker& walk, json::value v, const Path& path,
                std::initializer_list<std::string_view> values, const ReadPoint& readPoint) {
  const std::string wanted = std::to_string(kSamplePoints.size()) + " points are wanted";
  std::vector<std::string_view> required{keys::kBackdrop};
  required.insert(required.end(), values.begin(), values.end());
  const std::size_t count = walk.readArray(v, path, [&](json::value point, const Path& here) {
    const std::size_t i = here.index;
    if (i == kSamplePoints.size()) walk.fail(path, wanted);
    const auto take = [&](std::string_view key, json::value value, const Path& at) {
      if (key != keys::kBackdrop) {
        readPoint(key, value, at, i);
      } else if (walk.text(value, at) != kSamplePoints[i].backdropName) {
        walk.fail(at, std::string("\"") + kSamplePoints[i].backdropName + "\" is wanted");
      }
    };
    walk.readObject(point, here, required, take);
  });
  if (count != kSamplePoints.size()) walk.fail(path, wanted);
}

void readSdl(const Walker& walk, json::value v, const Path& path, LibraryVersions& lib) {
  walk.readObject(
      v, path,
      {"linked_version", "implementation", "library", "sdl2_version", "architecture", "byte_order"},
      [&](std::string_view key, json::value value, const Path& at) {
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

void readSdlGfx(const Walker& walk, json::value v, const Path& path, LibraryVersions& lib) {
  walk.readObject(v, path, {"built_with"},
                  [&](std::string_view key, json::value value, const Path& at) {
                    if (key != "built_with") return;
                    lib.sdlGfxBuilt = std::string(walk.text(value, at));
                    if (lib.sdlGfxBuilt.size() > kLongestName) walk.fail(at, "a version is wanted");
                  });
}

// Where and how the run ran, for the matrix of stored runs; null or absent
// in a run that does not say (stored before runs said it).
void readRun(const Walker& walk, json::value v, const Path& path, LibraryVersions& lib) {
  bool null = false;
  walk.check(v.is_null().get(null), path, "an object or null is wanted");
  if (null) return;
  RunSetting run;
  bool emulated = false;
  walk.readObject(
      v, path,
      {keys::kPlatform, keys::kRan, keys::kEmulator, keys::kEmulatorVersion, keys::kVectorPaths},
      [&](std::string_view key, json::value value, const Path& at) {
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
              [&](std::string_view field, json::value paths, const Path& here) {
                if (field == keys::kTurnedOff) {
                  walk.check(paths.get_bool().get(run.vectorPaths.turnedOff), here,
                             "true or false is wanted");
                }
                if (field != keys::kAsked) return;
                std::vector<std::string>& asked = run.vectorPaths.asked;
                walk.readArray(paths, here, [&](json::value name, const Path& there) {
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
std::string destinationNameOf(const Walker& walk, json::value v, const Path& path) {
  const std::string_view name = walk.text(v, path);
  const bool plain =
      !name.empty() && name.size() <= kLongestName &&
      name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string_view::npos;
  if (!plain) walk.fail(path, "the name of a format, such as \"XRGB8888\", is wanted");
  return std::string(name);
}

ChannelMasks masksOf(const Walker& walk, json::value v, const Path& path) {
  ChannelMasks masks;
  const auto mask = [&](json::value value, const Path& at) {
    const std::string_view text = walk.text(value, at);
    const std::optional<Uint32> m =
        text.substr(0, 2) == "0x" ? eightHexDigits(text.substr(2), false) : std::nullopt;
    if (!m) walk.fail(at, "a mask such as \"0x00ff0000\" is wanted");
    return *m;
  };
  walk.readObject(
      v, path, {"r", "g", "b", "a"}, [&](std::string_view key, json::value value, const Path& at) {
        Uint32& m = key == "r" ? masks.r : key == "g" ? masks.g : key == "b" ? masks.b : masks.a;
        m = mask(value, at);
      });
  return masks;
}

// A whole number, or null for what SDL did not give.
template <typename Number>
Number integerOrNull(const Walker& walk, json::value v, const Path& path, std::int64_t most) {
  bool null = false;
  walk.check(v.is_null().get(null), path, "a number or null is wanted");
  return null ? Number{} : static_cast<Number>(walk.integer(v, path, 0, most));
}

// A destination of the sweep's list, and the row of kDestinations that it
// stands for: a screen by its depth, an off-screen surface by its depth and
// alpha, or, where SDL gave no masks, by the row's format.
struct ListedDestination {
  DestinationDigest digest;
  bool named = false;  // by a case
};

ListedDestination readDestination(const Walker& walk, json::value v, const Path& path) {
  DestinationDigest d;
  std::string source;
  int requested = 0;
  std::optional<ChannelMasks> masks;
  walk.readObject(
      v, path,
      {keys::kName, keys::kSource, keys::kRequestedBitsPerPixel, keys::kBitsPerPixel,
       keys::kBytesPerPixel, keys::kMasks, keys::kPaletteColours, keys::kStatus},
      [&](std::string_view key, json::value value, const Path& at) {
        if (key == keys::kName) d.name = destinationNameOf(walk, value, at);
        if (key == keys::kSource) source = std::string(walk.text(value, at));
        if (key == keys::kRequestedBitsPerPixel)
          requested = static_cast<int>(walk.integer(value, at, 1, 32));
        if (key == keys::kBitsPerPixel) d.bitsPerPixel = integerOrNull<int>(walk, value, at, 32);
        if (key == keys::kBytesPerPixel) d.bytesPerPixel = integerOrNull<int>(walk, value, at, 4);
        if (key == keys::kPaletteColours) {
          d.paletteColours = integerOrNull<std::size_t>(walk, value, at, 256);
        }
        if (key == keys::kMasks) {
          bool null = false;
          walk.check(value.is_null().get(null), at, "masks or null are wanted");
          if (!null) masks = masksOf(walk, value, at);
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
  d.masks = masks.value_or(ChannelMasks{});
  for (std::size_t row = 0; row < kDestinationCount; ++row) {
    const DestinationRow& r = kDestinations[row];
    if (sourceName(r.source) != source || r.bitsPerPixel != requested) continue;
    const bool alike = masks ? (masks->a != 0) == (r.masks.a != 0) : d.name == destinationName(row);
    if (!alike) continue;
    d.row = row;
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
class CaseReader {
 public:
  CaseReader(const Walker& walk, const CaseSpace& space) : walk_(walk), space_(space) {
    for (std::size_t a = 0; a < space.axisCount; ++a) required_.push_back(space.axis(a).key);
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
  void read(json::value v, const Path& path, RunDigest& run, std::vector<std::string>& names) {
    std::array<std::size_t, 8> values{};
    std::string destination;  // of the axis that the run names
    std::optional<std::size_t> runNamed;
    DigestedCase digested;
    Rgba colour{};
    std::int64_t alpha = 0;
    walk_.readObject(
        v, path, required_, [&](std::string_view key, json::value value, const Path& at) {
          const std::size_t a = space_.axisNamed(key);
          if (a < space_.axisCount) {
            if (space_.axis(a).values == AxisValues::RunNamed) {
              runNamed = a;
              destination = destinationNameOf(walk_, value, at);
            } else {
              values[a] = axisValue(space_.axis(a), value, at);
            }
          } else if (key == keys::kChecksums) {
            readChecksums(value, at, digested.digest);
          } else if (key == keys::kPoints) {
            readPoints(walk_, value, at, {keys::kValue},
                       [&](std::string_view k, json::value point, const Path& here, std::size_t i) {
                         if (k == keys::kValue)
                           digested.digest.values[i][0] = walk_.rgb(point, here);
                       });
          } else if (key == keys::kIdeal) {
            readPoints(walk_, value, at, {keys::kRgba, keys::kAbgr},
                       [&](std::string_view k, json::value point, const Path& here, std::size_t i) {
                         const std::size_t twin = k == keys::kRgba ? 0 : 1;
                         walk_.readObject(
                             point, here, {keys::kValue},
                             [&](std::string_view f, json::value c, const Path& there) {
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
  std::size_t axisValue(const Axis& axis, json::value v, const Path& path) const {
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
        for (std::size_t value = 0; value < axis.size; ++value) {
          if (name == valueName(axis, value)) return value;
        }
        walk_.fail(path, "one of this program's " + std::string(axis.plural) + " is wanted");
      }
    }
    return 0;
  }

  void readChecksums(json::value v, const Path& path, CaseDigest& digest) const {
    if (space_.composites == 1) {
      digest.checksums[0] = walk_.checksums(v, path);
      return;
    }
    walk_.readObject(v, path, {keys::kRgba, keys::kAbgr},
                     [&](std::string_view k, json::value c, const Path& here) {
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

  const Walker& walk_;
  const CaseSpace& space_;
  std::vector<std::string_view> required_;
};

RunDigest parse(std::string bytes, std::optional<RunKind> wantedKind, const std::string& name) {
  if (isGzip(bytes)) {
    bytes = gunzipped(bytes, name);
    if (isGzip(bytes)) throw Error(name + ": unpacks to another gzip stream, not to JSON");
  }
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
  json::parser parser;
  json::document document;
  const Walker walk(name);
  const Path root;
  walk.check(parser.iterate(text).get(document), root, "");
  const char* notAnObject = "is not a JSON object, and a stored run of blendgrid-report is one";

  // Which document it is, before anything else of it: a first pass that
  // reads its schema and kind alone.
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
  if (!schema) walk.fail(root, "has no \"schema\": it is not the JSON of blendgrid-report --json");
  if (*schema != kReportSchema) {
    walk.fail(root, "is of schema " + std::to_string(*schema) +
                        ", and this blendgrid-report reads schema " +
                        std::to_string(kReportSchema) + "; store the run again with this program");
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

  RunDigest run;
  run.kind = kind;
  const CaseSpace& space = caseSpaceOf(kind);
  CaseReader cases(walk, space);
  std::vector<std::string> destinationNames;  // of the cases, as they come
  std::vector<ListedDestination> listed;
  std::vector<std::string_view> required{keys::kSdl, keys::kSdlGfx, space.listKey};
  if (kind == RunKind::Sweep) required.push_back(keys::kDestinations);
  // A run stored before runs said where they ran is read all the same.
  if (saysWhereItRan) required.push_back(keys::kRun);
  document.rewind();
  walk.readObject(
      document, root, required, [&](std::string_view key, json::value value, const Path& at) {
        if (key == keys::kSdl) readSdl(walk, value, at, run.libraries);
        if (key == keys::kSdlGfx) readSdlGfx(walk, value, at, run.libraries);
        if (key == keys::kRun) readRun(walk, value, at, run.libraries);
        if (key == keys::kDestinations) {
          walk.readArray(value, at, [&](json::value d, const Path& here) {
            if (listed.size() == kMostDestinations) {
              walk.fail(at, "more than " + std::to_string(kMostDestinations) +
                                " destinations are listed");
            }
            listed.push_back(readDestination(walk, d, here));
            for (std::size_t i = 0; i + 1 < listed.size(); ++i) {
              if (listed[i].digest.row == listed.back().digest.row) {
                walk.fail(here, "lists the destination of " + listed[i].digest.name + " again");
              }
            }
          });
        }
        if (key != space.listKey) return;
        walk.readArray(value, at, [&](json::value c, const Path& here) {
          cases.read(c, here, run, destinationNames);
        });
      });
  // The document ends with its object: past it there is no location left.
  const char* after = nullptr;
  if (document.current_location().get(after) == simdjson::SUCCESS) {
    walk.check(simdjson::TRAILING_CONTENT, root, "");
  }
  const Path list = root / space.listKey;
  if (kind == RunKind::Sweep) {
    // Each destination that a case names is one measured of the list.
    std::vector<std::size_t> rows;
    for (const std::string& name : destinationNames) {
      const auto d = std::find_if(listed.begin(), listed.end(), [&](const ListedDestination& l) {
        return l.digest.status == DestinationStatus::Measured && l.digest.name == name;
      });
      if (d == listed.end()) {
        walk.fail(root / keys::kDestinations,
                  "has no measured destination " + name + ", of which the cases are");
      }
      rows.push_back(d->digest.row);
    }
    for (DigestedCase& c : run.cases) {
      const std::size_t place = space.valueOf(c.index, axisOf(SweepAxis::Destination));
      c.index = space.withValue(c.index, axisOf(SweepAxis::Destination), rows.at(place));
    }
    for (ListedDestination& d : listed) run.destinations.push_back(std::move(d.digest));
    std::sort(run.destinations.begin(), run.destinations.end(),
              [](const DestinationDigest& a, const DestinationDigest& b) { return a.row < b.row; });
  }
  // The cases by their index, each once.
  std::vector<std::size_t> order(run.cases.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return run.cases[a].index < run.cases[b].index;
  });
  for (std::size_t i = 1; i < order.size(); ++i) {
    const DigestedCase& c = run.cases[order[i]];
    if (c.index != run.cases[order[i - 1]].index) continue;
    // The later of the two in the document is the one that repeats: the
    // cases were read in the list's order.
    const std::size_t repeat = std::max(order[i], order[i - 1]);
    const std::string name = kind == RunKind::Sweep ? sweepCaseName(c.index, run)
                                                    : "pair " + std::to_string(c.index + 1);
    walk.fail(list[repeat], "repeats " + name);
  }
  std::vector<DigestedCase> sorted;
  sorted.reserve(order.size());
  for (const std::size_t i : order) sorted.push_back(run.cases[i]);
  run.cases = std::move(sorted);
  return run;
}

}  // namespace

RunDigest parseStoredRun(std::string bytes, std::optional<RunKind> kind, const std::string& name) {
  try {
    return parse(std::move(bytes), kind, name);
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

}  // namespace blendgrid
