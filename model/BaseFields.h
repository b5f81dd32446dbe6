#pragma once
// The prebench record's fields by name ("radius", "channel[3].angle"), for the command line
// and any other front end that reads or writes single values.
#include <vector>

#include "core/RecordFields.h"

// Every field the program uses, in record order; channel fields for all ten entries.
const std::vector<FieldDef>& base_Fields();
