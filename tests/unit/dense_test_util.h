// Helpers of the dense-algorithm tests (eigenvalues, QR, SVD): building
// matrices, seeded random matrices, products and scaled residuals computed
// in long double, and the number of the last execution error as the
// transcript shows it.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "console/user.h"
#include "console_fixture.h"
#include "control/qverrors.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "platform/heap.h"
#include "values/matrices.h"

namespace densetest {

using C = std::complex<long double>;
using values::Complex;
using values::Matrix;

// The unit of rounding of a stored real: residuals are measured in it.
constexpr long double Eps = 0x1p-52L;

// A dense matrix of the test side, row-major, with conversion to and from
// the system's Matrix.
struct Dense {
  int rows = 0, cols = 0;
  std::vector<C> v;
  Dense() = default;
  Dense(int r, int c) : rows(r), cols(c), v(std::size_t(r) * c) {}
  C& operator()(int i, int j) { return v[std::size_t(i - 1) * cols + (j - 1)]; }
  C operator()(int i, int j) const { return v[std::size_t(i - 1) * cols + (j - 1)]; }
};

inline Dense FromMatrix(const Matrix& M) {
  Dense D(M.rows, M.cols);
  for (int i = 1; i <= M.rows; ++i)
    for (int j = 1; j <= M.cols; ++j) {
      const Complex& z = values::Elem(M, i, j);
      D(i, j) = C(z.re, z.im);
    }
  return D;
}

// M := a new matrix holding D (the caller disposes it).
inline Matrix ToMatrix(const Dense& D) {
  Matrix M;
  values::NewMatrix(M, unsigned(D.rows), unsigned(D.cols));
  for (int i = 1; i <= D.rows; ++i)
    for (int j = 1; j <= D.cols; ++j) values::Elem(M, i, j) = Complex{double(D(i, j).real()), double(D(i, j).imag())};
  return M;
}

// Real matrix from rows of values.
inline Dense Real(int rows, int cols, std::initializer_list<double> x) {
  Dense D(rows, cols);
  int k = 0;
  for (double e : x) D.v[std::size_t(k++)] = C(e, 0);
  return D;
}

inline Dense Scalar(C z) {
  Dense D(1, 1);
  D(1, 1) = z;
  return D;
}

inline Dense Identity(int n) {
  Dense I(n, n);
  for (int i = 1; i <= n; ++i) I(i, i) = 1;
  return I;
}

// Random matrix with elements uniform in [-1, 1] (both parts unless real).
inline Dense Random(std::mt19937_64& g, int rows, int cols, bool real) {
  std::uniform_real_distribution<double> u(-1, 1);
  Dense D(rows, cols);
  for (C& z : D.v) z = C(u(g), real ? 0.0 : u(g));
  return D;
}

inline Dense Mul(const Dense& A, const Dense& B) {
  Dense P(A.rows, B.cols);
  for (int i = 1; i <= A.rows; ++i)
    for (int j = 1; j <= B.cols; ++j) {
      C s = 0;
      for (int k = 1; k <= A.cols; ++k) s += A(i, k) * B(k, j);
      P(i, j) = s;
    }
  return P;
}

inline Dense Adjoint(const Dense& A) {
  Dense T(A.cols, A.rows);
  for (int i = 1; i <= A.rows; ++i)
    for (int j = 1; j <= A.cols; ++j) T(j, i) = std::conj(A(i, j));
  return T;
}

inline Dense Sub(const Dense& A, const Dense& B) {
  Dense D(A.rows, A.cols);
  for (std::size_t k = 0; k < A.v.size(); ++k) D.v[k] = A.v[k] - B.v[k];
  return D;
}

// Frobenius norm.
inline long double Norm(const Dense& A) {
  long double s = 0;
  for (const C& z : A.v) s += std::norm(z);
  return std::sqrt(s);
}

// ||Q'Q - I|| / (n eps): the loss of unitarity in units of rounding.
inline long double Unitarity(const Dense& Q) {
  return Norm(Sub(Mul(Adjoint(Q), Q), Identity(Q.cols))) / (Q.cols * Eps);
}

// Clears the error state and checks that every block taken from the heap is
// given back.
// Every test runs on a fresh headless console, so error reports have a
// transcript to go to whatever ran before.
class DenseTest : public HeapCheckedTest {
 protected:
  static void SetUpTestSuite() {
    numeric::InitMathLibR();
    numeric::InitMathLibC();
  }
  // The number of the last error header "[n]" in the transcript, -1 if none.
  static int LastErrorNumber() {
    const control::TextRange& t = console::UserBuffer;
    int last = -1;
    int top = console::Editor().btx;  // the end of the transcript
    for (int p = 0; p < top && t.text; ++p) {
      if (t.text[p] != '[') continue;
      int q = p + 1, n = 0;
      while (q <= top && t.text[q] >= '0' && t.text[q] <= '9') n = n * 10 + (t.text[q++] - '0');
      if (q > p + 1 && q <= top && t.text[q] == ']') last = n;
    }
    return last;
  }
};

// Runs f, which must fail with ExecutionError `code` and leave every output
// it names empty.
#define EXPECT_EXECUTION_ERROR(code, call, ...)                                  \
  do {                                                                           \
    control::ErrorFlag = false;                                                  \
    call;                                                                        \
    EXPECT_TRUE(control::ErrorFlag) << #call;                                    \
    EXPECT_EQ(LastErrorNumber(), code) << #call;                                 \
    for (const Matrix* out : {__VA_ARGS__})                                      \
      EXPECT_TRUE(out->rows == 0 && out->cols == 0 && out->elems == nullptr)     \
          << #call << ": an output is not empty after the error";                \
    control::ErrorFlag = false;                                                  \
  } while (0)

}  // namespace densetest
