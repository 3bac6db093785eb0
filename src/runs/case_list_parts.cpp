#include "runs/case_list_parts.h"

#include <algorithm>
#include <array>
#include <future>
#include <new>
#include <system_error>
#include <thread>

namespace blendgrid {
namespace {

// The most parts that a list of cases is read in, and the least text of one.
constexpr std::size_t kMostParts = 8;
constexpr std::size_t kLeastPart = std::size_t{1} << 20;

// Lines of the list cut out, and what was read of them.
struct CasePart {
  std::string_view lines;
  std::vector<DigestedCase> cases;
  std::vector<std::string> names;
  bool endsWithComma = false;  // its last case
  bool read = false;           // all of them, and without fault
};

// The line at the start of lines, without the spaces round it, and where
// the next one starts.
std::string_view lineAt(std::string_view lines, std::size_t& at) {
  constexpr std::string_view kWhitespace = " \t\r";
  const std::size_t newline = std::min(lines.find('\n', at), lines.size());
  std::string_view line = lines.substr(at, newline - at);
  at = newline + 1;
  line.remove_prefix(std::min(line.find_first_not_of(kWhitespace), line.size()));
  line.remove_suffix(line.size() - (line.find_last_not_of(kWhitespace) + 1));
  return line;
}

// Reads the part's lines, each a case and its comma but the last; leaves
// the part unread where any is other.
void readPart(const CaseReader& reader, const CutList& cut, const Path& list,
              CasePart& part) noexcept {
  try {
    json::parser parser;
    bool ended = false;  // by a case without its comma
    for (std::size_t at = 0; at < part.lines.size();) {
      std::string_view line = lineAt(part.lines, at);
      if (line.empty()) continue;
      if (ended) return;
      ended = line.back() != ',';
      if (!ended) line.remove_suffix(1);
      if (line.empty() || line.front() != '{') return;
      const simdjson::padded_string_view text(
          line.data(), line.size(), static_cast<std::size_t>(cut.paddedEnd - line.data()));
      json::document document;
      json::value value;
      if (parser.iterate(text).get(document) != simdjson::SUCCESS ||
          document.get_value().get(value) != simdjson::SUCCESS) {
        return;
      }
      reader.read(value, list[part.cases.size()], part.cases, part.names);
      const char* after = nullptr;
      if (document.current_location().get(after) == simdjson::SUCCESS) return;
    }
    part.endsWithComma = !ended;
    part.read = true;
  } catch (...) {
    // Read whole, the list says what is wrong, if anything is.
  }
}

// The list's lines in parts of about the same size, each of whole lines.
std::size_t cutIntoParts(std::string_view lines, std::array<CasePart, kMostParts>& parts) {
  // The other run is read at the same time.
  const std::size_t threads =
      std::max(std::size_t{1}, std::size_t{std::thread::hardware_concurrency()} / 2);
  const std::size_t count =
      std::clamp<std::size_t>(std::min(threads, lines.size() / kLeastPart), 1, kMostParts);
  std::size_t begin = 0;
  for (std::size_t p = 0; p < count; ++p) {
    std::size_t end = lines.size();
    if (p + 1 < count) {
      end =
          std::min(lines.find('\n', std::max(begin, lines.size() / count * (p + 1))), lines.size());
      if (end < lines.size()) ++end;
    }
    parts[p].lines = lines.substr(begin, end - begin);
    begin = end;
  }
  return count;
}

// Reads the parts, each but the first in a thread of its own where one can
// be had, and in this one where none can.
void readParts(const CaseReader& reader, const CutList& cut, const Path& list,
               std::array<CasePart, kMostParts>& parts, std::size_t count) {
  std::vector<std::future<void>> others;
  std::vector<std::size_t> readHere{0};
  try {
    for (std::size_t p = 1; p < count; ++p) {
      try {
        others.push_back(
            std::async(std::launch::async, [&, p] { readPart(reader, cut, list, parts[p]); }));
      } catch (const std::system_error&) {
        readHere.push_back(p);
      }
    }
  } catch (const std::bad_alloc&) {
    throw ReadWhole{};
  }
  for (const std::size_t p : readHere) readPart(reader, cut, list, parts[p]);
}

// Whether every part was read, and every case but the last has its comma.
bool readAsOneList(const std::array<CasePart, kMostParts>& parts, std::size_t count) {
  const CasePart* last = nullptr;
  for (std::size_t p = 0; p < count; ++p) {
    if (!parts[p].read) return false;
    if (parts[p].cases.empty()) continue;
    if (last != nullptr && !last->endsWithComma) return false;
    last = &parts[p];
  }
  return last == nullptr || !last->endsWithComma;
}

}  // namespace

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
  return CutList{whole.substr(open + 1, close - open - 1), restOut.data() + open,
                 text.data() + text.capacity()};
}

CasesRead readInParts(const CaseReader& reader, const CaseSpace& space, const CutList& cut,
                      const Path& list) {
  // Before the threads, which read them, so as to outlive them.
  std::array<CasePart, kMostParts> parts;
  const std::size_t count = cutIntoParts(cut.lines, parts);
  readParts(reader, cut, list, parts, count);
  if (!readAsOneList(parts, count)) throw ReadWhole{};
  // Numbered as one reading of the whole list numbers them: a destination
  // by its place among the names as they first come.
  std::optional<std::size_t> named;
  for (std::size_t a = 0; a < space.axisCount; ++a) {
    if (space.axis(a).values == AxisValues::RunNamed) named = a;
  }
  std::size_t elements = 0;
  for (std::size_t p = 0; p < count; ++p) elements += parts[p].cases.size();
  CasesRead read;
  read.cases.reserve(elements);
  for (std::size_t p = 0; p < count; ++p) {
    std::vector<std::size_t> places;
    for (const std::string& name : parts[p].names) {
      auto place = std::find(read.names.begin(), read.names.end(), name);
      if (place == read.names.end()) place = read.names.insert(read.names.end(), name);
      places.push_back(static_cast<std::size_t>(place - read.names.begin()));
    }
    // As many names as the axis has values keep a place within the index;
    // more, which the list's whole reading takes up otherwise, leave it to
    // that.
    if (named && read.names.size() > space.axis(*named).size) throw ReadWhole{};
    for (DigestedCase& c : parts[p].cases) {
      if (named)
        c.index = space.withValue(c.index, *named, places.at(space.valueOf(c.index, *named)));
      read.cases.push_back(c);
    }
  }
  return read;
}

}  // namespace blendgrid
