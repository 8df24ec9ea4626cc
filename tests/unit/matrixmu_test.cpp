// Matrix products with their scalar cases and the overflow guard, division
// by a scalar, integer and elementwise powers, the commutator and the
// matrix exponential with its tolerance rule.
#include "numeric/matrixmu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "numeric/mathlibr.h"
#include "numeric_testing.h"
#include "platform/arith.h"

namespace {

using namespace numeric;
using numeric_testing::IsEmptyMatrix;
using numeric_testing::MatrixNear;
using numeric_testing::NumericTest;

class MatrixMuTest : public NumericTest {
 protected:
  // Runs a binary operation into a fresh output owned by the fixture.
  using Binary = void (*)(Matrix&, Matrix, Matrix);
  Matrix& Run(Binary op, Matrix a, Matrix b) {
    Matrix c = {7, 7, nullptr};
    op(c, a, b);
    return Own(c);
  }
  void ExpectFails(Binary op, Matrix a, Matrix b, int code) {
    Matrix& c = Run(op, a, b);
    ExpectError(code);
    EXPECT_TRUE(IsEmptyMatrix(c));
  }
};

TEST_F(MatrixMuTest, ProductAndItsScalarCases) {
  EXPECT_TRUE(MatrixNear(Run(MatMul, M({{1, 2}, {3, 4}}), M({{5}, {6}})), M({{17}, {39}}), 0));
  EXPECT_TRUE(MatrixNear(Run(MatMul, M({{2}}), M({{1, 2}})), M({{2, 4}}), 0));
  EXPECT_TRUE(MatrixNear(Run(MatMul, M({{1, 2}}), M({{3}})), M({{3, 6}}), 0));
  EXPECT_TRUE(MatrixNear(Run(MatMul, M({{{1, 1}, {0, 2}}}), M({{{1, -1}}, {{3, 0}}})), M({{{2, 6}}}), 0));
  // An inner dimension of 0 gives zeros.
  EXPECT_TRUE(MatrixNear(Run(MatMul, Sized(2, 0), Sized(0, 3)), Sized(2, 3), 0));
  ExpectNoError();
  ExpectFails(MatMul, M({{1, 2}}), M({{3, 4}}), 71);
}

TEST_F(MatrixMuTest, ProductOverflowIsReportedNotRaised) {
  // Sums beyond Huge, and partial sums beyond the range of a double, end
  // in "Overflow in multiplication" instead of a floating-point fault.
  ExpectFails(MatMul, M({{1e60, 1e60}}), M({{1e60}, {1e60}}), 21);
  ExpectFails(MatMul, M({{1e200, 0}, {0, 1}}), M({{1e200, 0}, {0, 1}}), 21);
  ExpectFails(MatMul, M({{2e99}}), M({{1e99, 0}}), 21);  // the scalar case goes through CMul
  // A sum that passes the limit on the way and comes back is fine (powers
  // of two, so that the partial sums are exact).
  EXPECT_TRUE(MatrixNear(Run(MatMul, M({{0x1p600, -0x1p600, 1}}), M({{0x1p400}, {0x1p400}, {2}})), M({{2}}), 0));
  ExpectNoError();
}

TEST_F(MatrixMuTest, DivisionByAScalar) {
  EXPECT_TRUE(MatrixNear(Run(ScalarRightDivide, M({{2, 4}}), M({{2}})), M({{1, 2}}), 0));
  EXPECT_TRUE(MatrixNear(Run(ScalarLeftDivide, M({{2}}), M({{2, 4}})), M({{1, 2}}), 0));
  EXPECT_TRUE(MatrixNear(Run(ScalarRightDivide, M({{{0, 2}}}), M({{{0, 1}}})), M({{2}}), 1e-16));
  ExpectNoError();
  ExpectFails(ScalarRightDivide, M({{2, 4}}), M({{1, 2}}), 77);
  ExpectFails(ScalarLeftDivide, M({{1, 2}}), M({{3, 4}}), 77);
  ExpectFails(ScalarRightDivide, M({{1, 2}}), M({{0}}), 22);
  ExpectFails(ScalarRightDivide, M({{1, 1e60}}), M({{1e-60}}), 23);
}

TEST_F(MatrixMuTest, IntegerMatrixPowers) {
  EXPECT_TRUE(MatrixNear(Run(MatPower, M({{1, 1}, {0, 1}}), M({{3}})), M({{1, 3}, {0, 1}}), 0));
  EXPECT_TRUE(MatrixNear(Run(MatPower, M({{1, 1}, {1, 0}}), M({{20}})), M({{10946, 6765}, {6765, 4181}}), 0));
  // A^0 is the identity even for a singular A.
  EXPECT_TRUE(MatrixNear(Run(MatPower, M({{0, 0}, {0, 0}}), M({{0}})), M({{1, 0}, {0, 1}}), 0));
  EXPECT_TRUE(MatrixNear(Run(MatPower, M({{2, 0}, {0, 4}}), M({{-1}})), M({{0.5, 0}, {0, 0.25}}), 1e-16));
  EXPECT_TRUE(MatrixNear(Run(MatPower, M({{1, 1}, {0, 1}}), M({{-3}})), M({{1, -3}, {0, 1}}), 1e-15));
  EXPECT_TRUE(MatrixNear(Run(MatPower, M({{2}}), M({{3}})), M({{8}}), 0));  // scalar base: elementwise
  EXPECT_TRUE(MatrixNear(Run(MatPower, M({{2}}), M({{0.5}})), M({{1.4142135623730951}}), 1e-15));
  ExpectNoError();
  ExpectFails(MatPower, M({{1, 2}}), M({{2}}), 75);
  ExpectFails(MatPower, M({{1, 0}, {0, 1}}), M({{0.5}}), 74);
  ExpectFails(MatPower, M({{1, 0}, {0, 1}}), M({{1, 2}}), 74);
  ExpectFails(MatPower, M({{1, 0}, {0, 1}}), M({{40000}}), 74);
  ExpectFails(MatPower, M({{1, 2}, {2, 4}}), M({{-1}}), 82);
  // High powers of large elements end in the product's overflow report.
  ExpectFails(MatPower, M({{1e30, 0}, {0, 1}}), M({{4}}), 21);
  ExpectFails(MatPower, M({{1e99, 1e99}, {1e99, 1e99}}), M({{2}}), 21);
}

TEST_F(MatrixMuTest, ElementwisePower) {
  EXPECT_TRUE(MatrixNear(Run(ElemPower, M({{1, 2, 3}}), M({{2}})), M({{1, 4, 9}}), 0));
  EXPECT_TRUE(MatrixNear(Run(ElemPower, M({{2, 3}}), M({{3, -1}})), M({{8, 1.0 / 3}}), 1e-16));
  ExpectNoError();
  ExpectFails(ElemPower, M({{1, 2}}), M({{3, 4, 5}}), 11);
  ExpectFails(ElemPower, M({{2}}), M({{1, 2}}), 11);  // the result has the base's size
  ExpectFails(ElemPower, M({{1, 0}}), M({{-1}}), 22);
}

TEST_F(MatrixMuTest, Commutator) {
  EXPECT_TRUE(MatrixNear(Run(Commutator, M({{0, 1}, {0, 0}}), M({{0, 0}, {1, 0}})), M({{1, 0}, {0, -1}}), 0));
  ExpectNoError();
  ExpectFails(Commutator, M({{1, 2}}), M({{1, 2}}), 76);
  ExpectFails(Commutator, M({{1, 0}, {0, 1}}), M({{1}}), 76);
  ExpectFails(Commutator, M({{1e60, 0}, {0, 1e60}}), M({{1e60, 1}, {1, 1}}), 21);
}

TEST_F(MatrixMuTest, RowSumNormAndIdentity) {
  EXPECT_DOUBLE_EQ(RowSumNorm(M({{1, -2}, {{3, 4}, 0}})), 5);
  EXPECT_EQ(RowSumNorm(Sized(0, 0)), 0);
  Matrix I;
  IdentityMatrix(I, 3);
  EXPECT_TRUE(MatrixNear(Own(I), M({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 0));
}

// The distance of two positive doubles in units of the last place.
long Ulps(double a, double b) {
  std::int64_t x, y;
  std::memcpy(&x, &a, 8);
  std::memcpy(&y, &b, 8);
  return long(x > y ? x - y : y - x);
}

class MatrixExpTest : public MatrixMuTest {
 protected:
  Matrix& Expm(Matrix a) {
    Matrix c = {7, 7, nullptr};
    MatExp(c, a);
    return Own(c);
  }
  // EXP itself is within a few units of e^x on either side.
  static constexpr long FewUlps = 8;
};

// EXPM is accurate to the working precision: a scalar gives EXP of it to a
// few units of the last place over the whole range EXPM takes, also where the
// terms of the series cancel (large negative arguments), and lies within 3
// units of e^x.
TEST_F(MatrixExpTest, ScalarsAgreeWithExp) {
  std::vector<double> xs = {1, -1, 0.5, -20, -50, -145, -148, 5, 1e-10, -1e-10, 0.25, 0};
  for (double x = -145; x <= 5; x += 0.37) xs.push_back(x);
  long worst = 0;
  for (double x : xs) {
    Matrix& e = Expm(M({{x}}));
    ExpectNoError();
    ASSERT_EQ(e.rows, 1);
    const double got = e.elems[0].re;
    EXPECT_EQ(e.elems[0].im, 0) << x;
    const long d = Ulps(got, RealExp(x));
    worst = std::max(worst, d);
    EXPECT_LE(d, FewUlps) << "EXPM(" << x << ") = " << got << ", EXP gives " << RealExp(x);
    const double exact = platform::WithNearestRounding([&] { return double(std::exp((long double)x)); });
    EXPECT_LE(Ulps(got, exact), 3) << "EXPM(" << x << ") = " << got << ", e^x = " << exact;
  }
  RecordProperty("worst_ulps_from_exp", std::to_string(worst));
}

// Closed forms: a diagonal matrix gives EXP of its elements; a triangular one
// with a large negative eigenvalue, a nilpotent one (the finite series) and
// rotation generators (cosines and sines).
TEST_F(MatrixExpTest, ClosedForms) {
  const double d[] = {-145, -20, -1, 0, 0.5, 1, 5};
  Matrix D = Sized(7, 7);
  for (int i = 0; i < 7; i++) values::Elem(D, i + 1, i + 1) = Complex{d[i], 0};
  Matrix& eD = Expm(D);
  ExpectNoError();
  for (int i = 1; i <= 7; i++)
    for (int j = 1; j <= 7; j++) {
      const Complex z = values::Elem(eD, i, j);
      EXPECT_EQ(z.im, 0);
      if (i != j)
        EXPECT_EQ(z.re, 0) << i << "," << j;
      else
        EXPECT_LE(Ulps(z.re, RealExp(d[i - 1])), FewUlps) << "exp(" << d[i - 1] << ")";
    }

  // [-50 49; 0 -1] = P diag(-50, -1) P^-1 with P = [1 1; 0 1].
  const double e50 = RealExp(-50), e1 = RealExp(-1);
  EXPECT_TRUE(MatrixNear(Expm(M({{-50, 49}, {0, -1}})), M({{e50, e1 - e50}, {0, e1}}), 1e-16));
  EXPECT_LE(Ulps(Expm(M({{-50, 49}, {0, -1}})).elems[0].re, e50), FewUlps);

  // c times the shift of order 4: I + N + N^2/2 + N^3/6.
  const double c = 3;
  Matrix& eN = Expm(M({{0, c, 0, 0}, {0, 0, c, 0}, {0, 0, 0, c}, {0, 0, 0, 0}}));
  EXPECT_TRUE(MatrixNear(eN, M({{1, c, c * c / 2, c * c * c / 6}, {0, 1, c, c * c / 2}, {0, 0, 1, c}, {0, 0, 0, 1}}), 4e-15));
  EXPECT_TRUE(MatrixNear(Expm(M({{0, 1}, {0, 0}})), M({{1, 1}, {0, 1}}), 0));
  EXPECT_TRUE(MatrixNear(Expm(Sized(2, 2)), M({{1, 0}, {0, 1}}), 0));

  for (double t : {1.0, 2.5, -3.0, 50.0, 140.0}) {
    const double co = RealCos(t), si = RealSin(t);
    EXPECT_TRUE(MatrixNear(Expm(M({{0, -t}, {t, 0}})), M({{co, -si}, {si, co}}), 1e-14)) << t;
    // i t: the scalar e^(it) = cos t + i sin t.
    EXPECT_TRUE(MatrixNear(Expm(M({{{0, t}}})), M({{{co, si}}}), 1e-14)) << t;
  }
  ExpectNoError();
}

TEST_F(MatrixExpTest, Errors) {
  Matrix c = Expm(M({{200}}));
  ExpectError(73);
  EXPECT_TRUE(IsEmptyMatrix(c));
  c = Expm(M({{1, 2, 3}, {4, 5, 6}}));
  ExpectError(72);
  EXPECT_TRUE(IsEmptyMatrix(c));
  // The limit is on the row-sum norm: e^5 is about 148.41.
  c = Expm(M({{100, 48.5}, {0, 1}}));
  ExpectError(73);
  Matrix& ok = Expm(M({{-100, 48.4}, {0, 1}}));
  ExpectNoError();
  EXPECT_EQ(ok.rows, 2);
}

}  // namespace
