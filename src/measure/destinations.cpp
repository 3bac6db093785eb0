/*
 * Finds out which surfaces SDL really gives for the chosen rows, and later makes the same surfaces
 * again from what was found. Each probe fills a DestinationRecord, which is sent as bytes from its
 * own process and decoded and checked in the parent. Screens are probed before off-screen
 * surfaces, because their records decide the masks of the latter. Probing and remaking share
 * drawAndCheck, so a remade destination passes the same tests as the probed one, and
 * blankDestination also insists on the recorded pitch, pixel size and palette.
 */
#include "measure/destinations.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "core/error.h"
#include "core/pattern.h"
#include "core/pixels.h"
#include "core/video.h"
#include "measure/processes.h"

namespace blendgrid {
namespace {

// In bytes. Even at one byte a pixel, a 400 x 400 screen takes 160000, well above this threshold
// of 65536.
constexpr int kLargeBlock = 64 * 1024;

// Copies everything by value, palette included, so the record outlives the surface. The depth,
// masks and name are those SDL gave, which can differ from those asked for.
void recordFormat(const SDL_Surface* surface, DestinationRecord& record) {
  const SDL_PixelFormat* f = surface->format;
  record.bitsPerPixel = f->BitsPerPixel;
  record.bytesPerPixel = f->BytesPerPixel;
  record.masks = ChannelMasks{f->Rmask, f->Gmask, f->Bmask, f->Amask};
  record.pitch = surface->pitch;
  record.palette.clear();
  if (f->palette != nullptr) {
    record.palette.assign(f->palette->colors, f->palette->colors + f->palette->ncolors);
  }
  record.name = formatName(record.bitsPerPixel, record.masks, f->palette != nullptr);
}

// The backdrop drawn into a destination made, and checked: what is unusable
// is marked so.
void drawAndCheck(SDL_Surface* surface, DestinationRecord& record) {
  // The pitch comes first: with rows shorter than their pixels, drawing would run from one row
  // into the next and past the last one.
  record.reason = pitchProblem(surface);
  if (record.reason.empty()) {
    // Only a screen is cleared to opaque black. An off-screen surface starts as zeros and must
    // stay so in the gaps: SDL_MapRGB gives full alpha where a format has it, and backdropProblem
    // expects transparent gaps there.
    if (record.row().source == DestinationSource::Screen &&
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)) != 0) {
      throw sdlError("cannot clear the " + std::to_string(record.row().bitsPerPixel) +
                     "-bit screen");
    }
    drawStripedBackdrop(surface);
    record.reason = backdropProblem(surface);
  }
  // The status is never set back to Measured here, so a caller must pass a record that already has
  // it.
  if (!record.reason.empty()) record.status = DestinationStatus::Unusable;
}

// A record crosses a pipe as its fields, one after the other.
template <typename T>
void put(std::string& out, const T& value) {
  // The value travels as its raw bytes, so a type that owns memory, such as a string, would arrive
  // as a dangling pointer.
  static_assert(std::is_trivially_copyable_v<T>);
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads the next value at the offset and moves the offset past it; the calls must therefore follow
// the order in which encode wrote.
template <typename T>
T take(const std::string& in, std::size_t& at) {
  if (at + sizeof(T) > in.size()) throw Error("a destination's probe sent too little");
  T value;
  std::memcpy(&value, in.data() + at, sizeof value);
  at += sizeof value;
  return value;
}

std::string encode(const DestinationRecord& r) {
  std::string out;
  // The three lengths go ahead of the variable parts, so that the reader can tell where the name,
  // palette and reason end. Any change of order or type here needs the same change in
  // decodeRecord.
  for (const std::size_t n : {r.index, r.name.size(), r.palette.size(), r.reason.size()}) {
    put(out, n);
  }
  for (const int n : {r.bitsPerPixel, r.bytesPerPixel, r.pitch, static_cast<int>(r.status)}) {
    put(out, n);
  }
  put(out, r.masks);
  out += r.name;
  for (const SDL_Color& c : r.palette) put(out, c);
  return out + r.reason;
}

DestinationRecord decodeRecord(const std::string& in) {
  std::size_t at = 0;
  DestinationRecord r;
  r.index = take<std::size_t>(in, at);
  const auto nameSize = take<std::size_t>(in, at);
  const auto paletteSize = take<std::size_t>(in, at);
  const auto reasonSize = take<std::size_t>(in, at);
  r.bitsPerPixel = take<int>(in, at);
  r.bytesPerPixel = take<int>(in, at);
  r.pitch = take<int>(in, at);
  r.status = static_cast<DestinationStatus>(take<int>(in, at));
  r.masks = take<ChannelMasks>(in, at);
  // Checked before the variable parts are read, and before row() can use the index. For a
  // six-letter name with no palette or reason, exactly 6 bytes must be left; a palette of 256
  // colours adds 256 * sizeof(SDL_Color).
  if (r.index >= kDestinationCount || paletteSize > 256 ||
      in.size() - at != nameSize + paletteSize * sizeof(SDL_Color) + reasonSize) {
    throw Error("a destination's probe sent a record that does not hold together");
  }
  r.name = in.substr(at, nameSize);
  at += nameSize;
  for (std::size_t i = 0; i < paletteSize; ++i) r.palette.push_back(take<SDL_Color>(in, at));
  r.reason = in.substr(at);
  return r;
}

// The depth tells a screen's probe from an off-screen one, since the two can share a format name.
std::string probeName(std::size_t index) {
  const DestinationRow& row = kDestinations[index];
  return row.source == DestinationSource::Screen
             ? "the probe of the " + std::to_string(row.bitsPerPixel) + "-bit screen"
             : "the probe of the off-screen " + destinationName(index);
}

}  // namespace

