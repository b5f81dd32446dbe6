// "Calculate Milling" then "Post process" end to end on the 8-inlet junction: the command a
// user waits for. Targets: <= 3 s wall and <= 500 MB peak (peak: scripts/bench-mill.sh).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "cam/Cnc.h"
#include "cam/MillingPlan.h"
#include "cam/MillingResults.h"
#include "core/Units.h"
#include "model/PrebenchModel.h"
#include "post/Mac.h"
#include "post/PostProcessor.h"

namespace {

// The shipped sample, or the same junction made from the defaults.
void LoadJunction8(CPrebenchModel& model) {
  const std::string sample = std::string(VORN_SOURCE_DIR) + "/samples/junction8.PRE";
  if (!std::filesystem::exists(sample) || b_OpenBase(model.base, sample)) {
    for (int i = 0; i < 8; ++i) model.base.channel[i].enabled = 1;
  }
}

// layers 0: as the sample is (279.4 mm high: a thin block and a full one); 1: an 8" outlet,
// which keeps the part in one block; otherwise the block thickness that gives that many.
void Mill(benchmark::State& state, int layers) {
  cnc.Default();
  mac_Default(mac);
  Metric = true;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorn_bench_mill";
  std::filesystem::create_directories(dir);
  size_t points = 0, files = 0;
  for (auto _ : state) {
    CPrebenchModel model;
    LoadJunction8(model);
    model.base.scallops = 1;
    if (layers == 1) model.base.outletDiameter = 203.2;
    if (model.InputChanged(nullptr) != MODEL_REBUILD::Rebuilt) {
      state.SkipWithError("model not built");
      return;
    }
    if (layers > 1) model.base.blockThickness = model.base.max.z / (layers - 0.5);
    CMillingResults results;
    if (mill_Calculate(results, model.base, true)) {
      state.SkipWithError("compensation failed");
      return;
    }
    const PP_OUTCOME out = pp_PostProcess(results, model.base, (dir / "junction8").string(), true);
    points = results.mainPath.size();
    files = out.written.size();
  }
  state.counters["points"] = static_cast<double>(points);
  state.counters["files"] = static_cast<double>(files);
  std::filesystem::remove_all(dir);
}

void BM_MillJunction8(benchmark::State& state) { Mill(state, 0); }
void BM_MillJunction8OneBlock(benchmark::State& state) { Mill(state, 1); }
void BM_MillJunction8ThreeLayers(benchmark::State& state) { Mill(state, 3); }

BENCHMARK(BM_MillJunction8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MillJunction8OneBlock)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MillJunction8ThreeLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
