// The program check of the 8-inlet junction's milling (every layer file), with 1 and 2
// jobs. Target: well under the time of the milling itself (bench_mill).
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
#include "verify/Verify.h"

namespace {

// Mills the sample once and keeps the model, results and checked layer files; a true result from
// b_OpenBase or mill_Calculate, or a model not Rebuilt, leaves files empty.
struct Milled {
  CPrebenchModel model;
  CMillingResults results;
  std::vector<VERIFY_FILE> files;
  Milled() {
    cnc.Default();
    mac_Default(mac);
    Metric = true;
    const std::string sample = std::string(VORN_SOURCE_DIR) + "/samples/junction8.PRE";
    if (b_OpenBase(model.base, sample)) return;
    PREBENCH_INPUT in = model.SetData(true);
    if (model.InputChanged(&in) != MODEL_REBUILD::Rebuilt) return;
    if (mill_Calculate(results, model.base, model.base.scallops)) return;
    std::string error;
    // The error text is dropped; an empty files vector is the only sign of failure the benchmarks
    // see.
    verify_MilledFiles(results, model.base, "junction8", files, error);
  }
};

// Built on the first call, which comes before either timed loop, and shared by every benchmark and
// argument here.
Milled& Junction8() {
  static Milled m;
  return m;
}

void BM_VerifyJunction8(benchmark::State& state) {
  Milled& m = Junction8();
  if (m.files.empty()) {
    state.SkipWithError("no program");
    return;
  }
  size_t moves = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter reports the moves of one pass over all files rather than
    // a sum over iterations.
    moves = 0;
    for (const VERIFY_FILE& f : m.files) {
      VERIFY_SETUP s = verify_Setup(m.model.base, f.blockTop);
      s.jobs = static_cast<int>(state.range(0));
      const VERIFY_REPORT r = verify_Program(f.program, f.part, s);
      benchmark::DoNotOptimize(r.gouge.depth);
      moves += f.program.moves.size();
    }
  }
  state.counters["moves"] = static_cast<double>(moves);
}

void BM_PostCheckJunction8(benchmark::State& state) {
  Milled& m = Junction8();
  // Because pp_Programs runs inside the loop, building the programs is timed along with the check.
  for (auto _ : state)
    for (const PP_PROGRAM& p : pp_Programs(m.results, m.model.base, "junction8"))
      benchmark::DoNotOptimize(verify_PostCheck(m.model.base)(p).size());
}

// Uses real time because the argument sets the job count (1 or 2), and work on other threads would
// not show in this thread's CPU time.
BENCHMARK(BM_VerifyJunction8)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostCheckJunction8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
