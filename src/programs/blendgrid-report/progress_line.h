// One line on a terminal that says how far long work has come: what is
// done of how much, the time taken and the time left. It is redrawn in
// place and cleared when it goes. Where standard error is not a terminal
// it shows nothing, so that logs and tests stay clean.
#pragma once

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
  std::chrono::steady_clock::time_point start_;
};

// The line as it shows done of total after elapsed seconds: "measuring the
// sweep: 12288 of 36864 cases, 0.4 s, about 0.8 s left".
std::string progressText(const std::string& what, const std::string& units, std::size_t done,
                         std::size_t total, double elapsed);

}  // namespace blendgrid::cli
