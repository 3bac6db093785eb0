/*
 * Compares each RGBA cell with its ABGR twin, first as drawn and then as blended onto a backdrop,
 * and renders the findings as text or JSON. measureTwinPairs and detectLibraryVersions gather the
 * facts that a Report holds. The totals are worked out from the pairs at each call and not stored,
 * so they cannot fall out of step with them. exitStatusFor, toText and toJson only read the Report
 * and need no surface any more. A surface that cannot be made ends the measuring with
 * std::runtime_error.
 */
#include "report.h"

#include <SDL_gfxPrimitives.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace blendgrid {
namespace {

// Two points well inside every quarter disc, measured from the cell's corner:
// the stripes are 11 rows every 20 and every cell starts on a stripe.
struct SamplePoint {
  const char* backdropName;
  // Offsets from the cell's top left corner, in pixels.
  int dx, dy;
};
// With stripes of 11 rows in every 20, row 25 is row 5 of its period and so white, and row 35 is
// row 15 and so in the gap. Moving a point or changing the stripes means checking this again,
// since the names are printed as they stand.
constexpr std::array<SamplePoint, 2> kSamplePoints{
    {{"white stripe", 25, 25}, {"black gap", 25, 35}}};

// sdl12-compat numbers its releases from 1.2.50 up; the classic library
// ended at 1.2.15.
constexpr int kFirstSdl2BasedPatch = 50;

// The attribute has the compiler check the arguments against the format, which matters for the
// long tables below.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args, so the second pass needs a copy taken before it.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A negative length, vsnprintf's sign of failure, gives an empty string like a length of 0.
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The extra 1 is for the terminating null, which lands on the string's own terminator.
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string versionString(int major, int minor, int patch) {
  return formatted("%d.%d.%d", major, minor, patch);
}

// The SDL 2 library that an SDL2-based SDL 1.2 has loaded into this process,
// or an empty string when there is none.
std::string loadedSdl2Version() {
  // RTLD_NOLOAD only finds a library that is already in the process. Without it this call could
  // load SDL 2 itself and make a classic SDL look SDL2-based.
  void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (sdl2 == nullptr) {
    return {};
  }
  // Stays so when the library has no SDL_GetVersion. It must not be empty, since empty means that
  // there is no SDL 2.
  std::string version = "unknown";
  using GetVersion = void (*)(SDL_version*);
  if (auto get = reinterpret_cast<GetVersion>(dlsym(sdl2, "SDL_GetVersion"))) {
    SDL_version v{};  // SDL 2 uses the same three bytes
    get(&v);
    version = versionString(v.major, v.minor, v.patch);
  }
  // Even with RTLD_NOLOAD a successful dlopen adds a reference, which this gives back.
  dlclose(sdl2);
  return version;
}

// Each channel is blended on its own and the result is opaque. Red at alpha 128 over white gives
// 255,127,127: green and blue are 255 * 127 / 255 = 127.
Rgba idealOver(const Cell& cell, const Rgba& backdrop) {
  return Rgba{static_cast<std::uint8_t>(idealChannel(cell.r, backdrop.r, cell.a)),
              static_cast<std::uint8_t>(idealChannel(cell.g, backdrop.g, cell.a)),
              static_cast<std::uint8_t>(idealChannel(cell.b, backdrop.b, cell.a)), 255};
}

// Signed, produced minus ideal: the channels widen to int before the subtraction, so 126 against
// 127 gives -1 and does not wrap.
std::array<int, 3> deviation(const Rgba& produced, const Rgba& ideal) {
  return {produced.r - ideal.r, produced.g - ideal.g, produced.b - ideal.b};
}

int largestDeviation(const Rgba& produced, const Rgba& ideal) {
  const auto d = deviation(produced, ideal);
  return std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2])});
}

// Turns a null surface into an exception, so that callers can use the result without a test.
SurfacePtr drawnCellSurface(const Cell& cell) {
  SurfacePtr surface = drawCellSurface(cell);
  if (!surface) {
    throw std::runtime_error("cannot create a cell surface");
  }
  return surface;
}

// The twin composited alone onto a fresh copy of the backdrop at (x, y).
SurfacePtr compositeAlone(SDL_Surface* cellSurface, Cell cell, int x, int y,
                          SDL_Surface* backdrop) {
  // A fresh copy for each composite: the twins never blend over one another, and the backdrop
  // stays clean for the next pair and for the sample points.
  SurfacePtr composite = copySurface(backdrop);
  // cell is a parameter by value, so moving it leaves the caller's cell where it was. The position
  // has to fit in 16 bits.
  cell.x = static_cast<Sint16>(x);
  cell.y = static_cast<Sint16>(y);
  blitCell(cellSurface, cell, composite.get());
  return composite;
}

