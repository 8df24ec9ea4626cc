// MATRIXMU: matrix products and the operations built from them (see
// matrixmu.h).
#include "numeric/matrixmu.h"

#include <cfloat>
#include <cstddef>

#include "control/globals.h"
#include "control/qverrors.h"
#include "numeric/ludecomp.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "numeric/workarith.h"
#include "platform/heap.h"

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
constexpr WReal ExpScaledNorm = 1;  // EXPM sums its series for a norm at most this
constexpr WReal WorkEpsilon = 0x1p-64L;  // half the step of the working mantissa at 1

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

namespace {

// An n-by-n complex matrix in the working format for EXPM, stored row by
// row. Its block comes from the far heap like a matrix's, so that the
// budget bounds it too: when the heap cannot supply it with 16 bytes to
// spare, ExecutionError 7, "Out of memory", and `a` is null.
class WorkSquare {
 public:
  explicit WorkSquare(unsigned order) : n(order), bytes(std::size_t(order) * order * sizeof(WComplex)) {
    if (ErrorFlag || bytes == 0) return;
    if (platform::LargestFreeBlock() < bytes + 16) {
      ExecutionError(7);
      return;
    }
    a = static_cast<WComplex*>(platform::HeapAlloc(bytes));
    if (a == nullptr) ExecutionError(7);
  }
  ~WorkSquare() {
    if (a != nullptr) platform::HeapFree(a, bytes);
  }
  WorkSquare(const WorkSquare&) = delete;
  WorkSquare& operator=(const WorkSquare&) = delete;
  WComplex& operator()(unsigned i, unsigned j) { return a[i * n + j]; }
  const WComplex& operator()(unsigned i, unsigned j) const { return a[i * n + j]; }

  const unsigned n;
  WComplex* a = nullptr;

 private:
  const std::size_t bytes;
};

// P := X * Y, each element summed in the working format. The operands'
// norms stay below e^(e^5) (Taylor terms of a matrix of norm at most 1 and
// powers of their sum), so nothing here can leave the band.
void WorkProduct(WorkSquare& P, const WorkSquare& X, const WorkSquare& Y) {
  const unsigned n = P.n;
  for (unsigned i = 0; i < n; i++) {
    for (unsigned j = 0; j < n; j++) P(i, j) = WComplex{0, 0};
    for (unsigned k = 0; k < n; k++) {
      const WComplex x = X(i, k);
      for (unsigned j = 0; j < n; j++) WMulAdd(P(i, j), x, Y(k, j));
    }
  }
}

// The largest row sum of CAbs1.
WReal WorkNorm(const WorkSquare& X) {
  WReal best = 0;
  for (unsigned i = 0; i < X.n; i++) {
    WReal s = 0;
    for (unsigned j = 0; j < X.n; j++) s += WAbs1(X(i, j));
    if (s > best) best = s;
  }
  return best;
}

}  // namespace

// e^A by scaling and squaring: B := A / 2^s with the smallest s that brings
// the norm to at most 1; e^B := I + B + B^2/2! + ... summed until a term
// falls below the rounding of the working format at the sum's norm; e^A :=
// (e^B)^(2^s) by s squarings. Everything is formed in the working format
// and rounded once into C: the squarings multiply the relative error of e^B
// by 2^s (up to 256), which the 11 extra bits of the working mantissa absorb,
// so that a scalar comes within 3 units of the last place of e^x. A norm up
// to e^5 keeps every value below e^(e^5), about 1E64.
void MatExp(Matrix& C, Matrix A) {
  C = EmptyMatrix;
  if (A.rows != A.cols) {
    ExecutionError(72);
    return;
  }
  const double nu = RowSumNorm(A);
  if (RealLog(nu) > ExpNormLimit) ExecutionError(73);
  if (ErrorFlag) return;
  const unsigned n = A.rows;
  if (n == 0) {
    IdentityMatrix(C, 0);
    return;
  }
  WReal scale = 1;
  int squarings = 0;
  while (nu * scale > ExpScaledNorm) {
    scale *= 0.5L;
    squarings++;
  }
  WorkSquare B(n), S(n), T(n), P(n);
  if (ErrorFlag) return;
  for (unsigned i = 0; i < n; i++)
    for (unsigned j = 0; j < n; j++) {
      const Complex& z = A.elems[i * n + j];
      B(i, j) = WComplex{z.re * scale, z.im * scale};
      S(i, j) = T(i, j) = i == j ? WComplex{1, 0} : WComplex{0, 0};
    }
  // The series: T holds B^k / k!, S the sum so far.
  for (WReal k = 1;; k = k + 1) {
    WorkProduct(P, B, T);
    for (unsigned idx = 0; idx < n * n; idx++) {
      T.a[idx] = WComplex{P.a[idx].re / k, P.a[idx].im / k};
      S.a[idx] = WComplex{S.a[idx].re + T.a[idx].re, S.a[idx].im + T.a[idx].im};
    }
    if (WorkNorm(T) <= WorkEpsilon * WorkNorm(S)) break;
  }
  for (int q = 0; q < squarings; q++) {
    WorkProduct(P, S, S);
    for (unsigned idx = 0; idx < n * n; idx++) S.a[idx] = P.a[idx];
  }
  NewMatrix(C, n, n);
  if (ErrorFlag) return;
  for (unsigned idx = 0; idx < n * n; idx++) {
    WComplex z = S.a[idx];
    if (WRangeCheck(z)) {
      ExecutionError(21);
      DisposeMatrix(C);
      return;
    }
    C.elems[idx] = ToStored(z);
  }
}

}  // namespace numeric
