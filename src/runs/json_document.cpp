#include "runs/json_document.h"

#include <string_view>

#include "runs/run_format.h"

namespace blendgrid {

using Json = nlohmann::ordered_json;

// A path given on the command line, or a library's, need not be UTF-8; it
// is written with U+FFFD for what is not, rather than fail the run.
constexpr auto kReplaceBadUtf8 = Json::error_handler_t::replace;

Json textOrNull(const std::string& text) { return text.empty() ? Json() : Json(text); }

Json sdlJson(const LibraryVersions& lib) {
  return {{fields::kLinkedVersion.name, lib.sdlLinked},
          {fields::kImplementation.name, implementationName(lib.implementation)},
          {fields::kLibrary.name, textOrNull(lib.sdlLibrary)},
          {fields::kSdl2Version.name, textOrNull(lib.sdl2)},
          {fields::kArchitecture.name, textOrNull(lib.architecture)},
          {fields::kByteOrder.name, byteOrderName(lib.bigEndian)}};
}

Json sdlGfxJson(const LibraryVersions& lib) { return {{fields::kBuiltWith.name, lib.sdlGfxBuilt}}; }

Json runJson(const LibraryVersions& lib) {
  if (!lib.run) return nullptr;
  const RunSetting& run = *lib.run;
  return {{fields::kPlatform.name, run.platform},
          {fields::kRan.name, runWayName(run.ran)},
          {fields::kEmulator.name, textOrNull(run.emulator)},
          {fields::kEmulatorVersion.name, textOrNull(run.emulatorVersion)},
          {fields::kVectorPaths.name,
           {{fields::kTurnedOff.name, run.vectorPaths.turnedOff},
            {fields::kAsked.name, run.vectorPaths.asked}}}};
}

namespace {

// How a list of lines is laid out: each line indented one level inside the
// list, which is itself one level in.
constexpr std::string_view kFirstLineStart = "[\n    ";
constexpr std::string_view kLineStart = ",\n    ";
constexpr std::string_view kListEnd = "\n  ]";
constexpr std::string_view kEmptyList = "[]";

// value dumped indented and shifted one level in; dump escapes every
// newline inside a string, so the only newlines are its own.
void appendShifted(std::string& out, const Json& value) {
  const std::string text = value.dump(2, ' ', false, kReplaceBadUtf8);
  for (char c : text) {
    out += c;
    if (c == '\n') out += "  ";
  }
}

// The writers of documentText's lists: writeList's under listKey, and the
// text of each of lists under its key.
ListWriters writersOf(const std::string& listKey, std::function<void(TextStream&)> writeList,
                      const WrittenLists& lists) {
  ListWriters writers;
  writers.emplace(listKey, std::move(writeList));
  for (const auto& [key, text] : lists) {
    writers.emplace(key, [&text = text](TextStream& out) { out.text() += text; });
  }
  return writers;
}

}  // namespace

void TextStream::handOn() {
  write_(text_);
  text_.clear();
}

void writeDocument(const Json& document, const ListWriters& lists, TextStream& out) {
  out.text() += '{';
  bool firstKey = true;
  for (const auto& [key, value] : document.items()) {
    out.text() += firstKey ? "\n  " : ",\n  ";
    firstKey = false;
    out.text() += Json(key).dump();
    out.text() += ": ";
    if (const auto written = lists.find(key); written != lists.end()) {
      written->second(out);
    } else {
      appendShifted(out.text(), value);
    }
    out.pass();
  }
  out.text() += "\n}";
}

std::string documentText(const Json& document, const std::string& listKey,
                         const std::function<void(std::string&)>& writeList,
                         const WrittenLists& lists) {
  const ListWriters writers = writersOf(
      listKey, [&writeList](TextStream& s) { writeList(s.text()); }, lists);
  TextStream out;
  writeDocument(document, writers, out);
  return out.take();
}

void TextPieces::add(std::string text) {
  own_.push_back(std::move(text));
  pieces_.push_back(own_.back());
}

std::string TextPieces::joined() const {
  std::size_t size = 0;
  for (std::string_view piece : pieces_) size += piece.size();
  std::string text;
  text.reserve(size);
  for (std::string_view piece : pieces_) text += piece;
  return text;
}

TextPieces documentPieces(const Json& document, const std::string& listKey,
                          const std::function<void(TextPieces&)>& writeList,
                          const WrittenLists& lists) {
  // The text before the list is a piece, the list's own pieces follow it,
  // and the text after it is the last.
  TextPieces pieces;
  const auto inPieces = [&](TextStream& s) {
    pieces.add(s.take());
    writeList(pieces);
  };
  TextStream out;
  writeDocument(document, writersOf(listKey, inPieces, lists), out);
  pieces.add(out.take());
  return pieces;
}

void appendLine(std::string& out, const Json& entry, bool first) {
  out += lineStart(first);
  out += entry.dump(-1, ' ', false, kReplaceBadUtf8);
}

void appendList(std::string& out, const int* values, std::size_t count) {
  out += '[';
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) out += ',';
    appendNumber(out, values[i]);
  }
  out += ']';
}

void appendRgb(std::string& out, const Rgba& c) {
  const int values[] = {c.r, c.g, c.b};
  appendList(out, values, 3);
}

void appendRgba(std::string& out, const Rgba& c) {
  const int values[] = {c.r, c.g, c.b, c.a};
  appendList(out, values, 4);
}

void appendChecksum(std::string& out, Uint32 crc) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  char text[8];
  for (std::size_t i = sizeof text; i-- > 0; crc >>= 4) text[i] = kDigits[crc & 0xfu];
  out += '"';
  out.append(text, sizeof text);
  out += '"';
}

std::string_view lineStart(bool first) { return first ? kFirstLineStart : kLineStart; }

std::string_view listEnd(bool empty) { return empty ? kEmptyList : kListEnd; }

}  // namespace blendgrid
