/*
 * Writes the C source of a small program that repeats one case's SDL and SDL_gfx calls and tells
 * whether its fault shows. reproducerProgram() first settles in a ProgramPlan what depends on the
 * case; the opening comment, the helper functions and the two halves of main are then written from
 * that one plan, so that what main declares and calls agrees with the functions emitted. Templates
 * take their values at @NAME@ marks. Text from a run passes through cCommentText() or
 * cStringLiteral() before it stands in the source, since it could otherwise end a comment or a
 * literal.
 */
#include "present/reproducer_program.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>
#include <utility>

#include "present/names.h"
#include "present/report_text.h"
#include "runs/run_format.h"

namespace blendgrid {
namespace {

// With "Build: " before it the command takes 58 columns, under the 73 that commentBlock() wraps
// at, so it stays on one line to be copied. It names repro.c whatever reproducerFileName() gives.
constexpr std::string_view kBuild = "cc repro.c $(sdl-config --cflags --libs) -lSDL_gfx";

using Marks = std::initializer_list<std::pair<std::string_view, std::string>>;

// The text with each "@NAME@" of the pairs replaced.
std::string replaced(std::string text, Marks values) {
  // The pairs are put in one after another, so a value already in the text is searched for the
  // marks of the pairs after it. A value that comes from a run therefore belongs in the last pair,
  // as the case's name is in mainMeasures().
  for (const auto& [name, value] : values) {
    const std::string mark = "@" + std::string(name) + "@";
    // The search goes on behind the value just put in: a mark at 10 replaced by 2 characters is
    // followed by a search from 12. A value that held its own mark would otherwise be replaced
    // without end.
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size())) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

// Red, green and blue as three arguments, without an alpha: the call they are put into adds its
// own where it takes one.
std::string rgbText(const ColourInfo& c) { return fmt::format("{}, {}, {}", c.r, c.g, c.b); }

// A part of the program: the pattern's geometry and colours first, each
// from the table that declares it, so that the program draws what the
// sweep draws; then the case's values, put in after them so that no value,
// a stored string among them, is read for the geometry's marks.
std::string filled(std::string_view text, Marks values = {}) {
  // A mark that neither list names stays in the text as it is, so a misspelt one shows up first in
  // the C program.
  std::string out = replaced(std::string(text), {{"WIDTH", std::to_string(kScreenWidth)},
                                                 {"HEIGHT", std::to_string(kScreenHeight)},
                                                 {"CELL", std::to_string(kCellSurfaceSize)},
                                                 {"RADIUS", std::to_string(kDiscRadius)},
                                                 {"CORNER", std::to_string(kDiscCorner)},
                                                 {"STRIPE_SPACING", std::to_string(kStripeSpacing)},
                                                 {"STRIPE_HEIGHT", std::to_string(kStripeHeight)},
                                                 {"STRIPE_RGB", rgbText(kStripeColour)},
                                                 {"KEY_NAME", kKeyColour.name},
                                                 {"KEY_RGB", rgbText(kKeyColour)}});
  return replaced(std::move(out), values);
}

std::string masksText(const ChannelMasks& m) {
  // The order r, g, b, a is the one in which SDL_CreateRGBSurface() takes its masks. A format
  // without alpha gives 0x00000000 as the last.
  return fmt::format("0x{:08x}, 0x{:08x}, 0x{:08x}, 0x{:08x}", m.r, m.g, m.b, m.a);
}

// Lines of a block comment, wrapped, each paragraph of text its own; one
// that starts "- " is an item of a list, its lines indented under it.
std::string commentBlock(const std::vector<std::string>& paragraphs) {
  std::string out = "/*";
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    // The text is made fit for a comment before it is wrapped, so that the lines are measured as
    // they will stand. This also turns a newline within the text into a question mark, which
    // leaves the breaks that wrapped() makes as the line breaks found below.
    const std::string text = cCommentText(paragraphs[i]);
    // The rfind() from position 0 asks whether the text starts with "- ". The width of 73 leaves
    // room for the three characters of " * ", which makes lines of up to 76 columns.
    std::string lines = wrapped(text, 73, text.rfind("- ", 0) == 0 ? 2 : 0);
    for (std::size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at)) {
      lines.replace(at, 1, "\n * ");
      // Four characters were put in for the newline, the first of them a newline again; without
      // the step past them the loop would find that one forever.
      at += 4;
    }
    out += (i == 0 ? " " : "\n * ") + lines;
  }
  return out + " */\n";
}

// What a case draws and blits, told in the words of a program's own.
struct CaseFacts {
  // The facts point at rows and colours that the lookup functions return and own none of them.
  const ColourInfo* colour;
  int alpha;  // of the disc, or the per-surface alpha
  const BlitFamilyRow* family;
  const SourceFormatRow* source;
  bool perPixel;
  bool sourceAlpha;
  bool keyed;  // the family's key holds on the source
  bool displayFormat;
  bool destinationAlpha;
};

CaseFacts factsOf(const Reproduction& r) {
  CaseFacts f{};
  f.family = &familyRow(r.key.family);
  f.source = &sourceRow(r.key.source);
  f.colour = &colourInfo(r.key.colour);
  f.alpha = r.key.alpha;
  // A twin pair's Reproduction has no key filled in, so its colour and alpha come from its RGBA
  // cell, and its family and source are set here, over what the lookups above gave for the default
  // key.
  if (r.kind == RunKind::TwinPairs) {
    const Cell& cell = twinCellOf(r.pair);
    f.colour = &colourInfo(cell.colour);
    f.alpha = cell.alpha;
    f.family = &familyRow(BlitFamily::PerPixel);
    f.source = &sourceRow(SourceFormat::RGBA);
  }
  // These are derived after the twin pair's values are in place; taken earlier, they would
  // describe the default key's family and source.
  f.perPixel = f.family->perPixelAlpha;
  f.sourceAlpha = f.source->hasAlpha();
  f.keyed = f.family->keysFrom(f.sourceAlpha);
  f.displayFormat = r.key.conversion == Conversion::DisplayFormat;
  f.destinationAlpha = r.destination.masks.a != 0;
  return f;
}

std::string destinationPhrase(const Reproduction& r, const CaseFacts& f) {
  const DestinationRow& row = kDestinations.at(r.destination.row);
  // Black is called transparent where the destination has an alpha mask, since its pixels then
  // start at alpha 0.
  const std::string backdrop = fmt::format("{} stripes on {}black", kStripeColour.name,
                                           f.destinationAlpha ? "transparent " : "");
  if (row.source == DestinationSource::Screen) {
    return fmt::format("a {} x {} surface of the {}-bit screen's format, {}{}, of {}", kScreenWidth,
                       kScreenHeight, row.bitsPerPixel, r.destination.name,
                       row.paletted ? " with the screen's palette" : "", backdrop);
  }
  return fmt::format("a {} x {} off-screen {} surface of {}", kScreenWidth, kScreenHeight,
                     r.destination.name, backdrop);
}

std::string discPhrase(const CaseFacts& f) {
  // The two phrases follow the two functions that draw: cellFunction() for per-pixel alpha, and
  // the source() that familyFunctions() writes for the other families. A change to either drawing
  // has to be told here too.
  if (f.perPixel) {
    return fmt::format(
        "a quarter disc of {} at alpha {}, drawn by SDL_gfx into a {} x {} {} "
        "surface of transparent black",
        f.colour->name, f.alpha, kCellSurfaceSize, kCellSurfaceSize, f.source->name);
  }
  return fmt::format(
      "an opaque quarter disc of {}, drawn by SDL_gfx into a {} x {} {} surface "
      "of {}",
      f.colour->name, kDiscCorner, kDiscCorner, f.source->name, kKeyColour.name);
}

