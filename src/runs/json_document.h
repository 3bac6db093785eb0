// What every JSON document of the program shares: how it names the SDL that
// a run ran on, and how it is laid out as text, indented, with each entry of
// its one long list on a line of its own, so that tens of thousands of them
// stay readable with grep and a pager.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "measure/library_versions.h"

namespace blendgrid {

nlohmann::ordered_json sdlJson(const LibraryVersions& libraries);
nlohmann::ordered_json sdlGfxJson(const LibraryVersions& libraries);
// Where and how the run ran; null for a stored run that does not say.
nlohmann::ordered_json runJson(const LibraryVersions& libraries);

// null for an empty string: a value that could not be found out.
nlohmann::ordered_json textOrNull(const std::string& text);

// document as text, indented, except its value under listKey, which
// writeList writes in its place.
std::string documentText(const nlohmann::ordered_json& document, const std::string& listKey,
                         const std::function<void(fmt::memory_buffer&)>& writeList);

// A list of entries, one compact line each, as documentText's writeList
// writes them.
void appendLines(fmt::memory_buffer& out, const nlohmann::ordered_json& entries);

}  // namespace blendgrid
