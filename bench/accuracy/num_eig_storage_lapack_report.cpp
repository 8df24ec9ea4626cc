// EIG with its Hessenberg matrix held in stored reals (what EIG uses) and in
// the working format, beside LAPACK's zgeev: how often the LR iteration
// fails with "30 iterates exceeded" (error 86), the other errors, and the
// median and largest residuals ||A V - V D|| / ||A|| with the columns of V
// scaled to unit length, over two seeded corpora:
//   sparse   random sparse integer matrices of orders 2..10 (each element
//            non-zero with probability 0.3, values -3..3), the kind on which
//            defective and repeated eigenvalues are common;
//   complex  random 10-by-10 complex matrices, parts uniform in [-1, 1] (the
//            corpus of num2_lapack_report).
// The system's routines run as the program runs them (toward-zero
// rounding); LAPACK under its usual round-to-nearest.
// Usage: num_eig_storage_lapack_report [sparse count] [complex count]
//        (defaults 2000 and 1000)
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "numeric_setup.h"
#include "console/user.h"
#include "control/qverrors.h"
#include "numeric/eigenval.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "platform/arith.h"
#include "values/matrices.h"

using Z = std::complex<double>;
using L = std::complex<long double>;

extern "C" {
void zgeev_(const char* jobvl, const char* jobvr, const int* n, Z* a, const int* lda, Z* w, Z* vl, const int* ldvl,
            Z* vr, const int* ldvr, Z* work, const int* lwork, double* rwork, int* info, std::size_t, std::size_t);
}

namespace {

// Row-major n-by-n matrix of the report.
struct M {
  int n = 0;
  std::vector<L> v;
  explicit M(int order) : n(order), v(std::size_t(order * order)) {}
  L& operator()(int i, int j) { return v[std::size_t(i * n + j)]; }
  L operator()(int i, int j) const { return v[std::size_t(i * n + j)]; }
};

long double Norm(const M& A) {
  long double s = 0;
  for (const L& z : A.v) s += std::norm(z);
  return std::sqrt(s);
}

// ||A V - V D|| / ||A|| with unit columns of V.
long double EigResidual(const M& A, M V, const std::vector<L>& w) {
  const int n = A.n;
  for (int j = 0; j < n; ++j) {
    long double len = 0;
    for (int i = 0; i < n; ++i) len += std::norm(V(i, j));
    len = std::sqrt(len);
    if (len > 0)
      for (int i = 0; i < n; ++i) V(i, j) /= len;
  }
  long double s = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      L t = 0;
      for (int k = 0; k < n; ++k) t += A(i, k) * V(k, j);
      s += std::norm(t - V(i, j) * w[std::size_t(j)]);
    }
  const long double a = Norm(A);
  return a > 0 ? std::sqrt(s) / a : std::sqrt(s);
}

// The number of the last error header "[n]" in the transcript.
int LastErrorNumber() {
  const control::TextRange& t = console::UserBuffer;
  const int top = console::Editor().btx;
  int last = -1;
  for (int p = 0; p < top; ++p) {
    if (t.text[p] != '[') continue;
    int q = p + 1, n = 0;
    while (q < top && t.text[q] >= '0' && t.text[q] <= '9') n = n * 10 + (t.text[q++] - '0');
    if (q > p + 1 && q < top && t.text[q] == ']') last = n;
  }
  return last;
}

struct Outcome {
  int error = 0;  // 0, or the execution error
  long double residual = 0;
};

Outcome System(const M& A, numeric::EigenStorage storage) {
  values::Matrix X, V, D;
  values::NewMatrix(X, unsigned(A.n), unsigned(A.n));
  for (int i = 0; i < A.n; ++i)
    for (int j = 0; j < A.n; ++j) X.elems[i * A.n + j] = values::Complex{double(A(i, j).real()), double(A(i, j).imag())};
  numeric::EigenCompute(true, D, V, X, storage);
  Outcome r;
  if (control::ErrorFlag) {
    r.error = LastErrorNumber();
    control::ErrorFlag = false;
  } else {
    M Vm(A.n);
    std::vector<L> w(static_cast<std::size_t>(A.n));
    for (int i = 0; i < A.n; ++i) {
      w[std::size_t(i)] = L(D.elems[i * A.n + i].re, D.elems[i * A.n + i].im);
      for (int j = 0; j < A.n; ++j) Vm(i, j) = L(V.elems[i * A.n + j].re, V.elems[i * A.n + j].im);
    }
    r.residual = EigResidual(A, Vm, w);
  }
  for (values::Matrix* x : {&X, &V, &D}) values::DisposeMatrix(*x);
  return r;
}

