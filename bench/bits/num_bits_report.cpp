// Bit-for-bit fingerprint of the dense routines and the scalar library.
//
// Runs INV, DET, LU (one and two outputs), EIG (one and two outputs), QR (one
// and two outputs) and SVD (one and three outputs) and a set of scalar
// functions on a fixed seeded corpus: random complex, real and small-integer
// matrices of every order 1..10 (rectangular ones for QR and SVD), rank-
// deficient, zero and extreme-scale ones. Every output's bits, its shape and
// the error flag after each call go into one FNV-1a hash per routine and one
// over everything. Error messages, if any, go to stdout as the program writes
// them into the transcript; the last characters of the transcript (the
// numbered message) are hashed with the flag.
// A change of the code that must keep every result bit is verified by an
// unchanged total.
//   num_bits_report [count]   (default 2000 matrices per kind)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "numeric_setup.h"
#include "console/user.h"
#include "control/qverrors.h"
#include "numeric/eigenval.h"
#include "numeric/ludecomp.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "numeric/svdecomp.h"
#include "platform/arith.h"
#include "values/matrices.h"

namespace {

using values::Complex;
using values::Matrix;

struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, std::size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  void U64(std::uint64_t x) { Bytes(&x, sizeof x); }
  void Real(double x) { Bytes(&x, sizeof x); }
  void Mat(const Matrix& M) {
    U64(M.rows);
    U64(M.cols);
    for (int k = 0; k < values::Count(M); ++k) {
      Real(M.elems[k].re);
      Real(M.elems[k].im);
    }
  }
};

enum Routine { RInv, RDet, RLu1, RLu2, REig1, REig2, RQr1, RQr2, RSvd1, RSvd3, RScalar, RCount };
const char* const Names[RCount] = {"INV", "DET", "LU1", "LU2", "EIG1", "EIG2", "QR1", "QR2", "SVD1", "SVD3", "SCALAR"};
Hash Hashes[RCount];
Hash Total;
long Errors[RCount];

// The error flag and, after an error, the end of the transcript, where the
// numbered message stands.
void NoteError(Hash& h) {
  h.U64(control::ErrorFlag);
  Total.U64(control::ErrorFlag);
  if (!control::ErrorFlag) return;
  const control::TextRange& t = console::UserBuffer;
  const int end = console::Editor().btx;
  const int from = end > 60 ? end - 60 : 0;
  h.Bytes(t.text + from, std::size_t(end - from));
  Total.Bytes(t.text + from, std::size_t(end - from));
}

void Note(Routine r, std::initializer_list<Matrix*> outs) {
  Hash& h = Hashes[r];
  NoteError(h);
  if (control::ErrorFlag) Errors[r]++;
  for (Matrix* M : outs) {
    h.Mat(*M);
    Total.Mat(*M);
    values::DisposeMatrix(*M);
  }
  control::ErrorFlag = false;
}

std::mt19937_64 Gen(20261222);

double Uniform() { return std::uniform_real_distribution<double>(0, 1)(Gen); }

// The kinds of matrices of the corpus.
enum Kind { KComplex, KReal, KInteger, KRankDeficient, KZero, KTinyScale, KHugeScale, KMixedScale, KNearTiny, KKinds };

Matrix Make(Kind kind, unsigned m, unsigned n) {
  Matrix A;
  values::NewMatrix(A, m, n);
  for (int k = 0; k < values::Count(A); ++k) {
    Complex z{Uniform(), Uniform()};
    switch (kind) {
      case KComplex:
        z = Complex{2 * z.re - 1, 2 * z.im - 1};
        break;
      case KReal:
        z.im = 0;
        break;
      case KInteger:
        z = Complex{double(int(z.re * 7) - 3), Uniform() < 0.3 ? double(int(z.im * 5) - 2) : 0.0};
        break;
      case KRankDeficient:
        break;
      case KZero:
        z = Complex{0, 0};
        break;
      case KTinyScale:
        z = Complex{z.re * 1e-60, z.im * 1e-60};
        break;
      case KHugeScale:
        z = Complex{z.re * 1e40, z.im * 1e40};
        break;
      case KMixedScale: {
        const double s = values::Count(A) > 1 && Uniform() < 0.5 ? 1e-30 : 1e20;
        z = Complex{(z.re - 0.5) * s, (z.im - 0.5) * s};
        break;
      }
      case KNearTiny: {  // parts about Tiny, some of them below it
        const double s = Uniform() < 0.5 ? 1e-99 : 3e-99;
        z = Complex{(z.re - 0.3) * s, Uniform() < 0.5 ? (z.im - 0.3) * 1e-100 : (z.im - 0.3) * s};
        break;
      }
      default:
        break;
    }
    A.elems[k] = z;
  }
  if (kind == KRankDeficient && m >= 2) {  // the last row repeats the first, scaled
    for (unsigned j = 1; j <= n; ++j) values::Elem(A, int(m), int(j)) = values::Elem(A, 1, int(j));
  }
  return A;
}

