// EIGENVAL: complex LR algorithm for the eigenvalues and eigenvectors of a
// matrix of order at most 10.
#include "numeric/eigenval.h"

#include "control/qverrors.h"
#include "env/qvdos.h"
#include "numeric/mathlibr.h"

namespace numeric {

using control::ErrorFlag;
using control::ExecutionError;
using values::Complex;
using values::Matrix;

namespace {

constexpr int ErrNotSquareOne = 88;  // "" eig(A)" legal only if A is square"
constexpr int ErrNotSquareTwo = 89;  // "" [V D]=eig(A)" legal only if A is square"
constexpr int ErrIterates = 86;      // "30 iterates exceeded while computing eigenvalues"
constexpr int ErrUserBreak = 87;     // "User break while computing eigenvalues"
constexpr int ErrOverflow = 21;      // "Overflow in multiplication"

constexpr WComplex Zero{0, 0};
constexpr WComplex One{1, 0};

template <class Cell>
inline void Swap(Cell& a, Cell& b) {
  Cell t = a;
  a = b;
  b = t;
}

// A cell of H written where a bound on the values may rule out a value beyond
// storage: with the storage test of WStore only when it does not (tested).
inline void StepStore(Complex& cell, const WComplex& v, bool tested) {
  if (tested) {
    WStore(cell, v);
  } else {
    cell.re = double(v.re);
    cell.im = double(v.im);
  }
}
inline void StepStore(WComplex& cell, const WComplex& v, bool) { cell = v; }

}  // namespace

// Stabilised elementary similarity transformations to upper Hessenberg form.
// The multiplier of row i in step m stays at H[i][m-1]; the exchanged row is
// remembered in Swap[m] for the back-transformation. The multiplier is used
// as it is stored.
//
// The storage test is hoisted out of the reduction: a multiplier has CAbs1 at
// most 2 (its pivot has the largest CAbs1 of the column), so the row and the
// column operation for one row at most multiply the largest CAbs1 of H by 9,
// and the whole reduction by 9^((n-1)(n-2)/2) <= 9^36 < 2^115. Rounding
// toward zero makes no computed magnitude larger than these sums (the
// quotient's own rounding error is far inside the margin). Below ReduceLimit
// no value can fail the test, far below the largest stored real.
template <class Cell>
void ReduceToHessenberg(EigenWork<Cell>& w) {
  constexpr WReal ReduceLimit = 0x1p885L;  // 2^1000 / 2^115
  auto& H = w.H;
  const int n = int(w.n);
  WReal largest = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      if (WMag1(ToWork(H[i][j])) > largest) largest = WMag1(ToWork(H[i][j]));
  const bool tested = !(largest <= ReduceLimit);
  for (int m = 2; m <= n - 1; ++m) {
    WComplex x = Zero;
    WReal xAbs = 0;
    int p = m;
    for (int j = m; j <= n; ++j) {
      WReal a = WMag1(ToWork(H[j][m - 1]));
      if (a > xAbs) {
        x = ToWork(H[j][m - 1]);
        xAbs = a;
        p = j;
      }
    }
    w.Swap[m] = unsigned(p);
    if (p != m) {
      for (int j = m - 1; j <= n; ++j) Swap(H[p][j], H[m][j]);
      for (int j = 1; j <= n; ++j) Swap(H[j][p], H[j][m]);
    }
    if (WIsZero(x)) continue;
    for (int i = m + 1; i <= n; ++i) {
      WComplex y = ToWork(H[i][m - 1]);
      if (WIsZero(y)) continue;
      WDiv(y, y, x);
      if (ErrorFlag) return;
      WStore(H[i][m - 1], y);
      y = ToWork(H[i][m - 1]);
      for (int j = m; j <= n; ++j) {
        WComplex t = ToWork(H[i][j]);
        WMulSub(t, y, ToWork(H[m][j]));
        StepStore(H[i][j], t, tested);
      }
      for (int j = 1; j <= n; ++j) {
        WComplex t = ToWork(H[j][m]);
        WMulAdd(t, y, ToWork(H[j][i]));
        StepStore(H[j][m], t, tested);
      }
      if (ErrorFlag) return;
    }
  }
}

namespace {

// The shift of one LR step on the active block ending at row en: every 10th
// and 20th step an exceptional one, otherwise the eigenvalue of the trailing
// 2-by-2 block nearer to h[en][en].
template <class Cell>
WComplex ChooseShift(const EigenWork<Cell>& w, int en) {
  const auto& H = w.H;
  const WComplex sub = ToWork(H[en][en - 1]);
  if (w.Its == unsigned(EigenShiftStep1) || w.Its == unsigned(EigenShiftStep2)) {
    WComplex below = en > 2 ? ToWork(H[en - 1][en - 2]) : Zero;
    return WComplex{WAbs(sub.re) + WAbs(below.re), WAbs(sub.im) + WAbs(below.im)};
  }
  WComplex s = ToWork(H[en][en]);
  WComplex x;
  WMul(x, ToWork(H[en - 1][en]), sub);
  if (ErrorFlag || WIsZero(x)) return s;
  const WComplex d = ToWork(H[en - 1][en - 1]);
  WComplex y{(d.re - s.re) / 2, (d.im - s.im) / 2};
  WComplex zz = WCSqrt(WComplex{y.re * y.re - y.im * y.im + x.re, 2 * y.re * y.im + x.im});
  if (y.re * zz.re + y.im * zz.im < 0) zz = WComplex{-zz.re, -zz.im};
  WDiv(x, x, WComplex{y.re + zz.re, y.im + zz.im});
  if (ErrorFlag) return s;
  return WComplex{s.re - x.re, s.im - x.im};
}

}  // namespace

namespace {

// The multiple of a power of two that brings a > 0 into [1, 2); exact.
WReal ScaleToOne(WReal a) {
  WReal f = 1;
  while (a * f >= 0x1p64L) f *= 0x1p-64L;
  while (a * f >= 2) f *= 0.5L;
  return f;
}

// The eigenvector of the upper triangular matrix (upper triangle of H with
// the eigenvalues W on its diagonal) for the eigenvalue W[e], solved by
// back-substitution with its last component 1; an exactly zero difference of
// two eigenvalues is replaced by `small`. On success its components 1..e-1
// replace column e of H above the diagonal and the result is TRUE. When a
// quotient would leave the band (a divisor below Tiny, a quotient above
// Huge) H is left as it was and the result is FALSE.
template <class Cell>
bool SolveColumn(EigenWork<Cell>& w, int e, WReal small) {
  auto& H = w.H;
  Cell x[EigenMaxOrder + 1];
  for (int i = 1; i < e; ++i) x[i] = H[i][e];
  const WComplex lambda = w.W[e];
  for (int i = e - 1; i >= 1; --i) {
    WComplex acc = ToWork(x[i]);
    for (int j = i + 1; j <= e - 1; ++j) WMulAdd(acc, ToWork(H[i][j]), ToWork(x[j]));
    WComplex y{lambda.re - w.W[i].re, lambda.im - w.W[i].im};
    if (WIsZero(y)) y = WComplex{small, 0};
    WComplex q;
    if (WQuotient(q, acc, y) != 0) return false;
    WStore(x[i], q);
  }
  for (int i = 1; i < e; ++i) H[i][e] = x[i];
  return true;
}

// The same eigenvector solved with scaling, for a column that SolveColumn
// could not keep in the band: before a quotient would pass Huge, the part
// solved so far (the last component included) is scaled down by a power of
// two that brings the quotient to [1, 2); components that fall below Tiny
// become 0. Returns the last component, a power of two (1 when no scaling
// was needed, 0 when it fell below Tiny), which is no longer 1 as the
// accumulation of the vectors otherwise takes it.
template <class Cell>
WReal SolveColumnScaled(EigenWork<Cell>& w, int e, WReal small) {
  auto& H = w.H;
  const WReal tiny = control::Tiny, huge = control::Huge;
  Cell x[EigenMaxOrder + 1];
  WReal last = 1;
  const WComplex lambda = w.W[e];
  for (int i = e - 1; i >= 1; --i) {
    const WComplex h = ToWork(H[i][e]);
    WComplex acc{h.re * last, h.im * last};
    for (int j = i + 1; j <= e - 1; ++j) WMulAdd(acc, ToWork(H[i][j]), ToWork(x[j]));
    WComplex q = Zero;
    if (!WIsZero(acc)) {
      WComplex y{lambda.re - w.W[i].re, lambda.im - w.W[i].im};
      if (WIsZero(y)) y = WComplex{small, 0};
      if (WIsZero(y)) y = WComplex{tiny, 0};  // a norm below the working range
      q = WSmith(acc, y);
      if (WAbs1(q) > huge) {
        const WReal f = ScaleToOne(WAbs1(q));
        q = WComplex{q.re * f, q.im * f};
        last = last * f < tiny ? 0 : last * f;
        for (int j = i + 1; j <= e - 1; ++j) {
          WComplex v = ToWork(x[j]);
          v = WComplex{v.re * f, v.im * f};
          WRangeCheck(v);  // below Tiny: 0
          WStore(x[j], v);
        }
      }
      WRangeCheck(q);
    }
    WStore(x[i], q);
  }
  for (int i = 1; i < e; ++i) H[i][e] = x[i];
  return last;
}

}  // namespace

namespace {

// The guard of the stored cells, hoisted out of an LR step. One step keeps
// every element of the Hessenberg part within 3^10 times (M + CAbs1(s)),
// with M the largest CAbs1 of that part before the step and s the shift:
// after the shift, row i of the decomposition receives the reduced row less
// a multiplier of CAbs1 at most 2 (the pivot has the larger CAbs1) times the
// pivot row, which at most triples the bound of the rows before it, nine
// times at most; the composition adds to each element a multiplier times
// another element, at most tripling the bound once more. Rounding toward
// zero makes no computed magnitude larger than these sums (the quotient's
// own rounding error is far inside the margin). While that bound
// stays below StepLimit, far below the largest stored real, no element of the
// step can fail the storage test, and the step stores without it; with the
// test, the step is as before.
constexpr WReal StepGrowth = 59049;  // 3^10
constexpr WReal StepLimit = 0x1p1000L;

template <class Cell>
WReal HessenbergBound(const EigenWork<Cell>& w) {
  const int n = int(w.n);
  WReal bound = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = i > 1 ? i - 1 : 1; j <= n; ++j) {
      const WReal a = WMag1(ToWork(w.H[i][j]));
      if (a > bound) bound = a;
    }
  return bound;
}

}  // namespace

