// Fuzzes the loaders of the program's own files, each reading bytes written to its file in
// a temporary application folder: the tool file, the machine file and the settings file,
// followed by the values the program takes from them right after loading.
//
// The first input byte picks the file and the mode. Raw mode writes the rest as the file
// (short, foreign, garbage files). Patch mode starts from a valid file (the defaults) and
// applies the rest as patches of 10 bytes: a 32-bit position and 6 bytes written there
// (the identification words stay intact), which reaches the numbers deep inside the
// 50-60 kB records that whole-file mutation would almost never touch.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cam/Cnc.h"
#include "core/Reg.h"
#include "core/Units.h"
#include "model/PrebenchModel.h"
#include "post/Mac.h"

namespace {

void Write(const std::string& path, const unsigned char* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

void Folder() {
  static const bool done = [] {
    char name[] = "/tmp/vornbase-fuzz-loaders-XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    div_SetAppBaseName("vornbase");
    div_SetAppFolder(name);
    return true;
  }();
  (void)done;
}

void Patch(std::vector<unsigned char>& image, size_t keep, const uint8_t* data, size_t size) {
  for (size_t at = 0; at + 10 <= size; at += 10) {
    uint32_t pos;
    std::memcpy(&pos, data + at, 4);
    const size_t span = image.size() - keep - 6;
    const size_t where = keep + pos % span;
    std::memcpy(image.data() + where, data + at + 4, 6);
  }
}

void UseTool() {
  CPrebenchModel model;
  model.milling.stepOver = cnc.stepOver;
  model.milling.toolRadius = cnc.toolRadius;
  model.milling.cuttingLength = cnc.cuttingLength;
  PREBENCH_INPUT in = model.SetData(true);
  in.blockThickness = 1e9;
  model.GetData(in);
}

void UseSettings() {
  (void)reg_Get("BaseDir", std::string());
  (void)reg_Get("Metric", false);
  (void)reg_Get("UseTask", 4);
  (void)reg_Get("Scallops.U", 177.8);
  reg_Set("Fuzz", 1.5);
  (void)reg_Entries().size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Folder();
  const int pick = data[0] % 6;
  const uint8_t* rest = data + 1;
  const size_t n = size - 1;
  switch (pick) {
    case 0:
    case 1: {
      const std::string file = Cnc::DefaultFileName();
      if (pick == 0) {
        Write(file, rest, n);
      } else {
        auto tool = std::make_unique<Cnc>();
        std::vector<unsigned char> image(sizeof(PARM));
        std::memcpy(image.data(), static_cast<const void*>(tool.get()), sizeof(PARM));
        Patch(image, offsetof(PARM, fileName), rest, n);
        Write(file, image.data(), image.size());
      }
      cnc.LoadCncParm(file);
      UseTool();
      break;
    }
    case 2:
    case 3: {
      if (pick == 2) {
        Write(mac_FileName(), rest, n);
      } else {
        auto m = std::make_unique<MAC>();
        std::memset(static_cast<void*>(m.get()), 0, sizeof(MAC));
        mac_Default(*m);
        std::vector<unsigned char> image(sizeof(MAC));
        std::memcpy(image.data(), static_cast<const void*>(m.get()), sizeof(MAC));
        Patch(image, offsetof(MAC, reserved1), rest, n);
        Write(mac_FileName(), image.data(), image.size());
      }
      mac_Load();
      break;
    }
    default: {
      const std::string file = div_GetAppFolderFileName(".SETTINGS");
      if (pick == 4) {
        Write(file, rest, n);
      } else {
        std::vector<unsigned char> image(3 * sizeof(REG_ENTRY), 0);
        const char* names[] = {"Metric", "UseTask", "BaseDir"};
        for (int i = 0; i < 3; ++i)
          std::memcpy(image.data() + i * sizeof(REG_ENTRY), names[i], std::strlen(names[i]));
        Patch(image, 0, rest, n);
        Write(file, image.data(), image.size());
      }
      reg_Init();
      UseSettings();
      break;
    }
  }
  return 0;
}
