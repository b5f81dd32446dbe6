// Fuzzes the loaders of the program's own files from arbitrary bytes: the tool file, the
// machine file and the settings file, each read from a temporary application folder, then
// the values the program takes from them right after loading.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/core/Reg.h"
#include "app/core/Units.h"
#include "cam/Cnc.h"
#include "model/PrebenchModel.h"
#include "post/Mac.h"

namespace {

void Write(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

const std::string& Folder() {
  static const std::string dir = [] {
    char name[] = "/tmp/vornbase-fuzz-loaders-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    div_SetAppBaseName("vornbase");
    div_SetAppFolder(name);
    return std::string(name);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Folder();
  // Tool file: loaded, then used as the model's active tool.
  const std::string tool = div_GetAppFolderFileName(".CNC");
  Write(tool, data, size);
  cnc.LoadCncParm(tool);
  CPrebenchModel model;
  model.milling.stepOver = cnc.stepOver;
  model.milling.toolRadius = cnc.toolRadius;
  model.milling.cuttingLength = cnc.cuttingLength;
  PREBENCH_INPUT in = model.SetData(true);
  model.GetData(in);

  // Machine file.
  Write(mac_FileName(), data, size);
  mac_Load();

  // Settings file, and the keys read at start-up.
  Write(div_GetAppFolderFileName(".SETTINGS"), data, size);
  reg_Init();
  (void)reg_Get("BaseDir", std::string());
  (void)reg_Get("Metric", false);
  (void)reg_Get("UseTask", 4);
  (void)reg_Get("Scallops.U", 177.8);
  return 0;
}
