// STRUCTUR: diagonal, size, transposes and catenations.
#include "values/structur.h"

#include <cstring>

#include "control/qverrors.h"

namespace values {

void Diagonal(const Matrix& M, Matrix& R) {
  R = EmptyMatrix;
  if (M.rows >= 2 && M.cols >= 2) {
    const unsigned p = M.rows < M.cols ? M.rows : M.cols;
    NewMatrix(R, 1, p);
    if (control::ErrorFlag) return;
    for (unsigned k = 1; k <= p; ++k) CopyElement(R, 1, k, M, k, k);
    return;
  }
  // A row, a column, a scalar or an empty matrix; a column is read as the
  // row with the same storage.
  Matrix row = M;
  if (M.cols == 1) {
    row.cols = M.rows;
    row.rows = 1;
  }
  const unsigned n = row.cols;
  NewMatrix(R, n, n);
  if (control::ErrorFlag) return;
  for (int k = 0; k < Count(R); ++k) R.elems[k] = Complex{0.0, 0.0};
  for (unsigned k = 1; k <= n; ++k) {
    CopyElement(R, k, k, row, 1, k);
    if (control::ErrorFlag) return;
  }
}

void SizeRow(const Matrix& M, Matrix& R) {
  R = EmptyMatrix;
  NewMatrix(R, 1, 2);
  if (control::ErrorFlag) return;
  R.elems[0].re = M.rows;
  R.elems[1].re = M.cols;
}

void SizePair(const Matrix& M, Matrix& R1, Matrix& R2) {
  R1 = EmptyMatrix;
  R2 = EmptyMatrix;
  MakeScalar(R1, M.rows);
  MakeScalar(R2, M.cols);
}

void Transpose(const Matrix& M, bool conjugate, Matrix& R) {
  R = EmptyMatrix;
  NewMatrix(R, M.cols, M.rows);
  if (control::ErrorFlag || IsEmpty(M)) return;
  for (unsigned i = 1; i <= M.rows; ++i) {
    for (unsigned j = 1; j <= M.cols; ++j) {
      const Complex& z = Elem(M, i, j);
      Complex& t = Elem(R, j, i);
      t.re = z.re;
      t.im = conjugate ? -z.im : z.im;
    }
  }
}

bool CatenationFits(bool vertical, const Matrix& A, const Matrix& B) {
  if (vertical) {
    if (A.cols == B.cols) return true;
    control::ExecutionError(67);
    return false;
  }
  if (A.rows == B.rows) return true;
  control::ExecutionError(68);
  return false;
}

// The operands fit and R has the combined shape, so every position is
// inside both matrices: whole rows are copied as blocks.
void CatenateHorizontal(const Matrix& A, const Matrix& B, Matrix& R) {
  R = EmptyMatrix;
  if (!CatenationFits(false, A, B)) return;
  NewMatrix(R, A.rows, A.cols + B.cols);
  if (control::ErrorFlag || IsEmpty(R)) return;
  Complex* out = R.elems;
  for (unsigned i = 0; i < A.rows; ++i) {
    if (A.cols > 0) std::memcpy(out, A.elems + i * A.cols, A.cols * sizeof(Complex));
    out += A.cols;
    if (B.cols > 0) std::memcpy(out, B.elems + i * B.cols, B.cols * sizeof(Complex));
    out += B.cols;
  }
}

void CatenateVertical(const Matrix& A, const Matrix& B, Matrix& R) {
  R = EmptyMatrix;
  if (!CatenationFits(true, A, B)) return;
  NewMatrix(R, A.rows + B.rows, A.cols);
  if (control::ErrorFlag || IsEmpty(R)) return;
  // Row-major storage: A's block followed by B's block.
  if (!IsEmpty(A)) std::memcpy(R.elems, A.elems, Count(A) * sizeof(Complex));
  if (!IsEmpty(B)) std::memcpy(R.elems + Count(A), B.elems, Count(B) * sizeof(Complex));
}

}  // namespace values
