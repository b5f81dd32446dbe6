#pragma once
// The decimals of a program's words: read as strtod reads them, written as printf's "%.Nf"
// writes them, the short way for the few digits a program holds.
#include <bit>
#include <charconv>
#include <cstdint>

// Reads a plain decimal that the caller has already delimited: an optional sign, digits and
// at most one point. The value is the correctly rounded one, as strtod gives it.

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

// Writes v with `decimals` digits after the point into [out, last) exactly as printf's "%.Nf"
// does, and returns the end (32 characters hold any value below 2^44). A double is a whole number m
// times 2^e: m times 10^decimals fits 128 bits, so the rounding to the last digit (half to even, on
// the exact value) is decided on integers. Values of 2^44 and more (the digits would outgrow 64
// bits), and more than 5 decimals, go to std::to_chars.
inline char* gc_FixedText(char* out, char* last, double v, int decimals) {
  static constexpr uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000};
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  if (decimals < 0 || decimals > 5 || exponent >= 1023 + 44)
    return std::to_chars(out, last, v, std::chars_format::fixed, decimals).ptr;
  const uint64_t mantissa = exponent ? (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52)
                                     : bits & ((uint64_t{1} << 52) - 1);
  const int shift = 1075 - (exponent ? exponent : 1);  // v = mantissa / 2^shift, shift >= 1
  const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPow10[decimals];
  uint64_t n = 0;  // the digits: below 2^44 * 10^5 < 2^61
  if (shift < 128) {
    const unsigned __int128 whole = scaled >> shift;
    const unsigned __int128 rest = scaled - (whole << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    n = static_cast<uint64_t>(whole);
    if (rest > half || (rest == half && (n & 1))) ++n;
  }
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0 || count <= decimals);
  char* p = out;
  if (bits >> 63) *p++ = '-';
  while (count > decimals) *p++ = digits[--count];
  if (decimals > 0) {
    *p++ = '.';
    while (count > 0) *p++ = digits[--count];
  }
  return p;
}
