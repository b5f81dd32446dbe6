#pragma once
// What every command that mills a project sets up first, the same way: the settings and
// units, the tool (cnc), the machine header and tail (mac), and the model built from the
// project through the input rules.
#include <string>

#include "model/PrebenchModel.h"

struct MILL_SOURCES {
  std::string project;
  std::string tool;     // empty: the default tool file
  std::string machine;  // empty: the machine file
};

// `units`: -1 the Metric setting, 0 imperial, 1 metric. Returns 0 when the model is built,
// else the exit code after the reason is reported under `command`.
int cli_PrepareMilling(const std::string& command, const MILL_SOURCES& sources, int units,
                       CPrebenchModel& model);
