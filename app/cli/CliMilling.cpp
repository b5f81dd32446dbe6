#include "app/cli/CliMilling.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/cli/CliOptions.h"
#include "cam/Cnc.h"
#include "cam/CncFields.h"
#include "core/RecordFields.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "model/BaseFields.h"
#include "post/Mac.h"

int cli_PrepareMilling(const std::string& command, const MILL_SOURCES& src, int units,
                       CPrebenchModel& model) {
  reg_Init();
  Metric = units < 0 ? reg_Get(regkey::Metric, regdef::Metric) : units == 1;

  if (!src.tool.empty()) {
    if (cnc.LoadCncParm(src.tool))
      return cli_UsageError(command, "cannot load tool file '" + src.tool + "'");
  } else {
    cnc.LoadCncParmDefaults();
  }
  std::string why = field_CheckRanges(&static_cast<PARM&>(cnc), cnc_Fields());
  if (!why.empty()) return cli_UsageError(command, "tool file: " + why);
  if (!src.machine.empty()) {
    std::string error;
    if (!mac_LoadFile(src.machine, mac, error)) return cli_UsageError(command, error);
  } else {
    mac_Load();
  }

  if (b_OpenBase(model.base, src.project))
    return cli_UsageError(
        command, "cannot open project file '" + src.project + "' (not a prebench project)");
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
  if (model.InputChanged(&input) != MODEL_REBUILD::Rebuilt) {
    return cli_WorkFailed(command, "cannot build the prebench model of '" + src.project +
                                       "' (prebench diameter below 300 mm or invalid values)");
  }
  return 0;
}