// The family's flags, as setFamilyFlags() sets them, in C.
std::string flagsCall(const BlitFamilyRow& family, int alpha, const std::string& rle) {
  std::string out;
  // rle is C text and not a value: "0" leaves the flag out, and anything else is joined on, so
  // that "rle" gives SDL_SRCALPHA | rle, with the parameter of flagged().
  const std::string orRle = rle == "0" ? "" : " | " + rle;
  if (family.perPixelAlpha || family.perSurfaceAlpha) {
    // A family with a colour key has the RLE flag on the key's call below instead, so that it is
    // passed once. Per-pixel alpha passes 255, as the disc's alpha is already in the pixels and
    // must not be applied to the surface as well.
    out += fmt::format("  SDL_SetAlpha(s, SDL_SRCALPHA{}, {});\n", family.colourKey ? "" : orRle,
                       family.perPixelAlpha ? 255 : alpha);
  } else {
    // SDL 1.2 sets SDL_SRCALPHA by itself on a surface made with an alpha mask. A family that does
    // not blend has to clear it, or its blit would blend by the source's alpha.
    out += "  if (s->format->Amask) SDL_SetAlpha(s, 0, 255);\n";
  }
  if (family.colourKey) {
    // SDL_MapRGB() maps the key in the surface's own format, so the same line serves sources of
    // different depths and masks.
    out += "  SDL_SetColorKey(s, SDL_SRCCOLORKEY" + orRle + ", SDL_MapRGB(s->format, " +
           rgbText(kKeyColour) + "));\n";
  }
  return out;
}

// The calls of flagsCall(), in words.
std::string flagsPhrase(const BlitFamilyRow& family, int alpha) {
  // The branches from here on are those of flagsCall() and have to change with them: the opening
  // comment tells in these words what the program's code does.
  const std::string rle = family.rle ? " | SDL_RLEACCEL" : "";
  std::string text;
  if (family.perPixelAlpha || family.perSurfaceAlpha) {
    text = fmt::format("SDL_SetAlpha(SDL_SRCALPHA{}, {})", family.colourKey ? "" : rle,
                       family.perPixelAlpha ? 255 : alpha);
  }
  if (family.colourKey) {
    text += (text.empty() ? "" : " and ") + std::string("SDL_SetColorKey(SDL_SRCCOLORKEY") + rle +
            ", " + kKeyColour.name + ")";
  }
  // An empty text means a family with neither alpha nor key, for which flagsCall() writes the call
  // that clears the alpha flag.
  return text.empty() ? "with no flags set (SDL_SetAlpha(s, 0, 255) where it has an alpha channel)"
                      : "flagged " + text;
}

// What a correct library gives, and why, as the program and its comment
// say it.
std::string promiseOf(ReproducerCheck check, const CaseFacts& f) {
  // Each text is used twice, as an item of the opening comment and, printed by check(), after
  // "unlike this: ". For that reason they start in lower case and have no full stop.
  switch (check) {
    case ReproducerCheck::TwinCellsAlike:
      return "SDL_gfx draws the RGBA and the ABGR cell alike: a channel order says only where a "
             "pixel's channels lie";
    case ReproducerCheck::TwinsAlike:
      return "the two cells blit alike, for the same reason";
    case ReproducerCheck::LikeRgba:
      return "the composite is that of the same disc drawn in the RGBA order: a channel order "
             "says only where a pixel's channels lie";
    case ReproducerCheck::DestinationAlphaKept:
      return "the destination's alpha is as it was before the blit: SDL_video.h's table of blit "
             "semantics says an RGBA->RGBA blit with SDL_SRCALPHA leaves it untouched";
    case ReproducerCheck::LikeReferenceSource:
      return fmt::format(
          "the composite is that of the same blit from an {} source: SDL_video.h's table of blit "
          "semantics blends every source format alike (a source of fewer bits a channel may "
          "differ by its rounding alone)",
          sourceRow(referenceSourceOf(f.family->family)).name);
    case ReproducerCheck::LikePlainTwin:
      return "the composite is that of the same blit without SDL_RLEACCEL, which only makes a "
             "blit faster";
    case ReproducerCheck::KeyedPixelsKept:
      return "the pixels of the key leave the destination as it was (SDL_SRCCOLORKEY)";
    // The words for what alphaPromiseOf() writes as C, so the two must agree. For a keyed source
    // without alpha this gives "where the key leaves it, as it was; elsewhere opaque", and the C
    // there is keyed(s, held, x, y) ? before[3] : 255.
    case ReproducerCheck::AlphaAsPromised: {
      const std::string keyed = f.keyed ? "where the key leaves it, as it was; " : "";
      if (f.sourceAlpha && f.perPixel) {
        return "the destination's alpha is as it was before the blit: SDL_video.h's table of "
               "blit semantics says an RGBA->RGBA blit with SDL_SRCALPHA leaves it untouched";
      }
      return "the destination's alpha is what SDL_video.h's table of blit semantics promises: " +
             keyed +
             (f.sourceAlpha ? "elsewhere the source's, copied with the pixel" : "elsewhere opaque");
    }
    case ReproducerCheck::LikeStoredRun:
      return "the checksums are those of the other run, which made the same calls";
  }
  return "";
}

std::string foundText(const ReproducerFinding& finding) {
  // For a stored run, found is a flag of 0 or 1 and not a count of pixels, so it is told without a
  // number.
  if (finding.check == ReproducerCheck::LikeStoredRun) {
    return finding.found != 0 ? "the checksums differed" : "the checksums were equal";
  }
  return finding.found == 0 ? "it held" : fmt::format("{} pixels unlike it", finding.found);
}

bool has(const std::vector<ReproducerCheck>& made, ReproducerCheck check) {
  return std::find(made.begin(), made.end(), check) != made.end();
}
// What the program calls a check, as the run's JSON names what it found.
std::string_view tagOf(ReproducerCheck check) {
  switch (check) {
    case ReproducerCheck::TwinCellsAlike:
      return fields::kCellSurfaces.name;
    case ReproducerCheck::TwinsAlike:
      return fields::kComposites.name;
    case ReproducerCheck::LikeRgba:
      return fields::kVersusRgba.name;
    case ReproducerCheck::DestinationAlphaKept:
      return fields::kDestinationAlpha.name;
    case ReproducerCheck::LikeReferenceSource:
      return fields::kUnlikeReference.name;
    case ReproducerCheck::LikePlainTwin:
      return fields::kUnlikePlainTwin.name;
    case ReproducerCheck::KeyedPixelsKept:
      return fields::kKeyedChanged.name;
    case ReproducerCheck::AlphaAsPromised:
      return fields::kAlphaUnlikePromise.name;
    case ReproducerCheck::LikeStoredRun:
      return fields::kChecksums.name;
  }
  return "";
}

// The program's parts that every case shares.
constexpr std::string_view kPixelHelpers = R"(
/* A pixel's value as SDL stores it. */
static Uint32 value_at(SDL_Surface *s, int x, int y) {
  Uint8 *p = (Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
  switch (s->format->BytesPerPixel) {
  case 1: return *p;
  case 2: return *(Uint16 *)p;
  case 3: return SDL_BYTEORDER == SDL_BIG_ENDIAN ? p[0] << 16 | p[1] << 8 | p[2]
                                                 : p[2] << 16 | p[1] << 8 | p[0];
  default: return *(Uint32 *)p;
  }
}

static void read_back(SDL_Surface *s, int x, int y, Uint8 c[4]) {
  SDL_GetRGBA(value_at(s, x, y), s->format, &c[0], &c[1], &c[2], &c[3]);
}

/* zlib's CRC-32 of the w x h corner: each pixel's value masked to its
 * channels, most significant byte first, or read back as r, g, b, a. */
static Uint32 checksum(SDL_Surface *s, int w, int h, int as_read) {
  SDL_PixelFormat *f = s->format;
  Uint32 bits = f->palette ? 0xff : f->Rmask | f->Gmask | f->Bmask | f->Amask, crc = ~0u;
  Uint8 c[4];
  int x, y, i, k, n;
  SDL_LockSurface(s);
  for (y = 0; y < h; y++)
    for (x = 0; x < w; x++) {
      Uint32 v = value_at(s, x, y) & bits;
      for (n = f->BytesPerPixel, i = 0; i < n; i++) c[i] = v >> 8 * (n - 1 - i);
      if (as_read) read_back(s, x, y, c), n = 4;
      for (i = 0; i < n; i++)
        for (crc ^= c[i], k = 0; k < 8; k++) crc = crc >> 1 ^ (0xedb88320u & -(crc & 1));
    }
  SDL_UnlockSurface(s);
  return ~crc;
}

static void show(const char *what, SDL_Surface *s) {
  Uint8 c[4];
  int i;
  printf("%s:", what);
  for (i = 0; i < POINTS; i++) {
    read_back(s, points[i].x, points[i].y, c);
    printf(" %s (%d, %d) %d,%d,%d,%d%s", points[i].name, points[i].x, points[i].y, c[0], c[1],
           c[2], c[3], i + 1 < POINTS ? ";" : "\n");
  }
}
)";

