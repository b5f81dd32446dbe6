#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "Delauney/ExtDouble.h"

TEST(ExtDouble, OneAndAHalfHasTwoDigits) {
  const ExtDouble x(1.5);
  EXPECT_EQ(x.sign, 1);
  EXPECT_EQ(x.exponent, 0);
  ASSERT_EQ(x.digits.size(), 2u);
  EXPECT_EQ(x.digits[0], 1);
  EXPECT_EQ(x.digits[1], 32768);
  EXPECT_EQ(x.ToDouble(), 1.5);
}
