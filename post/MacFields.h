#pragma once
// The machine file's fields by name, for the command line and other front ends.
#include <string>
#include <vector>

#include "core/RecordFields.h"
#include "post/Mac.h"

const std::vector<FieldDef>& mac_Fields();

// Reads a machine file with the loader's checks (whole record, version 2) but without falling
// back to the defaults: true = failed, with the reason in *error.
bool mac_ReadFile(const std::string& path, MAC& out, std::string* error);
