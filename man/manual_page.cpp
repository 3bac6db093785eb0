// Writes a manual page from its source in man/, with what the page lists
// filled in from blendgrid-report's own tables: the channel orders, colours,
// destinations, blit families, source formats and conversions. Each @NAME@
// of the source is replaced by its value; one that has none stops it, so
// that no page goes out with a hole in it.
//
//   manual_page SOURCE PAGE VERSION
#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/formats.h"
#include "core/pattern.h"
#include "measure/blit_families.h"
#include "measure/destinations.h"
#include "measure/twin_pairs.h"

namespace {

using blendgrid::Error;

// A name as roff prints it where it stands in a sentence: a hyphen as the
// minus sign that a reader can copy, a backslash as itself.
std::string roff(const std::string& name) {
  std::string text;
  for (const char c : name) {
    if (c == '-') {
      text += "\\-";
    } else if (c == '\\') {
      text += "\\e";
    } else {
      text += c;
    }
  }
  return text;
}

std::string bold(const std::string& name) { return "\\fB" + roff(name) + "\\fR"; }

// Items as a sentence lists them: "a, b and c", or with another last word.
std::string listed(const std::vector<std::string>& items, const char* lastWord = "and") {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? std::string(" ") + lastWord + " " : ", ";
    text += items[i];
  }
  return text;
}

// Each row's name, as made of it by show.
template <typename Rows, typename Show>
std::vector<std::string> namesOf(const Rows& rows, Show show) {
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(show(row.name));
  return names;
}

// Every value that a page can ask for, by its name.
std::map<std::string, std::string> pageValues(const std::string& version) {
  using namespace blendgrid;
  std::vector<std::string> depths;
  std::vector<std::string> screens;
  std::vector<std::string> offScreens;
  std::vector<std::string> offScreensWithAlpha;
  std::vector<std::string> shared;
  for (std::size_t i = 0; i < kDestinationCount; ++i) {
    const DestinationRow& row = kDestinations[i];
    const std::string name = destinationName(i);
    if (row.source == DestinationSource::Screen) {
      depths.push_back(std::to_string(row.bitsPerPixel));
      screens.push_back(row.paletted ? "a " + std::to_string(1 << row.bitsPerPixel) + "-colour " +
                                           name + " palette"
                                     : name);
      continue;
    }
    offScreens.push_back(name);
    if (row.masks.a != 0) offScreensWithAlpha.push_back(name);
    // A name that a screen has too, which --destination takes for both.
    for (std::size_t j = 0; j < kDestinationCount; ++j) {
      if (kDestinations[j].source == DestinationSource::Screen && destinationName(j) == name) {
        shared.push_back(name);
      }
    }
  }
  std::vector<std::string> withAlpha;
  std::vector<std::string> withoutAlpha;
  std::vector<std::string> paletted;
  for (const SourceFormatRow& row : kSourceFormats) {
    (row.paletted ? paletted : row.hasAlpha() ? withAlpha : withoutAlpha).push_back(row.name);
  }
  std::vector<std::string> conversions;
  for (const char* name : kConversionNames) conversions.push_back("\\(dq" + roff(name) + "\\(dq");
  const auto plain = [](const char* name) { return std::string(name); };
  return {
      {"PROJECT_VERSION", version},
      {"TWIN_PAIRS", std::to_string(kTwinPairs.size())},
      {"ORDERS", listed(namesOf(kChannelOrders, plain))},
      {"COLOURS", listed(namesOf(kColours, plain))},
      {"COLOURS_OR", listed(namesOf(kColours, plain), "or")},
      {"SCREEN_DEPTHS", listed(depths)},
      {"SCREEN_FORMATS", listed(screens)},
      {"OFF_SCREEN_FORMATS", listed(offScreens)},
      {"OFF_SCREEN_FORMATS_WITH_ALPHA", listed(offScreensWithAlpha)},
      {"SHARED_DESTINATIONS", listed(shared)},
      {"FAMILIES", listed(namesOf(kBlitFamilies, [](const char* name) { return bold(name); }))},
      {"SOURCES_WITH_ALPHA", listed(withAlpha)},
      {"SOURCES_WITHOUT_ALPHA", listed(withoutAlpha)},
      {"SOURCES_PALETTED", listed(paletted)},
      {"CONVERSIONS_OR", listed(conversions, "or")},
  };
}

// source with each @NAME@ replaced by its value. Throws Error, naming the
// file, for a name that has none.
std::string filled(const std::string& source, const std::string& path,
                   const std::map<std::string, std::string>& values) {
  std::string page;
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = source.find('@', at);
    const std::size_t close = open == std::string::npos ? open : source.find('@', open + 1);
    if (close == std::string::npos) return page + source.substr(at);
    const std::string name = source.substr(open + 1, close - open - 1);
    const bool isName = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || c == '_';
    });
    if (!isName) {
      page += source.substr(at, close - at);
      at = close;
      continue;
    }
    const auto value = values.find(name);
    if (value == values.end())
      throw Error(path + ": @" + name + "@ is no list that the page can have");
    page += source.substr(at, open - at) + value->second;
    at = close + 1;
  }
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in || !text) throw Error("cannot read " + path);
  return text.str();
}

void writeWhole(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw Error("cannot write " + path);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fputs("usage: manual_page SOURCE PAGE VERSION\n", stderr);
    return 2;
  }
  try {
    writeWhole(argv[2], filled(readWhole(argv[1]), argv[1], pageValues(argv[3])));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "manual_page: %s\n", e.what());
    return 1;
  }
  return 0;
}
