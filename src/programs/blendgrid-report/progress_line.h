// One line on a terminal that says how far long work has come: what is
// done of how much, the time taken and the time left. It is redrawn in
// place and cleared when it goes. Where standard error is not a terminal
// it shows nothing, so that logs and tests stay clean.
//
// The line never wraps, which would leave a row behind at each redraw: it
// is cut to one column less than the terminal is wide, so that the cursor
// stops short of the last column, and it follows the terminal as it is
// resized, from the next redraw on (SIGWINCH, while the line is there and
// where nobody else has taken it).
#pragma once

#include <signal.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace blendgrid::cli {

class ProgressLine {
 public:
  // what the work is, and what its units are: "measuring the sweep",
  // "cases".
  ProgressLine(std::string what, std::string units);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Whether it shows anything at all.
  bool onTerminal() const { return onTerminal_; }
  void show(std::size_t done, std::size_t total);

 private:
  std::string what_;
  std::string units_;
  bool onTerminal_;
  bool drawn_ = false;
  bool followsResizes_ = false;
  struct sigaction resizeBefore_ {};
  std::size_t columns_ = 0;  // the terminal's width; 0 where it does not say
  std::chrono::steady_clock::time_point start_;
};

// The line as it shows done of total after elapsed seconds: "measuring the
// sweep: 12288 of 36864 cases, 0.4 s, about 0.8 s left".
std::string progressText(const std::string& what, const std::string& units, std::size_t done,
                         std::size_t total, double elapsed);

}  // namespace blendgrid::cli
