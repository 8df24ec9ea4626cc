// Checks of the Splits of QR and SVD over many arguments.
//
// Hold: for working values of every magnitude up to the stored-real range,
// an accepted value joins back to itself bit for bit, and every value of at
// least 2^-960 (and every zero) is accepted.
// QR: Q and R of QRDecompose, which forms its unitary factor as Splits, are
// the bits of the same steps run one by one on a factor of working values
// (the public PhaseRow and ReflectColumn), on random matrices of every shape
// and scale and on lower bidiagonal ones whose factor holds values below
// 2^-960, so that the fallback to working values is taken.
//   svd_split_report [count]   (default 200000 values, 2000 matrices per kind)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "numeric_setup.h"
#include "console/user.h"
#include "control/qverrors.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "numeric/svdecomp.h"
#include "platform/arith.h"
#include "values/matrices.h"

namespace {

using numeric::WComplex;
using numeric::WReal;
using values::Complex;
using values::Matrix;

std::mt19937_64 Gen(11);

bool SameBits(WReal a, WReal b) { return std::memcmp(&a, &b, 10) == 0; }

// A working value with a random 64-bit mantissa and sign, 2^e <= |x| < 2^(e+1).
WReal Value(int e) {
  const std::uint64_t mant = Gen() | (std::uint64_t(1) << 63);
  const std::uint16_t se = std::uint16_t((16383 + e) | (Gen() & 1 ? 0x8000 : 0));
  WReal x = 0;
  std::memcpy(reinterpret_cast<char*>(&x), &mant, 8);
  std::memcpy(reinterpret_cast<char*>(&x) + 8, &se, 2);
  return x;
}

int HoldChecks(long count) {
  long accepted = 0, refused = 0, faults = 0;
  auto check = [&](WReal x) {
    numeric::Split s;
    const bool ok = numeric::Hold(s, x);
    const bool due = x == 0 || (std::fabs(x) >= 0x1p-960L && std::isfinite(x));
    if (ok ? !SameBits(s.Join(), x) : due) {
      if (++faults <= 5) std::printf("  Hold fault at %La\n", x);
    }
    ok ? ++accepted : ++refused;
  };
  std::uniform_int_distribution<int> exps(-1100, 1023);
  for (long k = 0; k < count; ++k) check(Value(exps(Gen)));
  for (int e = -1080; e <= 1023; ++e) {  // every binade, at both ends
    check(Value(e));
    check(std::ldexp(1.0L, e));
    check(std::nextafter(std::ldexp(1.0L, e + 1), 0.0L));
  }
  const WReal specials[] = {0.0L, -0.0L, 0x1p-960L, -0x1p-960L, std::nextafter(0x1p-960L, 0.0L),
                            INFINITY, -INFINITY, NAN, 1.7976931348623157e308L};
  for (WReal x : specials) check(x);
  std::printf("Hold    %ld accepted, %ld refused, %ld faults\n", accepted, refused, faults);
  return faults == 0 ? 0 : 1;
}

// Q and R by the steps one by one, the factor in working values.
bool Reference(const Matrix& A, values::WorkArray& q, values::WorkArray& r, bool& tinyInFactor) {
  numeric::SvdWork w;
  values::WorkArray in;
  values::ToWorkArray(A, in, w.m, w.n);
  if (control::ErrorFlag) return false;
  for (unsigned i = 1; i <= w.m; ++i)
    for (unsigned j = 1; j <= w.n; ++j) w.QRWork.a[i][j] = numeric::ToWork(in.a[i][j]);
  for (unsigned i = 1; i <= w.m; ++i)
    for (unsigned j = 1; j <= w.m; ++j) w.QRUnitary.a[i][j] = WComplex{i == j ? 1.0L : 0.0L, 0};
  w.SVDWantVectors = true;
  int k = 1;
  for (int j = 1; k <= int(w.m) && j <= int(w.n); ++j) {
    numeric::PhaseRow(w, k, j);
    numeric::ReflectColumn(w, k, j);
    if (numeric::WAbs(w.QRWork.a[k][j].re) >= control::Tiny) ++k;
  }
  tinyInFactor = false;
  for (unsigned i = 1; i <= w.m; ++i)
    for (unsigned j = 1; j <= w.m; ++j) {
      const WComplex z = w.QRUnitary.a[i][j];
      for (WReal x : {z.re, z.im})
        if (x != 0 && std::fabs(x) < 0x1p-960L) tinyInFactor = true;
      q.a[i][j] = numeric::ToStored(z);
    }
  for (unsigned i = 1; i <= w.m; ++i)
    for (unsigned j = 1; j <= w.n; ++j) r.a[i][j] = numeric::ToStored(w.QRWork.a[i][j]);
  return true;
}

bool SameAs(const Matrix& M, const values::WorkArray& X) {
  for (int i = 1; i <= M.rows; ++i)
    for (int j = 1; j <= M.cols; ++j) {
      const Complex a = M.elems[(i - 1) * M.cols + (j - 1)], b = X.a[i][j];
      if (std::memcmp(&a, &b, sizeof a) != 0) return false;
    }
  return true;
}

int QRChecks(int count) {
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> order(1, values::WorkOrder);
  long cases = 0, fallbacks = 0, faults = 0;
  auto check = [&](const Matrix& A) {
    values::WorkArray q, r;
    bool tiny = false;
    control::ErrorFlag = false;
    const bool ok = Reference(A, q, r, tiny);
    control::ErrorFlag = false;
    Matrix Q, R;
    numeric::QRDecompose(Q, R, A);
    const bool same = ok && !control::ErrorFlag && Q.rows == A.rows && R.cols == A.cols && SameAs(Q, q) &&
                      SameAs(R, r);
    if (!same && ++faults <= 5) std::printf("  QR fault on a %dx%d matrix\n", A.rows, A.cols);
    ++cases;
    if (tiny) ++fallbacks;
    values::DisposeMatrix(Q);
    values::DisposeMatrix(R);
  };
  // Random, every shape: of order 1, below 2^-960 (the matrix cannot be held
  // as Splits), beyond 2^900 (it is not tried).
  for (const double scale : {1.0, 1e-295, 1e290})
    for (int t = 0; t < count; ++t) {
      Matrix A;
      values::NewMatrix(A, order(Gen), order(Gen));
      for (int k = 0; k < values::Count(A); ++k) A.elems[k] = Complex{scale * u(Gen), scale * u(Gen)};
      check(A);
      values::DisposeMatrix(A);
    }
  for (int t = 0; t < count; ++t) {  // lower bidiagonal, subdiagonal near Tiny
    const int n = 4 + t % 7;
    Matrix A;
    values::NewMatrix(A, n, n);
    for (int k = 0; k < values::Count(A); ++k) A.elems[k] = Complex{0, 0};
    const double s = std::ldexp(1.0, -329 + int(Gen() % 8));  // about 1E-99 .. 1E-97
    for (int i = 1; i <= n; ++i) {
      A.elems[(i - 1) * n + (i - 1)] = Complex{1 + 0.5 * u(Gen), 0.5 * u(Gen)};
      if (i > 1) A.elems[(i - 1) * n + (i - 2)] = Complex{s * (1.5 + u(Gen)), s * u(Gen)};
    }
    check(A);
    values::DisposeMatrix(A);
  }
  std::printf("QR      %ld matrices, %ld with factor values below 2^-960, %ld faults\n", cases, fallbacks, faults);
  return faults == 0 && fallbacks > 0 ? 0 : 1;
}

// The singular values by the steps one by one on working values (m >= n
// after a conjugate transpose), as SingularValues forms them.
bool ReferenceValues(const Matrix& A, double* out, int& count) {
  numeric::SvdWork w;
  values::WorkArray in;
  unsigned m, n;
  values::ToWorkArray(A, in, m, n);
  if (control::ErrorFlag) return false;
  const bool transposed = m < n;
  w.m = transposed ? n : m;
  w.n = transposed ? m : n;
  for (unsigned i = 1; i <= m; ++i)
    for (unsigned j = 1; j <= n; ++j) {
      const WComplex z = numeric::ToWork(in.a[i][j]);
      if (transposed)
        w.QRWork.a[j][i] = WComplex{z.re, -z.im};
      else
        w.QRWork.a[i][j] = z;
    }
  w.SVDWantVectors = false;
  const int k0 = int(w.n);
  numeric::PhaseRow(w, 1, 1);
  numeric::ReflectColumn(w, 1, 1);
  for (int k = 2; k <= k0; ++k) {
    numeric::PhaseColumn(w, k - 1, k);
    numeric::ReflectRow(w, k - 1, k);
    numeric::PhaseRow(w, k, k);
    numeric::ReflectColumn(w, k, k);
  }
  WReal* const W = w.SVDDiag;
  WReal* const E = w.SVDSuper;
  E[1] = 0;
  for (int i = 1; i <= k0; ++i) W[i] = w.QRWork.a[i][i].re;
  for (int i = 2; i <= k0; ++i) E[i] = w.QRWork.a[i - 1][i].re;
  WReal anorm = numeric::WAbs(W[1]);
  for (int i = 2; i <= k0; ++i) anorm = std::max(anorm, numeric::WAbs(W[i]) + numeric::WAbs(E[i]));
  w.SVDTol = anorm * control::Tiny;
  for (int k = k0; k >= 1; --k) {
    numeric::BidiagonalSweep(w, k);
    if (control::ErrorFlag) return false;
    if (W[k] < 0) W[k] = -W[k];
  }
  for (int i = 1; i <= k0 - 1; ++i) {
    int p = i;
    for (int j = i + 1; j <= k0; ++j)
      if (W[j] > W[p]) p = j;
    std::swap(W[i], W[p]);
  }
  for (int i = 1; i <= k0; ++i) out[i - 1] = double(W[i]);
  count = k0;
  return true;
}

int SvdChecks(int count) {
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> order(1, values::WorkOrder);
  long cases = 0, faults = 0;
  for (const double scale : {1.0, 1e-295, 1e290})
    for (int t = 0; t < count; ++t) {
      Matrix A, S;
      values::NewMatrix(A, order(Gen), order(Gen));
      for (int k = 0; k < values::Count(A); ++k) A.elems[k] = Complex{scale * u(Gen), scale * u(Gen)};
      double ref[values::WorkOrder];
      int n = 0;
      control::ErrorFlag = false;
      const bool ok = ReferenceValues(A, ref, n);
      const bool refError = control::ErrorFlag;
      control::ErrorFlag = false;
      numeric::SingularValues(S, A);
      bool same = ok ? !control::ErrorFlag && S.rows == n && S.cols == 1 : refError == control::ErrorFlag;
      for (int i = 0; same && ok && i < n; ++i) same = std::memcmp(&S.elems[i].re, &ref[i], 8) == 0 && S.elems[i].im == 0;
      if (!same && ++faults <= 5) std::printf("  SVD fault on a %dx%d matrix\n", A.rows, A.cols);
      ++cases;
      control::ErrorFlag = false;
      if (!values::IsEmpty(S)) values::DisposeMatrix(S);
      values::DisposeMatrix(A);
    }
  std::printf("SVD     %ld matrices, %ld faults\n", cases, faults);
  return faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 200000;
  StartNumericBench(true);
  const int bad = HoldChecks(count) | QRChecks(int(count / 100)) | SvdChecks(int(count / 400));
  std::printf(bad ? "FAILED\n" : "all checks passed\n");
  return bad;
}
