// MATOPS: the operations behind the operators and built-in functions, one
// entry point per call kind. The interpreter calls the entry of an
// instruction's kind with the instruction's code (the operation's number
// within its kind, as the built-in table gives it) and the values taken from
// its stack.
//
// The elementwise operations (kinds 0 and 1) are carried out here, element
// by element in storage order, with the scalar functions of the numerical
// library; every other operation is handed to the module that implements it
// (matrix construction, products and reductions, the factorisations, the
// display). Ownership: the inputs of kinds 2..13 are read only and stay with
// the caller; every output is a new matrix owned by the caller, EmptyMatrix
// when the operation failed before making it, and to be released by the
// caller whatever the outcome. Kinds 0 and 1 write their result over their
// first input; after an error the elements before the failing one keep
// their new values.
//
// Comparisons: == and ~= compare both parts exactly; < <= > >= compare real
// parts only; & | ~ look at real parts only; every logical or relational
// result is 1 + 0i or 0 + 0i.
//
// A code that no entry of its kind has is an internal failure, Bomb 24.
#pragma once
#include "values/matrices.h"

namespace exec {

using values::Matrix;

// Kind 0 (UNOP): every element of M is replaced by op(element).
void ApplyUnary(int code, Matrix& M);
// Kind 1 (BINOP): SameSize(A, B) first (ExecutionError 11 and nothing
// computed); a scalar is not expanded. Then A[k] := op(A[k], B[k]).
void ApplyBinary(int code, Matrix& A, const Matrix& B);
// Kind 2 (FN0TO1): R := the constant as a 1-by-1 matrix.
void BuiltinConstant(int code, Matrix& R);

void Fn1To1(int code, const Matrix& A, Matrix& R);                          // kind 3
void Fn1To2(int code, const Matrix& A, Matrix& R1, Matrix& R2);             // kind 4
void Fn1To3(int code, const Matrix& A, Matrix& R1, Matrix& R2, Matrix& R3);  // kind 5
void Fn2To1(int code, const Matrix& A, const Matrix& B, Matrix& R);         // kind 6
void Fn3To1(int code, const Matrix& A, const Matrix& B, const Matrix& C, Matrix& R);  // kind 9
void Fn0To0(int code);                                                      // kind 10

// Kinds with no built-in assigned: they accept every code and do nothing
// beyond setting their outputs to EmptyMatrix.
void Fn2To2(int code, const Matrix& A, const Matrix& B, Matrix& R1, Matrix& R2);               // kind 7
void Fn2To3(int code, const Matrix& A, const Matrix& B, Matrix& R1, Matrix& R2, Matrix& R3);  // kind 8
void Fn1To0(int code, const Matrix& A);                                     // kind 11
void Fn2To0(int code, const Matrix& A, const Matrix& B);                    // kind 12
void Fn3To0(int code, const Matrix& A, const Matrix& B, const Matrix& C);   // kind 13

}  // namespace exec
