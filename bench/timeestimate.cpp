// Machining-time estimate of a G-code program the size of the 8-inlet sample's upper block
// (about 80,000 lines): parsing and planning, from text in memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "post/TimeEstimate.h"

namespace {

// A spiral of short cutting moves with falling feed, in the post processor's format.
std::string SpiralProgram(int moves) {
  std::string text =
      "(BLOCK THICKNESS 254 mm)\r\nS6000\r\nG21 (METRIC)\r\nG0X0.00Y0.00\r\n"
      "G0Z300.00\r\nG1Z250.00F1270\r\n";
  char line[96];
  for (int i = 1; i <= moves; ++i) {
    const double a = i * 0.02, r = 500.0 - i * 0.005;
    std::snprintf(line, sizeof line, "X%.2fY%.2fZ%.2fF%d\r\n", r * std::cos(a), r * std::sin(a),
                  250.0 - i * 0.002, 10160 - (i / 1000) * 50);
    text += line;
  }
  return text + "G0Z300.00\r\nM30\r\n";
}

void BM_EstimateSpiral(benchmark::State& state) {
  const std::string program = SpiralProgram(static_cast<int>(state.range(0)));
  const MACHINE_MOTION machine;
  for (auto _ : state) benchmark::DoNotOptimize(te_Estimate(program, machine).seconds);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * program.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EstimateSpiral)->Arg(80000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
