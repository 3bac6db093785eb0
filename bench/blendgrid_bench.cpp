// What the programs cost: one full draw of the comparison pattern on the
// offscreen video driver, its two halves, setting the screen's mode, the CPU
// the wait loop uses while it sleeps through real one-second turns, and the
// report's comparison and measurement, and reading a stored run back.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blendgrid/wait_loop.h"
#include "core/error.h"
#include "core/pattern.h"
#include "core/pixels.h"
#include "core/video.h"
#include "measure/case_space.h"
#include "measure/composite.h"
#include "measure/destinations.h"
#include "measure/library_versions.h"
#include "measure/surface_compare.h"
#include "measure/sweep.h"
#include "measure/sweep_workers.h"
#include "measure/twin_pairs.h"
#include "present/report_text.h"
#include "runs/report_json.h"
#include "runs/run_comparison.h"
#include "runs/stored_run.h"

namespace {

// The headless screen, or none after the benchmark has been told why.
std::unique_ptr<blendgrid::HeadlessVideo> startVideo(benchmark::State& state) {
  try {
    return std::make_unique<blendgrid::HeadlessVideo>();
  } catch (const blendgrid::Error& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

// A whole drawing call on the screen: the full image, or the backdrop alone.
void BM_Draw(benchmark::State& state, void (*draw)()) {
  const auto video = startVideo(state);
  if (!video) return;
  for (auto _ : state) {
    draw();
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_Draw, ComparisonPattern, &blendgrid::drawComparisonPattern)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Draw, StripedBackdrop, &blendgrid::drawStripedBackdrop)
    ->Unit(benchmark::kMicrosecond);
// The mode set again and cleared to black, as each program does once before
// it draws.
BENCHMARK_CAPTURE(
    BM_Draw, ScreenMode, +[] { blendgrid::setScreenMode(); })
    ->Unit(benchmark::kMicrosecond);

// One cell: surface created, disc drawn, blitted, surface freed. Argument:
// the cell's row in the table (an opaque one and a translucent one).
void BM_DrawCell(benchmark::State& state) {
  const auto video = startVideo(state);
  if (!video) return;
  const blendgrid::Cell& cell = blendgrid::kCells[state.range(0)];
  for (auto _ : state) {
    blendgrid::drawCell(cell);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawCell)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

// The real wait loop with SDL's poll and sleep: four mouse motions and a key
// press queued, so one call takes five turns of one second. Reports the
// process's CPU time per turn and as a share of the wall-clock time.
void BM_WaitLoopIdle(benchmark::State& state) {
  const auto video = startVideo(state);
  if (!video) return;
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

// Two surfaces of the two channel orders, N x N pixels, holding the same colours, so
// that every pixel of both is read. Second argument 0: one colour throughout,
// as in a drawn cell; 1: a new colour at every pixel, the worst case.
void BM_CompareSurfaces(benchmark::State& state) {
  const auto video = startVideo(state);
  if (!video) return;
  const int side = static_cast<int>(state.range(0));
  const bool varied = state.range(1) != 0;
  auto make = [side, varied](blendgrid::ChannelOrder order) {
    blendgrid::SurfacePtr s = blendgrid::makeSurface(order, side, side, "a surface to compare");
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const auto c = [](int v) { return static_cast<std::uint8_t>(v); };
        blendgrid::setPixel(s.get(), x, y,
                            varied ? blendgrid::Rgba{c(x), c(y), c(x ^ y), c(x + y)}
                                   : blendgrid::Rgba{10, 20, 30, 200});
      }
    }
    return s;
  };
  blendgrid::SurfacePtr rgba = make(blendgrid::ChannelOrder::RGBA);
  blendgrid::SurfacePtr abgr = make(blendgrid::ChannelOrder::ABGR);
  for (auto _ : state) {
    benchmark::DoNotOptimize(blendgrid::compareSurfaces(rgba.get(), abgr.get()));
  }
  state.SetComplexityN(state.range(0) * state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_CompareSurfaces)
    ->ArgsProduct({{50, 100, 200, 400, 800}, {0}})
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_CompareSurfaces)
    ->ArgsProduct({{50, 100, 200, 400, 800}, {1}})
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// Everything the report measures: 16 cell surfaces drawn, 16 composites on
// fresh backdrop copies, 16 comparisons and the ideal points.
void BM_MeasureTwinPairs(benchmark::State& state) {
  const auto video = startVideo(state);
  if (!video) return;
  blendgrid::SurfacePtr backdrop = blendgrid::drawnBackdrop();
  for (auto _ : state) {
    benchmark::DoNotOptimize(blendgrid::measureTwinPairs(backdrop.get()));
  }
}
BENCHMARK(BM_MeasureTwinPairs)->Unit(benchmark::kMicrosecond);

// A whole report as blendgrid-report makes it, short of the image file:
// backdrop, measurement, the full image and the table.
void BM_WholeReport(benchmark::State& state) {
  const auto video = startVideo(state);
  if (!video) return;
  for (auto _ : state) {
    blendgrid::TwinReport report;
    report.libraries = blendgrid::detectLibraryVersions(blendgrid::findRunSetting());
    blendgrid::SurfacePtr backdrop = blendgrid::drawnBackdrop();
    report.pairs = blendgrid::measureTwinPairs(backdrop.get());
    blendgrid::drawComparisonPattern();
    benchmark::DoNotOptimize(blendgrid::toText(report));
  }
}
BENCHMARK(BM_WholeReport)->Unit(benchmark::kMicrosecond);

// The destinations, as SDL gives them here: probed once, first thing, before
// any benchmark has made and freed a large block (see probeDestinations).
const std::vector<blendgrid::DestinationRecord>& destinations() {
  static const std::vector<blendgrid::DestinationRecord> probed =
      blendgrid::probeDestinations(blendgrid::everyDestination());
  return probed;
}

// The sweep's own cases measured in jobs worker processes, as
// blendgrid-report measures them, while meanwhile runs.
std::vector<blendgrid::SweepCase> sweepInWorkers(std::size_t jobs,
                                                 const std::function<void()>& meanwhile = {}) {
  const blendgrid::FamilySelection sweep = blendgrid::theSweepAlone();
  return blendgrid::measureSweepInWorkers(destinations(), sweep, blendgrid::familyUnitsOf(sweep),
                                          jobs, {}, meanwhile)
      .cases;
}

// The floor under the sweep: the library's work alone, at its least. Its
// 4096 cell surfaces drawn, and the disc's corner of each blitted once onto
// each destination measured, with nothing refilled, compared or recorded.
void BM_SweepFloor(benchmark::State& state) {
  const auto video = startVideo(state);
  if (!video) return;
  std::vector<blendgrid::SurfacePtr> targets;
  for (const blendgrid::DestinationRecord& d : destinations()) {
    if (d.measured()) targets.push_back(blendgrid::makeDestination(d));
  }
  SDL_Rect corner{0, 0, blendgrid::kDiscCorner, blendgrid::kDiscCorner};
  for (auto _ : state) {
    for (const blendgrid::ColourInfo& colour : blendgrid::kColours) {
      for (int alpha = 0; alpha < blendgrid::kAlphaLevels; ++alpha) {
        for (const blendgrid::ChannelOrderInfo& order : blendgrid::kChannelOrders) {
          const blendgrid::Cell cell{order.order, colour.colour, static_cast<std::uint8_t>(alpha),
                                     0, 0};
          blendgrid::SurfacePtr surface = blendgrid::drawCellSurface(cell);
          for (const blendgrid::SurfacePtr& target : targets) {
            SDL_Rect at{0, 0, 0, 0};
            SDL_UpperBlit(surface.get(), &corner, target.get(), &at);
          }
        }
      }
    }
  }
  state.counters["destinations"] = static_cast<double>(targets.size());
}
BENCHMARK(BM_SweepFloor)->Unit(benchmark::kMillisecond);

// The whole sweep's measurement in this one process, as one worker makes it.
void BM_Sweep(benchmark::State& state) {
  const auto video = startVideo(state);
  if (!video) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(blendgrid::measureSweep(destinations()));
  }
}
BENCHMARK(BM_Sweep)->Unit(benchmark::kMillisecond);

// The report made of it: summary, text and JSON.
void BM_SweepReport(benchmark::State& state) {
  const auto video = startVideo(state);
  if (!video) return;
  const blendgrid::SweepReport report{blendgrid::detectLibraryVersions(blendgrid::findRunSetting()),
                                      destinations(),
                                      blendgrid::measureSweep(destinations()),
                                      {}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(blendgrid::toText(report));
    benchmark::DoNotOptimize(blendgrid::jsonText(report));
  }
}
BENCHMARK(BM_SweepReport)->Unit(benchmark::kMillisecond);

// The sweep's measurement in worker processes, as blendgrid-report measures
// it: argument 0 for one a core. Wall time, since the work is in the
// workers.
void BM_SweepInWorkers(benchmark::State& state) {
  const std::size_t jobs =
      state.range(0) == 0 ? blendgrid::defaultJobs() : static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(sweepInWorkers(jobs));
  }
  state.counters["jobs"] = static_cast<double>(jobs);
}
BENCHMARK(BM_SweepInWorkers)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A full sweep's stored run read back and compared with this run, the work
// of --against alone: argument 1 for the run as .json.gz, 0 as .json.
void BM_CompareWithStoredSweep(benchmark::State& state) {
  const auto video = startVideo(state);
  if (!video) return;
  const blendgrid::SweepReport report{blendgrid::detectLibraryVersions(blendgrid::findRunSetting()),
                                      destinations(),
                                      sweepInWorkers(blendgrid::defaultJobs()),
                                      {}};
  const std::string text = blendgrid::jsonText(report);
  const bool gzipped = state.range(0) == 1;
  std::string path = "/tmp/blendgrid-bench-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    state.SkipWithError("cannot make a temporary file");
    return;
  }
  gzFile file = gzdopen(fd, gzipped ? "wb6" : "wbT");
  const bool written = file != nullptr &&
                       gzwrite(file, text.data(), static_cast<unsigned>(text.size())) ==
                           static_cast<int>(text.size()) &&
                       gzclose(file) == Z_OK;
  if (written) {
    for (auto _ : state) {
      const blendgrid::RunDigest stored = blendgrid::readStoredRun(path, blendgrid::RunKind::Sweep);
      const blendgrid::RunComparison comparison =
          blendgrid::compareRuns(blendgrid::digestOf(report), stored);
      benchmark::DoNotOptimize(blendgrid::summarize(comparison));
    }
  } else {
    state.SkipWithError("cannot write the stored run");
  }
  unlink(path.c_str());
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_CompareWithStoredSweep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// text in gzip's format, as a stored run ships.
std::string gzipped(const std::string& text) {
  z_stream stream{};
  std::string out(compressBound(static_cast<uLong>(text.size())) + 64, '\0');
  if (deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return "";
  }
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return done ? out : "";
}

// The sweep in one worker a core with a full sweep's stored run, gzipped,
// read and checked meanwhile and then compared, as --sweep --against does
// it: to set beside BM_SweepInWorkers/0, the sweep alone.
void BM_SweepInWorkersAgainstStoredSweep(benchmark::State& state) {
  std::string bytes;
  {
    const auto video = startVideo(state);
    if (!video) return;
    const blendgrid::SweepReport report{
        blendgrid::detectLibraryVersions(blendgrid::findRunSetting()),
        destinations(),
        sweepInWorkers(blendgrid::defaultJobs()),
        {}};
    bytes = gzipped(blendgrid::jsonText(report));
  }
  if (bytes.empty()) {
    state.SkipWithError("cannot gzip the stored run");
    return;
  }
  for (auto _ : state) {
    std::optional<blendgrid::RunDigest> stored;
    const std::vector<blendgrid::SweepCase> cases = sweepInWorkers(blendgrid::defaultJobs(), [&] {
      stored = blendgrid::parseStoredRun(bytes, blendgrid::RunKind::Sweep, "the stored run");
    });
    const blendgrid::SweepReport report{blendgrid::LibraryVersions{}, destinations(), cases, {}};
    benchmark::DoNotOptimize(
        blendgrid::summarize(blendgrid::compareRuns(blendgrid::digestOf(report), *stored)));
  }
}
BENCHMARK(BM_SweepInWorkersAgainstStoredSweep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  destinations();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
