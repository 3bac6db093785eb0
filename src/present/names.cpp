#include "present/names.h"

#include <fmt/format.h>

#include <cstdint>

namespace blendgrid {
namespace {

// The length of the well-formed UTF-8 sequence at the start of text, and
// its code point; 0 if it is not one.
std::size_t utf8Sequence(std::string_view text, char32_t& point) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, point = lead & 0x1fu, least = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, point = lead & 0x0fu, least = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, point = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0u) != 0x80) return 0;
    point = point << 6 | (byte(i) & 0x3fu);
  }
  const bool surrogate = point >= 0xd800 && point <= 0xdfff;
  return point < least || surrogate || point > 0x10ffff ? 0 : length;
}

// The code points above ASCII that a terminal does not print as
// themselves: the C1 controls, and the invisible ones that change how the
// rest of a line reads (zero widths, line separators, direction overrides).
bool invisible(char32_t point) {
  return point < 0xa0 || point == 0xad || (point >= 0x200b && point <= 0x200f) ||
         (point >= 0x2028 && point <= 0x202e) || (point >= 0x2060 && point <= 0x206f) ||
         point == 0xfeff;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c >= 0x20 && c < 0x7f) {
      out += c == '\\' ? "\\\\" : std::string(1, c);
      ++i;
      continue;
    }
    if (c == '\n' || c == '\t' || c == '\r') {
      out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\r";
      ++i;
      continue;
    }
    char32_t point = 0;
    const std::size_t length = utf8Sequence(text.substr(i), point);
    if (length == 0) {
      out += fmt::format("\\x{:02x}", static_cast<std::uint8_t>(c));
      ++i;
    } else if (invisible(point)) {
      out += fmt::format("\\u{:04x}", static_cast<std::uint32_t>(point));
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string sdlDescription(const LibraryVersions& lib) {
  std::string text = printable(lib.sdlLinked) + ", " + implementationName(lib.implementation);
  if (!lib.sdl2.empty()) text += " on SDL " + printable(lib.sdl2);
  if (!lib.architecture.empty()) {
    text += ", " + printable(lib.architecture) + " " + byteOrderName(lib.bigEndian);
  }
  return text;
}

std::string destinationLabel(const DestinationRecord& d) {
  return d.name + (d.row().source == DestinationSource::Screen ? " screen" : "");
}

std::string caseName(const CaseKey& key) {
  return caseText(kSweepSpace, caseIndex(key), axisOf(SweepAxis::Destination) + 1);
}

}  // namespace blendgrid
