/*
 * Tests the geometry basics: the packed layout of curve points, the handedness of the cross
 * product, how mat_Rotate composes with a held 4x4 transform, and the Gaussian solvers. The
 * matrices are 16-element arrays with the translation at indices 12 to 14. The solvers work on a
 * 10x11 augmented array, do no row exchanges and return true on a singular system.
 * mat_solveColumns must match separate mat_solve calls bit for bit, and mat_SolverSystem exposes a
 * shared array that the two-argument mat_solve reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>

#include "geometry/Crv.h"
#include "geometry/Matrix.h"
#include "geometry/Vec.h"

TEST(CurvePoints, AreBytePackedAlsoInArrays) {
  // 17 and 25 bytes are the two or three double coordinates plus a one-byte flag, with no padding.
  EXPECT_EQ(sizeof(DCRV), 17u);
  EXPECT_EQ(sizeof(DCRV3), 25u);
  EXPECT_EQ(offsetof(DCRV3, flag), 24u);
  DCRV3 arr[2]{};
  // The stride between array elements is also 25 bytes, so no tail padding is added.
  EXPECT_EQ(reinterpret_cast<char*>(&arr[1]) - reinterpret_cast<char*>(&arr[0]), 25);
}

TEST(Vectors, CrossIsRightHanded) {
  const CVec3 x(1, 0, 0), y(0, 1, 0);
  EXPECT_EQ(x.Cross(y), CVec3(0, 0, 1));
  EXPECT_EQ(y.Cross(x), CVec3(0, 0, -1));
  const CVec3 a(1, 2, 3), b(-4, 5, 0.5);
  const CVec3 c = a.Cross(b);
  EXPECT_NEAR(c.Dot(a), 0.0, 1e-12);
  EXPECT_NEAR(c.Dot(b), 0.0, 1e-12);
  // Normalizing the zero vector divides 0 by 0 and gives NaN.
  EXPECT_TRUE(std::isnan(CVec3().Normalized().x));
}

TEST(MatRotate, QuarterTurnAboutZMovesPointAndTranslation) {
  double m[16];
  mat_Identity(m);
  mat_Rotate(90, 0, 0, 1, m);
  double p[3];
  // A quarter turn about Z takes (1, 0, 0) to (0, 1, 0).
  mat_Transform(m, 1, 0, 0, p);
  EXPECT_NEAR(p[0], 0.0, 1e-15);
  EXPECT_NEAR(p[1], 1.0, 1e-15);
  EXPECT_NEAR(p[2], 0.0, 1e-15);

  mat_Identity(m);
  m[12] = 10;
  // The held translation (10, 0, 0) turns to (0, 10, 0): the rotation is applied after the held
  // transform, about the world origin.
  mat_Rotate(90, 0, 0, 1, m);
  EXPECT_NEAR(m[12], 0.0, 1e-12);
  EXPECT_NEAR(m[13], 10.0, 1e-12);
  EXPECT_EQ(m[15], 1.0);
}

TEST(MatRotate, ComposesAfterTheHeldTransformAboutWorldOrigin) {
  // Brute force: compare R * (M p) with (R M) p for a random matrix and axis.
  double m[16];
  mat_Identity(m);
  mat_Rotate(33, 0.6, 0.0, 0.8, m);
  m[12] = 3;
  m[13] = -2;
  m[14] = 7;
  double before[3];
  mat_Transform(m, 1.5, -0.5, 2.0, before);
  mat_Rotate(-71, 0, 1, 0, m);
  double after[3];
  mat_Transform(m, 1.5, -0.5, 2.0, after);
  const double t = -71.0 / 180.0 * M_PI;
  // A rotation about Y maps x to cos t x + sin t z and z to -sin t x + cos t z, with t in radians.
  EXPECT_NEAR(after[0], std::cos(t) * before[0] + std::sin(t) * before[2], 1e-12);
  EXPECT_NEAR(after[1], before[1], 1e-12);
  EXPECT_NEAR(after[2], -std::sin(t) * before[0] + std::cos(t) * before[2], 1e-12);
}

TEST(MatSolve, SolvesAWellPosedSystem) {
  // The fixed size allows up to 10 unknowns plus the right-hand-side column.
  double a[10][11] = {};
  // 2x + y - z = 8; -3x - y + 2z = -11; -2x + y + 2z = -3 -> (2, 3, -1)
  const double rows[3][4] = {{2, 1, -1, 8}, {-3, -1, 2, -11}, {-2, 1, 2, -3}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) a[r][c] = rows[r][c];
  double x[3];
  EXPECT_FALSE(mat_solve(a, 3, x));
  EXPECT_NEAR(x[0], 2, 1e-12);
  EXPECT_NEAR(x[1], 3, 1e-12);
  EXPECT_NEAR(x[2], -1, 1e-12);
}

TEST(MatSolve, NoPivotingAndSingularDetection) {
  double a[10][11] = {};
  a[0][0] = 0;
  a[0][1] = 1;
  a[0][2] = 1;
  a[1][0] = 1;
  a[1][1] = 0;
  a[1][2] = 1;
  double x[2];
  // The first pivot is 0 and rows are never swapped, so the system is reported singular.
  EXPECT_TRUE(mat_solve(a, 2, x));  // would be solvable with a row exchange

  double s[10][11] = {};
  s[0][0] = 1;
  s[0][1] = 2;
  s[0][2] = 3;
  s[1][0] = 2;
  s[1][1] = 4;
  s[1][2] = 6;
  // The second row is twice the first, which makes the system singular.
  EXPECT_TRUE(mat_solve(s, 2, x));
}

TEST(MatSolve, OneByOneDividesWithoutTest) {
  double a[10][11] = {};
  a[0][0] = 4;
  a[0][1] = 2;
  double x[1];
  EXPECT_FALSE(mat_solve(a, 1, x));
  // 4x = 2 gives 0.5. With a zero coefficient, the division gives infinity and no failure is
  // reported.
  EXPECT_DOUBLE_EQ(x[0], 0.5);
  a[0][0] = 0;
  a[0][1] = 2;
  EXPECT_FALSE(mat_solve(a, 1, x));
  EXPECT_TRUE(std::isinf(x[0]));
}

// Curvature fits solve x, y and z together; each must be bit for bit its own solve, or the
// thinned paths would change.
TEST(MatSolve, SeveralRightHandSidesSolveAsEachAlone) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-50.0, 50.0);
  for (int n = 1; n <= 6; ++n)
    for (int trial = 0; trial < 200; ++trial) {
      // 1 to 4 right-hand sides sit in columns n to n + m - 1, and the solution for column q lands
      // at x[q * n + k].
      const int m = 1 + trial % 4;
      double base[10][11] = {};
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n + m; ++c) base[r][c] = u(rng);
      // A near-zero entry, so that any small-pivot handling must agree between both solvers.
      if (trial % 7 == 0) base[n - 1][0] = 1e-9;  // a negligible pivot on the way
      if (trial % 11 == 0 && n > 1)
        for (int c = 0; c < n; ++c) base[n - 1][c] = 2.0 * base[0][c];  // singular
      double all[10][11];
      std::memcpy(all, base, sizeof all);
      double x[40];
      const bool singular = mat_solveColumns(all, n, m, x);
      for (int q = 0; q < m; ++q) {
        double one[10][11];
        std::memcpy(one, base, sizeof one);
        for (int r = 0; r < n; ++r) one[r][n] = base[r][n + q];
        double y[10];
        ASSERT_EQ(mat_solve(one, n, y), singular) << "n " << n << " trial " << trial;
        if (singular) continue;
        // memcmp demands identical bits, which is stricter than ==: it also tells -0.0 from 0.0.
        for (int k = 0; k < n; ++k)
          ASSERT_EQ(std::memcmp(&x[q * n + k], &y[k], sizeof(double)), 0)
              << "n " << n << " trial " << trial << " column " << q << " value " << k;
      }
    }
}

TEST(MatSolve, ModuleSystemForm) {
  // The shared system x + y = 3, x - y = 1 solves to (2, 1).
  auto& sys = mat_SolverSystem();
  sys[0][0] = 1;
  sys[0][1] = 1;
  sys[0][2] = 3;
  sys[1][0] = 1;
  sys[1][1] = -1;
  sys[1][2] = 1;
  double x[2];
  EXPECT_FALSE(mat_solve(2, x));
  EXPECT_NEAR(x[0], 2, 1e-12);
  EXPECT_NEAR(x[1], 1, 1e-12);
}
