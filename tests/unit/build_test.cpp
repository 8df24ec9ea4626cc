// Identity, constant and random matrices, and the counting rules of the
// two ranges.
#include "values/build.h"

#include <cmath>

#include "numeric/mathlibr.h"
#include "value_fixture.h"

namespace {

using qvtest::Real;
using qvtest::Reals;
using qvtest::Scalar;
using values::Matrix;

// Each test builds its operand matrices, hands them with a result R to one of the builders, and
// checks R's shape and elements or the number of the reported error. All of them share
// control::ErrorFlag: a failing builder sets it, and while it is set the range and fill builders
// make nothing, so a loop over several cases clears it before the next one. Operands and results
// own their elements, which is why each test disposes of them at the end and empties R before
// building into it again.
class BuildTest : public qvtest::ValueTest {};

// A size is rounded before it is used: 2.5 gives a 3 by 3 matrix and 2.49 a 2 by 2 one. Size 0 is
// no error; it gives a 0 by 0 result, for which the element loops do not run.
TEST_F(BuildTest, IdentitySizesAreRoundedHalvesUpward) {
  struct Case { double size; unsigned n; } cases[] = {{3, 3}, {0, 0}, {2.5, 3}, {2.49, 2}, {63, 63}};
  for (const Case& c : cases) {
    Matrix N = Scalar(c.size), R;
    values::BuildIdentity(N, R);
    ASSERT_FALSE(control::ErrorFlag) << c.size;
    EXPECT_EQ(R.rows, c.n);
    EXPECT_EQ(R.cols, c.n);
    for (unsigned i = 1; i <= c.n; ++i)
      for (unsigned j = 1; j <= c.n; ++j) {
        EXPECT_EQ(values::Elem(R, i, j).re, i == j ? 1.0 : 0.0);
        EXPECT_EQ(values::Elem(R, i, j).im, 0.0);
      }
    values::DisposeMatrix(R);
    values::DisposeMatrix(N);
  }
}

// The refused sizes are a negative number, a matrix with more than one element, a number with an
// imaginary part, and 4095.6, which would round up to 4096. All four give error 61 and leave R
// without elements.
TEST_F(BuildTest, IdentityRefusesSizesThatAreNoRealCardinal) {
  Matrix bad[] = {Scalar(-1), Real(1, 2, {2, 3}), Scalar(2, 1), Scalar(4095.6)};
  for (Matrix& N : bad) {
    control::ErrorFlag = false;
    Mark();
    Matrix R;
    values::BuildIdentity(N, R);
    EXPECT_TRUE(Reported(61));
    EXPECT_EQ(R.elems, nullptr);
    values::DisposeMatrix(N);
  }
}

// 64 is a valid size, so the error is 6 and not 61: 64 * 64 = 4096 elements is one more than the
// 4095 that can be built, while 63 * 63 = 3969 still fits.
TEST_F(BuildTest, IdentityOf64IsTooBig) {
  Matrix N = Scalar(64), R;
  values::BuildIdentity(N, R);
  EXPECT_TRUE(Reported(6));
  EXPECT_EQ(R.rows, 0);
  EXPECT_EQ(R.elems, nullptr);
  values::DisposeMatrix(N);
}

TEST_F(BuildTest, FilledShapesAndValues) {
  Matrix two = Scalar(2), three = Scalar(3), zero = Scalar(0), R;
  values::BuildFilled(two, three, 1.0, R);
  EXPECT_EQ(R.rows, 2);
  EXPECT_EQ(R.cols, 3);
  EXPECT_EQ(Reals(R), std::vector<double>(6, 1.0));
  values::DisposeMatrix(R);
  // With no rows the column count is still kept, so the result is 0 by 3 with a null element
  // pointer.
  values::BuildFilled(zero, three, 0.0, R);
  EXPECT_FALSE(control::ErrorFlag);
  EXPECT_EQ(R.rows, 0);
  EXPECT_EQ(R.cols, 3);
  EXPECT_EQ(R.elems, nullptr);
  for (Matrix* m : {&two, &three, &zero}) values::DisposeMatrix(*m);
}

// The same bad value of -1 is tried once as the row count and once as the column count. The number
// tells the builders apart: 62 for the filled matrix, 63 for the random one.
TEST_F(BuildTest, FilledAndRandomReportTheirOwnSizeErrors) {
  Matrix minus = Scalar(-1), two = Scalar(2), R;
  values::BuildFilled(minus, two, 1.0, R);
  EXPECT_TRUE(Reported(62));
  control::ErrorFlag = false;
  Mark();
  values::BuildRandom(two, minus, R);
  EXPECT_TRUE(Reported(63));
  EXPECT_EQ(R.elems, nullptr);
  values::DisposeMatrix(minus);
  values::DisposeMatrix(two);
}

// The limit is on the product of the sides: 4095 * 1 passes, 64 * 64 = 4096 does not.
TEST_F(BuildTest, FilledLimitsOnBothSides) {
  Matrix big = Scalar(4095), one = Scalar(1), sixtyfour = Scalar(64), R;
  values::BuildFilled(big, one, 1.0, R);
  EXPECT_FALSE(control::ErrorFlag);
  EXPECT_EQ(R.rows, 4095);
  values::DisposeMatrix(R);
  values::BuildFilled(sixtyfour, sixtyfour, 1.0, R);
  EXPECT_TRUE(Reported(6));
  for (Matrix* m : {&big, &one, &sixtyfour}) values::DisposeMatrix(*m);
}

// The text only labels a failed check; the operands come from a, s and b. When error is not 0,
// want is not looked at.
struct RangeCase {
  const char* text;
  double a, s, b;  // s = NAN for a:b
  std::vector<double> want;
  int error;  // 0: none
};

// Makes the expected row from, from + 1 and so on, n values long; Count(4095, 0) runs from 0 to
// 4094. It is distinct from values::Count, which gives the number of elements of a matrix.
std::vector<double> Count(int n, double from = 1) {
  std::vector<double> v;
  for (int k = 0; k < n; ++k) v.push_back(from + k);
  return v;
}

// Both forms give error 6 at 4096 elements, but one step further they differ: 1:4097 gives 64,
// 0:1:4096 gives 65. Equal bounds give one element without a step and none with one, even with
// step 0, whereas 1:0:5 is an error. In 0:0.1:0.3 the stored quotient lies just below 3, is cut to
// 2, and so yields three elements.
TEST_F(BuildTest, RangeCountsAndErrors) {
  const RangeCase cases[] = {
      {"1:5", 1, NAN, 5, {1, 2, 3, 4, 5}, 0},
      {"1:1", 1, NAN, 1, {1}, 0},
      {"5:1", 5, NAN, 1, {}, 0},
      {"1:2.9", 1, NAN, 2.9, {1, 2}, 0},
      {"0.5:3", 0.5, NAN, 3, {0.5, 1.5, 2.5}, 0},
      {"1:4095", 1, NAN, 4095, Count(4095), 0},
      {"1:4096", 1, NAN, 4096, {}, 6},
      {"1:4097", 1, NAN, 4097, {}, 64},
      {"-1e300:1e300", -1e300, NAN, 1e300, {}, 64},
      {"5:-2:0", 5, -2, 0, {5, 3, 1}, 0},
      {"0:0.5:2", 0, 0.5, 2, {0, 0.5, 1, 1.5, 2}, 0},
      {"1:1:1", 1, 1, 1, {}, 0},
      {"5:-1:5", 5, -1, 5, {}, 0},
      {"1:0:1", 1, 0, 1, {}, 0},
      {"1:0:5", 1, 0, 5, {}, 65},
      {"1:-1:5", 1, -1, 5, {}, 0},
      {"0:1:4094", 0, 1, 4094, Count(4095, 0), 0},
      {"0:1:4095", 0, 1, 4095, {}, 6},
      {"0:1:4096", 0, 1, 4096, {}, 65},
      {"0:0.1:0.3", 0, 0.1, 0.3, {0, 0.1, 0.2}, 0},
  };
  for (const RangeCase& c : cases) {
    control::ErrorFlag = false;
    Mark();
    // For a case without a step S is just a 0 that is never passed on; it exists so that all cases
    // can be disposed of alike.
    Matrix A = Scalar(c.a), B = Scalar(c.b), S = Scalar(std::isnan(c.s) ? 0 : c.s), R;
    if (std::isnan(c.s))
      values::BuildRange(A, B, R);
    else
      values::BuildSteppedRange(A, S, B, R);
    if (c.error != 0) {
      EXPECT_TRUE(Reported(c.error)) << c.text;
      EXPECT_EQ(R.elems, nullptr) << c.text;
    } else {
      ASSERT_FALSE(control::ErrorFlag) << c.text;
      EXPECT_EQ(R.rows, 1) << c.text;
      // The count must match exactly, and a mismatch ends the test here, because the loop below
      // indexes R.elems by the length of want.
      ASSERT_EQ(values::Count(R), int(c.want.size())) << c.text;
      for (size_t k = 0; k < c.want.size(); ++k) EXPECT_NEAR(R.elems[k].re, c.want[k], 1e-15) << c.text;
    }
    for (Matrix* m : {&A, &B, &S, &R}) values::DisposeMatrix(*m);
  }
}

// No tolerance on the count: the stored 1.0 over the stored 0.1 lies just
// below 10, so the range stops near 0.9.
TEST_F(BuildTest, SteppedRangeCountIsATruncation) {
  Matrix A = Scalar(0), S = Scalar(0.1), B = Scalar(1), R;
  values::BuildSteppedRange(A, S, B, R);
  // The quotient is cut to 9, and the starting element makes it 10.
  EXPECT_EQ(values::Count(R), 10);
  for (Matrix* m : {&A, &B, &S, &R}) values::DisposeMatrix(*m);
}

// Only the first element's real part of an operand counts.
TEST_F(BuildTest, RangeReadsTheFirstRealPartOnly) {
  // A has a second element 2 and C an imaginary part 5; both are ignored, so the ranges are 1:4
  // and 1:3 with zero imaginary parts.
  Matrix A = Real(1, 2, {1, 2}), B = Scalar(4), C = Scalar(1, 5), D = Scalar(3), R;
  values::BuildRange(A, B, R);
  EXPECT_EQ(Reals(R), (std::vector<double>{1, 2, 3, 4}));
  values::DisposeMatrix(R);
  values::BuildRange(C, D, R);
  EXPECT_EQ(Reals(R), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(qvtest::Imags(R), (std::vector<double>{0, 0, 0}));
  for (Matrix* m : {&A, &B, &C, &D, &R}) values::DisposeMatrix(*m);
}

// An empty bound or step gives the empty row, without an error.
TEST_F(BuildTest, EmptyBoundOrStepGivesTheEmptyRow) {
  Matrix E = values::EmptyMatrix, one = Scalar(1), R;
  values::BuildRange(E, one, R);
  EXPECT_FALSE(control::ErrorFlag);
  EXPECT_EQ(R.rows, 1);
  EXPECT_EQ(R.cols, 0);
  values::BuildSteppedRange(one, E, one, R);
  EXPECT_FALSE(control::ErrorFlag);
  EXPECT_EQ(R.rows, 1);
  EXPECT_EQ(R.cols, 0);
  values::DisposeMatrix(one);
}

// The operands are valid here, so only the pending flag can keep R empty.
TEST_F(BuildTest, NothingIsBuiltWhileAnErrorIsPending) {
  Matrix one = Scalar(1), five = Scalar(5), R;
  control::ErrorFlag = true;
  values::BuildRange(one, five, R);
  EXPECT_EQ(R.elems, nullptr);
  values::BuildFilled(five, five, 1.0, R);
  EXPECT_EQ(R.elems, nullptr);
  values::DisposeMatrix(one);
  values::DisposeMatrix(five);
}

}  // namespace

namespace {

// RAND draws from the generator once per element, in storage order.
TEST_F(BuildTest, RandomElementsAreDrawnRowByRow) {
  numeric::RandomSeed = 0.25;
  std::vector<double> want;
  for (int k = 0; k < 6; ++k) want.push_back(numeric::NextRandom());
  // Drawing the expected values moved the generator on, so the seed is set back for BuildRandom to
  // repeat the same six draws. The fourth draw must then be the first element of row 2.
  numeric::RandomSeed = 0.25;
  values::Matrix two = qvtest::Scalar(2), three = qvtest::Scalar(3), R;
  values::BuildRandom(two, three, R);
  EXPECT_EQ(R.rows, 2);
  EXPECT_EQ(qvtest::Reals(R), want);
  EXPECT_EQ(qvtest::Imags(R), std::vector<double>(6, 0.0));
  for (values::Matrix* m : {&two, &three, &R}) values::DisposeMatrix(*m);
}

}  // namespace
