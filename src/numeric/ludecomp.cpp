// LUDECOMP: LU decomposition, inverse and determinant (see ludecomp.h).
#include "numeric/ludecomp.h"

#include <algorithm>
#include <cfloat>

#include "control/globals.h"
#include "control/qverrors.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "numeric/workarith.h"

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
  double LargestL = 0;  // the largest part in the columns of L formed so far
};

// Every magnitude here is compared, squared or part of a bound, never
// stored: WMag, the hardware absolute value, serves (it differs from
// x < 0 ? -x : x only in giving +0 for -0, which no comparison, square or
// bound tells apart), and it needs no branch on the sign, which random
// elements mispredict.

// cell := x rounded to a double (toward zero, as every conversion), stored
// straight from the x87 register that holds it. Left to itself the compiler
// moves each part of a complex element through the stack into a vector
// register and stores the pair with one 16-byte move: two more stores and
// loads an element in the innermost loops. x is popped.
inline void Put(double& cell, Real x) { asm("fstpl %0" : "=m"(cell) : "t"(x) : "st"); }

// One step of a running sum of complex products kept in a stored Complex,
// as the unchecked accumulations of the complex library do: the product is
// formed and added in the working format and the sum rounded to doubles. A sum beyond the
// double range cannot be stored: `over` is set (the caller reports the
// overflow) and the part is held at the limit.
double Stored(Real x, bool& over) {
  if (WMag(x) <= DBL_MAX) return double(x);
  over = true;
  return x < 0 ? -DBL_MAX : DBL_MAX;
}
void AddProduct(Complex& acc, const Complex& a, const Complex& b, bool& over) {
  Real re = (Real(a.re) * b.re - Real(a.im) * b.im) + acc.re;
  Real im = (Real(b.re) * a.im + Real(a.re) * b.im) + acc.im;
  // Both parts in range (always, but for inputs near the largest stored
  // real): stored straight from the working format, without passing through
  // the select of Stored.
  if (__builtin_expect(WMag(re) <= DBL_MAX && WMag(im) <= DBL_MAX, 1)) {
    acc.re = double(re);
    acc.im = double(im);
    return;
  }
  acc.re = Stored(re, over);
  acc.im = Stored(im, over);
}
// AddProduct where no sum can pass the double range (see InverseOutput).
inline void AddProductInRange(Complex& acc, const Complex& a, const Complex& b) {
  const Real re = (Real(a.re) * b.re - Real(a.im) * b.im) + acc.re;
  const Real im = (Real(b.re) * a.im + Real(a.re) * b.im) + acc.im;
  Put(acc.re, re);
  Put(acc.im, im);
}
// The larger of m and the magnitudes of the parts of z. The bounds of the
// sums below are formed from it: CAbs1(z) is at most twice the larger part.
// The running maximum stays in stored reals, where it is one
// compare-and-select a part with a short latency.
inline double LargerPart(double m, const Complex& z) {
  const double x = __builtin_fabs(z.re), y = __builtin_fabs(z.im);
  m = x > m ? x : m;
  return y > m ? y : m;
}
// SubtractProduct where no sum can pass the double range (see FactorLU).
inline void SubtractProductInRange(Complex& acc, const Complex& a, const Complex& b) {
  const Real re = Real(acc.re) - (Real(a.re) * b.re - Real(a.im) * b.im);
  const Real im = Real(acc.im) - (Real(b.re) * a.im + Real(a.re) * b.im);
  Put(acc.re, re);
  Put(acc.im, im);
}
void SubtractProduct(Complex& acc, const Complex& a, const Complex& b, bool& over) {
  Real re = Real(acc.re) - (Real(a.re) * b.re - Real(a.im) * b.im);
  Real im = Real(acc.im) - (Real(b.re) * a.im + Real(a.re) * b.im);
  if (__builtin_expect(WMag(re) <= DBL_MAX && WMag(im) <= DBL_MAX, 1)) {
    acc.re = double(re);
    acc.im = double(im);
    return;
  }
  acc.re = Stored(re, over);
  acc.im = Stored(im, over);
}

