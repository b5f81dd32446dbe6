#pragma once
// Project and tool files as the show and set commands see them.
#include <memory>
#include <string>
#include <vector>

#include "app/core/RecordFields.h"
#include "cam/Cnc.h"
#include "model/Base.h"

struct RecordFile {
  std::unique_ptr<BASE> base;  // a project file (.PRE, .DEFAULT), or
  std::unique_ptr<PARM> tool;  // a tool file (.CNC)
  const std::vector<FieldDef>* fields = nullptr;

  void* Data() { return base ? static_cast<void*>(base.get()) : static_cast<void*>(tool.get()); }
};

// Reads FILE as a project or tool file (told apart by the tool file's CNC mark). Returns
// nullptr with the reason in *error.
std::unique_ptr<RecordFile> cli_ReadRecord(const std::string& path, std::string* error);
// Writes the record back atomically; true = failed (the file is then unchanged).
bool cli_WriteRecord(RecordFile& rec, const std::string& path);
