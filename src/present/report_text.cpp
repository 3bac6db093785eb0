#include "report_text.h"

#include <fmt/format.h>

#include <cctype>
#include <vector>

#include "names.h"

namespace blendgrid {
namespace {

// Red at the alphas where the libraries' departures show: nothing, the
// lowest two levels, half, the window's translucent alpha, and the top.
constexpr Colour kTellingColour = Colour::Red;
constexpr std::array<int, 7> kTellingAlphas{0, 1, 2, 128, 200, 254, 255};

std::string rgbText(const Rgba& c) { return fmt::format("{},{},{}", c.r, c.g, c.b); }
std::string rgbaText(const Rgba& c) { return fmt::format("{},{},{},{}", c.r, c.g, c.b, c.a); }
std::string pointText(int x, int y) { return fmt::format("({}, {})", x, y); }
std::string deviationText(const Rgba& produced, const Rgba& ideal) {
  const auto d = channelDifferences(ideal, produced);
  return fmt::format("{:+},{:+},{:+}", d[0], d[1], d[2]);
}

std::string librariesText(const LibraryVersions& lib) {
  std::string out = "SDL      " + sdlDescription(lib) + "\n";
  // The file's path is printed whole, however long: the one line that may
  // pass 80 columns.
  if (!lib.sdlLibrary.empty()) out += "         loaded from " + lib.sdlLibrary + "\n";
  return out + "SDL_gfx  " + lib.sdlGfxBuilt + ", the headers this program was built with\n\n";
}

// Left-aligned columns pad the last one too.
std::string withoutTrailingSpaces(const std::string& text) {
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
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// The ranges as "1-3, 7, 9-254", wrapped into lines of at most width
// characters, each after the first indented by indent spaces. Past maxLines
// the rest is counted on one more line, not listed: the JSON has them all.
std::string rangesText(const std::vector<AlphaRange>& ranges, std::size_t width, std::size_t indent,
                       std::size_t maxLines) {
  if (ranges.empty()) return "none";
  std::vector<std::string> lines{""};
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const AlphaRange& r = ranges[i];
    std::string item =
        r.first == r.last ? fmt::format("{}", r.first) : fmt::format("{}-{}", r.first, r.last);
    if (i + 1 < ranges.size()) item += ',';
    if (!lines.back().empty() && lines.back().size() + 1 + item.size() > width) {
      if (lines.size() == maxLines) {
        int alphas = 0;
        for (const AlphaRange& all : ranges) alphas += all.last - all.first + 1;
        lines.push_back(
            fmt::format("and {} more runs: {} alphas in all", ranges.size() - i, alphas));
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

std::string toText(const TwinReport& report) {
  std::string out = librariesText(report.libraries);
  out +=
      "Twin cells, RGBA against ABGR, every pixel decoded through its surface's format\n"
      "  cells:      the two 200 x 200 cell surfaces as SDL_gfx drew them\n"
      "  composites: each twin blitted alone onto a fresh copy of the backdrop, at the\n"
      "              RGBA twin's place\n\n"
      "                                             cells        composites\n"
      "pair  colour  alpha  RGBA at     ABGR at     differ  max  differ  max  result\n";
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& p = report.pairs[i];
    out += fmt::format("{:4}  {:<6}  {:5}  {:<10}  {:<10}  {:6}  {:3}  {:6}  {:3}  {}\n", i + 1,
                       colourName(p.rgba.colour), p.rgba.alpha, pointText(p.rgba.x, p.rgba.y),
                       pointText(p.abgr.x, p.abgr.y), p.cellSurfaces.differingPixels,
                       p.cellSurfaces.maxChannelDifference, p.composites.differingPixels,
                       p.composites.maxChannelDifference, p.identical() ? "identical" : "differ");
  }
  bool headed = false;
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& p = report.pairs[i];
    for (const auto& [name, d] :
         {std::pair{"cells", &p.cellSurfaces}, std::pair{"composites", &p.composites}}) {
      if (!d->firstDifference) {
        continue;
      }
      if (!headed) {
        out +=
            "\nFirst differing pixels, at x, y of the compared surfaces: RGBA twin / ABGR twin\n";
        headed = true;
      }
      const PixelPair& first = *d->firstDifference;
      out +=
          fmt::format("  pair {} {:<10} at {:<10}  {} / {}\n", i + 1, name,
                      pointText(first.x, first.y), rgbaText(first.first), rgbaText(first.second));
    }
  }

  out += fmt::format(
      "\nAgainst ideal straight alpha, colour * a/255 + backdrop * (255 - a)/255 rounded,\n"
      "at {} on a white stripe and {} on a black gap from each pair's\n"
      "corner; deviation is the composite minus the ideal, per channel r,g,b\n\n"
      "pair  over   ideal        RGBA twin    deviation    ABGR twin    deviation\n",
      pointText(kSamplePoints[0].dx, kSamplePoints[0].dy),
      pointText(kSamplePoints[1].dx, kSamplePoints[1].dy));
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    for (const IdealCheck& c : report.pairs[i].ideal) {
      out +=
          fmt::format("{:4}  {:<5.5}  {:<11}  {:<11}  {:<11}  {:<11}  {}\n", i + 1, c.backdropName,
                      rgbText(c.ideal), rgbText(c.rgba), deviationText(c.rgba, c.ideal),
                      rgbText(c.abgr), deviationText(c.abgr, c.ideal));
    }
  }

  out += fmt::format(
      "\n{} of {} pairs identical; largest difference between twins: {};\n"
      "largest deviation from ideal: {}\n",
      report.identicalPairs(), report.pairs.size(), report.largestDifference(),
      report.largestIdealDeviation());
  return out;
}

std::string toText(const SweepReport& report) {
  const SweepSummary summary = summarize(report.cases);
  std::string out = librariesText(report.libraries);
  out += fmt::format(
      "Sweep: {} channel orders x {} colours x {} alphas, {} cases. Each case is\n"
      "a fresh 200 x 200 cell surface composited alone onto the backdrop at (0, 0).\n\n",
      kChannelOrders.size(), kColours.size(), kAlphaLevels, report.cases.size());

  out += fmt::format(
      "Against RGBA: each composite against the RGBA composite of the same colour and\n"
      "alpha, over the {} x {} corner that holds the disc, pixel by pixel\n\n"
      "order  cases that differ  largest  alphas at which they differ\n",
      kDiscCorner, kDiscCorner);
  for (const OrderSummary& o : summary.orders) {
    if (o.order == kReferenceOrder) {
      out += "RGBA   (the reference)\n";
      continue;
    }
    // The alphas stand in a column of their own that wraps at 80.
    constexpr std::size_t kAlphasColumn = 33;
    out += fmt::format("{:<5}  {:7} of {:4}  {:7}  {}\n", orderName(o.order), o.differingCases,
                       kCasesPerOrder, o.largestDifference,
                       rangesText(o.differingAlphas, 80 - kAlphasColumn, kAlphasColumn, 2));
  }

  out += fmt::format(
      "\nAgainst ideal straight alpha, at {} on a white stripe and {} on\n"
      "a black gap: the largest deviation in any channel, and the first case with it\n\n"
      "order  largest  case, point: composite / ideal\n",
      pointText(kSamplePoints[0].dx, kSamplePoints[0].dy),
      pointText(kSamplePoints[1].dx, kSamplePoints[1].dy));
  for (const OrderSummary& o : summary.orders) {
    const SweepCase& worst = report.cases.at(o.worstCase);
    const PointCheck& point = worst.points.at(o.worstPoint);
    out += fmt::format("{:<5}  {:7}  {}, {}: {} / {}\n", orderName(o.order), o.largestDeviation,
                       caseName(worst.key), point.backdropName, rgbText(point.value),
                       rgbText(point.ideal));
  }

  const std::string telling = capitalised(colourName(kTellingColour));
  out += fmt::format(
      "\n{} at telling alphas: the composite over a white stripe and a black gap\n\n"
      "alpha  over   ideal      ",
      telling);
  for (const ChannelOrderInfo& order : kChannelOrders) {
    out += fmt::format("  {:<11}", order.name);
  }
  out += '\n';
  for (const int alpha : kTellingAlphas) {
    const SweepCase& reference =
        report.cases.at(caseIndex({kReferenceOrder, kTellingColour, alpha}));
    for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
      out += p == 0 ? fmt::format("{:5}", alpha) : std::string(5, ' ');
      out += fmt::format("  {:<5.5}  {:<11}", reference.points[p].backdropName,
                         rgbText(reference.points[p].ideal));
      for (const ChannelOrderInfo& order : kChannelOrders) {
        const SweepCase& c = report.cases.at(caseIndex({order.order, kTellingColour, alpha}));
        out += fmt::format("  {:<11}", rgbText(c.points[p].value));
      }
      out += '\n';
    }
  }

  out += fmt::format("\n{} as the cell surfaces store it at {}, decoded to r,g,b,a\n\nalpha",
                     telling, pointText(kSamplePoints[0].dx, kSamplePoints[0].dy));
  for (const ChannelOrderInfo& order : kChannelOrders) {
    out += fmt::format("  {:<15}", order.name);
  }
  out += '\n';
  for (const int alpha : kTellingAlphas) {
    out += fmt::format("{:5}", alpha);
    for (const ChannelOrderInfo& order : kChannelOrders) {
      const SweepCase& c = report.cases.at(caseIndex({order.order, kTellingColour, alpha}));
      out += fmt::format("  {:<15}", rgbaText(c.cellPixel));
    }
    out += '\n';
  }

  std::string differing;
  for (const OrderSummary& o : summary.orders) {
    if (o.differingCases == 0) continue;
    differing += differing.empty() ? "" : ", ";
    differing += orderName(o.order);
  }
  const std::size_t compared = report.cases.size() - kCasesPerOrder;
  if (differing.empty()) {
    out += fmt::format("\nEvery order matches RGBA in all {} cases\n", compared);
  } else {
    out += fmt::format("\nOrders that differ from RGBA: {}, in {} of {} cases, by up to {}\n",
                       differing, summary.differingCases, compared, summary.largestDifference);
  }
  out += fmt::format("Largest deviation from ideal: {}\n", summary.largestDeviation);
  return withoutTrailingSpaces(out);
}

}  // namespace blendgrid
