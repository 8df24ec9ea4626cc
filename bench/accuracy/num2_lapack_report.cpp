// Accuracy and speed of the dense eigenvalue, QR and SVD routines beside the
// reference LAPACK routines (zgeev, zgeqrf + zungqr, zgesvd), on the same
// seeded random 10-by-10 complex matrices.
//
// The system's routines run as the program runs them (toward-zero rounding);
// LAPACK runs under its usual round-to-nearest. Residuals are Frobenius
// norms in long double:
//   EIG  ||A V - V D|| / ||A||   (columns of V scaled to unit length first)
//   QR   ||A - Q R|| / ||A||,  ||Q'Q - I||
//   SVD  ||A - U S V'|| / ||A||, ||U'U - I||, ||V'V - I||
// Usage: num2_lapack_report [count]   (default 1000 matrices)
#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "numeric_setup.h"
#include "control/qverrors.h"
#include "numeric/eigenval.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "numeric/svdecomp.h"
#include "platform/arith.h"
#include "values/matrices.h"

using Z = std::complex<double>;
using L = std::complex<long double>;

extern "C" {
// Fortran calling convention: arguments go by pointer and matrices are column-major. The trailing
// size_t values are the hidden lengths of the character arguments, one for each, so zgeev and
// zgesvd take two and the QR routines none.
void zgeev_(const char* jobvl, const char* jobvr, const int* n, Z* a, const int* lda, Z* w, Z* vl, const int* ldvl,
            Z* vr, const int* ldvr, Z* work, const int* lwork, double* rwork, int* info, std::size_t, std::size_t);
void zgeqrf_(const int* m, const int* n, Z* a, const int* lda, Z* tau, Z* work, const int* lwork, int* info);
void zungqr_(const int* m, const int* n, const int* k, Z* a, const int* lda, const Z* tau, Z* work, const int* lwork,
             int* info);
void zgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, Z* a, const int* lda, double* s, Z* u,
             const int* ldu, Z* vt, const int* ldvt, Z* work, const int* lwork, double* rwork, int* info, std::size_t,
             std::size_t);
}

namespace {

// Order of all matrices here; the LAPACK workspaces below are sized from it.
constexpr int N = 10;

// Row-major N-by-N matrix of the report.
struct M {
  // Starts as all zeros. LapackResiduals relies on this when it fills only the diagonal of S.
  std::vector<L> v = std::vector<L>(N * N);
  L& operator()(int i, int j) { return v[std::size_t(i * N + j)]; }
  L operator()(int i, int j) const { return v[std::size_t(i * N + j)]; }
};

M Mul(const M& A, const M& B) {
  M P;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      // Sums in long double, so that where this is wider than double the check adds little
      // rounding of its own.
      L s = 0;
      for (int k = 0; k < N; ++k) s += A(i, k) * B(k, j);
      P(i, j) = s;
    }
  return P;
}
// Conjugate transpose, the ' of the residual formulas.
M Adj(const M& A) {
  M T;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) T(j, i) = std::conj(A(i, j));
  return T;
}
long double Norm(const M& A) {
  long double s = 0;
  // std::norm is the squared modulus (3+4i gives 25), hence the single root at the end.
  for (const L& z : A.v) s += std::norm(z);
  return std::sqrt(s);
}
long double DiffNorm(const M& A, const M& B) {
  long double s = 0;
  for (std::size_t k = 0; k < A.v.size(); ++k) s += std::norm(A.v[k] - B.v[k]);
  return std::sqrt(s);
}
// Distance of Q'Q from the identity: zero when the columns of Q are exactly orthonormal.
long double Unitarity(const M& Q) {
  M P = Mul(Adj(Q), Q);
  for (int i = 0; i < N; ++i) P(i, i) -= 1;
  return Norm(P);
}
// An eigenvector is fixed only up to a factor, so columns are scaled to unit length to make
// residuals independent of each library's scaling. V is taken by value, which leaves the caller's
// matrix unscaled.
long double EigResidual(const M& A, M V, const std::vector<L>& w) {
  for (int j = 0; j < N; ++j) {
    long double len = 0;
    for (int i = 0; i < N; ++i) len += std::norm(V(i, j));
    len = std::sqrt(len);
    // A zero column stays as it is, avoiding a division by zero.
    if (len > 0)
      for (int i = 0; i < N; ++i) V(i, j) /= len;
  }
  M AV = Mul(A, V), VD;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) VD(i, j) = V(i, j) * w[std::size_t(j)];
  return DiffNorm(AV, VD) / Norm(A);
}