// Shifted LR iteration on the Hessenberg matrix (with interchanges), then,
// with vectors, the eigenvectors of the triangular result, carried into Z.
template <class Cell>
void LRIterate(EigenWork<Cell>& w, bool vectors) {
  auto& H = w.H;
  auto& Z = w.Z.a;
  const int n = int(w.n);
  const WReal eps = MachineEpsilon;

  w.ShiftSum = Zero;
  for (int i = 1; i <= n && vectors; ++i)
    for (int j = 1; j <= n; ++j) Z[i][j] = i == j ? One : Zero;
  int en = n;
  w.Its = 0;
  WReal bound = HessenbergBound(w);  // of the Hessenberg part's CAbs1

  while (en >= 1) {
    // A negligible subdiagonal element splits the matrix at l.
    int l = en;
    for (; l >= 2; --l)
      if (WMag1(ToWork(H[l][l - 1])) <= eps * (WMag1(ToWork(H[l - 1][l - 1])) + WMag1(ToWork(H[l][l])))) break;
    if (l < 2) l = 1;

    if (l == en) {  // a root is found
      const WComplex h = ToWork(H[en][en]);
      WComplex r{h.re + w.ShiftSum.re, h.im + w.ShiftSum.im};
      w.W[en] = r;
      WStore(H[en][en], r);
      if (WMag1(r) > bound) bound = WMag1(r);
      if (ErrorFlag) return;
      --en;
      w.Its = 0;
      continue;
    }
    if (w.Its == unsigned(EigenMaxSteps)) {
      ExecutionError(ErrIterates);
      return;
    }
    if (env::UserBreakRequested()) {
      ExecutionError(ErrUserBreak);
      return;
    }

    WComplex s = ChooseShift(w, en);
    if (ErrorFlag) return;
    WReal stepBound = StepGrowth * (bound + WMag1(s));
    if (stepBound > StepLimit) {  // the running bound may be far too large
      bound = HessenbergBound(w);
      stepBound = StepGrowth * (bound + WMag1(s));
    }
    const bool tested = stepBound > StepLimit;
    if (!tested) bound = stepBound;  // after a tested step it is measured again
    for (int i = 1; i <= en; ++i) {
      const WComplex h = ToWork(H[i][i]);
      StepStore(H[i][i], WComplex{h.re - s.re, h.im - s.im}, tested);
    }
    w.ShiftSum.re += s.re;
    w.ShiftSum.im += s.im;
    ++w.Its;

    // Two small consecutive subdiagonal elements: the step starts below the
    // second of them, at row m + 1.
    WReal X = WMag1(ToWork(H[en - 1][en - 1]));
    WReal Y = WMag1(ToWork(H[en][en - 1]));
    WReal Zs = WMag1(ToWork(H[en][en]));
    int m = en - 1;
    for (; m >= l + 1; --m) {
      WReal Yi = Y;
      Y = WMag1(ToWork(H[m][m - 1]));
      WReal Xi = Zs;
      Zs = X;
      X = WMag1(ToWork(H[m - 1][m - 1]));
      if (Y <= eps * Zs / Yi * (Zs + X + Xi)) break;
    }
    if (m < l + 1) m = l;

    // Triangular decomposition H = L*R with interchanges; the multiplier is
    // used as it is stored. An interchange of rows i-1 and i is made in the
    // same pass over the two rows as the elimination: the pivot row goes to
    // row i-1 and row i receives the reduced row. The rows are chosen without
    // a branch, the choice being about as often one way as the other.
    for (int i = m + 1; i <= en; ++i) {
      Cell* const upper = H[i - 1];
      Cell* const lower = H[i];
      const bool exchange = WMag1(ToWork(upper[i - 1])) < WMag1(ToWork(lower[i - 1]));
      const Cell* const pivot = exchange ? lower : upper;
      const Cell* const reduced = exchange ? upper : lower;
      WComplex z;
      WDiv(z, ToWork(reduced[i - 1]), ToWork(pivot[i - 1]));
      w.W[i].re = exchange ? 1 : -1;
      if (ErrorFlag) return;
      upper[i - 1] = pivot[i - 1];
      WStore(lower[i - 1], z);
      z = ToWork(lower[i - 1]);
      for (int j = i; j <= n; ++j) {
        const Cell p = pivot[j];
        WComplex r = ToWork(reduced[j]);
        upper[j] = p;
        WMulSub(r, z, ToWork(p));
        StepStore(lower[j], r, tested);
      }
    }

    // Composition R*L. Step j (m < j <= en) takes x = h[j][j-1], sets that
    // element to 0, exchanges columns j-1 and j when rows j-1 and j were
    // interchanged, and adds x times column j to column j-1, in rows 1..j of
    // H and in every row of Z. A row meets the steps one after the other and
    // the rows do not meet each other, so the steps are made row by row:
    // column j of a row is read once, and kept from step j, where it is
    // the column added, to step j+1, where it receives. Every element sees
    // the same operations in the same order as step by step.
    Cell mult[EigenMaxOrder + 1];  // as stored: cheaper to read in the loops
    bool exchanged[EigenMaxOrder + 1];
    for (int j = m + 1; j <= en; ++j) {
      mult[j] = H[j][j - 1];
      exchanged[j] = w.W[j].re > 0;
    }
    for (int i = 1; i <= en; ++i) {
      Cell* const row = H[i];
      const int first = i > m + 1 ? i : m + 1;
      // column first-1, 0 when it is row i's own subdiagonal element
      WComplex c = i > m ? Zero : ToWork(row[m]);
      for (int j = first; j <= en; ++j) {
        WComplex b = ToWork(row[j]);
        if (exchanged[j]) Swap(b, c);
        WMulAdd(c, ToWork(mult[j]), b);
        StepStore(row[j - 1], c, tested);
        c = b;
      }
      if (exchanged[en]) StepStore(row[en], c, tested);  // a value read from H; else row[en] itself
    }
    for (int i = 1; i <= n && vectors; ++i) {
      WComplex* const row = Z[i];
      WComplex c = row[m];
      for (int j = m + 1; j <= en; ++j) {
        WComplex b = row[j];
        if (exchanged[j]) Swap(b, c);
        WMulAdd(c, ToWork(mult[j]), b);
        row[j - 1] = c;
        c = b;
      }
      if (exchanged[en]) row[en] = c;  // else c is row[en] as it was
    }
    if (ErrorFlag) return;
    if (tested) bound = HessenbergBound(w);
  }
  if (!vectors || n == 1) return;

  // The norm of the triangular matrix stands in for an exactly zero
  // difference of two eigenvalues in the back-substitution. When it is 0 the
  // triangular matrix is 0 and its upper triangle already holds the unit
  // vectors' components.
  WReal norm = 0;
  for (int i = 1; i <= n; ++i) {
    norm += WAbs1(w.W[i]);
    for (int j = i + 1; j <= n; ++j) norm += WAbs1(ToWork(H[i][j]));
  }
  if (norm == 0) return;

  // Eigenvectors of the triangular matrix overwrite its upper triangle
  // column by column; last[j] is the last component of column j.
  WReal last[EigenMaxOrder + 1];
  last[1] = 1;
  for (int e = n; e >= 2; --e) {
    last[e] = 1;
    if (!SolveColumn(w, e, eps * norm)) last[e] = SolveColumnScaled(w, e, eps * norm);
  }

  // Vectors of the Hessenberg matrix: Z := Z * (the triangle of vectors).
  for (int j = n; j >= 1; --j) {
    for (int i = 1; i <= n; ++i) {
      WComplex acc = Z[i][j];
      if (last[j] != 1) acc = WComplex{acc.re * last[j], acc.im * last[j]};
      for (int k = 1; k <= j - 1; ++k) WMulAdd(acc, Z[i][k], ToWork(H[k][j]));
      Z[i][j] = acc;
    }
  }
}

