/*
 * Exact sign-magnitude arithmetic in base 65536: a double is split into 16-bit digits, sums and
 * differences line digits up by their weight, and products accumulate column sums before carrying.
 * Every result passes through Normalize, which strips leading and trailing zero digits and gives
 * zero no digits. That lets CompareMagnitude decide by exponent first and by digits after that.
 */
#include "Delauney/ExtDouble.h"

#include <cmath>
#include <vector>

ExtDouble::ExtDouble(double x) {
  if (!std::isfinite(x) || x == 0.0) return;
  sign = x < 0 ? -1 : 1;
  int p = 0;
  const double m = std::frexp(std::fabs(x), &p);
  // k is (p - 1) mod 16 plus one, kept in 1..16 for negative p as well, so p - k divides by 16
  // exactly; 1.0 gives m = 0.5, p = 1, k = 1, exponent 0, digits {1}, and 0.5 gives p = 0, k = 16,
  // exponent -1, digits {32768}.
  const int k = (((p + 15) % 16) + 16) % 16 + 1;
  exponent = (p - k) / 16;
  double b = std::ldexp(m, k);
  // Every step moves 16 bits in front of the point; the mantissa runs out after <= 5 digits.
  while (b != 0.0) {
    const double d = std::floor(b);
    digits.push_back(static_cast<uint16_t>(d));
    b = (b - d) * 65536.0;
  }
  Normalize();
}

void ExtDouble::Normalize() {
  std::size_t front = 0, back = 0;
  const std::size_t n = digits.size();
  while (front < n && digits[front] == 0) ++front;
  if (front == n) {
    digits.clear();
    sign = 1;
    exponent = 0;
    return;
  }
  while (digits[n - 1 - back] == 0) ++back;
  // Each dropped leading zero makes the next digit the first, one weight lower; trailing zeros go
  // without changing the exponent.
  exponent -= static_cast<int>(front);
  digits.Trim(front, back);
}

int ExtDouble::CompareMagnitude(const ExtDouble& a, const ExtDouble& b) {
  // A zero operand ranks below any non-zero one; two zeros compare equal.
  if (a.digits.empty() || b.digits.empty())
    return static_cast<int>(!a.digits.empty()) - static_cast<int>(!b.digits.empty());
  // Normalised: the leading digit is non-zero, so the exponent decides first.
  if (a.exponent != b.exponent) return a.exponent > b.exponent ? 1 : -1;
  const std::size_t n = a.digits.size() > b.digits.size() ? a.digits.size() : b.digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned da = i < a.digits.size() ? a.digits[i] : 0u;
    const unsigned db = i < b.digits.size() ? b.digits[i] : 0u;
    if (da != db) return da > db ? 1 : -1;
  }
  return 0;
}

namespace {
// Digit of x at weight w (65536^w), zero outside its digits.
inline unsigned DigitAt(const ExtDouble& x, long w) {
  const long i = static_cast<long>(x.exponent) - w;
  return (i >= 0 && i < static_cast<long>(x.digits.size())) ? x.digits[static_cast<std::size_t>(i)]
                                                            : 0u;
}
inline long LowWeight(const ExtDouble& x) {
  return static_cast<long>(x.exponent) - static_cast<long>(x.digits.size()) + 1;
}
}  // namespace

void ExtDouble::AddMagnitudes(const ExtDouble& a, const ExtDouble& b, ExtDouble& out) {
  const long top = a.exponent > b.exponent ? a.exponent : b.exponent;
  const long la = LowWeight(a), lb = LowWeight(b);
  const long low = la < lb ? la : lb;
  // Digits run from weight top + 1 down to the lowest weight of either operand; 1 + 65535 gives
  // top 0, low 0 and two digits {1, 0} at exponent 1, trimmed to {1} = 65536.
  const std::size_t n = static_cast<std::size_t>(top - low + 2);  // one more for the carry
  out.exponent = static_cast<int>(top + 1);
  out.digits.ResizeUninit(n);
  unsigned carry = 0;
  for (long w = low; w <= top + 1; ++w) {
    const unsigned s = DigitAt(a, w) + DigitAt(b, w) + carry;
    out.digits[static_cast<std::size_t>(top + 1 - w)] = static_cast<uint16_t>(s & 0xffffu);
    carry = s >> 16;
  }
}

