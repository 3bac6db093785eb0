// The twin report and the sweep as pages (html.h): what their text says, in
// tables, the run's pictures beside the tables they illustrate, and the
// first cases of each finding with their values at the sample points. The
// findings come first.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "measure/library_versions.h"
#include "measure/sweep.h"
#include "measure/twin_pairs.h"
#include "present/html.h"

namespace blendgrid {

// What a page says at its top of the run's libraries and machine, as the
// text does: SDL, where it was loaded from, SDL_gfx, the platform and how
// it ran. Every string from a file is made printable.
std::vector<std::pair<std::string, std::string>> runFacts(const LibraryVersions& libraries);

// The twin pairs' picture, and the comparison image as the window shows it.
struct TwinPictures {
  PageImage pairs, image;
};
std::string htmlPage(const TwinReport& report, const TwinPictures& pictures);

// The sweep's picture: its destinations' blocks, and the blit families'.
std::string htmlPage(const SweepReport& report, const PageImage& picture);

}  // namespace blendgrid
