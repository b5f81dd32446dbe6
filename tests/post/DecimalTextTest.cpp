// The decimals a program's words hold, read as strtod reads them: bit for bit, on both sides of
// the short way (few digits) and the long one; and written as printf writes them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "post/DecimalText.h"

namespace {

void ExpectAsStrtod(const std::string& text) {
  std::string c = text;
  const double want = std::strtod(c.c_str(), nullptr);
  const double got = gc_Decimal(text.data(), text.data() + text.size());
  EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << text << ": " << got << " vs " << want;
}

}  // namespace

TEST(DecimalText, ReadsAsStrtodDoes) {
  for (const char* t : {"0",
                        "-0",
                        "-0.00",
                        "+1.5",
                        "5.",
                        ".5",
                        "-.25",
                        "123.4567",
                        "-999.9999",
                        "0.1",
                        "0.3",
                        "2.675",
                        "1.005",
                        "9999999999.99999",
                        "123456789012345",
                        "1234567890123456",
                        "0.000000000000001",
                        "12345678901234567890.5",
                        "00000000000000000000012.5",
                        "3.14159265358979323846"})
    ExpectAsStrtod(t);
  std::mt19937_64 rng(3);
  char buf[64];
  for (int k = 0; k < 200000; ++k) {
    const int decimals = static_cast<int>(rng() % 8);
    const double v =
        (static_cast<double>(rng() % 2000000000001) - 1e12) / std::pow(10.0, rng() % 9);
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    ExpectAsStrtod(buf);
  }
}

TEST(DecimalText, NoDigitsReadAsZero) {
  for (const char* t : {"", ".", "-", "+"}) {
    EXPECT_EQ(gc_Decimal(t, t + std::strlen(t)), 0.0) << '"' << t << '"';
  }
}

namespace {

void ExpectAsPrintf(double v, int decimals) {
  char want[512], got[80];
  std::snprintf(want, sizeof want, "%.*f", decimals, v);
  const char* end = gc_FixedText(got, got + sizeof got, v, decimals);
  EXPECT_EQ(std::string(got, static_cast<size_t>(end - got)), want)
      << "%." << decimals << "f of " << v;
}

}  // namespace

TEST(DecimalText, WritesAsPrintfDoes) {
  // Exact halves round to the even digit; the nearest doubles on either side of a half do not.
  for (const double v : {0.0,
                         -0.0,
                         0.5,
                         1.5,
                         2.5,
                         -2.5,
                         0.125,
                         0.375,
                         -0.625,
                         1.0625,
                         2.675,
                         1.005,
                         0.045,
                         1e-320,
                         -1e-300,
                         123.455,
                         9999999999.99999,
                         -1e10,
                         17592186044415.0,
                         17592186044416.0,
                         1e15,
                         3e20})
    for (int d = 0; d <= 6; ++d) {
      ExpectAsPrintf(v, d);
      ExpectAsPrintf(std::nextafter(v, 1e300), d);
      ExpectAsPrintf(std::nextafter(v, -1e300), d);
    }
  std::mt19937_64 rng(11);
  for (int k = 0; k < 300000; ++k) {
    const int d = static_cast<int>(rng() % 6);
    double v;
    switch (k % 3) {
      case 0:  // a coordinate of a few hundred mm, or inches
        v = (static_cast<double>(rng() % 4000000001) - 2e9) / 1e6;
        break;
      case 1:  // a value on or next to a half of the last digit
        v = (static_cast<double>(rng() % 2000001) - 1e6 + 0.5) / std::pow(10.0, d);
        if (rng() % 2) v = std::nextafter(v, (rng() % 2) ? 1e300 : -1e300);
        break;
      default:  // any bits below 1e10
        do {
          v = std::bit_cast<double>(rng());
        } while (!(std::fabs(v) < 1e10));
    }
    ExpectAsPrintf(v, d);
  }
}
