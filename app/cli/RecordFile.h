#pragma once
// Project, tool and machine files as the show and set commands see them.
#include <memory>
#include <string>
#include <vector>

#include "app/core/RecordFields.h"
#include "cam/Cnc.h"
#include "model/Base.h"
#include "post/Mac.h"

struct RecordFile {
  std::unique_ptr<BASE> base;    // a project file (.PRE, .DEFAULT), or
  std::unique_ptr<PARM> tool;    // a tool file (.CNC), or
  std::unique_ptr<MAC> machine;  // a machine file (.MAC)
  const std::vector<FieldDef>* fields = nullptr;

  void* Data() {
    if (base) return base.get();
    if (tool) return tool.get();
    return machine.get();
  }
};

// Reads FILE as a project, tool or machine file (told apart by their first four bytes). Returns
// nullptr with the reason in *error.
std::unique_ptr<RecordFile> cli_ReadRecord(const std::string& path, std::string* error);
// Writes the record back atomically; true = failed (the file is then unchanged).
bool cli_WriteRecord(RecordFile& rec, const std::string& path);
