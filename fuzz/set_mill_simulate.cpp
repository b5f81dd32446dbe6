// Fuzzes what `set` accepts followed by `mill` and `simulate`: the input is a list of
// assignments (field number, value) applied through the same field tables, ranges and input
// rules as the command, to the 2-inlet sample's record and the built-in tool; accepted
// values only reach the model, the milling plan with its compensation and post processing,
// and the simulation. Anything a user can set must end in a result or a clear refusal, never
// a crash, hang or unbounded memory.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "cam/Cnc.h"
#include "cam/CncFields.h"
#include "cam/MillingPlan.h"
#include "cam/MillingResults.h"
#include "cam/RadJobs.h"
#include "cam/WorkEstimate.h"
#include "core/RecordFields.h"
#include "model/BaseFields.h"
#include "model/PrebenchModel.h"
#include "post/PostProcessor.h"
#include "simulation/SimuRun.h"
#include "simulation/Simulation.h"

namespace {

// The fuzzer's memory limit, well below the machine's budget that the command uses.
constexpr uint64_t kFuzzBudget = 256ull << 20;

std::string TempBase() {
  char name[] = "/tmp/vornbase-fuzz-sms-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) std::abort();
  close(fd);
  return name;
}

// The text `set` would be given for one assignment: a value from the field's range (or any
// finite number for an unranged one), a choice by number, or a flag.
std::string ValueText(const FieldDef& f, uint32_t raw) {
  const double t = static_cast<double>(raw) / 4294967295.0;
  char buf[64];
  switch (f.kind) {
    case FieldKind::Double: {
      const double v = f.ranged ? f.lo + t * (f.hi - f.lo) : (t - 0.5) * 400.0;
      std::snprintf(buf, sizeof buf, "%.17g", v);
      return buf;
    }
    case FieldKind::Int32:
      if (!f.choices.empty()) return std::to_string(f.choices[raw % f.choices.size()].first);
      return std::to_string(static_cast<int32_t>(raw));
    case FieldKind::Flag: return (raw & 1) ? "1" : "0";
    case FieldKind::Char: return std::string(1, "RVEK"[raw % 4]);
    default: return std::string();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string base = TempBase();
  static bool once = [] {
    Rad_SetJobCount(2);
    simu_SetJobRequest(2);
    return true;
  }();
  (void)once;

  auto model = std::make_unique<CPrebenchModel>();
  model->ReleaseMeshes();
  if (ch_LoadData(model->base, VORN_SAMPLE_PRE)) std::abort();
  cnc.Default();
  // The smallest prebench the model builds, so that a run takes a second, not twenty; the
  // assignments reach every size the ranges allow.
  model->base.radius = 150.0;

  // Five bytes an assignment: which record and field, then the value.
  const std::vector<FieldDef>& baseTable = base_Fields();
  const std::vector<FieldDef>& toolTable = cnc_Fields();
  for (size_t at = 0; at + 5 <= size && at < 5 * 24; at += 5) {
    const bool tool = data[at] & 0x80;
    const std::vector<FieldDef>& table = tool ? toolTable : baseTable;
    const FieldDef& f = table[(data[at] & 0x7F) % table.size()];
    uint32_t raw;
    std::memcpy(&raw, data + at + 1, 4);
    void* record =
        tool ? static_cast<void*>(&static_cast<PARM&>(cnc)) : static_cast<void*>(&model->base);
    const std::string text = ValueText(f, raw);
    if (f.readOnly || text.empty()) continue;
    (void)field_Set(record, f, text);
  }
  model->milling.stepOver = cnc.stepOver;
  model->milling.toolRadius = cnc.toolRadius;
  model->milling.cuttingLength = cnc.cuttingLength;
  if (!field_CheckRanges(&model->base, baseTable).empty()) std::abort();
  if (!field_CheckRanges(&static_cast<PARM&>(cnc), toolTable).empty()) std::abort();

  // What the command refuses before it starts.
  if (model->base.blockThickness > cnc.cuttingLength)
    model->base.blockThickness = cnc.cuttingLength;
  if (model->InputChanged(nullptr) != MODEL_REBUILD::Rebuilt) return 0;
  if (mill_EstimateBytes(model->base, cnc) > kFuzzBudget) return 0;

  CMillingResults results;
  if (mill_Calculate(results, model->base, model->base.scallops) || !results.HasPaths()) return 0;
  (void)pp_PostProcess(results, model->base, base, true);

  std::unique_ptr<CTriangleMesh> mesh(
      simu_Simulate(results.mainPath, model->base, cnc, 5.08 + (size % 7), 50));
  return 0;
}
