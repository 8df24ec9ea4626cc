// The real scalar library: start-up constants, truncation, powers of ten,
// the elementary functions against the host's long-double functions, the
// arc tangent quadrants and the random-number generator.
#include <cmath>
#include <cstring>

#include "numeric_testing.h"

namespace {

using namespace numeric;
using numeric_testing::NumericTest;
using numeric_testing::RelErr;

class MathLibRTest : public NumericTest {};

TEST_F(MathLibRTest, StartUpConstants) {
  // The eigenvalue sweeps rely on the step of the 64-bit working mantissa.
  EXPECT_EQ(MachineEpsilon, std::ldexp(1.0, -63));
  EXPECT_EQ(TruncTableTop, 20u);
  EXPECT_EQ(TruncTable[0], -1);
  EXPECT_EQ(TruncTable[1], 10000);
  EXPECT_LT(RelErr(TruncTable[20], 1.0E80L), 1e-14);
  EXPECT_GE(RandomSeed, 0);
  EXPECT_LT(RandomSeed, 1);
}

// The roots taken from the hardware after the rounding test, single and
// side by side, are those of the design's Newton steps bit for bit, for
// every length of list (the roots go in groups, with a remainder), with
// zeros of either sign, negatives, subnormals, extremes, the ends of the
// range of the test, perfect squares and their neighbours among them, and
// when the results overwrite the arguments. (bench/bits/sqrt_rounding_report
// checks many millions of arguments.)
TEST_F(MathLibRTest, RealSqrtMatchesTheNewtonSteps) {
  const double values[] = {2,     0,      -9,    1e-310, 0.5,   -0.0, 1.7976931348623157e308, 3,
                           1e-99, 0.7,    123.4, 4,      1e300, 2.5,  1.0000000000000002,     5e-324,
                           7,     -1e-20, 16,    0.25,   1e99,  42,
                           0x1p-1000, std::nextafter(0x1p-1000, 0.0), 0x1p1000, std::nextafter(0x1p1000, 1e308),
                           std::nextafter(4.0, 0.0), std::nextafter(4.0, 5.0), 9.0, std::nextafter(9.0, 0.0),
                           std::nextafter(9.0, 10.0), 0.9999999999999999, 1.0, 2.0000000000000004,
                           1.0e-200, 6.25e-302, 1.5241578750190521e17};
  for (unsigned count = 0; count <= sizeof values / sizeof values[0]; ++count) {
    double r[RealSqrtBatch], inPlace[RealSqrtBatch];
    for (unsigned k = 0; k < count; ++k) inPlace[k] = values[k];
    RealSqrtMany(values, r, count);
    RealSqrtMany(inPlace, inPlace, count);
    for (unsigned k = 0; k < count; ++k) {
      const double want = RealSqrtByNewton(values[k]);
      const double single = RealSqrt(values[k]);
      EXPECT_EQ(std::memcmp(&single, &want, sizeof want), 0) << "value " << values[k];
      EXPECT_EQ(std::memcmp(&r[k], &want, sizeof want), 0) << "count " << count << " value " << values[k];
      EXPECT_EQ(std::memcmp(&inPlace[k], &want, sizeof want), 0) << "count " << count << " value " << values[k];
    }
  }
}

TEST_F(MathLibRTest, RealTruncIsExactAtEveryMagnitude) {
  struct Case {
    double x, want;
  } cases[] = {
      {-2.7, -2},
      {123456789.9, 123456789},
      {0.99999999999999989, 0},
      {-0.5, 0},
      {9999.9999, 9999},
      {10000.5, 10000},
      {123456789012.75, 123456789012},
      {4503599627370495.5, 4503599627370495},  // the last magnitude with a fraction
      {1.0E30, 1.0E30},
      {-1.234567890123456E45, -1.234567890123456E45},
      {1.0E80, 1.0E80},  // from here on returned unchanged
      {-3.5E95, -3.5E95},
  };
  for (const Case& c : cases) EXPECT_EQ(RealTrunc(c.x), c.want) << c.x;
}

TEST_F(MathLibRTest, PowerOfTenClampsAndScales) {
  EXPECT_EQ(PowerOfTen(308), 1.0E307);
  EXPECT_EQ(PowerOfTen(-400), 1.0E-307);
  EXPECT_EQ(PowerOfTen(0), 1);
  struct Case {
    int n;
    long double want;
  } cases[] = {{-2, 0.01L}, {1, 10}, {5, 1e5L}, {44, 1e44L}, {99, 1e99L}, {-99, 1e-99L}, {307, 1e307L}, {-307, 1e-307L}};
  for (const Case& c : cases) EXPECT_LT(RelErr(PowerOfTen(c.n), c.want), 4e-16) << c.n;
}

TEST_F(MathLibRTest, SplitRealAndTwoToTheReadTheBitPattern) {
  struct Case {
    double x;
    int e;
    double m;
  } cases[] = {{12, 3, 1.5}, {-0.75, -1, -1.5}, {1, 0, 1}, {1.0E-99, -329, 1.0E-99 / std::ldexp(1.0, -329)}};
  for (const Case& c : cases) {
    int e;
    double m;
    SplitReal(c.x, e, m);
    EXPECT_EQ(e, c.e) << c.x;
    EXPECT_EQ(m, c.m) << c.x;
  }
  EXPECT_EQ(TwoToThe(0), 1);
  EXPECT_EQ(TwoToThe(-3), 0.125);
  EXPECT_EQ(TwoToThe(1023), std::ldexp(1.0, 1023));
  EXPECT_EQ(TwoToThe(-1022), std::ldexp(1.0, -1022));
}

TEST_F(MathLibRTest, FixedValuesOutsideTheRange) {
  EXPECT_EQ(RealSqrt(0), 0);
  EXPECT_EQ(RealExp(371), 1.0E198);
  EXPECT_EQ(RealExp(-371), 0);
  EXPECT_EQ(RealLog(0), -1.0E198);
  EXPECT_EQ(RealLog(-5), -1.0E198);
  EXPECT_EQ(RealSign(-0.0), 0);
  EXPECT_EQ(RealSign(-1e-300), -1);
  EXPECT_EQ(RealSign(7), 1);
}

struct Sweep {
  const char* name;
  double (*f)(double);
  long double (*ref)(long double);
  double lo, hi;  // magnitudes swept (geometrically), both signs
  bool absolute;  // absolute error instead of relative
  double tol;
};

long double HostSqrt(long double x) { return std::sqrt(std::fabs(x)); }
long double HostExp(long double x) { return std::exp(x); }
long double HostLog(long double x) { return std::log(std::fabs(x)); }
long double HostSin(long double x) { return std::sin(x); }
long double HostCos(long double x) { return std::cos(x); }
long double HostAtan(long double x) { return std::atan(x); }
double LogOfMagnitude(double x) { return RealLog(std::fabs(x)); }

// Each function against the host's long-double version on points spread
// evenly in magnitude; the bench program measures the same on a much
// denser sweep.
TEST_F(MathLibRTest, ElementaryFunctionsAgreeWithTheHost) {
  const Sweep sweeps[] = {
      {"RealSqrt", RealSqrt, HostSqrt, 1e-99, 1e99, false, 3e-16},
      {"RealExp", RealExp, HostExp, 1e-12, 227, false, 2e-15},
      {"RealLog", LogOfMagnitude, HostLog, 1e-99, 1e99, false, 1e-15},
      {"RealSin", RealSin, HostSin, 1e-10, 1.5, false, 5e-16},
      // The cosine is the sine of x + pi/2 with pi/2 stored as a double.
      {"RealCos", RealCos, HostCos, 1e-10, 1.5, true, 5e-16},
      // Beyond the first quadrant the reduction by the stored 2pi costs
      // about x * 4e-17.
      {"RealSin", RealSin, HostSin, 1.5, 1000, true, 1e-13},
      {"RealCos", RealCos, HostCos, 1.5, 1000, true, 1e-13},
      {"RealArcTan", RealArcTan, HostAtan, 1e-30, 1e30, false, 6e-16},
  };
  for (const Sweep& s : sweeps) {
    const int steps = 4000;
    double worst = 0, at = 0;
    long double ratio = std::pow((long double)s.hi / s.lo, 1.0L / steps);
    long double x = s.lo;
    for (int i = 0; i <= steps; i++, x *= ratio) {
      for (double arg : {double(x), double(-x)}) {
        long double want = s.ref(arg);
        long double err = std::fabs(s.f(arg) - want);
        if (!s.absolute) err = err / std::fabs(want);
        if (err > worst) worst = double(err), at = arg;
      }
    }
    EXPECT_LT(worst, s.tol) << s.name << " worst at " << at;
  }
}

TEST_F(MathLibRTest, EdgeValuesOfTheElementaryFunctions) {
  EXPECT_EQ(RealSqrt(-9), 3);
  EXPECT_LT(RelErr(RealSqrt(1e-310), std::sqrt((long double)1e-310)), 4e-16);  // below the normal range
  EXPECT_EQ(RealExp(0), 1);
  EXPECT_LT(RelErr(RealExp(370), std::exp(370.0L)), 1e-14);
  EXPECT_LT(RelErr(RealExp(-370), std::exp(-370.0L)), 1e-14);
  EXPECT_LT(std::fabs(RealLog(1)), 1e-19);
  EXPECT_LT(std::fabs(RealSin(Pi)), 1e-15);
  EXPECT_LT(std::fabs(RealCos(Pi / 2)), 1e-15);
  EXPECT_EQ(RealArcTan(1e-25), 1e-25);
  EXPECT_EQ(RealArcTan(-1e-25), -1e-25);
  EXPECT_LT(RelErr(RealArcTan(1e300), std::atan(1e300L)), 1e-15);
}

TEST_F(MathLibRTest, SineOfAHugeArgumentEnds) {
  // Whole turns of a huge argument come off in several rounds; a single
  // round would leave billions of turns for the turn-by-turn loop.
  for (double x : {1.0E20, 1.0E40, -1.0E90, 1.0E99, 1.0E300}) {
    double s = RealSin(x), c = RealCos(x);
    EXPECT_LE(std::fabs(s), 1.0) << x;
    EXPECT_LE(std::fabs(c), 1.0) << x;
  }
  // The stored 2pi is off by about 5e-16, once per turn removed.
  EXPECT_LT(std::fabs(RealSin(1.0E6) - std::sin(1.0E6L)), 2e-10);
}

TEST_F(MathLibRTest, ArcTan2Quadrants) {
  struct Case {
    double y, x;
    long double want;
  } cases[] = {
      {0, 0, Pi / 2},          {0, -1, Pi},
      {-1, -1, -3 * Pi / 4},   {1, 1, Pi / 4},
      {1, -1, 3 * Pi / 4},     {-1, 1, -Pi / 4},
      {0, 5, 0},               {-0.5, -1e-100, -Pi / 2},  // |x| below Tiny
      {1e99, 1e-98, Pi / 2},   {-1e99, 1e-98, -Pi / 2},   // |y/x| above Huge
      {2, -1e-100, Pi / 2},    {-3, 4, std::atan2(-3.0L, 4.0L)},
  };
  for (const Case& c : cases) {
    double got = RealArcTan2(c.y, c.x);
    EXPECT_LT(std::fabs(got - c.want), 4e-16 * std::max(1.0L, std::fabs(c.want))) << c.y << ", " << c.x;
  }
}

TEST_F(MathLibRTest, RandomSequenceFromItsConstants) {
  // From a zero seed the first step gives 13848/32767 and the second
  // follows from 25173 * 13848 + 13848 modulo 32767.
  RandomSeed = 0;
  EXPECT_LT(RelErr(NextRandom(), 13848.0L / 32767), 1e-15);
  long double v = 25173.0L * 13848 + 13848;
  long double next = v - 32767 * std::floor(v / 32767);
  EXPECT_LT(RelErr(NextRandom(), next / 32767), 1e-15);

  RandomSeed = 0.25;
  double sum = 0;
  for (int i = 0; i < 20000; i++) {
    double r = NextRandom();
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 1);
    sum += r;
  }
  EXPECT_NEAR(sum / 20000, 0.5, 0.02);

  // Start values one hundredth of a second apart give different sequences.
  RandomSeed = (12 * 1000 + 34 * 10) / 60000.0;
  double a = NextRandom();
  RandomSeed = (12 * 1000 + 35 * 10) / 60000.0;
  EXPECT_NE(a, NextRandom());
}

}  // namespace
