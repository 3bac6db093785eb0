/*
 * Lays out the two reports as text tables with fixed column widths. Each toText joins its sections
 * in reading order; for the sweep, the cases are summarised once, and the section functions walk
 * that summary and follow its indices back into report.cases for the values to print. The sweep's
 * case tables are left out when no destination was measured, since there would be no case for
 * those indices to point at. Headings are literal strings, so a changed column width needs its
 * heading changed by hand. The sweep's finished text has its trailing spaces cut at the very end.
 */
#include "present/report_text.h"

#include <fmt/format.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "present/names.h"

namespace blendgrid {
namespace {

// Red at the alphas where the libraries' departures show: nothing, the
// lowest two levels, half, the window's translucent alpha, and the top.
constexpr Colour kTellingColour = Colour::Red;
// detailText asks the report for each of these in every channel order, so each must be an alpha
// that the sweep covers.
constexpr std::array<int, 7> kTellingAlphas{0, 1, 2, 128, 200, 254, 255};

std::string rgbText(const Rgba& c) { return fmt::format("{},{},{}", c.r, c.g, c.b); }
std::string rgbaText(const Rgba& c) { return fmt::format("{},{},{},{}", c.r, c.g, c.b, c.a); }
std::string pointText(int x, int y) { return fmt::format("({}, {})", x, y); }
// The plus flag gives every number a sign, zero too: differences of -1, 0 and 2 print as
// "-1,+0,+2".
std::string deviationText(const Rgba& produced, const Rgba& ideal) {
  const auto d = channelDifferences(ideal, produced);
  return fmt::format("{:+},{:+},{:+}", d[0], d[1], d[2]);
}

// Where the sample points lie, from a cell's corner.
std::string samplePointsText() {
  // Names the first two sample points by index, while detailText loops over all of kSamplePoints;
  // a change in their number has to be made here as well.
  return fmt::format(
      "{} on a {} and {} on a {}", pointText(kSamplePoints[0].dx, kSamplePoints[0].dy),
      kSamplePoints[0].backdropName, pointText(kSamplePoints[1].dx, kSamplePoints[1].dy),
      kSamplePoints[1].backdropName);
}

// The "loaded from" line is dropped when the library's path is unknown. The blank line at the end
// separates this block from whatever the caller adds next.
std::string librariesText(const LibraryVersions& lib) {
  std::string out = "SDL      " + sdlDescription(lib) + "\n";
  // The file's path is printed whole, however long: the one line that may
  // pass 80 columns.
  if (!lib.sdlLibrary.empty()) out += "         loaded from " + printable(lib.sdlLibrary) + "\n";
  return out + "SDL_gfx  " + printable(lib.sdlGfxBuilt) +
         ", the headers this program was built with\n\n";
}

// Left-aligned columns pad the last one too.
std::string withoutTrailingSpaces(const std::string& text) {
  // Copies line by line, each up to its last character that is not a space: "ab  \ncd " becomes
  // "ab\ncd". A line of spaces alone becomes an empty line, so the number of lines stays the same.
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t last = end;
    while (last > start && text[last - 1] == ' ') --last;
    out.append(text, start, last - start);
    // A newline is added only where the text had one, so a last line without a newline does not
    // gain one.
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
  // Starts with one empty line, so that lines.back() is valid from the first item on.
  std::vector<std::string> lines{""};
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const AlphaRange& r = ranges[i];
    std::string item =
        r.first == r.last ? fmt::format("{}", r.first) : fmt::format("{}-{}", r.first, r.last);
    // The comma is part of the item before its width is checked, so it cannot fall past the edge
    // of the line.
    if (i + 1 < ranges.size()) item += ',';
    // The 1 is the space that would join the item to the line. An empty line takes its item
    // whatever the length, so an item wider than the column cannot cause an endless run of empty
    // lines.
    if (!lines.back().empty() && lines.back().size() + 1 + item.size() > width) {
      if (lines.size() == maxLines) {
        // This total covers all the ranges, those already listed too, while the number of runs in
        // the same line counts just the ones left out. With 10 ranges and the eighth (i = 7) not
        // fitting, the line says "and 3 more runs" and gives the alphas of all 10.
        int alphas = 0;
        for (const AlphaRange& all : ranges) alphas += all.last - all.first + 1;
        // This line comes on top of maxLines, so the result can have maxLines + 1 lines.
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

// Fills a line word by word and moves it to the output when the next word would pass width. For
// example, "aa bb cc" with width 5 and indent 2 first gives "aa bb", which is exactly 5 wide; "cc"
// would need 8, so the result is "aa bb\n  cc". A word longer than the width is not split. The
// caller writes the spaces before the first line itself and passes their number as firstColumn;
// the indent of later lines is written here.
std::string wrapped(const std::string& text, std::size_t width, std::size_t indent,
                    std::size_t firstColumn) {
  std::string out;
  std::string line;
  std::size_t column = firstColumn;  // where the line being filled starts
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && column + line.size() + 1 + word.size() > width) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
      // From the second line on the text starts at indent, so the width left may differ from the
      // first line's.
      column = indent;
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return out + line;
}

// Prints one row a pair, then the first differing pixels if there are any, then the composites
// against the ideal, and last the totals. The totals come from the report's own methods, the same
// ones that toJson calls, so text and JSON agree.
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
  // Set when the heading has been written. The heading waits for the first difference, so a report
  // of identical twins has no empty section.
  bool headed = false;
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    const PairReport& p = report.pairs[i];
    // The pairs hold pointers so that the differences are not copied. std::pair deduces const
    // char* from both names, which gives the two entries one type, as a braced list in a loop
    // requires.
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

  // In numbers: a channel of 255 at alpha 128 over a backdrop of 0 gives 255 * 128/255 = 128, and
  // a channel of 0 over a backdrop of 255 gives 255 * 127/255 = 127.
  out += fmt::format(
      "\nAgainst ideal straight alpha, colour * a/255 + backdrop * (255 - a)/255 rounded,\n"
      "at {} from each pair's\n"
      "corner; deviation is the composite minus the ideal, per channel r,g,b\n\n"
      "pair  over   ideal        RGBA twin    deviation    ABGR twin    deviation\n",
      samplePointsText());
  for (std::size_t i = 0; i < report.pairs.size(); ++i) {
    for (const IdealCheck& c : report.pairs[i].ideal) {
      // The precision in {:<5.5} cuts the backdrop's name to five characters, so that "white
      // stripe" fits the column as "white".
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

namespace {

// "ARGB blue 128": a case on a known destination, short.
std::string shortCaseName(const CaseKey& key) {
  return fmt::format("{} {} {}", orderName(key.order), colourName(key.colour), key.alpha);
}

// The first word of a sample point's name: "white", "black".
std::string pointWord(const char* backdropName) {
  const std::string name = backdropName;
  // Without a space, find returns npos and substr then gives the whole name.
  return name.substr(0, name.find(' '));
}

// A destination with a palette also tells how many colours it holds. The empty text after the
// switch is for a value outside the three cases.
std::string statusText(const DestinationRecord& d) {
  switch (d.status) {
    case DestinationStatus::Measured:
      return d.palette.empty() ? "measured" : fmt::format("measured, {} colours", d.palette.size());
    case DestinationStatus::Refused:
      return "refused by SDL";
    case DestinationStatus::Unusable:
      return "unusable";
  }
  return "";
}

std::string destinationsText(const SweepReport& report) {
  std::string out =
      "Destinations: the screens that SDL_SetVideoMode(400, 400, bpp, 0) gives under\n"
      "the dummy driver, and off-screen surfaces of the formats that no screen gives\n\n"
      "destination      asked for   bits  bytes  pitch  status\n";
  std::string reasons;
  for (const DestinationRecord& d : report.destinations) {
    // row() tells what was asked for, while the record's own bitsPerPixel in the columns after it
    // tells what was obtained; the two can differ.
    const std::string asked = d.row().source == DestinationSource::Screen
                                  ? fmt::format("screen {}", d.row().bitsPerPixel)
                                  : fmt::format("off-screen");
    if (d.status == DestinationStatus::Refused) {
      // A refused destination has no format to show, so dashes stand in its columns. Text is
      // left-aligned by default, hence the explicit > to line the dashes up with the numbers of
      // other rows. An unusable destination goes the other way and shows its numbers.
      out += fmt::format("{:<15}  {:<10}  {:>4}  {:>5}  {:>5}  {}\n", destinationLabel(d), asked,
                         "-", "-", "-", statusText(d));
    } else {
      out += fmt::format("{:<15}  {:<10}  {:4}  {:5}  {:5}  {}\n", destinationLabel(d), asked,
                         d.bitsPerPixel, d.bytesPerPixel, d.pitch, statusText(d));
    }
    if (!d.reason.empty()) {
      // Reasons are gathered apart and put below the table, so that they do not break up its rows.
      // The two spaces written here are the firstColumn of 2 passed to wrapped.
      reasons += "  " + wrapped(destinationLabel(d) + ": " + d.reason, 80, 4, 2) + "\n";
    }
  }
  return out + reasons;
}

std::string matrixText(const SweepReport& report, const SweepSummary& summary) {
  std::string out = fmt::format(
      "\nAgainst RGBA: of the {} cases of each order, those whose composite differs\n"
      "from the RGBA composite on the same destination, and by how many levels at most\n\n"
      "destination    ",
      kCasesPerOrder);
  for (const ChannelOrderInfo& order : kChannelOrders) {
    // The reference has no column, as it would be compared with itself. The rows below skip it
    // too, and they match these headings as long as the summary lists its orders as kChannelOrders
    // does.
    if (order.order != kReferenceOrder) out += fmt::format("  {:<12}", order.name);
  }
  out += '\n';
  for (const DestinationSummary& d : summary.destinations) {
    out += fmt::format("{:<15}", destinationLabel(report.record(d.destination)));
    for (const OrderSummary& o : d.orders) {
      if (o.order == kReferenceOrder) continue;
      // No difference is a bare "0"; otherwise both numbers go in one cell, such as "12 by 3": 12
      // cases differ, by 3 levels at most.
      out += fmt::format("  {:<12}",
                         o.differingCases == 0
                             ? std::string("0")
                             : fmt::format("{} by {}", o.differingCases, o.largestDifference));
    }
    out += '\n';
  }
  return out;
}

std::string errorsText(const SweepReport& report, const SweepSummary& summary) {
  std::string out = fmt::format(
      "\nErrors at {}, the largest in\n"
      "any channel over every order. Blending: the composite against the cell that\n"
      "SDL_gfx stored, over the backdrop ideally, as the destination holds it;\n"
      "overall: the composite against the colour and alpha asked for, ideally\n\n"
      "destination      blending  overall  largest blending error: composite / ideal\n",
      samplePointsText());
  // caseIndex counts in report.cases and point in that case's points; at() throws if the two do
  // not belong to this report. The example shown belongs to the blending error, not to the overall
  // error.
  for (const DestinationSummary& d : summary.destinations) {
    const SweepCase& worst = report.cases.at(d.blending.caseIndex);
    const PointCheck& point = worst.points.at(d.blending.point);
    out += fmt::format("{:<15}  {:8}  {:7}  {}, {}: {} / {}\n",
                       destinationLabel(report.record(d.destination)), d.blending.error,
                       d.overall.error, shortCaseName(worst.key), pointWord(point.backdropName),
                       rgbText(point.value), rgbText(point.blendingIdeal));
  }
  // drawing.caseIndex needs at least one case to point at. One sentence does for every
  // destination, because the cell is drawn before any blit.
  if (!summary.destinations.empty()) {
    const SweepCase& worst = report.cases.at(summary.drawing.caseIndex);
    // abs drops the sign, since "at most" speaks of the error's size.
    out += fmt::format(
        "\nDrawing error, the cell that SDL_gfx stored against the colour and alpha asked\n"
        "for, the same on every destination: at most {}; {} is stored as {}\n",
        std::abs(summary.drawing.error), rgbaText(requestedPixel(worst.key)),
        rgbaText(worst.cellPixel));
  }
  return out;
}

// Returns an empty text when no measured destination has an alpha channel; the heading is written
// with the first that has one.
std::string destinationAlphaText(const SweepReport& report, const SweepSummary& summary) {
  std::string out;
  for (const DestinationSummary& d : summary.destinations) {
    if (!d.hasAlpha) continue;
    if (out.empty()) {
      out = "\nDestination alpha over the disc's corner, which SDL 1.2 says a blit keeps:\n";
    }
    const std::string name = destinationLabel(report.record(d.destination));
    if (!d.firstAlphaChange) {
      out += fmt::format("  {}: kept in all {} cases\n", name, kCasesPerDestination);
      continue;
    }
    // firstAlphaChange must name a case that holds an alpha change with a first pixel, as both are
    // dereferenced here without a test.
    const SweepCase& first = report.cases.at(*d.firstAlphaChange);
    const AlphaChange& change = *first.destinationAlpha;
    out += fmt::format(
        "  {}: changed in {} of {} cases; the first, {},\n"
        "    changes {} pixels, the first at {} from {} to {}\n",
        name, d.casesChangingAlpha, kCasesPerDestination, shortCaseName(first.key),
        change.changedPixels, pointText(change.first->x, change.first->y), change.first->before,
        change.first->after);
  }
  return out;
}

// One alpha that tells, of red over the black gap, on every destination.
constexpr int kTellingDestinationAlpha = 182;

// The short report's substitute for the tables of detailText: one row a destination, at one alpha
// and one sample point. The case must exist for each measured destination in each order, since it
// is fetched by key.
std::string tellingText(const SweepReport& report, const SweepSummary& summary) {
  std::string out = fmt::format(
      "\n{} at alpha {} over the black gap: the composite in each order, and the\n"
      "stored cell over black, ideally, as the destination holds it\n\n"
      "destination      ideal      ",
      capitalised(colourName(kTellingColour)), kTellingDestinationAlpha);
  for (const ChannelOrderInfo& order : kChannelOrders) out += fmt::format("  {:<11}", order.name);
  out += '\n';
  // Index of the black gap among the sample points; the white stripe is at 0.
  constexpr std::size_t kGap = 1;
  for (const DestinationSummary& d : summary.destinations) {
    // One ideal column serves all the orders, and it is taken from the RGBA case. RGBA's own
    // composite still gets a column, because the loop below does not skip the reference.
    const SweepCase& reference =
        report.at({d.destination, kReferenceOrder, kTellingColour, kTellingDestinationAlpha});
    out += fmt::format("{:<15}  {:<11}", destinationLabel(report.record(d.destination)),
                       rgbText(reference.points[kGap].blendingIdeal));
    for (const ChannelOrderInfo& order : kChannelOrders) {
      const SweepCase& c =
          report.at({d.destination, order.order, kTellingColour, kTellingDestinationAlpha});
      out += fmt::format("  {:<11}", rgbText(c.points[kGap].value));
    }
    out += '\n';
  }
  return out;
}

// The tables of one destination, order by order.
std::string detailText(const SweepReport& report, const DestinationSummary& d) {
  const DestinationRecord& record = report.record(d.destination);
  std::string out = fmt::format("\n{}, in detail\n\n", destinationLabel(record));
  out += "order  cases that differ  largest  alphas at which they differ from RGBA\n";
  for (const OrderSummary& o : d.orders) {
    if (o.order == kReferenceOrder) {
      out += "RGBA   (the reference)\n";
      continue;
    }
    // The alphas stand in a column of their own that wraps at 80.
    constexpr std::size_t kAlphasColumn = 33;
    // The widths before the ranges are 5 + 2 + 7 + 4 + 4 + 2 + 7 + 2 = 33, which is kAlphasColumn,
    // and 80 - 33 leaves 47 characters for a line of ranges. Change the format and the constant
    // together, or wrapped ranges no longer stand under the first.
    out += fmt::format("{:<5}  {:7} of {:4}  {:7}  {}\n", orderName(o.order), o.differingCases,
                       kCasesPerOrder, o.largestDifference,
                       rangesText(o.differingAlphas, 80 - kAlphasColumn, kAlphasColumn, 2));
  }

  out += "\norder  blending  overall  largest blending error: case, point: composite / ideal\n";
  // The reference order has a row here, unlike above: these errors are measured against the ideal
  // and not against RGBA.
  for (const OrderSummary& o : d.orders) {
    const SweepCase& worst = report.cases.at(o.blending.caseIndex);
    const PointCheck& point = worst.points.at(o.blending.point);
    out += fmt::format("{:<5}  {:8}  {:7}  {}, {}: {} / {}\n", orderName(o.order), o.blending.error,
                       o.overall.error, shortCaseName(worst.key), pointWord(point.backdropName),
                       rgbText(point.value), rgbText(point.blendingIdeal));
  }

  const std::string telling = capitalised(colourName(kTellingColour));
  out += fmt::format(
      "\n{} at telling alphas: the composite over a white stripe and a black gap, and\n"
      "the blending ideal there\n\n"
      "alpha  over   ideal      ",
      telling);
  for (const ChannelOrderInfo& order : kChannelOrders) {
    out += fmt::format("  {:<11}", order.name);
  }
  out += '\n';
  for (const int alpha : kTellingAlphas) {
    // Supplies the backdrop's name and the ideal for the row; the composites come from each
    // order's own case.
    const SweepCase& reference = report.at({d.destination, kReferenceOrder, kTellingColour, alpha});
    for (std::size_t p = 0; p < kSamplePoints.size(); ++p) {
      // An alpha takes one row for each sample point and is printed on the first alone; five
      // spaces keep the columns of the others in place.
      out += p == 0 ? fmt::format("{:5}", alpha) : std::string(5, ' ');
      out += fmt::format("  {:<5.5}  {:<11}", reference.points[p].backdropName,
                         rgbText(reference.points[p].blendingIdeal));
      for (const ChannelOrderInfo& order : kChannelOrders) {
        const SweepCase& c = report.at({d.destination, order.order, kTellingColour, alpha});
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
  // One row an alpha is enough here: the value is the stored cell's pixel, read before any
  // backdrop comes into play.
  for (const int alpha : kTellingAlphas) {
    out += fmt::format("{:5}", alpha);
    for (const ChannelOrderInfo& order : kChannelOrders) {
      const SweepCase& c = report.at({d.destination, order.order, kTellingColour, alpha});
      out += fmt::format("  {:<15}", rgbaText(c.cellPixel));
    }
    out += '\n';
  }
  return out;
}

}  // namespace

std::string toText(const SweepReport& report, bool detailed) {
  const SweepSummary summary = summarize(report);
  std::string out = librariesText(report.libraries);
  // The summary lists the measured destinations, which may be fewer than the report's, where
  // refused and unusable ones also have a record.
  const std::size_t measured = summary.destinations.size();
  out += wrapped(fmt::format("Sweep: {} orders x {} colours x {} alphas onto {} of {} "
                             "destinations, {} cases; each cell drawn once, its disc's {} x {} "
                             "corner blitted alone at (0, 0) onto a fresh copy of each "
                             "destination's 400 x 400 backdrop",
                             kChannelOrders.size(), kColours.size(), kAlphaLevels, measured,
                             report.destinations.size(), measured * kCasesPerDestination,
                             kDiscCorner, kDiscCorner),
                 80, 0) +
         "\n\n";
  out += destinationsText(report);
  if (measured > 0) {
    out += matrixText(report, summary);
    out += errorsText(report, summary);
    out += destinationAlphaText(report, summary);
    // The detailed report leaves out the one-alpha table, as each destination gets its own tables
    // at several alphas.
    if (detailed) {
      for (const DestinationSummary& d : summary.destinations) out += detailText(report, d);
    } else {
      out += tellingText(report, summary);
    }
  }

  // The reference order's own cases are taken off each destination's total, so the closing line
  // counts just the cases that were compared with RGBA.
  const std::size_t compared = measured * (kCasesPerDestination - kCasesPerOrder);
  out += '\n';
  if (summary.differingCases == 0) {
    out += fmt::format("Every order matches RGBA in all {} cases\n", compared);
  } else {
    int destinations = 0;
    // The comparison gives 0 or 1, so this counts destinations and not cases.
    for (const DestinationSummary& d : summary.destinations) destinations += d.differingCases > 0;
    out += fmt::format("Orders unlike RGBA on {} of {} destinations: {} of {} cases, by up to {}\n",
                       destinations, measured, summary.differingCases, compared,
                       summary.largestDifference);
  }
  out += fmt::format("Largest blending error: {}; largest overall error: {}\n",
                     std::abs(summary.blending.error), std::abs(summary.overall.error));
  // This line and the next about screens appear only when there is something to tell, so their
  // absence means a count of zero.
  if (summary.casesChangingAlpha > 0) {
    out += fmt::format("A blit changed the destination's alpha in {} cases\n",
                       summary.casesChangingAlpha);
  }
  if (summary.unusableScreens > 0) {
    out += fmt::format("Screens unusable: {}\n", summary.unusableScreens);
  }
  return withoutTrailingSpaces(out);
}

}  // namespace blendgrid