// Pixels are compared as read back and not as stored, because the two surfaces may have different
// masks: a twin pair's RGBA and ABGR cells hold the same colour as different values. Alpha is one
// of the four bytes compared.
constexpr std::string_view kDiffering = R"(
/* The pixels of the w x h corner that read back otherwise on p and q. */
static long differing(SDL_Surface *p, SDL_Surface *q, int w, int h) {
  Uint8 a[4], b[4];
  long n = 0;
  int x, y;
  for (y = 0; y < h; y++)
    for (x = 0; x < w; x++) {
      read_back(p, x, y, a);
      read_back(q, x, y, b);
      n += memcmp(a, b, 4) != 0;
    }
  return n;
}
)";

// The marks are filled by programFunctions(), both with nothing where no check is made against
// SDL's promises. check() returns 1 whatever the number of pixels, so that main adds up checks
// that failed. The text put in at FIRST sets first.n back to 0, so that the next check keeps a
// first pixel of its own.
constexpr std::string_view kCheckHelpers = R"(
/* A check's outcome, and what the reference gives@OR_FIRST@: 1 where it
 * finds the fault. */
static int check(const char *name, long n, const char *promise, SDL_Surface *reference) {
  printf("%s [%s] %ld pixels unlike this: %s\n", n ? "FAULT" : "ok", name, n, promise);
  if (reference) show("  which gives", reference);
@FIRST@  return n != 0;
}
)";

// The rest of check() where a check can find pixels unlike what SDL
// promises.
constexpr std::string_view kShowFirst =
    R"(  if (!reference && n)
    printf("  the first at (%d, %d) reads %d,%d,%d,%d where %d,%d,%d,%d should be\n", first.x,
           first.y, first.got[0], first.got[1], first.got[2], first.got[3], first.want[0],
           first.want[1], first.want[2], first.want[3]);
  first.n = 0;
)";

std::string destinationFunction(const Reproduction& r, const CaseFacts& f) {
  const DestinationRow& row = kDestinations.at(r.destination.row);
  std::string body;
  if (row.source == DestinationSource::Screen) {
    // The format is read from the video surface when the program runs, so destination() gives the
    // right one just while the destination's own screen mode is set. main makes its destinations
    // before it changes the mode for that reason.
    body = filled(R"(  SDL_PixelFormat *f = SDL_GetVideoSurface()->format;
  SDL_Surface *d = SDL_CreateRGBSurface(SDL_SWSURFACE, @WIDTH@, @HEIGHT@, f->BitsPerPixel, f->Rmask,
                                        f->Gmask, f->Bmask, f->Amask);
  int y;
)");
    // The screen's palette: an entry for each value of its pixels.
    if (row.paletted) {
      // An 8-bit screen gives 1 << 8, that is 256 entries. The palette is copied before the fill,
      // because SDL_MapRGB() looks for the colour among the entries that the surface has by then.
      body += fmt::format("  SDL_SetPalette(d, SDL_LOGPAL, f->palette->colors, 0, {});\n",
                          1 << row.bitsPerPixel);
    }
    // The fill asks for black by its colour, since pixel value 0 of a paletted surface is whatever
    // its entry 0 holds.
    body += "  SDL_FillRect(d, NULL, SDL_MapRGB(d->format, 0, 0, 0));\n";
  } else {
    // An off-screen destination takes its depth and masks from the run and does not depend on the
    // screen. It is not filled, because SDL clears the pixels of a new surface: with an alpha
    // channel they start at alpha 0, where a fill with SDL_MapRGB() would make them opaque.
    body =
        filled(R"(  SDL_Surface *d = SDL_CreateRGBSurface(SDL_SWSURFACE, @WIDTH@, @HEIGHT@, @BPP@,
                                        @MASKS@);
  int y;
)",
               {{"BPP", std::to_string(r.destination.bitsPerPixel)},
                {"MASKS", masksText(r.destination.masks)}});
  }
  // boxRGBA() draws both of its end rows, so a box from y to y + kStripeHeight covers one row more
  // than kStripeHeight: with a height of 3, rows 0 to 3 are four. The comment in the program
  // counts them so. STRIPES has its geometry filled in before it becomes a value, as values are
  // put in after the geometry's marks are dealt with.
  return "\n" +
         commentBlock({fmt::format("The destination: {}, the stripes {} rows high every {} rows.",
                                   destinationPhrase(r, f), kStripeHeight + 1, kStripeSpacing)}) +
         filled(R"(static SDL_Surface *destination(void) {
@BODY@@STRIPES@  return d;
}
)",
                {{"BODY", body},
                 {"STRIPES", filled("  for (y = 0; y < @HEIGHT@; y += @STRIPE_SPACING@) "
                                    "boxRGBA(d, 0, y, @WIDTH@, y + @STRIPE_HEIGHT@, @STRIPE_RGB@, "
                                    "255);\n")}});
}

std::string cellFunction(const CaseFacts& f) {
  // The masks are parameters so that one function draws the case's own order and the RGBA order it
  // is compared with; the depth is fixed, and so has to suit both. The ellipse is centred on the
  // corner (0, 0), and SDL_gfx clips away what lies outside the surface, which leaves a quarter
  // disc.
  return filled(R"(
/* A cell as blendgrid's window draws one: a quarter disc of @COLOUR@ at alpha
 * @ALPHA@ on transparent black, in a @CELL@ x @CELL@ surface of the order given. */
static SDL_Surface *cell(Uint32 r, Uint32 g, Uint32 b, Uint32 a) {
  SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, @CELL@, @CELL@, @DEPTH@, r, g, b, a);
  filledEllipseRGBA(s, 0, 0, @RADIUS@, @RADIUS@, @RGB@, @ALPHA@);
  return s;
}
)",
                {{"COLOUR", f.colour->name},
                 {"ALPHA", std::to_string(f.alpha)},
                 {"DEPTH", std::to_string(f.source->bitsPerPixel)},
                 {"RGB", rgbText(*f.colour)}});
}

// A count as a comment says it.
std::string countText(std::size_t n) {
  constexpr std::array<const char*, 10> kWords{"no",   "one", "two",   "three", "four",
                                               "five", "six", "seven", "eight", "nine"};
  // The words reach up to nine: 8 gives "eight" and 12 gives "12".
  return n < kWords.size() ? kWords[n] : std::to_string(n);
}