std::string destinationName(std::size_t index) {
  const DestinationRow& row = kDestinations.at(index);
  return formatName(row.bitsPerPixel, row.masks, row.paletted);
}

DestinationRecord probeDestination(std::size_t index, const ChannelMasks& masks) {
  const DestinationRow& row = kDestinations.at(index);
  DestinationRecord record;
  record.index = index;
  record.name = destinationName(index);
  if (row.source == DestinationSource::Screen) {
    // Large blocks, such as a screen's pixels, get pages of their own rather
    // than a place in the heap. A mode whose rows are too short for its
    // pixels, as the classic SDL's 15-bit one is, makes SDL clear past the
    // end of them as it sets the mode: into the rest of the last page, not
    // into the heap, so that the probe lives to say what SDL gave.
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
  }
  // Lives until the function returns, so SDL is still running while the screen is read. The screen
  // belongs to SDL and is not freed here.
  const HeadlessVideo video(HeadlessScreen::None);
  if (row.source == DestinationSource::Screen) {
    SDL_Surface* screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, row.bitsPerPixel, 0);
    if (screen == nullptr) {
      record.status = DestinationStatus::Refused;
      record.reason = SDL_GetError();
      return record;
    }
    recordFormat(screen, record);
    drawAndCheck(screen, record);
    return record;
  }
  // Named from the masks passed in, which may be the row's with red and blue exchanged. If SDL
  // refuses, this name stays in the record.
  record.name = formatName(row.bitsPerPixel, masks, row.paletted);
  SDL_Surface* made = SDL_CreateRGBSurface(SDL_SWSURFACE, kScreenWidth, kScreenHeight,
                                           row.bitsPerPixel, masks.r, masks.g, masks.b, masks.a);
  if (made == nullptr) {
    record.status = DestinationStatus::Refused;
    record.reason = SDL_GetError();
    return record;
  }
  // Declared after video, so the surface is freed before SDL shuts down.
  const SurfacePtr surface(made, &SDL_FreeSurface);
  recordFormat(surface.get(), record);
  drawAndCheck(surface.get(), record);
  return record;
}

namespace {

// A row to probe, and the masks its surface is to have.
struct Probe {
  std::size_t row;
  ChannelMasks masks;
};

// Each probed in a process of its own, side by side.
std::vector<DestinationRecord> probeAll(const std::vector<Probe>& probes) {
  const std::vector<std::string> sent = runInProcesses(
      probes.size(),
      [&probes](std::size_t i) { return encode(probeDestination(probes[i].row, probes[i].masks)); },
      [&probes](std::size_t i) { return probeName(probes[i].row); });
  std::vector<DestinationRecord> records;
  for (std::size_t i = 0; i < probes.size(); ++i) {
    records.push_back(decodeRecord(sent[i]));
    // Results are matched to probes by position, and the index inside the record confirms the
    // match.
    if (records.back().index != probes[i].row) {
      throw Error(probeName(probes[i].row) + " sent another's record");
    }
  }
  return records;
}

// The masks for an off-screen row: its own, or red and blue the other way
// round where a screen measured gives its own.
ChannelMasks offScreenMasks(std::size_t row, const std::vector<DestinationRecord>& screens) {
  const ChannelMasks m = kDestinations[row].masks;
  for (const DestinationRecord& screen : screens) {
    // Only a measured screen displaces a format. If the 15-bit screen was measured with masks
    // 7c00, 03e0, 001f, the RGB555 surface is made with 001f, 03e0, 7c00; if that screen was
    // refused or unusable, the surface keeps its own masks and the format is still covered.
    if (screen.measured() && screen.bitsPerPixel == kDestinations[row].bitsPerPixel &&
        screen.masks == m) {
      return redAndBlueExchanged(m);
    }
  }
  return m;
}

}  // namespace

