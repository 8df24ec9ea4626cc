// EIGENVAL: complex LR algorithm for the eigenvalues and eigenvectors of a
// matrix of order at most 10.
#include "numeric/eigenval.h"

#include "control/qverrors.h"
#include "env/qvdos.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"

namespace numeric {

using control::ErrorFlag;
using control::ExecutionError;
using values::Complex;
using values::Matrix;
using values::WorkArray;

namespace {

constexpr int ErrNotSquareOne = 88;   // "" eig(A)" legal only if A is square"
constexpr int ErrNotSquareTwo = 89;   // "" [V D]=eig(A)" legal only if A is square"
constexpr int ErrIterates = 86;       // "30 iterates exceeded while computing eigenvalues"
constexpr int ErrUserBreak = 87;      // "User break while computing eigenvalues"

constexpr Complex Zero{0, 0};
constexpr Complex One{1, 0};

inline bool IsZero(Complex z) { return z.re == 0 && z.im == 0; }
inline long double Abs(long double x) { return x < 0 ? -x : x; }

void SwapElems(Complex& a, Complex& b) {
  Complex t = a;
  a = b;
  b = t;
}

}  // namespace

// Stabilised elementary similarity transformations to upper Hessenberg form.
// The multiplier of row i in step m stays at H[i][m-1]; the exchanged row is
// remembered in Swap[m] for the back-transformation.
void ReduceToHessenberg(EigenWork& w) {
  WorkArray& H = w.H;
  const int n = int(w.n);
  for (int m = 2; m <= n - 1; ++m) {
    Complex x = Zero;
    int p = m;
    for (int j = m; j <= n; ++j) {
      if (CAbs1(H.a[j][m - 1]) > CAbs1(x)) {
        x = H.a[j][m - 1];
        p = j;
      }
    }
    w.Swap[m] = unsigned(p);
    if (p != m) {
      for (int j = m - 1; j <= n; ++j) SwapElems(H.a[p][j], H.a[m][j]);
      for (int j = 1; j <= n; ++j) SwapElems(H.a[j][p], H.a[j][m]);
    }
    if (IsZero(x)) continue;
    for (int i = m + 1; i <= n; ++i) {
      Complex y = H.a[i][m - 1];
      if (IsZero(y)) continue;
      CDiv(y, y, x);
      if (ErrorFlag) return;
      H.a[i][m - 1] = y;
      for (int j = m; j <= n; ++j) CMulSub(H.a[i][j], y, H.a[m][j]);
      for (int j = 1; j <= n; ++j) CMulAdd(H.a[j][m], y, H.a[j][i]);
    }
  }
}

namespace {

// The shift of one LR step on the active block ending at row en.
Complex ChooseShift(const EigenWork& w, int en) {
  const WorkArray& H = w.H;
  Complex s;
  if (w.Its == unsigned(EigenShiftStep1) || w.Its == unsigned(EigenShiftStep2)) {
    Complex below = en > 2 ? H.a[en - 1][en - 2] : Zero;
    s.re = double(Abs(H.a[en][en - 1].re) + Abs(below.re));
    s.im = double(Abs(H.a[en][en - 1].im) + Abs(below.im));
    return s;
  }
  s = H.a[en][en];
  Complex x;
  CMul(x, H.a[en - 1][en], H.a[en][en - 1]);
  if (ErrorFlag || IsZero(x)) return s;
  Complex y;
  y.re = double(((long double)H.a[en - 1][en - 1].re - s.re) / 2);
  y.im = double(((long double)H.a[en - 1][en - 1].im - s.im) / 2);
  Complex q;
  q.re = double((long double)y.re * y.re - (long double)y.im * y.im + x.re);
  q.im = double(2 * (long double)y.re * y.im + x.im);
  Complex zz;
  CSqrt(zz, q);
  if ((long double)y.re * zz.re + (long double)y.im * zz.im < 0) {
    zz.re = -zz.re;
    zz.im = -zz.im;
  }
  Complex d{y.re + zz.re, y.im + zz.im};
  CDiv(x, x, d);
  if (ErrorFlag) return s;
  s.re -= x.re;
  s.im -= x.im;
  return s;
}

}  // namespace

// Shifted LR iteration on the Hessenberg matrix (with interchanges), then the
// eigenvectors of the triangular result, carried into Z.
void LRIterate(EigenWork& w) {
  WorkArray& H = w.H;
  WorkArray& Z = w.Z;
  const int n = int(w.n);
  const long double eps = MachineEpsilon;

  w.ShiftSum = Zero;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) Z.a[i][j] = i == j ? One : Zero;
  int en = n;
  w.Its = 0;