// Matches the exact full colours only: 254,0,0 is "other".
const char* colourName(const Cell& c) {
  if (c.r == 255 && c.g == 0 && c.b == 0) return "red";
  if (c.r == 0 && c.g == 255 && c.b == 0) return "green";
  if (c.r == 0 && c.g == 0 && c.b == 255) return "blue";
  if (c.r == 255 && c.g == 255 && c.b == 255) return "white";
  return "other";
}

const char* implementationName(SdlImplementation implementation) {
  return implementation == SdlImplementation::Classic ? "classic" : "SDL2-based";
}

std::string rgbText(const Rgba& c) { return formatted("%d,%d,%d", c.r, c.g, c.b); }
std::string rgbaText(const Rgba& c) { return formatted("%d,%d,%d,%d", c.r, c.g, c.b, c.a); }
std::string deviationText(const Rgba& produced, const Rgba& ideal) {
  const auto d = deviation(produced, ideal);
  // The sign is always printed, so a channel that is right reads +0, as in "+0,-1,+2".
  return formatted("%+d,%+d,%+d", d[0], d[1], d[2]);
}

// null for an empty string: a value that could not be found out.
nlohmann::ordered_json textOrNull(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
}

// A braced list of plain numbers becomes a JSON array; nlohmann makes an object only of a list of
// pairs that each start with a string.
nlohmann::ordered_json rgbJson(const Rgba& c) { return {c.r, c.g, c.b}; }
nlohmann::ordered_json rgbaJson(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }

nlohmann::ordered_json differenceJson(const SurfaceDifference& d) {
  // Stays null when the surfaces agree, so the key is there either way.
  nlohmann::ordered_json first = nullptr;
  if (d.firstDifference) {
    const PixelPair& p = *d.firstDifference;
    first = {{"x", p.x}, {"y", p.y}, {"rgba", rgbaJson(p.first)}, {"abgr", rgbaJson(p.second)}};
  }
  return {{"differing_pixels", d.differingPixels},
          {"max_channel_difference", d.maxChannelDifference},
          {"first_difference", first}};
}

nlohmann::ordered_json producedJson(const Rgba& produced, const Rgba& ideal) {
  const auto d = deviation(produced, ideal);
  return {{"value", rgbJson(produced)}, {"deviation", {d[0], d[1], d[2]}}};
}

}  // namespace

LibraryVersions detectLibraryVersions() {
  LibraryVersions versions;
  const SDL_version* linked = SDL_Linked_Version();
  versions.sdlLinked = versionString(linked->major, linked->minor, linked->patch);
  Dl_info info{};
  // Asks the loader which file the SDL function in use came from. If it cannot tell, sdlLibrary
  // stays empty: the text leaves it out and the JSON has null.
  if (dladdr(reinterpret_cast<void*>(&SDL_Linked_Version), &info) != 0 &&
      info.dli_fname != nullptr) {
    versions.sdlLibrary = info.dli_fname;
  }
  versions.sdl2 = loadedSdl2Version();
  // Either sign is enough. 1.2.68 counts as SDL2-based by its patch number even if no SDL 2 is
  // found under the name looked for; 1.2.15 with none loaded is classic.
  versions.implementation = (!versions.sdl2.empty() || linked->patch >= kFirstSdl2BasedPatch)
                                ? SdlImplementation::Sdl2Based
                                : SdlImplementation::Classic;
  // Fixed when this program is compiled, unlike the SDL version above, which is asked of the
  // library at run time.
  versions.sdlGfxBuilt =
      versionString(SDL_GFXPRIMITIVES_MAJOR, SDL_GFXPRIMITIVES_MINOR, SDL_GFXPRIMITIVES_MICRO);
  return versions;
}

SurfacePtr copySurface(SDL_Surface* surface) {
  // Converting to the surface's own format makes a separate copy with the same pixel layout, in
  // system memory. The SurfacePtr frees it.
  SurfacePtr copy(SDL_ConvertSurface(surface, surface->format, SDL_SWSURFACE), &SDL_FreeSurface);
  if (!copy) {
    throw std::runtime_error(std::string("cannot copy a surface: ") + SDL_GetError());
  }
  return copy;
}

