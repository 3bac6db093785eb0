// What every JSON document of the program shares: how it names the SDL that
// a run ran on, and how it is laid out as text, indented, with each entry of
// its one long list on a line of its own, so that tens of thousands of them
// stay readable with grep and a pager.
#pragma once

#include <SDL.h>

#include <charconv>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/pixels.h"
#include "measure/library_versions.h"

namespace blendgrid {

nlohmann::ordered_json sdlJson(const LibraryVersions& libraries);
nlohmann::ordered_json sdlGfxJson(const LibraryVersions& libraries);
// Where and how the run ran; null for a stored run that does not say.
nlohmann::ordered_json runJson(const LibraryVersions& libraries);

// null for an empty string: a value that could not be found out.
nlohmann::ordered_json textOrNull(const std::string& text);

// Other long lists of a document, written already as lineStart() and
// listEnd() lay them out, by their keys.
using WrittenLists = std::map<std::string, std::string, std::less<>>;

// Text handed on as it is made, a part of about a mebibyte at a time, to
// its writer, which may throw: a document of hundreds of megabytes then
// never lies in memory whole. Without a writer it holds all of it.
class TextStream {
 public:
  using Writer = std::function<void(std::string_view)>;

  TextStream() = default;
  explicit TextStream(Writer write) : write_(std::move(write)) {}

  // What is held, to append to.
  std::string& text() { return text_; }
  // Hands on what is held, once that is a part: called between entries, so
  // that no more than a part and an entry is ever held.
  void pass() {
    if (write_ && text_.size() >= kPart) handOn();
  }
  // Hands on what is held, the document's end.
  void finish() {
    if (write_ && !text_.empty()) handOn();
  }
  // What is held, taken out of it.
  std::string take() { return std::exchange(text_, {}); }

 private:
  static constexpr std::size_t kPart = std::size_t{1} << 20;
  void handOn();

  Writer write_;
  std::string text_;
};

// Long lists written in the places of a document's values, by their keys:
// each writes its list's text, as lineStart() and listEnd() lay it out.
using ListWriters = std::map<std::string, std::function<void(TextStream&)>, std::less<>>;

// document as text, indented, written to out as it is made, except its
// values under the keys of lists, whose writers write them in their places;
// what is held at its end is for out's owner to finish.
void writeDocument(const nlohmann::ordered_json& document, const ListWriters& lists,
                   TextStream& out);

// The same, whole, except its value under listKey, which writeList writes
// in its place, and those under the keys of lists, whose text stands in
// their places.
std::string documentText(const nlohmann::ordered_json& document, const std::string& listKey,
                         const std::function<void(std::string&)>& writeList,
                         const WrittenLists& lists = {});

// A text in pieces, to be written out one after another rather than first
// copied together: a document whose long list is of lines that lie where
// they were written. It keeps what its pieces lie in.
class TextPieces {
 public:
  TextPieces() = default;
  // A copy's views would lie in the original's own texts.
  TextPieces(const TextPieces&) = delete;
  TextPieces& operator=(const TextPieces&) = delete;
  TextPieces(TextPieces&&) = default;
  TextPieces& operator=(TextPieces&&) = default;

  // Text of its own.
  void add(std::string text);
  // Text that lies in what it keeps, or in a constant.
  void addView(std::string_view text) { pieces_.push_back(text); }
  // Keeps what views lie in for as long as it lives.
  void keep(std::shared_ptr<const void> owner) { kept_.push_back(std::move(owner)); }

  const std::vector<std::string_view>& pieces() const { return pieces_; }
  // The whole, copied together.
  std::string joined() const;

 private:
  std::deque<std::string> own_;  // where adding moves none of them
  std::vector<std::shared_ptr<const void>> kept_;
  std::vector<std::string_view> pieces_;
};

// The same as documentText, in pieces; writeList adds the list's.
TextPieces documentPieces(const nlohmann::ordered_json& document, const std::string& listKey,
                          const std::function<void(TextPieces&)>& writeList,
                          const WrittenLists& lists = {});

// An entry of such a list, first or not, on its line: compact.
void appendLine(std::string& out, const nlohmann::ordered_json& entry, bool first);

// How such a list is laid out: what stands before each of its lines, and
// after the last one, or for the whole list if it has none.
std::string_view lineStart(bool first);
std::string_view listEnd(bool empty);

// n in decimal, for a compact line written straight to text.
inline void appendNumber(std::string& out, long n) {
  char digits[24];
  const char* const end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

// A member's key, as a compact line writes it: "name":, after a comma
// unless it is the first of its object.
inline void appendKey(std::string& out, std::string_view name, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += name;
  out += "\":";
}

// Compact lines written straight to text, for lists of tens of thousands
// of entries, where a document of values for each would cost more than
// measuring them: a list of numbers, a colour as [r, g, b] or [r, g, b, a],
// a checksum as "{:08x}" writes it, in quotes.
void appendList(std::string& out, const int* values, std::size_t count);
void appendRgb(std::string& out, const Rgba& c);
void appendRgba(std::string& out, const Rgba& c);
void appendChecksum(std::string& out, Uint32 crc);

}  // namespace blendgrid
