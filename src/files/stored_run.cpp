/*
 * Turns a stored JSON report, plain or gzipped, into a RunDigest. readWhole fetches the bytes, and
 * parseStoredRun unpacks them if need be, settles the schema and the kind of run, then passes the
 * top object to librariesOf and to the reader for that kind. Walker takes each value and checks
 * it, with a Path to say where it stands. simdjson parses on demand, so an error in the text can
 * surface at any value, and the end of the document is checked last. Any failure throws Error, so
 * no half-read digest is returned.
 */
#include "stored_run.h"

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
#include <optional>
#include <string>
#include <utility>

#include "error.h"

namespace blendgrid {
namespace {

namespace json = simdjson::ondemand;

constexpr std::size_t kMebibyte = std::size_t{1} << 20;
// More destinations than any run has, and few enough that their cases fit
// in memory whatever a file names.
constexpr std::size_t kMostDestinations = 64;
// In bytes. It bounds versions, the architecture and destination names; the library's path has
// kLongestPath instead.
constexpr std::size_t kLongestName = 64;
constexpr std::size_t kLongestPath = 4096;

std::string boundText() { return std::to_string(kLargestStoredRun / kMebibyte) + " MiB"; }

// Closes a file descriptor when it goes.
class FileDescriptor {
 public:
  // Takes over fd, and accepts the -1 of a failed open, which the destructor then leaves alone.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice.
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
  // Asked of the open descriptor rather than of the path, so that the checks are about the very
  // file that is read below.
  if (::fstat(file.get(), &status) != 0) {
    throw Error(path + ": cannot read it: " + std::strerror(errno));
  }
  if (S_ISDIR(status.st_mode)) throw Error(path + ": is a directory, not a stored run");
  if (!S_ISREG(status.st_mode)) {
    throw Error(path + ": is not a regular file, and a stored run is one");
  }
  // Refuses a file that is already too large before any of it is read.
  if (static_cast<unsigned long long>(status.st_size) > kLargestStoredRun) {
    throw Error(path + ": is larger than the " + boundText() + " that a stored run may be");
  }
  std::string bytes;
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
    // A signal interrupted the read before it got any bytes; that is no failure, so it is tried
    // again.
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

bool isGzip(std::string_view bytes) {
  // Every gzip stream starts with the bytes 1f 8b, and no JSON text can. The casts matter where
  // char is signed: there 8b would compare as -117.
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
         static_cast<unsigned char>(bytes[1]) == 0x8b;
}

// The one gzip stream that bytes hold, unpacked, at most kLargestStoredRun.
std::string gunzipped(std::string_view bytes, const std::string& name) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
  // format. The stream is zeroed above because zlib reads its allocator and input fields here.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
    throw Error(name + ": cannot unpack it: zlib cannot start");
  }
  // Declared only once inflateInit2 has worked, so that inflateEnd runs on every way out from
  // here, the throws included.
  struct End {
    z_stream* s;
    ~End() { inflateEnd(s); }
  } end{&stream};
  // zlib's next_in is not const by default, but inflate only reads through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  std::array<char, 1 << 16> buffer{};
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    // Each round offers the whole buffer again, so what inflate made is the buffer's size less
    // avail_out: 65536 with 1000 left over is 64536 bytes.
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&stream, Z_NO_FLUSH);
    // With room for output and no input left, zlib can make no progress, so the data stopped
    // before the stream's end.
    if (status == Z_BUF_ERROR && stream.avail_in == 0) {
      throw Error(name + ": is a gzip file cut short");
    }
    if (status != Z_OK && status != Z_STREAM_END) {
      throw Error(name + ": is not a gzip file that can be unpacked: " +
                  (stream.msg != nullptr ? stream.msg : "zlib says no more"));
    }
    const std::size_t made = buffer.size() - stream.avail_out;
    // Tested before appending, so out stays within the bound: a small file that unpacks to a huge
    // one is stopped at most one buffer past it.
    if (out.size() + made > kLargestStoredRun) {
      throw Error(name + ": unpacks to more than the " + boundText() + " that a stored run may be");
    }
    out.append(buffer.data(), made);
  }
  // Bytes after the stream are refused, and a second gzip stream joined to the first counts as
  // such.
  if (stream.avail_in != 0) throw Error(name + ": holds more after its gzip stream");
  return out;
}

