// Model rebuild and Export Prebench speed.
//   build/bin/bench_model
// MakeSurface of the 8-inlet junction (default angles, blend on) runs on every keystroke in
// the window. Reported: time per rebuild, peak resident memory of the process (ru_maxrss),
// the memory the model's meshes hold, and the STL export rate in MB/s.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TriMesh/TriangleMesh.h"
#include "export/ExportPrebench.h"
#include "model/PrebenchModel.h"

namespace {

std::unique_ptr<CPrebenchModel> EightInletJunction() {
  auto model = std::make_unique<CPrebenchModel>();
  for (int i = 0; i < 8; ++i) model->base.channel[i].enabled = 1;
  model->base.blend = 1;
  return model;
}

// Bytes held by the model's meshes (array capacities; face lists stay inside the vertices).
double MeshMiB(const BASE& b) {
  auto bytes = [](const CTriangleMesh* m) -> double {
    if (m == nullptr) return 0;
    return static_cast<double>(m->vertices.capacity() * sizeof(CVertex) +
                               m->faces.capacity() * sizeof(CFace3) +
                               m->faceNormals.capacity() * sizeof(CVec3));
  };
  double total = bytes(b.surface) + bytes(b.cylinder);
  for (const CHANNEL& c : b.channel) total += bytes(c.mesh);
  return total / (1024.0 * 1024.0);
}

double PeakRssMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

void BM_MakeSurface_Junction8(benchmark::State& state) {
  auto model = EightInletJunction();
  for (auto _ : state) {
    model->MakeSurface();
    benchmark::DoNotOptimize(model->base.max);
  }
  state.counters["faces"] = static_cast<double>(model->FaceCount());
  state.counters["meshes_MiB"] = MeshMiB(model->base);
  state.counters["peakRSS_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_MakeSurface_Junction8)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", [](const std::vector<double>& v) {
      double m = 0;
      for (double x : v) m = std::max(m, x);
      return m;
    });

void BM_ExportPrebench_Junction8(benchmark::State& state) {
  auto model = EightInletJunction();
  model->MakeSurface();
  const std::string file =
      (std::filesystem::temp_directory_path() / "vornbase-bench-model.stl").string();
  const uint64_t bytes = 84 + 50 * ExportPrebench_FacetCount(model->base);
  for (auto _ : state) {
    if (ExportPrebench(model->base, file)) state.SkipWithError("export failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["fileMB"] = bytes / 1e6;
  std::error_code ec;
  std::filesystem::remove(file, ec);
}
BENCHMARK(BM_ExportPrebench_Junction8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
