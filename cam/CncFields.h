#pragma once
// The milling parameters' fields by name ("toolRadius", "stepOver"), for the command line and
// any other front end that reads or writes single values; and a checked tool file reader.
#include <string>
#include <vector>

#include "cam/Cnc.h"
#include "core/RecordFields.h"

// Every field the program uses, in record order.
const std::vector<FieldDef>& cnc_Fields();

// Reads a tool file with the loader's checks (size, magic, version) but without falling
// back to the defaults or showing a box: true = failed, with the reason in *error. The record
// then holds the file's bytes as they stand (fileName included).
bool cnc_ReadFile(const std::string& path, PARM& out, std::string* error);
