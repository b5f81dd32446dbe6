// Fuzzes opening a project file and rebuilding the model from it, both from the raw record
// (what the generators see when a file bypasses the form) and through the input rules.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "export/ExportPrebench.h"
#include "model/PrebenchModel.h"

namespace {

std::string TempFile() {
  char name[] = "/tmp/vornbase-fuzz-project-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) std::abort();
  close(fd);
  return name;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = TempFile();
  Write(path, data, size);
  auto model = std::make_unique<CPrebenchModel>();
  model->ReleaseMeshes();
  if (ch_LoadData(model->base, path)) return 0;
  if (model->CanRebuild()) model->MakeSurface();
  PREBENCH_INPUT input = model->SetData(true);
  model->InputChanged(&input);
  // Whatever was built must be safe to count and export.
  (void)ExportPrebench_FacetCount(model->base);
  return 0;
}