bool isSyntaxError(simdjson::error_code e) {
  // The listed codes mean that the text could be read but held the wrong type, too large a number
  // or no such entry. Any other code is taken as a fault of the text itself.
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

// Where a value stands in the document, "cases[17].points[0].value", made
// into text only for a message: the reader passes one for every value.
struct Path {
  // A link to the path above, not a copy, so that path must outlive this one. The readers keep
  // parents in local variables or use them within a single expression.
  const Path* parent = nullptr;
  std::string_view key;   // empty for an element of an array
  std::size_t index = 0;  // of the element
  Path operator/(std::string_view k) const { return Path{this, k, 0}; }
  Path operator[](std::size_t i) const { return Path{this, {}, i}; }
  std::string text() const {
    // The root has no parent and an empty key. From there "cases" gives "cases", [17] gives
    // "cases[17]", and "points" then gives "cases[17].points": the dot is left out only after an
    // empty path.
    if (parent == nullptr) return std::string(key);
    const std::string above = parent->text();
    if (key.empty()) return above + "[" + std::to_string(index) + "]";
    return above.empty() ? std::string(key) : above + "." + std::string(key);
  }
};

// Walks a document, checking every value that it takes, and throws Error
// with the document's name, the path of the value and what is wrong.
class Walker {
 public:
  explicit Walker(const std::string& name) : name_(name) {}

  [[noreturn]] void fail(const Path& path, const std::string& what) const {
    // An empty path is the document itself, and then the message goes straight from the document's
    // name to what is wrong.
    const std::string where = path.text();
    throw Error(name_ + ": " + (where.empty() ? "" : where + ": ") + what);
  }

  // A failure of simdjson's: the text's own, or the value's type.
  void check(simdjson::error_code e, const Path& path, const char* wanted) const {
    if (e == simdjson::SUCCESS) return;
    if (isSyntaxError(e)) {
      throw Error(name_ + ": is not JSON as a whole (" + simdjson::error_message(e) + ")");
    }
    fail(path, wanted);
  }

  // The object returned is a position in the document, not a tree in memory: its fields are parsed
  // as they are asked for.
  template <typename Value>
  json::object object(Value&& v, const Path& path) const {
    json::object o;
    check(std::forward<Value>(v).get_object().get(o), path, "an object is wanted");
    return o;
  }

  // As with object, elements are parsed only as the loop reaches them, so each caller checks every
  // element's own error too.
  template <typename Value>
  json::array array(Value&& v, const Path& path) const {
    json::array a;
    check(std::forward<Value>(v).get_array().get(a), path, "an array is wanted");
    return a;
  }

  // The view points into the parser's string buffer and is good only while the parser holds this
  // document. What goes into the digest is copied into a std::string.
  std::string_view text(json::value v, const Path& path) const {
    std::string_view s;
    check(v.get_string().get(s), path, "a string is wanted");
    return s;
  }

  std::optional<std::string> textOrNull(json::value v, const Path& path,
                                        std::size_t longest = kLongestName) const {
    bool null = false;
    // Null is looked for first, since get_string would refuse it as the wrong type.
    check(v.is_null().get(null), path, "a string or null is wanted");
    if (null) return std::nullopt;
    const std::string_view s = text(v, path);
    // Counts the bytes after JSON escapes are resolved.
    if (s.size() > longest) fail(path, "longer than " + std::to_string(longest) + " bytes");
    return std::string(s);
  }

  std::int64_t integer(json::value v, const Path& path, std::int64_t least,
                       std::int64_t most) const {
    std::int64_t n = 0;
    const simdjson::error_code e = v.get_int64().get(n);
    // check throws for an error in the text, so its empty wording is never shown. A wrong type, a
    // number too large for 64 bits and one outside the range then share the message below.
    if (e != simdjson::SUCCESS && isSyntaxError(e)) check(e, path, "");
    if (e != simdjson::SUCCESS || n < least || n > most) {
      fail(path, "a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
                     " is wanted");
    }
    return n;
  }

  // Yields an opaque colour, a = 255, the same as decoding a pixel whose format has no alpha, so
  // the two can be compared whole.
  Rgba rgb(json::value v, const Path& path) const {
    std::array<std::uint8_t, 3> c{};
    std::size_t count = 0;
    for (auto element : array(v, path)) {
      json::value channel;
      check(element.get(channel), path, "three channels, 0 to 255, are wanted");
      // Comes before the store, so a fourth channel is refused instead of being written past the
      // end of c. Fewer than three are caught after the loop.
      if (count == c.size()) fail(path, "three channels, 0 to 255, are wanted");
      // The range given to integer makes the cast lossless.
      c[count] = static_cast<std::uint8_t>(integer(channel, path[count], 0, 255));
      ++count;
    }
    if (count != c.size()) fail(path, "three channels, 0 to 255, are wanted");
    return Rgba{c[0], c[1], c[2], 255};
  }

  Uint32 checksum(json::value v, const Path& path) const {
    const char* wanted = "a CRC-32 of eight hexadecimal digits is wanted";
    const std::string_view s = text(v, path);
    // Eight digits of four bits fill the 32 bits exactly, so no digit is shifted out and none is
    // missing.
    if (s.size() != 8) fail(path, wanted);
    Uint32 crc = 0;
    for (const char c : s) {
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) fail(path, wanted);
      // The first digit ends up highest: "000000fF" gives 15, then 15 * 16 + 15 = 255.
      crc = crc << 4 | static_cast<Uint32>(digit);
    }
    return crc;
  }

  // All three must be present; a case that lacks one is refused rather than filled with zero.
  Checksums checksums(json::value v, const Path& path) const {
    json::object o = object(v, path);
    Checksums c;
    c.cell = checksum(field(o, "cell", path), path / "cell");
    c.stored = checksum(field(o, "stored", path), path / "stored");
    c.readBack = checksum(field(o, "read_back", path), path / "read_back");
    return c;
  }

  // A field that must be there, wherever it stands in its object.
  json::value field(json::object& o, std::string_view key, const Path& path) const {
    json::value v;
    const simdjson::error_code e = o.find_field_unordered(key).get(v);
    // A fault in the text is reported as such. What remains is a field that is not there, and the
    // message then carries the path of the object that lacks it.
    if (e != simdjson::SUCCESS && isSyntaxError(e)) check(e, path, "");
    if (e != simdjson::SUCCESS) fail(path, "has no \"" + std::string(key) + "\"");
    return v;
  }

 private:
  const std::string& name_;
};

