/*
 * Reads the SDL, sdl_gfx, run and destination records of a stored run into the program's own
 * structures, and ends in walk.fail on the first value that breaks a rule. Each reader hands
 * Walker::readObject the field names and a lambda that stores one field at a time, so rules that
 * join several fields are checked after that call has returned. readDestination collects the given
 * format first, has rowOf pick the row of kDestinations, and has takeFormat hold the format
 * against that row. The code after each walk.fail relies on it not returning.
 */
#include "runs/header_reader.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/formats.h"
#include "measure/destinations.h"
#include "measure/run_setting.h"

namespace blendgrid {
namespace {

using Value = json::value;

// Compares the text with implementationName, the function that sdlJson writes it with, so both
// directions share one spelling. Nothing is returned after the walk.fail at the end, so that call
// has to leave the function.
SdlImplementation implementationOf(const Walker& walk, Value v, const Path& path) {
  const std::string_view name = walk.read(v, path, fields::kImplementation);
  for (const SdlImplementation i : {SdlImplementation::Classic, SdlImplementation::Sdl2Based}) {
    if (name == implementationName(i)) return i;
  }
  walk.fail(path, "\"classic\" or \"SDL2-based\" is wanted");
}

// The loop accepts just the ways listed in it: a new RunWay has to be added here and to the
// wording of the failure, or runs stored with it can't be read back.
RunWay runWayOf(const Walker& walk, Value v, const Path& path) {
  const std::string_view way = walk.read(v, path, fields::kRan);
  for (const RunWay w : {RunWay::Natively, RunWay::ThroughItsLoader, RunWay::Emulated}) {
    if (way == runWayName(w)) return w;
  }
  walk.fail(path, "\"natively\", \"through its loader\" or \"emulated\" is wanted");
}

// The functions whose vector paths were asked off, each once.
void readAsked(const Walker& walk, Value v, const Path& path, std::vector<std::string>& asked) {
  walk.readArray(v, path, [&](Value name, const Path& at) {
    // Tested before the name is read, so the list never grows past the limit: with kAsked.most
    // names already held, the next element fails, and the failure is laid to the list and not to
    // that element.
    if (static_cast<std::int64_t>(asked.size()) == fields::kAsked.most) {
      walk.fail(path, "names more than " + std::to_string(fields::kAsked.most) + " functions");
    }
    const std::string_view text = walk.text(name, at);
    if (!isAskedName(text)) walk.fail(at, "a function such as \"SDL_HasMMX\" is wanted");
    // A linear search is enough for a list this bounded. The names stay in the order of the
    // document here; readRun sorts them once the whole record is read.
    if (std::find(asked.begin(), asked.end(), text) != asked.end()) {
      walk.fail(at, "names " + std::string(text) + " again");
    }
    asked.emplace_back(text);
  });
}

// Whether the two fields agree is not judged here, because "asked" may be read before "turned off"
// is known; readRun compares them afterwards.
void readVectorPaths(const Walker& walk, Value v, const Path& path, VectorPaths& paths) {
  walk.readObject(v, path, namesOf(fields::kTurnedOff, fields::kAsked),
                  [&](std::string_view key, Value value, const Path& at) {
                    if (key == fields::kTurnedOff.name) {
                      paths.turnedOff = walk.read(value, at, fields::kTurnedOff);
                    }
                    if (key == fields::kAsked.name) readAsked(walk, value, at, paths.asked);
                  });
}

// A field of "run" into run.
void readRunField(const Walker& walk, std::string_view key, Value v, const Path& path,
                  RunSetting& run) {
  if (key == fields::kPlatform.name) {
    const std::string_view name = walk.read(v, path, fields::kPlatform);
    // The platform has no empty form, unlike the emulator's two fields below: whatever text is
    // read must pass isPlatformName.
    if (!isPlatformName(name))
      walk.fail(path, "a Debian architecture, such as \"amd64\", is wanted");
    run.platform = std::string(name);
  } else if (key == fields::kRan.name) {
    run.ran = runWayOf(walk, v, path);
  } else if (key == fields::kEmulator.name) {
    // A missing value becomes an empty string, the form that runJson turns back into null. The
    // check of the name is skipped for it, and whether it may be missing at all depends on "ran",
    // which readRun looks at later.
    run.emulator = walk.read(v, path, fields::kEmulator).value_or("");
    if (!run.emulator.empty() && !isEmulatorName(run.emulator)) {
      walk.fail(path, "the name of a program, such as \"qemu-s390x-static\", is wanted");
    }
  } else if (key == fields::kEmulatorVersion.name) {
    run.emulatorVersion = walk.read(v, path, fields::kEmulatorVersion).value_or("");
    if (!run.emulatorVersion.empty() && !isEmulatorVersion(run.emulatorVersion)) {
      walk.fail(path, "a version of printable characters is wanted");
    }
  } else if (key == fields::kVectorPaths.name) {
    readVectorPaths(walk, v, path, run.vectorPaths);
  }
}

ChannelMasks masksOf(const Walker& walk, Value v, const Path& path) {
  ChannelMasks masks;
  walk.readObject(
      v, path, namesOf(fields::kRedMask, fields::kGreenMask, fields::kBlueMask, fields::kAlphaMask),
      [&](std::string_view key, Value value, const Path& at) {
        const std::string_view text = walk.text(value, at);
        // The prefix is compared first, so substr(2) is reached only when two characters are there
        // to skip; a shorter text gives nullopt and fails below instead of throwing. For
        // "0x00ff0000" the digits parsed are "00ff0000".
        const std::optional<Uint32> m =
            text.substr(0, 2) == "0x" ? eightHexDigits(text.substr(2), false) : std::nullopt;
        if (!m) walk.fail(at, "a mask such as \"0x00ff0000\" is wanted");
        // Picks the member that the key stands for; a key that is none of the first three falls to
        // alpha, so a fifth name added to the list above would need its own case here.
        Uint32& mask = key == fields::kRedMask.name     ? masks.r
                       : key == fields::kGreenMask.name ? masks.g
                       : key == fields::kBlueMask.name  ? masks.b
                                                        : masks.a;
        mask = *m;
      });
  return masks;
}

// A destination's format as a stored run gives it, each part null where
// SDL gave none.
struct GivenFormat {
  // Kept apart from DestinationDigest until the row is known, since the fields are judged against
  // that row. An empty optional has to stay distinct from 0: a format without a palette gives 0
  // colours, a refused destination gives none.
  std::optional<std::int64_t> bitsPerPixel, bytesPerPixel, paletteColours;
  std::optional<ChannelMasks> masks;
};

DestinationStatus statusOf(const Walker& walk, Value v, const Path& path) {
  const std::string_view status = walk.read(v, path, fields::kStatus);
  // One list serves both the matching and the wording of the failure, which picks its entries by
  // index; a fourth status would need adding to that message too.
  constexpr DestinationStatus kStatuses[] = {
      DestinationStatus::Measured, DestinationStatus::Refused, DestinationStatus::Unusable};
  for (const DestinationStatus s : kStatuses) {
    if (status == statusName(s)) return s;
  }
  const auto quoted = [](DestinationStatus s) { return "\"" + std::string(statusName(s)) + "\""; };
  walk.fail(path, quoted(kStatuses[0]) + ", " + quoted(kStatuses[1]) + " or " +
                      quoted(kStatuses[2]) + " is wanted");
}

// The format of d, which stands for its row, into d: nothing where SDL
// refused it, and otherwise one that this program can have recorded, so
// that a reproducer made from the run makes the surface that the run
// measured: the depth asked for, in the whole bytes that SDL rounds it up
// to, the row's masks or those with red and blue the other way round, a
// palette where the row has one, and the name of that format.
void takeFormat(const Walker& walk, const Path& path, const GivenFormat& f, DestinationDigest& d) {
  // Needs d.status, d.row and d.name filled in already. For a refused destination the four parts
  // must all be missing, and d keeps the format members it came with. Its name needs no check
  // here: without masks, rowOf has already matched it to the row's name.
  if (d.status == DestinationStatus::Refused) {
    for (const auto& [key, given] :
         {std::pair{fields::kBitsPerPixel.name, f.bitsPerPixel.has_value()},
          std::pair{fields::kBytesPerPixel.name, f.bytesPerPixel.has_value()},
          std::pair{fields::kMasks.name, f.masks.has_value()},
          std::pair{fields::kPaletteColoursGiven.name, f.paletteColours.has_value()}}) {
      // Fails at the first part that is present, in the order of the list above, so the path
      // points to that very field.
      if (given) {
        walk.fail(path / key, "null is wanted: SDL gave no format to a destination it refused");
      }
    }
    return;
  }
  const DestinationRow& row = kDestinations[d.row];
  const int bits = row.bitsPerPixel;
  // An empty optional compares unequal to any number, so a null depth fails here as a wrong one
  // does. The same holds for the bytes and the palette colours below. A destination that is
  // unusable, but not refused, must pass these checks too.
  if (f.bitsPerPixel != bits) {
    walk.fail(path / fields::kBitsPerPixel.name,
              std::to_string(bits) + ", the depth asked for, is wanted");
  }
  // Rounds up to whole bytes: 15 bits give 22 / 8 = 2, 24 bits give 31 / 8 = 3.
  const int bytes = (bits + 7) / 8;
  if (f.bytesPerPixel != bytes) {
    walk.fail(path / fields::kBytesPerPixel.name,
              std::to_string(bytes) + " is wanted: SDL stores " + std::to_string(bits) +
                  " bits in " + std::to_string(bytes));
  }
  const ChannelMasks exchanged = redAndBlueExchanged(row.masks);
  // The test for missing masks comes first, since the comparisons after it dereference them. Both
  // orders of red and blue are accepted, but no other change to the row's masks.
  if (!f.masks || !(*f.masks == row.masks || *f.masks == exchanged)) {
    // Where the exchange leaves the name as it was, the message gives that name once instead of
    // offering the same one twice.
    const std::string own = formatName(bits, row.masks, row.paletted);
    const std::string other = formatName(bits, exchanged, row.paletted);
    walk.fail(path / fields::kMasks.name,
              "the masks of " + own + (other == own ? "" : " or of " + other) + " are wanted");
  }
  // A row without a palette wants the number 0, not null; null is for refused destinations.
  const std::int64_t colours = row.paletted ? kPaletteColours : 0;
  if (f.paletteColours != colours) {
    walk.fail(path / fields::kPaletteColoursGiven.name,
              std::to_string(colours) + " is wanted: a format of " + std::to_string(bits) +
                  " bits has " + (row.paletted ? "a palette" : "no palette"));
  }
  // Built from the masks given and not from the row's, so a surface whose red and blue are
  // exchanged must also carry the exchanged format's name.
  const std::string name = formatName(bits, *f.masks, row.paletted);
  if (d.name != name) {
    walk.fail(path / fields::kName.name, "\"" + name + "\", the name of its format, is wanted");
  }
  // Reached only after every check has passed, so d never holds part of a format that was turned
  // down. The masks kept are the ones given, which may differ from the row's.
  d.bitsPerPixel = bits;
  d.bytesPerPixel = bytes;
  d.masks = *f.masks;
  d.paletteColours = static_cast<std::size_t>(colours);
}

// The row of kDestinations that a destination of the source and depth
// asked for stands for. Two off-screen surfaces of one depth with alpha
// (ARGB8888, ABGR8888) are told apart by their masks, which are the ones
// asked for.
std::optional<std::size_t> rowOf(std::string_view source, std::int64_t requested,
                                 const std::optional<ChannelMasks>& masks,
                                 const std::string& name) {
  // With masks, the first row of the same source, depth and presence of alpha is held as a
  // fallback, and a later row with exactly these masks replaces it. Without masks, the first row
  // whose name matches is taken. An empty result means that no row fits.
  std::optional<std::size_t> found;
  for (std::size_t row = 0; row < kDestinationCount; ++row) {
    const DestinationRow& r = kDestinations[row];
    if (sourceName(r.source) != source || r.bitsPerPixel != requested) continue;
    // With masks, only whether there is alpha is compared, so that a surface with red and blue
    // exchanged still finds its row; takeFormat decides afterwards whether those masks will do.
    const bool alike = masks ? (masks->a != 0) == (r.masks.a != 0) : name == destinationName(row);
    if (!alike) continue;
    // The first test keeps the earliest match, the second lets an exact one override it. If two
    // 32-bit rows with alpha are alike and the masks are those of the second, found is first set
    // to the first row and then moved to the second.
    if (!found || (masks && *masks == r.masks)) found = row;
    // An inexact match must not end the search, or a later row with the very masks given would be
    // missed.
    if (!masks || *masks == r.masks) break;
  }
  return found;
}

}  // namespace

void readSdl(const Walker& walk, Value v, const Path& path, LibraryVersions& lib) {
  walk.readObject(
      v, path,
      namesOf(fields::kLinkedVersion, fields::kImplementation, fields::kLibrary,
              fields::kSdl2Version, fields::kArchitecture, fields::kByteOrder),
      [&](std::string_view key, Value value, const Path& at) {
        if (key == fields::kLinkedVersion.name) {
          lib.sdlLinked = std::string(walk.read(value, at, fields::kLinkedVersion));
          // The size is made signed to compare it with the field's bounds, which are std::int64_t.
          const auto size = static_cast<std::int64_t>(lib.sdlLinked.size());
          if (size < fields::kLinkedVersion.least || size > fields::kLinkedVersion.most) {
            walk.fail(at, "a version is wanted");
          }
        } else if (key == fields::kImplementation.name) {
          lib.implementation = implementationOf(walk, value, at);
        } else if (key == fields::kLibrary.name) {
          // Null is held as an empty string, as for the SDL2 version and the architecture below;
          // sdlJson writes an empty one back as null.
          lib.sdlLibrary = walk.read(value, at, fields::kLibrary).value_or("");
        } else if (key == fields::kSdl2Version.name) {
          lib.sdl2 = walk.read(value, at, fields::kSdl2Version).value_or("");
        } else if (key == fields::kArchitecture.name) {
          lib.architecture = walk.read(value, at, fields::kArchitecture).value_or("");
        } else if (key == fields::kByteOrder.name) {
          const std::string_view order = walk.read(value, at, fields::kByteOrder);
          // Anything but the two names is refused first, so the comparison below can treat
          // whatever is not big-endian as little-endian.
          if (order != byteOrderName(false) && order != byteOrderName(true)) {
            walk.fail(at, "\"little-endian\" or \"big-endian\" is wanted");
          }
          lib.bigEndian = order == byteOrderName(true);
        }
      });
}

void readSdlGfx(const Walker& walk, Value v, const Path& path, LibraryVersions& lib) {
  walk.readObject(
      v, path, namesOf(fields::kBuiltWith), [&](std::string_view, Value value, const Path& at) {
        // The key is left unnamed because a single field is asked for, so there is nothing to tell
        // apart.
        lib.sdlGfxBuilt = std::string(walk.read(value, at, fields::kBuiltWith));
        if (static_cast<std::int64_t>(lib.sdlGfxBuilt.size()) > fields::kBuiltWith.most) {
          walk.fail(at, "a version is wanted");
        }
      });
}

void readRun(const Walker& walk, Value v, const Path& path, LibraryVersions& lib) {
  bool null = false;
  // Null has to be ruled out before readObject, which is asked for an object. On null the function
  // returns with lib.run untouched.
  walk.check(v.is_null().get(null), path, "an object or null is wanted");
  if (null) return;
  // Filled in a local and moved into lib at the end, so a record that fails a check leaves no
  // half-read setting in lib.run.
  RunSetting run;
  walk.readObject(v, path,
                  namesOf(fields::kPlatform, fields::kRan, fields::kEmulator,
                          fields::kEmulatorVersion, fields::kVectorPaths),
                  [&](std::string_view key, Value value, const Path& at) {
                    readRunField(walk, key, value, at, run);
                  });
  // The rules between fields wait until the whole object is read, since "ran" may come after the
  // emulator's fields. An emulated run must name its emulator, but may leave out the version.
  const bool emulated = run.ran == RunWay::Emulated;
  if (emulated && run.emulator.empty()) {
    walk.fail(path / fields::kEmulator.name, "an emulated run names its emulator");
  }
  if (!emulated && !(run.emulator.empty() && run.emulatorVersion.empty())) {
    // Blames a field that is really set: the emulator if it has a name, and otherwise the version,
    // which must then be the one that is not empty.
    walk.fail(path / (run.emulator.empty() ? fields::kEmulatorVersion : fields::kEmulator).name,
              "null is wanted for a run that was not emulated");
  }
  // Names under "asked" mean something only if "turned off" is true; the reverse, turned off with
  // no names, is accepted.
  if (!run.vectorPaths.turnedOff && !run.vectorPaths.asked.empty()) {
    walk.fail(path / fields::kVectorPaths.name / fields::kAsked.name,
              "names functions asked, and nothing answered them: \"" +
                  std::string(fields::kTurnedOff.name) + "\" is false");
  }
  // Gives the names one order, so that two runs that list the same functions differently end up
  // with equal lists.
  std::sort(run.vectorPaths.asked.begin(), run.vectorPaths.asked.end());
  lib.run = std::move(run);
}

std::string destinationNameOf(const Walker& walk, Value v, const Path& path) {
  const std::string_view name = walk.read(v, path, fields::kName);
  // The length is tested apart from the characters because all_of is true of an empty text. The
  // ranges are compared directly, so small letters, spaces and signs are refused whatever the
  // locale.
  const bool plain = static_cast<std::int64_t>(name.size()) >= fields::kName.least &&
                     static_cast<std::int64_t>(name.size()) <= fields::kName.most &&
                     std::all_of(name.begin(), name.end(), [](char c) {
                       return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                     });
  if (!plain) walk.fail(path, "the name of a format, such as \"XRGB8888\", is wanted");
  return std::string(name);
}

DestinationDigest readDestination(const Walker& walk, Value v, const Path& path) {
  // These gather the fields in whatever order they arrive. The source and the requested depth
  // serve only to find the row and are not kept in d themselves.
  DestinationDigest d;
  std::string source;
  std::int64_t requested = 0;
  GivenFormat format;
  walk.readObject(v, path,
                  namesOf(fields::kName, fields::kSource, fields::kRequestedBitsPerPixel,
                          fields::kBitsPerPixel, fields::kBytesPerPixel, fields::kMasks,
                          fields::kPaletteColoursGiven, fields::kStatus),
                  [&](std::string_view key, Value value, const Path& at) {
                    if (key == fields::kName.name) d.name = destinationNameOf(walk, value, at);
                    if (key == fields::kSource.name)
                      source = std::string(walk.read(value, at, fields::kSource));
                    if (key == fields::kRequestedBitsPerPixel.name) {
                      requested = walk.read(value, at, fields::kRequestedBitsPerPixel);
                    }
                    if (key == fields::kBitsPerPixel.name) {
                      format.bitsPerPixel = walk.read(value, at, fields::kBitsPerPixel);
                    }
                    if (key == fields::kBytesPerPixel.name) {
                      format.bytesPerPixel = walk.read(value, at, fields::kBytesPerPixel);
                    }
                    if (key == fields::kPaletteColoursGiven.name) {
                      format.paletteColours = walk.read(value, at, fields::kPaletteColoursGiven);
                    }
                    if (key == fields::kMasks.name) {
                      // Null leaves format.masks empty, which makes rowOf go by the name and is
                      // what takeFormat demands of a refused destination.
                      bool null = false;
                      walk.check(value.is_null().get(null), at, "masks or null are wanted");
                      if (!null) format.masks = masksOf(walk, value, at);
                    }
                    if (key == fields::kStatus.name) d.status = statusOf(walk, value, at);
                  });
  // Has to follow readObject, as the choice of row rests on four fields together: source,
  // requested depth, masks and name.
  const std::optional<std::size_t> row = rowOf(source, requested, format.masks, d.name);
  if (!row) {
    walk.fail(path, "none of this program's destinations (" + source + ", " +
                        std::to_string(requested) + " bits per pixel asked for)");
  }
  // Set before takeFormat, which looks up the row through d.row and compares the format with it.
  d.row = *row;
  takeFormat(walk, path, format, d);
  return d;
}

}  // namespace blendgrid