std::vector<PairReport> measureTwinPairs(SDL_Surface* backdrop) {
  std::vector<PairReport> pairs;
  for (const TwinPair& twins : kTwinPairs) {
    // The composites' place is the RGBA cell's own; the three empty members are filled in below.
    PairReport pair{kCells[twins.rgba],
                    kCells[twins.abgr],
                    kCells[twins.rgba].x,
                    kCells[twins.rgba].y,
                    {},
                    {},
                    {}};
    SurfacePtr rgbaCell = drawnCellSurface(pair.rgba);
    SurfacePtr abgrCell = drawnCellSurface(pair.abgr);
    // Compared before any blending, so a difference in the drawing can be told from one that the
    // blit adds.
    pair.cellSurfaces = compareSurfaces(rgbaCell.get(), abgrCell.get());

    // Both at the same place, so that the backdrop under them is the same.
    SurfacePtr rgbaComposite =
        compositeAlone(rgbaCell.get(), pair.rgba, pair.compositeX, pair.compositeY, backdrop);
    SurfacePtr abgrComposite =
        compositeAlone(abgrCell.get(), pair.abgr, pair.compositeX, pair.compositeY, backdrop);
    pair.composites = compareSurfaces(rgbaComposite.get(), abgrComposite.get());

    for (const SamplePoint& point : kSamplePoints) {
      const int x = pair.compositeX + point.dx;
      const int y = pair.compositeY + point.dy;
      const Rgba under = pixelAt(backdrop, x, y);
      // One ideal serves both twins and is worked out from the RGBA cell, so the two cells of a
      // pair must have the same colour and alpha. The pixel under the point is read from the
      // backdrop itself, which no composite has touched.
      pair.ideal.push_back(IdealCheck{point.backdropName, x, y, under, idealOver(pair.rgba, under),
                                      pixelAt(rgbaComposite.get(), x, y),
                                      pixelAt(abgrComposite.get(), x, y)});
    }
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

int Report::identicalPairs() const {
  return static_cast<int>(
      std::count_if(pairs.begin(), pairs.end(), [](const PairReport& p) { return p.identical(); }));
}

int Report::largestDifference() const {
  int largest = 0;
  for (const PairReport& p : pairs) {
    // Takes in the drawn cells as well as the composites; 0 when there are no pairs.
    largest =
        std::max({largest, p.cellSurfaces.maxChannelDifference, p.composites.maxChannelDifference});
  }
  return largest;
}

// The worst single channel of either twin at the sample points only, not over whole composites.
int Report::largestIdealDeviation() const {
  int largest = 0;
  for (const PairReport& p : pairs) {
    for (const IdealCheck& check : p.ideal) {
      largest = std::max({largest, largestDeviation(check.rgba, check.ideal),
                          largestDeviation(check.abgr, check.ideal)});
    }
  }
  return largest;
}

int exitStatusFor(const Report& report) {
  // Only differences between twins count: pairs that agree but stray from the ideal still give 0,
  // and so does a report without pairs.
  return report.identicalPairs() == static_cast<int>(report.pairs.size()) ? 0 : 1;
}

std::string toText(const Report& report) {
  const LibraryVersions& lib = report.libraries;
  std::string out;
  out +=
      formatted("SDL      %s, %s", lib.sdlLinked.c_str(), implementationName(lib.implementation));
  if (!lib.sdl2.empty()) {
    out += formatted(" on SDL %s", lib.sdl2.c_str());
  }
  if (!lib.sdlLibrary.empty()) {
    out += formatted(" (%s)", lib.sdlLibrary.c_str());
  }
  out += formatted("\nSDL_gfx  %s, the headers this program was built with\n\n",
                   lib.sdlGfxBuilt.c_str());

  out +=
      "Twin cells, RGBA against ABGR, every pixel decoded through its own surface's format\n"
      "  cells:      the two 200 x 200 cell surfaces as SDL_gfx drew them\n"
      "  composites: each twin blitted alone onto a fresh copy of the backdrop, at the\n"
      "              RGBA twin's place\n\n"
      "pair  colour  alpha  RGBA at     ABGR at     cells: differ  max  composites: differ  "
      "max  result\n";
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& p = report.pairs[i];
    // The c_str() pointers into temporary strings hold until the whole call is done, so they are
    // good here but must not be kept in variables. Pairs are numbered from 1, as in the JSON.
    out +=
        formatted("%4zu  %-6s  %5d  %-10s  %-10s  %13ld  %3d  %18ld  %3d  %s\n", i + 1,
                  colourName(p.rgba), p.rgba.a, formatted("(%d, %d)", p.rgba.x, p.rgba.y).c_str(),
                  formatted("(%d, %d)", p.abgr.x, p.abgr.y).c_str(), p.cellSurfaces.differingPixels,
                  p.cellSurfaces.maxChannelDifference, p.composites.differingPixels,
                  p.composites.maxChannelDifference, p.identical() ? "identical" : "differ");
  }
  // The heading is printed with the first difference found, so a report in which all twins agree
  // has no empty section.
  bool headed = false;
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& p = report.pairs[i];
    // Pointers, so that the two comparisons are not copied into the list.
    for (const auto& [name, d] :
         {std::pair{"cells", &p.cellSurfaces}, std::pair{"composites", &p.composites}}) {
      if (!d->firstDifference) {
        continue;
      }
      if (!headed) {
        out +=
            "\nFirst differing pixels, x and y on the compared surfaces (RGBA twin / ABGR twin)\n";
        headed = true;
      }
      const PixelPair& first = *d->firstDifference;
      out += formatted("  pair %zu %-10s at %-10s  %s / %s\n", i + 1, name,
                       formatted("(%d, %d)", first.x, first.y).c_str(),
                       rgbaText(first.first).c_str(), rgbaText(first.second).c_str());
    }
  }

  out +=
      "\nComposites against ideal straight alpha, colour * a/255 + backdrop * (255 - a)/255\n"
      "rounded; deviation is the composite minus the ideal, per channel r,g,b\n\n"
      "pair  point       backdrop      ideal        RGBA twin    deviation    ABGR twin    "
      "deviation\n";
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    for (const IdealCheck& c : report.pairs[i].ideal) {
      out += formatted("%4zu  %-10s  %-12s  %-11s  %-11s  %-11s  %-11s  %s\n", i + 1,
                       formatted("(%d, %d)", c.x, c.y).c_str(), c.backdropName.c_str(),
                       rgbText(c.ideal).c_str(), rgbText(c.rgba).c_str(),
                       deviationText(c.rgba, c.ideal).c_str(), rgbText(c.abgr).c_str(),
                       deviationText(c.abgr, c.ideal).c_str());
    }
  }

  out += formatted(
      "\n%d of %zu pairs identical; largest difference between twins: %d; largest deviation "
      "from ideal: %d\n",
      report.identicalPairs(), report.pairs.size(), report.largestDifference(),
      report.largestIdealDeviation());
  return out;
}

