// SVDECOMP: Householder QR and the Golub-Reinsch singular value decomposition
// of complex matrices of at most 10 rows and columns.
#include "numeric/svdecomp.h"

#include "control/qverrors.h"
#include "env/qvdos.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"

namespace numeric {

using control::ErrorFlag;
using control::ExecutionError;
using control::Tiny;
using values::Complex;
using values::Matrix;
using values::WorkArray;

namespace {

constexpr int ErrIterates = 91;   // "30 iterates exceeded while computing singular values"
constexpr int ErrUserBreak = 92;  // "User break while computing singular values"

inline long double Abs(long double x) { return x < 0 ? -x : x; }

// Stores a working value; a result whose CAbs1 is below Tiny becomes exact
// zero, as in the guarded complex routines.
inline void Put(Complex& c, long double re, long double im) {
  if (Abs(re) + Abs(im) < Tiny) {
    c.re = 0;
    c.im = 0;
  } else {
    c.re = double(re);
    c.im = double(im);
  }
}

inline double Flush(long double x) { return Abs(x) < Tiny ? 0.0 : double(x); }

// Square root of a non-negative working value of any magnitude: exact
// scalings by powers of four bring the argument into the range of RealSqrt,
// and one Newton step restores the working precision.
long double LSqrt(long double x) {
  if (x <= 0) return 0;
  constexpr long double Down = 0x1p-200L, Up = 0x1p200L;
  long double factor = 1;
  while (x > 1e300L) {
    x *= Down;
    factor *= 0x1p100L;
  }
  while (x < 1e-300L) {
    x *= Up;
    factor *= 0x1p-100L;
  }
  long double y = RealSqrt(double(x));
  y += (x / y - y) / 2;
  return y * factor;
}

// sqrt(a^2 + b^2) without intermediate overflow.
long double Hypot(long double a, long double b) {
  a = Abs(a);
  b = Abs(b);
  if (a < b) {
    long double t = a;
    a = b;
    b = t;
  }
  if (a == 0) return 0;
  long double r = b / a;
  return a * LSqrt(1 + r * r);
}

void SetIdentity(WorkArray& X, unsigned n) {
  for (unsigned i = 1; i <= n; ++i)
    for (unsigned j = 1; j <= n; ++j) X.a[i][j] = Complex{i == j ? 1.0 : 0.0, 0.0};
}

// The unit factor p / |p|; FALSE when |p| is below Tiny.
bool UnitPhase(Complex p, Complex& u, long double& r) {
  r = Hypot(p.re, p.im);
  if (r < Tiny) return false;
  u = Complex{double(p.re / r), double(p.im / r)};
  return true;
}

// Columns p and q of X (rows 1..rows) := (y*c + z*s, z*c - y*s).
void RotateColumns(WorkArray& X, unsigned rows, int p, int q, long double c, long double s) {
  for (unsigned r = 1; r <= rows; ++r) {
    Complex& y = X.a[r][p];
    Complex& z = X.a[r][q];
    long double yr = y.re, yi = y.im, zr = z.re, zi = z.im;
    y.re = double(yr * c + zr * s);
    y.im = double(yi * c + zi * s);
    z.re = double(zr * c - yr * s);
    z.im = double(zi * c - yi * s);
  }
}

void SwapColumns(WorkArray& X, unsigned rows, int p, int q) {
  for (unsigned r = 1; r <= rows; ++r) {
    Complex t = X.a[r][p];
    X.a[r][p] = X.a[r][q];
    X.a[r][q] = t;
  }
}

// The reflection I - v v' / gamma for the pivot alpha (real) and the sum s of
// the squared moduli of the elements to be zeroed: v[0] = alpha - sigma' and
// gamma = sigma^2 - alpha*sigma'.
struct Reflector {
  long double v0;
  long double gamma;
  long double pivot;  // sigma', the new pivot
};

Reflector MakeReflector(long double alpha, long double s) {
  long double sigma = LSqrt(alpha * alpha + s);
  long double sigmaP = alpha >= 0 ? -sigma : sigma;
  return Reflector{alpha - sigmaP, sigma * sigma - alpha * sigmaP, sigmaP};
}

}  // namespace

void PhaseRow(SvdWork& w, int k, int j) {
  Complex u;
  long double r;
  if (!UnitPhase(w.QRWork.a[k][j], u, r)) return;
  Complex cu{u.re, -u.im};
  for (unsigned c = 1; c <= w.n; ++c) CMul(w.QRWork.a[k][c], w.QRWork.a[k][c], cu);
  w.QRWork.a[k][j] = Complex{double(r), 0.0};
  if (w.SVDWantVectors)
    for (unsigned i = 1; i <= w.m; ++i) CMul(w.QRUnitary.a[i][k], w.QRUnitary.a[i][k], u);
}

void PhaseColumn(SvdWork& w, int k, int j) {
  Complex u;
  long double r;
  if (!UnitPhase(w.QRWork.a[k][j], u, r)) return;
  Complex cu{u.re, -u.im};
  for (unsigned i = 1; i <= w.m; ++i) CMul(w.QRWork.a[i][j], w.QRWork.a[i][j], cu);
  w.QRWork.a[k][j] = Complex{double(r), 0.0};
  if (w.SVDWantVectors)
    for (unsigned i = 1; i <= w.n; ++i) CMul(w.SVDRight.a[i][j], w.SVDRight.a[i][j], cu);
}

void ReflectColumn(SvdWork& w, int k, int j) {
  WorkArray& A = w.QRWork;
  const int m = int(w.m), n = int(w.n);
  long double s = 0;
  for (int i = k + 1; i <= m; ++i) s += (long double)A.a[i][j].re * A.a[i][j].re + (long double)A.a[i][j].im * A.a[i][j].im;
  if (s < Tiny) return;
  const Reflector h = MakeReflector(A.a[k][j].re, s);

  // H a = a - v (v' a) / gamma for the columns right of the pivot.
  for (int c = j + 1; c <= n; ++c) {
    long double gr = h.v0 * A.a[k][c].re, gi = h.v0 * A.a[k][c].im;
    for (int i = k + 1; i <= m; ++i) {
      const Complex v = A.a[i][j], a = A.a[i][c];
      gr += (long double)v.re * a.re + (long double)v.im * a.im;
      gi += (long double)v.re * a.im - (long double)v.im * a.re;
    }
    gr /= h.gamma;
    gi /= h.gamma;
    Put(A.a[k][c], A.a[k][c].re - gr * h.v0, A.a[k][c].im - gi * h.v0);
    for (int i = k + 1; i <= m; ++i) {
      const Complex v = A.a[i][j];
      Put(A.a[i][c], A.a[i][c].re - (gr * v.re - gi * v.im), A.a[i][c].im - (gr * v.im + gi * v.re));
    }
  }

  // U := U H, that is U - (U v) v' / gamma.
  if (w.SVDWantVectors) {
    WorkArray& U = w.QRUnitary;
    for (int r = 1; r <= m; ++r) {
      long double gr = h.v0 * U.a[r][k].re, gi = h.v0 * U.a[r][k].im;
      for (int i = k + 1; i <= m; ++i) {
        const Complex v = A.a[i][j], u = U.a[r][i];
        gr += (long double)u.re * v.re - (long double)u.im * v.im;
        gi += (long double)u.re * v.im + (long double)u.im * v.re;
      }
      gr /= h.gamma;
      gi /= h.gamma;
      Put(U.a[r][k], U.a[r][k].re - gr * h.v0, U.a[r][k].im - gi * h.v0);
      for (int i = k + 1; i <= m; ++i) {
        const Complex v = A.a[i][j];  // times conj(v)
        Put(U.a[r][i], U.a[r][i].re - (gr * v.re + gi * v.im), U.a[r][i].im - (gi * v.re - gr * v.im));
      }
    }
  }

  A.a[k][j] = Complex{double(h.pivot), 0.0};
  for (int i = k + 1; i <= m; ++i) A.a[i][j] = Complex{0.0, 0.0};
}

void ReflectRow(SvdWork& w, int k, int j) {
  WorkArray& A = w.QRWork;
  const int m = int(w.m), n = int(w.n);
  long double s = 0;
  for (int c = j + 1; c <= n; ++c) s += (long double)A.a[k][c].re * A.a[k][c].re + (long double)A.a[k][c].im * A.a[k][c].im;
  if (s < Tiny) return;
  const Reflector h = MakeReflector(A.a[k][j].re, s);
  // v = (alpha - sigma', conj(a[k][j+1..n])); for a row x: x H = x - (x v) v' / gamma.
  auto apply = [&](WorkArray& X, int first, int last) {
    for (int r = first; r <= last; ++r) {
      long double gr = h.v0 * X.a[r][j].re, gi = h.v0 * X.a[r][j].im;
      for (int c = j + 1; c <= n; ++c) {
        const Complex a = A.a[k][c], x = X.a[r][c];  // v_c = conj(a)
        gr += (long double)x.re * a.re + (long double)x.im * a.im;
        gi += (long double)x.im * a.re - (long double)x.re * a.im;
      }
      gr /= h.gamma;
      gi /= h.gamma;
      Put(X.a[r][j], X.a[r][j].re - gr * h.v0, X.a[r][j].im - gi * h.v0);
      for (int c = j + 1; c <= n; ++c) {
        const Complex a = A.a[k][c];  // conj(v_c) = a
        Put(X.a[r][c], X.a[r][c].re - (gr * a.re - gi * a.im), X.a[r][c].im - (gr * a.im + gi * a.re));
      }
    }
  };
  apply(A, k + 1, m);
  if (w.SVDWantVectors) apply(w.SVDRight, 1, n);
  A.a[k][j] = Complex{double(h.pivot), 0.0};
  for (int c = j + 1; c <= n; ++c) A.a[k][c] = Complex{0.0, 0.0};
}

void QRDecompose(Matrix& Q, Matrix& R, const Matrix& A) {
  Q = values::EmptyMatrix;
  R = values::EmptyMatrix;
  SvdWork w;
  values::ToWorkArray(A, w.QRWork, w.m, w.n);
  if (ErrorFlag) return;
  SetIdentity(w.QRUnitary, w.m);
  w.SVDWantVectors = true;
  int k = 1;
  for (int j = 1; k <= int(w.m) && j <= int(w.n); ++j) {
    PhaseRow(w, k, j);
    ReflectColumn(w, k, j);
    if (Abs(w.QRWork.a[k][j].re) >= Tiny) ++k;
  }
  if (ErrorFlag) return;
  values::FromWorkArray(Q, w.m, w.m, w.QRUnitary);
  values::FromWorkArray(R, w.m, w.n, w.QRWork);
  if (ErrorFlag) {
    values::DisposeMatrix(Q);
    values::DisposeMatrix(R);
  }
}

void QROnly(Matrix& Q, const Matrix& A) {
  Matrix R;
  QRDecompose(Q, R, A);
  values::DisposeMatrix(R);
}

void BidiagonalSweep(SvdWork& w, int k) {
  long double* const W = w.SVDDiag;
  long double* const E = w.SVDSuper;
  const long double tol = w.SVDTol;
  const bool vectors = w.SVDWantVectors;
  for (int its = 0;;) {
    if (env::UserBreakRequested()) {
      ExecutionError(ErrUserBreak);
      return;
    }
    ++its;

    // Split: e[l] negligible, or w[l-1] negligible (then cancel e[l]).
    int l = k;
    bool cancel = false;
    for (; l >= 1; --l) {
      if (Abs(E[l]) <= tol || l == 1) break;
      if (Abs(W[l - 1]) <= tol) {
        cancel = true;
        break;
      }
    }
    if (cancel) {
      long double c = 0, s = 1;
      for (int i = l; i <= k; ++i) {
        long double f = s * E[i];
        E[i] = c * E[i];
        if (Abs(f) <= tol) break;
        long double g = W[i];
        long double h = Hypot(f, g);
        W[i] = h;
        c = g / h;
        s = -f / h;
        if (vectors) RotateColumns(w.QRUnitary, w.m, l - 1, i, c, s);
      }
    }
    if (l == k) return;  // w[k] has converged

    // Shift from the trailing 2-by-2 block.
    long double x = W[l], y = W[k - 1], g = E[k - 1], h = E[k], z = W[k];
    long double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
    g = Hypot(f, 1);
    f = ((x - z) * (x + z) + h * (y / (f + (f >= 0 ? g : -g)) - h)) / x;

    // Chase the bulge down the block; a zero norm keeps the previous c and s.
    long double c = 1, s = 1;
    for (int j = l; j <= k - 1; ++j) {
      const int i = j + 1;
      g = E[i];
      y = W[i];
      h = s * g;
      g = c * g;
      z = Hypot(f, h);
      E[j] = z;
      if (z != 0) {
        c = f / z;
        s = h / z;
      }
      f = x * c + g * s;
      g = g * c - x * s;
      h = y * s;
      y = y * c;
      if (vectors) RotateColumns(w.SVDRight, w.n, j, i, c, s);
      z = Hypot(f, h);
      W[j] = z;
      if (z != 0) {
        c = f / z;
        s = h / z;
      }
      f = c * g + s * y;
      x = c * y - s * g;
      if (vectors) RotateColumns(w.QRUnitary, w.m, j, i, c, s);
    }
    E[l] = 0;
    E[k] = f;
    W[k] = x;
    if (its == SvdMaxSweeps) {
      ExecutionError(ErrIterates);
      return;
    }
  }
}

namespace {

// Bidiagonalisation, the sweeps, the sign fix and the sort, on w.QRWork
// (m >= n).
void Diagonalise(SvdWork& w) {
  const int n = int(w.n);
  PhaseRow(w, 1, 1);
  ReflectColumn(w, 1, 1);
  for (int k = 2; k <= n; ++k) {
    PhaseColumn(w, k - 1, k);
    ReflectRow(w, k - 1, k);
    PhaseRow(w, k, k);
    ReflectColumn(w, k, k);
  }
  if (ErrorFlag) return;
  long double* const W = w.SVDDiag;
  long double* const E = w.SVDSuper;
  E[1] = 0;
  for (int i = 1; i <= n; ++i) W[i] = w.QRWork.a[i][i].re;
  for (int i = 2; i <= n; ++i) E[i] = w.QRWork.a[i - 1][i].re;
  long double anorm = Abs(W[1]);
  for (int i = 2; i <= n; ++i) {
    long double t = Abs(W[i]) + Abs(E[i]);
    if (t > anorm) anorm = t;
  }
  w.SVDTol = anorm * Tiny;

  for (int k = n; k >= 1; --k) {
    BidiagonalSweep(w, k);
    if (ErrorFlag) return;
    if (W[k] < 0) {
      W[k] = -W[k];
      if (w.SVDWantVectors)
        for (unsigned r = 1; r <= w.n; ++r) {
          w.SVDRight.a[r][k].re = -w.SVDRight.a[r][k].re;
          w.SVDRight.a[r][k].im = -w.SVDRight.a[r][k].im;
        }
    }
  }

  for (int i = 1; i <= n - 1; ++i) {
    int p = i;
    for (int j = i + 1; j <= n; ++j)
      if (W[j] > W[p]) p = j;
    if (p == i) continue;
    long double t = W[i];
    W[i] = W[p];
    W[p] = t;
    if (w.SVDWantVectors) {
      SwapColumns(w.QRUnitary, w.m, i, p);
      SwapColumns(w.SVDRight, w.n, i, p);
    }
  }
}

// Loads A into w (conjugate-transposed when it has fewer rows than columns);
// TRUE when it was transposed.
bool LoadForSvd(SvdWork& w, const Matrix& A, bool vectors) {
  unsigned m = 0, n = 0;
  values::ToWorkArray(A, w.QRWork, m, n);
  if (ErrorFlag) return false;
  bool transposed = m < n;
  if (transposed) {
    WorkArray T;
    for (unsigned i = 1; i <= m; ++i)
      for (unsigned j = 1; j <= n; ++j) T.a[j][i] = Complex{w.QRWork.a[i][j].re, -w.QRWork.a[i][j].im};
    for (unsigned i = 1; i <= n; ++i)
      for (unsigned j = 1; j <= m; ++j) w.QRWork.a[i][j] = T.a[i][j];
    unsigned t = m;
    m = n;
    n = t;
  }
  w.m = m;
  w.n = n;
  w.SVDWantVectors = vectors;
  if (vectors) {
    SetIdentity(w.QRUnitary, m);
    SetIdentity(w.SVDRight, n);
  }
  return transposed;
}

}  // namespace

void SingularValues(Matrix& S, const Matrix& A) {
  S = values::EmptyMatrix;
  SvdWork w;
  LoadForSvd(w, A, false);
  if (ErrorFlag) return;
  Diagonalise(w);
  if (ErrorFlag) return;
  values::NewMatrix(S, w.n, 1);
  if (ErrorFlag) return;
  for (unsigned i = 1; i <= w.n; ++i) values::Elem(S, int(i), 1) = Complex{Flush(w.SVDDiag[i]), 0.0};
}

void SingularValueDecomposition(Matrix& U, Matrix& S, Matrix& V, const Matrix& A) {
  U = values::EmptyMatrix;
  S = values::EmptyMatrix;
  V = values::EmptyMatrix;
  SvdWork w;
  const bool transposed = LoadForSvd(w, A, true);
  if (ErrorFlag) return;
  Diagonalise(w);
  if (ErrorFlag) return;

  const unsigned m = w.m, n = w.n;  // m >= n
  if (transposed) {
    values::FromWorkArray(U, n, n, w.SVDRight);
    values::FromWorkArray(V, m, m, w.QRUnitary);
    values::NewMatrix(S, n, m);
  } else {
    values::FromWorkArray(U, m, m, w.QRUnitary);
    values::FromWorkArray(V, n, n, w.SVDRight);
    values::NewMatrix(S, m, n);
  }
  if (ErrorFlag) {
    values::DisposeMatrix(U);
    values::DisposeMatrix(S);
    values::DisposeMatrix(V);
    return;
  }
  for (int k = 0; k < values::Count(S); ++k) S.elems[k] = Complex{0.0, 0.0};
  for (unsigned i = 1; i <= n; ++i) {
    values::Elem(S, int(i), int(i)).re = Flush(w.SVDDiag[i]);
    if (i < n) {
      double e = Flush(w.SVDSuper[i + 1]);
      if (transposed)
        values::Elem(S, int(i + 1), int(i)).re = e;
      else
        values::Elem(S, int(i), int(i + 1)).re = e;
    }
  }
}

}  // namespace numeric
