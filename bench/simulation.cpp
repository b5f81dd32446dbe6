// Virtual milling speed: the main tool path of the 8-inlet sample junction (Calculate Milling
// with the built-in 1" ball end) milled into the rawstock at the default
// and the finest grid step, with one and two jobs; and, separately, building the result mesh
// (the Delaunay triangulation of the milled cells).
//   bench_simulation --benchmark_filter=Mill   wall time of the jobs
//   bench_simulation --benchmark_filter=Mesh   wall time of simu_GetMesh
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "cam/Cnc.h"
#include "cam/MillingPlan.h"
#include "cam/MillingResults.h"
#include "model/PrebenchModel.h"
#include "simulation/Simulation.h"

namespace {

struct Sample {
  std::unique_ptr<CPrebenchModel> model = std::make_unique<CPrebenchModel>();
  std::vector<DCRV3> mainPath;
  bool ok = false;
};

// The sample and its main path, made once (the compensation takes a few seconds).
Sample& Junction8() {
  static Sample s;
  if (s.ok || !s.mainPath.empty()) return s;
  BASE& b = s.model->base;
  if (ch_LoadData(b, VORN_SOURCE_DIR "/samples/junction8.PRE")) return s;
  PREBENCH_INPUT in = s.model->SetData(true);
  if (s.model->InputChanged(&in) != MODEL_REBUILD::Rebuilt) return s;
  CMillingResults results;
  if (mill_Calculate(results, b, b.scallops)) return s;
  s.mainPath = results.mainPath;
  s.ok = !s.mainPath.empty();
  std::fprintf(stderr, "junction8: radius %.1f, main path %zu points, tool radius %.2f\n", b.radius,
               s.mainPath.size(), cnc.toolRadius);
  return s;
}

void Mill(const Sample& s, double res, int jobs) {
  simu_NewRawstock(s.model->base.radius, res, SIMU_START_HEIGHT);
  simu_Init(cnc, "Simulate tool path");
  simu_SetJobRequest(jobs);
  simu_RunThreads(s.mainPath);
  while (!simu_ThreadsDone()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  simu_Term();
}

// Arguments: grid step in 1/100 mm, jobs.
void BM_SimulationMill(benchmark::State& state) {
  Sample& s = Junction8();
  if (!s.ok) {
    state.SkipWithError("sample junction8 could not be milled");
    return;
  }
  const double res = state.range(0) / 100.0;
  const int jobs = static_cast<int>(state.range(1));
  // Process CPU time (all threads): on a loaded machine the wall time hides how well the
  // work splits, the CPU time does not.
  double cpu = 0;
  for (auto _ : state) {
    const std::clock_t c0 = std::clock();
    Mill(s, res, jobs);
    cpu += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  }
  state.counters["cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
  int cells = 0;
  for (int j = 0; j < simu_RowCount(); ++j) cells += simu_CellCount(j);
  state.counters["cells"] = cells;
  state.counters["points"] = static_cast<double>(s.mainPath.size());
  simu_SetJobRequest(0);
}
BENCHMARK(BM_SimulationMill)
    ->ArgsProduct({{508, 381}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

void BM_SimulationMesh(benchmark::State& state) {
  Sample& s = Junction8();
  if (!s.ok) {
    state.SkipWithError("sample junction8 could not be milled");
    return;
  }
  Mill(s, state.range(0) / 100.0, 0);
  int faces = 0;
  for (auto _ : state) {
    std::unique_ptr<CTriangleMesh> m(simu_GetMesh());
    faces = m->FaceCount();
  }
  state.counters["faces"] = faces;
}
BENCHMARK(BM_SimulationMesh)->Arg(508)->Arg(381)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
