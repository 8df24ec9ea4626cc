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
#include <cfloat>
#include <cmath>

#include "control/globals.h"
#include "control/qverrors.h"
#include "numeric/mathlibc.h"
#include "platform/heap.h"
#include "values/matrices.h"

namespace exec {

using values::Complex;
using values::Matrix;

// ---- Scalar blocks ---------------------------------------------------------
//
// Most values a running statement makes are 1-by-1. Their blocks are taken
// from and returned to the heap directly, with exactly the outcome of
// NewMatrix(1, 1) and DisposeMatrix for that size: nothing while an error
// is pending, and the general routine (which reports "Out of memory")
// unless the heap has the block with 16 bytes to spare.
constexpr std::size_t ScalarBytes = sizeof(Complex);

inline bool IsScalarBlock(const Matrix& M) { return M.rows == 1 && M.cols == 1 && M.elems != nullptr; }

// M := a new 1-by-1 matrix, imaginary part 0 (as NewMatrix(M, 1, 1)).
[[gnu::always_inline]] inline void NewScalar(Matrix& M) {
  if (!control::ErrorFlag && platform::LargestFreeBlock() >= 2 * ScalarBytes) {
    if (auto* block = static_cast<Complex*>(platform::HeapAlloc(ScalarBytes))) {
      block->im = 0.0;
      M = Matrix{1, 1, block};
      return;
    }
  }
  values::NewMatrix(M, 1, 1);
}

// D := an independent copy of S (as CopyMatrix).
[[gnu::always_inline]] inline void CopyValue(Matrix& D, const Matrix& S) {
  if (IsScalarBlock(S) && !control::ErrorFlag && platform::LargestFreeBlock() >= 2 * ScalarBytes) {
    if (auto* block = static_cast<Complex*>(platform::HeapAlloc(ScalarBytes))) {
      *block = *S.elems;
      D = Matrix{1, 1, block};
      return;
    }
  }
  values::CopyMatrix(D, S);
}

// Releases M (as DisposeMatrix).
[[gnu::always_inline]] inline void Release(Matrix& M) {
  if (IsScalarBlock(M)) {
    platform::HeapFree(M.elems, ScalarBytes);
    M = values::EmptyMatrix;
    return;
  }
  values::DisposeMatrix(M);
}

// ---- One element of the operators that need no scalar library -------------
//
// Codes of kind 1 (the order of the built-in table; ORDER BUILTIN).
enum BinaryCode {
  bADD = 0, bSUB = 1, bEMUL = 2, bELDV = 3, bERDV = 4, bATAN2 = 5, bEQU = 6, bGTR = 7, bGEQ = 8,
  bNEQ = 9, bLEQ = 10, bLES = 11, bAND = 12, bOR = 13
};

namespace element {
// Sum and difference of two stored reals. The operands lie inside the band
// of the numerical library, but repeated sums can grow past it; a result
// beyond the largest double is kept at that value (the display shows it as
// infinity) instead of raising a floating-point overflow. Below half the
// largest double the double operation cannot overflow, and under
// toward-zero rounding it gives the same value as the extended sum
// rounded to a double.
constexpr double HalfMax = DBL_MAX / 2;
inline double Saturated(long double s) {
  if (s > DBL_MAX) return DBL_MAX;
  if (s < -DBL_MAX) return -DBL_MAX;
  return static_cast<double>(s);
}
[[gnu::always_inline]] inline bool Small(double a, double b) { return std::fabs(a) < HalfMax && std::fabs(b) < HalfMax; }
[[gnu::always_inline]] inline double Sum(double a, double b) { return Small(a, b) ? a + b : Saturated(static_cast<long double>(a) + b); }
[[gnu::always_inline]] inline double Difference(double a, double b) {
  return Small(a, b) ? a - b : Saturated(static_cast<long double>(a) - b);
}
inline Complex Truth(bool b) { return Complex{b ? 1.0 : 0.0, 0.0}; }
}  // namespace element

// a := a op b for + - == ~= > >= <= < & |, which cannot fail; FALSE (and a
// untouched) for the other codes. Inline, so that the interpreter's scalar
// operations need no call.
[[gnu::always_inline]] inline bool SimpleBinary(int code, Complex& a, const Complex& b) {
  using namespace element;
  switch (code) {
    case bADD: a = Complex{Sum(a.re, b.re), Sum(a.im, b.im)}; return true;
    case bSUB: a = Complex{Difference(a.re, b.re), Difference(a.im, b.im)}; return true;
    case bEQU: a = Truth(a.re == b.re && a.im == b.im); return true;
    case bNEQ: a = Truth(a.re != b.re || a.im != b.im); return true;
    case bGTR: a = Truth(a.re > b.re); return true;
    case bGEQ: a = Truth(a.re >= b.re); return true;
    case bLEQ: a = Truth(a.re <= b.re); return true;
    case bLES: a = Truth(a.re < b.re); return true;
    case bAND: a = Truth(a.re != 0.0 && b.re != 0.0); return true;
    case bOR: a = Truth(a.re != 0.0 || b.re != 0.0); return true;
    default: return false;
  }
}

// r := CMul(a, b), the product of two scalars, with its errors. For two
// real factors (imaginary parts zeros of either sign) of moderate size the
// product is formed here in double arithmetic, with the same bits as CMul:
//   - CMul forms (a.re b.re - a.im b.im, a.re b.im + b.re a.im) in the
//     extended format and rounds each part to a double. With both imaginary
//     parts zero, every product but a.re b.re is a zero, so the real part is
//     that product with a zero subtracted and the imaginary part a sum of
//     two zeros. Rounding toward zero to 64 bits and then to 53 is the same
//     as rounding toward zero to 53 bits at once, which is what the double
//     multiplication does; subtracting a zero changes a non-zero value in
//     neither format, and the signs of zero sums and differences follow the
//     same IEEE rules in both.
//   - With both factors below 1E150 in magnitude the double product cannot
//     overflow (no trap), and a product below the smallest normal double is
//     below Tiny in either format, so CRangeCheck makes it 0 + 0i in both.
//   - CRangeCheck then sees |re| + |im| = |re|: below Tiny the result is
//     0 + 0i; above Huge CMul itself is called to report the overflow.
// Everything else (complex factors, large ones, NaN) goes to CMul.
[[gnu::always_inline]] inline void ScalarProduct(Complex& r, const Complex& a, const Complex& b) {
  constexpr double Moderate = 1.0E150;
  if (a.im == 0.0 && b.im == 0.0 && std::fabs(a.re) < Moderate && std::fabs(b.re) < Moderate) {
    const double re = a.re * b.re - a.im * b.im;
    const double im = a.re * b.im + b.re * a.im;
    const double size = std::fabs(re);
    if (size < control::Tiny) {
      r = Complex{0.0, 0.0};
      return;
    }
    if (size <= control::Huge) {
      r.re = re;
      r.im = im;
      return;
    }
  }
  numeric::CMul(r, a, b);
}

// Kind 0 (UNOP): every element of M is replaced by op(element). Codes run
// from 0 to LastUnaryCode.
constexpr int LastUnaryCode = 17;
void ApplyUnary(int code, Matrix& M);
// Kind 1 (BINOP): SameSize(A, B) first (ExecutionError 11 and nothing
// computed); a scalar is not expanded. Then A[k] := op(A[k], B[k]).
void ApplyBinary(int code, Matrix& A, const Matrix& B);
// ApplyBinary with the two-scalar case of SimpleBinary done inline.
[[gnu::always_inline]] inline void ApplyBinaryFast(int code, Matrix& A, const Matrix& B) {
  if (A.rows == 1 && A.cols == 1 && B.rows == 1 && B.cols == 1 && SimpleBinary(code, *A.elems, *B.elems)) return;
  ApplyBinary(code, A, B);
}
// Kind 2 (FN0TO1): R := the constant as a 1-by-1 matrix.
void BuiltinConstant(int code, Matrix& R);

void Fn1To1(int code, const Matrix& A, Matrix& R);                          // kind 3
void Fn1To2(int code, const Matrix& A, Matrix& R1, Matrix& R2);             // kind 4
void Fn1To3(int code, const Matrix& A, Matrix& R1, Matrix& R2, Matrix& R3);  // kind 5
void Fn2To1(int code, const Matrix& A, const Matrix& B, Matrix& R);         // kind 6
// The kind-6 code of the matrix product *; of two scalars it is CMul of the
// left and the right factor.
constexpr int MatMulCode = 3;
void Fn3To1(int code, const Matrix& A, const Matrix& B, const Matrix& C, Matrix& R);  // kind 9
void Fn0To0(int code);                                                      // kind 10
void Fn1To0(int code, const Matrix& A);                                     // kind 11 (PLOT)
void Fn2To0(int code, const Matrix& A, const Matrix& B);                    // kind 12 (PLOT of two)

// Kinds with no built-in assigned: they accept every code and do nothing
// beyond setting their outputs to EmptyMatrix.
void Fn2To2(int code, const Matrix& A, const Matrix& B, Matrix& R1, Matrix& R2);               // kind 7
void Fn2To3(int code, const Matrix& A, const Matrix& B, Matrix& R1, Matrix& R2, Matrix& R3);  // kind 8
void Fn3To0(int code, const Matrix& A, const Matrix& B, const Matrix& C);   // kind 13

}  // namespace exec
