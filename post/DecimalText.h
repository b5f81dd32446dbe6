#pragma once
// Reads a plain decimal that the caller has already delimited: an optional sign, digits and
// at most one point. std::from_chars gives the same correctly rounded value as strtod without
// its locale and copying; it takes no '+', which is dropped here.
#include <charconv>

inline double gc_Decimal(const char* first, const char* last) {
  if (first != last && *first == '+') ++first;
  double v = 0.0;
  std::from_chars(first, last, v, std::chars_format::fixed);
  return v;
}