void Dense(const Matrix& A) {
  Matrix X, Y, Z;
  if (A.rows == A.cols) {
    numeric::Inverse(X, A);
    Note(RInv, {&X});
    numeric::Determinant(X, A);
    Note(RDet, {&X});
    numeric::LUUpper(X, A);
    Note(RLu1, {&X});
    numeric::LUDecompose(X, Y, A);
    Note(RLu2, {&X, &Y});
    numeric::Eigenvalues(X, A);
    Note(REig1, {&X});
    numeric::EigenSystem(X, Y, A);
    Note(REig2, {&X, &Y});
  }
  numeric::QROnly(X, A);
  Note(RQr1, {&X});
  numeric::QRDecompose(X, Y, A);
  Note(RQr2, {&X, &Y});
  numeric::SingularValues(X, A);
  Note(RSvd1, {&X});
  numeric::SingularValueDecomposition(X, Y, Z, A);
  Note(RSvd3, {&X, &Y, &Z});
}

double Wide() {  // a real of any sign and of magnitude 1e-120 .. 1e120
  const double m = Uniform() + 0.5;
  const int e = int(Uniform() * 240) - 120;
  return (Uniform() < 0.5 ? -m : m) * numeric::PowerOfTen(e);
}

void Scalars(int count) {
  Hash& h = Hashes[RScalar];
  auto real = [&](double x) {
    h.Real(x);
    Total.Real(x);
  };
  auto cplx = [&](const Complex& z) {
    real(z.re);
    real(z.im);
    NoteError(h);
    control::ErrorFlag = false;
  };
  for (int k = 0; k < count; ++k) {
    const double x = Wide(), y = Uniform() < 0.1 ? 0 : Wide();
    const Complex a{Wide(), Wide()}, b{Uniform() < 0.1 ? 0 : Wide(), Wide()};
    const Complex u{4 * Uniform() - 2, 4 * Uniform() - 2};
    real(numeric::RealSqrt(x));
    real(numeric::RealSqrt(Uniform() * 4));
    real(numeric::RealExp(Uniform() * 800 - 400));
    real(numeric::RealLog(x < 0 ? -x : x));
    real(numeric::RealSin(Uniform() * 1e4 - 5e3));
    real(numeric::RealCos(Uniform() * 20 - 10));
    real(numeric::RealArcTan(x));
    real(numeric::RealArcTan2(y, x));
    real(numeric::RealTrunc(x));
    int e;
    double m;
    numeric::SplitReal(x, e, m);
    real(m);
    real(double(e));
    real(numeric::TwoToThe(int(Uniform() * 2000) - 1000));
    real(numeric::CAbs(a));
    real(numeric::CAbs(u));
    real(numeric::CAbs1(a));
    Complex r{7, 7};
    numeric::CMul(r, a, b);
    cplx(r);
    numeric::CMul(r, u, b);
    cplx(r);
    r = Complex{7, 7};
    numeric::CDiv(r, a, b);
    cplx(r);
    r = Complex{7, 7};
    numeric::CDiv(r, u, a);
    cplx(r);
    numeric::CSqrt(r, a);
    cplx(r);
    numeric::CSqrt(r, u);
    cplx(r);
    Complex acc = u;
    numeric::CMulAdd(acc, u, Complex{u.im, u.re});
    numeric::CMulSub(acc, u, u);
    numeric::CConjMulAdd(acc, Complex{u.im, -u.re}, u);
    cplx(acc);
    numeric::CExp(r, u);
    cplx(r);
    numeric::CLog(r, a);
    cplx(r);
    numeric::CPower(r, u, Complex{double(int(Uniform() * 9) - 4), 0});
    cplx(r);
    numeric::CPower(r, u, Complex{Uniform(), Uniform()});
    cplx(r);
    numeric::CSin(r, u);
    cplx(r);
    numeric::CTan(r, u);
    cplx(r);
    numeric::CArcSin(r, u);
    cplx(r);
    numeric::CArcCos(r, u);
    cplx(r);
    numeric::CArcTan(r, u);
    cplx(r);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
  StartNumericBench(true);

  for (int k = 0; k < count; ++k) {
    const Kind kind = k % 4 == 0 ? Kind(k / 4 % KKinds) : k % 4 == 1 ? KReal : KComplex;
    const unsigned n = 1 + unsigned(k % 10);
    Matrix A = Make(kind, n, n);
    Dense(A);
    values::DisposeMatrix(A);
    if (k % 5 == 0) {  // rectangular, both ways round
      const unsigned m = 1 + unsigned(Uniform() * 10), c = 1 + unsigned(Uniform() * 10);
      Matrix B = Make(kind, m, c);
      Dense(B);
      values::DisposeMatrix(B);
    }
  }
  Scalars(count * 5);

  for (int r = 0; r < RCount; ++r)
    std::printf("%-7s %016llx  errors %ld\n", Names[r], (unsigned long long)Hashes[r].h, Errors[r]);
  std::printf("TOTAL   %016llx\n", (unsigned long long)Total.h);
  return 0;
}
