// Statements compiled by the parser and run by the interpreter: after every
// statement, failed or not, each byte the heap has handed out for matrices
// belongs to a variable, so an error loses no matrix and frees none twice.
#include <chrono>
#include <string>
#include <thread>

#include "env/qvdos.h"
#include "exec/interpre.h"
#include "front_end_fixture.h"
#include "platform/heap.h"
#include "value_fixture.h"

namespace {

class StatementRun : public frontend_test::FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    qvtest::TranscriptEnd();  // installs the transcript before the count starts
    start_ = platform::HeapAllocated();
  }
  void TearDown() override {
    for (int k = 0; k <= language::MaxVariables; ++k) values::DisposeMatrix(language::VariableTable[k].value);
    language::VarCount = 1;
    EXPECT_EQ(platform::HeapAllocated(), start_);
    FrontEnd::TearDown();
  }
  // Parses and runs one statement as the statement cycle does; returns the
  // number of the execution error reported, 0 for none.
  int Run(const std::string& text) {
    const int mark = qvtest::TranscriptEnd();
    Parse(text);
    EXPECT_FALSE(control::ErrorFlag) << "syntax error in: " << text;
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
  // Bytes owned by the variables, locals above VarCount included (they must
  // all be empty between statements).
  std::size_t OwnedByVariables() const {
    std::size_t n = 0;
    for (int k = 0; k <= language::MaxVariables; ++k)
      n += std::size_t(values::Count(language::VariableTable[k].value)) * sizeof(values::Complex);
    return n;
  }
  void ExpectEveryBlockOwned(const std::string& what) {
    EXPECT_EQ(platform::HeapAllocated() - start_, OwnedByVariables()) << what;
    for (int k = language::VarCount; k <= language::MaxVariables; ++k)
      EXPECT_EQ(language::VariableTable[k].value.elems, nullptr) << what << ": slot " << k;
  }
  std::size_t start_ = 0;
};

TEST_F(StatementRun, FailingStatementsLeaveOnlyTheirVariables) {
  struct Case { const char* text; int error; } cases[] = {
      {"[1 2] + 1;", 11},
      {"x = 1; y = x + [1 2]", 11},
      {"a = [1 2; 3 4]; a(:,1) = 0", 44},
      {"a = [1 2; 3 4]; a(2) = 0", 45},
      {"a = [1 2 3]; a([1 7]) = [5 6]", 1},
      {"for k = 1:5, b = [1 2 3]; b(7) = 1; end", 1},
      {"for k = [1 2; 3 4], for j = 1:3, c = [k j] ./ [1 0]; end, end", 22},
      {"i = 0; while i < 3, i = i + 1; z = [i i] * [1 2]; end", 71},
      {"if [1 2] == [1 2 3], d = 1; end", 11},
      {"e = ones(2, 3); e(3, 1)", 1},
      {"e = 1:4; e(:, [1 5])", 1},
      {"w = zeros(64, 64)", 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.text), c.error) << c.text;
    ExpectEveryBlockOwned(c.text);
  }
}

// Errors inside nested user functions release every frame's locals and
// FOR loops; the values the statement had stored before stay.
TEST_F(StatementRun, ErrorsInsideUserFunctionsReleaseTheirFrames) {
  WriteFile("inner.m", "function y = inner(x)\nfor k = 1:2\n  t = [x k];\n  y = t / 0;\nend\n");
  WriteFile("middle.m", "function [p, q] = middle(a)\nq = [a a a];\nfor k = 1:3, p = inner(a); end\n");
  WriteFile("outer.m", "function r = outer(v)\n[r, s] = middle(v + 1);\n");
  WriteFile("deep.m", "function y = deep(n)\nz = [n n];\nif n < 20, y = deep(n + 1); else, y = n; end\n");
  WriteFile("wide.m",
            "function y = wide(a1,a2,a3,a4,a5,a6,a7,a8,a9,a10,a11,a12)\ny = a1;\n");
  struct Case { const char* text; int error; } cases[] = {
      {"m = 5; r = outer(1)", 22},
      {"g = deep(1)", 42},
      {"h = wide(1,2,3,4,5,6,7,8,9,10,11,12)", 41},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.text), c.error) << c.text;
    ExpectEveryBlockOwned(c.text);
  }
  EXPECT_EQ(Run("r = deep(15)"), 0);
  ExpectEveryBlockOwned("deep(15)");
}

