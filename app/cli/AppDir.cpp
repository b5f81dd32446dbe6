#include <string>

#include "core/Units.h"

// The command line shares the desktop program's folder and file names unless --appdir
// points it elsewhere.
void cli_ApplyAppDir(const std::string& dir) {
  div_SetAppBaseName("vornbase");
  div_SetAppFolder(dir);
}
