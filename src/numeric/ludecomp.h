// LUDECOMP: LU decomposition, inverse and determinant of a square matrix of
// order at most 10.
//
// One factorisation P*A = L*U by Crout's method with the pivots in L (U has
// a unit diagonal), partial pivoting on implicitly scaled rows (each row
// weighted by 1/sqrt of its sum of moduli, the weight staying with the row
// position), and the determinant accumulated as the product of the pivots
// with the sign of the permutation through CMul. DET, INV and LU all run
// it; the negative matrix power obtains its inverse here. Work happens in
// fixed 10-by-10 arrays; operands are passed by value and only read.
//
// Errors (ExecutionError): 83 "Square matrix required for this operation";
// 12 "Matrix too big for this operation" beyond 10 rows or columns; 13
// "Non-empty matrix required here"; 81 "Vanishing determinant" for a row
// whose sum of moduli is at most Tiny and 82 for a scaled pivot below Tiny
// (INV and LU only: DET gives 0 for either without error); 21 "Overflow in
// multiplication" when the running determinant exceeds Huge (in every mode)
// or a sum of the elimination or substitution leaves the range of a double;
// 22 "Division by zero" when a pivot that passed the scaled test is below
// Tiny itself; 23 "Overflow in division" when a division by a pivot
// overflows. After any error every output is EmptyMatrix.
#pragma once
#include "values/matrices.h"

namespace numeric {

enum LUMode { LUModeFactors, LUModeDeterminant, LUModeInverse };

// The common driver. LUModeFactors: X1 := L with its rows put back in the
// input order, X2 := the unit upper factor, so that A = X1*X2.
// LUModeDeterminant: det := det A, X1 and X2 stay empty. LUModeInverse:
// X1 := A^-1, X2 stays empty. det is written only in LUModeDeterminant.
void LUOperation(LUMode mode, values::Matrix& X1, values::Matrix& X2, values::Complex& det, values::Matrix A);

// D := the 1-by-1 determinant (DET).
void Determinant(values::Matrix& D, values::Matrix A);
// X := A^-1 (INV).
void Inverse(values::Matrix& X, values::Matrix A);
// [L, U] = LU(A): A = L*U, L the row-permuted lower factor.
void LUDecompose(values::Matrix& L, values::Matrix& U, values::Matrix A);
// U = LU(A): the unit upper factor alone.
void LUUpper(values::Matrix& U, values::Matrix A);

}  // namespace numeric