// ordered_json keeps keys in the order they are added, so the order here is the order in the
// document.
nlohmann::ordered_json toJson(const Report& report) {
  const LibraryVersions& lib = report.libraries;
  nlohmann::ordered_json sdl = {{"linked_version", lib.sdlLinked},
                                {"implementation", implementationName(lib.implementation)},
                                {"library", textOrNull(lib.sdlLibrary)},
                                {"sdl2_version", textOrNull(lib.sdl2)}};
  // Made an array explicitly: a default value would be null, and a report without pairs would then
  // not give [].
  nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& p = report.pairs[i];
    nlohmann::ordered_json ideal = nlohmann::ordered_json::array();
    for (const IdealCheck& c : p.ideal) {
      ideal.push_back({{"backdrop", c.backdropName},
                       {"x", c.x},
                       {"y", c.y},
                       {"backdrop_value", rgbJson(c.backdrop)},
                       {"ideal", rgbJson(c.ideal)},
                       {"rgba", producedJson(c.rgba, c.ideal)},
                       {"abgr", producedJson(c.abgr, c.ideal)}});
    }
    pairs.push_back({{"pair", i + 1},
                     {"colour", {p.rgba.r, p.rgba.g, p.rgba.b}},
                     {"alpha", p.rgba.a},
                     {"rgba_cell", {p.rgba.x, p.rgba.y}},
                     {"abgr_cell", {p.abgr.x, p.abgr.y}},
                     {"composited_at", {p.compositeX, p.compositeY}},
                     {"cell_surfaces", differenceJson(p.cellSurfaces)},
                     {"composites", differenceJson(p.composites)},
                     {"ideal", ideal},
                     {"identical", p.identical()}});
  }
  return {{"sdl", sdl},
          {"sdl_gfx", {{"built_with", lib.sdlGfxBuilt}}},
          {"pairs", pairs},
          {"summary",
           {{"pairs", report.pairs.size()},
            {"identical_pairs", report.identicalPairs()},
            {"largest_difference", report.largestDifference()},
            {"largest_ideal_deviation", report.largestIdealDeviation()}}}};
}

}  // namespace blendgrid
