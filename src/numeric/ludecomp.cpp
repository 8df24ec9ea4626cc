// LUDECOMP: LU decomposition, inverse and determinant (see ludecomp.h).
#include "numeric/ludecomp.h"

#include <cfloat>

#include "control/globals.h"
#include "control/qverrors.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"

namespace numeric {

using control::ErrorFlag;
using control::ExecutionError;
using control::Huge;
using control::Tiny;
using values::Complex;
using values::EmptyMatrix;
using values::Matrix;
using values::WorkArray;
using values::WorkOrder;
using Real = long double;

namespace {

// The state of one factorisation. It lives for one call only.
struct Factorisation {
  LUMode mode;
  unsigned n = 0;
  WorkArray a;                           // the input, then L and U in place
  double RowScale[WorkOrder + 1];        // stays with the row position
  unsigned PivotRow[WorkOrder + 1];      // row exchanged with row j at step j
  Complex DetValue;
};

Real Abs(Real x) { return x < 0 ? -x : x; }

// A running sum of complex products in the working format, rounded after
// each step as a stored Complex would be. A sum beyond the double range
// stays in the working format, where it cannot overflow, and is caught when
// it is stored.
struct Sum {
  Real re, im;
  explicit Sum(Complex z) : re(z.re), im(z.im) {}
  static Real Round(Real x) { return Abs(x) <= DBL_MAX ? Real(double(x)) : x; }
  void Add(Complex a, Complex b) {
    re = Round((Real(a.re) * b.re - Real(a.im) * b.im) + re);
    im = Round((Real(b.re) * a.im + Real(a.re) * b.im) + im);
  }
  void Subtract(Complex a, Complex b) {
    re = Round(re - (Real(a.re) * b.re - Real(a.im) * b.im));
    im = Round(im - (Real(b.re) * a.im + Real(a.re) * b.im));
  }
  // FALSE when the sum lies above Huge and so cannot go on as an operand.
  bool Store(Complex& z) const {
    if (Abs(re) + Abs(im) > Huge) return false;
    z = Complex{double(re), double(im)};
    return true;
  }
};

void SwapRows(WorkArray& w, unsigned r1, unsigned r2, unsigned n) {
  for (unsigned k = 1; k <= n; k++) {
    Complex t = w.a[r1][k];
    w.a[r1][k] = w.a[r2][k];
    w.a[r2][k] = t;
  }
}

// Marks the matrix singular: DET gives 0 without error, INV and LU report
// "Vanishing determinant" under the code of the test that found it.
void Singular(Factorisation& f, int code) {
  if (f.mode == LUModeDeterminant)
    f.DetValue = ComplexZero;
  else
    ExecutionError(code);
}

// Crout's method with the pivots in L and implicitly scaled partial
// pivoting; leaves P*A = L*U in f.a (U's unit diagonal implied). Returns
// FALSE when the factorisation ended early (singular, or an error).
bool FactorLU(Factorisation& f) {
  const unsigned n = f.n;
  auto& a = f.a.a;
  for (unsigned i = 1; i <= n; i++) {
    Real s = 0;
    for (unsigned j = 1; j <= n; j++) s = s + CAbs(a[i][j]);
    if (s <= Tiny) {
      Singular(f, 81);
      return false;
    }
    f.RowScale[i] = double(1 / Real(RealSqrt(s > DBL_MAX ? DBL_MAX : double(s))));
  }
  f.DetValue = ComplexOne;
  for (unsigned j = 1; j <= n; j++) {
    double big = 0;
    unsigned pivot = j;
    for (unsigned i = j; i <= n; i++) {
      Sum sigma(a[i][j]);
      for (unsigned k = 1; k < j; k++) sigma.Subtract(a[i][k], a[k][j]);
      if (!sigma.Store(a[i][j])) {
        ExecutionError(21);
        return false;
      }
      const Real scale = f.RowScale[i];
      double dum = CAbs(Complex{double(scale * a[i][j].re), double(scale * a[i][j].im)});
      if (dum > big) {  // only a strictly larger value moves the pivot
        big = dum;
        pivot = i;
      }
    }
    if (pivot != j) {
      f.DetValue = Complex{-f.DetValue.re, -f.DetValue.im};
      SwapRows(f.a, j, pivot, n);
    }
    f.PivotRow[j] = pivot;
    CMul(f.DetValue, f.DetValue, a[j][j]);
    if (ErrorFlag) return false;
    if (big < Tiny) {
      Singular(f, 82);
      return false;
    }
    const Complex p = a[j][j];
    for (unsigned k = j + 1; k <= n; k++) {
      Sum sigma(a[j][k]);
      for (unsigned d = 1; d < j; d++) sigma.Subtract(a[j][d], a[d][k]);
      Complex s;
      if (!sigma.Store(s)) {
        ExecutionError(21);
        return false;
      }
      CDiv(a[j][k], s, p);
      if (ErrorFlag) return false;
    }
  }
  return true;
}

// X1 := L with its rows back in input order, X2 := U.
void FactorOutput(Factorisation& f, Matrix& X1, Matrix& X2) {
  const unsigned n = f.n;
  auto& a = f.a.a;
  values::NewMatrix(X2, n, n);
  if (ErrorFlag) return;
  for (unsigned i = 1; i <= n; i++)
    for (unsigned j = 1; j <= n; j++) {
      Complex& u = values::Elem(X2, i, j);
      if (j < i) {
        u = ComplexZero;
      } else if (j == i) {
        u = ComplexOne;
      } else {
        u = a[i][j];
        a[i][j] = ComplexZero;
      }
    }
  for (unsigned j = n; j >= 1; j--)
    if (f.PivotRow[j] != j) SwapRows(f.a, j, f.PivotRow[j], n);
  values::FromWorkArray(X1, n, n, f.a);
  if (ErrorFlag) values::DisposeMatrix(X2);
}

// X1 := A^-1 by forward and back substitution on the columns of P.
void InverseOutput(Factorisation& f, Matrix& X1) {
  const unsigned n = f.n;
  const auto& a = f.a.a;
  WorkArray B;
  auto& b = B.a;
  for (unsigned i = 1; i <= n; i++)
    for (unsigned j = 1; j <= n; j++) b[i][j] = i == j ? ComplexOne : ComplexZero;
  for (unsigned j = 1; j <= n; j++)
    if (f.PivotRow[j] != j) SwapRows(B, j, f.PivotRow[j], n);
  for (unsigned c = 1; c <= n; c++) {
    // The column holds the negated solution of L*y = P*e_c, which turns the
    // subtraction of the known terms into an addition.
    for (unsigned i = 1; i <= n; i++) {
      Sum acc(b[i][c]);
      for (unsigned k = 1; k < i; k++) acc.Add(a[i][k], b[k][c]);
      Complex s, q;
      if (!acc.Store(s)) {
        ExecutionError(21);
        return;
      }
      CDiv(q, s, a[i][i]);
      if (ErrorFlag) return;
      b[i][c] = Complex{-q.re, -q.im};
    }
    for (unsigned i = n; i >= 1; i--) {
      Sum acc(b[i][c]);
      for (unsigned k = i + 1; k <= n; k++) acc.Add(a[i][k], b[k][c]);
      Complex s;
      if (!acc.Store(s)) {
        ExecutionError(21);
        return;
      }
      b[i][c] = Complex{-s.re, -s.im};
    }
  }
  values::FromWorkArray(X1, n, n, B);
}

}  // namespace

void LUOperation(LUMode mode, Matrix& X1, Matrix& X2, Complex& det, Matrix A) {
  X1 = EmptyMatrix;
  X2 = EmptyMatrix;
  if (A.rows != A.cols) {
    ExecutionError(83);
    return;
  }
  Factorisation f;
  f.mode = mode;
  unsigned m;
  values::ToWorkArray(A, f.a, m, f.n);
  if (ErrorFlag) return;
  bool complete = FactorLU(f);
  if (ErrorFlag) return;
  switch (mode) {
    case LUModeDeterminant:
      det = f.DetValue;
      break;
    case LUModeFactors:
      if (complete) FactorOutput(f, X1, X2);
      break;
    case LUModeInverse:
      if (complete) InverseOutput(f, X1);
      break;
  }
}

void Determinant(Matrix& D, Matrix A) {
  values::NewMatrix(D, 1, 1);
  if (ErrorFlag) return;
  Matrix X1, X2;
  LUOperation(LUModeDeterminant, X1, X2, D.elems[0], A);
  if (ErrorFlag) values::DisposeMatrix(D);
}

void Inverse(Matrix& X, Matrix A) {
  Matrix X2;
  Complex det;
  LUOperation(LUModeInverse, X, X2, det, A);
}

void LUDecompose(Matrix& L, Matrix& U, Matrix A) {
  Complex det;
  LUOperation(LUModeFactors, L, U, det, A);
}

void LUUpper(Matrix& U, Matrix A) {
  Matrix L;
  LUDecompose(L, U, A);
  values::DisposeMatrix(L);
}

}  // namespace numeric
