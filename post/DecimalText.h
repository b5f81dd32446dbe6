#pragma once
// Reads a plain decimal that the caller has already delimited: an optional sign, digits and
// at most one point. The value is the correctly rounded one, as strtod gives it.
#include <charconv>
#include <cstdint>

inline double gc_Decimal(const char* first, const char* last) {
  if (first != last && *first == '+') ++first;
  // What a program holds, a few digits before and after the point: the digits as a whole
  // number below 2^53 and a power of ten up to 10^15 are both exact, so one division rounds
  // correctly. Anything else goes to std::from_chars (which takes no '+').
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  uint64_t digits = 0;
  int count = 0, fraction = -1;
  for (; p != last; ++p) {
    if (*p >= '0' && *p <= '9') {
      digits = digits * 10 + static_cast<uint64_t>(*p - '0');
      ++count;
      if (fraction >= 0) ++fraction;
    } else if (*p == '.' && fraction < 0) {
      fraction = 0;
    } else {
      break;
    }
  }
  if (p == last && count > 0 && count <= 15) {
    const double v = static_cast<double>(digits) / kPow10[fraction < 0 ? 0 : fraction];
    return negative ? -v : v;
  }
  double v = 0.0;
  std::from_chars(first, last, v, std::chars_format::fixed);
  return v;
}
