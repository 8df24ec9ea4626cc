// Shared fixture of the numerical library's unit tests: a clean error state
// before each test, matrices built from rows of numbers, comparisons with
// tolerances, and the check that a given ExecutionError was reported.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <deque>

#include "console/user.h"
#include "control/qverrors.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "values/matrices.h"

namespace numeric_testing {

using values::Complex;
using values::Matrix;

// An element as written in a test: a real, or {re, im}.
struct Z {
  double re, im;
  Z(double r) : re(r), im(0) {}
  Z(double r, double i) : re(r), im(i) {}
};

// The last characters of the transcript: an error report is the last text
// an operation writes.
inline std::string TranscriptTail() {
  const control::TextRange& t = console::UserBuffer;
  if (t.text == nullptr) return "";
  int end = console::Editor().btx;  // the end of the transcript
  int from = end > 160 ? end - 160 : 0;
  return std::string(t.text + from, t.text + end);
}

class NumericTest : public ::testing::Test {
 protected:
  // Error reports go into a transcript of their own.
  static void SetUpTestSuite() { console::InitUser(); }
  void SetUp() override {
    if (console::UserBuffer.text == nullptr) console::InitUser();
    numeric::InitMathLibR();
    numeric::InitMathLibC();
    control::ErrorFlag = false;
  }
  void TearDown() override {
    for (Matrix& m : owned_) values::DisposeMatrix(m);
    control::ErrorFlag = false;
  }

  // A matrix from its rows; the fixture releases it after the test.
  Matrix M(std::initializer_list<std::initializer_list<Z>> rows) {
    unsigned r = unsigned(rows.size());
    unsigned c = r == 0 ? 0 : unsigned(rows.begin()->size());
    Matrix m;
    values::NewMatrix(m, r, c);
    unsigned k = 0;
    for (auto& row : rows)
      for (const Z& z : row) m.elems[k++] = Complex{z.re, z.im};
    owned_.push_back(m);
    return m;
  }
  Matrix Sized(unsigned r, unsigned c, Complex fill = {0, 0}) {
    Matrix m;
    values::NewMatrix(m, r, c);
    for (int k = 0; k < values::Count(m); k++) m.elems[k] = fill;
    owned_.push_back(m);
    return m;
  }
  // Takes over a result so that the fixture releases it.
  Matrix& Own(Matrix& m) {
    owned_.push_back(m);
    return owned_.back();
  }

  // ErrorFlag set and the numbered message of `code` in the transcript.
  void ExpectError(int code) {
    EXPECT_TRUE(control::ErrorFlag) << "expected ExecutionError " << code;
    std::string text = TranscriptTail();
    std::string header = std::to_string(code);
    header.insert(header.begin(), '[');
    header.push_back(']');
    EXPECT_NE(text.find(header), std::string::npos) << text;
    EXPECT_NE(text.find(control::ExecutionMessage(code)), std::string::npos) << text;
    control::ErrorFlag = false;
  }
  void ExpectNoError() { EXPECT_FALSE(control::ErrorFlag) << TranscriptTail(); }

  std::deque<Matrix> owned_;  // references to its elements stay valid
};

inline double RelErr(long double got, long double want) {
  long double d = got - want;
  if (d < 0) d = -d;
  long double w = want < 0 ? -want : want;
  return double(w == 0 ? d : d / w);
}

// |a - b| <= tol * max(1, |b|) in both parts.
inline ::testing::AssertionResult Near(Complex a, Complex b, double tol) {
  double scale = std::max(1.0, std::hypot(b.re, b.im));
  if (std::fabs(a.re - b.re) <= tol * scale && std::fabs(a.im - b.im) <= tol * scale)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << a.re << " + " << a.im << "i, want " << b.re << " + " << b.im
                                       << "i";
}

// Same size and every element near.
inline ::testing::AssertionResult MatrixNear(const Matrix& a, const Matrix& b, double tol) {
  if (a.rows != b.rows || a.cols != b.cols)
    return ::testing::AssertionFailure() << "size " << a.rows << "x" << a.cols << ", want " << b.rows << "x" << b.cols;
  for (int k = 0; k < values::Count(a); k++) {
    auto r = Near(a.elems[k], b.elems[k], tol);
    if (!r) return r << " at element " << k + 1;
  }
  return ::testing::AssertionSuccess();
}

inline bool IsEmptyMatrix(const Matrix& m) { return m.rows == 0 && m.cols == 0 && m.elems == nullptr; }

}  // namespace numeric_testing
