// Speed of the surface tool compensation over the default spiral of a junction prebench:
// single-thread queries per second, and the whole tool path calculation with 1, 2 and 4 jobs.
//   build/bin/bench_compensation --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "cam/Cnc.h"
#include "cam/PathPatterns.h"
#include "cam/RadJobs.h"
#include "cam/TComp.h"
#include "cam/ToolDef.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Stand-in for the joined junction surface: the default cone top (radius 508, apex 101.6
// above a 25.4 rim) cut by eight round-bottomed channels of radius 75 running from the rim
// to the centre, as a polar grid of about 150,000 triangles.
std::unique_ptr<CTriangleMesh> JunctionSurface() {
  const double R = 508.0, rim = 25.4, apex = 101.6 + 25.4, chan = 75.0;
  const int rings = 110, sectors = 720;
  auto m = std::make_unique<CTriangleMesh>();
  auto height = [&](double x, double y) {
    const double r = std::hypot(x, y);
    double z = apex - (apex - rim) * r / R;
    for (int c = 0; c < 8; ++c) {
      const double a = c * kPi / 4.0 + (c == 0 ? 0.0 : 0.1);
      const double along = x * std::cos(a) + y * std::sin(a);
      const double across = -x * std::sin(a) + y * std::cos(a);
      if (along < 0.0 || std::fabs(across) >= chan) continue;
      const double bottom = rim - 10.0 + 0.02 * along - std::sqrt(chan * chan - across * across);
      z = std::min(z, bottom + chan * 0.6);
    }
    return z;
  };
  m->InsertVertex(0.0, 0.0, height(0.0, 0.0));
  for (int i = 1; i <= rings; ++i) {
    const double r = R * i / rings;
    for (int j = 0; j < sectors; ++j) {
      const double a = 2.0 * kPi * j / sectors;
      m->InsertVertex(r * std::cos(a), r * std::sin(a), height(r * std::cos(a), r * std::sin(a)));
    }
  }
  auto idx = [&](int ring, int j) { return 1 + (ring - 1) * sectors + (j % sectors); };
  for (int j = 0; j < sectors; ++j) m->AddFace(0, idx(1, j), idx(1, j + 1));
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < sectors; ++j) {
      m->AddFace(idx(i, j), idx(i + 1, j), idx(i + 1, j + 1));
      m->AddFace(idx(i, j), idx(i + 1, j + 1), idx(i, j + 1));
    }
  m->CDUpdateVertexFaceList();
  m->CalcMinMax();
  return m;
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
  std::unique_ptr<CTriangleMesh> mesh = JunctionSurface();
  std::vector<DCRV3> spiral;
  std::vector<DCRV3> samples;
  Fixture() {
    cnc.Default();
    // The milling plan's spiral over the default prebench (radius 508).
    path_CircleSpiral(508.0 + cnc.toolRadius - cnc.stepOver, cnc.stepOver, 0.0, 0.05, spiral);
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

void BM_CalculateToolPath(benchmark::State& state) {
  Fixture& f = Fx();
  Rad_SetJobCount(static_cast<int>(state.range(0)));
  size_t out = 0;
  const double cpu0 = ProcessCpuSeconds();
  for (auto _ : state) {
    std::vector<DCRV3> path = f.spiral;
    if (CalculateToolPath(f.mesh.get(), "Calculating tool path...", path))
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

}  // namespace

BENCHMARK_MAIN();