// Instruction groups that run as one give what their instructions give one
// by one, also at the edge of the value stack.
TEST_F(StatementRun, GroupedInstructionsKeepTheirMeaning) {
  WriteFile("ten.m", "function y = ten(a1,a2,a3,a4,a5,a6,a7,a8,a9,a10)\ny = a1 + a10;\n");
  struct Case { const char* text; const char* var; std::vector<double> want; int error; } cases[] = {
      {"x = 1; x = x + 1;", "x", {2}, 0},
      {"x = [1 2]; x = x + [1 1];", "x", {2, 3}, 0},
      {"x = [1 2]; x = x + 1;", "x", {1, 2}, 11},
      {"n = 0; k = 5; while k > 0, k = k - 1; n = n + 1; end", "n", {5}, 0},
      {"n = 0; k = 0; while k ~= 3, k = k + 1; n = n + k*2; end", "n", {12}, 0},
      // A loop that assigns a scalar to a matrix, and one that meets a matrix
      // in its body every turn.
      {"x = [1 2]; k = 0; while k < 3, k = k + 1; x = k*2; end", "x", {6}, 0},
      {"u = [1 2]; k = 0; while k < 3, k = k + 1; u = -u; end", "u", {-1, -2}, 0},
      {"k = 0; while k < 4, k = k + 1; if k > 2, t = k; end, end", "t", {4}, 0},
      {"q = 2; r = q*3 + q*q;", "r", {10}, 0},
      {"q = 4; if q == 4, r = 1; else, r = 2; end", "r", {1}, 0},
      {"x = 5; y = ten(1,2,3,4,5,6,7,8,9,x);", "y", {6}, 0},
      {"x = 5; w = ten(1,2,3,4,5,6,7,8,9,x+1);", "w", {}, 41},
      {"x = 5; v = ten(1,2,3,4,5,6,7,8,9,x*2);", "v", {}, 41},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.text), c.error) << c.text;
    int index = -1;
    if (c.error == 0 || !c.want.empty()) {
      ASSERT_TRUE(language::FindVariable(c.var, index)) << c.text;
      EXPECT_EQ(qvtest::Reals(language::VariableTable[index].value), c.want) << c.text;
    } else {
      EXPECT_FALSE(language::FindVariable(c.var, index)) << c.text;
    }
    ExpectEveryBlockOwned(c.text);
  }
}

// The same loop ten times over leaves the heap where one run left it.
TEST_F(StatementRun, RepeatedLoopsDoNotGrowTheHeap) {
  ASSERT_EQ(Run("i = 0; s = 0;"), 0);
  std::size_t after = 0;
  for (int round = 0; round < 10; ++round) {
    ASSERT_EQ(Run("i = 0; while i < 1000, i = i + 1; s = s + i*2; end"), 0);
    if (round == 0) after = platform::HeapAllocated();
    EXPECT_EQ(platform::HeapAllocated(), after) << "round " << round;
  }
  EXPECT_EQ(language::VariableTable[2].value.elems[0].re, 10 * 1001000.0);  // s sums over all rounds
}

// A user break stops an endless loop of scalar statements at the poll after
// a turn: the place is the one the interpreter's own poll after the first
// turn gives, and nothing is lost.
TEST_F(StatementRun, UserBreakStopsAScalarLoop) {
  const char* loop = "i = 0; while i >= 0, i = i + 1; end";
  int index = -1;
  env::MarkUserBreak();  // seen after the first turn
  ASSERT_EQ(Run(loop), 48);
  const int place = control::CallTrace.offsets[0];
  ASSERT_TRUE(language::FindVariable("i", index));
  EXPECT_EQ(qvtest::Reals(language::VariableTable[index].value), std::vector<double>{1});
  ExpectEveryBlockOwned("break before the loop");

  std::thread breaker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    env::MarkUserBreak();
  });
  const int error = Run(loop);
  breaker.join();
  EXPECT_EQ(error, 48);
  EXPECT_EQ(control::CallTrace.depth, 0);
  EXPECT_EQ(control::CallTrace.offsets[0], place);
  ASSERT_TRUE(language::FindVariable("i", index));
  EXPECT_GT(language::VariableTable[index].value.elems[0].re, 1.0);
  ExpectEveryBlockOwned("break during the loop");
}

}  // namespace

