// Pages for a browser: one self-contained HTML file, its styles and its
// pictures inline, no script and nothing fetched, so that it reads the same
// wherever it is opened, attached or published, with JavaScript off. Every
// string goes in as text and is escaped where it is written: a stored run's
// "<script>" shows as those eight characters. Tables put their failing rows
// before the equal ones, and scroll sideways on a narrow window rather than
// being cut off; printed, they fit the width of A4.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/pixels.h"

namespace blendgrid {

// text as HTML shows it: &, <, >, " and ' as references, and a control
// character as "\x1b". A string from outside goes through printable()
// (names.h) first, as it does for the text.
std::string htmlEscaped(std::string_view text);

// A picture for a page: the PNG file's bytes, and what it shows, said for
// whoever cannot see it.
struct PageImage {
  std::string png;
  std::string alt;
  std::string caption;
};

struct HtmlCell {
  std::string text;  // its lines, one under another
  std::string link;  // a page beside this one, where the cell leads
  // What the cell counts, for whoever reads the page as data: "equal",
  // "cell", the name of a check; empty for a cell of words.
  std::string counts;
  bool number = false;  // right-aligned, in figures of one width
};

// A cell of words.
HtmlCell textCell(std::string words);

// A cell of a number, counting what `counts` names (or nothing).
HtmlCell numberCell(long long value, std::string counts = {});

struct HtmlRow {
  std::vector<HtmlCell> cells;
  bool failing = false;
};

struct HtmlTable {
  std::string id;  // the table's anchor and, for whoever reads the page, its name
  std::string caption;
  std::vector<std::string> headers;
  std::vector<HtmlRow> rows;  // written failing rows first, each group in this order

  HtmlRow& addRow(bool failing) {
    rows.push_back({{}, failing});
    return rows.back();
  }
};

// A page built section by section; finish() gives the whole file.
class HtmlPage {
 public:
  // title: of the window and the page's first heading.
  explicit HtmlPage(std::string_view title);

  void heading(std::string_view text);     // a section's heading
  void subheading(std::string_view text);  // a part of a section
  void paragraph(std::string_view text);
  // The pairs as a list of terms and what they are: the libraries and the
  // machine at the top of a page.
  void facts(const std::vector<std::pair<std::string, std::string>>& items);
  // Items of a list, each a few words.
  void list(const std::vector<std::string>& items);
  void table(const HtmlTable& table);
  void figure(const PageImage& image);

  std::string finish() &&;

 private:
  std::string body_;
  std::string title_;
};

// r,g,b of a colour read back: "255,0,0".
std::string rgbCellText(const Rgba& c);

}  // namespace blendgrid
