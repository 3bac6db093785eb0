/*
 * Turns what simdjson reports during a walk into an Error that names the place, and reads to the
 * bottom the values that nothing takes. The header's inline readers come to failed() and
 * failInteger() only once something is wrong, and both use isSyntaxError() to tell a broken text
 * from an unsuitable value. checkJson() calls itself down through objects and arrays with a Path
 * one step longer each time, which both bounds the depth and names the place. A Walker holds its
 * document's name by reference, so that string must outlive it.
 */
#include "runs/json_walker.h"

#include <cstring>

#include "core/error.h"

namespace blendgrid {
namespace {

// What is said of a value that is not well-formed JSON.
constexpr const char* kNotJson = "not JSON";

}  // namespace

Error outOfMemory(const std::string& name) {
  return Error(name + ": memory ran out while reading it");
}

// Any code not listed counts as the text's fault, so failed() blames the whole document for it and
// gives no path.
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

// Trailing white space goes first, as simdjson's raw token may include what stands before the next
// one.
bool isJsonNumber(std::string_view token) {
  while (!token.empty() && std::strchr(" \t\r\n", token.back()) != nullptr) token.remove_suffix(1);
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
    return i - start;
  };
  if (i < token.size() && token[i] == '-') ++i;
  // A leading zero stands alone: for "01" i stops at 1, short of the size 2, and the last line
  // refuses it.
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

std::optional<Uint32> eightHexDigits(std::string_view text, bool upperToo) {
  if (text.size() != 8) return std::nullopt;
  Uint32 n = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (upperToo && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    // Each digit shifts the earlier ones up four bits, so "0000001f" gives 1, then 1 * 16 + 15 =
    // 31; eight digits fill the 32 bits exactly.
    n = n << 4 | static_cast<Uint32>(digit);
  }
  return n;
}

// Built from the root down: under a root with an empty key, "cases", then 17, then "points" give
// "cases", "cases[17]" and "cases[17].points".
std::string Path::text() const {
  if (parent == nullptr) return std::string(key);
  const std::string above = parent->text();
  if (key.empty()) return above + "[" + std::to_string(index) + "]";
  return above.empty() ? std::string(key) : above + "." + std::string(key);
}

void Walker::fail(const Path& path, const std::string& what) const {
  const std::string where = path.text();
  throw Error(name_ + ": " + (where.empty() ? "" : where + ": ") + what);
}

void Walker::failDeep() const {
  throw Error(name_ + ": nests objects and arrays more than " + std::to_string(kDeepest) +
              " deep, and a stored run nests them 7 deep");
}

void Walker::failRepeated(const Path& path, std::string_view key) const {
  fail(path, "has \"" + std::string(key) + "\" twice");
}

// Memory and depth are asked about first, since isSyntaxError() would count both as faults of the
// text.
void Walker::failed(simdjson::error_code e, const Path& path, const char* wanted) const {
  if (e == simdjson::MEMALLOC) throw outOfMemory(name_);
  if (e == simdjson::DEPTH_ERROR) failDeep();
  if (isSyntaxError(e)) {
    throw Error(name_ + ": is not JSON as a whole (" + simdjson::error_message(e) + ")");
  }
  fail(path, wanted);
}

// The empty wanted is never shown: failed() is called here only for syntax errors, and throws
// before it would use it.
void Walker::failInteger(std::string_view token, simdjson::error_code e, const Path& path,
                         std::int64_t least, std::int64_t most) const {
  // A number too large for simdjson is out of range like any other.
  if (e != simdjson::SUCCESS && isSyntaxError(e) && !isJsonNumber(token)) failed(e, path, "");
  fail(path, "a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
                 " is wanted");
}

// channels() comes here at the first element too many, without reading further, or at the end of
// an array that is too short.
void Walker::failChannels(const Path& path, std::size_t count) const {
  fail(path,
       count == 3 ? "three channels, 0 to 255, are wanted" : "four channels, 0 to 255, are wanted");
}

void Walker::checkJson(Value v, const Path& path) const {
  json::json_type type = json::json_type::null;
  check(v.type().get(type), path, kNotJson);
  // Refused before going in: an array inside 63 others is still read, one inside 64 is not, while
  // a plain value at that depth passes.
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
      // The token is taken before the number is read, since reading moves the reader past it.
      const std::string_view token = v.raw_json_token();
      const simdjson::error_code e = v.get_number().error();
      if (e != simdjson::SUCCESS && !isJsonNumber(token)) check(e, path, kNotJson);
      return;
    }
    case json::json_type::boolean:
      check(v.get_bool().error(), path, kNotJson);
      return;
    case json::json_type::null: {
      // type() goes by the first character alone, so only this tells a real null from another word
      // that begins with n.
      bool null = false;
      check(v.is_null().get(null), path, kNotJson);
      if (!null) fail(path, kNotJson);
      return;
    }
  }
}

std::optional<std::string> Walker::textOrNull(Value v, const Path& path,
                                              std::int64_t longest) const {
  bool null = false;
  check(v.is_null().get(null), path, "a string or null is wanted");
  if (null) return std::nullopt;
  const std::string_view s = text(v, path);
  // Counts bytes after unescaping, not characters: an é in UTF-8 takes two.
  if (static_cast<std::int64_t>(s.size()) > longest) {
    fail(path, "longer than " + std::to_string(longest) + " bytes");
  }
  return std::string(s);
}

std::optional<std::int64_t> Walker::read(Value v, const Path& path,
                                         const WholeOrNullField& f) const {
  bool null = false;
  check(v.is_null().get(null), path, "a number or null is wanted");
  if (null) return std::nullopt;
  return integer(v, path, f.least, f.most);
}

Checksums Walker::checksums(Value v, const Path& path) const {
  Checksums c;
  // All three names are required, so a missing one throws before c is returned; their order in the
  // object is free, and any other key is only checked to be JSON.
  readObject(v, path, namesOf(fields::kCellChecksum, fields::kStored, fields::kReadBack),
             [&](std::string_view key, Value value, const Path& at) {
               if (key == fields::kCellChecksum.name)
                 c.cell = read(value, at, fields::kCellChecksum);
               if (key == fields::kStored.name) c.stored = read(value, at, fields::kStored);
               if (key == fields::kReadBack.name) c.readBack = read(value, at, fields::kReadBack);
             });
  return c;
}

}  // namespace blendgrid