// Undoes the reduction on the eigenvectors: the multipliers kept below the
// subdiagonal and the row exchanges, last step first.
template <class Cell>
void BackTransform(EigenWork<Cell>& w) {
  const auto& H = w.H;
  auto& Z = w.Z.a;
  const int n = int(w.n);
  for (int m = n - 1; m >= 2; --m) {
    // Rows m+1..n each add a multiple of row m, which stays as it is: the
    // additions are made column by column, each element of row m read once.
    int rows[EigenMaxOrder + 1];
    int count = 0;
    for (int i = m + 1; i <= n; ++i)
      if (!WIsZero(ToWork(H[i][m - 1]))) rows[count++] = i;
    for (int j = 1; j <= n && count > 0; ++j) {
      const WComplex b = Z[m][j];
      for (int k = 0; k < count; ++k) WMulAdd(Z[rows[k]][j], ToWork(H[rows[k]][m - 1]), b);
    }
    const int p = int(w.Swap[m]);
    if (p != m)
      for (int j = 1; j <= n; ++j) Swap(Z[p][j], Z[m][j]);
  }
}

namespace {

// The clean-up of the eigenvectors described in the header: a unit phase per
// column, and for a real matrix an exactly real column where the imaginary
// parts are only rounding. The cleaned vectors go straight to V as stored
// reals, each formed once; TRUE when one of them cannot be stored (V is then
// not complete).
template <class Cell>
bool CleanUpVectors(const EigenWork<Cell>& w, bool realMatrix, Complex (*V)[EigenMaxOrder + 1]) {
  const auto& Z = w.Z.a;
  const int n = int(w.n);
  const WReal roundingLevel = n * 0x1p-52L;
  bool beyond = false;
  auto store = [&beyond](Complex& cell, const WComplex& v) {
    beyond = beyond || WBeyondStorage(v);
    cell = beyond ? Complex{0, 0} : ToStored(v);
  };
  for (int j = 1; j <= n; ++j) {
    // The element of largest modulus, the first of equal ones. A modulus is
    // formed only where the square sum does not already show it smaller:
    // the square sums and the moduli are each within a few units of the
    // 64-bit mantissa of the exact values, so a square sum below the
    // leader's by the relative margin 2^-56 has the smaller modulus.
    constexpr WReal Margin = 1 - 0x1p-56L;
    int big = 1;
    WReal bigAbs = WHypot(Z[1][j].re, Z[1][j].im);
    WReal bigSquare = Z[1][j].re * Z[1][j].re + Z[1][j].im * Z[1][j].im;
    for (int i = 2; i <= n; ++i) {
      const WReal square = Z[i][j].re * Z[i][j].re + Z[i][j].im * Z[i][j].im;
      if (square < bigSquare * Margin) continue;
      WReal a = WHypot(Z[i][j].re, Z[i][j].im);
      if (a > bigAbs) {
        bigAbs = a;
        big = i;
        bigSquare = square;
      }
    }
    if (bigAbs < control::Tiny) {
      for (int i = 1; i <= n; ++i) store(V[i][j], Z[i][j]);
      continue;
    }
    const WComplex u{Z[big][j].re / bigAbs, -Z[big][j].im / bigAbs};
    bool onlyRounding = true;
    for (int i = 1; i <= n; ++i) {
      const WComplex z = Z[i][j];
      const WComplex r = i == big ? WComplex{bigAbs, 0} : WComplex{z.re * u.re - z.im * u.im, z.re * u.im + z.im * u.re};
      onlyRounding = onlyRounding && WAbs(r.im) <= roundingLevel * bigAbs;
      store(V[i][j], r);
    }
    if (realMatrix && onlyRounding)
      for (int i = 1; i <= n; ++i) V[i][j].im = 0;
  }
  return beyond;
}

bool AllReal(const Matrix& A) {
  for (int k = 0; k < values::Count(A); ++k)
    if (A.elems[k].im != 0) return false;
  return true;
}

template <class Cell>
void Compute(bool wantVectors, Matrix& X1, Matrix& X2, const Matrix& A) {
  EigenWork<Cell> w;
  {
    values::WorkArray in;
    unsigned m = 0;
    values::ToWorkArray(A, in, m, w.n);
    if (ErrorFlag) return;
    for (unsigned i = 1; i <= w.n; ++i)
      for (unsigned j = 1; j <= w.n; ++j) WStore(w.H[i][j], ToWork(in.a[i][j]));
  }
  ReduceToHessenberg(w);
  if (!ErrorFlag) LRIterate(w, wantVectors);
  // The accumulations are unguarded; a result that cannot be stored
  // (possible only for defective matrices of extreme scale) is reported.
  bool overflow = false;
  Complex V[EigenMaxOrder + 1][EigenMaxOrder + 1];  // the eigenvectors as stored
  if (!ErrorFlag && wantVectors) {
    BackTransform(w);
    overflow = CleanUpVectors(w, AllReal(A), V);
  }
  if (ErrorFlag) return;

  const int n = int(w.n);
  for (int i = 1; i <= n; ++i) overflow = overflow || WBeyondStorage(w.W[i]);
  if (overflow) {
    ExecutionError(ErrOverflow);
    return;
  }
  if (!wantVectors) {
    values::NewMatrix(X1, unsigned(n), 1);
    if (ErrorFlag) return;
    for (int i = 1; i <= n; ++i) values::Elem(X1, i, 1) = ToStored(w.W[i]);
    return;
  }
  values::NewMatrix(X1, unsigned(n), unsigned(n));
  values::NewMatrix(X2, unsigned(n), unsigned(n));
  if (ErrorFlag) {
    values::DisposeMatrix(X1);
    return;
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      values::Elem(X1, i, j) = i == j ? ToStored(w.W[i]) : Complex{0, 0};
      values::Elem(X2, i, j) = V[i][j];
    }
}

}  // namespace

