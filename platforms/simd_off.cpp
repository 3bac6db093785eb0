// Preloaded into a program that runs on the classic SDL 1.2, this answers
// "no" to every question SDL asks of the CPU's vector units, so that SDL
// picks its plain C blitters. It works where SDL asks through its own
// exported functions (through the PLT), which a preloaded library stands in
// for; where it asks otherwise, nothing here is called.
//
// So that a run can tell which it was, each function asked is named, once
// per process, on a line of its own at the end of the file that
// BLENDGRID_SIMD_OFF_LOG names (the sweep's worker processes each add theirs).
#include <SDL_cpuinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

void noteAsked(const char* name, std::atomic<bool>& noted) {
  if (noted.exchange(true)) return;
  const char* log = std::getenv("BLENDGRID_SIMD_OFF_LOG");
  if (log == nullptr || *log == '\0') return;
  const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[64];
  const std::size_t length = std::strlen(name);
  if (length + 1 <= sizeof line) {
    std::memcpy(line, name, length);
    line[length] = '\n';
    // One write of the whole line: appends from several processes do not mix.
    [[maybe_unused]] const ssize_t written = write(fd, line, length + 1);
  }
  close(fd);
}

}  // namespace

#define BLENDGRID_ANSWER_NO(function)      \
  extern "C" SDL_bool function(void) {     \
    static std::atomic<bool> noted{false}; \
    noteAsked(#function, noted);           \
    return SDL_FALSE;                      \
  }

BLENDGRID_ANSWER_NO(SDL_HasRDTSC)
BLENDGRID_ANSWER_NO(SDL_HasMMX)
BLENDGRID_ANSWER_NO(SDL_HasMMXExt)
BLENDGRID_ANSWER_NO(SDL_Has3DNow)
BLENDGRID_ANSWER_NO(SDL_Has3DNowExt)
BLENDGRID_ANSWER_NO(SDL_HasSSE)
BLENDGRID_ANSWER_NO(SDL_HasSSE2)
BLENDGRID_ANSWER_NO(SDL_HasAltiVec)
