#pragma once
// Opening a project into the model the way the desktop does, for the commands that need
// the built surfaces.
#include <string>
#include <vector>

#include "model/PrebenchModel.h"

// Loads the default tool file and copies its milling parameters into the model. Returns an
// empty string, or why the default tool file cannot be used.
std::string cli_ApplyMilling(CPrebenchModel& model);

// Loads the project file into the model and runs the rebuild cycle. Returns 0, or the exit
// code with a message in `error`: 2 when the file cannot be read, is no project file or holds
// a value out of range (or the default tool file cannot be used); 1 when the model cannot be built.
int cli_LoadAndRebuild(CPrebenchModel& model, const std::string& path, std::string& error);

// The input form's rules on a project image edited field by field; `named` are the fields
// the user set (they decide which apex value was typed and whether the block thickness
// was typed).
void cli_ApplyInputRules(BASE& base, const std::vector<std::string>& named);
