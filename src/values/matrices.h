// MATRICES: the matrix value of the language and its storage.
//
// Every value is a Matrix of Complex numbers, elements stored row by row in
// one block of the far heap (platform/heap.h). A Matrix record owns its
// block: records are moved by plain copying, after which exactly one holder
// owns the block and only the owner calls DisposeMatrix; CopyMatrix is the
// only way to get an independent second block. Every operation that creates
// a matrix first sets its output to EmptyMatrix, so the output never holds
// stale contents, even on failure. Nothing is allocated while ErrorFlag is
// set, so callers may chain creations and test the flag once.
#pragma once
#include <cstdint>

namespace values {

struct Complex {
  double re;
  double im;
};

struct Matrix {
  std::uint16_t rows;
  std::uint16_t cols;
  Complex* elems;  // null when the matrix is empty
};

// rows * cols never exceeds this: one block is at most 65,520 bytes, so
// every linear index fits 1..4095.
constexpr int MaxElements = 4095;
// Order of the dense algorithms' work array.
constexpr int WorkOrder = 10;

constexpr Matrix EmptyMatrix{0, 0, nullptr};

// The fixed 10-by-10 working copy of the dense routines, indexed
// a[1..10][1..10] as the algorithms are written (row and column 0 unused).
struct WorkArray {
  Complex a[WorkOrder + 1][WorkOrder + 1];
};

inline bool IsEmpty(const Matrix& M) { return M.rows == 0 || M.cols == 0; }
inline int Count(const Matrix& M) { return int(M.rows) * int(M.cols); }
// Element (i, j), 1-based. REQUIRES: 1 <= i <= rows, 1 <= j <= cols.
inline Complex& Elem(const Matrix& M, int i, int j) { return M.elems[(i - 1) * M.cols + (j - 1)]; }

// M := a new rows-by-cols matrix, imaginary parts 0, real parts unset.
// ExecutionError 6 beyond 4095 elements, 7 when the heap cannot supply the
// block with 16 bytes to spare. A zero dimension gives an empty matrix that
// keeps the other dimension.
void NewMatrix(Matrix& M, unsigned rows, unsigned cols);
// Releases the block; M := EmptyMatrix. Bomb 57 for an empty matrix with
// storage, Bomb 56 for a non-empty one without.
void DisposeMatrix(Matrix& M);
void CopyMatrix(Matrix& D, const Matrix& S);

bool IsScalar(const Matrix& M);
// TRUE iff the sizes agree; otherwise ExecutionError 11 and FALSE.
bool SameSize(const Matrix& A, const Matrix& B);
void MakeScalar(Matrix& M, double x);

// ok iff M is 1-by-1, im exactly 0 and 0 <= re <= 4095; n = trunc(re + 0.5).
// Never reports an error.
void ScalarToCardinal(const Matrix& M, unsigned& n, bool& ok);
// ok iff M is 1-by-1 and its element is an integer within Negligible with
// |re| <= 32767; n the nearest integer (0 when |re| > 32767).
void ScalarToInteger(const Matrix& M, int& n, bool& ok);

// TRUE, after ExecutionError 1, unless 1 <= i <= rows and 1 <= j <= cols.
bool SubscriptOutOfRange(const Matrix& M, unsigned i, unsigned j);
// Element (i, j) read as a subscript: trunc(re + 0.5); 0 after an error
// (ExecutionError 1, 2 complex, 3 above 4095, 4 below 0.5).
unsigned SubscriptValue(const Matrix& M, unsigned i, unsigned j);
// D(di, dj) := S(si, sj); nothing if either position is out of range (D is
// tested first).
void CopyElement(const Matrix& D, unsigned di, unsigned dj, const Matrix& S, unsigned si, unsigned sj);

// cols := rows * cols, rows := 1; the block is untouched.
void MakeRow(Matrix& M);
// D := the columns of S one below the other (the language's S(:)).
void StackColumns(Matrix& D, const Matrix& S);
// TRUE iff no element is exactly 0 + 0i (TRUE for an empty matrix).
bool NoZeroElement(const Matrix& M);
// TRUE iff every |re| <= Negligible (TRUE for an empty matrix).
bool RealPartsNegligible(const Matrix& M);

// Copies M into the leading m-by-n block of A. ExecutionError 12 beyond
// 10 rows or columns (tested first), 13 for an empty matrix; A untouched
// after an error.
void ToWorkArray(const Matrix& M, WorkArray& A, unsigned& m, unsigned& n);
// M := NewMatrix(m, n) filled from the leading m-by-n block of A.
void FromWorkArray(Matrix& M, unsigned m, unsigned n, const WorkArray& A);

}  // namespace values