// The sample points of a case, in kSamplePoints' order, each named by its
// backdrop; at each one, the value of every composite under its key.
template <typename ReadPoint>
void readPoints(const Walker& walk, json::value v, const Path& path, const ReadPoint& readPoint) {
  // count is both the index of the point being read and the number read so far, and the checks
  // below keep it within kSamplePoints.
  std::size_t count = 0;
  for (auto element : walk.array(v, path)) {
    const Path here = path[count];
    json::value point;
    walk.check(element.get(point), here, "an object is wanted");
    // Must come before kSamplePoints[count] is used, since an extra point would index past its
    // end.
    if (count == kSamplePoints.size()) {
      walk.fail(path, std::to_string(kSamplePoints.size()) + " points are wanted");
    }
    json::object o = walk.object(point, here);
    // The name has to match the point at the same index, so that values[i] in a stored digest
    // always means sample point i.
    if (walk.text(walk.field(o, "backdrop", here), here / "backdrop") !=
        kSamplePoints[count].backdropName) {
      walk.fail(here / "backdrop",
                std::string("\"") + kSamplePoints[count].backdropName + "\" is wanted");
    }
    readPoint(o, here, count);
    ++count;
  }
  if (count != kSamplePoints.size()) {
    walk.fail(path, std::to_string(kSamplePoints.size()) + " points are wanted");
  }
}

// Only an exact match of r, g and b is taken; no nearest colour is looked for.
Colour colourOf(const Walker& walk, json::value v, const Path& path) {
  const Rgba c = walk.rgb(v, path);
  for (const ColourInfo& colour : kColours) {
    if (colour.r == c.r && colour.g == c.g && colour.b == c.b) return colour.colour;
  }
  walk.fail(path, "none of this program's colours");
}

