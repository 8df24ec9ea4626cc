// MATRIXMU: matrix products and the operations built from them.
//
// The matrix product with its scalar cases, division by a scalar, the
// integer matrix power, the elementwise power, the commutator, the matrix
// exponential, the row-sum norm and the identity. Operands are passed by
// value and only read (an output may be the same variable as an operand);
// every output is a new Matrix owned by the caller. Each operation first
// sets its outputs to EmptyMatrix; after an error (an ExecutionError, only
// reported while ErrorFlag is clear) it releases everything it allocated,
// its output included, so the output is EmptyMatrix. No size limit applies
// beyond the 4095 elements of a matrix, except that a negative power goes
// through the inverse and inherits its 10-by-10 limit. Keeps no state.
#pragma once
#include "values/matrices.h"

namespace numeric {

using values::Matrix;

// C := A*B (operator *). A scalar operand multiplies every element of the
// other (always as the left factor); otherwise A.cols = B.rows is required,
// else ExecutionError 71 "Incompatible sizes for multiplication".
void MatMul(Matrix& C, Matrix A, Matrix B);
// C := s*M elementwise through CMul (21 "Overflow in multiplication").
// REQUIRES: s is 1-by-1.
void ScalarTimesMatrix(Matrix& C, Matrix s, Matrix M);
// C := A*B, each element summed over k in ascending order. An element whose
// modulus sum ends above Huge is ExecutionError 21 "Overflow in
// multiplication". A.cols = 0 gives a zero matrix. REQUIRES: A.cols = B.rows.
void MatProduct(Matrix& C, Matrix A, Matrix B);
// C := B / a for a scalar A (the left division); C := A / b for a scalar B
// (operator /). A non-scalar divisor is ExecutionError 77 "Division by
// scalar only!"; per element the errors of CDiv (22, 23).
void ScalarLeftDivide(Matrix& C, Matrix A, Matrix B);
void ScalarRightDivide(Matrix& C, Matrix A, Matrix B);
// C := A^P (operator ^). A scalar base is the elementwise power. Otherwise
// P must be an integer scalar (74 "Exponent must be an integer") and A
// square (75 "Square matrix required to take power"); a negative power
// inverts A first, with the errors of Inverse. A^0 is the identity.
void MatPower(Matrix& C, Matrix A, Matrix P);
// C := A .^ B through CPower, B scalar or of A's size (11 "Matrices should
// be same size"); the result has A's size.
void ElemPower(Matrix& C, Matrix A, Matrix B);
// C := A*B - B*A; A and B square of one order, else 76 "Incompatible sizes
// for commutator"; 21 when an element ends above Huge.
void Commutator(Matrix& C, Matrix A, Matrix B);
// C := e^A (EXPM) to the working precision, by scaling and squaring: the
// Taylor series of A / 2^s, whose norm is at most 1, summed until a term
// no longer changes the sum, then squared s times, all in the working format
// and rounded once. A scalar agrees with EXP to a few units of the last
// place, a diagonal matrix with EXP of its elements. 72 "Square matrix
// required for matrix exponential"; 73 "To big for matrix exponential" when
// RowSumNorm(A) exceeds e^5; 21 "Overflow in multiplication" for a result
// above Huge; 7 "Out of memory" when the heap cannot hold the working
// matrices (four of n*n working values).
void MatExp(Matrix& C, Matrix A);
// The largest row sum of moduli (0 for an empty matrix).
double RowSumNorm(Matrix A);
// C := the n-by-n identity.
void IdentityMatrix(Matrix& C, unsigned n);

}  // namespace numeric
