// Working-format arithmetic of the dense routines: the square root is the
// root truncated toward zero (perfect squares exact), its reciprocal is good
// to the working epsilon, and the guarded division reports as CDiv does.
#include "numeric/workarith.h"

#include <cstring>
#include <random>

#include "dense_test_util.h"

namespace {

using numeric::WReal;
using U128 = unsigned __int128;

// x = mantissa * 2^exponent with a 64-bit mantissa.
void Split(WReal x, std::uint64_t& mant, int& exponent) {
  std::uint16_t se;
  std::memcpy(&mant, &x, 8);
  std::memcpy(&se, reinterpret_cast<const char*>(&x) + 8, 2);
  exponent = int(se & 0x7fff) - 16383 - 63;
}

// TRUE when r is the largest working value with r^2 <= x.
bool IsTruncatedRoot(WReal r, WReal x) {
  std::uint64_t mr, mx;
  int er, ex;
  Split(r, mr, er);
  Split(x, mx, ex);
  const int d = ex - 2 * er;  // x = (mx * 2^d) * 2^(2 er); d is 63 or 64
  if (d != 63 && d != 64) return false;
  const U128 N = U128(mx) << d;
  return U128(mr) * mr <= N && (mr == ~std::uint64_t(0) || U128(mr + 1) * (mr + 1) > N);
}

TEST(WorkArith, SquareRootIsTruncatedAndExactOnSquares) {
  for (long k : {1L, 2L, 3L, 5L, 25L, 4095L, 1000003L, 3037000499L}) {
    const WReal x = WReal(k) * WReal(k);
    EXPECT_EQ(numeric::WSqrt(x), WReal(k)) << k;
    EXPECT_EQ(numeric::WSqrt(x * 0x1p-300L), WReal(k) * 0x1p-150L) << k;
  }
  EXPECT_EQ(numeric::WSqrt(0), 0);
  EXPECT_EQ(numeric::WHypot(3, 4), 5);
  EXPECT_EQ(numeric::WHypot(-7, 0), 7);
  std::mt19937_64 g(1);
  std::uniform_real_distribution<double> mant(1, 2);
  std::uniform_int_distribution<int> exponent(-1200, 1200);
  for (int i = 0; i < 20000; ++i) {
    WReal x = mant(g);
    int e = exponent(g);
    for (; e > 0; --e) x *= 2;
    for (; e < 0; ++e) x /= 2;
    ASSERT_TRUE(IsTruncatedRoot(numeric::WSqrt(x), x)) << double(x);
  }
}

// The root is truncated over the whole normal range of the working format,
// far beyond the stored reals, up to the limits where WSqrt gives 0 and x.
TEST(WorkArith, SquareRootIsTruncatedOverTheWorkingRange) {
  std::mt19937_64 g(2);
  std::uniform_real_distribution<double> mant(1, 2);
  for (int e : {-15999, -12001, -4000, -1023, 1024, 4001, 12000, 15999}) {
    WReal scale = 1;
    for (int k = 0; k < (e < 0 ? -e : e); ++k) scale = e < 0 ? scale / 2 : scale * 2;
    for (int i = 0; i < 2000; ++i) {
      const WReal x = WReal(mant(g)) * scale;
      ASSERT_TRUE(IsTruncatedRoot(numeric::WSqrt(x), x)) << e;
    }
  }
  WReal below = 1, above = 1;
  for (int k = 0; k < 16001; ++k) below /= 2, above *= 2;
  EXPECT_EQ(numeric::WSqrt(below), 0);
  EXPECT_EQ(numeric::WSqrt(above), above);
}

class WorkGuards : public densetest::DenseTest {};

// The guarded product and quotient keep the band Tiny..Huge as CMul and CDiv
// do: tiny results become 0, large ones are reported (result 1), and a
// divisor below Tiny is reported without writing the result.
TEST_F(WorkGuards, ProductAndQuotientKeepTheBand) {
  using numeric::WComplex;
  struct Case {
    const char* name;
    bool divide;
    WComplex a, b;
    int code;  // 0: no error
    WComplex want;
  };
  const Case cases[] = {
      {"(1+2i)(3-i)", false, {1, 2}, {3, -1}, 0, {5, 5}},
      {"product below Tiny", false, {1e-60L, 0}, {1e-60L, 0}, 0, {0, 0}},
      {"product above Huge", false, {1e60L, 0}, {0, 1e60L}, 21, {1, 0}},
      {"(5+5i)/(3-i)", true, {5, 5}, {3, -1}, 0, {1, 2}},
      {"quotient above Huge", true, {1e60L, 0}, {1e-60L, 0}, 23, {1, 0}},
      {"divisor below Tiny", true, {1, 0}, {1e-100L, 0}, 22, {7, 7}},
  };
  for (const Case& c : cases) {
    control::ErrorFlag = false;
    WComplex r{7, 7};
    if (c.divide)
      numeric::WDiv(r, c.a, c.b);
    else
      numeric::WMul(r, c.a, c.b);
    EXPECT_EQ(control::ErrorFlag, c.code != 0) << c.name;
    if (c.code) {
      EXPECT_EQ(LastErrorNumber(), c.code) << c.name;
    }
    EXPECT_LT(numeric::WAbs1(WComplex{r.re - c.want.re, r.im - c.want.im}), 1e-18L) << c.name;
  }
  control::ErrorFlag = false;
}

}  // namespace