// A paletted source's palette, declared up to its last entry that is not
// zero: C makes the rest zero, which is black. Three entries a line, in
// columns 18 wide.
std::string paletteDeclaration() {
  // The loop below takes zero entries off the end and stops at one entry, since an empty
  // initialiser list is not valid in C before C23. If the last entry that is not zero is at index
  // 9, used ends at 10.
  std::size_t used = kSourcePalette.size();
  const auto zero = [](const SDL_Color& c) {
    return c.r == 0 && c.g == 0 && c.b == 0 && c.unused == 0;
  };
  while (used > 1 && zero(kSourcePalette[used - 1])) --used;
  // The length of this text is also the indent of the lines that follow, which puts their entries
  // under the first one.
  const std::string start =
      fmt::format("  static SDL_Color palette[{}] = {{", kSourcePalette.size());
  std::string out =
      fmt::format("  /* black, the key and the {} colours */\n", countText(kColours.size())) +
      start;
  for (std::size_t i = 0; i < used; ++i) {
    const SDL_Color& c = kSourcePalette[i];
    const std::string entry = fmt::format("{{{}, {}, {}, {}}}", c.r, c.g, c.b, c.unused);
    if (i + 1 == used) {
      // The last entry closes the list in whichever column it falls, so this test has to come
      // before the one for the end of a line.
      out += entry + "};\n";
    } else if (i % 3 == 2) {
      // Indices 2, 5, 8 and so on end a line, which makes three entries on each full one.
      out += entry + ",\n" + std::string(start.size(), ' ');
    } else {
      out += entry + "," + std::string(std::max<std::size_t>(1, 17 - entry.size()), ' ');
    }
  }
  return out;
}

// A blit family's source, flags and conversion.
std::string familyFunctions(const CaseFacts& f, bool palette) {
  std::string out;
  if (f.perPixel) {
    out += cellFunction(f);
  } else {
    // The palette is set before the fill and the disc, because both find their colours in it.
    // @CORNER@ puts the number into the comment, while the plain CORNER in the code is the
    // program's own enum. The disc is drawn at alpha 255: the alpha of a per-surface family is set
    // later, by flagged().
    out += filled(
        R"(
/* A sprite: @KEY_NAME@, the key, with an opaque quarter disc of @COLOUR@ drawn by
 * SDL_gfx, in a @CORNER@ x @CORNER@ surface of the format given. */
static SDL_Surface *source(int bpp, Uint32 r, Uint32 g, Uint32 b, Uint32 a) {
@PALETTE@  SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, CORNER, CORNER, bpp, r, g, b, a);
@SETCOLOURS@  SDL_FillRect(s, NULL, SDL_MapRGB(s->format, @KEY_RGB@));
  filledEllipseRGBA(s, 0, 0, @RADIUS@, @RADIUS@, @RGB@, 255);
  return s;
}
)",
        {{"COLOUR", f.colour->name},
         {"RGB", rgbText(*f.colour)},
         {"PALETTE", palette ? paletteDeclaration() : ""},
         // The reference source, which the same function makes, has none.
         {"SETCOLOURS", palette
                            ? fmt::format("  if (bpp == {}) SDL_SetColors(s, palette, 0, {});\n",
                                          f.source->bitsPerPixel, kSourcePalette.size())
                            : ""}});
  }
  // The comment names the family without RLE, because flagged() also serves the plain twin, which
  // passes 0 for rle. A family without RLE gets no such parameter, and prepared() in
  // mainMeasures() leaves the argument out to match.
  out += filled(R"(
/* The @FAMILY@ family's flags, as a program sets them on a sprite@WITH_RLE@. */
static SDL_Surface *flagged(SDL_Surface *s@RLE_PARAMETER@) {
@FLAGS@  return s;
}
)",
                {{"FAMILY", familyRow(f.family->withoutRle).name},
                 {"WITH_RLE", f.family->rle ? ", with\n * SDL_RLEACCEL where rle asks" : ""},
                 {"RLE_PARAMETER", f.family->rle ? ", Uint32 rle" : ""},
                 {"FLAGS", flagsCall(*f.family, f.alpha, f.family->rle ? "rle" : "0")}});
  // converted() chooses by the mask of the surface it is handed, so a reference source of another
  // format than the case's gets the conversion that suits it. It may return NULL, which
  // composite() takes as a refusal.
  if (f.displayFormat) {
    out += R"(
/* Converted for the screen, as a program converts what it loads; NULL
 * where SDL refuses. */
static SDL_Surface *converted(SDL_Surface *s) {
  return s->format->Amask ? SDL_DisplayFormatAlpha(s) : SDL_DisplayFormat(s);
}
)";
  }
  return out;
}

std::string compositeFunction(const Reproduction& r) {
  // A blit that the sweep or the twin report makes cannot be refused: the
  // run stops there.
  constexpr std::string_view kStop = R"(  if (SDL_BlitSurface(s, @FROM@, d, &at) != 0) {
    printf("SDL refused the blit: %s\n", SDL_GetError());
    exit(2);
  }
}
)";
  if (r.kind == RunKind::TwinPairs) {
    // The whole cell is blitted, so the source rectangle is NULL, and the position is a parameter
    // as it is the pair's place in the window. Both twins go to the same place, or their
    // composites could not be compared.
    return filled(std::string(R"(
/* The cell blitted whole onto d with its corner at (x, y), as the window
 * blits it. */
static void composite(SDL_Surface *s, SDL_Surface *d, Sint16 x, Sint16 y) {
  SDL_Rect at = {0, 0, 0, 0};
  at.x = x, at.y = y;
)") + std::string(kStop),
                  {{"FROM", "NULL"}});
  }
  if (r.kind == RunKind::Sweep) {
    return filled(std::string(R"(
/* The cell's @CORNER@ x @CORNER@ corner, which the disc lies in, blitted onto d at
 * (0, 0). */
static void composite(SDL_Surface *s, SDL_Surface *d) {
  SDL_Rect corner = {0, 0, CORNER, CORNER}, at = {0, 0, 0, 0};
)") + std::string(kStop),
                  {{"FROM", "&corner"}});
  }
  // A refused blit is a finding for a family, so the status is returned and the program goes on,
  // and a source that could not be converted counts as refused. The pixels are kept before the
  // blit because SDL encodes a surface with SDL_RLEACCEL when it is first blitted. With held NULL
  // the copying loop does not run at all.
  return filled(R"(
/* The source's @CORNER@ x @CORNER@ corner, which the disc lies in, blitted onto d at
 * (0, 0): SDL's status. held, if given, keeps the source's pixels as they
 * were before the blit. */
static int composite(SDL_Surface *s, SDL_Surface *d, Uint32 held[CORNER][CORNER]) {
  SDL_Rect corner = {0, 0, CORNER, CORNER}, at = {0, 0, 0, 0};
  int x, y;
  if (s == NULL) return -1; /* SDL refused to convert it */
  SDL_LockSurface(s);
  for (y = 0; held && y < CORNER; y++)
    for (x = 0; x < CORNER; x++) held[y][x] = value_at(s, x, y);
  SDL_UnlockSurface(s);
  return SDL_BlitSurface(s, &corner, d, &at);
}
)");
}

// Where a check finds pixels unlike what SDL promises, rather than unlike
// another composite, it keeps the first of them to show.
constexpr std::string_view kFirstUnlike = R"(
/* The first pixel that a check finds unlike what it should be. */
static struct { long n; int x, y; Uint8 got[4], want[4]; } first;
static long unlike(int x, int y, const Uint8 got[4], const Uint8 want[4]) {
  if (first.n++ == 0) {
    first.x = x, first.y = y;
    memcpy(first.got, got, 4), memcpy(first.want, want, 4);
  }
  return 1;
}
)";

std::string keyedFunctions(bool keyedCheck) {
  // keyed() compares the pixel kept before the blit with the surface's own key and leaves the
  // alpha bits out. It gives 0 on a surface without the key flag.
  std::string out = R"(
/* Whether the source held the key at (x, y): its colour, alpha aside. */
static int keyed(SDL_Surface *s, Uint32 held[CORNER][CORNER], int x, int y) {
  return (s->flags & SDL_SRCCOLORKEY) &&
         ((held[y][x] ^ s->format->colorkey) & ~s->format->Amask) == 0;
}
)";
  // The alpha check may need keyed() without the key's own check; keyed_changed() would then be a
  // static function that nothing calls, which compilers warn of.
  if (!keyedCheck) return out;
  // A keyed pixel is judged by its stored value against the untouched backdrop, and read back just
  // to be shown. unlike() returns 1, so it both counts the pixel and keeps the first one.
  return out + R"(
