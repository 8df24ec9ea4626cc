// Every guarded routine pushed to the edges of the band Tiny..Huge, and past
// it up to the largest double (number literals may reach it, and sums are
// kept at it), through whole statements: parsed, run and displayed as the
// statement cycle does, with the overflow, division-by-zero and invalid
// traps on (a trap ends the test binary). Each statement either reports the
// numbered error of its guard or leaves only finite values; whatever it
// reports, the heap is back where it was.
#include <cmath>
#include <cstdlib>
#include <string>

#include "display/matrixio.h"
#include "exec/interpre.h"
#include "front_end_fixture.h"
#include "platform/heap.h"
#include "value_fixture.h"

namespace {

// What a statement must do: report exactly this execution error, leave
// finite values, or either of the two (for the routines whose results are
// being reworked: EIG, EXPM and the inverse trigonometric functions).
enum Outcome { kError, kFinite, kErrorOrFinite };

struct LimitCase {
  const char* statement;
  Outcome outcome;
  int error = 0;  // for kError
};

class TrapLimits : public frontend_test::FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    display::InitMatrixIO();
    qvtest::TranscriptEnd();  // installs the transcript before the count starts
    start_ = platform::HeapAllocated();
  }
  void TearDown() override {
    ClearVariables();
    EXPECT_EQ(platform::HeapAllocated(), start_);
    FrontEnd::TearDown();
  }
  static void ClearVariables() {
    for (auto& v : language::VariableTable) values::DisposeMatrix(v.value);
    language::VarCount = 1;
  }

  // Runs one statement; the number of the execution error it reported, 0
  // for none (-1: it did not compile).
  int Run(const std::string& text) {
    const int mark = qvtest::TranscriptEnd();
    Parse(text);
    if (control::ErrorFlag) return -1;
    exec::Interpret();
    const bool failed = control::ErrorFlag;
    language::RemoveEmptyVariables();
    control::ErrorFlag = false;
    if (!failed) return 0;
    const std::string out = qvtest::TranscriptFrom(mark);
    const auto open = out.find('[');
    return open == std::string::npos ? -2 : std::atoi(out.c_str() + open + 1);
  }

  // The first variable element that is not a finite number, or "".
  static std::string NonFinite() {
    for (int k = 0; k < language::VarCount; ++k) {
      const values::Matrix& m = language::VariableTable[k].value;
      for (int e = 0; e < values::Count(m); ++e)
        if (!std::isfinite(m.elems[e].re) || !std::isfinite(m.elems[e].im))
          return std::string(language::VariableTable[k].name) + "(" + std::to_string(e + 1) + ")";
    }
    return "";
  }

  void Check(std::initializer_list<LimitCase> cases) {
    for (const LimitCase& c : cases) {
      SCOPED_TRACE(c.statement);
      const std::size_t before = platform::HeapAllocated();
      const int error = Run(c.statement);
      ASSERT_GE(error, 0) << "did not compile or reported no number";
      switch (c.outcome) {
        case kError:
          EXPECT_EQ(error, c.error);
          break;
        case kFinite:
          EXPECT_EQ(error, 0);
          EXPECT_EQ(NonFinite(), "");
          break;
        case kErrorOrFinite:
          if (error == 0) {
            EXPECT_EQ(NonFinite(), "");
          }
          break;
      }
      ClearVariables();
      EXPECT_EQ(platform::HeapAllocated(), before) << "blocks left after the statement";
    }
  }

  std::size_t start_ = 0;
};

TEST_F(TrapLimits, ProductsNearHuge) {
  Check({
      {"x = 1e49 * 1e49", kFinite},
      {"x = 1e50 * 1e50", kError, 21},
      {"x = (1e50 + 1e50*sqrt(-1)) * 1e49", kError, 21},
      {"x = [1e50 2] .* [1e50 3]", kError, 21},
      {"x = [1e98 1e98] * [5; 5]", kFinite},
      {"x = [1e50 1e50] * [1e50; 1e50]", kError, 21},
      {"x = [1e98 1e98; 1e98 1e98] * [1e98 1e98; 1e98 1e98]", kError, 21},
      {"x = ones(1,10) * (2e307*ones(10,1))", kError, 21},
      {"x = [1e308 1e308] * [1; -1]", kFinite},
      {"x = rand(2,2) * 1e308", kError, 21},
      {"x = 1e308 .* 10", kError, 21},
      {"x = 1e308*sqrt(-1) + 1e308*sqrt(-1)", kError, 21},
      {"x = abs(1e308 + 1e308*sqrt(-1))", kError, 21},
      {"x = det([1e50 0; 0 1e50])", kError, 21},
      {"x = det(1e98*eye(3))", kError, 21},
      {"x = inv([1e308 0; 0 1])", kError, 21},
      {"[L U] = lu(1e98*[1 2; 3 4])", kError, 21},
  });
}

