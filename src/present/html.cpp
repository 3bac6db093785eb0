/*
 * Builds a page as one growing string: each section method appends finished markup to body_, so
 * the sections stand in the order of the calls, and finish() puts the head, the styles and the
 * closing tags around them. Callers hand over plain text, which is escaped at the point where it
 * enters the markup; a picture's bytes go through base64 instead. Markup passed in as text would
 * show as text.
 */
#include "present/html.h"

#include <fmt/format.h>

#include <algorithm>

namespace blendgrid {
namespace {

// The page's looks, in one place. Tables scroll within their own box on a
// narrow window; on paper they take the page's width and break their cells
// instead. The failing rows are marked by a word in their first cell and a
// bar in the Okabe-Ito vermilion, not by colour alone.
constexpr std::string_view kStyle = R"(
:root { color-scheme: light; }
body { font: 15px/1.45 system-ui, sans-serif; color: #111; background: #fff;
       max-width: 80em; margin: 0 auto; padding: 0 1em 2em; }
h1 { font-size: 1.5em; margin: .8em 0 .3em; }
h2 { font-size: 1.2em; margin: 1.6em 0 .4em; border-bottom: 1px solid #ccc; }
h3 { font-size: 1em; margin: 1.2em 0 .3em; }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: .1em 1em; margin: .5em 0; }
dl.facts dt { font-weight: 600; }
dl.facts dd { margin: 0; overflow-wrap: anywhere; }
.scroll { overflow-x: auto; max-width: 100%; margin: .4em 0 1.2em; }
table { border-collapse: collapse; font-size: .9em; }
caption { text-align: left; font-weight: 600; padding: .2em 0; caption-side: top; }
th, td { border: 1px solid #bbb; padding: .15em .45em; text-align: left; vertical-align: top; }
th { background: #eee; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
tr.failing td:first-child { border-left: .35em solid #d55e00; }
tr.failing td:first-child::before { content: "\2717\00a0"; color: #d55e00; }
figure { margin: 1em 0; overflow-x: auto; }
figure img { display: block; border: 1px solid #ccc; }
figcaption { font-size: .9em; color: #333; }
a { color: #0060a8; }
@page { size: A4; margin: 14mm; }
@media print {
  body { font-size: 9pt; max-width: none; padding: 0; }
  .scroll { overflow: visible; }
  table { width: 100%; table-layout: fixed; font-size: 7.5pt; }
  th, td { overflow-wrap: anywhere; word-break: break-word; white-space: normal; padding: .1em .2em; }
  td.n { white-space: normal; }
  tr { break-inside: avoid; }
  figure { break-inside: avoid; overflow: visible; }
  figure img { max-width: 100%; height: auto; }
}
)";

// The standard alphabet of RFC 4648, for a picture's data: URL.
std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four digits for every three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Where char is signed, a byte of 0x80 or more would turn negative, and its sign bits would
  // spoil the other bytes of the group; the cast prevents that.
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  // Three bytes make 24 bits, read off as four digits of 6 bits from the top: the bytes 1, 2, 3
  // make 0x010203, the digits 0, 16, 8, 3, and so "AQID".
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    for (const int shift : {18, 12, 6, 0}) out += kDigits[n >> shift & 63];
  }
  // One byte left over: its 8 bits, filled up with zeros, need two digits, and two signs fill the
  // group. A last byte of 1 gives "AQ==".
  if (i + 1 == bytes.size()) {
    const unsigned n = at(i) << 16;
    out += {kDigits[n >> 18 & 63], kDigits[n >> 12 & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    // Two bytes left over: 16 bits need three digits and one sign. The bytes 1, 2 give "AQI=".
    const unsigned n = at(i) << 16 | at(i + 1) << 8;
    out += {kDigits[n >> 18 & 63], kDigits[n >> 12 & 63], kDigits[n >> 6 & 63], '='};
  }
  return out;
}

// The cell's class and what it counts become attributes of the td, the latter left out when empty,
// so that a reader of the data finds the counts without parsing the words.
std::string cellHtml(const HtmlCell& cell) {
  std::string attributes = cell.number ? " class=\"n\"" : "";
  if (!cell.counts.empty()) attributes += " data-counts=\"" + htmlEscaped(cell.counts) + "\"";
  // A cell's lines, one under another.
  std::string text = htmlEscaped(cell.text);
  // This has to follow the escaping, which keeps line feeds but would turn the brackets of a tag
  // put in earlier into references. The search goes on from the tag just written, which holds no
  // line feed itself.
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
    text.replace(at, 1, "<br>");
  }
  if (cell.link.empty()) return "<td" + attributes + ">" + text + "</td>";
  return "<td" + attributes + "><a href=\"" + htmlEscaped(cell.link) + "\">" + text + "</a></td>";
}

}  // namespace

// Goes over the input once and writes to a second string, so the & of a reference already written
// is not escaped again. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text whole.
std::string htmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // Both kinds of quote are replaced, so the result can also stand inside a quoted attribute,
      // as the links and ids here do.
      case '\'':
        out += "&#39;";
        break;
      default:
        // A line feed stays for cellHtml() to turn into a break; a tab becomes "\x09". Without the
        // cast, a signed char from a UTF-8 sequence would compare as less than 0x20 and be taken
        // for a control character.
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f) {
          out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  return out;
}

HtmlCell textCell(std::string words) {
  HtmlCell cell;
  cell.text = std::move(words);
  return cell;
}

HtmlCell numberCell(long long value, std::string counts) {
  // The values are given by position, so they depend on the order of HtmlCell's fields: text,
  // link, counts, number.
  return HtmlCell{std::to_string(value), {}, std::move(counts), true};
}

// Alpha is left out of the text, so two colours that differ in alpha alone read the same.
std::string rgbCellText(const Rgba& c) { return fmt::format("{},{},{}", c.r, c.g, c.b); }

// title_ is kept escaped, ready for both places that use it. body_ is filled in the constructor's
// body because it is declared before title_, and an initialiser for it would read title_ before
// that is built.
HtmlPage::HtmlPage(std::string_view title) : title_(htmlEscaped(title)) {
  body_ = "<h1>" + title_ + "</h1>\n";
}

void HtmlPage::heading(std::string_view text) { body_ += "<h2>" + htmlEscaped(text) + "</h2>\n"; }

void HtmlPage::subheading(std::string_view text) {
  body_ += "<h3>" + htmlEscaped(text) + "</h3>\n";
}

void HtmlPage::paragraph(std::string_view text) { body_ += "<p>" + htmlEscaped(text) + "</p>\n"; }

void HtmlPage::facts(const std::vector<std::pair<std::string, std::string>>& items) {
  body_ += "<dl class=\"facts\">\n";
  for (const auto& [term, value] : items) {
    body_ += "<dt>" + htmlEscaped(term) + "</dt><dd>" + htmlEscaped(value) + "</dd>\n";
  }
  body_ += "</dl>\n";
}

void HtmlPage::list(const std::vector<std::string>& items) {
  body_ += "<ul>\n";
  for (const std::string& item : items) body_ += "<li>" + htmlEscaped(item) + "</li>\n";
  body_ += "</ul>\n";
}

// The number of cells in a row is not checked against the headers; the caller keeps them in step.
void HtmlPage::table(const HtmlTable& table) {
  body_ += "<div class=\"scroll\"><table";
  if (!table.id.empty()) body_ += " id=\"" + htmlEscaped(table.id) + "\"";
  body_ += ">\n<caption>" + htmlEscaped(table.caption) + "</caption>\n<thead><tr>";
  for (const std::string& header : table.headers) {
    body_ += "<th scope=\"col\">" + htmlEscaped(header) + "</th>";
  }
  body_ += "</tr></thead>\n<tbody>\n";
  // Two passes over the same rows, the failing ones first, keep the caller's order within each
  // group without sorting or copying: rows 1, 2 (failing), 3, 4 (failing) come out as 2, 4, 1, 3.
  for (const bool failing : {true, false}) {
    for (const HtmlRow& row : table.rows) {
      if (row.failing != failing) continue;
      body_ += failing ? "<tr class=\"failing\">" : "<tr>";
      for (const HtmlCell& cell : row.cells) body_ += cellHtml(cell);
      body_ += "</tr>\n";
    }
  }
  body_ += "</tbody></table></div>\n";
}

void HtmlPage::figure(const PageImage& image) {
  body_ += "<figure><img src=\"data:image/png;base64," + base64(image.png) + "\" alt=\"" +
           htmlEscaped(image.alt) + "\"><figcaption>" + htmlEscaped(image.caption) +
           "</figcaption></figure>\n";
}

// Callable only on a page given up, as in std::move(page).finish(): the body is moved out, so the
// page is not to be used afterwards.
std::string HtmlPage::finish() && {
  // The policy has to allow what the page itself carries: data: for the pictures of figure() and
  // inline styles for the style element. A new kind of content, such as a font, would need its own
  // entry.
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         // Nothing runs and nothing is fetched, whatever a string holds.
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "img-src data:; style-src 'unsafe-inline'\">\n<title>" +
         title_ + "</title>\n<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n" +
         std::move(body_) + "</body>\n</html>\n";
}

}  // namespace blendgrid
