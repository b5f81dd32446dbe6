/*
 * Prepares everything a milling command needs, in a fixed order: settings, units, tool, machine
 * file, then the project and the model. Each step depends on the one before: reg_Get needs the
 * loaded settings, and the tool's values must be in the model before the block is clamped. A
 * problem with any input returns the usage code. Only a failed model build returns exit code 1.
 */
#include "app/cli/CliMilling.h"

#include <cstdio>

#include "app/cli/CliOptions.h"
#include "cam/Cnc.h"
#include "cam/CncFields.h"
#include "core/RecordFields.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "model/BaseFields.h"
#include "post/Mac.h"
#include "post/MacFields.h"
#include "post/TimeEstimate.h"

int cli_PrepareMilling(const std::string& command, const MILL_SOURCES& src, int units,
                       CPrebenchModel& model) {
  if (std::string problem = cli_LoadSettings(); !problem.empty())
    return cli_UsageError(command, problem);
  if (const std::string problem = te_SettingsProblem(); !problem.empty())
    return cli_UsageError(command, problem);
  // -1 reads the Metric setting; otherwise only 1 counts as metric.
  Metric = units < 0 ? reg_Get(regkey::Metric, regdef::Metric) : units == 1;

  std::string why;
  if (!src.tool.empty()) {
    // A true return from LoadCncParm is treated as failure, with the reason in `why`.
    if (cnc.LoadCncParm(src.tool, &why))
      return cli_UsageError(command, "cannot load tool file '" + src.tool + "': " + why);
  } else if (std::string problem = cli_LoadDefaultTool(); !problem.empty()) {
    return cli_UsageError(command, problem);
  }
  why = cnc_CheckValues(cnc);
  if (!why.empty()) return cli_UsageError(command, "tool file: " + why);
  if (!src.machine.empty()) {
    std::string error;
    // A true return from mac_ReadFile is treated as failure, with the message in `error`.
    if (mac_ReadFile(src.machine, mac, &error)) return cli_UsageError(command, error);
  } else {
    // The machine file is loaded first and then checked for problems found while loading.
    mac_Load();
    const std::string problem =
        cli_AppFileProblem(mac_FileName(), "machine file",
                           "give a machine file with --machine, or repair or remove it");
    if (!problem.empty()) return cli_UsageError(command, problem);
  }

  // ch_LoadData also signals failure with a true return.
  if (ch_LoadData(model.base, src.project, &why))
    return cli_UsageError(command, "cannot open project file '" + src.project + "': " + why);
  why = field_CheckRanges(&model.base, base_Fields());
  if (!why.empty()) return cli_UsageError(command, "project '" + src.project + "': " + why);
  model.milling.stepOver = cnc.stepOver;
  model.milling.toolRadius = cnc.toolRadius;
  model.milling.cuttingLength = cnc.cuttingLength;
  // The desktop keeps the block within the tool's reach on input; a file may not.
  if (model.base.blockThickness > cnc.cuttingLength) {
    std::fprintf(stderr, "Block thickness <= Cutting Length of tool: using %s\n",
                 Units_curr(cnc.cuttingLength).c_str());
    model.base.blockThickness = cnc.cuttingLength;
  }
  // As stl, simulate, dxf and the window build it: the record through the input rules.
  PREBENCH_INPUT input = model.SetData(true);
  // Anything but Rebuilt, whether skipped or failed, ends the command with exit code 1.
  if (model.InputChanged(&input) != MODEL_REBUILD::Rebuilt) {
    return cli_WorkFailed(command, "cannot build the prebench model of '" + src.project +
                                       "' (prebench diameter below 300 mm or invalid values)");
  }
  return 0;
}
