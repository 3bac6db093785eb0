// What the pictures are drawn with: a surface of the picture's background
// that SDL_gfx draws boxes, pixels and its own 8 x 8 font on, each call
// checked, and the measures of that font's lines.
#pragma once

#include <SDL_gfxPrimitives.h>

#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/surface.h"
#include "measure/library_versions.h"
#include "present/names.h"
#include "present/pictures.h"

namespace blendgrid::canvas {

// SDL_gfx's built-in font.
constexpr int kGlyph = 8;
constexpr int kLine = 12;  // from one line of text to the next
constexpr int kMargin = 8;
constexpr Rgba kInk{0, 0, 0, 255};
constexpr Rgba kFaintInk{96, 96, 96, 255};

class Canvas {
 public:
  Canvas(int width, int height)
      : surface_(makeSurface(width, height, 32, kXrgbMasks, "a picture")) {
    fill(PictureRect{0, 0, width, height}, kPictureBackground);
  }

  void fill(const PictureRect& r, const Rgba& c) {
    if (r.w <= 0 || r.h <= 0) return;
    drawn(boxRGBA(surface_.get(), static_cast<Sint16>(r.x), static_cast<Sint16>(r.y),
                  static_cast<Sint16>(r.x + r.w - 1), static_cast<Sint16>(r.y + r.h - 1), c.r, c.g,
                  c.b, 255));
  }
  void pixel(int x, int y, const Rgba& c) {
    drawn(pixelRGBA(surface_.get(), static_cast<Sint16>(x), static_cast<Sint16>(y), c.r, c.g, c.b,
                    255));
  }
  void text(int x, int y, const std::string& s, const Rgba& c = kInk) {
    drawn(stringRGBA(surface_.get(), static_cast<Sint16>(x), static_cast<Sint16>(y), s.c_str(), c.r,
                     c.g, c.b, 255));
  }
  // The picture's first three lines: what it is, the libraries it was
  // measured on and how, the last two faint.
  void header(const std::string& title, const LibraryVersions& libraries, const std::string& how) {
    text(kMargin, kMargin, title);
    text(kMargin, kMargin + kLine,
         "SDL " + sdlDescription(libraries) + ", SDL_gfx " + printable(libraries.sdlGfxBuilt),
         kFaintInk);
    text(kMargin, kMargin + 2 * kLine, how, kFaintInk);
  }
  // A scale drawn as a bar of equal boxes, each labelled below its middle.
  // Returns the bar's right edge.
  int scaleBar(int x, int y, const std::vector<std::pair<Rgba, std::string>>& steps) {
    constexpr int kStep = 5 * kGlyph;
    for (const auto& [colour, label] : steps) {
      fill(PictureRect{x, y, kStep, kGlyph}, colour);
      text(x + (kStep - static_cast<int>(label.size()) * kGlyph) / 2, y + kGlyph + 3, label);
      x += kStep;
    }
    return x;
  }
  void outline(const PictureRect& r) {
    drawn(rectangleRGBA(surface_.get(), static_cast<Sint16>(r.x), static_cast<Sint16>(r.y),
                        static_cast<Sint16>(r.x + r.w - 1), static_cast<Sint16>(r.y + r.h - 1),
                        kFaintInk.r, kFaintInk.g, kFaintInk.b, 255));
  }
  SurfacePtr release() { return std::move(surface_); }

 private:
  // SDL_gfx returns 0 when it has drawn what it was asked to.
  static void drawn(int result) {
    if (result != 0) throw sdlError("cannot draw a picture");
  }

  SurfacePtr surface_;
};

}  // namespace blendgrid::canvas
