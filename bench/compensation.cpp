// Speed of the surface tool compensation over the milling plan's spiral on the 8-inlet
// junction sample with the default ball end: single-thread queries per second, the search
// structure build, and the whole tool path calculation with 1, 2 and 4 jobs.
//   build/bin/bench_compensation --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "cam/Cnc.h"
#include "cam/PathPatterns.h"
#include "cam/RadJobs.h"
#include "cam/TComp.h"
#include "cam/ToolDef.h"
#include "model/PrebenchModel.h"

namespace {

// The joined surface of the 8-inlet junction sample, rebuilt as the program does.
std::unique_ptr<CPrebenchModel> Junction8() {
  cnc.Default();
  auto model = std::make_unique<CPrebenchModel>();
  model->milling.stepOver = cnc.stepOver;
  model->milling.toolRadius = cnc.toolRadius;
  model->milling.cuttingLength = cnc.cuttingLength;
  if (model->Open(std::string(VORN_SOURCE_DIR) + "/samples/junction8.PRE")) {
    std::fprintf(stderr, "samples/junction8.PRE not readable\n");
    std::exit(1);
  }
  PREBENCH_INPUT input = model->SetData(true);
  if (model->InputChanged(&input) != MODEL_REBUILD::Rebuilt) {
    std::fprintf(stderr, "junction8 model not built\n");
    std::exit(1);
  }
  return model;
}

// The query positions the jobs ask for: every path point plus samples every stepAlong.
std::vector<DCRV3> Samples(const std::vector<DCRV3>& path, double step) {
  std::vector<DCRV3> s;
  s.push_back(path[0]);
  for (size_t i = 1; i < path.size(); ++i) {
    const double dx = path[i].x - path[i - 1].x, dy = path[i].y - path[i - 1].y;
    const double k = std::trunc(std::hypot(dx, dy) / step);
    for (int j = 1; j < k; ++j)
      s.push_back({path[i - 1].x + dx * j / k, path[i - 1].y + dy * j / k, 0.0, 0});
    s.push_back(path[i]);
  }
  return s;
}

struct Fixture {
  std::unique_ptr<CPrebenchModel> model = Junction8();
  std::unique_ptr<CTriangleMesh> mesh{bf_ConcatenateMeshes(model->base)};
  std::vector<DCRV3> spiral;
  std::vector<DCRV3> samples;
  Fixture() {
    // The milling plan's spiral over the prebench, with the default ball end.
    const double radius = model->base.radius;
    path_CircleSpiral(radius + cnc.toolRadius - cnc.stepOver, cnc.stepOver,
                      model->base.blockThickness, 0.05, spiral);
    samples = Samples(spiral, cnc.stepAlong);
  }
};

Fixture& Fx() {
  static Fixture f;
  return f;
}

double PeakRssMb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0.0;
}

// CPU seconds of the whole process (all threads) so far: on a machine shared with other
// work the wall time says little, the CPU time what the calculation costs.
double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec +
         u.ru_stime.tv_usec * 1e-6;
}

void BM_BuildSearchStructure(benchmark::State& state) {
  Fixture& f = Fx();
  tdef_Init();
  TOOLDEF t = tdef_BallEnd(cnc.toolRadius, cnc.materialLeft, 0.05);
  for (auto _ : state) {
    TComp_srfInit(t);
    TComp_srfBuildSearchStructure(f.mesh.get(), 0.0);
    TComp_srfTerm();
  }
  tdef_Term();
}
BENCHMARK(BM_BuildSearchStructure)->Unit(benchmark::kMillisecond);

void BM_SrfComp(benchmark::State& state) {
  Fixture& f = Fx();
  tdef_Init();
  TOOLDEF t = tdef_BallEnd(cnc.toolRadius, cnc.materialLeft, 0.05);
  TComp_srfInit(t);
  TComp_srfBuildSearchStructure(f.mesh.get(), 0.0);
  size_t i = 0;
  double sink = 0.0;
  for (auto _ : state) {
    sink += TComp_srfComp(f.samples[i]);
    if (++i == f.samples.size()) i = 0;
  }
  benchmark::DoNotOptimize(sink);
  TComp_srfTerm();
  tdef_Term();
  state.SetItemsProcessed(state.iterations());
  state.counters["faces"] = static_cast<double>(f.mesh->FaceCount());
  state.counters["peakMB"] = PeakRssMb();
}
BENCHMARK(BM_SrfComp);

