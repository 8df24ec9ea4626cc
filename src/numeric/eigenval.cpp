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

inline void Swap(WComplex& a, WComplex& b) {
  WComplex t = a;
  a = b;
  b = t;
}

}  // namespace

// Stabilised elementary similarity transformations to upper Hessenberg form.
// The multiplier of row i in step m stays at H[i][m-1]; the exchanged row is
// remembered in Swap[m] for the back-transformation.
void ReduceToHessenberg(EigenWork& w) {
  auto& H = w.H.a;
  const int n = int(w.n);
  for (int m = 2; m <= n - 1; ++m) {
    WComplex x = Zero;
    WReal xAbs = 0;
    int p = m;
    for (int j = m; j <= n; ++j) {
      WReal a = WAbs1(H[j][m - 1]);
      if (a > xAbs) {
        x = H[j][m - 1];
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
      WComplex y = H[i][m - 1];
      if (WIsZero(y)) continue;
      WDiv(y, y, x);
      if (ErrorFlag) return;
      H[i][m - 1] = y;
      for (int j = m; j <= n; ++j) WMulSub(H[i][j], y, H[m][j]);
      for (int j = 1; j <= n; ++j) WMulAdd(H[j][m], y, H[j][i]);
    }
  }
}

namespace {

// The shift of one LR step on the active block ending at row en: every 10th
// and 20th step an exceptional one, otherwise the eigenvalue of the trailing
// 2-by-2 block nearer to h[en][en].
WComplex ChooseShift(const EigenWork& w, int en) {
  const auto& H = w.H.a;
  if (w.Its == unsigned(EigenShiftStep1) || w.Its == unsigned(EigenShiftStep2)) {
    WComplex below = en > 2 ? H[en - 1][en - 2] : Zero;
    return WComplex{WAbs(H[en][en - 1].re) + WAbs(below.re), WAbs(H[en][en - 1].im) + WAbs(below.im)};
  }
  WComplex s = H[en][en];
  WComplex x;
  WMul(x, H[en - 1][en], H[en][en - 1]);
  if (ErrorFlag || WIsZero(x)) return s;
  WComplex y{(H[en - 1][en - 1].re - s.re) / 2, (H[en - 1][en - 1].im - s.im) / 2};
  WComplex zz = WCSqrt(WComplex{y.re * y.re - y.im * y.im + x.re, 2 * y.re * y.im + x.im});
  if (y.re * zz.re + y.im * zz.im < 0) zz = WComplex{-zz.re, -zz.im};
  WDiv(x, x, WComplex{y.re + zz.re, y.im + zz.im});
  if (ErrorFlag) return s;
  return WComplex{s.re - x.re, s.im - x.im};
}

}  // namespace

// Shifted LR iteration on the Hessenberg matrix (with interchanges), then the
// eigenvectors of the triangular result, carried into Z.
void LRIterate(EigenWork& w, bool vectors) {
  auto& H = w.H.a;
  auto& Z = w.Z.a;
  const int n = int(w.n);
  const WReal eps = MachineEpsilon;

  w.ShiftSum = Zero;
  for (int i = 1; i <= n && vectors; ++i)
    for (int j = 1; j <= n; ++j) Z[i][j] = i == j ? One : Zero;
  int en = n;
  w.Its = 0;

  while (en >= 1) {
    // A negligible subdiagonal element splits the matrix at l.
    int l = en;
    for (; l >= 2; --l)
      if (WAbs1(H[l][l - 1]) <= eps * (WAbs1(H[l - 1][l - 1]) + WAbs1(H[l][l]))) break;
    if (l < 2) l = 1;

    if (l == en) {  // a root is found
      WComplex r{H[en][en].re + w.ShiftSum.re, H[en][en].im + w.ShiftSum.im};
      w.W[en] = r;
      H[en][en] = r;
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
    for (int i = 1; i <= en; ++i) {
      H[i][i].re -= s.re;
      H[i][i].im -= s.im;
    }
    w.ShiftSum.re += s.re;
    w.ShiftSum.im += s.im;
    ++w.Its;

    // Two small consecutive subdiagonal elements: the step starts below the
    // second of them, at row m + 1.
    WReal X = WAbs1(H[en - 1][en - 1]);
    WReal Y = WAbs1(H[en][en - 1]);
    WReal Zs = WAbs1(H[en][en]);
    int m = en - 1;
    for (; m >= l + 1; --m) {
      WReal Yi = Y;
      Y = WAbs1(H[m][m - 1]);
      WReal Xi = Zs;
      Zs = X;
      X = WAbs1(H[m - 1][m - 1]);
      if (Y <= eps * Zs / Yi * (Zs + X + Xi)) break;
    }
    if (m < l + 1) m = l;

    // Triangular decomposition H = L*R with interchanges.
    for (int i = m + 1; i <= en; ++i) {
      WComplex x = H[i - 1][i - 1];
      WComplex y = H[i][i - 1];
      WComplex z;
      if (WAbs1(x) < WAbs1(y)) {
        for (int j = i - 1; j <= n; ++j) Swap(H[i - 1][j], H[i][j]);
        WDiv(z, x, y);
        w.W[i].re = 1;
      } else {
        WDiv(z, y, x);
        w.W[i].re = -1;
      }
      if (ErrorFlag) return;
      H[i][i - 1] = z;
      for (int j = i; j <= n; ++j) WMulSub(H[i][j], z, H[i - 1][j]);
    }

    // Composition R*L.
    for (int j = m + 1; j <= en; ++j) {
      WComplex x = H[j][j - 1];
      H[j][j - 1] = Zero;
      if (w.W[j].re > 0) {
        for (int i = 1; i <= j; ++i) Swap(H[i][j - 1], H[i][j]);
        if (vectors)
          for (int i = 1; i <= n; ++i) Swap(Z[i][j - 1], Z[i][j]);
      }
      for (int i = 1; i <= j; ++i) WMulAdd(H[i][j - 1], x, H[i][j]);
      if (vectors)
        for (int i = 1; i <= n; ++i) WMulAdd(Z[i][j - 1], x, Z[i][j]);
    }
  }

  // The norm of the triangular matrix stands in for an exactly zero
  // difference of two eigenvalues in the back-substitution.
  WReal norm = 0;
  for (int i = 1; i <= n; ++i) {
    norm += WAbs1(w.W[i]);
    for (int j = i + 1; j <= n; ++j) norm += WAbs1(H[i][j]);
  }
  if (n == 1) return;

  // Eigenvectors of the triangular matrix, each with its last component 1,
  // overwrite its upper triangle column by column.
  for (int e = n; e >= 2; --e) {
    const WComplex x = w.W[e];
    for (int i = e - 1; i >= 1; --i) {
      WComplex acc = H[i][e];
      for (int j = i + 1; j <= e - 1; ++j) WMulAdd(acc, H[i][j], H[j][e]);
      WComplex y{x.re - w.W[i].re, x.im - w.W[i].im};
      if (WIsZero(y)) y = WComplex{eps * norm, 0};
      WDiv(H[i][e], acc, y);
      if (ErrorFlag) return;
    }
  }

  // Vectors of the Hessenberg matrix: Z := Z * (unit upper triangle).
  if (!vectors) return;
  for (int j = n; j >= 1; --j) {
    for (int i = 1; i <= n; ++i) {
      WComplex acc = Z[i][j];
      for (int k = 1; k <= j - 1; ++k) WMulAdd(acc, Z[i][k], H[k][j]);
      Z[i][j] = acc;
    }
  }
}

// Undoes the reduction on the eigenvectors: the multipliers kept below the
// subdiagonal and the row exchanges, last step first.
void BackTransform(EigenWork& w) {
  const auto& H = w.H.a;
  auto& Z = w.Z.a;
  const int n = int(w.n);
  for (int m = n - 1; m >= 2; --m) {
    for (int i = m + 1; i <= n; ++i) {
      const WComplex x = H[i][m - 1];
      if (WIsZero(x)) continue;
      for (int j = 1; j <= n; ++j) WMulAdd(Z[i][j], x, Z[m][j]);
    }
    const int p = int(w.Swap[m]);
    if (p != m)
      for (int j = 1; j <= n; ++j) Swap(Z[p][j], Z[m][j]);
  }
}

namespace {

// The clean-up of the eigenvectors described in the header: a unit phase per
// column, and for a real matrix an exactly real column where the imaginary
// parts are only rounding.
void CleanUpVectors(EigenWork& w, bool realMatrix) {
  auto& Z = w.Z.a;
  const int n = int(w.n);
  const WReal roundingLevel = n * 0x1p-52L;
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
    if (bigAbs < control::Tiny) continue;
    const WComplex u{Z[big][j].re / bigAbs, -Z[big][j].im / bigAbs};
    for (int i = 1; i <= n; ++i) {
      const WComplex z = Z[i][j];
      Z[i][j] = WComplex{z.re * u.re - z.im * u.im, z.re * u.im + z.im * u.re};
    }
    Z[big][j] = WComplex{bigAbs, 0};
    if (!realMatrix) continue;
    bool onlyRounding = true;
    for (int i = 1; i <= n && onlyRounding; ++i) onlyRounding = WAbs(Z[i][j].im) <= roundingLevel * bigAbs;
    if (onlyRounding)
      for (int i = 1; i <= n; ++i) Z[i][j].im = 0;
  }
}

bool AllReal(const Matrix& A) {
  for (int k = 0; k < values::Count(A); ++k)
    if (A.elems[k].im != 0) return false;
  return true;
}

}  // namespace

void EigenCompute(bool wantVectors, Matrix& X1, Matrix& X2, const Matrix& A) {
  X1 = values::EmptyMatrix;
  X2 = values::EmptyMatrix;
  EigenWork w;
  {
    values::WorkArray in;
    unsigned m = 0;
    values::ToWorkArray(A, in, m, w.n);
    if (ErrorFlag) return;
    for (unsigned i = 1; i <= w.n; ++i)
      for (unsigned j = 1; j <= w.n; ++j) w.H.a[i][j] = ToWork(in.a[i][j]);
  }
  ReduceToHessenberg(w);
  if (!ErrorFlag) LRIterate(w, wantVectors);
  if (!ErrorFlag && wantVectors) {
    BackTransform(w);
    CleanUpVectors(w, AllReal(A));
  }
  if (ErrorFlag) return;

  // The accumulations are unguarded; a result that cannot be stored
  // (possible only for defective matrices of extreme scale) is reported.
  const int n = int(w.n);
  bool overflow = false;
  for (int i = 1; i <= n; ++i) {
    overflow = overflow || WBeyondStorage(w.W[i]);
    for (int j = 1; wantVectors && j <= n; ++j) overflow = overflow || WBeyondStorage(w.Z.a[i][j]);
  }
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
      values::Elem(X2, i, j) = ToStored(w.Z.a[i][j]);
    }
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
