/*
 * Opens a project into the model the way the desktop does: the default tool's milling values, the
 * project file, the range checks, then the rebuild. Each failure maps to an exit code and a
 * message. cli_ApplyInputRules runs the model's input rules on a separate BASE record by copying
 * it byte for byte into a temporary model and back. The mesh pointer slots are cleared on both
 * sides of the rules, so the temporary model never treats them as meshes.
 */
#include "app/cli/CliModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/cli/CliOptions.h"
#include "cam/Cnc.h"
#include "cam/CncFields.h"
#include "model/BaseFields.h"

// The milling values are copied whether or not a problem is reported; the caller decides whether
// to go on.
std::string cli_ApplyMilling(CPrebenchModel& model) {
  const std::string problem = cli_LoadDefaultTool();
  model.milling.stepOver = cnc.stepOver;
  model.milling.toolRadius = cnc.toolRadius;
  model.milling.cuttingLength = cnc.cuttingLength;
  return problem;
}

int cli_LoadAndRebuild(CPrebenchModel& model, const std::string& path, std::string& error) {
  error = cli_ApplyMilling(model);
  if (!error.empty()) return kExitUsage;
  error = cli_WhyNotReadable(path);
  if (!error.empty()) {
    error = "cannot read project: " + error;
    return kExitUsage;
  }
  std::string why;
  // The old meshes are released before the load overwrites the record that points to them.
  model.ReleaseMeshes();
  if (ch_LoadData(model.base, path, &why)) {
    error = "cannot read project '" + path + "': " + why;
    return kExitUsage;
  }
  std::string range = field_CheckRanges(&model.base, base_Fields());
  if (!range.empty()) {
    error = "project '" + path + "': " + range;
    return kExitUsage;
  }
  range = cnc_CheckValues(cnc);
  if (!range.empty()) {
    error = "default tool file: " + range;
    return kExitUsage;
  }
  // As on opening in the window: record into the form, form back through the input rules.
  PREBENCH_INPUT input = model.SetData(true);
  switch (model.InputChanged(&input)) {
    case MODEL_REBUILD::Rebuilt:
      // Channels are reported one-based. These warnings do not change the exit code.
      for (int i : model.ChannelsNotBuilt())
        std::fprintf(stderr,
                     "vornbase-cli: warning: channel %d has no surface (draft angle of 90 degrees "
                     "or more, or its centre line folds back on itself)\n",
                     i + 1);
      return kExitOk;
    case MODEL_REBUILD::Skipped: {
      // A skipped rebuild is explained by the first non-finite value if there is one, else by the
      // diameter.
      const std::string field = b_NonFiniteField(model.base);
      if (!field.empty())
        error = "project value " + field + " is not a finite number; no model built";
      else
        error = "prebench diameter below 300 mm; no model built";
      return kExitFailed;
    }
    case MODEL_REBUILD::Failed:
      error = model.base.type == BT_DeadEnd && !(model.base.deadEndDiameter > 0.0)
                  ? "dead end without a dead-end diameter; no model built"
                  : "the model could not be built (unknown base shape)";
      return kExitFailed;
  }
  // Reached only if InputChanged returns a value outside the three handled cases.
  return kExitFailed;
}

void cli_ApplyInputRules(BASE& base, const std::vector<std::string>& named) {
  auto model = std::make_unique<CPrebenchModel>();
  cli_ApplyMilling(*model);
  model->ReleaseMeshes();
  // The model's mesh slots were released above, so the raw copy overwrites no mesh still in use.
  std::memcpy(static_cast<void*>(&model->base), static_cast<const void*>(&base), sizeof(BASE));
  // The slots hold whatever the file held; the model must never see them as meshes.
  model->base.surface = nullptr;
  model->base.cylinder = nullptr;
  for (CHANNEL& c : model->base.channel) c.mesh = nullptr;

  auto isNamed = [&named](const char* name) {
    return std::find(named.begin(), named.end(), name) != named.end();
  };
  using APEX = CPrebenchModel::APEX_TYPED;
  APEX apex = APEX::None;
  // An apex value counts as typed only when exactly one of the two was named; both or neither
  // gives None.
  if (isNamed("apexAngle") && !isNamed("apexHeight")) apex = APEX::Angle;
  if (isNamed("apexHeight") && !isNamed("apexAngle")) apex = APEX::Height;
  model->ApplyInputRules(apex, isNamed("blockThickness"));
  // The slots are cleared again so the copy back never hands model-owned meshes to the caller's
  // record.
  model->base.surface = nullptr;
  model->base.cylinder = nullptr;
  for (CHANNEL& c : model->base.channel) c.mesh = nullptr;
  std::memcpy(static_cast<void*>(&base), static_cast<const void*>(&model->base), sizeof(BASE));
}