// CDiv by one divisor for many dividends: Smith's quotient and denominator
// are formed once, each quotient exactly as CDiv forms it.
struct Divisor {
  bool imagLarger;
  Real q, den;
  explicit Divisor(Complex b) {
    imagLarger = WMag(b.re) <= WMag(b.im);
    if (imagLarger) {
      q = Real(b.re) / b.im;
      den = b.re * q + b.im;
    } else {
      q = Real(b.im) / b.re;
      den = b.im * q + b.re;
    }
  }
  // r := a / b with the range rules of CDiv; FALSE after an overflow
  // (ExecutionError 23 reported). REQUIRES: CAbs1(b) >= Tiny.
  bool Divide(Complex& r, const Complex& a) const {
    Real re, im;
    if (imagLarger) {
      re = (a.re * q + a.im) / den;
      im = (a.im * q - a.re) / den;
    } else {
      re = (a.im * q + a.re) / den;
      im = (a.im - a.re * q) / den;
    }
    if (WMag(re) > DBL_MAX || WMag(im) > DBL_MAX) {
      r = ComplexOne;
      ExecutionError(23);
      return false;
    }
    r = Complex{double(re), double(im)};
    // CRangeCheck, inline.
    const Real size = WMag(r.re) + WMag(r.im);
    if (size < Tiny) {
      r = ComplexZero;
      return true;
    }
    if (!(size > Huge)) return true;
    r = ComplexOne;
    ExecutionError(23);
    return false;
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
//
// The sums of one column of L, and of one row of U, are independent of each
// other; they are formed side by side (each still over k ascending, so each
// element is computed exactly as alone).
//
// The range test of each sum is left out where a bound proves that no sum of
// the step can pass the double range. A part of a running sum grows by at
// most CAbs1(a) CAbs1(b) a term (rounding toward zero never enlarges a sum
// or a product), so every sum of step j is at most, in each part,
//     CAbs1(a_ij) + (j - 1) * (largest CAbs1 in L) * (largest CAbs1 in U)
// over the columns of L and the rows of U finished before step j. An
// element not yet reached is an input element, below twice its row's sum of
// moduli (CAbs is at least the larger part, and a rounded sum of positive
// terms at least each term). An element of U is a quotient that passed the
// range check, so its CAbs1 is at most Huge (a larger one ends the
// factorisation with error 23). When the bound lies far inside the double
// range the sums are stored without their tests: the stored sums are the
// same, and no overflow is reported either way. Otherwise every sum keeps
// its test. (The bound is formed with roundings toward zero, and CAbs1 of
// an element of U may pass Huge by the rounding of its test: together a
// factor of a few units in 2^-63 below the exact bound, which the margin
// from 1E300 to the largest double covers many times over. The same holds
// for the bounds of the substitutions.)
bool FactorLU(Factorisation& f) {
  const unsigned n = f.n;
  auto& a = f.a.a;
  Real largestInput = 0;  // above the CAbs1 of every input element
  // The moduli of all elements, and then the roots of the row sums, are
  // formed side by side; the sums still run over j ascending.
  {
    Complex z[WorkOrder * WorkOrder];
    double mod[WorkOrder * WorkOrder];
    for (unsigned i = 1; i <= n; i++)
      for (unsigned j = 1; j <= n; j++) z[(i - 1) * n + (j - 1)] = a[i][j];
    CAbsMany(z, mod, n * n);
    double sums[WorkOrder];
    for (unsigned i = 1; i <= n; i++) {
      Real s = 0;
      for (unsigned j = 1; j <= n; j++) s = s + mod[(i - 1) * n + (j - 1)];
      if (s <= Tiny) {
        Singular(f, 81);
        return false;
      }
      largestInput = std::max(largestInput, 2 * s);
      sums[i - 1] = s > DBL_MAX ? DBL_MAX : double(s);
    }
    RealSqrtMany(sums, sums, n);
    for (unsigned i = 1; i <= n; i++) f.RowScale[i] = double(1 / Real(sums[i - 1]));
  }
  f.DetValue = ComplexOne;
  bool over = false;
  for (unsigned j = 1; j <= n; j++) {
    const bool inRange = largestInput + Real(j - 1) * (2 * Real(f.LargestL)) * Huge < 1.0E300L;
    // Column j of L: sigma_i := a_ij - sum over k < j of a_ik * a_kj.
    for (unsigned k = 1; k < j; k++) {
      const Complex akj = a[k][j];
      if (inRange)
        for (unsigned i = j; i <= n; i++) SubtractProductInRange(a[i][j], a[i][k], akj);
      else
        for (unsigned i = j; i <= n; i++) SubtractProduct(a[i][j], a[i][k], akj, over);
    }
    if (over) {
      ExecutionError(21);
      return false;
    }
    for (unsigned i = j; i <= n; i++) f.LargestL = LargerPart(f.LargestL, a[i][j]);
    // The pivot: the first row of largest scaled modulus. The moduli are
    // formed only for the candidates whose square sum lies within the
    // margin 1E-12 of the largest: CAbs is within a few units of the 53-bit
    // mantissa of the exact modulus (or is exactly the larger part, when
    // the smaller one is below Tiny, which the square sum then leaves out
    // too), so no other row can reach the maximum.
    double big = 0;  // below Tiny exactly when the pivot's modulus is
    unsigned pivot = j;
    Complex scaled[WorkOrder];
    Real square[WorkOrder];
    Real largest = 0;
    for (unsigned i = j; i <= n; i++) {
      const Real scale = f.RowScale[i];
      const Complex z{double(scale * a[i][j].re), double(scale * a[i][j].im)};
      scaled[i - j] = z;
      // As CAbs does, a smaller part below Tiny does not count.
      const double x = __builtin_fabs(z.re), y = __builtin_fabs(z.im);
      const double part = y > x ? y : x, small = y > x ? x : y;
      square[i - j] = small < Tiny ? Real(part) * part : Real(part) * part + Real(small) * small;
      if (square[i - j] > largest) largest = square[i - j];
    }
    const Real threshold = largest * (1 - 1.0E-12L);
    Complex candidate[WorkOrder];
    unsigned row[WorkOrder];
    unsigned count = 0;
    for (unsigned i = j; i <= n; i++)
      if (square[i - j] >= threshold) {
        candidate[count] = scaled[i - j];
        row[count++] = i;
      }
    if (count == 1 && (candidate[0].re != 0 || candidate[0].im != 0)) {
      // The one candidate is the pivot whatever its modulus (which is
      // positive: a part is not zero), and the modulus serves only the test
      // below Tiny. CAbs is at least the larger part (the root of 1 + q^2
      // >= 1 is at least 1), so when that part is Tiny or more the test is
      // passed without forming the modulus, which would only lengthen the
      // chain of dependent operations from one step to the next.
      pivot = row[0];
      const double larger = std::max(__builtin_fabs(candidate[0].re), __builtin_fabs(candidate[0].im));
      big = larger >= Tiny ? larger : CAbs(candidate[0]);
    } else {
      double dum[WorkOrder];
      CAbsMany(candidate, dum, count);
      for (unsigned t = 0; t < count; t++) {
        if (dum[t] > big) {  // only a strictly larger value moves the pivot
          big = dum[t];
          pivot = row[t];
        }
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
    // Row j of U: (a_jk - sum over d < j of a_jd * a_dk) / a_jj.
    for (unsigned d = 1; d < j; d++) {
      const Complex ajd = a[j][d];
      if (inRange)
        for (unsigned k = j + 1; k <= n; k++) SubtractProductInRange(a[j][k], ajd, a[d][k]);
      else
        for (unsigned k = j + 1; k <= n; k++) SubtractProduct(a[j][k], ajd, a[d][k], over);
    }
    if (over) {
      ExecutionError(21);
      return false;
    }
    if (j == n) break;
    if (CAbs1(a[j][j]) < Tiny) {  // CDiv's own test, which a scaled pivot can pass
      ExecutionError(22);
      return false;
    }
    const Divisor p(a[j][j]);
    for (unsigned k = j + 1; k <= n; k++)
      if (!p.Divide(a[j][k], a[j][k])) return false;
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

// X1 := A^-1 by forward and back substitution on the columns of P. The
// columns are independent and are carried along side by side, row by row;
// each element still sums over k in ascending order.
void InverseOutput(Factorisation& f, Matrix& X1) {
  const unsigned n = f.n;
  const auto& a = f.a.a;
  WorkArray B;
  auto& b = B.a;
  for (unsigned i = 1; i <= n; i++)
    for (unsigned j = 1; j <= n; j++) b[i][j] = i == j ? ComplexOne : ComplexZero;
  for (unsigned j = 1; j <= n; j++)
    if (f.PivotRow[j] != j) SwapRows(B, j, f.PivotRow[j], n);
  // byFirst[p] := the column whose 1 stands in row p of P. Column c has
  // zeros above that row, and the forward substitution keeps them zero (a
  // zero sum is +0, which the quotient's range check turns into exact
  // zero, stored negated). The terms with such a zero are skipped: adding
  // a product of zeros leaves every sum as it is, since a sum that starts
  // at +0 or 1 never becomes -0 under rounding toward zero.
  unsigned byFirst[WorkOrder + 1];
  for (unsigned i = 1; i <= n; i++)
    for (unsigned c = 1; c <= n; c++)
      if (b[i][c].re == 1) byFirst[i] = c;
  bool over = false;
  // Forward with L. The rows hold the negated solution of L*y = P*e_c,
  // which turns the subtraction of the known terms into an addition. A sum
  // of row i starts at 0 or 1 and takes its terms from L and from the
  // finished rows above, quotients that passed the range check (CAbs1 at
  // most Huge, or the substitution ends with error 23); a part grows by at
  // most CAbs1(a_ik) CAbs1(b_kc) a term. So no sum can pass
  //     1 + (n - 1) * (largest CAbs1 in L) * Huge,
  // and when that lies far inside the double range the range test of each
  // sum is left out: the stored sums are the same, and no overflow is
  // reported either way.
  const bool inRange = 1 + Real(n - 1) * (2 * Real(f.LargestL)) * Huge < 1.0E300L;
  for (unsigned i = 1; i <= n; i++) {
    for (unsigned k = 1; k < i; k++) {
      const Complex aik = a[i][k];
      if (inRange)
        for (unsigned t = 1; t <= k; t++) {
          const unsigned c = byFirst[t];
          AddProductInRange(b[i][c], aik, b[k][c]);
        }
      else
        for (unsigned t = 1; t <= k; t++) {
          const unsigned c = byFirst[t];
          AddProduct(b[i][c], aik, b[k][c], over);
        }
    }
    if (over) {
      ExecutionError(21);
      return;
    }
    if (CAbs1(a[i][i]) < Tiny) {
      ExecutionError(22);
      return;
    }
    const Divisor pivot(a[i][i]);
    for (unsigned c = 1; c <= n; c++) {
      // A zero dividend (the columns whose 1 lies below row i, and any sum
      // that came out zero) gives a quotient of size 0, which the range
      // check makes exact zero: stored negated, that is -0 in both parts.
      if (b[i][c].re == 0 && b[i][c].im == 0) {
        b[i][c] = Complex{-0.0, -0.0};
        continue;
      }
      if (!pivot.Divide(b[i][c], b[i][c])) return;
      b[i][c] = Complex{-b[i][c].re, -b[i][c].im};
    }
  }
  // Back with U, whose diagonal is 1. Every sum of row i is at most
  // CAbs1(b_ic) + sum over k of CAbs1(a_ik) CAbs1(b_kc) in size in each part
  // (rounding toward zero never enlarges a sum or a product), so when the
  // bound of the row, formed from the largest of each, lies far inside the
  // double range no sum can pass it and the range test of each is left out:
  // the stored sums are the same, and no overflow is reported either way.
  double largestBelow = 0;  // the largest part of the finished rows below row i
  for (unsigned i = n; i >= 1; i--) {
    double row = 0, coefficients = 0;  // the largest parts
    for (unsigned c = 1; c <= n; c++) row = LargerPart(row, b[i][c]);
    for (unsigned k = i + 1; k <= n; k++) coefficients = LargerPart(coefficients, a[i][k]);
    const bool inRange = 2 * Real(row) + Real(n - i) * (2 * Real(coefficients)) * (2 * Real(largestBelow)) < 1.0E300L;
    for (unsigned k = i + 1; k <= n; k++) {
      const Complex aik = a[i][k];
      if (inRange)
        for (unsigned c = 1; c <= n; c++) AddProductInRange(b[i][c], aik, b[k][c]);
      else
        for (unsigned c = 1; c <= n; c++) AddProduct(b[i][c], aik, b[k][c], over);
    }
    for (unsigned c = 1; c <= n; c++) {
      b[i][c] = Complex{-b[i][c].re, -b[i][c].im};
      largestBelow = LargerPart(largestBelow, b[i][c]);
    }
  }
  if (over) {
    ExecutionError(21);
    return;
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
