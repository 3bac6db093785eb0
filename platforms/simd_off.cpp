// Preloaded into a program that runs on the classic SDL 1.2, this answers
// "no" to every question SDL asks of the CPU's vector units, so that SDL
// picks its plain C blitters. It works where SDL asks through its own
// exported functions (through the PLT), which a preloaded library stands in
// for; where it asks otherwise, nothing here is called.
//
// So that a run can tell which it was, it keeps which functions were asked,
// and blendgrid-report reads them through blendgrid_simd_off_asked (found
// with dlsym) into its JSON. SDL asks as it first blits, and the sweep
// blits in worker processes forked from the report: the set lives in a page
// shared with every process forked after this library was loaded, so that
// the report sees its workers' questions as well as its own.
#include <SDL_cpuinfo.h>
#include <sys/mman.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

namespace {

// Each function that answers, by its bit in the set.
constexpr std::array<const char*, 8> kAnswered = {
    "SDL_HasRDTSC",    "SDL_HasMMX", "SDL_HasMMXExt", "SDL_Has3DNow",
    "SDL_Has3DNowExt", "SDL_HasSSE", "SDL_HasSSE2",   "SDL_HasAltiVec"};

constexpr std::size_t bitOf(std::string_view function) {
  std::size_t bit = 0;
  while (bit < kAnswered.size() && function != kAnswered[bit]) ++bit;
  return bit;
}

using AskedSet = std::atomic<std::uint32_t>;

// This process's set, until the shared page is made, or where it cannot be.
AskedSet localSet{0};
AskedSet* askedSet = &localSet;

__attribute__((constructor)) void makeSharedSet() {
  // An atomic that took a lock would take one of this process's own, which
  // the other processes do not see. ARMv5 (armel) promises none when it is
  // compiled, and its kernel's helpers give one when it runs. Elsewhere the
  // compiler knows, and asking would need libatomic.
  if constexpr (!AskedSet::is_always_lock_free) {
    if (!localSet.is_lock_free()) return;
  }
  void* page =
      mmap(nullptr, sizeof(AskedSet), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return;
  askedSet = new (page) AskedSet(localSet.load());
}

SDL_bool answerNo(std::size_t function) {
  askedSet->fetch_or(std::uint32_t{1} << function);
  return SDL_FALSE;
}

}  // namespace

// Puts up to most of the functions asked so far, in any process that shares
// the set, into names (string constants of this library), and returns how
// many were asked.
extern "C" std::size_t blendgrid_simd_off_asked(const char** names, std::size_t most) {
  const std::uint32_t asked = askedSet->load();
  std::size_t count = 0;
  for (std::size_t i = 0; i < kAnswered.size(); ++i) {
    if ((asked & std::uint32_t{1} << i) == 0) continue;
    if (count < most) names[count] = kAnswered[i];
    ++count;
  }
  return count;
}

#define BLENDGRID_ANSWER_NO(function)                          \
  extern "C" SDL_bool function(void) {                         \
    constexpr std::size_t bit = bitOf(#function);              \
    static_assert(bit < kAnswered.size(), "not in kAnswered"); \
    return answerNo(bit);                                      \
  }

BLENDGRID_ANSWER_NO(SDL_HasRDTSC)
BLENDGRID_ANSWER_NO(SDL_HasMMX)
BLENDGRID_ANSWER_NO(SDL_HasMMXExt)
BLENDGRID_ANSWER_NO(SDL_Has3DNow)
BLENDGRID_ANSWER_NO(SDL_Has3DNowExt)
BLENDGRID_ANSWER_NO(SDL_HasSSE)
BLENDGRID_ANSWER_NO(SDL_HasSSE2)
BLENDGRID_ANSWER_NO(SDL_HasAltiVec)
