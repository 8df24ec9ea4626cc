// Diagonal, size, transposes and catenations, with their errors.
#include "values/structur.h"

#include "value_fixture.h"

namespace {

using qvtest::Imags;
using qvtest::Real;
using qvtest::Reals;
using qvtest::Scalar;
using values::Matrix;

// Exercises the functions that build one matrix from others, comparing elements in row order. All
// four matrices start as EmptyMatrix because TearDown disposes every one, whether or not the test
// filled it. A test that uses one of them again for a new result disposes it first, or the old
// elements would be lost.
class StructurTest : public qvtest::ValueTest {
 protected:
  void TearDown() override {
    // Released before the base class tears down, while the values side of the fixture is still up.
    for (Matrix* m : {&A, &B, &R, &R2}) values::DisposeMatrix(*m);
    ValueTest::TearDown();
  }
  Matrix A = values::EmptyMatrix, B = values::EmptyMatrix, R = values::EmptyMatrix, R2 = values::EmptyMatrix;
};

TEST_F(StructurTest, DiagonalOfAMatrixIsARow) {
  A = Real(2, 2, {1, 2, 3, 4});
  values::Diagonal(A, R);
  EXPECT_EQ(R.rows, 1);
  EXPECT_EQ(Reals(R), (std::vector<double>{1, 4}));
  values::DisposeMatrix(A);
  values::DisposeMatrix(R);
  A = Real(2, 3, {1, 2, 3, 4, 5, 6});
  values::Diagonal(A, R);
  // Read by rows the matrix is [1 2 3; 4 5 6], so the diagonal is 1 and 5; read by columns it
  // would be 1 and 4.
  EXPECT_EQ(Reals(R), (std::vector<double>{1, 5}));
}

TEST_F(StructurTest, DiagonalOfARowOrColumnIsSquare) {
  const std::vector<double> want{1, 0, 0, 0, 2, 0, 0, 0, 3};
  for (auto shape : {std::pair{1u, 3u}, std::pair{3u, 1u}}) {
    A = Real(shape.first, shape.second, {1, 2, 3});
    // The second element of the vector ends up at row 2, column 2, where Elem counts from 1.
    A.elems[1].im = -7;  // whole elements are copied
    values::Diagonal(A, R);
    EXPECT_EQ(R.rows, 3);
    EXPECT_EQ(R.cols, 3);
    EXPECT_EQ(Reals(R), want);
    EXPECT_EQ(values::Elem(R, 2, 2).im, -7);
    values::DisposeMatrix(A);
    values::DisposeMatrix(R);
  }
  // DIAG(DIAG(M)) rebuilds the diagonal matrix.
  A = Real(2, 2, {1, 2, 3, 4});
  // The first call gives the row [1 4] and the second spreads it over a 2-by-2 matrix.
  values::Diagonal(A, B);
  values::Diagonal(B, R);
  EXPECT_EQ(Reals(R), (std::vector<double>{1, 0, 0, 4}));
}

TEST_F(StructurTest, DiagonalOfEmptyShapes) {
  // Each shape here gives a 0-by-0 result without an error, even where one dimension is not zero.
  struct Case { unsigned rows, cols; } empties[] = {{0, 0}, {3, 0}, {0, 1}};
  for (const Case& c : empties) {
    A = values::EmptyMatrix;
    values::NewMatrix(A, c.rows, c.cols);
    values::Diagonal(A, R);
    EXPECT_FALSE(control::ErrorFlag);
    EXPECT_EQ(R.rows, 0);
    EXPECT_EQ(R.cols, 0);
  }
  // A 0-by-n matrix with n >= 2 has no elements to put on the diagonal.
  values::NewMatrix(A, 0, 2);
  values::Diagonal(A, R);
  EXPECT_TRUE(Reported(1));
}

TEST_F(StructurTest, SizeRowAndPair) {
  values::NewMatrix(A, 0, 3);
  values::SizeRow(A, R);
  // The matrix has no elements, yet its three columns are still reported.
  EXPECT_EQ(Reals(R), (std::vector<double>{0, 3}));
  // The row count goes to the first output and the column count to the second.
  values::SizePair(A, R2, B);
  EXPECT_EQ(Reals(R2), (std::vector<double>{0}));
  EXPECT_EQ(Reals(B), (std::vector<double>{3}));
}

TEST_F(StructurTest, TransposesConjugateOnlyForThePrime) {
  A = Real(2, 3, {1, 2, 3, 4, 5, 6});
  A.elems[1].im = 2;
  values::Transpose(A, false, R);
  EXPECT_EQ(R.rows, 3);
  EXPECT_EQ(R.cols, 2);
  EXPECT_EQ(Reals(R), (std::vector<double>{1, 4, 2, 5, 3, 6}));
  // Element (1,2) moves to (2,1), which is third in row order, so its imaginary part appears at
  // index 2.
  EXPECT_EQ(Imags(R), (std::vector<double>{0, 0, 2, 0, 0, 0}));
  values::Transpose(A, true, R2);
  EXPECT_EQ(Imags(R2), (std::vector<double>{0, 0, -2, 0, 0, 0}));
  values::DisposeMatrix(R);
  values::NewMatrix(B, 1, 0);
  values::Transpose(B, true, R);
  // The dimensions are swapped even when there are no elements to move: 1-by-0 becomes 0-by-1.
  EXPECT_EQ(R.rows, 0);
  EXPECT_EQ(R.cols, 1);
}

TEST_F(StructurTest, CatenationsKeepOrder) {
  A = Real(2, 1, {1, 3});
  B = Real(2, 2, {2, 5, 4, 6});
  values::CatenateHorizontal(A, B, R);
  EXPECT_EQ(R.rows, 2);
  // The rows are interleaved: 1 from A, then 2 and 5 from B, then 3 from A, then 4 and 6 from B.
  EXPECT_EQ(Reals(R), (std::vector<double>{1, 2, 5, 3, 4, 6}));
  values::DisposeMatrix(A);
  A = Real(1, 3, {7, 8, 9});
  // The 2-by-3 result of the first call serves as the lower operand here, so it may not be
  // disposed yet.
  values::CatenateVertical(A, R, R2);
  EXPECT_EQ(R2.rows, 3);
  EXPECT_EQ(Reals(R2), (std::vector<double>{7, 8, 9, 1, 2, 5, 3, 4, 6}));
}

TEST_F(StructurTest, CatenationShapeErrorsHaveNoExceptionForEmpty) {
  // An error of 0 stands for a case that must succeed.
  struct Case { unsigned ar, ac, br, bc; bool vertical; int error; } cases[] = {
      {1, 2, 1, 1, true, 67},   // [1 2; 3]
      {2, 1, 1, 1, false, 68},  // [[1; 2] 3]
      {0, 0, 1, 1, false, 68},  // [[] 1]
      {0, 0, 1, 1, true, 67},   // [[]; 1]
      {0, 0, 0, 0, false, 0},   // [[] []]
      {0, 2, 0, 2, true, 0},    // [ZEROS(0,2); ZEROS(0,2)]
  };
  for (const Case& c : cases) {
    // A flag left by the case before would fail the cases that expect no error.
    control::ErrorFlag = false;
    Mark();
    values::NewMatrix(A, c.ar, c.ac);
    values::NewMatrix(B, c.br, c.bc);
    // Count is 0 for the empty shapes, so nothing is written where there are no elements.
    for (int k = 0; k < values::Count(A); ++k) A.elems[k].re = 1;
    for (int k = 0; k < values::Count(B); ++k) B.elems[k].re = 1;
    if (c.vertical)
      values::CatenateVertical(A, B, R);
    else
      values::CatenateHorizontal(A, B, R);
    if (c.error) {
      EXPECT_TRUE(Reported(c.error)) << c.ar << "x" << c.ac << " with " << c.br << "x" << c.bc;
      EXPECT_EQ(R.elems, nullptr);
    } else {
      EXPECT_FALSE(control::ErrorFlag);
      // Only the dimension along the join grows: 0-by-2 above 0-by-2 gives 0-by-2.
      EXPECT_EQ(R.rows, c.ar + (c.vertical ? c.br : 0));
      EXPECT_EQ(R.cols, c.ac + (c.vertical ? 0 : c.bc));
    }
    // Disposed in each pass, since the next one allocates into the same variables.
    for (Matrix* m : {&A, &B, &R}) values::DisposeMatrix(*m);
  }
}

TEST_F(StructurTest, CatenationBeyondTheElementLimit) {
  values::NewMatrix(A, 1, 4000);
  values::NewMatrix(B, 1, 96);
  // 4000 and 96 columns would make 4096 elements; the error must leave R without any.
  values::CatenateHorizontal(A, B, R);
  EXPECT_TRUE(Reported(6));
  EXPECT_EQ(R.elems, nullptr);
}

}  // namespace
