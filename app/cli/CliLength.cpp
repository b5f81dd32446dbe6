/*
 * Parses whole option texts into numbers, refusing any leftover characters, overflow or non-finite
 * results.
 */
#include "app/cli/CliLength.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

bool cli_ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // Leading blanks are skipped by strtod, but "12mm", overflow, "inf" and "nan" are refused.
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool cli_ParseCount(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size() || v < 1 || v > 1000000) return false;
  value = static_cast<int>(v);
  return true;
}
