/*
 * Turns a measured report into one printable string; nothing is measured or printed here. Both
 * toText overloads open with the library lines, then append table after table through a
 * printf-style helper whose column widths have to agree with the headings typed beside them. The
 * twin version walks its pairs in order. The sweep version first condenses the cases into a
 * summary, then fetches single cases by index, so it needs the cases in the order that caseIndex
 * assumes. Padding left by the sweep's last columns is trimmed once, at the end.
 */
#include "report_text.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace blendgrid {
namespace {

// Red at the alphas where the libraries' departures show: nothing, the
// lowest two levels, half, the window's translucent alpha, and the top.
constexpr std::size_t kTellingColour = 0;  // red
constexpr std::array<int, 7> kTellingAlphas{0, 1, 2, 128, 200, 254, 255};

// The attribute has the compiler check the arguments against the format, which a variadic function
// would otherwise leave unchecked.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The text is formatted twice, first to measure and then to write. The first vsnprintf uses up
  // args, so the second needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // vsnprintf returns a negative length on an error; that becomes an empty string instead of a
  // huge size.
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The extra one is for the terminating null, which lands on the string's own terminator. Passing
  // size() alone would cut off the last character.
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string rgbText(const Rgba& c) { return formatted("%d,%d,%d", c.r, c.g, c.b); }
std::string rgbaText(const Rgba& c) { return formatted("%d,%d,%d,%d", c.r, c.g, c.b, c.a); }
std::string pointText(int x, int y) { return formatted("(%d, %d)", x, y); }
// The sign is printed even for zero: 130,0,7 against an ideal of 128,1,7 gives "+2,-1,+0".
std::string deviationText(const Rgba& produced, const Rgba& ideal) {
  const auto d = deviation(produced, ideal);
  return formatted("%+d,%+d,%+d", d[0], d[1], d[2]);
}

// Parts that could not be determined are empty and leave out their whole phrase, brackets and
// commas included. The text ends with a blank line, so callers append their first heading
// directly.
std::string librariesText(const LibraryVersions& lib) {
  std::string out =
      formatted("SDL      %s, %s", lib.sdlLinked.c_str(), implementationName(lib.implementation));
  if (!lib.sdl2.empty()) {
    out += formatted(" on SDL %s", lib.sdl2.c_str());
  }
  if (!lib.architecture.empty()) {
    out += formatted(", %s %s", lib.architecture.c_str(), byteOrderName(lib.bigEndian));
  }
  if (!lib.sdlLibrary.empty()) {
    out += formatted(" (%s)", lib.sdlLibrary.c_str());
  }
  out += formatted("\nSDL_gfx  %s, the headers this program was built with\n\n",
                   lib.sdlGfxBuilt.c_str());
  return out;
}

// Left-aligned columns pad the last one too.
std::string withoutTrailingSpaces(const std::string& text) {
  // Works line by line: for "ab  \ncd", end is 4 and last moves back to 2, so "ab" and the newline
  // are copied and the next line starts at 5. A final newline is kept if present and not added if
  // absent.
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t last = end;
    while (last > start && text[last - 1] == ' ') --last;
    out.append(text, start, last - start);
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

std::string capitalised(std::string text) {
  // toupper is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char first.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// The ranges as "1-3, 7, 9-254", wrapped into lines of at most width
// characters, each after the first indented by indent spaces. Past maxLines
// the rest is counted on one more line, not listed: the JSON has them all.
std::string rangesText(const std::vector<AlphaRange>& ranges, std::size_t width, std::size_t indent,
                       std::size_t maxLines) {
  if (ranges.empty()) return "none";
  // Starting with one empty line keeps lines.back() valid from the first item on.
  std::vector<std::string> lines{""};
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const AlphaRange& r = ranges[i];
    std::string item =
        r.first == r.last ? formatted("%d", r.first) : formatted("%d-%d", r.first, r.last);
    // The comma is part of the item, so it counts towards the width and a wrapped line ends with
    // it.
    if (i + 1 < ranges.size()) item += ',';
    // The 1 is the joining space: at width 47, a line of 40 characters and the item "200-210,"
    // make 49, so the item wraps. An empty line takes an item of any length.
    if (!lines.back().empty() && lines.back().size() + 1 + item.size() > width) {
      // The closing line comes on top of maxLines. Its run count covers only the runs not listed,
      // from i on, while its alpha total covers all of them: 1-3, 7 and 9-254 make 3 + 1 + 246 =
      // 250.
      if (lines.size() == maxLines) {
        int alphas = 0;
        for (const AlphaRange& all : ranges) alphas += all.last - all.first + 1;
        lines.push_back(
            formatted("and %zu more runs: %d alphas in all", ranges.size() - i, alphas));
        break;
      }
      lines.emplace_back();
    }
    lines.back() += (lines.back().empty() ? "" : " ") + item;
  }
  std::string out;
  for (const std::string& line : lines) {
    out += (out.empty() ? "" : "\n" + std::string(indent, ' ')) + line;
  }
  return out;
}

}  // namespace

std::string caseName(ChannelLayout order, std::size_t colour, int alpha) {
  // at() throws std::out_of_range for a colour index outside the table.
  return formatted("%s %s alpha %d", layoutName(order), kColours.at(colour).name, alpha);
}

std::string toText(const TwinReport& report) {
  std::string out = librariesText(report.libraries);
  out +=
      "Twin cells, RGBA against ABGR, every pixel decoded through its own surface's format\n"
      "  cells:      the two 200 x 200 cell surfaces as SDL_gfx drew them\n"
      "  composites: each twin blitted alone onto a fresh copy of the backdrop, at the\n"
      "              RGBA twin's place\n\n"
      "pair  colour  alpha  RGBA at     ABGR at     cells: differ  max  composites: differ  "
      "max  result\n";
  // Pairs are numbered from 1, and the same number identifies a pair in all three sections.
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& p = report.pairs[i];
    out += formatted("%4zu  %-6s  %5d  %-10s  %-10s  %13ld  %3d  %18ld  %3d  %s\n", i + 1,
                     colourName(p.rgba.r, p.rgba.g, p.rgba.b), p.rgba.a,
                     pointText(p.rgba.x, p.rgba.y).c_str(), pointText(p.abgr.x, p.abgr.y).c_str(),
                     p.cellSurfaces.differingPixels, p.cellSurfaces.maxChannelDifference,
                     p.composites.differingPixels, p.composites.maxChannelDifference,
                     p.identical() ? "identical" : "differ");
  }
  // The heading waits for the first difference, so the section is absent when no pair has one.
  bool headed = false;
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& p = report.pairs[i];
    // Pointers avoid copying the two results. A pair can give two lines here, one for its cells
    // and one for its composites.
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
                       pointText(first.x, first.y).c_str(), rgbaText(first.first).c_str(),
                       rgbaText(first.second).c_str());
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
                       pointText(c.x, c.y).c_str(), c.backdropName, rgbText(c.ideal).c_str(),
                       rgbText(c.rgba).c_str(), deviationText(c.rgba, c.ideal).c_str(),
                       rgbText(c.abgr).c_str(), deviationText(c.abgr, c.ideal).c_str());
    }
  }

  out += formatted(
      "\n%d of %zu pairs identical; largest difference between twins: %d; largest deviation "
      "from ideal: %d\n",
      report.identicalPairs(), report.pairs.size(), report.largestDifference(),
      report.largestIdealDeviation());
  return out;
}