Outcome Lapack(const M& A) {
  const int n = A.n, lwork = 64 * 10;
  const std::size_t nn = std::size_t(n);
  std::vector<Z> a(nn * nn), w(nn), vr(nn * nn), work(std::size_t{640});
  std::vector<double> rwork(2 * nn);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[std::size_t(j * n + i)] = Z(double(A(i, j).real()), double(A(i, j).imag()));
  int info = 0, one = 1;
  Z dummy[1];
  zgeev_("N", "V", &n, a.data(), &n, w.data(), dummy, &one, vr.data(), &n, work.data(), &lwork, rwork.data(), &info, 1,
         1);
  Outcome r;
  if (info != 0) {
    r.error = -1;
    return r;
  }
  M V(n);
  std::vector<L> wl(nn);
  for (int i = 0; i < n; ++i) {
    wl[std::size_t(i)] = L(w[std::size_t(i)].real(), w[std::size_t(i)].imag());
    for (int j = 0; j < n; ++j) V(i, j) = L(vr[std::size_t(j * n + i)].real(), vr[std::size_t(j * n + i)].imag());
  }
  r.residual = EigResidual(A, V, wl);
  return r;
}

long double Median(std::vector<long double> x) {
  if (x.empty()) return 0;
  std::sort(x.begin(), x.end());
  return x[x.size() / 2];
}
long double Max(const std::vector<long double>& x) { return x.empty() ? 0 : *std::max_element(x.begin(), x.end()); }

// One corpus: the failures of each form and the residuals over the matrices
// that every form solved.
void Report(const char* title, const std::vector<M>& corpus) {
  const char* names[3] = {"stored", "working", "LAPACK"};
  int fail86[3] = {}, failOther[3] = {};
  std::vector<long double> res[3];
  std::vector<long double> resOwn[3];  // over the matrices this form solved
  for (const M& A : corpus) {
    Outcome o[3] = {System(A, numeric::EigenStorage::Stored), System(A, numeric::EigenStorage::Working),
                    platform::WithNearestRounding([&] { return Lapack(A); })};
    bool all = true;
    for (int k = 0; k < 3; ++k) {
      if (o[k].error == 86)
        fail86[k]++;
      else if (o[k].error != 0)
        failOther[k]++;
      if (o[k].error == 0) resOwn[k].push_back(o[k].residual);
      all = all && o[k].error == 0;
    }
    if (all)
      for (int k = 0; k < 3; ++k) res[k].push_back(o[k].residual);
  }
  std::printf("%s: %zu matrices, %zu solved by all three\n", title, corpus.size(), res[0].size());
  std::printf("%-8s %8s %8s %13s %13s %13s %10s\n", "form", "err 86", "other", "median (all)", "max (all)", "median (own)",
              "median/LAPACK");
  for (int k = 0; k < 3; ++k)
    std::printf("%-8s %8d %8d %13.3Le %13.3Le %13.3Le %10.2Lf\n", names[k], fail86[k], failOther[k], Median(res[k]),
                Max(res[k]), Median(resOwn[k]), Median(res[2]) > 0 ? Median(res[k]) / Median(res[2]) : 0.0L);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int sparseCount = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int complexCount = argc > 2 ? std::atoi(argv[2]) : 1000;
  StartNumericBench(true);

  std::mt19937_64 g(20261225);
  std::uniform_real_distribution<double> u01(0, 1);
  std::uniform_int_distribution<int> order(2, 10), value(-3, 3);
  std::vector<M> sparse;
  for (int k = 0; k < sparseCount; ++k) {
    M A(order(g));
    for (L& z : A.v)
      if (u01(g) < 0.3) z = L(value(g), 0);
    sparse.push_back(A);
  }
  Report("sparse integer matrices of orders 2..10", sparse);

  std::mt19937_64 h(1000);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<M> dense;
  for (int k = 0; k < complexCount; ++k) {
    M A(10);
    for (L& z : A.v) z = L(u(h), u(h));
    dense.push_back(A);
  }
  Report("random 10x10 complex matrices", dense);
  return 0;
}
