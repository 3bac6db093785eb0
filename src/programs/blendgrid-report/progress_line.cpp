#include "progress_line.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace blendgrid::cli {
namespace {

std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, s < 10 ? "%.1f s" : "%.0f s", s);
  return text;
}

// Written whole or not at all: a line cut short is redrawn a tick later.
void writeToTerminal(const std::string& text) {
  if (write(STDERR_FILENO, text.data(), text.size()) < 0) return;
}

// Back to the start of the line, and everything after the cursor cleared.
constexpr const char* kRedraw = "\r\033[K";

}  // namespace

std::string progressText(const std::string& what, const std::string& units, std::size_t done,
                         std::size_t total, double elapsed) {
  std::string text = what + ": " + std::to_string(done) + " of " + std::to_string(total) + " " +
                     units + ", " + seconds(elapsed);
  if (done > 0 && done < total) {
    const double left = elapsed * static_cast<double>(total - done) / static_cast<double>(done);
    text += ", about " + seconds(left) + " left";
  }
  return text;
}

ProgressLine::ProgressLine(std::string what, std::string units)
    : what_(std::move(what)),
      units_(std::move(units)),
      onTerminal_(isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() {
  if (drawn_) writeToTerminal(kRedraw);
}

void ProgressLine::show(std::size_t done, std::size_t total) {
  if (!onTerminal_) return;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  writeToTerminal(kRedraw + progressText(what_, units_, done, total, elapsed.count()));
  drawn_ = true;
}

}  // namespace blendgrid::cli