TEST_F(TrapLimits, QuotientsByValuesNearTiny) {
  Check({
      {"x = 1 / 1e-99", kFinite},
      {"x = 1 / 1e-100", kError, 22},
      {"x = 1 / 1e-300", kError, 22},
      {"x = 2 / 1.5e-99", kError, 23},
      {"x = 1e98 / 1e-98", kError, 23},
      {"x = [4 6] / 2e-99", kError, 23},
      {"x = ones(2,2) / 1e-99", kFinite},
      {"x = [1 2] ./ [1e-99 1]", kFinite},
      {"x = (1+sqrt(-1)) / (1e-99*sqrt(-1))", kError, 23},
      {"x = 1e-99 / 1e99", kFinite},
      {"x = 0^(-1)", kError, 22},
      {"x = inv([1e-99 0; 0 1])", kError, 81},
      {"x = inv([1e-50 0; 0 1e-50])", kFinite},
      {"x = inv(1e-98*eye(2))", kFinite},
      {"x = tan(pi/2)", kError, 22},
  });
}

TEST_F(TrapLimits, PowersOfLargeMatrices) {
  Check({
      {"x = 10^99", kFinite},
      {"x = 10^100", kError, 21},
      {"x = 1e200 ^ 2", kError, 21},
      {"x = 1e-99^(-1)", kFinite},
      {"x = (-10)^98.5", kFinite},
      {"x = [1e50 2].^2", kError, 21},
      {"x = [2 3] .^ [330 2]", kError, 21},
      {"x = 1e308^0.5", kError, 24},
      {"x = [1e10 0; 0 1e10]^10", kError, 21},
      {"x = [2 1; 1 2]^300", kError, 21},
      {"x = [0.5 0; 0 0.5]^400", kFinite},
      {"x = [1e-60 0; 0 1]^(-2)", kError, 21},
      {"x = [1e200 0; 0 1e200]^2", kError, 21},
      {"x = [1e308 1; 1 1]^2", kError, 21},
      {"x = [1e308 1; 1 1]^(-1)", kError, 21},
  });
}

TEST_F(TrapLimits, ElementaryFunctionsAtTheirLimits) {
  Check({
      {"x = exp(227)", kFinite},
      {"x = exp(230)", kError, 24},
      {"x = exp(-230)", kError, 24},
      {"x = exp(1e308)", kError, 24},
      {"x = log(0)", kError, 25},
      {"x = log(1e-99)", kFinite},
      {"x = log(1e308)", kFinite},
      {"x = sqrt(-1e99)", kFinite},
      {"x = sin(1e98)", kFinite},
      {"x = sin(1e308)", kFinite},
      {"x = tan(1e308)", kFinite},
      {"x = cos(1e98*sqrt(-1))", kError, 28},
      {"x = sin(300*sqrt(-1))", kError, 27},
      {"x = tan(1e5*sqrt(-1))", kError, 28},
  });
}

TEST_F(TrapLimits, InverseTrigonometryNearItsSingularities) {
  Check({
      {"x = asin(1e98)", kErrorOrFinite},
      {"x = acos(-1e98)", kErrorOrFinite},
      {"x = acos(1e300)", kErrorOrFinite},
      {"x = asin(1e308)", kErrorOrFinite},
      {"x = atan(1e98*sqrt(-1))", kErrorOrFinite},
      {"x = atan(1e308*sqrt(-1))", kErrorOrFinite},
      {"x = atan(sqrt(-1))", kErrorOrFinite},
      {"x = atan(-sqrt(-1))", kErrorOrFinite},
      {"x = asin(2)", kErrorOrFinite},
      {"x = asin(1e-99)", kErrorOrFinite},
      {"x = acos(1+1e-15)", kErrorOrFinite},
      {"x = atan(1e308)", kErrorOrFinite},
  });
}

TEST_F(TrapLimits, MatrixExponentialNearItsNormLimit) {
  Check({
      {"x = expm(148*eye(2))", kErrorOrFinite},
      {"x = expm([148.4 0; 0 0])", kErrorOrFinite},
      {"x = expm([0 148; -148 0])", kErrorOrFinite},
      {"x = expm(-148*eye(2))", kErrorOrFinite},
      {"x = expm([74 74; 74 74])", kErrorOrFinite},
      {"x = expm([1e-300 1; 0 0])", kErrorOrFinite},
      {"x = expm(148.5*eye(3))", kErrorOrFinite},
      {"x = expm(1e308)", kErrorOrFinite},
      {"x = expm([1e308 0; 0 0])", kErrorOrFinite},
  });
}

