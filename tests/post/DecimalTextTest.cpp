// The decimals a program's words hold, read as strtod reads them: bit for bit, on both sides of
// the short way (few digits) and the long one.
#include <gtest/gtest.h>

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
