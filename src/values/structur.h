// STRUCTUR: matrices made from other matrices: the diagonal (DIAG), the size
// (SIZE with one or two outputs), the two transposes (' and .') and the two
// catenations [A, B] and [A; B] of matrix literals.
//
// Inputs are owned by the caller and only read. Every output is set to
// EmptyMatrix first and receives a new matrix that the caller owns; storage
// comes only from NewMatrix and MakeScalar, so nothing is allocated while an
// error is pending. An output may hold a matrix after an error (see
// Diagonal); the caller releases every output whatever the outcome.
#pragma once
#include "values/matrices.h"

namespace values {

// The diagonal of a matrix with at least two rows and two columns, as a
// row; otherwise M read as a row (a column is read as one) becomes the
// square diagonal matrix with M's elements, both parts, on its diagonal.
// A 0-by-n M with n >= 2 has no elements to place: ExecutionError 1, and R
// is left holding the n-by-n zero matrix.
void Diagonal(const Matrix& M, Matrix& R);
// R := the row [rows cols] of M.
void SizeRow(const Matrix& M, Matrix& R);
// R1 := rows of M, R2 := cols of M, as scalars.
void SizePair(const Matrix& M, Matrix& R1, Matrix& R2);
// R := the transpose of M (dimensions exchanged also when M is empty); the
// imaginary parts are negated when conjugate is true (operator ').
void Transpose(const Matrix& M, bool conjugate, Matrix& R);

// vertical: TRUE iff A and B have as many columns, else ExecutionError 67.
// horizontal: TRUE iff they have as many rows, else ExecutionError 68.
// Empty operands get no exception: [] has 0 rows and 0 columns.
bool CatenationFits(bool vertical, const Matrix& A, const Matrix& B);
// R := [A, B]: A's columns, then B's.
void CatenateHorizontal(const Matrix& A, const Matrix& B, Matrix& R);
// R := [A; B]: A's rows, then B's.
void CatenateVertical(const Matrix& A, const Matrix& B, Matrix& R);

}  // namespace values
