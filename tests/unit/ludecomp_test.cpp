// LU decomposition, inverse and determinant: the pivoting and its factor
// output, singular matrices (an error for INV and LU, zero for DET), the
// range of the running determinant, the size errors, and scaled residuals
// on seeded random complex matrices.
#include "numeric/ludecomp.h"

#include <random>

#include "numeric/matrixmu.h"
#include "numeric_testing.h"

namespace {

using namespace numeric;
using numeric_testing::IsEmptyMatrix;
using numeric_testing::MatrixNear;
using numeric_testing::Near;
using numeric_testing::NumericTest;
using values::Complex;
using values::Matrix;

class LUDecompTest : public NumericTest {
 protected:
  Matrix& Det(Matrix a) {
    Matrix d = {7, 7, nullptr};
    Determinant(d, a);
    return Own(d);
  }
  Matrix& Inv(Matrix a) {
    Matrix x = {7, 7, nullptr};
    Inverse(x, a);
    return Own(x);
  }
  Matrix Diag(double a, double b) { return M({{a, 0}, {0, b}}); }
  Matrix Random(unsigned n, std::mt19937& gen) {
    std::uniform_real_distribution<double> u(-1, 1);
    Matrix a = Sized(n, n);
    for (int k = 0; k < values::Count(a); k++) a.elems[k] = Complex{u(gen), u(gen)};
    return a;
  }
  // max over columns of the sum of moduli
  static double Norm1(const Matrix& a) {
    double best = 0;
    for (int j = 1; j <= a.cols; j++) {
      double s = 0;
      for (int i = 1; i <= a.rows; i++) s += std::hypot(values::Elem(a, i, j).re, values::Elem(a, i, j).im);
      best = std::max(best, s);
    }
    return best;
  }
};

TEST_F(LUDecompTest, Determinants) {
  struct Case {
    Matrix a;
    Complex want;
  } cases[] = {
      {M({{1, 2}, {3, 4}}), {-2, 0}},
      {M({{0, 1}, {1, 0}}), {-1, 0}},
      {M({{2}}), {2, 0}},
      {M({{{0, 1}, 0}, {0, {0, 1}}}), {-1, 0}},
      {M({{2, 0, 1}, {1, 3, 2}, {1, 1, 2}}), {6, 0}},
      // singular: zero without error
      {M({{1, 2, 3}, {0, 0, 0}, {4, 5, 6}}), {0, 0}},
      {M({{1, 2}, {2, 4}}), {0, 0}},
      {M({{0, 0}, {0, 0}}), {0, 0}},
      {Diag(1e-60, 1e-60), {0, 0}},  // the product falls below Tiny
  };
  for (const Case& c : cases) {
    Matrix& d = Det(c.a);
    ExpectNoError();
    ASSERT_EQ(d.rows, 1);
    ASSERT_EQ(d.cols, 1);
    EXPECT_TRUE(Near(d.elems[0], c.want, 1e-15)) << "order " << c.a.rows;
  }
}

TEST_F(LUDecompTest, Inverses) {
  EXPECT_TRUE(MatrixNear(Inv(M({{4, 7}, {2, 6}})), M({{0.6, -0.7}, {-0.2, 0.4}}), 1e-15));
  EXPECT_TRUE(MatrixNear(Inv(M({{0, 1}, {1, 0}})), M({{0, 1}, {1, 0}}), 0));
  EXPECT_TRUE(MatrixNear(Inv(M({{{0, 2}}})), M({{{0, -0.5}}}), 0));
  EXPECT_TRUE(MatrixNear(Inv(M({{0, 0, 2}, {0, 4, 0}, {8, 0, 0}})), M({{0, 0, 0.125}, {0, 0.25, 0}, {0.5, 0, 0}}), 0));
  ExpectNoError();
}

TEST_F(LUDecompTest, FactorsWithPivoting) {
  Matrix a = M({{1, 2}, {3, 4}});
  Matrix L = {7, 7, nullptr}, U = {7, 7, nullptr};
  LUDecompose(L, U, a);
  Own(L);
  Own(U);
  ExpectNoError();
  // Row 2 is the pivot of column 1; L comes back in the input's row order.
  EXPECT_TRUE(MatrixNear(L, M({{1, 2.0 / 3}, {3, 0}}), 1e-15));
  EXPECT_TRUE(MatrixNear(U, M({{1, 4.0 / 3}, {0, 1}}), 1e-15));
  Matrix LU;
  MatProduct(LU, L, U);
  EXPECT_TRUE(MatrixNear(Own(LU), a, 1e-15));

  Matrix U1 = {7, 7, nullptr};
  LUUpper(U1, a);
  EXPECT_TRUE(MatrixNear(Own(U1), U, 0));
}

// The pivot is chosen by the moduli as CAbs forms them, where a smaller
// part below Tiny does not count: row 1's pivot candidate has the larger
// square sum but the smaller CAbs (1E-99 against 1.2E-99), so row 2 is the
// pivot and U(1,2) = 1 / 1.2E-99 is real. The two rows have the same scale.
TEST_F(LUDecompTest, PivotIgnoresAPartBelowTiny) {
  Matrix a = M({{{1e-99, 0.9e-99}, 1.2}, {1.2e-99, 1}});
  Matrix L = {7, 7, nullptr}, U = {7, 7, nullptr};
  LUDecompose(L, U, a);
  Own(L);
  Own(U);
  ExpectNoError();
  EXPECT_TRUE(Near(values::Elem(U, 1, 2), Complex{1 / 1.2e-99, 0}, 1e-15));
  EXPECT_EQ(values::Elem(U, 1, 2).im, 0);
}

TEST_F(LUDecompTest, ErrorsLeaveEveryOutputEmpty) {
  struct Case {
    Matrix a;
    int code;
  } cases[] = {
      {M({{1, 2}, {2, 4}}), 82},            // a scaled pivot below Tiny
      {M({{0, 0}, {0, 0}}), 81},            // a row without weight
      {M({{1, 2, 3}, {0, 0, 0}, {4, 5, 6}}), 81},
      {M({{1, 2, 3}, {4, 5, 6}}), 83},
      {Sized(11, 11, {1, 0}), 12},
      {Sized(0, 0), 13},
      {Diag(1e50, 1e50), 21},  // a determinant above Huge even though INV exists
      {M({{1e-120, 1e-98}, {0, 1}}), 22},  // the scaled pivot passes, the pivot is below Tiny
  };
  for (const Case& c : cases) {
    Inv(c.a);
    ExpectError(c.code);
    EXPECT_TRUE(IsEmptyMatrix(owned_.back()));
    Matrix L = {7, 7, nullptr}, U = {7, 7, nullptr};
    LUDecompose(L, U, c.a);
    ExpectError(c.code);
    EXPECT_TRUE(IsEmptyMatrix(L));
    EXPECT_TRUE(IsEmptyMatrix(U));
  }
  Det(Diag(1e60, 1e60));
  ExpectError(21);
  EXPECT_TRUE(IsEmptyMatrix(owned_.back()));
  Det(M({{1, 2}}));
  ExpectError(83);
  EXPECT_TRUE(IsEmptyMatrix(owned_.back()));
}

TEST_F(LUDecompTest, InverseBeyondTheDoubleRangeIsAnOverflow) {
  // Unit diagonal with 1E99 above it: det = 1, but the corner of the inverse
  // is 1E99^(n-1). Up to order 4 it is a double (above Huge, as the
  // substitution leaves it); at order 5 the back substitution would leave
  // the range of a double.
  auto chain = [&](unsigned n) {
    Matrix a = Sized(n, n);
    for (unsigned i = 1; i <= n; i++) {
      values::Elem(a, i, i) = Complex{1, 0};
      if (i < n) values::Elem(a, i, i + 1) = Complex{1e99, 0};
    }
    return a;
  };
  Matrix& x4 = Inv(chain(4));
  ExpectNoError();
  EXPECT_LT(numeric_testing::RelErr(-values::Elem(x4, 1, 4).re, 1e297L), 1e-14);
  Inv(chain(5));
  ExpectError(21);
  EXPECT_TRUE(IsEmptyMatrix(owned_.back()));
  Matrix& d = Det(chain(5));
  ExpectNoError();
  EXPECT_TRUE(Near(d.elems[0], Complex{1, 0}, 0));
}

TEST_F(LUDecompTest, ScaledResidualsOnRandomComplexMatrices) {
  // ||A*X - I|| / (n ||A|| ||X|| eps) and ||L*U - A|| / (n ||A|| eps) with
  // the 1-norm and eps the double's unit round-off.
  const double eps = std::ldexp(1.0, -52);
  std::mt19937 gen(20240601);
  for (unsigned n : {1u, 2u, 5u, 10u}) {
    for (int trial = 0; trial < 20; trial++) {
      Matrix a = Random(n, gen);
      Matrix& x = Inv(a);
      ASSERT_FALSE(control::ErrorFlag);
      Matrix ax;
      MatProduct(ax, a, x);
      Own(ax);
      for (unsigned i = 1; i <= n; i++) values::Elem(ax, i, i).re -= 1;
      EXPECT_LT(Norm1(ax) / (n * Norm1(a) * Norm1(x) * eps), 10) << "order " << n;

      Matrix L = {7, 7, nullptr}, U = {7, 7, nullptr}, lu;
      LUDecompose(L, U, a);
      MatProduct(lu, L, U);
      Own(L);
      Own(U);
      Own(lu);
      for (int k = 0; k < values::Count(a); k++) {
        lu.elems[k].re -= a.elems[k].re;
        lu.elems[k].im -= a.elems[k].im;
      }
      EXPECT_LT(Norm1(lu) / (n * Norm1(a) * eps), 10) << "order " << n;

      // The determinant is the product of the eigenvalues, which have
      // modulus at most ||A||; for the order-1 case it is the element.
      Matrix& d = Det(a);
      if (n == 1) {
        EXPECT_TRUE(Near(d.elems[0], a.elems[0], 0));
      }
      EXPECT_LE(std::hypot(d.elems[0].re, d.elems[0].im), std::pow(Norm1(a), n) * (1 + 1e-12));
    }
  }
}

}  // namespace