/* The keyed pixels whose place on got no longer holds the backdrop. */
static long keyed_changed(SDL_Surface *got, SDL_Surface *backdrop, SDL_Surface *s,
                          Uint32 held[CORNER][CORNER]) {
  Uint8 now[4], was[4];
  long n = 0;
  int x, y;
  for (y = 0; y < CORNER; y++)
    for (x = 0; x < CORNER; x++)
      if (keyed(s, held, x, y) && value_at(got, x, y) != value_at(backdrop, x, y)) {
        read_back(got, x, y, now);
        read_back(backdrop, x, y, was);
        n += unlike(x, y, now, was);
      }
  return n;
}
)";
}

// What alpha_unlike() holds each pixel's alpha to, as SDL_video.h's table
// of blit semantics promises it.
struct AlphaPromise {
  // An expression that alphaFunction() puts in as it stands, so it can use just the names in reach
  // there: before, source, and for the key s and held.
  std::string promised;  // in C: the backdrop's before[3], the source's source[3] or 255
  // Whether it reads the source's pixels as they were before the blit, s
  // and held, for the key or for the source's alpha: alpha_unlike() takes
  // them where it reads them alone, so that no parameter goes unused.
  bool readsSource;
};

AlphaPromise alphaPromiseOf(const Reproduction& r, const CaseFacts& f) {
  const bool family = r.kind == RunKind::Families;
  // Without per-pixel alpha the blit copies the source's alpha with the pixel. Sweep cases are
  // per-pixel and so never take this way.
  const bool fromSource = family && f.sourceAlpha && !f.perPixel;
  const bool keyed = family && f.keyed;
  // A sweep case gives before[3], and so does a per-pixel family from a source with alpha; a
  // family's source without alpha gives 255, and other families from a source with alpha give
  // source[3].
  std::string promised = fromSource ? "source[3]" : family && !f.sourceAlpha ? "255" : "before[3]";
  // The key comes before the rest, as a keyed pixel is not blitted at all and its place keeps the
  // backdrop's alpha.
  if (keyed) promised = "keyed(s, held, x, y) ? before[3] : " + promised;
  return AlphaPromise{promised, fromSource || keyed};
}

// The pixels whose alpha is not what the table promises.
std::string alphaFunction(const AlphaPromise& alpha) {
  // The word is searched for in the expression itself, so that the source array is declared and
  // read exactly where the expression names it; a keyed promise of 255 takes s and held but needs
  // no such array.
  const bool fromSource = alpha.promised.find("source") != std::string::npos;
  // The colour of the result is copied over the backdrop's before the two are compared and shown.
  // The first pixel printed then differs from what it should be in its alpha alone, and a colour
  // that the blit rightly changed is not taken for a fault.
  return filled(
      R"(
/* The pixels of the corner whose alpha is not what SDL promises. */
static long alpha_unlike(SDL_Surface *got, SDL_Surface *backdrop@PARAMETERS@) {
  Uint8 before[4], after[4]@SOURCE@;
  long n = 0;
  int x, y;
  for (y = 0; y < CORNER; y++)
    for (x = 0; x < CORNER; x++) {
      read_back(backdrop, x, y, before);
      read_back(got, x, y, after);
@READ_SOURCE@      before[0] = after[0], before[1] = after[1], before[2] = after[2];
      before[3] = @PROMISED@;
      if (after[3] != before[3]) n += unlike(x, y, after, before);
    }
  return n;
}
)",
      {{"PARAMETERS", alpha.readsSource ? ",\n                         SDL_Surface *s, "
                                          "Uint32 held[CORNER][CORNER]"
                                        : ""},
       {"SOURCE", fromSource ? ", source[4]" : ""},
       {"READ_SOURCE", fromSource ? "      SDL_GetRGBA(held[y][x], s->format, &source[0], "
                                    "&source[1], &source[2], &source[3]);\n"
                                  : ""},
       {"PROMISED", alpha.promised}});
}

// A C string's literal, for the program's own words; with an indent, a
// long one in pieces of a line each, which C joins, the pieces after the
// first indented by it.
std::string quoted(const std::string& text, std::size_t indent = 0) {
  // Without an indent the text stays one literal, however long, and an empty text gives an empty
  // literal.
  if (indent == 0) return "\"" + cStringLiteral(text) + "\"";
  // Each piece keeps the space that ends it.
  const std::string lines = wrapped(text, 72 - indent, 0);
  std::string out;
  // The wrapping is done by now and the escaping comes after it, so no break can fall inside an
  // escape; a line with escapes may come out longer than the width. An indent of 18 leaves 54
  // columns for the text.
  std::size_t start = 0;
  while (start < lines.size()) {
    // Where no newline is left, find() gives npos and the minimum makes it the end of the text.
    const std::size_t end = std::min(lines.find('\n', start), lines.size());
    const bool last = end == lines.size();
    // wrapped() breaks a line at a space and drops it, so each piece but the last gets it back; C
    // joins the pieces without anything between them.
    out += "\"" + cStringLiteral(lines.substr(start, end - start) + (last ? "" : " ")) + "\"";
    if (!last) out += "\n" + std::string(indent, ' ');
    // Past the newline, or after the last piece one past the end of the text, which ends the loop.
    start = end + 1;
  }
  return out;
}

std::string checkCall(ReproducerCheck check, const CaseFacts& f, const std::string& count,
                      const std::string& reference) {
  // The indent of 18 is the width of "  faults += check(", so the arguments stand under the first
  // one. The count and the reference are C expressions put in as they are, and the promise becomes
  // a literal.
  return "  faults += check(\"" + std::string(tagOf(check)) + "\", " + count +
         ",\n                  " + quoted(promiseOf(check, f), 18) + ",\n                  " +
         reference + ");\n";
}

// A stored run's values at the points, as the digest holds them: r, g and
// b, and a for a blit family's.
std::string storedValuesText(const Reproduction& r, std::size_t points) {
  std::string text;
  const bool withAlpha = r.kind == RunKind::Families;
  for (std::size_t i = 0; i < points; ++i) {
    // Slot 0 is the twin that the program shows, as reproductionOf() moved it there. r.other has
    // to be set: this is called for comparisons alone.
    const Rgba& v = r.other->digest.values[i][0];
    const SamplePoint& p = r.kind == RunKind::Families ? kFamilyPoints[i] : kSamplePoints[i];
    int x = p.dx;
    int y = p.dy;
    // A pair's points are given from its cell's corner, while the program prints places on the
    // whole composite: a corner at (100, 50) and a point at (4, 6) give (104, 56).
    // programFunctions() adds the same corner to its points, so the two lines can be compared.
    if (r.kind == RunKind::TwinPairs) {
      x += twinCellOf(r.pair).x;
      y += twinCellOf(r.pair).y;
    }
    // Alpha is printed for the blit families alone, as the digest of the other kinds does not hold
    // it.
    text += fmt::format("{}{} ({}, {}) {},{},{}{}", i == 0 ? "" : "; ", p.backdropName, x, y, v.r,
                        v.g, v.b, withAlpha ? fmt::format(",{}", v.a) : "");
  }
  return text;
}

std::string caseLine(const Reproduction& r) {
  if (r.kind == RunKind::TwinPairs) return fmt::format("twin pair {}", r.pair + 1);
  // The part before the first colon names the case, as in "RGB888 screen, per-pixel, ARGB, red,
  // alpha 185"; what follows it is what the run found, which this program has to find for itself.
  return reproducerSummary(r).substr(0, reproducerSummary(r).find(':'));
}

}  // namespace

std::string cStringLiteral(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // char may be signed, and a byte of 0x80 or more would then be negative and come out wrong in
    // the comparison and the octal escape below.
    const auto byte = static_cast<unsigned char>(c);
    // A percent sign is left as it is, so these literals may be passed to printf as arguments for
    // %s but not as its format.
    if (c == '"' || c == '\\' || c == '?') {
      // A question mark too: two of them and a third character would be a
      // trigraph.
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      // Three octal digits are the most that C reads in an escape, so a digit after it stays
      // apart: a newline followed by 1 becomes \0121, read as \012 and then 1. A hexadecimal
      // escape would go on into the digit.
      out += fmt::format("\\{:03o}", byte);
    }
  }
  return out;
}

