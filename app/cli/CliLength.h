#pragma once
// Number options of the commands that take lengths and counts.
#include <string>

// The whole text as a finite number; false when it is not one.
bool cli_ParseNumber(const std::string& text, double& value);
// The whole text as a positive whole number; false when it is not one.
bool cli_ParseCount(const std::string& text, int& value);
