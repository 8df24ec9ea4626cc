// Column reductions: ties, real-part comparison, complex sums, the row
// vector rule and the index output.
#include "numeric/columnop.h"

#include "numeric_testing.h"

namespace {

using namespace numeric;
using values::Matrix;
using numeric_testing::MatrixNear;
using numeric_testing::NumericTest;

class ColumnOpTest : public NumericTest {
 protected:
  void Check(ColumnOp op, Matrix m, Matrix want, Matrix wantIndex) {
    Matrix r, i;
    ColumnReduce(op, wantIndex.elems != nullptr, r, i, m);
    Own(r);
    Own(i);
    ExpectNoError();
    EXPECT_TRUE(MatrixNear(r, want, 0));
    if (wantIndex.elems != nullptr) {
      EXPECT_TRUE(MatrixNear(i, wantIndex, 0));
    }
  }
  Matrix none = values::EmptyMatrix;
};

TEST_F(ColumnOpTest, MaxAndMin) {
  Check(ColMax, M({{3, 1, 3}}), M({{3}}), M({{1}}));       // the first of equal maxima
  Check(ColMin, M({{2}, {-5}, {-5}}), M({{-5}}), M({{2}}));
  Check(ColMax, M({{{1, 5}, 2}}), M({{2}}), M({{2}}));     // real parts compared
  Check(ColMax, M({{1, 2}, {3, 0}}), M({{3, 2}}), M({{2, 1}}));
  Check(ColMin, M({{{-1, -9}, 4}, {-1, 4}}), M({{-1, 4}}), M({{1, 1}}));
  // Nothing beats the start value: the index stays 1.
  Check(ColMax, M({{-1e99}, {-1e99}}), M({{-1e99}}), M({{1}}));
  Check(ColMin, M({{1}}), M({{1}}), M({{1}}));
}

TEST_F(ColumnOpTest, SumAnyAll) {
  Check(ColSum, M({{{1, 1}, 2}}), M({{{3, 1}}}), none);
  Check(ColSum, M({{1, 2}, {3, {4, -4}}}), M({{4, {6, -4}}}), none);
  Check(ColAny, M({{0, 0, 0}}), M({{0}}), none);
  Check(ColAny, M({{0, {0, 1}}}), M({{1}}), none);
  Check(ColAll, M({{1, {0, 1}}}), M({{1}}), none);
  Check(ColAll, M({{1, 0}}), M({{0}}), none);
  Check(ColAny, M({{0, 1}, {0, 0}}), M({{0, 1}}), none);
  Check(ColAll, M({{1, 1}, {0, 1}}), M({{0, 1}}), none);
}

}  // namespace