std::string cCommentText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes outside printable ASCII become question marks, newlines and tabs among them, one for
    // each byte and not for each character.
    char shown = byte >= 0x20 && byte < 0x7f ? text[i] : '?';
    // A line is wrapped at a space, and a paragraph ends a line: a
    // backslash there would join the next line to it.
    if (shown == '\\' && (i + 1 == text.size() || text[i + 1] == ' ')) shown = '?';
    // Neither the end of the comment nor the start of another one, nor
    // two question marks together, which begin a trigraph.
    const char last = out.empty() ? ' ' : out.back();
    if ((shown == '/' && last == '*') || (shown == '*' && last == '/') ||
        (shown == '?' && last == '?')) {
      out += ' ';
    }
    out += shown;
  }
  return out;
}
namespace {

// What a program holds, decided once from its case.
struct ProgramPlan {
  // The writers below read these fields instead of asking the case again; a condition that one of
  // them worked out for itself could leave a function without its call, or a call without its
  // function.
  CaseFacts facts;
  // Empty for a comparison, whose sums are compared in main without check().
  std::vector<ReproducerCheck> made;  // the checks it makes
  bool twin, family, comparison;
  bool keyedCheck, alphaCheck;  // against what SDL promises
  bool likeRgba, likeReference, likePlain;
  // Filled in for every case, but it has a meaning just where alphaCheck is set.
  AlphaPromise alpha;  // of the alpha check, if it makes one
  // The backdrop is a second destination that nothing is blitted onto, and held the source's
  // pixels from before the blit.
  bool needsBackdrop, needsHeld;
  int firstDepth;     // the mode set first: the destination's screen's
  int measuredDepth;  // the mode blitted in, as the run blits
  std::size_t points;

