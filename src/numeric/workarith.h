// Working-precision arithmetic of the dense eigenvalue, QR and singular-value
// routines (EIGENVAL, SVDECOMP).
//
// QR and SVD keep their whole working copy of the matrix in the working
// format (long double, 64-bit mantissa) and round to stored reals only when
// they make their outputs, so that the rounding toward zero of thousands of
// intermediate stores does not pile up in the results; EIG holds its
// Hessenberg matrix in stored reals and works on it through the cell
// operations below, everything else in the working format. This header gives
// them inline complex arithmetic in that format, with the same guards and
// error reports as the stored-real routines of MATHLIBC: a guarded result
// whose CAbs1 is below Tiny becomes exact zero; a product above Huge reports
// ExecutionError 21, a division by a quantity below Tiny 22 and a quotient
// above Huge 23. The unguarded accumulations rely, as in MATHLIBC, on
// operands inside the band, where the wider exponent range of the working
// format leaves no room for overflow. WSqrt is the square root in the working
// format (RealSqrt delivers a stored real).
#pragma once

#include "control/globals.h"
#include "control/qverrors.h"
#include "values/matrices.h"

namespace numeric {

using WReal = long double;

struct WComplex {
  WReal re, im;
};

inline WReal WAbs(WReal x) { return x < 0 ? -x : x; }
inline WReal WAbs1(const WComplex& z) { return WAbs(z.re) + WAbs(z.im); }
// The magnitudes for comparisons only: the hardware absolute value, which
// differs from WAbs only in giving +0 for -0, and no comparison tells the
// two zeros apart. It needs no compare-and-select.
inline WReal WMag(WReal x) { return __builtin_fabsl(x); }
inline WReal WMag1(const WComplex& z) { return WMag(z.re) + WMag(z.im); }
inline bool WIsZero(const WComplex& z) { return z.re == 0 && z.im == 0; }

inline WComplex ToWork(const values::Complex& z) { return WComplex{z.re, z.im}; }
// TRUE when z cannot be stored: a part beyond the largest stored real.
// The rounded sum of the two magnitudes is at least the larger of them, so a
// sum up to a stored real below Largest (a cheaper constant to compare with)
// settles the common case with one test.
inline bool WBeyondStorage(const WComplex& z) {
  constexpr WReal Largest = 1.7976931348623157e308L;
  constexpr double BelowLargest = 0x1.ffffffffffffep1023;  // < Largest
  static_assert(BelowLargest < Largest, "the quick test is below the limit");
  if (WMag(z.re) + WMag(z.im) <= BelowLargest) return false;
  return WMag(z.re) > Largest || WMag(z.im) > Largest;
}
// The stored value of z (rounded toward zero, like every operation).
// REQUIRES: !WBeyondStorage(z).
inline values::Complex ToStored(const WComplex& z) { return values::Complex{double(z.re), double(z.im)}; }

// acc := acc + a*b, acc - a*b; no range test. All operands are read before
// acc is written, so that the compiler need not reload them after the first
// store (acc never shares storage with a or b).
inline void WMulAdd(WComplex& acc, const WComplex& a, const WComplex& b) {
  const WReal ar = a.re, ai = a.im, br = b.re, bi = b.im;
  const WReal re = acc.re + (ar * br - ai * bi), im = acc.im + (ar * bi + ai * br);
  acc.re = re;
  acc.im = im;
}
inline void WMulSub(WComplex& acc, const WComplex& a, const WComplex& b) {
  const WReal ar = a.re, ai = a.im, br = b.re, bi = b.im;
  const WReal re = acc.re - (ar * br - ai * bi), im = acc.im - (ar * bi + ai * br);
  acc.re = re;
  acc.im = im;
}

// The band test of the guarded routines: TRUE on overflow (z := 1).
inline bool WRangeCheck(WComplex& z) {
  WReal a = WMag1(z);
  if (a < control::Tiny) {
    z = WComplex{0, 0};
  } else if (a > control::Huge) {
    z = WComplex{1, 0};
    return true;
  }
  return false;
}

// r := a*b; ExecutionError 21, "Overflow in multiplication".
inline void WMul(WComplex& r, const WComplex& a, const WComplex& b) {
  WComplex p{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  if (WRangeCheck(p)) control::ExecutionError(21);
  r = p;
}

// a/b by Smith's method, without a range test. REQUIRES: b != 0.
inline WComplex WSmith(const WComplex& a, const WComplex& b) {
  if (WMag(b.re) <= WMag(b.im)) {
    WReal t = b.re / b.im, den = b.re * t + b.im;
    return WComplex{(a.re * t + a.im) / den, (a.im * t - a.re) / den};
  }
  WReal t = b.im / b.re, den = b.im * t + b.re;
  return WComplex{(a.im * t + a.re) / den, (a.im - a.re * t) / den};
}

// The guarded quotient of WDiv without its report, for callers that have a
// way round a quotient outside the band: r := a/b and 0; 22 when CAbs1(b) <
// Tiny (r not written); 23 when the quotient is above Huge (r := 1).
inline int WQuotient(WComplex& r, const WComplex& a, const WComplex& b) {
  if (WMag1(b) < control::Tiny) return 22;
  WComplex q = WSmith(a, b);
  const bool over = WRangeCheck(q);
  r = q;
  return over ? 23 : 0;
}

// r := a/b by Smith's method; ExecutionError 22, "Division by zero", when
// CAbs1(b) < Tiny (r not written); 23, "Overflow in division".
inline void WDiv(WComplex& r, const WComplex& a, const WComplex& b) {
  const int code = WQuotient(r, a, b);
  if (code != 0) control::ExecutionError(code);
}

// sqrt(x) for x >= 0 in the working format, rounded toward zero like every
// other operation: the largest working value whose square does not exceed x,
// so that perfect squares give their exact roots (the pivot of [3; 4] is
// exactly 5). The hardware square root is correctly rounded in the current
// rounding direction at the 64-bit mantissa of the working format, which
// under rounding toward zero is that truncated root. 0 below the normal
// range.
inline WReal WSqrt(WReal x) {
  if (!(x >= 0x1p-16000L)) return 0;
  if (!(x <= 0x1p16000L)) return x;  // beyond any value the routines form
  return __builtin_sqrtl(x);
}

// sqrt(a^2 + b^2) for working values of stored-real size; exact when one of
// them is 0.
inline WReal WHypot(WReal a, WReal b) {
  if (b == 0) return WAbs(a);
  if (a == 0) return WAbs(b);
  return WSqrt(a * a + b * b);
}

// Principal square root, as CSqrt.
inline WComplex WCSqrt(const WComplex& z) {
  WReal r = WHypot(z.re, z.im);
  WReal s = WSqrt((WAbs(z.re) + r) / 2);
  WReal t = z.im != 0 ? z.im / (2 * s) : z.im;
  if (z.re >= 0) return WComplex{s, t};
  return t >= 0 ? WComplex{t, s} : WComplex{-t, -s};
}

// Cells of a working matrix held in stored reals. A routine written once
// for either kind of cell reads a cell with ToWork and writes it with
// WStore; the operations themselves are formed in the working format, and a
// stored cell is rounded (toward zero) once per write. WMulAdd and WMulSub
// into a stored cell are the accumulations above followed by one rounding,
// as CMulAdd and CMulSub of MATHLIBC.
inline const WComplex& ToWork(const WComplex& z) { return z; }
inline void WStore(WComplex& cell, const WComplex& v) { cell = v; }
// A value beyond storage (possible only from operands far outside the band)
// is ExecutionError 21, "Overflow in multiplication", and held at the limit,
// so that nothing after it faults.
inline void WStore(values::Complex& cell, const WComplex& v) {
  if (!WBeyondStorage(v)) {
    cell.re = double(v.re);
    cell.im = double(v.im);
    return;
  }
  control::ExecutionError(21);
  constexpr WReal Largest = 1.7976931348623157e308L;
  auto held = [](WReal x) { return x > Largest ? Largest : x < -Largest ? -Largest : x; };
  cell = ToStored(WComplex{held(v.re), held(v.im)});
}
inline void WMulAdd(values::Complex& acc, const WComplex& a, const WComplex& b) {
  WComplex t = ToWork(acc);
  WMulAdd(t, a, b);
  WStore(acc, t);
}
inline void WMulSub(values::Complex& acc, const WComplex& a, const WComplex& b) {
  WComplex t = ToWork(acc);
  WMulSub(t, a, b);
  WStore(acc, t);
}

// The working copy of a WorkArray's leading block.
struct WWork {
  WComplex a[values::WorkOrder + 1][values::WorkOrder + 1];
};

}  // namespace numeric