std::string toText(const SweepReport& report) {
  // The summary refers to its worst cases by index, so it is only meaningful together with this
  // same report.cases.
  const SweepSummary summary = summarize(report.cases);
  std::string out = librariesText(report.libraries);
  out += formatted(
      "Sweep: %zu channel orders x %zu colours x %d alphas, %zu cases. Each case is\n"
      "a fresh 200 x 200 cell surface composited alone onto the backdrop at (0, 0).\n\n",
      kChannelLayouts.size(), kColours.size(), kAlphaLevels, report.cases.size());

  out += formatted(
      "Against RGBA: each composite against the RGBA composite of the same colour and\n"
      "alpha, over the %d x %d corner that holds the disc, pixel by pixel\n\n"
      "order  cases that differ  largest  alphas at which they differ\n",
      kDiscCorner, kDiscCorner);
  for (const OrderSummary& o : summary.orders) {
    // RGBA would be compared with itself here. It still gets a full row in the next table, where
    // the yardstick is the ideal.
    if (o.order == ChannelLayout::RGBA) {
      out += "RGBA   (the reference)\n";
      continue;
    }
    // The alphas stand in a column of their own that wraps at 80.
    constexpr std::size_t kAlphasColumn = 33;
    // The fields before the ranges take 5+2+7+4+4+2+7+2 = 33 characters, which is kAlphasColumn;
    // 47 remain for the ranges. Changing a width in this format means changing the constant, or
    // wrapped lines lose their alignment.
    out += formatted("%-5s  %7d of %4zu  %7d  %s\n", layoutName(o.order), o.differingCases,
                     kCasesPerOrder, o.largestDifference,
                     rangesText(o.differingAlphas, 80 - kAlphasColumn, kAlphasColumn, 2).c_str());
  }

  // The wording fixes the meaning of the sample points: the first has to lie on a white stripe,
  // the second on a black gap.
  out += formatted(
      "\nAgainst ideal straight alpha, at %s on a white stripe and %s on\n"
      "a black gap: the largest deviation in any channel, and the first case with it\n\n"
      "order  largest  case, point: composite / ideal\n",
      pointText(kSamplePoints[0].dx, kSamplePoints[0].dy).c_str(),
      pointText(kSamplePoints[1].dx, kSamplePoints[1].dy).c_str());
  for (const OrderSummary& o : summary.orders) {
    const SweepCase& worst = report.cases.at(o.worstCase);
    const PointCheck& point = worst.points.at(o.worstPoint);
    out += formatted("%-5s  %7d  %s, %s: %s / %s\n", layoutName(o.order), o.largestDeviation,
                     caseName(worst.order, worst.colour, worst.alpha).c_str(), point.backdropName,
                     rgbText(point.value).c_str(), rgbText(point.ideal).c_str());
  }

  const std::string telling = capitalised(kColours[kTellingColour].name);
  out += formatted(
      "\n%s at telling alphas: the composite over a white stripe and a black gap\n\n"
      "alpha  over   ideal      ",
      telling.c_str());
  // Headings and rows both loop over kChannelLayouts, which keeps each value under its own order.
  for (const ChannelLayoutInfo& layout : kChannelLayouts) {
    out += formatted("  %-11s", layout.name);
  }
  out += '\n';
  for (const int alpha : kTellingAlphas) {
    // The ideal depends on colour, alpha and backdrop but not on channel order, so the RGBA case
    // supplies it for the whole row.
    const SweepCase& rgba = report.cases.at(caseIndex(ChannelLayout::RGBA, kTellingColour, alpha));
    for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
      // Each alpha takes one row per sample point; the number stands only on the first, with five
      // blanks below it.
      out += p == 0 ? formatted("%5d", alpha) : std::string(5, ' ');
      // The precision cuts the name to its first word: "white stripe" prints as "white" and "black
      // gap" as "black".
      out += formatted("  %-5.5s  %-11s", rgba.points[p].backdropName,
                       rgbText(rgba.points[p].ideal).c_str());
      for (const ChannelLayoutInfo& layout : kChannelLayouts) {
        const SweepCase& c = report.cases.at(caseIndex(layout.layout, kTellingColour, alpha));
        out += formatted("  %-11s", rgbText(c.points[p].value).c_str());
      }
      out += '\n';
    }
  }

  out += formatted("\n%s as the cell surfaces store it at %s, decoded to r,g,b,a\n\nalpha",
                   telling.c_str(), pointText(kSamplePoints[0].dx, kSamplePoints[0].dy).c_str());
  for (const ChannelLayoutInfo& layout : kChannelLayouts) {
    // Four channels need up to 15 characters, as in "255,255,255,255"; the three-channel columns
    // above need 11.
    out += formatted("  %-15s", layout.name);
  }
  out += '\n';
  for (const int alpha : kTellingAlphas) {
    out += formatted("%5d", alpha);
    for (const ChannelLayoutInfo& layout : kChannelLayouts) {
      const SweepCase& c = report.cases.at(caseIndex(layout.layout, kTellingColour, alpha));
      out += formatted("  %-15s", rgbaText(c.cell).c_str());
    }
    out += '\n';
  }

  std::string differing;
  for (const OrderSummary& o : summary.orders) {
    // Orders without a differing case are skipped, so an empty list after the loop means that all
    // match and selects the closing sentence.
    if (o.differingCases == 0) continue;
    differing += differing.empty() ? "" : ", ";
    differing += layoutName(o.order);
  }
  // The RGBA cases are the reference and are not counted as compared: with four orders, three
  // quarters of the cases remain.
  const std::size_t compared = report.cases.size() - kCasesPerOrder;
  if (differing.empty()) {
    out += formatted("\nEvery order matches RGBA in all %zu cases\n", compared);
  } else {
    out +=
        formatted("\nOrders that differ from RGBA: %s, in %d of %zu cases, by up to %d\n",
                  differing.c_str(), summary.differingCases, compared, summary.largestDifference);
  }
  out += formatted("Largest deviation from ideal: %d\n", summary.largestDeviation);
  return withoutTrailingSpaces(out);
}

}  // namespace blendgrid