template void ReduceToHessenberg(EigenWork<Complex>&);
template void ReduceToHessenberg(EigenWork<WComplex>&);
template void LRIterate(EigenWork<Complex>&, bool);
template void LRIterate(EigenWork<WComplex>&, bool);
template void BackTransform(EigenWork<Complex>&);
template void BackTransform(EigenWork<WComplex>&);

void EigenCompute(bool wantVectors, Matrix& X1, Matrix& X2, const Matrix& A, EigenStorage storage) {
  X1 = values::EmptyMatrix;
  X2 = values::EmptyMatrix;
  if (storage == EigenStorage::Stored)
    Compute<Complex>(wantVectors, X1, X2, A);
  else
    Compute<WComplex>(wantVectors, X1, X2, A);
}

void Eigenvalues(Matrix& E, const Matrix& A) {
  E = values::EmptyMatrix;
  if (A.rows != A.cols) {
    ExecutionError(ErrNotSquareOne);
    return;
  }
  Matrix unused;
  EigenCompute(false, E, unused, A);
}

void EigenSystem(Matrix& V, Matrix& D, const Matrix& A) {
  V = values::EmptyMatrix;
  D = values::EmptyMatrix;
  if (A.rows != A.cols) {
    ExecutionError(ErrNotSquareTwo);
    return;
  }
  EigenCompute(true, D, V, A);
}

}  // namespace numeric
