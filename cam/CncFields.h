#pragma once
// The milling parameters' fields by name ("toolRadius", "stepOver"), for the command line and
// any other front end that reads or writes single values; and a checked tool file reader.
#include <string>
#include <vector>

#include "cam/Cnc.h"
#include "core/RecordFields.h"

// Every field the program uses, in record order.
const std::vector<FieldDef>& cnc_Fields();

// The checks of a tool record before any work is sized by it: each field's range or choices,
// then the fields against each other (a step over wider than the tool leaves ridges uncut).
// An empty string when the record can be used, else the first problem.
std::string cnc_CheckValues(const PARM& tool);

// Reads a tool file with the loader's checks (size, magic, version) but without falling
// back to the defaults or showing a box: true = failed, with the reason in *error. The record
// then holds the file's bytes as they stand (fileName included).
bool cnc_ReadFile(const std::string& path, PARM& out, std::string* error);
