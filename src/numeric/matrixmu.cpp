// MATRIXMU: matrix products and the operations built from them (see
// matrixmu.h).
#include "numeric/matrixmu.h"

#include <cfloat>

#include "control/globals.h"
#include "control/qverrors.h"
#include "numeric/ludecomp.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"

namespace numeric {

using control::ErrorFlag;
using control::ExecutionError;
using control::Huge;
using values::Complex;
using values::Count;
using values::DisposeMatrix;
using values::EmptyMatrix;
using values::IsScalar;
using values::NewMatrix;
using Real = long double;

namespace {

constexpr double ExpNormLimit = 5.0;  // RealLog of the largest norm EXPM takes
constexpr double ExpTolerance = 1.0E-4;  // bound of the first term left out

Real Abs(Real x) { return x < 0 ? -x : x; }

// One step of a running sum of products in a stored Complex: the product
// is formed and added in the working format and the sum rounded to
// doubles. A sum beyond the double range cannot be stored: `over` is set
// and the part is held at the limit.
double Stored(Real x, bool& over) {
  if (Abs(x) <= DBL_MAX) return double(x);
  over = true;
  return x < 0 ? -DBL_MAX : DBL_MAX;
}

// C := A*B for A.cols = B.rows, each element summed over k in ascending
// order in a stored Complex (the element of C itself). The elements of a
// row of C are independent; they are summed side by side while the row of A
// is walked once and B row by row. A finished element above Huge, or a sum
// that left the double range on the way, is "Overflow in multiplication":
// a product of two operands inside the band cannot overflow, but repeated
// products (high powers) can, and must be stopped before they leave the
// range of a double.
void Product(Matrix& C, const Matrix& A, const Matrix& B) {
  NewMatrix(C, A.rows, B.cols);
  if (ErrorFlag) return;
  const int n = A.cols, m = B.cols;
  bool over = false;
  for (int i = 0; i < A.rows; i++) {
    Complex* c = C.elems + i * m;
    for (int j = 0; j < m; j++) c[j] = ComplexZero;
    for (int k = 0; k < n; k++) {
      const Complex a = A.elems[i * n + k];
      const Complex* b = B.elems + k * m;
      for (int j = 0; j < m; j++) {
        Real re = (Real(a.re) * b[j].re - Real(a.im) * b[j].im) + c[j].re;
        Real im = (Real(b[j].re) * a.im + Real(a.re) * b[j].im) + c[j].im;
        c[j].re = Stored(re, over);
        c[j].im = Stored(im, over);
      }
    }
    for (int j = 0; j < m && !over; j++) over = Abs(c[j].re) + Abs(c[j].im) > Huge;
    if (over) {
      ExecutionError(21);
      DisposeMatrix(C);
      return;
    }
  }
}

// The finished element of a difference: above Huge it is an overflow.
bool StoreElement(Complex& c, Real re, Real im) {
  if (Abs(re) + Abs(im) > Huge) return false;
  c = Complex{double(re), double(im)};
  return true;
}

}  // namespace

void MatMul(Matrix& C, Matrix A, Matrix B) {
  C = EmptyMatrix;
  if (IsScalar(A))
    ScalarTimesMatrix(C, A, B);
  else if (IsScalar(B))
    ScalarTimesMatrix(C, B, A);
  else if (A.cols == B.rows)
    MatProduct(C, A, B);
  else
    ExecutionError(71);
}

void ScalarTimesMatrix(Matrix& C, Matrix s, Matrix M) {
  NewMatrix(C, M.rows, M.cols);
  if (ErrorFlag) return;
  const Complex f = s.elems[0];
  for (int k = 0; k < Count(M); k++) {
    CMul(C.elems[k], f, M.elems[k]);
    if (ErrorFlag) {
      DisposeMatrix(C);
      return;
    }
  }
}

void MatProduct(Matrix& C, Matrix A, Matrix B) {
  C = EmptyMatrix;
  Product(C, A, B);
}

void ScalarRightDivide(Matrix& C, Matrix A, Matrix B) {
  C = EmptyMatrix;
  if (!IsScalar(B)) {
    ExecutionError(77);
    return;
  }
  NewMatrix(C, A.rows, A.cols);
  if (ErrorFlag) return;
  const Complex b = B.elems[0];
  for (int k = 0; k < Count(A); k++) {
    CDiv(C.elems[k], A.elems[k], b);
    if (ErrorFlag) {
      DisposeMatrix(C);
      return;
    }
  }
}

void ScalarLeftDivide(Matrix& C, Matrix A, Matrix B) { ScalarRightDivide(C, B, A); }

void IdentityMatrix(Matrix& C, unsigned n) {
  NewMatrix(C, n, n);
  if (ErrorFlag) return;
  for (unsigned i = 0; i < n; i++)
    for (unsigned j = 0; j < n; j++) C.elems[i * n + j] = i == j ? ComplexOne : ComplexZero;
}

void MatPower(Matrix& C, Matrix A, Matrix P) {
  C = EmptyMatrix;
  if (IsScalar(A)) {
    ElemPower(C, A, P);
    return;
  }
  int n;
  bool ok;
  values::ScalarToInteger(P, n, ok);
  if (!ok) {
    ExecutionError(74);
    return;
  }
  if (A.rows != A.cols) {
    ExecutionError(75);
    return;
  }
  Matrix B = EmptyMatrix;
  if (n < 0) {
    Inverse(B, A);
    n = -n;
  } else {
    values::CopyMatrix(B, A);
  }
  if (ErrorFlag) return;
  IdentityMatrix(C, A.rows);
  // Only the squarings still needed are formed, so no superfluous product
  // can overflow.
  while (!ErrorFlag) {
    if (n % 2 != 0) {
      Matrix T;
      MatProduct(T, C, B);
      DisposeMatrix(C);
      C = T;
      if (ErrorFlag) break;
    }
    n = n / 2;
    if (n == 0) break;
    Matrix T;
    MatProduct(T, B, B);
    DisposeMatrix(B);
    B = T;
  }
  DisposeMatrix(B);
  if (ErrorFlag) DisposeMatrix(C);
}

void ElemPower(Matrix& C, Matrix A, Matrix B) {
  C = EmptyMatrix;
  const bool scalarExponent = IsScalar(B);
  if (!scalarExponent && !values::SameSize(A, B)) return;
  NewMatrix(C, A.rows, A.cols);
  if (ErrorFlag) return;
  for (int k = 0; k < Count(A); k++) {
    CPower(C.elems[k], A.elems[k], scalarExponent ? B.elems[0] : B.elems[k]);
    if (ErrorFlag) {
      DisposeMatrix(C);
      return;
    }
  }
}

void Commutator(Matrix& C, Matrix A, Matrix B) {
  C = EmptyMatrix;
  if (A.rows != A.cols || B.rows != B.cols || A.rows != B.rows) {
    ExecutionError(76);
    return;
  }
  MatProduct(C, A, B);
  Matrix T = EmptyMatrix;
  MatProduct(T, B, A);
  if (ErrorFlag) {
    DisposeMatrix(C);
    DisposeMatrix(T);
    return;
  }
  for (int k = 0; k < Count(C); k++) {
    Real re = Real(C.elems[k].re) - T.elems[k].re;
    Real im = Real(C.elems[k].im) - T.elems[k].im;
    if (!StoreElement(C.elems[k], re, im)) {
      ExecutionError(21);
      break;
    }
  }
  DisposeMatrix(T);
  if (ErrorFlag) DisposeMatrix(C);
}

double RowSumNorm(Matrix A) {
  double best = 0;
  for (int i = 0; i < A.rows; i++) {
    Real s = 0;
    for (int j = 0; j < A.cols; j++) s = s + CAbs(A.elems[i * A.cols + j]);
    double sum = s > DBL_MAX ? DBL_MAX : double(s);
    if (sum > best) best = sum;
  }
  return best;
}

void MatExp(Matrix& C, Matrix A) {
  C = EmptyMatrix;
  if (A.rows != A.cols) {
    ExecutionError(72);
    return;
  }
  const double nu = RowSumNorm(A);
  if (RealLog(nu) > ExpNormLimit) ExecutionError(73);
  if (ErrorFlag) return;
  Matrix T = EmptyMatrix;
  IdentityMatrix(C, A.rows);
  IdentityMatrix(T, A.rows);
  Real k = 1;
  Real b = nu;
  while (!ErrorFlag && b >= ExpTolerance) {
    Matrix P;
    MatProduct(P, A, T);
    if (ErrorFlag) break;
    for (int idx = 0; idx < Count(P); idx++) {
      T.elems[idx] = Complex{double(P.elems[idx].re / k), double(P.elems[idx].im / k)};
      C.elems[idx] = Complex{T.elems[idx].re + C.elems[idx].re, T.elems[idx].im + C.elems[idx].im};
    }
    DisposeMatrix(P);
    k = k + 1;
    b = b * nu / k;
  }
  DisposeMatrix(T);
  if (ErrorFlag) DisposeMatrix(C);
}

}  // namespace numeric
