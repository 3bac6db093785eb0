// The walk through a stored run's JSON, by simdjson's On Demand reader: a
// document is read forward, once, and every value that is taken is checked
// as it is taken, its type and its range, by the fields of run_format.h.
// What is wrong throws Error with the document's name, the path of the
// value and what is wrong; the text's own faults (not JSON at all, or cut
// short) are told as the whole document's.
#pragma once

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/error.h"
#include "core/pixels.h"
#include "measure/checksums.h"
#include "runs/run_format.h"

namespace blendgrid {

namespace json = simdjson::ondemand;

// A stored run nests seven deep (a twin pair's ideal value at a sample
// point); anything far deeper is no stored run, and refusing it at a fixed
// depth keeps the check of an unread value's nesting off the stack's limit.
constexpr std::size_t kDeepest = 64;

// What is said when memory runs out on the way.
Error outOfMemory(const std::string& name);

// Whether simdjson's error is one of the text, rather than of a value's
// type or range.
bool isSyntaxError(simdjson::error_code e);

// Whether token, the raw text of a value, is a number as JSON writes them:
// one that simdjson cannot hold (1e999, thirty digits) is JSON all the same.
bool isJsonNumber(std::string_view token);

// The number that text writes in exactly eight hexadecimal digits, in lower
// case or, where upperToo, in either; none if it is not that.
std::optional<Uint32> eightHexDigits(std::string_view text, bool upperToo);

// Where a value stands in the document, "cases[17].points[0].value", made
// into text only for a message: the reader passes one for every value.
struct Path {
  const Path* parent = nullptr;
  std::string_view key;   // empty for an element of an array
  std::size_t index = 0;  // of the element
  std::size_t depth = 0;  // how many objects and arrays the value is in
  Path operator/(std::string_view k) const { return Path{this, k, 0, depth + 1}; }
  Path operator[](std::size_t i) const { return Path{this, {}, i, depth + 1}; }
  std::string text() const;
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

// The names of fields.
template <typename... Fields>
std::array<std::string_view, sizeof...(Fields)> namesOf(const Fields&... fields) {
  return {fields.name...};
}

// Walks a document forward, once, checking every value that it takes. Every
// object is read field by field in its own order: a lookup that wraps round
// an object (simdjson's find_field_unordered) takes the part already passed
// for well-formed, which a file need not be.
class Walker {
 public:
  using Value = json::value;

  explicit Walker(const std::string& name) : name_(name) {}

  [[noreturn]] void fail(const Path& path, const std::string& what) const;
  [[noreturn]] void failDeep() const;
  [[noreturn]] void failRepeated(const Path& path, std::string_view key) const;

  // A failure of simdjson's: the text's own, or the value's type.
  void check(simdjson::error_code e, const Path& path, const char* wanted) const {
    if (e != simdjson::SUCCESS) failed(e, path, wanted);
  }

  // Hands take(key, value, path of the value) every field of an object in
  // its order that required names, and then fails for the first of them
  // that was not there; and those that optional names too, where they are
  // there. Every other field's value is only checked to be JSON.
  template <typename V, typename Required, typename Take>
  void readObject(V&& v, const Path& path, const Required& required, const Take& take) const {
    readObject(std::forward<V>(v), path, required, std::array<std::string_view, 0>{}, take);
  }
  template <typename V, typename Required, typename Optional, typename Take>
  void readObject(V&& v, const Path& path, const Required& required, const Optional& optional,
                  const Take& take) const {
    json::object o;
    check(std::forward<V>(v).get_object().get(o), path, "an object is wanted");
    // A required key met again is told by seen; only the others are kept.
    std::uint32_t seen = 0;
    KeysSeen others;
    for (auto element : o) {
      json::field field;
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
          break;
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

  // A value that nothing reads, checked to be JSON all the same: skipping
  // it would only match its brackets.
  void checkJson(Value v, const Path& path) const;

  // Hands take(element, path of it) every element of an array, in order;
  // returns how many there were.
  template <typename Take>
  std::size_t readArray(Value v, const Path& path, const Take& take) const {
    json::array a;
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

  std::optional<std::string> textOrNull(Value v, const Path& path, std::int64_t longest) const;

  std::int64_t integer(Value v, const Path& path, std::int64_t least, std::int64_t most) const {
    std::int64_t n = 0;
    const std::string_view token = v.raw_json_token();
    const simdjson::error_code e = v.get_int64().get(n);
    if (e != simdjson::SUCCESS || n < least || n > most) failInteger(token, e, path, least, most);
    return n;
  }

  // Three channels, r, g and b, each 0 to 255: opaque.
  Rgba rgb(Value v, const Path& path) const { return channels<3>(v, path); }

  // Four channels, r, g, b and a, each 0 to 255.
  Rgba rgba(Value v, const Path& path) const { return channels<4>(v, path); }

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

  // The value of a field, as its type in the table says it is.
  std::string_view read(Value v, const Path& path, const TextField&) const { return text(v, path); }
  std::optional<std::string> read(Value v, const Path& path, const TextOrNullField& f) const {
    return textOrNull(v, path, f.most);
  }
  std::int64_t read(Value v, const Path& path, const WholeField& f) const {
    return integer(v, path, f.least, f.most);
  }
  std::optional<std::int64_t> read(Value v, const Path& path, const WholeOrNullField& f) const;
  bool read(Value v, const Path& path, const FlagField&) const { return boolean(v, path); }
  Rgba read(Value v, const Path& path, const RgbField&) const { return rgb(v, path); }
  Rgba read(Value v, const Path& path, const RgbaField&) const { return rgba(v, path); }
  Uint32 read(Value v, const Path& path, const ChecksumField&) const { return checksum(v, path); }

  // A case's checksums (measure/checksums.h).
  Checksums checksums(Value v, const Path& path) const;

 private:
  template <std::size_t N>
  Rgba channels(Value v, const Path& path) const {
    std::array<std::uint8_t, 4> c{0, 0, 0, 255};
    const std::size_t count = readArray(v, path, [&](Value channel, const Path& here) {
      if (here.index == N) failChannels(path, N);
      c[here.index] = static_cast<std::uint8_t>(integer(channel, here, 0, 255));
    });
    if (count != N) failChannels(path, N);
    return Rgba{c[0], c[1], c[2], c[3]};
  }

  // Apart from check() and integer(), so that the check of every value
  // that succeeds stays small.
  [[noreturn]] void failed(simdjson::error_code e, const Path& path, const char* wanted) const;
  [[noreturn]] void failInteger(std::string_view token, simdjson::error_code e, const Path& path,
                                std::int64_t least, std::int64_t most) const;
  [[noreturn]] void failChannels(const Path& path, std::size_t count) const;

  const std::string& name_;
};

}  // namespace blendgrid
