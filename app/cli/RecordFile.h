#pragma once
// Project, tool and machine files as the show and set commands see them.
#include <memory>
#include <string>
#include <vector>

#include "cam/Cnc.h"
#include "core/RecordFields.h"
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
// Writes the record back atomically; true = failed (the file is then unchanged), with
// "cannot write 'NAME': reason" in *error.
bool cli_WriteRecord(RecordFile& rec, const std::string& path, std::string* error);

// An advisory lock (flock) on a file for a read-modify-write. The file is replaced by a new
// one on every write, so after waiting the lock is taken again when the name has meanwhile
// come to lead to another file.
class CliFileLock {
 public:
  CliFileLock() = default;
  ~CliFileLock();
  CliFileLock(const CliFileLock&) = delete;
  CliFileLock& operator=(const CliFileLock&) = delete;
  // Empty string when locked, else why not.
  std::string Acquire(const std::string& path);

 private:
  int fd_ = -1;
};
