#include "app/cli/RecordFile.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/core/FileIO.h"
#include "cam/Cnc.h"
#include "cam/CncFields.h"
#include "model/Base.h"
#include "model/BaseFields.h"

namespace {

bool LooksLikeToolFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char id[4] = {};
  const bool got = std::fread(id, sizeof id, 1, f) == 1;
  std::fclose(f);
  return got && strncasecmp(id, "CNC", sizeof id) == 0;
}

}  // namespace

std::unique_ptr<RecordFile> cli_ReadRecord(const std::string& path, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = "cannot open '" + path + "' (no such file)";
    return nullptr;
  }
  auto rec = std::make_unique<RecordFile>();
  if (LooksLikeToolFile(path)) {
    auto parm = std::make_unique<PARM>();
    if (cnc_ReadFile(path, *parm, error)) return nullptr;
    rec->kind = RecordKind::Tool;
    rec->image.resize(sizeof(PARM));
    std::memcpy(rec->image.data(), parm.get(), sizeof(PARM));
    rec->fields = &cnc_Fields();
    return rec;
  }
  auto base = std::make_unique<BASE>();
  if (ch_LoadData(*base, path)) {
    *error = "'" + path + "' is neither a project file (" + std::to_string(sizeof(BASE)) +
             " bytes, version " + std::to_string(BASE_VERSION) + ") nor a tool file";
    return nullptr;
  }
  rec->kind = RecordKind::Project;
  rec->image.resize(sizeof(BASE));
  std::memcpy(rec->image.data(), base.get(), sizeof(BASE));
  rec->fields = &base_Fields();
  return rec;
}

bool cli_WriteRecord(const RecordFile& rec, const std::string& path) {
  if (rec.kind == RecordKind::Project) {
    auto base = std::make_unique<BASE>();
    std::memcpy(base.get(), rec.image.data(), sizeof(BASE));
    return ch_SaveData(*base, path);
  }
  return div_WriteFileAtomic(path, rec.image.data(), rec.image.size());
}