// ---- the system's routines --------------------------------------------------

values::Matrix ToSys(const M& A) {
  values::Matrix X;
  // The caller owns the result and must release it with DisposeMatrix.
  values::NewMatrix(X, N, N);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) X.elems[i * N + j] = values::Complex{double(A(i, j).real()), double(A(i, j).imag())};
  return X;
}
M FromSys(const values::Matrix& X) {
  M A;
  // Uses the shape stored in X, which must not exceed N by N; elements beyond a smaller shape stay
  // zero.
  for (int i = 0; i < X.rows; ++i)
    for (int j = 0; j < X.cols; ++j) A(i, j) = L(X.elems[i * X.cols + j].re, X.elems[i * X.cols + j].im);
  return A;
}

// The first six fields are copied by hand into arrays in main. The descending flag is evaluated
// for the system's routines only.
struct Residuals {
  long double eig, qr, qrQ, svd, svdU, svdV;
  bool descending = true;
};

// One X serves all three decompositions, and each is then multiplied back together and compared
// with A.
Residuals SystemResiduals(const M& A) {
  Residuals r{};
  values::Matrix X = ToSys(A), V, D, Q, R, U, S, W;
  numeric::EigenSystem(V, D, X);
  numeric::QRDecompose(Q, R, X);
  numeric::SingularValueDecomposition(U, S, W, X);
  // Stops the whole run before any output is converted, so no residual is formed from a failed
  // decomposition.
  if (control::ErrorFlag) {
    std::fprintf(stderr, "an execution error in the system's routines\n");
    std::exit(1);
  }
  M Dm = FromSys(D), Sm = FromSys(S), Um = FromSys(U), Wm = FromSys(W), Qm = FromSys(Q);
  std::vector<L> w(N);
  for (int i = 0; i < N; ++i) w[std::size_t(i)] = Dm(i, i);
  r.eig = EigResidual(A, FromSys(V), w);
  r.qr = DiffNorm(A, Mul(Qm, FromSys(R))) / Norm(A);
  r.qrQ = Unitarity(Qm);
  // The third factor is V itself, so it needs the adjoint here; LAPACK hands back V' already.
  r.svd = DiffNorm(A, Mul(Mul(Um, Sm), Adj(Wm))) / Norm(A);
  r.svdU = Unitarity(Um);
  r.svdV = Unitarity(Wm);
  // Equal neighbours pass: 3, 3, 1 counts as descending.
  for (int i = 1; i < N; ++i) r.descending = r.descending && Sm(i - 1, i - 1).real() >= Sm(i, i).real();
  for (values::Matrix* x : {&X, &V, &D, &Q, &R, &U, &S, &W}) values::DisposeMatrix(*x);
  return r;
}

// ---- LAPACK -----------------------------------------------------------------

std::vector<Z> ColMajor(const M& A) {
  // Element (i, j) goes to j * N + i: (2, 3) lies at 32 here and at 23 in the row-major M.
  std::vector<Z> a(N * N);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) a[std::size_t(j * N + i)] = Z(double(A(i, j).real()), double(A(i, j).imag()));
  return a;
}
M FromColMajor(const std::vector<Z>& a) {
  M A;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) A(i, j) = L(a[std::size_t(j * N + i)].real(), a[std::size_t(j * N + i)].imag());
  return A;
}

// Workspace shared by all the LAPACK wrappers, so they must not run concurrently. lwork has to
// match the length of work; the 5 * N reals are what zgesvd needs, more than the 2 * N of zgeev.
const int n = N, lwork = 64 * N;
Z work[64 * N];
double rwork[5 * N];

// Overwrites a. A null vr asks for eigenvalues only; the unused vector arguments then get a
// one-element dummy with leading dimension 1.
void LapackEig(std::vector<Z>& a, std::vector<Z>& w, std::vector<Z>* vr) {
  int info = 0;
  Z dummy[1];
  int one = 1;
  zgeev_("N", vr ? "V" : "N", &n, a.data(), &n, w.data(), dummy, &one, vr ? vr->data() : dummy, vr ? &n : &one, work,
         &lwork, rwork, &info, 1, 1);
}
// zgeqrf leaves R in the upper triangle of a, with the reflectors below it and in tau. The copy in
// q is expanded in place into Q, so a still holds R afterwards.
void LapackQR(std::vector<Z>& a, std::vector<Z>& q) {
  int info = 0;
  Z tau[N];
  zgeqrf_(&n, &n, a.data(), &n, tau, work, &lwork, &info);
  q = a;
  zungqr_(&n, &n, &n, q.data(), &n, tau, work, &lwork, &info);
}
// Destroys a and writes N singular values to s. Null u or vt skips that factor, and vt receives
// V', not V.
void LapackSvd(std::vector<Z>& a, double* s, std::vector<Z>* u, std::vector<Z>* vt) {
  int info = 0, one = 1;
  Z dummy[1];
  zgesvd_(u ? "A" : "N", vt ? "A" : "N", &n, &n, a.data(), &n, s, u ? u->data() : dummy, u ? &n : &one,
          vt ? vt->data() : dummy, vt ? &n : &one, work, &lwork, rwork, &info, 1, 1);
}

