// Matrix values: limits, ownership, subscripts, reshaping, work array.
#include <gtest/gtest.h>

#include "console_fixture.h"
#include "control/qverrors.h"
#include "platform/heap.h"
#include "values/matrices.h"

using namespace values;

namespace {

// Every test gives back every block it took from the heap.
class MatricesTest : public HeapCheckedTest {
 protected:
  // Only the real parts are set; the imaginary ones rely on NewMatrix clearing them, which
  // SizeLimits checks. The caller must dispose of the result.
  static Matrix Row(std::initializer_list<double> v) {
    Matrix M;
    NewMatrix(M, 1, unsigned(v.size()));
    int k = 0;
    for (double x : v) M.elems[k++].re = x;
    return M;
  }
};

TEST_F(MatricesTest, SizeLimits) {
  // The limit applies to the number of elements, not to either dimension: 63 by 65 is 4095 and
  // passes, 64 by 64 and 2 by 2048 are 4096 and fail.
  struct Case { unsigned rows, cols; bool ok; };
  const Case cases[] = {{1, 4095, true}, {4095, 1, true}, {63, 65, true},
                        {2, 2048, false}, {64, 64, false}, {4096, 1, false}};
  for (const Case& c : cases) {
    // A flag left from a refused case would make the next NewMatrix refuse as well.
    control::ErrorFlag = false;
    Matrix M;
    NewMatrix(M, c.rows, c.cols);
    EXPECT_EQ(M.elems != nullptr, c.ok) << c.rows << "x" << c.cols;
    EXPECT_EQ(control::ErrorFlag, !c.ok) << c.rows << "x" << c.cols;
    if (c.ok) {
      bool allZero = true;
      for (int k = 0; k < Count(M); ++k) allZero = allZero && M.elems[k].im == 0.0;
      EXPECT_TRUE(allZero) << "imaginary parts of a new matrix must be 0";
    } else {
      // A refused matrix ends as 0 by 0, so the dimensions cannot promise elements that do not
      // exist.
      EXPECT_EQ(M.rows, 0);
      EXPECT_EQ(M.cols, 0);
    }
    DisposeMatrix(M);
  }
}

TEST_F(MatricesTest, EmptyKeepsOtherDimensionAndOwnsNothing) {
  Matrix M;
  NewMatrix(M, 0, 5);
  EXPECT_EQ(M.rows, 0);
  EXPECT_EQ(M.cols, 5);
  EXPECT_EQ(M.elems, nullptr);
  DisposeMatrix(M);
  EXPECT_FALSE(control::ErrorFlag);
  EXPECT_EQ(M.cols, 0);
}

TEST_F(MatricesTest, NothingIsAllocatedWhileAnErrorIsPending) {
  control::ErrorFlag = true;
  // The pointer is deliberately invalid. NewMatrix has to treat M as a plain output and overwrite
  // it without freeing or reading the old block.
  Matrix M{3, 3, reinterpret_cast<Complex*>(0x1)};
  NewMatrix(M, 2, 2);
  EXPECT_EQ(M.rows, 0);
  EXPECT_EQ(M.elems, nullptr);
  MakeScalar(M, 5);
  EXPECT_EQ(M.elems, nullptr);
}

TEST_F(MatricesTest, OutOfMemoryLeavesEmpty) {
  std::size_t budget = platform::HeapBudget();
  // The budget is set relative to what is already in use, so the test does not depend on earlier
  // allocations. It must be restored at the end, because it applies to the whole process.
  platform::SetHeapBudget(platform::HeapAllocated() + 1000);
  Matrix M;
  NewMatrix(M, 8, 8);  // 1024 bytes + 16 spare do not fit
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(M.elems, nullptr);
  control::ErrorFlag = false;
  NewMatrix(M, 7, 8);  // 896 + 16 fit
  EXPECT_FALSE(control::ErrorFlag);
  DisposeMatrix(M);
  platform::SetHeapBudget(budget);
}

TEST_F(MatricesTest, CopyIsIndependent) {
  Matrix A = Row({1, 2, 3});
  Matrix B;
  CopyMatrix(B, A);
  // Changing the source after the copy shows that the two do not share a block, and so both must
  // be disposed of.
  A.elems[0].re = 9;
  EXPECT_EQ(B.elems[0].re, 1);
  EXPECT_NE(A.elems, B.elems);
  DisposeMatrix(A);
  DisposeMatrix(B);
}

TEST_F(MatricesTest, SubscriptValues) {
  struct Case { double re, im; unsigned value; bool error; };
  // Values round half up, 1.5 to 2 and 0.5 to 1. A value that rounds to 0, one above 4095 even if
  // it would round down to it, and one with an imaginary part are refused with 0.
  const Case cases[] = {
      {1.5, 0, 2, false},  {0.5, 0, 1, false},   {2.49, 0, 2, false}, {0.49, 0, 0, true},
      {4095, 0, 4095, false}, {4095.2, 0, 0, true}, {2, 1, 0, true},   {-3, 0, 0, true},
  };
  for (const Case& c : cases) {
    control::ErrorFlag = false;
    Matrix M;
    NewMatrix(M, 1, 1);
    M.elems[0] = {c.re, c.im};
    EXPECT_EQ(SubscriptValue(M, 1, 1), c.value) << c.re << "+" << c.im << "i";
    EXPECT_EQ(control::ErrorFlag, c.error) << c.re << "+" << c.im << "i";
    DisposeMatrix(M);
  }
  control::ErrorFlag = false;
  Matrix M = Row({1, 2});
  // Here the position asked for lies outside the 1-by-2 matrix, which also gives 0 and an error.
  EXPECT_EQ(SubscriptValue(M, 1, 3), 0u);
  EXPECT_TRUE(control::ErrorFlag);
  DisposeMatrix(M);
}

TEST_F(MatricesTest, ScalarConversions) {
  struct Case { double re, im; bool cardOk; unsigned card; bool intOk; int n; };
  // The integer conversion tolerates an imaginary part of 1e-21 but not 1e-19, and the cardinal
  // one accepts neither. A refused integer may still carry the rounded value, as -2.5 gives -3,
  // while 40000 gives 0.
  const Case cases[] = {
      {2, 0, true, 2, true, 2},
      {2, 1e-21, false, 0, true, 2},
      {2, 1e-19, false, 0, false, 2},
      {-2.5, 0, false, 0, false, -3},
      {40000, 0, false, 0, false, 0},
      {4095, 0, true, 4095, true, 4095},
      {4095.4, 0, false, 0, false, 4095},
  };
  for (const Case& c : cases) {
    Matrix M;
    NewMatrix(M, 1, 1);
    M.elems[0] = {c.re, c.im};
    // The 99 shows that the outputs are written on refusal too.
    unsigned card = 99;
    bool ok = false;
    ScalarToCardinal(M, card, ok);
    EXPECT_EQ(ok, c.cardOk) << c.re;
    EXPECT_EQ(card, c.card) << c.re;
    int n = 99;
    ScalarToInteger(M, n, ok);
    EXPECT_EQ(ok, c.intOk) << c.re;
    EXPECT_EQ(n, c.n) << c.re;
    DisposeMatrix(M);
  }
  EXPECT_FALSE(control::ErrorFlag) << "conversions never report";
}

TEST_F(MatricesTest, StackColumnsAndMakeRow) {
  Matrix S = Row({1, 2, 3, 4, 5, 6});
  // Relabelling the row is valid because 2 times 3 is still six elements and the storage runs row
  // by row.
  S.rows = 2;
  S.cols = 3;  // rows (1 2 3) and (4 5 6)
  Matrix D;
  StackColumns(D, S);
  ASSERT_EQ(D.rows, 6);
  ASSERT_EQ(D.cols, 1);
  const double want[] = {1, 4, 2, 5, 3, 6};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(D.elems[k].re, want[k]);
  // MakeRow works in place and keeps the storage order, unlike StackColumns, which reads down the
  // columns into a new matrix.
  MakeRow(S);
  EXPECT_EQ(S.rows, 1);
  EXPECT_EQ(S.cols, 6);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(S.elems[k].re, k + 1);
  DisposeMatrix(S);
  DisposeMatrix(D);
}

TEST_F(MatricesTest, ElementTests) {
  Matrix E;
  NewMatrix(E, 0, 3);
  // Both tests hold for a matrix without elements. E owns no block and needs no disposal.
  EXPECT_TRUE(NoZeroElement(E));
  EXPECT_TRUE(RealPartsNegligible(E));
  Matrix M = Row({1, 0, 3});
  EXPECT_FALSE(NoZeroElement(M));
  M.elems[1].im = 1;  // 0 + 1i is not zero
  EXPECT_TRUE(NoZeroElement(M));
  // The bound is on the magnitude and includes 1e-20 itself; 2e-20 is already too large.
  Matrix N = Row({1e-21, -1e-20});
  EXPECT_TRUE(RealPartsNegligible(N));
  N.elems[0].re = 2e-20;
  EXPECT_FALSE(RealPartsNegligible(N));
  DisposeMatrix(M);
  DisposeMatrix(N);
}

TEST_F(MatricesTest, SameSizeAndCopyElement) {
  Matrix A = Row({1, 2}), B = Row({3, 4, 5});
  EXPECT_FALSE(SameSize(A, B));
  EXPECT_TRUE(control::ErrorFlag);
  control::ErrorFlag = false;
  CopyElement(A, 1, 2, B, 1, 3);
  EXPECT_EQ(A.elems[1].re, 5);
  CopyElement(A, 1, 3, B, 1, 1);  // destination out of range: nothing copied
  EXPECT_TRUE(control::ErrorFlag);
  EXPECT_EQ(A.elems[0].re, 1);
  DisposeMatrix(A);
  DisposeMatrix(B);
}

TEST_F(MatricesTest, WorkArrayLimits) {
  WorkArray W{};
  unsigned m = 0, n = 0;
  struct Case { unsigned rows, cols; int error; };
  // At most 10 rows and 10 columns fit. The size counts even when there are no elements, so 0 by
  // 11 is refused like 11 by 1.
  const Case cases[] = {{10, 10, 0}, {11, 1, 12}, {0, 11, 12}, {0, 3, 13}};
  for (const Case& c : cases) {
    control::ErrorFlag = false;
    Matrix M;
    NewMatrix(M, c.rows, c.cols);
    // Each element encodes its linear index k as k+1 and -k. Element (2,3) of ten columns has k =
    // 12, hence 13 and -12, which would expose swapped rows and columns.
    for (int k = 0; k < Count(M); ++k) M.elems[k] = {double(k + 1), -double(k)};
    m = n = 0;
    ToWorkArray(M, W, m, n);
    EXPECT_EQ(control::ErrorFlag, c.error != 0) << c.rows << "x" << c.cols;
    if (c.error == 0) {
      EXPECT_EQ(m, c.rows);
      EXPECT_EQ(W.a[2][3].re, 1 * 10 + 3);  // element (2,3): linear index 13
      EXPECT_EQ(W.a[2][3].im, -12);
      Matrix R;
      FromWorkArray(R, m, n, W);
      for (int k = 0; k < Count(M); ++k) EXPECT_EQ(R.elems[k].re, M.elems[k].re);
      DisposeMatrix(R);
    } else {
      // A refused conversion must not leave a usable row count behind.
      EXPECT_EQ(m, 0u);
    }
    DisposeMatrix(M);
  }
}

}  // namespace
