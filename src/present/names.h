// How the things measured are named wherever they are shown, in the text,
// the JSON and the pictures alike.
#pragma once

#include <string>
#include <string_view>

#include "measure/case_space.h"
#include "measure/destinations.h"
#include "measure/library_versions.h"

namespace blendgrid {

// A string from outside, a stored run's or a file's path, as the text shows
// it: on one line, with every character that a terminal would not print as
// itself written as an escape, "\n", "\x1b", "\u202e", and a backslash as
// "\\". Printable UTF-8 stays as it is.
std::string printable(std::string_view text);

// The SDL that the process runs on: "1.2.60, SDL2-based on SDL 2.26.5,
// x86_64 little-endian".
std::string sdlDescription(const LibraryVersions& libraries);

// A destination: its name, and "screen" after a screen's: "RGB565 screen",
// "XBGR8888".
std::string destinationLabel(const DestinationRecord& destination);

// A case: "ARGB red alpha 200".
std::string caseName(const CaseKey& key);

}  // namespace blendgrid
