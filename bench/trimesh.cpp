// Hot paths of the triangle mesh: the model is rebuilt on every keystroke, so filling,
// face lists, normals/box and merging must stay cheap for meshes of ~100k faces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "TriMesh/TriangleMesh.h"
#include "export/Stl.h"

namespace {

// n x n quads, two faces each; a wavy height so normals differ.
void Fill(CTriangleMesh& m, int n) {
  m.Reserve(static_cast<size_t>(n + 1) * (n + 1), 2 * static_cast<size_t>(n) * n);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) m.InsertVertex(i, j, std::sin(i * 0.1) * std::cos(j * 0.07));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      m.faces.push_back({a, b, c});
      m.faces.push_back({a, c, d});
    }
}

constexpr int kGrid = 224;  // 100,352 faces

void BM_BuildMesh100k(benchmark::State& state) {
  for (auto _ : state) {
    CTriangleMesh m;
    Fill(m, kGrid);
    m.CDUpdateVertexFaceList();
    m.CalcMinMax();
    benchmark::DoNotOptimize(m.bbMax);
  }
  state.SetItemsProcessed(state.iterations() * 2 * kGrid * kGrid);
}
BENCHMARK(BM_BuildMesh100k)->Unit(benchmark::kMillisecond);

void BM_FaceLists100k(benchmark::State& state) {
  CTriangleMesh m;
  Fill(m, kGrid);
  for (auto _ : state) {
    m.CDUpdateVertexFaceList();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FaceLists100k)->Unit(benchmark::kMillisecond);

void BM_CalcMinMax100kPlaced(benchmark::State& state) {
  CTriangleMesh m;
  Fill(m, kGrid);
  m.Rotate(CVec3(10, 20, 30));
  m.Move(CVec3(1, 2, 3));
  for (auto _ : state) {
    m.CalcMinMax();
    benchmark::DoNotOptimize(m.bbMin);
  }
}
BENCHMARK(BM_CalcMinMax100kPlaced)->Unit(benchmark::kMillisecond);

// Joining the surfaces of a model into one mesh (layer copies, compensation surface).
void BM_Merge8x12k(benchmark::State& state) {
  CTriangleMesh parts[8];
  for (int k = 0; k < 8; ++k) {
    Fill(parts[k], 79);  // 12,482 faces each
    parts[k].Rotate(CVec3(0, 0, 45.0 * k));
  }
  for (auto _ : state) {
    CTriangleMesh all;
    for (const CTriangleMesh& p : parts) all.Merge(p);
    all.CDUpdateVertexFaceList();
    all.CalcMinMax();
    benchmark::DoNotOptimize(all.bbMax);
  }
}
BENCHMARK(BM_Merge8x12k)->Unit(benchmark::kMillisecond);

// Clean-up after a re-triangulation: 1% slivers plus the border's dangling faces.
void BM_FilterFaces100k(benchmark::State& state) {
  CTriangleMesh base;
  Fill(base, kGrid);
  for (int k = 0; k < 1000; ++k) {
    const int v = base.InsertVertex(base.vertices[k * 37].pos);
    base.faces.push_back({k * 37, v, k * 37 + 1});
  }
  base.CDUpdateVertexFaceList();
  for (auto _ : state) {
    state.PauseTiming();
    CTriangleMesh m = base;
    state.ResumeTiming();
    benchmark::DoNotOptimize(m.FilterFaces());
  }
}
BENCHMARK(BM_FilterFaces100k)->Unit(benchmark::kMillisecond);

void BM_StlWrite100k(benchmark::State& state) {
  CTriangleMesh m;
  Fill(m, kGrid);
  m.Move(CVec3(0, 0, 10));
  const std::string file = "/tmp/vorn_bench_trimesh.stl";
  for (auto _ : state) benchmark::DoNotOptimize(SaveAsStlBinary(file, m));
  std::remove(file.c_str());
}
BENCHMARK(BM_StlWrite100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
