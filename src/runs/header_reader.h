// What a stored run says beside its cases, each record read and checked
// whole on a walk of its document (json_walker.h): the libraries that it
// ran on ("sdl" and "sdl_gfx"), where and how it ran ("run"), and each of a
// sweep's "destinations", which must be one that this program can have
// measured.
#pragma once

#include <string>

#include "measure/library_versions.h"
#include "runs/json_walker.h"
#include "runs/run_comparison.h"

namespace blendgrid {

void readSdl(const Walker& walk, json::value v, const Path& path, LibraryVersions& lib);
void readSdlGfx(const Walker& walk, json::value v, const Path& path, LibraryVersions& lib);
// Null or absent in a run that does not say (stored before runs said it),
// which leaves lib.run none.
void readRun(const Walker& walk, json::value v, const Path& path, LibraryVersions& lib);

// A destination of the sweep's list, and the row of kDestinations that it
// stands for: a screen by its depth, an off-screen surface by its depth and
// alpha, or, where SDL gave no masks, by the row's format.
DestinationDigest readDestination(const Walker& walk, json::value v, const Path& path);

// The whole of v as a destination's format: capitals and digits.
std::string destinationNameOf(const Walker& walk, json::value v, const Path& path);

}  // namespace blendgrid
