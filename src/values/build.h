// BUILD: matrices made from numbers: the identity (EYE), the constant
// matrices (ONES, ZEROS), the random matrix (RAND) and the two ranges a:b
// and a:s:b.
//
// Inputs are matrices owned by the caller and only read. Each output is set
// to EmptyMatrix first and then receives a new matrix that the caller owns;
// element storage comes only from NewMatrix, so nothing is allocated while
// an error is pending and a failure leaves EmptyMatrix behind.
//
// A size argument must be 1-by-1, real (im exactly 0) and within 0..4095;
// it is rounded to trunc(re + 0.5). A range bound or step is the real part
// of the operand's first element in storage order; neither its shape nor its
// imaginary part is tested. An empty bound or step has no first element:
// the range is then the empty 1-by-0 row, with no error, the same value as
// a range that runs the wrong way.
#pragma once
#include "values/matrices.h"

namespace values {

// Largest element count of a range before the count test refuses it.
constexpr int MaxRangeSpan = MaxElements;

// R := the n-by-n identity, n from N. ExecutionError 61 for a bad size.
void BuildIdentity(const Matrix& N, Matrix& R);
// R := the m-by-n matrix with every element value + 0i. ExecutionError 62
// for a bad size (both sizes are converted before either is tested).
void BuildFilled(const Matrix& M, const Matrix& N, double value, Matrix& R);
// As BuildFilled with values from the random-number generator, drawn in
// storage order; ExecutionError 63 for a bad size.
void BuildRandom(const Matrix& M, const Matrix& N, Matrix& R);

// a:b. ExecutionError 64 when b - a > 4095; 1-by-0 when b < a; else the row
// a, a + 1, ... with trunc(b - a) + 1 elements.
void BuildRange(const Matrix& A, const Matrix& B, Matrix& R);
// a:s:b. ExecutionError 65 when |b - a| > |4095 s| (a zero step with b != a
// included); 1-by-0 when (b - a) s <= 0; else trunc(|b - a| / |s|) + 1
// elements a + (k - 1) s, with no tolerance on the count.
void BuildSteppedRange(const Matrix& A, const Matrix& S, const Matrix& B, Matrix& R);

}  // namespace values
