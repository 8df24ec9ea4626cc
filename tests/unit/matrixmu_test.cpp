// Matrix products with their scalar cases and the overflow guard, division
// by a scalar, integer and elementwise powers, the commutator and the
// matrix exponential with its tolerance rule.
#include "numeric/matrixmu.h"

#include "numeric_testing.h"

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

TEST_F(MatrixMuTest, MatrixExponential) {
  auto expm = [&](Matrix a) -> Matrix& {
    Matrix c = {7, 7, nullptr};
    MatExp(c, a);
    return Own(c);
  };
  EXPECT_TRUE(MatrixNear(expm(Sized(2, 2)), M({{1, 0}, {0, 1}}), 0));
  EXPECT_TRUE(MatrixNear(expm(M({{0, 1}, {0, 0}})), M({{1, 1}, {0, 1}}), 0));
  // The tolerance is absolute: the first term below 1.0E-4 is left out.
  EXPECT_TRUE(MatrixNear(expm(M({{1}})), M({{2.718281828459045}}), 1e-4));
  EXPECT_FALSE(MatrixNear(expm(M({{1}})), M({{2.718281828459045}}), 1e-6));
  EXPECT_TRUE(MatrixNear(expm(M({{0, -1}, {1, 0}})), M({{0.5403023058681398, -0.8414709848078965},
                                                        {0.8414709848078965, 0.5403023058681398}}), 1e-4));
  // Near the norm limit e^5 the terms grow to about 1E63 before they fall.
  Matrix& big = expm(M({{-148}}));
  ExpectNoError();
  EXPECT_EQ(big.rows, 1);
  EXPECT_EQ(big.cols, 1);
  Matrix c = expm(M({{200}}));
  ExpectError(73);
  EXPECT_TRUE(IsEmptyMatrix(c));
  c = expm(M({{1, 2, 3}, {4, 5, 6}}));
  ExpectError(72);
  EXPECT_TRUE(IsEmptyMatrix(c));
}

}  // namespace