TEST_F(TrapLimits, EigenvaluesNearTheBandEdges) {
  Check({
      {"x = eig([1e98 0; 0 1])", kErrorOrFinite},
      {"x = eig(1e98*ones(5,5))", kErrorOrFinite},
      {"x = eig([1e-98 1; 0 1e-98])", kErrorOrFinite},
      {"x = eig([1e-99 1e-99; 1e-99 1e-99])", kErrorOrFinite},
      {"x = eig([0 1e98; -1e98 0])", kErrorOrFinite},
      {"x = eig([1e90 1; 1e-90 1])", kErrorOrFinite},
      {"x = eig([1e200 1e200; 1e200 1e200])", kErrorOrFinite},
      {"x = eig([1e300 1; 1 1])", kErrorOrFinite},
      {"x = eig([0 1e300; 1e-300 0])", kErrorOrFinite},
      {"x = eig([1e308 1; 1 1e308])", kErrorOrFinite},
      {"[V D] = eig(1e98*[1 2 3; 4 5 6; 7 8 10])", kErrorOrFinite},
      {"[V D] = eig(1e-98*[1 2 3; 4 5 6; 7 8 10])", kErrorOrFinite},
      {"[V D] = eig([1e308 1; 1 1e308])", kErrorOrFinite},
  });
}

TEST_F(TrapLimits, QrAndSingularValuesNearTheBandEdges) {
  Check({
      {"x = svd(1e98*ones(4,4))", kFinite},
      {"x = svd(9e98*ones(3,3))", kFinite},
      {"x = svd([1e200 1e200; 1e200 1e200])", kFinite},
      {"x = svd([1e300 1e300; 1e300 1e300])", kFinite},
      {"x = svd([1e-300 1e300])", kFinite},
      {"x = svd([1e308 1e308])", kFinite},
      {"[U S V] = svd(1e-98*ones(3,2))", kFinite},
      {"[U S V] = svd(5e98*[1 2; 3 4])", kError, 21},
      {"[U S V] = svd([1e308 1e308; 1 1])", kFinite},
      {"[Q R] = qr(1e98*ones(3,3))", kFinite},
      {"[Q R] = qr(9e98*ones(4,4))", kFinite},
      {"[Q R] = qr([1e308 1; 1e308 1])", kFinite},
      {"x = qr(1e-99*[1 2; 3 4])", kFinite},
      {"x = qr([1e300 1e300; 1e300 1e300])", kFinite},
  });
}

TEST_F(TrapLimits, SumsAndReductionsStayAtTheLargestDouble) {
  // A sum past the largest double is kept at it, whether it is formed by
  // the operators or by SUM over a column.
  Check({
      {"x = 9e98 + 9e98", kFinite},
      {"x = 1e308 + 1e308", kFinite},
      {"x = -1e308 - 1e308", kFinite},
      {"x = [1e308 1e308] + [1e308 1e308]", kFinite},
      {"x = 1e300; for i = 1:10, x = x + x; end", kFinite},
      {"x = sum(1e98*ones(1,20))", kFinite},
      {"x = sum([1e308 1e308])", kFinite},
      {"x = sum([-1e308; -1e308])", kFinite},
      {"x = sum([1e308 1e308; 1e308 1e308])", kFinite},
      {"x = sum([1e308*sqrt(-1); 1e308*sqrt(-1)])", kError, 21},
      {"x = sum([1e308; -1e308; 1e308])", kFinite},
      {"x = max([1e308 -1e308])", kFinite},
      {"x = 0:1e307:1e308", kFinite},
      {"x = -1e308:1e308:1e308", kFinite},
  });
  EXPECT_EQ(Run("x = sum([1e308 1e308; -1e308 -1e308; -1e308 1e308])"), 0);
  ASSERT_EQ(language::VariableTable[language::VarCount - 1].value.cols, 2u);
  EXPECT_EQ(language::VariableTable[language::VarCount - 1].value.elems[0].re, -1e308);
}

TEST_F(TrapLimits, DisplayOfTheExtremes) {
  // Every FORMAT shows values at and beyond the band without a trap.
  for (const char* format : {"FORMAT short", "FORMAT long", "FORMAT shorte", "FORMAT longe"}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(Run(format), 0);
    Check({
        {"x = [9.99999e98 1e-99 -1e99 1e308 -1.7e308 1e-300]", kFinite},
        {"x = [1e99 1e98; 1e-98 5e-99] * sqrt(-1)", kFinite},
        {"x = 1e308 + 1e308", kFinite},
    });
  }
}

}  // namespace