// Fields are looked up by name, so their order in the file does not matter. One that may be null
// must still be there, and null becomes an empty string.
LibraryVersions librariesOf(const Walker& walk, json::object& top, const Path& root) {
  json::object sdl = walk.object(walk.field(top, "sdl", root), root / "sdl");
  const Path sdlPath = root / "sdl";
  LibraryVersions lib;
  lib.sdlLinked = std::string(
      walk.text(walk.field(sdl, "linked_version", sdlPath), sdlPath / "linked_version"));
  // The linked version may not be empty, while for built_with below only the length is limited.
  if (lib.sdlLinked.empty() || lib.sdlLinked.size() > kLongestName) {
    walk.fail(sdlPath / "linked_version", "a version is wanted");
  }
  const std::string_view implementation =
      walk.text(walk.field(sdl, "implementation", sdlPath), sdlPath / "implementation");
  // Compared with the names from implementationName, so the reader accepts just what that function
  // gives for the two kinds.
  if (implementation == implementationName(SdlImplementation::Classic)) {
    lib.implementation = SdlImplementation::Classic;
  } else if (implementation == implementationName(SdlImplementation::Sdl2Based)) {
    lib.implementation = SdlImplementation::Sdl2Based;
  } else {
    walk.fail(sdlPath / "implementation", "\"classic\" or \"SDL2-based\" is wanted");
  }
  lib.sdlLibrary =
      walk.textOrNull(walk.field(sdl, "library", sdlPath), sdlPath / "library", kLongestPath)
          .value_or("");
  lib.sdl2 = walk.textOrNull(walk.field(sdl, "sdl2_version", sdlPath), sdlPath / "sdl2_version")
                 .value_or("");
  lib.architecture =
      walk.textOrNull(walk.field(sdl, "architecture", sdlPath), sdlPath / "architecture")
          .value_or("");
  const std::string_view byteOrder =
      walk.text(walk.field(sdl, "byte_order", sdlPath), sdlPath / "byte_order");
  // After this the text is one of the two names, so a single comparison settles bigEndian.
  if (byteOrder != byteOrderName(false) && byteOrder != byteOrderName(true)) {
    walk.fail(sdlPath / "byte_order", "\"little-endian\" or \"big-endian\" is wanted");
  }
  lib.bigEndian = byteOrder == byteOrderName(true);
  json::object gfx = walk.object(walk.field(top, "sdl_gfx", root), root / "sdl_gfx");
  lib.sdlGfxBuilt = std::string(
      walk.text(walk.field(gfx, "built_with", root / "sdl_gfx"), root / "sdl_gfx" / "built_with"));
  if (lib.sdlGfxBuilt.size() > kLongestName)
    walk.fail(root / "sdl_gfx" / "built_with", "a version is wanted");
  return lib;
}

ChannelOrder orderOf(const Walker& walk, json::value v, const Path& path) {
  const std::string_view name = walk.text(v, path);
  for (const ChannelOrderInfo& order : kChannelOrders) {
    // The name must match exactly, case included. fail does not return, so no value is needed
    // after the loop.
    if (name == order.name) return order.order;
  }
  walk.fail(path, "one of this program's channel orders is wanted");
}

std::string destinationNameOf(const Walker& walk, json::value v, const Path& path) {
  const std::string_view name = walk.text(v, path);
  // Only the form is checked, not whether this program knows the format: "XRGB8888" passes and
  // "xrgb8888" does not.
  const bool plain =
      !name.empty() && name.size() <= kLongestName &&
      name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string_view::npos;
  if (!plain) walk.fail(path, "the name of a format, such as \"XRGB8888\", is wanted");
  return std::string(name);
}

