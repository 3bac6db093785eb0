// What the program costs: one full draw of the comparison pattern on the
// offscreen video driver, its two halves, and the CPU the wait loop uses while
// it sleeps through real one-second turns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "headless_screen.h"
#include "pattern.h"
#include "wait_loop.h"

namespace {

using blendgrid::testing::HeadlessScreen;

void BM_DrawComparisonPattern(benchmark::State& state) {
  HeadlessScreen screen;
  if (!screen.error().empty()) return state.SkipWithError(screen.error().c_str());
  for (auto _ : state) {
    blendgrid::drawComparisonPattern();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawComparisonPattern)->Unit(benchmark::kMicrosecond);

void BM_DrawStripedBackdrop(benchmark::State& state) {
  HeadlessScreen screen;
  if (!screen.error().empty()) return state.SkipWithError(screen.error().c_str());
  for (auto _ : state) {
    blendgrid::drawStripedBackdrop();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawStripedBackdrop)->Unit(benchmark::kMicrosecond);

// One cell: surface created, disc drawn, blitted, surface freed. Argument:
// the cell's row in the table (an opaque one and a translucent one).
void BM_DrawCell(benchmark::State& state) {
  HeadlessScreen screen;
  if (!screen.error().empty()) return state.SkipWithError(screen.error().c_str());
  const blendgrid::Cell& cell = blendgrid::kCells[state.range(0)];
  for (auto _ : state) {
    benchmark::DoNotOptimize(blendgrid::drawCell(cell));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawCell)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

// The real wait loop with SDL's poll and sleep: four mouse motions and a key
// press queued, so one call takes five turns of one second. Reports the
// process's CPU time per turn and as a share of the wall-clock time.
void BM_WaitLoopIdle(benchmark::State& state) {
  HeadlessScreen screen;
  if (!screen.error().empty()) return state.SkipWithError(screen.error().c_str());
  constexpr int kTurns = 5;
  double cpuSeconds = 0, wallSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SDL_Event event{};
    for (int i = 0; i < kTurns - 1; ++i) {
      event.type = SDL_MOUSEMOTION;
      SDL_PushEvent(&event);
    }
    event.type = SDL_KEYDOWN;
    SDL_PushEvent(&event);
    state.ResumeTiming();
    const std::clock_t cpu0 = std::clock();
    const auto wall0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(blendgrid::waitForKeyOrQuit(blendgrid::sdlEventPump()));
    cpuSeconds += double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  }
  const double turns = double(state.iterations()) * kTurns;
  state.counters["cpu_us_per_turn"] = 1e6 * cpuSeconds / turns;
  state.counters["cpu_percent"] = 100 * cpuSeconds / wallSeconds;
}
BENCHMARK(BM_WaitLoopIdle)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
