// MATHLIBC: the complex scalar library of the system.
//
// Modulus, guarded multiplication and division, the unchecked accumulations
// of the matrix algorithms, and the complex elementary functions that the
// elementwise built-ins apply to each element. Owns ComplexZero and
// ComplexOne.
//
// The guarded routines keep their results inside the band Tiny..Huge: a
// result whose CAbs1 is below Tiny becomes exact zero, one above Huge is an
// overflow reported as an ExecutionError (only while ErrorFlag is clear).
// A routine that reports an error still returns normally and writes the
// result the failure table gives (1 unless stated otherwise); callers test
// control::ErrorFlag. With all operands inside the band, one product or
// quotient can neither overflow nor underflow a double, which is what the
// unchecked accumulations rely on. Results are written to the out argument
// r, which may be the same object as an input.
#pragma once
#include "values/matrices.h"

namespace numeric {

using values::Complex;

extern Complex ComplexZero;  // 0 + 0i
extern Complex ComplexOne;   // 1 + 0i

void InitMathLibC();

// TRUE when z is an integer within Negligible (both parts); n is the
// nearest integer to re (halves away from zero), or 0 when |re| > 32767.
bool ComplexToInteger(Complex z, int& n);

double CAbs1(Complex z);  // |re| + |im|
double CAbs(Complex z);   // modulus; the smaller part is ignored below Tiny
// r[k] := CAbs(z[k]) for k < count, bit for bit, the roots formed side by
// side (RealSqrtMany). REQUIRES: count <= RealSqrtBatch (100).
void CAbsMany(const Complex* z, double* r, unsigned count);

// CAbs1(z) < Tiny: z := 0, FALSE. CAbs1(z) > Huge: z := 1, TRUE (overflow).
// Otherwise FALSE and z unchanged. Reports nothing itself.
bool CRangeCheck(Complex& z);

// r := a * b; ExecutionError 21 "Overflow in multiplication" (r := 1).
void CMul(Complex& r, Complex a, Complex b);
// r := a / b by Smith's method; ExecutionError 22 "Division by zero" when
// CAbs1(b) < Tiny (r not written), 23 "Overflow in division" (r := 1).
void CDiv(Complex& r, Complex a, Complex b);

// acc := acc + a*b, acc - a*b, acc + conj(a)*b; no range test inside the
// band. A sum beyond the range of a double (only from operands far outside
// the band) is ExecutionError 21 "Overflow in multiplication", the sum held
// at the limit.
void CMulAdd(Complex& acc, Complex a, Complex b);
void CMulSub(Complex& acc, Complex a, Complex b);
void CConjMulAdd(Complex& acc, Complex a, Complex b);

// Principal square root, branch cut on the negative real axis; sqrt(-4) =
// 2i whatever the sign of a zero imaginary part. No error.
void CSqrt(Complex& r, Complex z);
// Both parts truncated toward zero; both parts rounded, halves away from
// zero. No error.
void CFix(Complex& r, Complex z);
void CRound(Complex& r, Complex z);

// e^z; ExecutionError 24 "Input for exp to large" when |re| >= ln Huge.
void CExp(Complex& r, Complex z);
// Principal logarithm; 25 "Log of 0.0?" when |z| < Tiny, 26 "Overflow in log".
void CLog(Complex& r, Complex z);
// z^w: integer w by repeated squaring (z^0 = 1 also for z = 0), else
// e^(w log z); 0^w = 0 for a non-integer w. Errors of CDiv, CMul, CLog, CExp.
void CPower(Complex& r, Complex z, Complex w);

// 27 "Overflow in sin" / 28 "Overflow in cos" when the result is above
// Huge (also when im < -370).
void CSin(Complex& r, Complex z);
void CCos(Complex& r, Complex z);
// CSin / CCos with the errors of those and of CDiv.
void CTan(Complex& r, Complex z);
// 29 "Overflow in asin" / 30 "Overflow in acos" when CAbs1(1 - z^2) > Huge
// (r := 0); otherwise the errors of CLog. A real z in [-1, 1] gives a real
// result (imaginary part exactly 0).
void CArcSin(Complex& r, Complex z);
void CArcCos(Complex& r, Complex z);
// (i/2) log((i + z) / (i - z)); the errors of CDiv and CLog. A real z gives
// a real result (imaginary part exactly 0).
void CArcTan(Complex& r, Complex z);

}  // namespace numeric