void ExtDouble::SubMagnitudes(const ExtDouble& a, const ExtDouble& b, ExtDouble& out) {
  const long top = a.exponent;
  const long la = LowWeight(a), lb = LowWeight(b);
  const long low = la < lb ? la : lb;
  // With |a| >= |b|, the result fits under a's top digit and the last borrow is zero.
  const std::size_t n = static_cast<std::size_t>(top - low + 1);
  out.exponent = static_cast<int>(top);
  out.digits.ResizeUninit(n);
  int borrow = 0;
  for (long w = low; w <= top; ++w) {
    int s = static_cast<int>(DigitAt(a, w)) - static_cast<int>(DigitAt(b, w)) - borrow;
    borrow = s < 0;
    if (s < 0) s += 65536;
    out.digits[static_cast<std::size_t>(top - w)] = static_cast<uint16_t>(s);
  }
}

ExtDouble ExtDouble::operator+(const ExtDouble& b) const {
  if (b.digits.empty()) return *this;
  if (digits.empty()) return b;
  ExtDouble r;
  if (sign == b.sign) {
    AddMagnitudes(*this, b, r);
    r.sign = sign;
  } else {
    const int c = CompareMagnitude(*this, b);
    // Opposite signs and equal magnitudes cancel to zero.
    if (c == 0) return ExtDouble();
    if (c > 0) {
      SubMagnitudes(*this, b, r);
      r.sign = sign;
    } else {
      SubMagnitudes(b, *this, r);
      r.sign = b.sign;
    }
  }
  r.Normalize();
  return r;
}

ExtDouble ExtDouble::operator-() const {
  ExtDouble r(*this);
  if (!r.digits.empty()) r.sign = -r.sign;
  return r;
}

ExtDouble ExtDouble::operator-(const ExtDouble& b) const { return *this + (-b); }

ExtDouble ExtDouble::operator*(const ExtDouble& b) const {
  if (digits.empty() || b.digits.empty()) return ExtDouble();
  const std::size_t na = digits.size(), nb = b.digits.size(), n = na + nb;
  // Column sums of 16x16-bit products; 64 bits hold any realistic column count.
  uint64_t stackCols[64];
  std::vector<uint64_t> heapCols;
  uint64_t* cols = stackCols;
  if (n > 64) {
    heapCols.assign(n, 0);
    cols = heapCols.data();
  } else {
    for (std::size_t i = 0; i < n; ++i) cols[i] = 0;
  }
  const uint16_t* da = digits.data();
  const uint16_t* db = b.digits.data();
  for (std::size_t i = 0; i < na; ++i) {
    const uint64_t ai = da[i];
    if (!ai) continue;
    // The product of digits i and j lands in column i + j + 1, leaving column 0 for the final
    // carry; that is why the exponent below adds one.
    uint64_t* c = cols + i + 1;
    for (std::size_t j = 0; j < nb; ++j) c[j] += ai * db[j];
  }
  ExtDouble r;
  r.sign = sign * b.sign;
  r.exponent = exponent + b.exponent + 1;
  r.digits.ResizeUninit(n);
  uint64_t carry = 0;
  // Carries run from the least significant column, the last index, towards column 0.
  for (std::size_t k = n; k-- > 0;) {
    const uint64_t v = cols[k] + carry;
    r.digits[k] = static_cast<uint16_t>(v & 0xffffu);
    carry = v >> 16;
  }
  r.Normalize();
  return r;
}

double ExtDouble::ToDouble() const {
  double s = 0.0;
  for (std::size_t k = 0; k < digits.size(); ++k)
    s += std::ldexp(static_cast<double>(digits[k]), 16 * (exponent - static_cast<int>(k)));
  return sign * s;
}
