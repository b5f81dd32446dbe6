// Arc fitting of a run the size of the 8-inlet sample's upper block (about 95,000 cutting
// moves): a spiral over a dome, written to 0.01 mm, fitted to 0.005 mm.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "post/ArcFit.h"

namespace {

std::vector<CVec3> DomeSpiral(int points) {
  std::vector<CVec3> p;
  p.reserve(points);
  for (int i = 0; i < points; ++i) {
    const double a = i * 0.01, r = 500.0 - i * 0.005;
    const double z = 150.0 + 100.0 * std::cos(r / 500.0 * 1.5);
    p.emplace_back(std::round(r * std::cos(a) * 100.0) / 100.0,
                   std::round(r * std::sin(a) * 100.0) / 100.0, std::round(z * 100.0) / 100.0);
  }
  return p;
}

void BM_FitDomeSpiral(benchmark::State& state) {
  const std::vector<CVec3> points = DomeSpiral(static_cast<int>(state.range(0)));
  const ARC_RULES rules;
  size_t pieces = 0;
  for (auto _ : state) {
    pieces = arc_Fit(points, rules).size();
    benchmark::DoNotOptimize(pieces);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_FitDomeSpiral)->Arg(95000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