// The same queries answered for the true ball (what the milling uses for a ball end).
void BM_SrfCompBall(benchmark::State& state) {
  Fixture& f = Fx();
  tdef_Init();
  TOOLDEF t = tdef_BallEnd(cnc.toolRadius, cnc.materialLeft, 0.05);
  TComp_srfInitBall(t, cnc.toolRadius + cnc.materialLeft);
  TComp_srfBuildSearchStructure(f.mesh.get(), 0.0);
  size_t i = 0;
  double sink = 0.0;
  for (auto _ : state) {
    sink += TComp_srfComp(f.samples[i]);
    if (++i == f.samples.size()) i = 0;
  }
  benchmark::DoNotOptimize(sink);
  TComp_srfTerm();
  tdef_Term();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SrfCompBall);

// The check of a straight move of the ball between neighbouring compensated samples.
void BM_SweepClear(benchmark::State& state) {
  Fixture& f = Fx();
  tdef_Init();
  TOOLDEF t = tdef_BallEnd(cnc.toolRadius, cnc.materialLeft, 0.05);
  TComp_srfInitBall(t, cnc.toolRadius + cnc.materialLeft);
  TComp_srfBuildSearchStructure(f.mesh.get(), 0.0);
  std::vector<CVec3> tips;
  for (const DCRV3& p : f.samples) tips.emplace_back(p.x, p.y, TComp_srfComp(p));
  size_t i = 1, clear = 0;
  for (auto _ : state) {
    clear += TComp_srfSweepClear(tips[i - 1], tips[i], 0.01) ? 1 : 0;
    if (++i == tips.size()) i = 1;
  }
  benchmark::DoNotOptimize(clear);
  TComp_srfTerm();
  tdef_Term();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SweepClear);

void BM_CalculateToolPath(benchmark::State& state) {
  Fixture& f = Fx();
  Rad_SetJobCount(static_cast<int>(state.range(0)));
  size_t out = 0;
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    std::vector<DCRV3> path = f.spiral;
    if (CalculateToolPath(f.model->base, "Calculating tool path...", path))
      state.SkipWithError("calculation failed");
    out = path.size();
  }
  Rad_SetJobCount(0);
  state.counters["cpuSec"] = (ProcessCpuSeconds() - cpu0) / static_cast<double>(state.iterations());
  state.counters["spiralPts"] = static_cast<double>(f.spiral.size());
  state.counters["queries"] = static_cast<double>(f.samples.size());
  state.counters["resultPts"] = static_cast<double>(out);
  state.counters["peakMB"] = PeakRssMb();
}
BENCHMARK(BM_CalculateToolPath)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The jobs alone, over a structure built once: what more threads speed up.
void BM_CompensationJobs(benchmark::State& state) {
  Fixture& f = Fx();
  Rad_SetJobCount(static_cast<int>(state.range(0)));
  std::unique_ptr<CTriangleMesh> mesh(bf_ConcatenateMeshes(f.model->base));
  if (Rad_Init(mesh.get(), 0.0, "Calculating tool path...")) state.SkipWithError("init failed");
  size_t out = 0;
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    if (Rad_RunThreads(f.spiral)) state.SkipWithError("start failed");
    while (!Rad_ThreadsDone()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::vector<DCRV3> path;
    Rad_ConcatenateThreads(path);
    out = path.size();
  }
  state.counters["cpuSec"] = (ProcessCpuSeconds() - cpu0) / static_cast<double>(state.iterations());
  state.counters["resultPts"] = static_cast<double>(out);
  Rad_Term();
  Rad_SetJobCount(0);
}
BENCHMARK(BM_CompensationJobs)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