std::vector<DestinationRecord> probeDestinations(const DestinationSelection& chosen) {
  const auto chosenOf = [&chosen](DestinationSource source) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < kDestinationCount; ++i) {
      if (chosen[i] && kDestinations[i].source == source) rows.push_back(i);
    }
    return rows;
  };
  std::vector<Probe> screens;
  for (const std::size_t i : chosenOf(DestinationSource::Screen)) {
    screens.push_back({i, kDestinations[i].masks});
  }
  // Waits for every screen's record, since offScreenMasks needs them below. With no screen chosen
  // the list is empty and each off-screen row keeps its own masks.
  std::vector<DestinationRecord> records = probeAll(screens);
  std::vector<Probe> surfaces;
  for (const std::size_t i : chosenOf(DestinationSource::OffScreen)) {
    surfaces.push_back({i, offScreenMasks(i, records)});
  }
  for (DestinationRecord& r : probeAll(surfaces)) records.push_back(std::move(r));
  // Screens and surfaces were gathered in two batches; sorting by row restores the table's order.
  std::sort(
      records.begin(), records.end(),
      [](const DestinationRecord& a, const DestinationRecord& b) { return a.index < b.index; });
  return records;
}

std::string pitchProblem(const SDL_Surface* surface) {
  // For 400 pixels of 2 bytes this is 800, so a pitch of 400 is reported and one of 800 or more,
  // padding included, passes.
  const int rowBytes = surface->w * surface->format->BytesPerPixel;
  if (surface->pitch >= rowBytes) return "";
  return "its pitch is " + std::to_string(surface->pitch) + " bytes, but a row of " +
         std::to_string(surface->w) + " pixels takes " + std::to_string(rowBytes);
}

// Compares every pixel, alpha included, with the stripe or gap its row should show, and reports
// the total and the first mismatch in row order.
std::string backdropProblem(SDL_Surface* surface) {
  const bool alpha = surface->format->Amask != 0;
  const Rgba white{kStripeColour.r, kStripeColour.g, kStripeColour.b, 255};
  const Rgba gap{0, 0, 0, static_cast<std::uint8_t>(alpha ? 0 : 255)};
  const SurfaceLock lock(surface);
  Decoder decode(surface->format);
  long wrong = 0;
  long whites = 0;
  std::string first;
  for (int y = 0; y < surface->h; ++y) {
    const Rgba& expected = onStripe(y) ? white : gap;
    for (int x = 0; x < surface->w; ++x) {
      const Rgba c = decode(storedValue(surface, x, y));
      // Counted whatever the row and alpha, so the message can show whether the stripes are
      // missing altogether or merely misplaced.
      if (c.r == white.r && c.g == white.g && c.b == white.b) ++whites;
      if (c == expected) continue;
      if (wrong++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") reads " +
                std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
                std::to_string(c.a);
      }
    }
  }
  if (wrong == 0) return "";
  return "the backdrop drawn reads back wrong in " + std::to_string(wrong) + " pixels (" +
         std::to_string(whites) + " white), the first at " + first;
}

namespace {

// A destination of the record's format, size and palette, all zero.
SurfacePtr blankDestination(const DestinationRecord& record, const std::string& what) {
  SurfacePtr surface =
      makeSurface(kScreenWidth, kScreenHeight, record.bitsPerPixel, record.masks, what);
  // The pitch must match exactly, not just suffice, because copyDestination copies whole rows with
  // their padding in one block.
  if (surface->pitch != record.pitch || surface->format->BytesPerPixel != record.bytesPerPixel) {
    throw Error("cannot make " + what + " as SDL gave it: a pitch of " +
                std::to_string(surface->pitch) + " bytes, not " + std::to_string(record.pitch));
  }
  if (!record.palette.empty()) {
    // What the palette holds afterwards is the test: the SDL2-based SDL
    // returns 0 from SDL_SetPalette on a surface that is not the screen even
    // when it has set every colour.
    auto colours = record.palette;
    // The surface owns this palette, so the pointer shows the colours as they stand after
    // SDL_SetPalette.
    const SDL_Palette* palette = surface->format->palette;
    if (palette != nullptr) {
      SDL_SetPalette(surface.get(), SDL_LOGPAL, colours.data(), 0,
                     static_cast<int>(colours.size()));
    }
    if (palette == nullptr || palette->ncolors != static_cast<int>(colours.size()) ||
        !std::equal(colours.begin(), colours.end(), palette->colors, sameColour)) {
      throw Error("cannot give " + what + " the screen's palette");
    }
  }
  return surface;
}

}  // namespace

SurfacePtr makeDestination(const DestinationRecord& record) {
  const std::string what = "the destination " + record.name;
  SurfacePtr surface = blankDestination(record, what);
  // A working copy, as drawAndCheck writes its verdict into it. It keeps the record's index, by
  // which a surface standing for a screen is cleared like one.
  DestinationRecord made = record;
  drawAndCheck(surface.get(), made);
  if (!made.measured()) throw Error("cannot make " + what + ": " + made.reason);
  return surface;
}

SurfacePtr copyDestination(const DestinationRecord& record, const SDL_Surface* destination) {
  SurfacePtr copy = blankDestination(record, "a copy of the destination " + record.name);
  // Copying the bytes keeps the pixels exactly, with no blit to convert or blend them. Both
  // surfaces must come from the same record, or the sizes could differ.
  std::memcpy(copy->pixels, destination->pixels,
              static_cast<std::size_t>(destination->pitch) * destination->h);
  return copy;
}

}  // namespace blendgrid
