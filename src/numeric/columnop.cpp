// COLUMNOP: the column reductions (see columnop.h).
#include "numeric/columnop.h"

#include <cfloat>

#include "control/globals.h"
#include "control/qverrors.h"

namespace numeric {

using control::ErrorFlag;
using control::Huge;
using values::Complex;
using values::Matrix;
using Real = long double;

namespace {
// A partial sum as a stored real. Elements may lie beyond Huge (number
// literals reach the largest double), so a sum can pass the largest
// double; it is kept at it, as the + operator keeps its sums, instead of
// raising a floating-point overflow.
Real StoredSum(Real s) {
  if (s > DBL_MAX) return DBL_MAX;
  if (s < -DBL_MAX) return -DBL_MAX;
  return double(s);
}
}  // namespace

void ColumnReduce(ColumnOp op, bool withIndex, Matrix& R, Matrix& I, Matrix M) {
  R = values::EmptyMatrix;
  I = values::EmptyMatrix;
  unsigned rows = M.rows, cols = M.cols;
  if (rows == 1) {  // a row vector reduces to a single value
    rows = cols;
    cols = 1;
  }
  values::NewMatrix(R, 1, cols);
  if (withIndex) values::NewMatrix(I, 1, cols);
  if (ErrorFlag) {
    values::DisposeMatrix(R);
    return;
  }
  for (unsigned j = 0; j < cols; j++) {
    double best = op == ColMax ? -Huge : Huge;
    unsigned index = 1;
    Real sumRe = 0, sumIm = 0;
    bool flag = op == ColAll;
    for (unsigned i = 0; i < rows; i++) {
      const Complex z = M.elems[i * cols + j];
      switch (op) {
        case ColMax:
          if (z.re > best) best = z.re, index = i + 1;
          break;
        case ColMin:
          if (z.re < best) best = z.re, index = i + 1;
          break;
        case ColSum:  // each partial sum rounded to a stored real
          sumRe = StoredSum(sumRe + z.re);
          sumIm = StoredSum(sumIm + z.im);
          break;
        // CAbs(z) is non-zero exactly when a part is, so no root is formed.
        case ColAny:
          flag = flag || z.re != 0 || z.im != 0;
          break;
        case ColAll:
          flag = flag && (z.re != 0 || z.im != 0);
          break;
      }
    }
    Complex& r = R.elems[j];
    switch (op) {
      case ColMax:
      case ColMin:
        r = Complex{best, 0};
        break;
      case ColSum:
        r = Complex{double(sumRe), double(sumIm)};
        break;
      case ColAny:
      case ColAll:
        r = Complex{flag ? 1.0 : 0.0, 0};
        break;
    }
    if (withIndex) I.elems[j] = Complex{double(index), 0};
  }
}

}  // namespace numeric