  bool makes(ReproducerCheck check) const { return has(made, check); }
};

ProgramPlan planOf(const Reproduction& r) {
  ProgramPlan p{};
  p.facts = factsOf(r);
  p.twin = r.kind == RunKind::TwinPairs;
  p.family = r.kind == RunKind::Families;
  p.comparison = r.other.has_value();
  // Against another run the checksums are the one check.
  if (!p.comparison) p.made = r.checksMade();
  // makes() looks in made, which has to be filled by now. For a comparison it is empty, and so
  // this flag and those after it come out false.
  p.keyedCheck = p.makes(ReproducerCheck::KeyedPixelsKept);
  p.alphaCheck =
      p.makes(ReproducerCheck::AlphaAsPromised) || p.makes(ReproducerCheck::DestinationAlphaKept);
  p.likeRgba = p.makes(ReproducerCheck::LikeRgba);
  p.likeReference = p.makes(ReproducerCheck::LikeReferenceSource);
  p.likePlain = p.makes(ReproducerCheck::LikePlainTwin);
  p.alpha = alphaPromiseOf(r, p.facts);
  // Both checks ask what the destination was before the blit, which the composite itself no longer
  // shows.
  p.needsBackdrop = p.keyedCheck || p.alphaCheck;
  // The alpha check needs the kept pixels just where its promise depends on the key or on the
  // source's alpha; for an untouched alpha the backdrop is enough.
  p.needsHeld = p.keyedCheck || (p.alphaCheck && p.alpha.readsSource);
  const DestinationRow& row = kDestinations.at(r.destination.row);
  // A destination of a screen's format needs that screen's mode while it is made; an off-screen
  // one brings its own masks, so the usual depth will do.
  p.firstDepth = row.source == DestinationSource::Screen ? row.bitsPerPixel : kScreenDepth;
  // SDL_DisplayFormat() converts to the mode in force, so a converted case stays in its
  // destination's. On a 16-bit screen that makes both depths 16 and no second mode is set; the
  // same case as made goes over to kScreenDepth.
  p.measuredDepth = p.facts.displayFormat ? row.bitsPerPixel : kScreenDepth;
  p.points = p.family ? kFamilyPoints.size() : kSamplePoints.size();
  return p;
}

// The first comment: the case, what was found, how to build and run it.
std::string programComment(const Reproduction& r, const ProgramPlan& p) {
  const CaseFacts& f = p.facts;
  const DestinationRow& row = kDestinations.at(r.destination.row);
  std::vector<std::string> comment;
  if (p.twin) {
    const Cell& rgba = twinCellOf(r.pair);
    const Cell& abgr = kCells[kTwinPairs[r.pair].abgr];
    // The ABGR cell's own place in the window is told for whoever looks for it there, though both
    // twins are blitted at the RGBA cell's place.
    comment.push_back(fmt::format(
        "Twin pair {} of blendgrid's window: a quarter disc of {} at alpha {}, drawn by SDL_gfx "
        "into a {} x {} surface of the RGBA order and into one of the ABGR order (its cell at "
        "({}, {}) in the window), each blitted whole, with per-pixel alpha, at ({}, {}) onto {}.",
        r.pair + 1, f.colour->name, f.alpha, kCellSurfaceSize, kCellSurfaceSize, abgr.x, abgr.y,
        rgba.x, rgba.y, destinationPhrase(r, f)));
  } else {
    comment.push_back(fmt::format(
        "One case of blendgrid's sweep: {}, {}{}, and blitted, its {} x {} corner, onto {}.",
        discPhrase(f), flagsPhrase(*f.family, f.alpha),
        f.displayFormat
            ? fmt::format(", then converted by {} for the {}-bit screen",
                          f.sourceAlpha ? "SDL_DisplayFormatAlpha" : "SDL_DisplayFormat",
                          row.bitsPerPixel)
            : "",
        kDiscCorner, kDiscCorner, destinationPhrase(r, f)));
  }
  // A comparison lists no promises, as neither run is known to be the correct one; it says which
  // run gave which result.
  if (p.comparison) {
    comment.push_back(fmt::format(
        "blendgrid-report found that on {} this case gives other pixels than on {}. The program "
        "compares its checksums with those of that run: it shows the difference where it runs "
        "on the first, and on the second it should find them equal.",
        r.madeOn, r.other->run));
  } else {
    comment.push_back("What a correct SDL gives, and what blendgrid-report found on " + r.madeOn +
                      ":");
    // A refusal is no ReproducerCheck and would not come up in the loop below, so it is told here
    // as an item of its own.
    if (r.refused) comment.push_back("- the blit is done: SDL refused it");
    for (const ReproducerFinding& finding : r.findings) {
      // A check that held beside one that failed is not in the program, and naming it here would
      // promise output that never comes.
      if (!p.makes(finding.check)) continue;
      comment.push_back("- " + promiseOf(finding.check, f) + ". Found: " + foundText(finding) +
                        ".");
    }
  }
  const Checksums& found = r.checksums;
  // A family's case has two sums, as its digest holds none of the pixels read back; the field
  // named cell holds its source's. The names and their order are those that main prints, so the
  // lines can be compared by eye.
  comment.push_back("Its checksums there: " +
                    (p.family
                         ? fmt::format("source {:08x}, stored {:08x}", found.cell, found.stored)
                         : fmt::format("cell {:08x}, stored {:08x}, read back {:08x}", found.cell,
                                       found.stored, found.readBack)) +
                    "; on the same library, the program prints the same.");
  comment.push_back(fmt::format("Build: {}", kBuild));
  comment.push_back(
      "It prints what the SDL it runs on gives, and exits 1 where the fault shows, 0 where it "
      "does not. Written by blendgrid-report. SPDX-License-Identifier: Zlib");
  return commentBlock(comment);
}

// The includes, the points, and the functions that main calls.
std::string programFunctions(const Reproduction& r, const ProgramPlan& p) {
  const CaseFacts& f = p.facts;
  std::string out = filled(R"(#include <SDL.h>
#include <SDL_gfxPrimitives.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { CORNER = @CORNER@ }; /* the quarter disc of radius @RADIUS@ lies in this corner */
)");
  // An enum, because C wants a constant expression for the size of an array at file scope, which a
  // const int is not. The doubled braces are how fmt writes a single one.
  out += fmt::format("enum {{ POINTS = {} }};\n", p.points);
  out += "static const struct { const char *name; int x, y; } points[POINTS] = {\n";
  for (std::size_t i = 0; i < p.points; ++i) {
    const SamplePoint& point = p.family ? kFamilyPoints[i] : kSamplePoints[i];
    // A pair's points move with its cell's corner, since its composite is the whole window; other
    // cases are blitted to (0, 0) and use the points as they are.
    const int x = point.dx + (p.twin ? twinCellOf(r.pair).x : 0);
    const int y = point.dy + (p.twin ? twinCellOf(r.pair).y : 0);
    out += fmt::format("    {{\"{}\", {}, {}}}{}\n", point.backdropName, x, y,
                       i + 1 < p.points ? "," : "};");
  }
  out += kPixelHelpers;
  const bool promises = p.keyedCheck || p.alphaCheck;
  // This comes before check(), whose text reads first when promises is set, and before the
  // functions that call unlike(): C needs each declared above its use.
  if (promises) out += kFirstUnlike;
  if (p.likeRgba || p.likeReference || p.likePlain || p.makes(ReproducerCheck::TwinsAlike) ||
      p.makes(ReproducerCheck::TwinCellsAlike)) {
    // Written just where a check compares two surfaces, so that no static function is left unused.
    out += kDiffering;
  }
  if (!p.made.empty()) {
    out +=
        filled(std::string(kCheckHelpers),
               {{"OR_FIRST", promises ? ",\n * or the first pixel unlike what SDL promises" : ""},
                {"FIRST", promises ? std::string(kShowFirst) : ""}});
  }
  out += destinationFunction(r, f);
  // The reference sources have no palette.
  out += p.family ? familyFunctions(f, r.key.source == SourceFormat::INDEX8) : cellFunction(f);
  out += compositeFunction(r);
  // keyed() is needed for its own check and for an alpha promise that names the key, the same
  // condition as in alphaPromiseOf(). It has to stand above alpha_unlike(), which calls it.
  if (p.family && (p.keyedCheck || (p.alphaCheck && f.keyed))) {
    out += keyedFunctions(p.keyedCheck);
  }
  if (p.alphaCheck) out += alphaFunction(p.alpha);
  return out;
}

// main up to the checksums: the surfaces made, drawn and blitted in the
// order the run makes them, what this SDL gives printed.
std::string mainMeasures(const Reproduction& r, const ProgramPlan& p) {
  const CaseFacts& f = p.facts;
  // got receives the blit under test. For a twin pair that is the ABGR twin's and rgba the RGBA
  // twin's, whichever of the two is shown.
  std::string surfaces = p.twin ? "*got, *rgba, *rgba_cell, *abgr_cell" : "*got, *s";
  if (p.needsBackdrop) surfaces += ", *backdrop";
  if (p.likeRgba) surfaces += ", *rgba";
  if (p.likeReference) surfaces += ", *reference";
  if (p.likePlain) surfaces += ", *plain";
  std::string body;
  // static keeps the array, a value for each pixel of the corner, off the stack.
  if (p.needsHeld) body += "  static Uint32 held[CORNER][CORNER];\n";
  body += "  const SDL_version *v;\n  SDL_Surface " + surfaces + ";\n";
  body += "  Uint32 sums[3];\n  int faults = 0";
  body += p.family ? ", refused;\n\n" : ";\n\n";
  // The driver is named before SDL_Init(), which chooses it; set later it would have no effect.
  // The mode is the destination's, as destination() reads the screen's format in the lines that
  // follow.
  body += filled(R"(  putenv("SDL_VIDEODRIVER=dummy"); /* blendgrid measures without a window */
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || SDL_SetVideoMode(@WIDTH@, @HEIGHT@, @DEPTH@, 0) == NULL) {
    printf("no video: %s\n", SDL_GetError());
    return 2;
  }
  v = SDL_Linked_Version();
  printf("SDL %d.%d.%d (%s), SDL_gfx %d.%d.%d\n", v->major, v->minor, v->patch,
         v->patch >= 50 ? "SDL2-based" : "classic", SDL_GFXPRIMITIVES_MAJOR,
         SDL_GFXPRIMITIVES_MINOR, SDL_GFXPRIMITIVES_MICRO);
  printf("case: %s\n", @CASE@);
)",
                 {{"DEPTH", std::to_string(p.firstDepth)}, {"CASE", quoted(caseLine(r))}});
  // Every destination first, of the screen's format where it is a screen's.
  for (const auto& [wanted, name] :
       std::initializer_list<std::pair<bool, const char*>>{{p.needsBackdrop, "backdrop"},
                                                           {p.likeRgba || p.twin, "rgba"},
                                                           {p.likeReference, "reference"},
                                                           {p.likePlain, "plain"},
                                                           {true, "got"}}) {
    // The surfaces wanted here have to match those declared above: a name made without its
    // declaration would not compile, and one declared but not made would be used unset.
    if (wanted) body += std::string("  ") + name + " = destination();\n";
  }
  // The destinations are surfaces of their own and keep their format when the mode changes. For a
  // 16-bit destination and a case as made, the program starts in 16 bits and goes on in
  // kScreenDepth.
  if (p.firstDepth != p.measuredDepth) {
    body += fmt::format("  SDL_SetVideoMode({}, {}, {}, 0); /* as blendgrid blits */\n",
                        kScreenWidth, kScreenHeight, p.measuredDepth);
  }
  if (p.twin) {
    const Cell& cell = twinCellOf(r.pair);
    const bool abgr = r.composite == 1;
    // Both twins are drawn and blitted whichever is shown, because the checks compare one with the
    // other. The shown twin's cell and composite are the ones summed: the cell as stored, then the
    // composite as stored and as read back.
    return body + filled(R"(  rgba_cell = cell(@RGBA@);
  abgr_cell = cell(@ABGR@);
  composite(rgba_cell, rgba, @X@, @Y@);
  composite(abgr_cell, got, @X@, @Y@);
  show("the @TWIN@ twin gives", @COMPOSITE@);
  sums[0] = checksum(@TWIN_CELL@, @CELL@, @CELL@, 0);
  sums[1] = checksum(@COMPOSITE@, @WIDTH@, @HEIGHT@, 0);
  sums[2] = checksum(@COMPOSITE@, @WIDTH@, @HEIGHT@, 1);
  printf("checksums of the @TWIN@ twin, its cell and the whole composite: cell %08lx, stored "
         "%08lx, read back %08lx\n",
         (unsigned long)sums[0], (unsigned long)sums[1], (unsigned long)sums[2]);
)",
                         {{"RGBA", masksText(masksOf(ChannelOrder::RGBA))},
                          {"ABGR", masksText(masksOf(ChannelOrder::ABGR))},
                          {"X", std::to_string(cell.x)},
                          {"Y", std::to_string(cell.y)},
                          {"TWIN", abgr ? "ABGR" : "RGBA"},
                          {"TWIN_CELL", abgr ? "abgr_cell" : "rgba_cell"},
                          {"COMPOSITE", abgr ? "got" : "rgba"}});
  }
  if (!p.family) {
    // The RGBA order's composite is made first, onto its own destination, so that the difference
    // between it and got lies in the order of the source alone.
    if (p.likeRgba) {
      body += "  composite(cell(" + masksText(masksOf(ChannelOrder::RGBA)) + "), rgba);\n";
    }
    // The sum of the cell is taken over the corner that the disc lies in, the same part that is
    // blitted. The raw text begins with the bracket that closes the call to cell().
    return body + "  s = cell(" + masksText(f.source->masks) + filled(R"();
  composite(s, got);
  show("this SDL gives", got);
  sums[0] = checksum(s, CORNER, CORNER, 0);
  sums[1] = checksum(got, CORNER, CORNER, 0);
  sums[2] = checksum(got, CORNER, CORNER, 1);
  printf("checksums of the @CORNER@ x @CORNER@ corner: cell %08lx, stored %08lx, read back %08lx\n",
         (unsigned long)sums[0], (unsigned long)sums[1], (unsigned long)sums[2]);
)");
  }
  // The call that draws a source: cell() has its depth written in and takes masks alone, while
  // source() takes a depth too, as the reference source may have another than the case's.
  const auto made = [&](const SourceFormatRow& source) {
    return f.perPixel ? "cell(" + masksText(source.masks) + ")"
                      : fmt::format("source({}, {})", source.bitsPerPixel, masksText(source.masks));
  };
  const std::string rle = f.family->rle ? "SDL_RLEACCEL" : "0";
  // Builds the nested call from the inside out, as in converted(flagged(source(...),
  // SDL_RLEACCEL)): the flags are set before the conversion, as the comment at the top of the
  // program says.
  const auto prepared = [&](const std::string& source, const std::string& withRle) {
    const std::string flagged =
        "flagged(" + source + (f.family->rle ? ", " + withRle : std::string()) + ")";
    return f.displayFormat ? "converted(" + flagged + ")" : flagged;
  };
  if (p.likeReference) {
    // The reference gets the same flags, RLE and conversion as the case, so that nothing but the
    // source format differs.
    body += "  composite(" + prepared(made(sourceRow(referenceSourceOf(f.family->family))), rle) +
            ",\n            reference, NULL);\n";
  }
  if (p.likePlain) {
    // The plain twin is the case's own source with 0 for rle, which leaves RLE as the one
    // difference.
    body += "  composite(" + prepared(made(*f.source), "0") + ",\n            plain, NULL);\n";
  }
  body += "  s = " + made(*f.source) + ";\n";
  // The source is summed before it is flagged or converted, so this sum tells of the drawing
  // alone: if it differs from the run's, the fault lies before the blit.
  body += "  sums[0] = checksum(s, CORNER, CORNER, 0);\n";
  // s now stands for the surface that is really blitted, converted or not, and the key and alpha
  // checks below read its format, key and flags.
  body += "  s = " + prepared("s", rle) + ";\n";
  // Anything but 0 counts as refused, the -1 for a failed conversion included. held is passed just
  // where it is declared.
  body +=
      std::string("  refused = composite(s, got, ") + (p.needsHeld ? "held" : "NULL") + ") != 0;\n";
  body += filled(R"(  show("this SDL gives", got);
  sums[1] = checksum(got, CORNER, CORNER, 0);
  printf("checksums of the @CORNER@ x @CORNER@ corner: source %08lx, stored %08lx\n",
         (unsigned long)sums[0], (unsigned long)sums[1]);
)");
  // Against another run, the checksums are the check: a refused blit, which
  // leaves the destination as it was, may be what both runs did.
  if (p.comparison)
    return body + "  if (refused) printf(\"SDL refused the blit: %s\\n\", SDL_GetError());\n";
  // The program ends here on a refusal with status 1, as the checks after it would judge a
  // destination that was never blitted onto.
  return body + R"(  if (refused) {
    printf("FAULT: SDL refused the blit: %s; its table of blit semantics gives every one a "
           "result\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
)";
}

