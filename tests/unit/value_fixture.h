// Small helpers shared by the tests of the value, operator and interpreter
// modules: building matrices from literals, reading them back, and checking
// which execution error a call reported.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/user.h"
#include "control/qverrors.h"
#include "platform/heap.h"
#include "values/matrices.h"

namespace qvtest {

// A rows-by-cols real matrix from its elements in storage order.
inline values::Matrix Real(unsigned rows, unsigned cols, std::initializer_list<double> re) {
  values::Matrix M = values::EmptyMatrix;
  values::NewMatrix(M, rows, cols);
  int k = 0;
  for (double x : re) M.elems[k++].re = x;
  return M;
}
inline values::Matrix Scalar(double re, double im = 0.0) {
  values::Matrix M = values::EmptyMatrix;
  values::NewMatrix(M, 1, 1);
  M.elems[0] = values::Complex{re, im};
  return M;
}
inline std::vector<double> Reals(const values::Matrix& M) {
  std::vector<double> v;
  for (int k = 0; k < values::Count(M); ++k) v.push_back(M.elems[k].re);
  return v;
}
inline std::vector<double> Imags(const values::Matrix& M) {
  std::vector<double> v;
  for (int k = 0; k < values::Count(M); ++k) v.push_back(M.elems[k].im);
  return v;
}

// The position just past the transcript's last character.
inline int TranscriptEnd() {
  // Installed once per test program, by whichever fixture comes first.
  if (console::UserBuffer.text == nullptr) console::InitUser();
  return console::Editor().btx + 1;
}

// Text of the transcript from `from` to its end, blanks for control bytes.
inline std::string TranscriptFrom(int from) {
  std::string s;
  const control::TextRange& t = console::UserBuffer;
  const int end = TranscriptEnd();
  if (t.text == nullptr) return s;
  for (int p = from < 0 ? 0 : from; p < end && p < t.size; ++p) {
    const char c = t.text[p];
    s += (c >= 32 && c <= 126) ? c : ' ';
  }
  return s;
}

// Clears the error state around each test and checks that every matrix the
// test made was released again.
class ValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control::ErrorFlag = false;
    mark_ = TranscriptEnd();  // the first call installs the transcript
    start_ = platform::HeapAllocated();
  }
  void TearDown() override {
    for (values::Matrix* m : owned_) values::DisposeMatrix(*m);
    control::ErrorFlag = false;
    EXPECT_EQ(platform::HeapAllocated(), start_) << "a matrix was not released";
  }
  // The matrix is released at the end of the test.
  values::Matrix& Own(values::Matrix& m) {
    owned_.push_back(&m);
    return m;
  }
  // Marks the transcript's end: Reported looks at what follows.
  void Mark() { mark_ = TranscriptEnd(); }
  // TRUE when an execution error with this number was reported since the
  // test (or the last Mark) started.
  bool Reported(int code) {
    std::string header = std::to_string(code);
    header.insert(header.begin(), '[');
    header.push_back(']');
    const std::string text = TranscriptFrom(mark_);
    return control::ErrorFlag && text.find(header) != std::string::npos;
  }
  std::size_t start_ = 0;
  int mark_ = 0;
  std::vector<values::Matrix*> owned_;
};

}  // namespace qvtest