Residuals LapackResiduals(const M& A) {
  Residuals r{};
  std::vector<Z> a = ColMajor(A), w(N), vr(N * N);
  LapackEig(a, w, &vr);
  std::vector<L> wl(N);
  for (int i = 0; i < N; ++i) wl[std::size_t(i)] = L(w[std::size_t(i)].real(), w[std::size_t(i)].imag());
  r.eig = EigResidual(A, FromColMajor(vr), wl);

  // A fresh copy is needed before each decomposition, because the previous call overwrote a.
  a = ColMajor(A);
  std::vector<Z> q;
  LapackQR(a, q);
  M R = FromColMajor(a);
  // Clears the reflectors stored below the diagonal, which would otherwise enter the product Q R.
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < i; ++j) R(i, j) = 0;
  M Q = FromColMajor(q);
  r.qr = DiffNorm(A, Mul(Q, R)) / Norm(A);
  r.qrQ = Unitarity(Q);

  a = ColMajor(A);
  double s[N];
  std::vector<Z> u(N * N), vt(N * N);
  LapackSvd(a, s, &u, &vt);
  M U = FromColMajor(u), VT = FromColMajor(vt), S;
  for (int i = 0; i < N; ++i) S(i, i) = s[i];
  r.svd = DiffNorm(A, Mul(Mul(U, S), VT)) / Norm(A);
  r.svdU = Unitarity(U);
  // The adjoint turns V' back into V, so the same columns are tested as for the system's svdV.
  r.svdV = Unitarity(Adj(VT));
  return r;
}

// Sorts its own copy and takes the upper middle element: of 1000 values, the 501st smallest. The
// list must not be empty.
long double Median(std::vector<long double> x) {
  std::sort(x.begin(), x.end());
  return x[x.size() / 2];
}
long double Max(const std::vector<long double>& x) { return *std::max_element(x.begin(), x.end()); }

