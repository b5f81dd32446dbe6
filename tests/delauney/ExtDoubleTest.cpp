/*
 * Checks ExtDouble conversion and arithmetic by comparing its results with BigBin, an
 * arbitrary-precision binary number that lives only in this test. Both sides are reduced to a
 * canonical form, an odd integer magnitude times a power of two, so `==` on the images compares
 * the values themselves. Random doubles come from RandomDouble with fixed seeds, so every failure
 * can be reproduced.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Delauney/ExtDouble.h"
#include "Delauney/PlanarGeometry.h"

namespace {

// Reference number for the tests: sign * mag * 2^exp with a little-endian 32-bit magnitude,
// kept with an odd magnitude (or zero) so equal values have equal images.
struct BigBin {
  // -1, 0 or 1. Zero is sign 0 with exp 0 and an empty mag, which is what Normalize produces.
  int sign = 0;
  long exp = 0;
  std::vector<uint32_t> mag;

  // frexp gives |x| = f * 2^e with f in [0.5, 1), so f * 2^53 is an integer of at most 53 bits and
  // the value is m * 2^(e-53).
  static BigBin FromDouble(double x) {
    BigBin r;
    if (x == 0) return r;
    int e = 0;
    const double f = std::frexp(std::fabs(x), &e);
    const uint64_t m = static_cast<uint64_t>(std::ldexp(f, 53));
    r.sign = x < 0 ? -1 : 1;
    r.exp = e - 53;
    r.mag = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
    r.Normalize();
    return r;
  }
  // Reads the digits as base 65536 with the most significant first: the value is the sum of
  // digits[k] * 65536^(exponent - k).
  static BigBin FromExt(const ExtDouble& x) {
    BigBin r;
    if (x.digits.empty()) return r;
    for (std::size_t k = 0; k < x.digits.size(); ++k) {
      // r = r * 65536 + digit
      uint64_t carry = x.digits[k];
      for (uint32_t& w : r.mag) {
        const uint64_t v = (static_cast<uint64_t>(w) << 16) + carry;
        w = static_cast<uint32_t>(v);
        carry = v >> 32;
      }
      if (carry) r.mag.push_back(static_cast<uint32_t>(carry));
    }
    r.sign = x.sign;
    // This is the weight of the last digit in bits. For 1.5 the digits {1, 32768} with exponent 0
    // give mag 98304 and exp 16 * (0 - 2 + 1) = -16. Normalize then turns these into mag 3 and exp
    // -1.
    r.exp = 16L * (x.exponent - static_cast<long>(x.digits.size()) + 1);
    r.Normalize();
    return r;
  }
  // Drops high zero words, moves whole low zero words into exp, then shifts out the remaining
  // trailing zero bits, so the magnitude ends up odd.
  void Normalize() {
    while (!mag.empty() && mag.back() == 0) mag.pop_back();
    if (mag.empty()) {
      sign = 0;
      exp = 0;
      return;
    }
    std::size_t words = 0;
    while (mag[words] == 0) ++words;
    mag.erase(mag.begin(), mag.begin() + static_cast<long>(words));
    exp += 32L * static_cast<long>(words);
    // mag[0] is nonzero here, which ctz needs; bits is 0 to 31.
    const int bits = __builtin_ctz(mag[0]);
    if (bits) {
      for (std::size_t i = 0; i < mag.size(); ++i) {
        mag[i] >>= bits;
        // Pulls the low bits of the next word into the top of this one. This is only reached for
        // bits >= 1, so the shift stays below 32.
        if (i + 1 < mag.size()) mag[i] |= mag[i + 1] << (32 - bits);
      }
      exp += bits;
      while (!mag.empty() && mag.back() == 0) mag.pop_back();
    }
  }
  // Magnitude shifted left by n bits.
  static std::vector<uint32_t> Shifted(const std::vector<uint32_t>& m, long n) {
    // n must not be negative; callers pass an exponent difference against the minimum.
    std::vector<uint32_t> r(static_cast<std::size_t>(n / 32), 0);
    const int bits = static_cast<int>(n % 32);
    uint32_t carry = 0;
    for (uint32_t w : m) {
      r.push_back(bits ? (w << bits) | carry : w);
      carry = bits ? w >> (32 - bits) : 0;
    }
    // The top carry word is always appended, even when it is zero. Normalize removes it later.
    r.push_back(carry);
    return r;
  }
  static int CompareMag(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::size_t n = std::max(a.size(), b.size());
    while (n-- > 0) {
      const uint32_t x = n < a.size() ? a[n] : 0, y = n < b.size() ? b[n] : 0;
      if (x != y) return x > y ? 1 : -1;
    }
    return 0;
  }
  friend BigBin operator+(const BigBin& a, const BigBin& b) {
    if (!a.sign) return b;
    if (!b.sign) return a;
    // Both operands are shifted onto the smaller exponent, so their magnitudes line up as plain
    // integers.
    const long e = std::min(a.exp, b.exp);
    std::vector<uint32_t> x = Shifted(a.mag, a.exp - e), y = Shifted(b.mag, b.exp - e);
    // One extra word leaves room for the carry of a same-sign sum.
    const std::size_t n = std::max(x.size(), y.size()) + 1;
    x.resize(n, 0);
    y.resize(n, 0);
    BigBin r;
    r.exp = e;
    r.mag.assign(n, 0);
    if (a.sign == b.sign) {
      uint64_t c = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const uint64_t s = uint64_t(x[i]) + y[i] + c;
        r.mag[i] = static_cast<uint32_t>(s);
        c = s >> 32;
      }
      r.sign = a.sign;
    } else {
      // For opposite signs the smaller magnitude is subtracted from the larger, and the result
      // takes the sign of the larger. Equal magnitudes cancel to zero.
      const int cmp = CompareMag(x, y);
      if (cmp == 0) return BigBin();
      const std::vector<uint32_t>& big = cmp > 0 ? x : y;
      const std::vector<uint32_t>& small = cmp > 0 ? y : x;
      int64_t borrow = 0;
      for (std::size_t i = 0; i < n; ++i) {
        int64_t s = int64_t(big[i]) - small[i] - borrow;
        borrow = s < 0;
        if (s < 0) s += int64_t(1) << 32;
        r.mag[i] = static_cast<uint32_t>(s);
      }
      r.sign = cmp > 0 ? a.sign : b.sign;
    }
    r.Normalize();
    return r;
  }
  BigBin operator-() const {
    BigBin r = *this;
    r.sign = -r.sign;
    return r;
  }
  friend BigBin operator-(const BigBin& a, const BigBin& b) { return a + (-b); }
  friend BigBin operator*(const BigBin& a, const BigBin& b) {
    if (!a.sign || !b.sign) return BigBin();
    BigBin r;
    r.mag.assign(a.mag.size() + b.mag.size(), 0);
    for (std::size_t i = 0; i < a.mag.size(); ++i) {
      uint64_t c = 0;
      for (std::size_t j = 0; j < b.mag.size(); ++j) {
        const uint64_t v = uint64_t(a.mag[i]) * b.mag[j] + r.mag[i + j] + c;
        r.mag[i + j] = static_cast<uint32_t>(v);
        c = v >> 32;
      }
      // Row i touches words i to i + b.size() - 1, so the last carry goes into the word just above
      // them.
      r.mag[i + b.mag.size()] = static_cast<uint32_t>(c);
    }
    r.sign = a.sign * b.sign;
    r.exp = a.exp + b.exp;
    r.Normalize();
    return r;
  }
  // This is value equality only because both sides are normalized.
  bool operator==(const BigBin& o) const { return sign == o.sign && exp == o.exp && mag == o.mag; }
};

// Doubles of every kind: wide magnitude range, both signs, zero, subnormals, integers.
double RandomDouble(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_real_distribution<double> mant(0.5, 1.0);
  std::uniform_int_distribution<int> ex(-300, 300);
  std::uniform_int_distribution<int> small(-40, 40);
  const double s = (rng() & 1) ? -1.0 : 1.0;
  switch (kind(rng)) {
    case 0: return 0.0;
    case 1: return s * std::ldexp(mant(rng), -1060);  // subnormal
    case 2: return s * static_cast<double>(rng() % 100000);
    case 3:
    case 4: return s * std::ldexp(mant(rng), small(rng));
    default: return s * std::ldexp(mant(rng), ex(rng));
  }
}

}  // namespace

// 1.5 = 1 + 32768 / 65536: the first digit weighs 65536^0 and the second 65536^-1.
TEST(ExtDouble, OneAndAHalfHasTwoDigits) {
  const ExtDouble x(1.5);
  EXPECT_EQ(x.sign, 1);
  EXPECT_EQ(x.exponent, 0);
  ASSERT_EQ(x.digits.size(), 2u);
  EXPECT_EQ(x.digits[0], 1);
  EXPECT_EQ(x.digits[1], 32768);
  EXPECT_EQ(x.ToDouble(), 1.5);
}

TEST(ExtDouble, NegativeAndSmallValuesUseWholeDigitExponents) {
  const ExtDouble x(-0.125);  // 2^-3 = 8192 / 65536
  EXPECT_EQ(x.sign, -1);
  EXPECT_EQ(x.exponent, -1);
  ASSERT_EQ(x.digits.size(), 1u);
  EXPECT_EQ(x.digits[0], 8192);
  const ExtDouble z(0.0);
  EXPECT_TRUE(z.digits.empty());
  EXPECT_EQ(z.Sign(), 0);
  // 65536 is one digit of 1 with weight 65536^1.
  EXPECT_EQ(ExtDouble(65536.0).exponent, 1);
}

// Needs both an exact round trip and a binary image equal to that of the double itself.
TEST(ExtDouble, ConversionRoundTripsEveryDouble) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const double x = RandomDouble(rng);
    const ExtDouble e(x);
    ASSERT_EQ(e.ToDouble(), x) << x;
    ASSERT_TRUE(BigBin::FromExt(e) == BigBin::FromDouble(x)) << x;
  }
}

TEST(ExtDouble, ArithmeticIsExactAgainstBinaryReference) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    const double a = RandomDouble(rng), b = RandomDouble(rng), c = RandomDouble(rng);
    const ExtDouble ea(a), eb(b), ec(c);
    const BigBin ra = BigBin::FromDouble(a), rb = BigBin::FromDouble(b), rc = BigBin::FromDouble(c);
    ASSERT_TRUE(BigBin::FromExt(ea + eb) == ra + rb) << a << " + " << b;
    ASSERT_TRUE(BigBin::FromExt(ea - eb) == ra - rb) << a << " - " << b;
    ASSERT_TRUE(BigBin::FromExt(ea * eb) == ra * rb) << a << " * " << b;
    // Chains grow long digit strings (different magnitudes) and cancel to small ones.
    const ExtDouble chain = (ea * eb - ec) * (ea + ec) - ea * eb * ea;
    const BigBin ref = (ra * rb - rc) * (ra + rc) - ra * rb * ra;
    ASSERT_TRUE(BigBin::FromExt(chain) == ref) << a << " " << b << " " << c;
    ASSERT_EQ(chain.Sign(), ref.sign);
    // x - x must give the empty zero, not a nonzero image with digits that cancel.
    ASSERT_TRUE(BigBin::FromExt(ea - ea).sign == 0);
  }
}

// 1e20 + 1e-20 is held exactly, so the difference equals the double 1e-20 bit for bit, and the
// reversed difference keeps its negative sign.
TEST(ExtDouble, ToDoubleKeepsTheSignOfTinyDifferences) {
  const ExtDouble big(1e20), tiny(1e-20);
  const ExtDouble d = (big + tiny) - big;
  EXPECT_TRUE(BigBin::FromExt(d) == BigBin::FromDouble(1e-20));
  EXPECT_EQ(d.ToDouble(), 1e-20);
  EXPECT_LT((big - (big + tiny)).ToDouble(), 0.0);
}
