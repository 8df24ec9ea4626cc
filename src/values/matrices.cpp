// MATRICES: creation, release, copying, tests, conversions and reshaping of
// matrix values.
#include "values/matrices.h"

#include <cstring>

#include "control/errors.h"
#include "control/qverrors.h"
#include "platform/heap.h"

namespace values {

using control::ErrorFlag;
using control::ExecutionError;

namespace {
constexpr std::size_t ElementBytes = sizeof(Complex);  // 16
constexpr std::size_t HeapSpare = 16;  // the heap must have this much beyond a block
}  // namespace

void NewMatrix(Matrix& M, unsigned rows, unsigned cols) {
  M = EmptyMatrix;
  if (ErrorFlag) return;
  // Handled before the limit test below, which divides by rows. No block is allocated, so elems
  // stays null.
  if (rows == 0 || cols == 0) {
    M.rows = static_cast<std::uint16_t>(rows);
    M.cols = static_cast<std::uint16_t>(cols);
    return;
  }
  // Dividing avoids a product that could wrap: with 2 rows the limit is 4095 / 2 = 2047 columns,
  // and 4096 rows give 0, refusing any column. What passes also fits the 16-bit dimensions.
  if (cols > MaxElements / rows) {
    ExecutionError(6);
    return;
  }
  std::size_t size = std::size_t(rows) * cols * ElementBytes;
  // The largest matrix, 4095 elements, takes 65,520 bytes and so needs a free block of 65,536.
  if (platform::LargestFreeBlock() < size + HeapSpare) {
    ExecutionError(7);
    return;
  }
  auto* block = static_cast<Complex*>(platform::HeapAlloc(size));
  if (block == nullptr) {
    ExecutionError(7);
    return;
  }
  M.rows = static_cast<std::uint16_t>(rows);
  M.cols = static_cast<std::uint16_t>(cols);
  M.elems = block;
  // Only the imaginary parts are cleared; whoever asked for the matrix must write every real part
  // before it is read.
  for (unsigned k = 0; k < rows * cols; ++k) block[k].im = 0.0;
}

void DisposeMatrix(Matrix& M) {
  bool empty = IsEmpty(M);
  if (empty && M.elems != nullptr) control::Bomb(57);
  if (!empty && M.elems == nullptr) control::Bomb(56);
  // The size is worked out again from the dimensions, so code that reshapes a matrix in place must
  // keep rows * cols as it was at allocation.
  if (!empty && M.elems != nullptr)
    platform::HeapFree(M.elems, std::size_t(M.rows) * M.cols * ElementBytes);
  M = EmptyMatrix;
}

// D must be a different record from S, and any block D owned must be released beforehand:
// NewMatrix overwrites D without freeing it.
void CopyMatrix(Matrix& D, const Matrix& S) {
  NewMatrix(D, S.rows, S.cols);
  if (ErrorFlag || D.elems == nullptr) return;
  std::memcpy(D.elems, S.elems, std::size_t(Count(S)) * ElementBytes);
}

bool IsScalar(const Matrix& M) { return M.rows == 1 && M.cols == 1; }

bool SameSize(const Matrix& A, const Matrix& B) {
  if (A.rows == B.rows && A.cols == B.cols) return true;
  ExecutionError(11);
  return false;
}

void MakeScalar(Matrix& M, double x) {
  NewMatrix(M, 1, 1);
  if (M.elems != nullptr) M.elems[0].re = x;
}

void ScalarToCardinal(const Matrix& M, unsigned& n, bool& ok) {
  n = 0;
  ok = false;
  if (!IsScalar(M)) return;
  const Complex& z = M.elems[0];
  // The negated comparison also turns away a NaN, which would pass a plain re < 0 test.
  if (z.im != 0.0 || !(z.re >= 0.0) || z.re > MaxElements) return;
  n = static_cast<unsigned>(z.re + 0.5);
  ok = true;
}

void ScalarToInteger(const Matrix& M, int& n, bool& ok) {
  n = 0;
  ok = false;
  if (!IsScalar(M)) return;
  const Complex& z = M.elems[0];
  long double a = z.re < 0 ? -static_cast<long double>(z.re) : z.re;
  // Bounds the value before the conversion to long; a NaN fails here too, leaving n at 0.
  if (!(a <= 32767.0L)) return;
  long k = static_cast<long>(a + 0.5L);
  // Rounding the magnitude and restoring the sign treats both signs alike: -2.5 gives k = 3 and n
  // = -3, then d = 0.5 decides ok. n keeps the rounded value even when ok is false.
  n = z.re < 0 ? -static_cast<int>(k) : static_cast<int>(k);
  long double d = static_cast<long double>(z.re) - n;
  if (d < 0) d = -d;
  long double im = z.im < 0 ? -static_cast<long double>(z.im) : z.im;
  ok = d < control::Negligible && im < control::Negligible;
}

bool SubscriptOutOfRange(const Matrix& M, unsigned i, unsigned j) {
  if (i >= 1 && i <= M.rows && j >= 1 && j <= M.cols) return false;
  ExecutionError(1);
  return true;
}

unsigned SubscriptValue(const Matrix& M, unsigned i, unsigned j) {
  if (SubscriptOutOfRange(M, i, j)) return 0;
  const Complex& x = Elem(M, int(i), int(j));
  if (x.im != 0.0) { ExecutionError(2); return 0; }
  if (x.re > MaxElements) { ExecutionError(3); return 0; }
  // Since 0.5 already rounds to 1, a valid subscript is at least 1 and a result of 0 can only mean
  // an error.
  if (!(x.re >= 0.5)) { ExecutionError(4); return 0; }
  return static_cast<unsigned>(x.re + 0.5);
}

void CopyElement(const Matrix& D, unsigned di, unsigned dj, const Matrix& S, unsigned si, unsigned sj) {
  if (SubscriptOutOfRange(D, di, dj)) return;
  if (SubscriptOutOfRange(S, si, sj)) return;
  // The const on D covers the record, not the elements it points to, so this store is allowed.
  Elem(D, int(di), int(dj)) = Elem(S, int(si), int(sj));
}

void MakeRow(Matrix& M) {
  // Must come before rows is changed, because Count reads it: 2-by-3 becomes 1-by-6, not 1-by-3.
  M.cols = static_cast<std::uint16_t>(Count(M));
  M.rows = 1;
}

void StackColumns(Matrix& D, const Matrix& S) {
  NewMatrix(D, unsigned(S.rows) * S.cols, 1);
  if (ErrorFlag || D.elems == nullptr) return;
  // Reads S by rows but writes by columns: in a 2-by-3 S, element (1, 2) lands at index 0 + 1 * 2
  // = 2, after both elements of column 1.
  for (int i = 1; i <= S.rows; ++i)
    for (int j = 1; j <= S.cols; ++j)
      D.elems[(i - 1) + (j - 1) * S.rows] = Elem(S, i, j);
}

bool NoZeroElement(const Matrix& M) {
  for (int k = 0; k < Count(M); ++k)
    if (M.elems[k].re == 0.0 && M.elems[k].im == 0.0) return false;
  return true;
}

bool RealPartsNegligible(const Matrix& M) {
  for (int k = 0; k < Count(M); ++k) {
    double r = M.elems[k].re;
    if (r > control::Negligible || r < -control::Negligible) return false;
  }
  return true;
}

void ToWorkArray(const Matrix& M, WorkArray& A, unsigned& m, unsigned& n) {
  // Both tests come before the first assignment, so m and n also keep their old values after an
  // error.
  if (M.rows > WorkOrder || M.cols > WorkOrder) { ExecutionError(12); return; }
  if (IsEmpty(M)) { ExecutionError(13); return; }
  m = M.rows;
  n = M.cols;
  for (unsigned i = 1; i <= m; ++i)
    for (unsigned j = 1; j <= n; ++j) A.a[i][j] = Elem(M, int(i), int(j));
}

// NewMatrix limits only the product m * n; the caller must keep each of them within WorkOrder, the
// extent of A.
void FromWorkArray(Matrix& M, unsigned m, unsigned n, const WorkArray& A) {
  NewMatrix(M, m, n);
  if (ErrorFlag || M.elems == nullptr) return;
  for (unsigned i = 1; i <= m; ++i)
    for (unsigned j = 1; j <= n; ++j) Elem(M, int(i), int(j)) = A.a[i][j];
}

}  // namespace values
