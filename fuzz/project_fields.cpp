// Fuzzes opening a project file and rebuilding the model, with the mutations aimed at the
// bytes the program reads: the input is laid over the record's fields (its head, the first
// 49 bytes of every channel entry and its tail), the reserved areas stay zero, and the
// whole 110,727-byte file is written and opened. Far more useful inputs per second than
// mutating the mostly reserved file as a whole (fuzz/project.cpp).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "export/ExportPrebench.h"
#include "model/PrebenchModel.h"

namespace {

struct Span {
  size_t offset, size;
};

std::vector<Span> FieldSpans() {
  // The version word stays 207: anything else is refused before the model sees it.
  std::vector<Span> spans{{4, offsetof(BASE, channel) - 4}};
  for (int i = 0; i < BASE_CHANNELS; ++i)
    spans.push_back({offsetof(BASE, channel) + i * sizeof(CHANNEL), offsetof(CHANNEL, reserved)});
  spans.push_back({offsetof(BASE, min), offsetof(BASE, reserved) - offsetof(BASE, min)});
  return spans;
}

std::string TempFile() {
  char name[] = "/tmp/vornbase-fuzz-fields-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) std::abort();
  close(fd);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = TempFile();
  static const std::vector<Span> spans = FieldSpans();
  std::vector<unsigned char> image(sizeof(BASE), 0);
  // A valid default record underneath, so that short inputs change only the first fields.
  {
    auto defaults = std::make_unique<CPrebenchModel>();
    defaults->base.version = BASE_VERSION;
    std::memcpy(image.data(), static_cast<const void*>(&defaults->base), sizeof(BASE));
  }
  size_t used = 0;
  for (const Span& s : spans) {
    const size_t n = std::min(s.size, size - used);
    std::memcpy(image.data() + s.offset, data + used, n);
    used += n;
    if (used == size) break;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(image.data(), 1, image.size(), f);
  std::fclose(f);

  auto model = std::make_unique<CPrebenchModel>();
  model->ReleaseMeshes();
  if (ch_LoadData(model->base, path)) return 0;
  if (model->CanRebuild()) model->MakeSurface();
  (void)ExportPrebench_FacetCount(model->base);
  PREBENCH_INPUT input = model->SetData(true);
  model->InputChanged(&input);
  (void)ExportPrebench_FacetCount(model->base);
  return 0;
}
