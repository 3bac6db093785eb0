#include "progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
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

// Set by SIGWINCH, which only says that the width is to be read again: the
// handler may touch nothing else.
volatile std::sig_atomic_t resized = 0;

extern "C" void noteResize(int) { resized = 1; }

std::size_t terminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// The first columns characters of UTF-8 text, each taken to fill one
// column, as every character of the line does; a character is never cut
// in two.
std::string firstColumns(const std::string& text, std::size_t columns) {
  std::size_t taken = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A character starts at any byte but a continuation byte (10xxxxxx).
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (taken == columns) return text.substr(0, at);
    ++taken;
  }
  return text;
}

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
      start_(std::chrono::steady_clock::now()) {
  if (!onTerminal_) return;
  // Taken only where it does what it does by default, nothing: a handler
  // that is there already is left to its owner, and the width stays as it
  // is read now.
  struct sigaction action {};
  action.sa_handler = noteResize;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGWINCH, nullptr, &resizeBefore_) == 0 && resizeBefore_.sa_handler == SIG_DFL) {
    followsResizes_ = sigaction(SIGWINCH, &action, nullptr) == 0;
  }
  resized = 0;
  columns_ = terminalColumns();
}

ProgressLine::~ProgressLine() {
  if (drawn_) writeToTerminal(kRedraw);
  if (followsResizes_) sigaction(SIGWINCH, &resizeBefore_, nullptr);
}

void ProgressLine::show(std::size_t done, std::size_t total) {
  if (!onTerminal_) return;
  // Cleared before the width is read, so that a resize after the reading
  // is read at the next redraw.
  if (resized) {
    resized = 0;
    columns_ = terminalColumns();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  std::string text = progressText(what_, units_, done, total, elapsed.count());
  if (columns_ > 0) text = firstColumns(text, columns_ - 1);
  writeToTerminal(kRedraw + text);
  drawn_ = true;
}

}  // namespace blendgrid::cli