// The rest of main: its checks, and its status.
std::string mainChecks(const Reproduction& r, const ProgramPlan& p) {
  const CaseFacts& f = p.facts;
  std::string body;
  if (p.comparison) {
    // Slot 0 holds the shown twin's sums, as reproductionOf() arranged the stored digest; for
    // other kinds it is the case's one set.
    const Checksums& there = r.other->digest.checksums[0];
    const bool readBack = r.kind != RunKind::Families;
    // The sums are compared in the order that mainMeasures() stores them: the source or cell, the
    // composite as stored and, but for a family, as read back.
    std::string differs =
        fmt::format("sums[0] != 0x{:08x}u || sums[1] != 0x{:08x}u", there.cell, there.stored);
    if (readBack) differs += fmt::format(" || sums[2] != 0x{:08x}u", there.readBack);
    const std::string expected =
        readBack ? fmt::format("cell {:08x}, stored {:08x}, read back {:08x}", there.cell,
                               there.stored, there.readBack)
                 : fmt::format("source {:08x}, stored {:08x}", there.cell, there.stored);
    // The comparison gives 0 or 1, so faults is set here and not added to, and one differing sum
    // is enough.
    body += "  faults = " + differs + ";\n";
    body +=
        "  printf(\"%s [checksums] %s those of the run of %s: %s\\n\", faults ? \"FAULT\" : "
        "\"ok\",\n         faults ? \"unlike\" : \"equal to\", " +
        quoted(r.other->run) + ",\n         " + quoted(expected) + ");\n";
    // The stored run's values at the sample points, printed in the form of show(), so that a
    // reader can see where the two differ and not just that they do.
    body +=
        "  printf(\"  which gives: %s\\n\", " + quoted(storedValuesText(r, p.points), 18) + ");\n";
  }
  // Each check the plan makes, in this order: the call that counts what it
  // finds, and the surface that shows what a correct SDL gives, if any.
  const std::initializer_list<std::tuple<ReproducerCheck, std::string, const char*>> calls{
      {ReproducerCheck::TwinsAlike, filled("differing(got, rgba, @WIDTH@, @HEIGHT@)"), "rgba"},
      {ReproducerCheck::TwinCellsAlike, filled("differing(abgr_cell, rgba_cell, @CELL@, @CELL@)"),
       "rgba"},
      {ReproducerCheck::LikeRgba, "differing(got, rgba, CORNER, CORNER)", "rgba"},
      {ReproducerCheck::LikeReferenceSource, "differing(got, reference, CORNER, CORNER)",
       "reference"},
      {ReproducerCheck::LikePlainTwin, "differing(got, plain, CORNER, CORNER)", "plain"},
      {ReproducerCheck::KeyedPixelsKept, "keyed_changed(got, backdrop, s, held)", "NULL"},
      {ReproducerCheck::DestinationAlphaKept, "alpha_unlike(got, backdrop)", "NULL"},
      {ReproducerCheck::AlphaAsPromised,
       p.alpha.readsSource ? "alpha_unlike(got, backdrop, s, held)" : "alpha_unlike(got, backdrop)",
       "NULL"},
  };
  // The order is that of the list above, not that of the findings, so the output of two programs
  // can be laid side by side.
  for (const auto& [check, count, reference] : calls) {
    if (p.makes(check)) body += checkCall(check, f, count, reference);
  }
  // A case without checks still prints its values and sums, and this line says why no verdict
  // follows.
  if (!p.comparison && p.made.empty()) {
    body +=
        r.kind == RunKind::Sweep
            ? "  printf(\"no check: the RGBA order is what the others are measured against\\n\");\n"
            : "  printf(\"no check but that SDL blits it: the reference source, without RLE, "
              "key or alpha\\n\");\n";
  }
  // The status is 1 for one or more faults and 0 for none; 2 is kept for a program that could not
  // measure, for want of a video mode or by a blit refused to a sweep or twin case.
  return body + "  SDL_Quit();\n  return faults != 0;\n";
}

}  // namespace

std::string reproducerProgram(const Reproduction& r) {
  // The plan is made once and handed to all four writers. mainMeasures() leaves the body of main
  // open with its surfaces and sums declared, and mainChecks() goes on in the same scope, so
  // neither gives a whole function by itself.
  const ProgramPlan plan = planOf(r);
  return programComment(r, plan) + programFunctions(r, plan) + "\nint main(void) {\n" +
         mainMeasures(r, plan) + mainChecks(r, plan) + "}\n";
}

}  // namespace blendgrid
