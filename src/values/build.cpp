// BUILD: identity, constant, random matrices and the two ranges.
#include "values/build.h"

#include "control/qverrors.h"
#include "numeric/mathlibr.h"

namespace values {

namespace {

// Reads the two sizes of ONES, ZEROS and RAND; both conversions are made
// before either result is tested.
bool SizePairOf(const Matrix& M, const Matrix& N, unsigned& m, unsigned& n) {
  bool okM = false, okN = false;
  ScalarToCardinal(M, m, okM);
  ScalarToCardinal(N, n, okN);
  return okM && okN;
}

// The real part of the first element in storage order. An empty operand
// has none; `present` tells the caller.
long double FirstReal(const Matrix& M, bool& present) {
  present = !IsEmpty(M) && M.elems != nullptr;
  return present ? static_cast<long double>(M.elems[0].re) : 0.0L;
}

// The empty range value: a row without columns.
void EmptyRow(Matrix& R) { NewMatrix(R, 1, 0); }

}  // namespace

void BuildIdentity(const Matrix& N, Matrix& R) {
  R = EmptyMatrix;
  unsigned n = 0;
  bool ok = false;
  ScalarToCardinal(N, n, ok);
  if (!ok) {
    control::ExecutionError(61);
    return;
  }
  NewMatrix(R, n, n);
  if (control::ErrorFlag) return;
  for (unsigned i = 1; i <= n; ++i)
    for (unsigned j = 1; j <= n; ++j) Elem(R, i, j).re = (i == j) ? 1.0 : 0.0;
}

void BuildFilled(const Matrix& M, const Matrix& N, double value, Matrix& R) {
  R = EmptyMatrix;
  unsigned m = 0, n = 0;
  if (!SizePairOf(M, N, m, n)) {
    control::ExecutionError(62);
    return;
  }
  NewMatrix(R, m, n);
  if (control::ErrorFlag) return;
  for (int k = 0; k < Count(R); ++k) R.elems[k].re = value;
}

void BuildRandom(const Matrix& M, const Matrix& N, Matrix& R) {
  R = EmptyMatrix;
  unsigned m = 0, n = 0;
  if (!SizePairOf(M, N, m, n)) {
    control::ExecutionError(63);
    return;
  }
  NewMatrix(R, m, n);
  if (control::ErrorFlag) return;
  for (int k = 0; k < Count(R); ++k) R.elems[k].re = numeric::NextRandom();
}

void BuildRange(const Matrix& A, const Matrix& B, Matrix& R) {
  R = EmptyMatrix;
  bool hasA = false, hasB = false;
  const long double a = FirstReal(A, hasA);
  const long double b = FirstReal(B, hasB);
  if (!hasA || !hasB) {
    EmptyRow(R);
    return;
  }
  const long double d = b - a;
  if (d > MaxRangeSpan) {
    control::ExecutionError(64);
    return;
  }
  if (b < a) {
    EmptyRow(R);
    return;
  }
  // d lies in 0..4095 here, so the truncating conversion is exact.
  const unsigned n = static_cast<unsigned>(d) + 1;
  NewMatrix(R, 1, n);
  if (control::ErrorFlag) return;
  for (unsigned k = 1; k <= n; ++k) R.elems[k - 1].re = static_cast<double>((a + k) - 1);
}

void BuildSteppedRange(const Matrix& A, const Matrix& S, const Matrix& B, Matrix& R) {
  R = EmptyMatrix;
  bool hasA = false, hasS = false, hasB = false;
  const long double a = FirstReal(A, hasA);
  const long double s = FirstReal(S, hasS);
  const long double b = FirstReal(B, hasB);
  if (!hasA || !hasS || !hasB) {
    EmptyRow(R);
    return;
  }
  const long double d = b - a;
  const long double absD = d < 0 ? -d : d;
  const long double span = MaxRangeSpan * s;
  if (absD > (span < 0 ? -span : span)) {
    control::ExecutionError(65);
    return;
  }
  // (b - a) s <= 0 gives the empty row: a step pointing away from b, a zero
  // step with b = a, and b = a with any step.
  const bool sameDirection = (d > 0 && s > 0) || (d < 0 && s < 0);
  if (!sameDirection) {
    EmptyRow(R);
    return;
  }
  const long double absS = s < 0 ? -s : s;
  // absD <= 4095 |s|, so the quotient is at most 4095.
  const unsigned n = static_cast<unsigned>(absD / absS) + 1;
  NewMatrix(R, 1, n);
  if (control::ErrorFlag) return;
  for (unsigned k = 1; k <= n; ++k) R.elems[k - 1].re = static_cast<double>(a + (k - 1) * s);
}

}  // namespace values
