// MATHLIBC: the complex scalar library (see mathlibc.h).
#include "numeric/mathlibc.h"

#include <algorithm>
#include <cfloat>

#include "control/globals.h"
#include "control/qverrors.h"
#include "numeric/mathlibr.h"

namespace numeric {

using control::ErrorFlag;
using control::ExecutionError;
using control::Huge;
using control::Negligible;
using control::Tiny;
using Real = long double;

Complex ComplexZero{0, 0};
Complex ComplexOne{1, 0};

namespace {

// A complex value in the working format, so that a product or quotient is
// range-checked before it is stored into a double.
struct Work {
  Real re;
  Real im;
};

Real Abs(Real x) { return x < 0 ? -x : x; }

// r := w rounded to doubles, then CRangeCheck. A part beyond the double
// range cannot be stored and is an overflow at once (its CAbs1 is far above
// Huge).
bool StoreChecked(Complex& r, Work w) {
  if (Abs(w.re) > DBL_MAX || Abs(w.im) > DBL_MAX) {
    r = ComplexOne;
    return true;
  }
  r = Complex{double(w.re), double(w.im)};
  return CRangeCheck(r);
}

// A part of w * log z kept storable in a double for CExp: a real part this
// large makes CExp report "Input for exp to large" anyway, and an imaginary
// part this large has no significant digits left as an angle.
double Storable(Real x) {
  constexpr Real Limit = 1.0E300L;
  if (x > Limit) return 1.0E300;
  if (x < -Limit) return -1.0E300;
  return double(x);
}

}  // namespace

void InitMathLibC() {
  ComplexOne = Complex{1, 0};
  ComplexZero = Complex{0, 0};
}

bool ComplexToInteger(Complex z, int& n) {
  Real ar = Abs(z.re);
  if (ar > 32767) {
    n = 0;
    return false;
  }
  int k = int(ar + 0.5L);
  n = z.re > 0 ? k : -k;
  return Abs(ar - k) < Negligible && Abs(z.im) < Negligible;
}

double CAbs1(Complex z) {
  Real s = Abs(z.re) + Abs(z.im);
  return s > DBL_MAX ? DBL_MAX : double(s);
}

double CAbs(Complex z) {
  Real a = Abs(z.re), b = Abs(z.im);
  if (b > a) {
    Real t = a;
    a = b;
    b = t;
  }
  if (b < Tiny) return double(a);
  Real q = b / a;
  Real r = a * Real(RealSqrt(double(1 + q * q)));
  return r > DBL_MAX ? DBL_MAX : double(r);
}

void CAbsMany(const Complex* z, double* r, unsigned count) {
  double big[RealSqrtBatch];     // the larger part, a stored real
  double arg[RealSqrtBatch];     // written for the moduli that need a root
  unsigned lane[RealSqrtBatch];  // the moduli that need a root
  unsigned roots = 0;
  for (unsigned k = 0; k < count; k++) {
    // The parts as CAbs orders them (the larger first, the order kept when
    // they are equal), their magnitudes by the hardware absolute value
    // instead of branches on the signs, which random elements mispredict
    // half the time. The hardware absolute value of -0 is +0, where CAbs
    // keeps -0; that matters only when the larger part is zero, that is for
    // 0 itself, whose modulus is then its real part as CAbs gives it.
    const double x = __builtin_fabs(z[k].re), y = __builtin_fabs(z[k].im);
    const double a = y > x ? y : x, b = y > x ? x : y;
    if (b < Tiny) {
      r[k] = a == 0 ? z[k].re : a;
      continue;
    }
    Real q = Real(b) / a;
    big[roots] = a;
    arg[roots] = double(1 + q * q);
    lane[roots++] = k;
  }
  RealSqrtInPlace(arg, roots);
  for (unsigned t = 0; t < roots; t++) {
    Real v = Real(big[t]) * arg[t];
    r[lane[t]] = v > DBL_MAX ? DBL_MAX : double(v);
  }
}

bool CRangeCheck(Complex& z) {
  Real a = Abs(z.re) + Abs(z.im);
  if (a < Tiny) {
    z = ComplexZero;
    return false;
  }
  if (a > Huge) {
    z = ComplexOne;
    return true;
  }
  return false;
}

void CMul(Complex& r, Complex a, Complex b) {
  Work w{Real(a.re) * b.re - Real(a.im) * b.im, Real(a.re) * b.im + Real(b.re) * a.im};
  if (StoreChecked(r, w)) ExecutionError(21);
}

void CDiv(Complex& r, Complex a, Complex b) {
  if (CAbs1(b) < Tiny) {
    ExecutionError(22);
    return;
  }
  Work w;
  if (Abs(b.re) <= Abs(b.im)) {
    Real q = Real(b.re) / b.im;
    Real den = b.re * q + b.im;
    w = Work{(a.re * q + a.im) / den, (a.im * q - a.re) / den};
  } else {
    Real q = Real(b.im) / b.re;
    Real den = b.im * q + b.re;
    w = Work{(a.im * q + a.re) / den, (a.im - a.re * q) / den};
  }
  if (StoreChecked(r, w)) ExecutionError(23);
}

namespace {
// The stored sum of an accumulation. Operands inside the band keep every
// sum far inside the double range; a sum beyond it (possible only with
// operands far outside the band) cannot be stored: it is reported as
// "Overflow in multiplication" and held at the limit, so that nothing
// after it faults.
void StoreSum(Complex& acc, Real re, Real im) {
  if (Abs(re) > DBL_MAX || Abs(im) > DBL_MAX) {
    ExecutionError(21);
    re = re > DBL_MAX ? DBL_MAX : re < -DBL_MAX ? -DBL_MAX : re;
    im = im > DBL_MAX ? DBL_MAX : im < -DBL_MAX ? -DBL_MAX : im;
  }
  acc = Complex{double(re), double(im)};
}
}  // namespace

void CMulAdd(Complex& acc, Complex a, Complex b) {
  StoreSum(acc, (Real(a.re) * b.re - Real(a.im) * b.im) + acc.re, (Real(b.re) * a.im + Real(a.re) * b.im) + acc.im);
}

void CMulSub(Complex& acc, Complex a, Complex b) {
  StoreSum(acc, Real(acc.re) - (Real(a.re) * b.re - Real(a.im) * b.im),
           Real(acc.im) - (Real(b.re) * a.im + Real(a.re) * b.im));
}

void CConjMulAdd(Complex& acc, Complex a, Complex b) {
  StoreSum(acc, (Real(a.re) * b.re + Real(a.im) * b.im) + acc.re, (Real(a.re) * b.im - Real(b.re) * a.im) + acc.im);
}

void CSqrt(Complex& r, Complex z) {
  Real m = CAbs(z);
  Real s = RealSqrt(double((Abs(z.re) + m) / 2));
  if (s == 0) {  // only for parts far below Tiny, where the root is zero too
    r = ComplexZero;
    return;
  }
  Real t = z.im != 0 ? Real(z.im) / (2 * s) : Real(z.im);
  if (z.re >= 0)
    r = Complex{double(s), double(t)};
  else if (t >= 0)
    r = Complex{t == 0 ? 0.0 : double(t), double(s)};  // +0 also for a zero part of sign -
  else
    r = Complex{double(-t), double(-s)};
}

void CFix(Complex& r, Complex z) { r = Complex{RealTrunc(z.re), RealTrunc(z.im)}; }

namespace {
double RoundPart(double p) {
  return p >= 0 ? RealTrunc(double(Real(p) + 0.5L)) : RealTrunc(double(Real(p) - 0.5L));
}
}  // namespace

void CRound(Complex& r, Complex z) { r = Complex{RoundPart(z.re), RoundPart(z.im)}; }

void CExp(Complex& r, Complex z) {
  static const double L = RealLog(Huge);  // about 227.956
  if (Abs(z.re) >= L) {
    ExecutionError(24);
    r = ComplexOne;
    return;
  }
  Real e = RealExp(z.re);
  r = Complex{double(e * RealCos(z.im)), double(e * RealSin(z.im))};
}

void CLog(Complex& r, Complex z) {
  double m = CAbs(z);
  if (m < Tiny) {
    ExecutionError(25);
    r = ComplexOne;
    return;
  }
  Work w{RealLog(m), RealArcTan2(z.im, z.re)};
  if (StoreChecked(r, w)) ExecutionError(26);
}

void CPower(Complex& r, Complex z, Complex w) {
  Complex result = ComplexOne;
  int n;
  if (ComplexToInteger(w, n)) {
    if (n < 0) {
      CDiv(z, ComplexOne, z);
      if (ErrorFlag) {
        r = result;
        return;
      }
    }
    int k = n < 0 ? -n : n;
    while (k != 0) {
      if (k % 2 != 0) CMul(result, z, result);
      k = k / 2;
      if (k == 0 || ErrorFlag) break;
      CMul(z, z, z);
    }
  } else if (CAbs(z) < Tiny && CAbs(w) > Tiny) {
    result = ComplexZero;
  } else {
    Complex L;
    CLog(L, z);
    if (ErrorFlag) {
      r = ComplexOne;
      return;
    }
    Complex t{Storable(Real(L.re) * w.re - Real(L.im) * w.im), Storable(Real(L.re) * w.im + Real(w.re) * L.im)};
    CExp(result, t);
  }
  r = result;
}

namespace {
// The shared body of CSin (cosine false) and CCos.
void SinOrCos(Complex& r, Complex z, bool cosine, int overflowCode) {
  if (z.im < -370) {  // RealExp gives 0 here and 1/E cannot be formed
    ExecutionError(overflowCode);
    r = ComplexOne;
    return;
  }
  Real E = RealExp(z.im);
  Real ch = (E + 1 / E) / 2;
  Real sh = (E - 1 / E) / 2;
  Real s = RealSin(z.re), c = RealCos(z.re);
  Work w = cosine ? Work{ch * c, -sh * s} : Work{ch * s, sh * c};
  if (StoreChecked(r, w)) ExecutionError(overflowCode);
}

// The shared body of CArcSin (cosine false) and CArcCos: asin z = -i log(iz
// + s) and acos z = -i log(z + is) with s = sqrt(1 - z^2). Where the two
// terms of the logarithm's argument nearly cancel (asin(1E8i) would become
// "Log of 0.0?", asin(1E4i) loses half its digits) the routine works on -z
// instead, where they add, and uses asin z = -asin(-z) and acos z = pi -
// acos(-z). Only a severe cancellation (the sum below a sixteenth of the
// larger term) takes that way, so ordinary arguments keep the direct form.
void ArcSinOrCos(Complex& r, Complex z, bool cosine, int overflowCode) {
  r = ComplexZero;
  Real x = z.re, y = z.im;
  Complex w;
  if (StoreChecked(w, Work{1 - x * x + y * y, -2 * x * y})) {
    ExecutionError(overflowCode);
    return;
  }
  Complex s;
  CSqrt(s, w);
  // First term t (iz or z) and second term v (s or is) of the argument.
  Work t = cosine ? Work{x, y} : Work{-y, x};
  Work v = cosine ? Work{-Real(s.im), Real(s.re)} : Work{Real(s.re), Real(s.im)};
  Real sum = Abs(t.re + v.re) + Abs(t.im + v.im);
  Real larger = std::max(Abs(t.re) + Abs(t.im), Abs(v.re) + Abs(v.im));
  const bool reflect = 16 * sum < larger;
  if (reflect) t = Work{-t.re, -t.im};
  Complex L;
  CLog(L, Complex{double(t.re + v.re), double(t.im + v.im)});
  if (!reflect)
    r = Complex{L.im, -L.re};
  else if (cosine)
    r = Complex{double(Pi - Real(L.im)), L.re};
  else
    r = Complex{-L.im, L.re};
  // A real argument in [-1, 1] has a real result: the logarithm's argument
  // has modulus 1 there, and its real part is only the rounding of that
  // modulus.
  if (y == 0 && Abs(x) <= 1) r.im = 0;
}
}  // namespace

void CSin(Complex& r, Complex z) { SinOrCos(r, z, false, 27); }

void CCos(Complex& r, Complex z) { SinOrCos(r, z, true, 28); }

void CTan(Complex& r, Complex z) {
  Complex c, s;
  CCos(c, z);
  CSin(s, z);
  if (ErrorFlag) {
    r = ComplexOne;
    return;
  }
  CDiv(r, s, c);
}

void CArcSin(Complex& r, Complex z) { ArcSinOrCos(r, z, false, 29); }

void CArcCos(Complex& r, Complex z) { ArcSinOrCos(r, z, true, 30); }

void CArcTan(Complex& r, Complex z) {
  Complex A{z.re, double(1 + Real(z.im))};
  Complex B{-z.re, double(1 - Real(z.im))};
  Complex q;
  CDiv(q, A, B);
  if (ErrorFlag) {
    r = ComplexOne;
    return;
  }
  Complex L;
  CLog(L, q);
  r = Complex{double(-Real(L.im) / 2), double(Real(L.re) / 2)};
  // A real argument has a real result: the quotient has modulus 1 and its
  // logarithm's real part is only the rounding of that modulus.
  if (z.im == 0) r.im = 0;
}

}  // namespace numeric
