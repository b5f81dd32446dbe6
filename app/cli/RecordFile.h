#pragma once
// Project and tool files as the show and set commands see them.
#include <memory>
#include <string>
#include <vector>

#include "app/core/RecordFields.h"

enum class RecordKind { Project, Tool };

struct RecordFile {
  RecordKind kind;
  std::vector<unsigned char> image;  // the record's bytes
  const std::vector<FieldDef>* fields;
};

// Reads FILE as a project or tool file (told apart by the tool file's CNC mark). Returns
// nullptr with the reason in *error.
std::unique_ptr<RecordFile> cli_ReadRecord(const std::string& path, std::string* error);
// Writes the record back atomically; true = failed.
bool cli_WriteRecord(const RecordFile& rec, const std::string& path);