// Statements on scalars near the end of the heap: what fails and what is
// left is what the single instructions give, where each copy of a variable
// and each product takes a 16-byte block with 16 bytes to spare.
TEST_F(StatementRun, ScalarStatementsAtTheHeapLimit) {
  struct Case {
    const char* text;
    std::size_t needs;  // free bytes below which the statement runs out of memory
    double x;           // x afterwards (1 when it failed)
  } cases[] = {
      {"x = x + y*2;", 48, 5},    // the copy of x, then the product
      {"x = -y;", 32, -2},         // the copy of y
      {"x = y*y - x;", 64, 3},    // two copies of y, then the product
      {"x = x + 1;", 0, 2},       // computed on the element itself
      {"t = x; x = t*3;", 48, 3},  // the copy of x kept in t, then the product
  };
  const std::size_t budget = platform::HeapBudget();
  for (const Case& c : cases)
    for (std::size_t free = 0; free <= 240; free += 16) {
      ASSERT_EQ(Run("x = 1; y = 2;"), 0);
      platform::SetHeapBudget(platform::HeapAllocated() + free);
      const int error = Run(c.text);
      platform::SetHeapBudget(budget);
      const bool fails = free < c.needs;
      EXPECT_EQ(error, fails ? 7 : 0) << c.text << " with " << free << " bytes free";
      int index = -1;
      ASSERT_TRUE(language::FindVariable("x", index));
      EXPECT_EQ(qvtest::Reals(language::VariableTable[index].value), std::vector<double>{fails ? 1 : c.x})
          << c.text << " with " << free << " bytes free";
      ExpectEveryBlockOwned(c.text);
    }
}

// An error in the middle of statements on scalars is reported at its own
// instruction: the call trace holds the offset just after it, and what was
// stored before it stays.
TEST_F(StatementRun, ScalarErrorsKeepTheirPlace) {
  struct Case {
    const char* text;
    const char* failing;  // the failing instruction as listed
    int occurrence;       // which of its occurrences fails (1 = the first)
    int error;
    const char* var;
    double value;         // var afterwards
  } cases[] = {
      {"k = 3; while k > -1, k = k - 1; r = 1 ./ k; end", "BINOP ERDV", 1, 22, "k", 0},
      {"a = 1e60; b = 2; b = a*a*a;", "FN2TO1 MMUL", 1, 21, "b", 2},
      {"z = 0; w = 5; w = log(z) + 1;", "UNOP LOG", 1, 25, "w", 5},
      {"c = 1e-60; d = c*c; e = c ./ d;", "BINOP ERDV", 1, 22, "d", 0},
      {"f = 3; g = f*f; g = g .* 1e98 .* f;", "BINOP EMUL", 2, 21, "g", 9},
      {"h = 1e60; h = h * 1e60;", "FN2TO1 MMUL", 1, 21, "h", 1e60},
      {"p = 5; q = 1; q = p ./ 0;", "BINOP ERDV", 1, 22, "q", 1},
  };
  for (const Case& c : cases) {
    const std::string code = Code(c.text, true);
    std::size_t line = 0;
    for (int seen = 0; seen < c.occurrence; ++seen) {
      line = code.find(std::string(": ") + c.failing, line + 1);
      ASSERT_NE(line, std::string::npos) << code;
    }
    const std::size_t start = code.rfind('\n', line) == std::string::npos ? 0 : code.rfind('\n', line) + 1;
    const int after = std::atoi(code.c_str() + start) + 2;  // the operator instructions are 2 bytes long
    for (int k = 0; k < language::MaxVariables; ++k) values::DisposeMatrix(language::VariableTable[k].value);
    language::VarCount = 1;
    EXPECT_EQ(Run(c.text), c.error) << c.text;
    EXPECT_EQ(control::CallTrace.depth, 0) << c.text;
    EXPECT_EQ(control::CallTrace.offsets[0], after) << c.text << "\n" << code;
    int index = -1;
    ASSERT_TRUE(language::FindVariable(c.var, index)) << c.text;
    EXPECT_EQ(qvtest::Reals(language::VariableTable[index].value), std::vector<double>{c.value}) << c.text;
    ExpectEveryBlockOwned(c.text);
  }
}