// Files each case under its destination, at the place that caseIndex gives its key. run.kind must
// already be set, because it decides how many places a destination gets.
void readSweepCases(const Walker& walk, json::object& top, const Path& root, RunDigest& run) {
  std::size_t count = 0;
  const Path list = root / "cases";
  for (auto element : walk.array(walk.field(top, "cases", root), list)) {
    // The index is taken before count goes up, so the first case is cases[0] in messages.
    const Path path = list[count++];
    json::value value;
    walk.check(element.get(value), path, "an object is wanted");
    json::object o = walk.object(value, path);
    const std::string destination =
        destinationNameOf(walk, walk.field(o, "destination", path), path / "destination");
    // Each part of the key is checked as it is read, since the result of caseIndex is used as an
    // index below without another test.
    CaseKey key;
    key.order = orderOf(walk, walk.field(o, "order", path), path / "order");
    key.colour = colourOf(walk, walk.field(o, "colour", path), path / "colour");
    key.alpha = static_cast<int>(
        walk.integer(walk.field(o, "alpha", path), path / "alpha", 0, kAlphaLevels - 1));
    CaseDigest digest;
    // A sweep case has one composite at each point, so it fills slot 0 of values and checksums;
    // only the twin pairs use slot 1.
    readPoints(walk, walk.field(o, "points", path), path / "points",
               [&](json::object& point, const Path& here, std::size_t i) {
                 digest.values[i][0] = walk.rgb(walk.field(point, "value", here), here / "value");
               });
    digest.checksums[0] = walk.checksums(walk.field(o, "checksums", path), path / "checksums");

    auto& destinations = run.destinations;
    // Destinations stand in the order in which the file first names them, and their cases may be
    // mixed.
    auto it = std::find_if(destinations.begin(), destinations.end(),
                           [&](const DestinationDigest& d) { return d.name == destination; });
    if (it == destinations.end()) {
      // Only a new name can reach this test. It matters because every new destination allocates a
      // place for each case of the run at once.
      if (destinations.size() == kMostDestinations) {
        walk.fail(path / "destination",
                  "more than " + std::to_string(kMostDestinations) + " destinations are named");
      }
      destinations.push_back(DestinationDigest{
          destination, std::vector<std::optional<CaseDigest>>(placesOf(run.kind))});
      // push_back may move the vector's storage, which would leave the old iterator invalid, so it
      // is taken afresh.
      it = destinations.end() - 1;
    }
    // Empty until its case is read. A case that the file lacks stays empty and is not an error
    // here, while a second one for the same key is.
    std::optional<CaseDigest>& place = it->cases[caseIndex(key)];
    if (place)
      walk.fail(path, "repeats the case of " + destination + " " + orderName(key.order) + " " +
                          colourName(key.colour) + " alpha " + std::to_string(key.alpha));
    place = digest;
  }
}

// Reads the pairs into a single destination without a name, with one place for each of kTwinPairs.
// They may come in any order, since each says its number.
void readTwinPairs(const Walker& walk, json::object& top, const Path& root, RunDigest& run) {
  DestinationDigest pairs{"", std::vector<std::optional<CaseDigest>>(kTwinPairs.size())};
  std::size_t count = 0;
  const Path list = root / "pairs";
  for (auto element : walk.array(walk.field(top, "pairs", root), list)) {
    const Path path = list[count++];
    json::value value;
    walk.check(element.get(value), path, "an object is wanted");
    json::object o = walk.object(value, path);
    // Pairs are numbered from 1 in the file, so pair 1 goes to index 0. The range check keeps
    // number - 1 inside kTwinPairs.
    const auto number =
        static_cast<std::size_t>(walk.integer(walk.field(o, "pair", path), path / "pair", 1,
                                              static_cast<std::int64_t>(kTwinPairs.size())));
    // The stored colour and alpha must be those of this program's cell for the pair; otherwise two
    // different pairs would be compared under one number.
    const Cell& cell = kCells[kTwinPairs[number - 1].rgba];
    const std::string which = "pair " + std::to_string(number);
    if (colourOf(walk, walk.field(o, "colour", path), path / "colour") != cell.colour) {
      walk.fail(path / "colour",
                std::string("this program's ") + which + " is " + colourName(cell.colour));
    }
    if (walk.integer(walk.field(o, "alpha", path), path / "alpha", 0, kAlphaLevels - 1) !=
        cell.alpha) {
      walk.fail(path / "alpha",
                "this program's " + which + " is of alpha " + std::to_string(cell.alpha));
    }
    CaseDigest digest;
    readPoints(walk, walk.field(o, "ideal", path), path / "ideal",
               [&](json::object& point, const Path& here, std::size_t i) {
                 // Slot 0 holds rgba and slot 1 abgr, the same order as the two checksums below.
                 // The list of names and those indices have to change together.
                 std::size_t twin = 0;
                 for (const char* order : {"rgba", "abgr"}) {
                   const Path at = here / order;
                   json::object produced = walk.object(walk.field(point, order, here), at);
                   digest.values[i][twin++] =
                       walk.rgb(walk.field(produced, "value", at), at / "value");
                 }
               });
    json::object checksums = walk.object(walk.field(o, "checksums", path), path / "checksums");
    digest.checksums[0] = walk.checksums(walk.field(checksums, "rgba", path / "checksums"),
                                         path / "checksums" / "rgba");
    digest.checksums[1] = walk.checksums(walk.field(checksums, "abgr", path / "checksums"),
                                         path / "checksums" / "abgr");
    std::optional<CaseDigest>& place = pairs.cases[number - 1];
    // A pair left out of the file just keeps its place empty; only a repeated one is refused.
    if (place) walk.fail(path, "repeats " + which);
    place = digest;
  }
  run.destinations.push_back(std::move(pairs));
}

}  // namespace

