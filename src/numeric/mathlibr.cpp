// MATHLIBR: the real scalar library (see mathlibr.h).
#include "numeric/mathlibr.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "control/globals.h"
#include "env/qvdos.h"

namespace numeric {

using control::Huge;
using control::Tiny;
using Real = long double;  // the working format: 64-bit mantissa

// The values InitMathLibR measures and computes, also in place before it
// runs, so that a routine called earlier (or by a test that does not
// initialise the library) still works.
double MachineEpsilon = 0x1p-63;
double RandomSeed = 0;
double TruncTable[TruncTableSize + 1] = {-1,    1e4,   1e8,   1e12,  1e16,  1e20,  1e24,  1e28,  1e32,  1e36, 1e40,
                                         1e44,  1e48,  1e52,  1e56,  1e60,  1e64,  1e68,  1e72,  1e76,  1e80};
unsigned TruncTableTop = TruncTableSize;

namespace {

// Fixed constants of the library, as stored reals.
constexpr double TwoPi = 6.283185307179586;
constexpr double HalfPi = 1.5707963267948963;       // RealCos, RealArcTan, RealArcTan2
constexpr double HalfPiReflect = 1.5707963267948968;  // RealSin's reflection test
constexpr double QuarterPi = 0.7853981633974482;
constexpr double ThousandPi = 3141.5926535897916;
constexpr double TwoOverPi = 0.6366197723675813;
constexpr double Ln2 = 0.6931471805599451;
constexpr double TanEighthPi = 0.414213562373095;
constexpr double Sqrt2 = 1.4142135623;

constexpr double BigResult = 1.0E198;  // RealExp above 370, RealLog of x <= 0
constexpr double ExpLimit = 370;
// A double of this magnitude or more has no fractional bits.
constexpr Real IntegralDouble = 4503599627370496.0L;  // 2^52

std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}
double FromBits(std::uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// Integer part of a working value below 2^63 in magnitude; larger working
// values have no fractional bits.
Real TruncWorking(Real x) {
  constexpr Real Limit = 9223372036854775807.0L;
  if (x >= Limit || x <= -Limit) return x;
  return Real(std::int64_t(x));
}

// Seconds (0..59) and hundredths (0..99) of the time of day.
void TimeOfDay(unsigned& seconds, unsigned& hundredths) {
  hundredths = env::Milliseconds() / 10;
  seconds = unsigned(std::time(nullptr) % 60);
}

Real ArcTanKernel(Real t) {
  Real z = t * t;
  Real p = (((0.15897402884823067 * z + 6.66057901700926) * z + 40.96926483210223) * z + 77.47768771920417) * z +
           44.54134005929066;
  Real q = ((((z + 15.503977551421979) * z + 62.83593051103235) * z + 92.32480107230093) * z + 44.54134005929066);
  return t * p / q;
}

Real ArcTanWorking(Real x) {
  bool neg = x < 0;
  if (neg) x = -x;
  Real a;
  if (x <= 1.0E-24L) {
    a = x;
  } else if (x > 1) {
    a = HalfPi - ArcTanWorking(1 / x);
  } else if (x >= TanEighthPi) {
    Real t = 2 / (x + 1) - 1;
    a = QuarterPi - ArcTanKernel(t);
  } else {
    a = ArcTanKernel(x);
  }
  return neg ? -a : a;
}

Real SinWorking(Real x) {
  bool neg = x < 0;
  if (neg) x = -x;
  // Whole turns come off in large pieces first. One piece removes all but
  // the rounding error of x / 2pi, so a huge argument needs a few rounds
  // before the turn-by-turn loop below can finish.
  while (x > ThousandPi) {
    x = x - TruncWorking(x / TwoPi) * TwoPi;
    if (x < 0) {
      x = -x;
      neg = !neg;
    }
  }
  while (x > TwoPi) x = x - TwoPi;
  if (x > Pi) {
    x = x - Pi;
    neg = !neg;
  }
  if (x > HalfPiReflect) x = Pi - x;
  Real y = x * TwoOverPi;
  Real z = y * y;
  Real p = ((((-0.0022767796598876754 * z + 0.25738460983116) * z - 12.39458305318782) * z + 283.4856820677125) * z -
            2707.7267533847307) * z + 7024.830256747973;
  Real q = (z + 115.30387123614555) * z + 4472.145838971793;
  Real s = y * p / q;
  return neg ? -s : s;
}

}  // namespace

void InitMathLibR() {
  volatile Real e = 1;
  while (Real(1) + e / 2 > Real(1)) e = e / 2;
  MachineEpsilon = double(e);

  TruncTable[0] = -1;
  TruncTable[1] = 10000;
  unsigned k = 1;
  while (!(TruncTable[k] * 10000 >= Huge || k >= TruncTableSize)) {
    k = k + 1;
    TruncTable[k] = TruncTable[k - 1] * 10000;
  }
  TruncTableTop = k;

  unsigned s, h;
  TimeOfDay(s, h);
  RandomSeed = double((Real(s) * 1000 + Real(h) * 10) / 60000);
}

double CardinalToReal(unsigned n) { return double(n); }

double NextRandom() {
  Real v = 25173 * Real(RandomSeed) + 13848;
  Real q = TruncWorking(v / 32767);
  Real seed = v - 32767 * q;
  // A quotient rounded at a multiple of 32767 must not leave the seed
  // outside [0, 32767).
  if (seed >= 32767) seed = seed - 32767;
  if (seed < 0) seed = seed + 32767;
  RandomSeed = double(seed);
  double r = double(Real(RandomSeed) / 32767);
  return r < 1 ? r : 0;
}

double RealTrunc(double x) {
  Real r = x < 0 ? -Real(x) : Real(x);
  if (r >= TruncTable[TruncTableSize] || r >= IntegralDouble) return x;
  int K = TruncTableSize;
  while (TruncTable[K] > r) K = K - 1;
  Real acc = 0;
  for (int k = K; k >= 1; k--) {
    Real q = Real(std::int32_t(r / TruncTable[k]));
    r = r - q * TruncTable[k];
    acc = acc + q * TruncTable[k];
  }
  acc = acc + Real(std::int32_t(r));
  return double(x < 0 ? -acc : acc);
}

double PowerOfTen(int n) {
  if (n > 307) return 1.0E307;
  if (n < -307) return 1.0E-307;
  int m = n < 0 ? -n : n;
  Real r = 1;
  while (m >= 40) {
    r = r * 1.0E40;
    m = m - 40;
  }
  while (m >= 5) {
    r = r * 1.0E5;
    m = m - 5;
  }
  while (m >= 1) {
    r = r * 10;
    m = m - 1;
  }
  return double(n >= 0 ? r : 1 / r);
}

double RealSign(double x) {
  if (x > 0) return 1;
  if (x < 0) return -1;
  return 0;
}

void SplitReal(double x, int& e, double& m) {
  std::uint64_t b = Bits(x);
  e = int((b >> 52) & 0x7FF) - 1023;
  m = FromBits((b & 0x800FFFFFFFFFFFFFull) | (std::uint64_t(1023) << 52));
}

double TwoToThe(int k) { return FromBits(std::uint64_t(k + 1023) << 52); }

namespace {

// The start of RealSqrt for x != 0: x = m * 2^(2k) with m in [0.5, 2), the
// scale 2^k, and the rational starting value for the root of m.
struct SqrtStart {
  Real m, y;
  int half;  // k
};

SqrtStart StartSqrt(double x) {
  // A subnormal has no exponent field to split: scale it into the normal
  // range first and undo the scale on the root.
  int extra = 0;
  Real xs = x;
  if (x < 2.2250738585072014E-308) {
    xs = Real(x) * 18446744073709551616.0L;  // 2^64
    extra = -32;
  }
  int e;
  double md;
  SplitReal(double(xs), e, md);
  Real m = md;
  if (e % 2 != 0) {
    e = e + 1;
    m = m / 2;
  }
  Real y = (((2.9753039099999996 * m + 2.02772463) * m + 0.109542405) * m + 0.000316235) /
           (((m + 3.46399556) * m + 0.641225367) * m + 0.009408908999999998);
  return SqrtStart{m, y, e / 2 + extra};
}

}  // namespace

// The rounding test of RealSqrt.
//
// The design's root of x > 0 (RealSqrtByNewton): x = m 2^(2h) with m in
// [0.5, 2), Newton steps y := y + d, d = (m/y - y)/2, in the working format
// (64-bit mantissa, rounding toward zero) until |d| < 1E-15, and the result
// RZ53(y 2^h), y 2^h rounded toward zero to a double. With s = sqrt(m) in
// [0.7071, 1.4143):
//
// 1. The last step. Let y be the iterate it starts from, q = RZ(m/y), and
//    y' = RZ(y + d) the result. |d| < 1E-15 makes q and y agree to far
//    better than a factor 2, so q - y is exact (Sterbenz) and so is the
//    halving: d = (q - y)/2. With q = m/y - dq, 0 <= dq < 2^-63 (q < 2, so
//    its unit in the last place is at most 2^-63), and y' = y + d - da,
//    0 <= da < 2^-63 (y' < 2),
//        y' - s = (y - s)^2 / (2y) - dq/2 - da.
//    From 2d = (s^2 - y^2)/y - dq: |s - y| (s + y)/y <= 2E-15 + 2^-63, so
//    |s - y| < 2.0002E-15 and (y - s)^2/(2y) < 2.9E-30. Hence
//        s - 1.5 * 2^-63 < y' <= s + 2.9E-30.                       (*)
//
// 2. The root of the working format L = RZ64(sqrt(x)): the x87 root
//    instruction is correctly rounded in the current rounding mode at the
//    64-bit mantissa, and the program runs under rounding toward zero with
//    the default (extended) precision control (bench/bits/wroot_rounding_report
//    checks the instruction against exact integer roots). So sqrt(x) lies in
//    [L, L + u), u the unit in the last place of L. L in [2^(h-1), 2^(h+1))
//    (h as in step 1, P = 2^h), so u >= 2^-64 P. The double nearest below,
//    H = RZ53(L) = RZ53(sqrt(x)) (the 53-bit grid is part of the 64-bit
//    one), is L with its last 11 mantissa bits cleared: L = H + k u with k
//    those 11 bits, and the double above H is H + 2048 u. With D = H/P =
//    RZ53(s), s lies in [D, D + 2048 u/P). By (*), RZ53(y') = D, and the
//    design's result is H, as soon as
//        (i)  s - D >= 1.5 * 2^-63          (then y' > D), and
//        (ii) D + 2048 u/P - s > 2.9E-30    (then y' < D + 2048 u/P).
//
// 3. The test, on the last 11 bits k of L. sqrt(x) - H >= L - H = k u, so
//    k >= 3 gives sqrt(x) - H >= 3 * 2^-64 P = 1.5 * 2^-63 P, which is (i)
//    times P. H + 2048 u - sqrt(x) > H + 2048 u - (L + u) = (2047 - k) u,
//    so k <= 2046 gives more than u >= 2^-64 P > 2.9E-30 P, which is (ii)
//    times P. H itself is L stored as a double (rounded toward zero). A
//    perfect square (k = 0) and the few roots nearer a rounding boundary
//    (4 of every 2048 values of k) fail the test and take the Newton steps.
//
// The test is made for x in [2^-1000, 2^1000], where every value above is
// a normal number. bench/bits/sqrt_rounding_report checks it against the Newton
// steps on many millions of arguments.
namespace {

bool RoundingTestedSqrt(double x, double& root) {
  static_assert(LDBL_MANT_DIG == 64, "the working format is the x87 extended format");
  if (!(x >= 0x1p-1000 && x <= 0x1p1000)) return false;
  Real L = x;
  asm("fsqrt" : "+t"(L));
  std::uint64_t mantissa;  // the 64 mantissa bits, the explicit leading one included
  std::memcpy(&mantissa, &L, sizeof mantissa);
  const unsigned k = unsigned(mantissa) & 0x7FF;
  if (k - 3 > 2046 - 3) return false;  // k outside [3, 2046]
  root = double(L);
  return true;
}

}  // namespace

double RealSqrt(double x) {
  if (x < 0) x = -x;
  if (x == 0) return 0;
  double root;
  if (RoundingTestedSqrt(x, root)) return root;
  return RealSqrtByNewton(x);
}

double RealSqrtByNewton(double x) {
  if (x < 0) x = -x;
  if (x == 0) return 0;
  const SqrtStart st = StartSqrt(x);
  const Real m = st.m;
  Real y = st.y;
  Real d;
  do {
    d = (m / y - y) * 0.5L;
    y = y + d;
  } while ((d < 0 ? -d : d) >= 1.0E-15L);
  return double(y * TwoToThe(st.half));
}

namespace {

// Lanes roots of the list idx side by side, as RealSqrt forms each.
template <int Lanes>
void SqrtGroup(const double* x, double* r, const unsigned* idx) {
  Real m[Lanes], y[Lanes];
  int half[Lanes];
  bool on[Lanes];
  for (int t = 0; t < Lanes; t++) {
    const double a = x[idx[t]];
    const SqrtStart st = StartSqrt(a < 0 ? -a : a);
    m[t] = st.m;
    y[t] = st.y;
    half[t] = st.half;
    on[t] = true;
  }
  bool any;
  do {
    any = false;
    for (int t = 0; t < Lanes; t++)
      if (on[t]) {
        const Real d = (m[t] / y[t] - y[t]) * 0.5L;
        y[t] = y[t] + d;
        on[t] = (d < 0 ? -d : d) >= 1.0E-15L;
        any = any || on[t];
      }
  } while (any);
  for (int t = 0; t < Lanes; t++) r[idx[t]] = double(y[t] * TwoToThe(half[t]));
}

}  // namespace

void RealSqrtMany(const double* x, double* r, unsigned count) {
  // The roots go a few at a time, each group held in registers through its
  // Newton steps: the chains of dependent steps overlap, and the iterates
  // are not stored in between. A root whose loop has ended takes no further
  // step while the others of its group finish.
  constexpr int Group = 4;  // more roots than this do not fit the registers
  // Only the roots that fail the rounding test take the steps.
  unsigned idx[RealSqrtBatch];
  unsigned count0 = 0;
  for (unsigned k = 0; k < count; k++) {
    const double a = x[k] < 0 ? -x[k] : x[k];
    if (a == 0)
      r[k] = 0;
    else if (!RoundingTestedSqrt(a, r[k]))
      idx[count0++] = k;
  }
  unsigned t = 0;
  for (; t + Group <= count0; t += Group) SqrtGroup<Group>(x, r, idx + t);
  switch (count0 - t) {
    case 3:
      SqrtGroup<3>(x, r, idx + t);
      break;
    case 2:
      SqrtGroup<2>(x, r, idx + t);
      break;
    case 1:
      r[idx[t]] = RealSqrtByNewton(x[idx[t]]);
      break;
    default:
      break;
  }
}

void RealSqrtInPlace(double* x, unsigned count) { RealSqrtMany(x, x, count); }

double RealExp(double x) {
  if (x > ExpLimit) return BigResult;
  if (x < -ExpLimit) return 0;
  Real t = x < 0 ? -Real(x) : Real(x);
  int n = 0;
  if (t > 1.0L / 32) {
    int e;
    double m;
    SplitReal(double(t), e, m);
    n = e + 5;
    t = Real(m) / 32;
  }
  Real z = t * t;
  Real P = 20.001114158996447 * z + 840.0668525364825;
  Real Q = (z + 180.01337040738994) * z + 1680.133705072965;
  Real y = 1 + 2 * t * P / (Q - t * P);
  for (int i = 0; i < n; i++) y = y * y;
  return double(x >= 0 ? y : 1 / y);
}

double RealLog(double x) {
  if (x <= 0) return -BigResult;
  int extra = 0;
  if (x < 2.2250738585072014E-308) {  // subnormal: scale into the normal range
    x = double(Real(x) * 18446744073709551616.0L);
    extra = -64;
  }
  int e;
  double md;
  SplitReal(x, e, md);
  Real m = md;
  if (m >= Sqrt2) {
    m = m / 2;
    e = e + 1;
  }
  e = e + extra;
  Real s = (m - 1) / (m + 1);
  Real z = s * s;
  Real lnm = s * (((0.42108737121797973 * z - 9.63769093368686) * z + 30.95729282153763) * z - 24.013917955921038) /
             (((z - 8.911109027937828) * z + 19.480966070088957) * z - 12.006958977960519);
  return double(lnm + Real(e) * Ln2);
}

double RealSin(double x) { return double(SinWorking(x)); }

double RealCos(double x) { return double(SinWorking(Real(x) + HalfPi)); }

double RealArcTan(double x) { return double(ArcTanWorking(x)); }

double RealArcTan2(double y, double x) {
  int code;
  if (y >= 0)
    code = x >= 0 ? 1 : 2;
  else
    code = x < 0 ? 3 : 4;
  Real ax = x < 0 ? -Real(x) : Real(x);
  if (ax < Tiny) return code <= 2 ? HalfPi : -HalfPi;
  Real q = Real(y) / Real(x);
  if ((q < 0 ? -q : q) > Huge) return code <= 2 ? HalfPi : -HalfPi;
  Real a = ArcTanWorking(q);
  if (code == 2) return double(a + Pi);
  if (code == 3) return double(a - Pi);
  return double(a);
}

}  // namespace numeric