// Time per call in microseconds: the mean over all matrices, the best of
// five passes (the passes differ only by the load of the machine).
double Time(const std::vector<M>& mats, const std::function<void(const M&)>& f) {
  double best = 1e30;
  for (int pass = 0; pass < 5; ++pass) {
    auto t0 = std::chrono::steady_clock::now();
    for (const M& A : mats) f(A);
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count() / double(mats.size()));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  StartNumericBench(false);

  // The matrices are drawn in sequence from one fixed seed, so a smaller count tests the first
  // matrices of a larger run.
  std::mt19937_64 g(1000);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<M> mats(static_cast<std::size_t>(count));
  for (M& A : mats)
    for (L& z : A.v) z = L(u(g), u(g));

  // The order must match that of sv and lv below, since all three are indexed by the same k.
  const char* names[] = {"EIG  |AV-VD|/|A|", "QR   |A-QR|/|A|", "QR   |Q'Q-I|", "SVD  |A-USV'|/|A|", "SVD  |U'U-I|",
                         "SVD  |V'V-I|"};
  std::vector<long double> sys[6], lap[6];
  int notDescending = 0;
  for (const M& A : mats) {
    Residuals s = SystemResiduals(A);
    // Nearest rounding covers only the LAPACK half, and the program's arithmetic is back in force
    // for the next SystemResiduals.
    Residuals l = platform::WithNearestRounding([&] { return LapackResiduals(A); });
    long double sv[6] = {s.eig, s.qr, s.qrQ, s.svd, s.svdU, s.svdV};
    long double lv[6] = {l.eig, l.qr, l.qrQ, l.svd, l.svdU, l.svdV};
    for (int k = 0; k < 6; ++k) {
      sys[k].push_back(sv[k]);
      lap[k].push_back(lv[k]);
    }
    notDescending += !s.descending;
  }
  std::printf("Accuracy on %d random 10x10 complex matrices (Frobenius norms)\n", count);
  std::printf("%-20s %12s %12s %12s %12s %8s\n", "residual", "median", "LAPACK med", "max", "LAPACK max", "ratio");
  for (int k = 0; k < 6; ++k) {
    long double ms = Median(sys[k]), ml = Median(lap[k]);
    std::printf("%-20s %12.3Le %12.3Le %12.3Le %12.3Le %8.2Lf\n", names[k], ms, ml, Max(sys[k]), Max(lap[k]), ms / ml);
  }
  std::printf("singular values not descending: %d of %d\n\n", notDescending, count);

  // Speed: time per call on the first matrices.
  std::vector<M> few(mats.begin(), mats.begin() + std::min<std::ptrdiff_t>(count, 300));
  // Converted ahead of the timing, so that ToSys is not measured.
  std::vector<values::Matrix> sysMats;
  for (const M& A : few) sysMats.push_back(ToSys(A));
  std::size_t next = 0;
  // Time passes an M that is ignored; the counter picks the matching prepared matrix instead. With
  // 300 matrices the 301st call wraps to index 0, so each of the five passes meets the same
  // matrices.
  auto sysCall = [&](auto f) {
    next = 0;
    return Time(few, [&](const M&) {
      values::Matrix& X = sysMats[next++ % sysMats.size()];
      f(X);
    });
  };
  // Results are released inside the timed call, as five passes would otherwise pile them up; the
  // reported time includes this.
  double tEig = sysCall([](values::Matrix& X) {
    values::Matrix E;
    numeric::Eigenvalues(E, X);
    values::DisposeMatrix(E);
  });
  double tEigV = sysCall([](values::Matrix& X) {
    values::Matrix V, D;
    numeric::EigenSystem(V, D, X);
    values::DisposeMatrix(V);
    values::DisposeMatrix(D);
  });
  double tQR = sysCall([](values::Matrix& X) {
    values::Matrix Q, R;
    numeric::QRDecompose(Q, R, X);
    values::DisposeMatrix(Q);
    values::DisposeMatrix(R);
  });
  double tSv = sysCall([](values::Matrix& X) {
    values::Matrix S;
    numeric::SingularValues(S, X);
    values::DisposeMatrix(S);
  });
  double tSvd = sysCall([](values::Matrix& X) {
    values::Matrix U, S, V;
    numeric::SingularValueDecomposition(U, S, V, X);
    values::DisposeMatrix(U);
    values::DisposeMatrix(S);
    values::DisposeMatrix(V);
  });
  for (values::Matrix& X : sysMats) values::DisposeMatrix(X);

  double lEig, lEigV, lQR, lSv, lSvd;
  // The mode is switched once around all five timings, so the switch is not part of any. Each call
  // does include its ColMajor copy, as LAPACK overwrites its input.
  platform::WithNearestRounding([&] {
    lEig = Time(few, [](const M& A) {
      std::vector<Z> a = ColMajor(A), w(N);
      LapackEig(a, w, nullptr);
    });
    lEigV = Time(few, [](const M& A) {
      std::vector<Z> a = ColMajor(A), w(N), vr(N * N);
      LapackEig(a, w, &vr);
    });
    lQR = Time(few, [](const M& A) {
      std::vector<Z> a = ColMajor(A), q;
      LapackQR(a, q);
    });
    lSv = Time(few, [](const M& A) {
      std::vector<Z> a = ColMajor(A);
      double s[N];
      LapackSvd(a, s, nullptr, nullptr);
    });
    lSvd = Time(few, [](const M& A) {
      std::vector<Z> a = ColMajor(A), uu(N * N), vt(N * N);
      double s[N];
      LapackSvd(a, s, &uu, &vt);
    });
  });
  std::printf("Time per call of a 10x10 complex matrix (microseconds)\n");
  std::printf("%-22s %10s %10s %8s\n", "operation", "system", "LAPACK", "ratio");
  struct Row {
    const char* name;
    double s, l;
  } rows[] = {{"EIG (values)", tEig, lEig},     {"[V D] = EIG", tEigV, lEigV}, {"[Q R] = QR", tQR, lQR},
              {"SVD (values)", tSv, lSv},       {"[U S V] = SVD", tSvd, lSvd}};
  // A ratio above 1 means the system's routine is the slower one.
  for (const Row& r : rows) std::printf("%-22s %10.2f %10.2f %8.2f\n", r.name, r.s, r.l, r.s / r.l);
  return 0;
}