RunDigest parseStoredRun(std::string_view bytes, RunKind kind, const std::string& name) {
  // Declared outside the if because bytes becomes a view of it and is used after the block.
  std::string unpacked;
  if (isGzip(bytes)) {
    unpacked = gunzipped(bytes, name);
    bytes = unpacked;
  }
  // These four are the whitespace of JSON. An empty file, or one that unpacks to nothing, gets
  // this message instead of a parser's error.
  if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    throw Error(name + ": is empty, and a stored run is the JSON of blendgrid-report --json");
  }
  // simdjson reads a little past the end of its input, so the text is copied into a buffer with
  // padding. The text and the parser must outlive the document and every view taken from it, hence
  // this order of declarations.
  const simdjson::padded_string text(bytes);
  json::parser parser;
  json::document document;
  const Walker walk(name);
  const Path root;
  walk.check(parser.iterate(text).get(document), root, "");
  json::object top;
  walk.check(document.get_object().get(top), root,
             "is not a JSON object, and a stored run of blendgrid-report is one");

  // Which document it is, before anything else of it.
  json::value schema;
  // Any failure to get the field leads to this message, since a document without a readable schema
  // cannot be told to be a stored run.
  if (top.find_field_unordered("schema").get(schema) != simdjson::SUCCESS) {
    walk.fail(root, "has no \"schema\": it is not the JSON of blendgrid-report --json");
  }
  const std::int64_t version = walk.integer(schema, root / "schema", 0, INT32_MAX);
  // Checked before the other fields, whose names and layout belong to the schema.
  if (version != kReportSchema) {
    walk.fail(root, "is of schema " + std::to_string(version) +
                        ", and this blendgrid-report reads schema " +
                        std::to_string(kReportSchema) + "; store the run again with this program");
  }
  const std::string_view report = walk.text(walk.field(top, "report", root), root / "report");
  // An unknown kind is refused here and a known but different one just below, so that the second
  // message can say how to get a matching run.
  if (report != runKindName(RunKind::TwinPairs) && report != runKindName(RunKind::Sweep)) {
    walk.fail(root / "report", "\"twin pairs\" or \"sweep\" is wanted");
  }
  if (report != runKindName(kind)) {
    walk.fail(root, "is a run of the " + std::string(report) + ", and this run is of the " +
                        runKindName(kind) +
                        (kind == RunKind::Sweep ? " (a stored sweep is wanted)"
                                                : " (give --sweep to compare a stored sweep)"));
  }
  RunDigest run;
  // Set before the cases are read, as readSweepCases sizes its destinations by it.
  run.kind = kind;
  run.libraries = librariesOf(walk, top, root);
  if (kind == RunKind::Sweep) {
    readSweepCases(walk, top, root, run);
  } else {
    readTwinPairs(walk, top, root, run);
  }
  // The rest of the document must still be JSON.
  top.reset().error();
  // The readers ask only for the fields they need. Going over the object again from its start
  // brings up errors in the fields between and after those.
  for (auto field : top) walk.check(field.error(), root, "");
  // and end with the object: at its end there is no location left.
  const char* after = nullptr;
  if (document.current_location().get(after) == simdjson::SUCCESS) {
    // check treats this code as a fault of the text, so a second value after the object is
    // reported as not JSON as a whole.
    walk.check(simdjson::TRAILING_CONTENT, root, "");
  }
  return run;
}

// The path also serves as the document's name in every message.
RunDigest readStoredRun(const std::string& path, RunKind kind) {
  return parseStoredRun(readWhole(path), kind, path);
}

}  // namespace blendgrid
