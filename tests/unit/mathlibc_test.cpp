// The complex scalar library: modulus, the integer test, the guarded
// product and quotient with their range rules, and the elementary functions
// with every error of the failure table, checked against the host's
// std::complex<long double> where a value is computed.
#include <complex>
#include <cstring>
#include <vector>

#include "numeric_testing.h"

namespace {

using namespace numeric;
using numeric_testing::Near;
using numeric_testing::NumericTest;
using Host = std::complex<long double>;

class MathLibCTest : public NumericTest {};

Complex C(double re, double im = 0) { return Complex{re, im}; }
Complex FromHost(Host h) { return Complex{double(h.real()), double(h.imag())}; }
Host ToHost(Complex z) { return Host(z.re, z.im); }

TEST_F(MathLibCTest, Modulus) {
  struct Case {
    Complex z;
    double want;
  } cases[] = {
      {C(3, 4), 5},
      {C(1e-100), 1e-100},           // a part below Tiny is ignored...
      {C(2, 1e-100), 2},
      {C(1e-100, -1e-100), 1e-100},  // ...even when both are
      {C(0, -2), 2},
      {C(1e99, 1e99), 1.4142135623730951e99},
      {C(-5e-60, 12e-60), 13e-60},
  };
  for (const Case& c : cases) EXPECT_LT(numeric_testing::RelErr(CAbs(c.z), c.want), 4e-16) << c.z.re << "," << c.z.im;
  EXPECT_EQ(CAbs1(C(-3, 4)), 7);
}

// The moduli formed side by side are CAbs's bit for bit, including parts
// below Tiny (which CAbs ignores) and values near the largest double.
TEST_F(MathLibCTest, CAbsManyMatchesCAbs) {
  const Complex z[] = {{3, 4},  {1e-100, 0},  {0, -2},         {1e-99, 0.9e-99}, {-1.5, 2.5},
                       {0, 0},  {1e300, 1e300}, {1.7e308, 1.7e308}, {-7, 1e-120},  {0.1, -0.2}};
  const unsigned count = sizeof z / sizeof z[0];
  double r[count];
  CAbsMany(z, r, count);
  for (unsigned k = 0; k < count; ++k) {
    const double want = CAbs(z[k]);
    EXPECT_EQ(std::memcmp(&r[k], &want, sizeof want), 0) << k;
  }
}

TEST_F(MathLibCTest, ComplexToIntegerBoundaries) {
  struct Case {
    Complex z;
    bool ok;
    int n;
  } cases[] = {
      {C(2, 1e-21), true, 2},   {C(2, 1e-19), false, 2},  {C(40000), false, 0},
      {C(-2.5), false, -3},     {C(2.5), false, 3},       {C(-32767), true, -32767},
      {C(32767.4), false, 0},     {C(32766.6), false, 32767}, {C(-0.0), true, 0},
      {C(0, -1e-21), true, 0},  {C(7 + 1e-15), false, 7},
  };
  for (const Case& c : cases) {
    int n = 12345;
    EXPECT_EQ(ComplexToInteger(c.z, n), c.ok) << c.z.re << "," << c.z.im;
    EXPECT_EQ(n, c.n) << c.z.re << "," << c.z.im;
  }
}

TEST_F(MathLibCTest, RangeCheckFlushesAndFlags) {
  Complex z = C(1e-100, -1e-100);
  EXPECT_FALSE(CRangeCheck(z));
  EXPECT_EQ(z.re, 0);
  EXPECT_EQ(z.im, 0);
  z = C(6e98, -6e98);
  EXPECT_TRUE(CRangeCheck(z));
  EXPECT_EQ(z.re, 1);
  EXPECT_EQ(z.im, 0);
  z = C(-2, 3);
  EXPECT_FALSE(CRangeCheck(z));
  EXPECT_EQ(z.re, -2);
}

TEST_F(MathLibCTest, ProductAndQuotient) {
  Complex r;
  CMul(r, C(1, 2), C(3, 4));
  EXPECT_TRUE(Near(r, C(-5, 10), 1e-16));
  CMul(r, C(1e-60), C(0, 1e-60));  // below Tiny: exact zero, no error
  EXPECT_EQ(r.re, 0);
  EXPECT_EQ(r.im, 0);
  CMul(r, r, C(2));  // the result may be an operand
  ExpectNoError();
  CMul(r, C(1e60, 1), C(1e60));
  ExpectError(21);
  EXPECT_TRUE(Near(r, C(1), 0));
  CMul(r, C(1e200), C(1e200));  // beyond the double range, still no trap
  ExpectError(21);

  // Both branches of Smith's method.
  CDiv(r, C(1, 2), C(3, 4));
  EXPECT_TRUE(Near(r, C(0.44, 0.08), 1e-16));
  CDiv(r, C(1, 2), C(4, 3));
  EXPECT_TRUE(Near(r, C(0.4, 0.2), 1e-16));
  CDiv(r, C(5, -5), C(0, 5));
  EXPECT_TRUE(Near(r, C(-1, -1), 1e-16));
  ExpectNoError();

  for (Complex b : {C(0), C(1e-100), C(-6e-100, 3e-100)}) {
    r = C(7, 7);
    CDiv(r, C(1), b);
    ExpectError(22);
    EXPECT_EQ(r.re, 7);  // not written
  }
  CDiv(r, C(1e60), C(1e-60));
  ExpectError(23);
  EXPECT_TRUE(Near(r, C(1), 0));
}

TEST_F(MathLibCTest, UncheckedAccumulations) {
  Complex acc = C(1, 1);
  CMulAdd(acc, C(1, 2), C(3, 4));  // + (-5 + 10i)
  EXPECT_TRUE(Near(acc, C(-4, 11), 1e-16));
  CMulSub(acc, C(1, 2), C(3, 4));
  EXPECT_TRUE(Near(acc, C(1, 1), 1e-16));
  CConjMulAdd(acc, C(1, 2), C(3, 4));  // + (1 - 2i)(3 + 4i) = 11 - 2i
  EXPECT_TRUE(Near(acc, C(12, -1), 1e-16));
  ExpectNoError();
  // A sum that no double can hold is reported instead of faulting.
  acc = C(1e300, 0);
  CMulAdd(acc, C(1e300), C(1e10));
  ExpectError(21);
  EXPECT_EQ(acc.re, 1.7976931348623157e308);
  acc = C(0, 0);
  CMulSub(acc, C(0, 1e200), C(0, 1e200));  // - (-1E400)
  ExpectError(21);
}

TEST_F(MathLibCTest, SquareRootBranches) {
  struct Case {
    Complex z, want;
  } cases[] = {
      {C(-4), C(0, 2)},       {C(-4, -0.0), C(0, 2)},  // the zero's sign is not consulted
      {C(0), C(0)},           {C(3, 4), C(2, 1)},
      {C(-3, -4), C(1, -2)},  {C(-3, 4), C(1, 2)},
      {C(0, 2), C(1, 1)},     {C(1e-99, -1e99), FromHost(std::sqrt(Host(1e-99, -1e99)))},
      {C(0, 5e-324), C(0)},  // a root that vanishes in the double range
  };
  for (const Case& c : cases) {
    Complex r;
    CSqrt(r, c.z);
    EXPECT_TRUE(Near(r, c.want, 4e-16)) << c.z.re << "," << c.z.im;
  }
  Complex r;
  CSqrt(r, C(-4, -0.0));
  EXPECT_FALSE(std::signbit(r.re));
}

TEST_F(MathLibCTest, FixAndRound) {
  struct Case {
    double x, fix, round;
  } cases[] = {
      {2.5, 2, 3},   {-2.5, -2, -3}, {2.49, 2, 2},
      {-0.5, 0, -1}, {0.49999999999999994, 0, 0}, {-7.9, -7, -8},
      {1e20 + 65536, 1e20 + 65536, 1e20 + 65536},
  };
  for (const Case& c : cases) {
    Complex f, r;
    CFix(f, C(c.x, -c.x));
    CRound(r, C(c.x, -c.x));
    EXPECT_EQ(f.re, c.fix) << c.x;
    EXPECT_EQ(f.im, -c.fix) << c.x;
    EXPECT_EQ(r.re, c.round) << c.x;
    EXPECT_EQ(r.im, -c.round) << c.x;
  }
}

TEST_F(MathLibCTest, ExpAndLog) {
  Complex r;
  CExp(r, C(0, Pi));
  EXPECT_TRUE(Near(r, C(-1), 1e-15));
  CExp(r, C(1, 1));
  EXPECT_TRUE(Near(r, FromHost(std::exp(Host(1, 1))), 1e-15));
  CExp(r, C(227.9, -2));
  EXPECT_TRUE(Near(r, FromHost(std::exp(Host(227.9, -2))), 2e-15));
  ExpectNoError();
  for (double re : {230.0, -230.0, 227.96}) {
    CExp(r, C(re, 1));
    ExpectError(24);
    EXPECT_TRUE(Near(r, C(1), 0));
  }

  CLog(r, C(-1));
  EXPECT_TRUE(Near(r, C(0, Pi), 1e-16));
  CLog(r, C(0, 1));
  EXPECT_TRUE(Near(r, C(0, Pi / 2), 1e-16));
  CLog(r, C(-3, -4));
  EXPECT_TRUE(Near(r, FromHost(std::log(Host(-3, -4))), 4e-16));
  CLog(r, C(1e-99, 0));
  EXPECT_TRUE(Near(r, C(-227.95592420641052), 1e-15));
  ExpectNoError();
  for (Complex z : {C(0), C(1e-100, -1e-100)}) {
    CLog(r, z);
    ExpectError(25);
    EXPECT_TRUE(Near(r, C(1), 0));
  }
}

TEST_F(MathLibCTest, Powers) {
  struct Case {
    Complex z, w, want;
  } cases[] = {
      {C(0), C(0), C(1)},        {C(2), C(-2), C(0.25)},         {C(0), C(0.5), C(0)},
      {C(-8), C(1.0 / 3), C(1, 1.7320508075688772)},             {C(0, 1), C(2), C(-1)},
      {C(2), C(10), C(1024)},    {C(1e30), C(0), C(1)},          {C(2), C(0.5), C(1.4142135623730951)},
      {C(1, 1), C(-3), FromHost(std::pow(Host(1, 1), -3))},     {C(2, 1), C(0, 1), FromHost(std::pow(Host(2, 1), Host(0, 1)))},
      {C(10), C(98), C(1e98)},
  };
  for (const Case& c : cases) {
    Complex r;
    CPower(r, c.z, c.w);
    EXPECT_TRUE(Near(r, c.want, 2e-15)) << c.z.re << "," << c.z.im << " ^ " << c.w.re << "," << c.w.im;
    ExpectNoError();
  }
  Complex r;
  CPower(r, C(0), C(-1));
  ExpectError(22);
  CPower(r, C(1e50), C(3));
  ExpectError(21);
  CPower(r, C(1e10), C(1e5));  // not an integer below 32768: through exp
  ExpectError(24);
  CPower(r, C(10), C(1e300));  // w * log z far beyond the double range
  ExpectError(24);
}

TEST_F(MathLibCTest, TrigonometryAgainstTheHost) {
  const Complex points[] = {C(1, 1), C(-2, 0.5), C(0.3, -3), C(5, 0), C(0, 2), C(-1e-5, 1e-3)};
  for (Complex z : points) {
    Complex s, c, t;
    CSin(s, z);
    CCos(c, z);
    CTan(t, z);
    ExpectNoError();
    EXPECT_TRUE(Near(s, FromHost(std::sin(ToHost(z))), 2e-15)) << z.re << "," << z.im;
    EXPECT_TRUE(Near(c, FromHost(std::cos(ToHost(z))), 2e-15)) << z.re << "," << z.im;
    EXPECT_TRUE(Near(t, FromHost(std::tan(ToHost(z))), 4e-15)) << z.re << "," << z.im;
  }
  Complex r;
  CSin(r, C(0, -400));
  ExpectError(27);
  EXPECT_TRUE(Near(r, C(1), 0));
  CSin(r, C(1, 300));
  ExpectError(27);
  CCos(r, C(0, 400));
  ExpectError(28);
  CCos(r, C(2, -371));  // RealExp gives 0 below -370
  ExpectError(28);
  CTan(r, C(0, 400));
  ExpectError(28);  // the cosine is formed first
}

TEST_F(MathLibCTest, InverseTrigonometry) {
  Complex r;
  CArcSin(r, C(0.5, 0.5));
  EXPECT_TRUE(Near(r, C(0.4522784471511907, 0.5306375309525178), 2e-15));
  CArcCos(r, C(0.5, 0.5));
  EXPECT_TRUE(Near(r, C(1.1185178796437059, -0.5306375309525178), 2e-15));
  CArcSin(r, C(2));
  EXPECT_TRUE(Near(r, C(Pi / 2, -1.3169578969248166), 2e-15));
  CArcTan(r, C(1, 1));
  EXPECT_TRUE(Near(r, FromHost(std::atan(Host(1, 1))), 2e-15));
  CArcTan(r, C(0.5));
  EXPECT_TRUE(Near(r, C(0.46364760900080611), 2e-15));
  ExpectNoError();

  // Arguments where the two terms of the logarithm cancel: the results
  // keep their digits, and none reports "Log of 0.0?".
  const Complex far[] = {C(0, 1e4), C(0, 1e8), C(0, -1e8), C(3e5, 2e6), C(-1e30, 1e30), C(2e-3, -7e12)};
  for (Complex z : far) {
    CArcSin(r, z);
    EXPECT_TRUE(Near(r, FromHost(std::asin(ToHost(z))), 4e-15)) << z.re << "," << z.im;
    CArcCos(r, z);
    EXPECT_TRUE(Near(r, FromHost(std::acos(ToHost(z))), 4e-15)) << z.re << "," << z.im;
  }
  ExpectNoError();
  const long double ln2e10 = std::log(2e10L);
  struct Cut {
    bool cosine;
    double x;
    Complex want;
  } cuts[] = {{false, -1e10, C(-Pi / 2, double(ln2e10))}, {false, 1e10, C(Pi / 2, double(-ln2e10))},
              {true, 1e10, C(0, double(ln2e10))},         {true, -1e10, C(Pi, double(-ln2e10))},
              {false, -2, C(-Pi / 2, 1.3169578969248166)}, {true, 2, C(0, 1.3169578969248166)}};
  for (const Cut& c : cuts) {
    (c.cosine ? CArcCos : CArcSin)(r, C(c.x));
    EXPECT_TRUE(Near(r, c.want, 2e-15)) << (c.cosine ? "acos " : "asin ") << c.x;
  }
  ExpectNoError();

  r = C(5, 5);
  CArcSin(r, C(1e50));
  ExpectError(29);
  EXPECT_TRUE(Near(r, C(0), 0));
  CArcCos(r, C(0, -1e50));
  ExpectError(30);
  EXPECT_TRUE(Near(r, C(0), 0));
  CArcTan(r, C(0, 1));  // i - z vanishes
  ExpectError(22);
}

// The elementwise functions of a real argument inside their real domain
// give a real result: ATAN of every real, ASIN and ACOS in [-1, 1], and the
// others on the arguments where they are real. A spurious imaginary part of
// rounding size would make FORMAT LONG show the value in complex layout.
TEST_F(MathLibCTest, RealArgumentsGiveRealResults) {
  std::vector<double> inside = {0, -0.0, 1, -1, 0.5, -0.5, 1e-25, -1e-25, 0.999999, -0.3, 1e-300, 0.7071067811865476};
  for (double x = -1; x <= 1; x += 0.0625) inside.push_back(x);
  std::vector<double> all = inside;
  for (double x : {3.0, -3.0, 1e10, -1e10, 1e300, 123.456, -7.5e-3}) all.push_back(x);
  using Unary = void (*)(Complex&, Complex);
  struct Fn {
    const char* name;
    Unary f;
    Host (*host)(const Host&);
    const std::vector<double>& args;
  };
  const Fn fns[] = {{"atan", CArcTan, std::atan, all},
                    {"asin", CArcSin, std::asin, inside},
                    {"acos", CArcCos, std::acos, inside},
                    {"sin", CSin, std::sin, inside},
                    {"cos", CCos, std::cos, inside},
                    {"tan", CTan, std::tan, inside},
                    {"exp", CExp, std::exp, inside}};
  for (const Fn& fn : fns)
    for (double x : fn.args) {
      Complex r{7, 7};
      fn.f(r, C(x));
      ExpectNoError();
      EXPECT_EQ(r.im, 0) << fn.name << "(" << x << ")";
      EXPECT_TRUE(Near(r, FromHost(fn.host(Host(x))), 4e-15)) << fn.name << "(" << x << ")";
    }
  for (double x : {0.5, 2.0, 1e-30, 1e30, 10.0}) {
    Complex r;
    CLog(r, C(x));
    EXPECT_EQ(r.im, 0) << "log " << x;
    CSqrt(r, C(x));
    EXPECT_EQ(r.im, 0) << "sqrt " << x;
    CPower(r, C(x), C(0.3));
    EXPECT_EQ(r.im, 0) << x << "^0.3";
  }
  // The real part keeps what the complex formula gives.
  Complex r;
  CArcTan(r, C(0.5));
  EXPECT_EQ(r.re, 0.463647609000806);
  // Outside [-1, 1] the results stay complex.
  CArcSin(r, C(2));
  EXPECT_NE(r.im, 0);
  CArcCos(r, C(-1.5));
  EXPECT_NE(r.im, 0);
}

// Every routine on every pair of extreme parts, under the trapping
// arithmetic of the tests: errors may be reported, but no floating-point
// exception may be raised.
TEST_F(MathLibCTest, NoFloatingPointFaultOnExtremeOperands) {
  const double parts[] = {0, -0.0, 5e-324, -2.2e-308, 1e-300, -1e-99, 1e-20, 0.5, -1, 3.5, 32767.5, -1e19,
                          1e80, -1e99, 1e100, 1e300, -1.7976931348623157e308};
  for (double re : parts)
    for (double im : parts) {
      Complex z = C(re, im), r;
      using Unary = void (*)(Complex&, Complex);
      for (Unary f : {CSqrt, CFix, CRound, CExp, CLog, CSin, CCos, CTan, CArcSin, CArcCos, CArcTan}) {
        f(r, z);
        control::ErrorFlag = false;
      }
      for (double w : {0.0, -2.0, 0.5, 1e5, -1e300}) {
        CPower(r, z, C(w, im));
        CMul(r, z, C(w, re));
        CDiv(r, z, C(w, re));
        control::ErrorFlag = false;
      }
      int n;
      ComplexToInteger(z, n);
      CAbs(z);
      for (double x : {re, im}) {
        RealSqrt(x);
        RealExp(x);
        RealLog(x);
        RealSin(x);
        RealCos(x);
        RealArcTan(x);
        RealArcTan2(re, im);
        RealTrunc(x);
      }
    }
}

}  // namespace
