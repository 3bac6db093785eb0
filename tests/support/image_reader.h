// Test support: image files read back into 8-bit r, g, b, to be compared
// with the screen surface they were written from.
#pragma once

#include <SDL.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/pixels.h"

namespace blendgrid::testing {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // row after row, 3 bytes a pixel
};

// Through libpng's simplified API, as 8-bit RGB. Empty on failure.
inline RgbImage readPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  RgbImage out{static_cast<int>(image.width), static_cast<int>(image.height),
               std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return {};
  return out;
}

// Through SDL_LoadBMP. Empty on failure.
inline RgbImage readBmp(const std::string& path) {
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> s(SDL_LoadBMP(path.c_str()),
                                                             &SDL_FreeSurface);
  if (!s) return {};
  RgbImage out{s->w, s->h, {}};
  for (int y = 0; y < s->h; ++y) {
    for (int x = 0; x < s->w; ++x) {
      const Rgba c = pixelAt(s.get(), x, y);
      out.rgb.insert(out.rgb.end(), {c.r, c.g, c.b});
    }
  }
  return out;
}

// The number of pixels in which image and surface differ, or -1 when their
// sizes differ.
inline long pixelsDiffering(const RgbImage& image, const SDL_Surface* surface) {
  if (image.width != surface->w || image.height != surface->h) return -1;
  long differing = 0;
  for (int y = 0; y < surface->h; ++y) {
    for (int x = 0; x < surface->w; ++x) {
      const Rgba c = pixelAt(surface, x, y);
      const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
      if (p[0] != c.r || p[1] != c.g || p[2] != c.b) ++differing;
    }
  }
  return differing;
}

}  // namespace blendgrid::testing