  while (en >= 1) {
    // A negligible subdiagonal element splits the matrix at l.
    int l = en;
    for (; l >= 2; --l) {
      if (CAbs1(H.a[l][l - 1]) <= eps * ((long double)CAbs1(H.a[l - 1][l - 1]) + CAbs1(H.a[l][l]))) break;
    }
    if (l < 2) l = 1;

    if (l == en) {  // a root is found
      Complex& r = w.W[en];
      r.re = H.a[en][en].re + w.ShiftSum.re;
      r.im = H.a[en][en].im + w.ShiftSum.im;
      H.a[en][en] = r;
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

    Complex s = ChooseShift(w, en);
    if (ErrorFlag) return;
    for (int i = 1; i <= en; ++i) {
      H.a[i][i].re -= s.re;
      H.a[i][i].im -= s.im;
    }
    w.ShiftSum.re += s.re;
    w.ShiftSum.im += s.im;
    ++w.Its;

    // Two small consecutive subdiagonal elements: the step starts below the
    // second of them, at row m + 1.
    long double X = CAbs1(H.a[en - 1][en - 1]);
    long double Y = CAbs1(H.a[en][en - 1]);
    long double Zs = CAbs1(H.a[en][en]);
    int m = en - 1;
    for (; m >= l + 1; --m) {
      long double Yi = Y;
      Y = CAbs1(H.a[m][m - 1]);
      long double Xi = Zs;
      Zs = X;
      X = CAbs1(H.a[m - 1][m - 1]);
      if (Y <= eps * Zs / Yi * (Zs + X + Xi)) break;
    }
    if (m < l + 1) m = l;

    // Triangular decomposition H = L*R with interchanges.
    for (int i = m + 1; i <= en; ++i) {
      Complex x = H.a[i - 1][i - 1];
      Complex y = H.a[i][i - 1];
      Complex z;
      if (CAbs1(x) < CAbs1(y)) {
        for (int j = i - 1; j <= n; ++j) SwapElems(H.a[i - 1][j], H.a[i][j]);
        CDiv(z, x, y);
        w.W[i].re = 1;
      } else {
        CDiv(z, y, x);
        w.W[i].re = -1;
      }
      if (ErrorFlag) return;
      H.a[i][i - 1] = z;
      for (int j = i; j <= n; ++j) CMulSub(H.a[i][j], z, H.a[i - 1][j]);
    }

    // Composition R*L.
    for (int j = m + 1; j <= en; ++j) {
      Complex x = H.a[j][j - 1];
      H.a[j][j - 1] = Zero;
      if (w.W[j].re > 0) {
        for (int i = 1; i <= j; ++i) SwapElems(H.a[i][j - 1], H.a[i][j]);
        for (int i = 1; i <= n; ++i) SwapElems(Z.a[i][j - 1], Z.a[i][j]);
      }
      for (int i = 1; i <= j; ++i) CMulAdd(H.a[i][j - 1], x, H.a[i][j]);
      for (int i = 1; i <= n; ++i) CMulAdd(Z.a[i][j - 1], x, Z.a[i][j]);
    }
  }

  // The norm of the triangular matrix stands in for an exactly zero
  // difference of two eigenvalues in the back-substitution.
  long double norm = 0;
  for (int i = 1; i <= n; ++i) {
    norm += CAbs1(w.W[i]);
    for (int j = i + 1; j <= n; ++j) norm += CAbs1(H.a[i][j]);
  }
  if (n == 1) return;

  // Eigenvectors of the triangular matrix, each with its last component 1,
  // overwrite its upper triangle column by column.
  for (int e = n; e >= 2; --e) {
    Complex x = w.W[e];
    for (int i = e - 1; i >= 1; --i) {
      Complex acc = H.a[i][e];
      for (int j = i + 1; j <= e - 1; ++j) CMulAdd(acc, H.a[i][j], H.a[j][e]);
      Complex y{x.re - w.W[i].re, x.im - w.W[i].im};
      if (IsZero(y)) y = Complex{double(eps * norm), 0};
      CDiv(H.a[i][e], acc, y);
      if (ErrorFlag) return;
    }
  }

  // Vectors of the Hessenberg matrix: Z := Z * (unit upper triangle).
  for (int j = n; j >= 1; --j) {
    for (int i = 1; i <= n; ++i) {
      Complex acc = Z.a[i][j];
      for (int k = 1; k <= j - 1; ++k) CMulAdd(acc, Z.a[i][k], H.a[k][j]);
      Z.a[i][j] = acc;
    }
  }
}

// Undoes the reduction on the eigenvectors: the multipliers kept below the
// subdiagonal and the row exchanges, last step first.
void BackTransform(EigenWork& w) {
  const WorkArray& H = w.H;
  WorkArray& Z = w.Z;
  const int n = int(w.n);
  for (int m = n - 1; m >= 2; --m) {
    for (int i = m + 1; i <= n; ++i) {
      Complex x = H.a[i][m - 1];
      if (IsZero(x)) continue;
      for (int j = 1; j <= n; ++j) CMulAdd(Z.a[i][j], x, Z.a[m][j]);
    }
    int p = int(w.Swap[m]);
    if (p != m)
      for (int j = 1; j <= n; ++j) SwapElems(Z.a[p][j], Z.a[m][j]);
  }
}

namespace {

// The clean-up of the eigenvectors described in the header: a unit phase per
// column, and for a real matrix an exactly real column where the imaginary
// parts are only rounding.
void CleanUpVectors(EigenWork& w, bool realMatrix) {
  WorkArray& Z = w.Z;
  const int n = int(w.n);
  const long double roundingLevel = n * 0x1p-52L;
  for (int j = 1; j <= n; ++j) {
    int big = 1;
    long double bigAbs = CAbs(Z.a[1][j]);
    for (int i = 2; i <= n; ++i) {
      long double a = CAbs(Z.a[i][j]);
      if (a > bigAbs) {
        bigAbs = a;
        big = i;
      }
    }
    if (bigAbs < control::Tiny) continue;
    Complex u{double(Z.a[big][j].re / bigAbs), double(-Z.a[big][j].im / bigAbs)};
    for (int i = 1; i <= n; ++i) CMul(Z.a[i][j], Z.a[i][j], u);
    if (ErrorFlag) return;
    Z.a[big][j].im = 0;
    if (!realMatrix) continue;
    bool onlyRounding = true;
    for (int i = 1; i <= n && onlyRounding; ++i) onlyRounding = Abs(Z.a[i][j].im) <= roundingLevel * bigAbs;
    if (onlyRounding)
      for (int i = 1; i <= n; ++i) Z.a[i][j].im = 0;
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
  unsigned m = 0;
  values::ToWorkArray(A, w.H, m, w.n);
  if (ErrorFlag) return;
  ReduceToHessenberg(w);
  if (!ErrorFlag) LRIterate(w);
  if (!ErrorFlag && wantVectors) {
    BackTransform(w);
    CleanUpVectors(w, AllReal(A));
  }
  if (ErrorFlag) return;

  const unsigned n = w.n;
  if (!wantVectors) {
    values::NewMatrix(X1, n, 1);
    if (ErrorFlag) return;
    for (unsigned i = 1; i <= n; ++i) values::Elem(X1, int(i), 1) = w.W[i];
    return;
  }
  values::NewMatrix(X1, n, n);
  if (ErrorFlag) return;
  for (unsigned i = 1; i <= n; ++i)
    for (unsigned j = 1; j <= n; ++j) values::Elem(X1, int(i), int(j)) = i == j ? w.W[i] : Zero;
  values::FromWorkArray(X2, n, n, w.Z);
  if (ErrorFlag) values::DisposeMatrix(X1);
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
