// The interpreter run on hand-assembled code: values and ownership through
// the stack, slots and FOR records, the control instructions, subscripted
// loads and stores, calls with their frames, the limits, and the unwinding
// with its call trace.
#include "exec/interpre.h"

#include <cstring>
#include <map>
#include <string>

#include "control/errors.h"
#include "env/qvdos.h"
#include "language/codegen.h"
#include "language/tables.h"
#include "value_fixture.h"

namespace {

using language::Opcode;
using qvtest::Real;
using qvtest::Reals;
using qvtest::Scalar;
using values::Matrix;

// Built-in codes used below, within their call kinds.
constexpr int ADD = 0, LES = 11;          // BINOP
constexpr int COLC = 8, ROWC = 9;         // FN2TO1
constexpr int UMNS = 17;                  // UNOP

// Writes instructions into the code table from a unit start. Labels are
// code offsets from the unit start; forward jumps are patched by name.
class Assembler {
 public:
  explicit Assembler(int start) : start_(start), pos_(start) {}
  Assembler& Op(Opcode op) { return Byte(language::OpCode(op)); }
  Assembler& Op(Opcode op, int a) { return Op(op).Byte(a); }
  Assembler& Op(Opcode op, int a, int b) { return Op(op).Byte(a).Byte(b); }
  Assembler& Op(Opcode op, int a, int b, int c) { return Op(op).Byte(a).Byte(b).Byte(c); }
  Assembler& Num(double x) {
    Op(Opcode::PUSHNUM);
    control::PutReal(pos_, x);
    pos_ += 8;
    return *this;
  }
  Assembler& Text(const char* t) {
    Op(Opcode::SETTEXT).Byte(static_cast<int>(std::strlen(t)));
    for (const char* c = t; *c; ++c) Byte(*c);
    return *this;
  }
  // PUSHNUM of each element, then the catenations of a row literal.
  Assembler& RowLiteral(std::initializer_list<double> xs) {
    int n = 0;
    for (double x : xs) {
      Num(x);
      if (++n >= 2) Op(Opcode::FN2TO1, COLC);
    }
    return *this;
  }
  Assembler& Label(const std::string& name) {
    labels_[name] = pos_ - start_;
    auto range = fixups_.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) control::PutWord(it->second, labels_[name]);
    fixups_.erase(name);
    return *this;
  }
  Assembler& Jump(const std::string& name) {
    Op(Opcode::JUMP);
    if (labels_.count(name))
      control::PutWord(pos_, labels_[name]);
    else
      fixups_.emplace(name, pos_);
    pos_ += 2;
    return *this;
  }
  Assembler& Byte(int b) {
    control::CodeTable[pos_++] = static_cast<std::uint8_t>(b);
    return *this;
  }
  int Offset() const { return pos_ - start_; }

 private:
  int start_, pos_;
  std::map<std::string, int> labels_;
  std::multimap<std::string, int> fixups_;
};

class InterpreterTest : public qvtest::ValueTest {
 protected:
  void SetUp() override {
    ValueTest::SetUp();
    language::VarCount = 1;  // ans
    language::FnCount = 0;
    language::ScopeBase = 0;
    for (auto& v : language::VariableTable) v.value = values::EmptyMatrix;
    control::CallTrace.depth = -1;
  }
  void TearDown() override {
    for (auto& v : language::VariableTable) values::DisposeMatrix(v.value);
    language::VarCount = 1;
    language::FnCount = 0;
    ValueTest::TearDown();
  }
  // A global variable slot; the test releases it at the end.
  int Global(const char* name, Matrix value = values::EmptyMatrix) {
    const int k = language::VarCount++;
    std::strncpy(language::VariableTable[k].name, name, 8);
    language::VariableTable[k].value = value;
    return k;
  }
  Matrix& Var(int k) { return language::VariableTable[k].value; }
  // A user function whose code starts at `start`.
  int Function(const char* name, int nin, int nout, int nlocals, int start) {
    const int f = language::FnCount++;
    language::UserFunctionEntry& e = language::FunctionTable[f];
    std::memset(e.name, 0, sizeof e.name);
    std::strncpy(e.name, name, 8);
    e.nin = nin;
    e.nout = nout;
    e.nlocals = nlocals;
    e.codeStart = start;
    return f;
  }
  void Run() {
    Mark();
    exec::Interpret();
  }
};

TEST_F(InterpreterTest, AssignmentMovesOneCopyIntoTheSlot) {
  const int x = Global("x");
  Assembler(0).Num(1).Num(2).Op(Opcode::BINOP, ADD).Op(Opcode::STORE, x, 0).Op(Opcode::POP, 1).Op(Opcode::END);
  Run();
  ASSERT_FALSE(control::ErrorFlag);
  EXPECT_EQ(Reals(Var(x)), (std::vector<double>{3}));
  // Only the variable's block is left: the stack was emptied.
  EXPECT_EQ(platform::HeapAllocated() - start_, sizeof(values::Complex));
}

// x = x + 1 reuses x's block; y = [x x] replaces a slot of another shape.
TEST_F(InterpreterTest, StoreReplacesTheSlotValue) {
  const int x = Global("x", Scalar(4));
  const int y = Global("y", Real(1, 3, {0, 0, 0}));
  Assembler(0)
      .Op(Opcode::LOAD, x).Num(1).Op(Opcode::BINOP, ADD).Op(Opcode::STORE, x, 0).Op(Opcode::POP, 1)
      .Op(Opcode::LOAD, x).Op(Opcode::LOAD, x).Op(Opcode::FN2TO1, COLC).Op(Opcode::STORE, y, 0)
      .Op(Opcode::POP, 1).Op(Opcode::END);
  Run();
  ASSERT_FALSE(control::ErrorFlag);
  EXPECT_EQ(Reals(Var(x)), (std::vector<double>{5}));
  EXPECT_EQ(Reals(Var(y)), (std::vector<double>{5, 5}));
}

// FOR over a 2-by-2 matrix takes the elements row by row; FOR over []
// runs no time and leaves the variable a 1-by-1 zero.
TEST_F(InterpreterTest, ForLoopsTakeElementsInStorageOrder) {
  const int x = Global("x"), acc = Global("acc", Real(1, 0, {}));
  Assembler a(0);
  a.RowLiteral({1, 2}).RowLiteral({3, 4}).Op(Opcode::FN2TO1, ROWC)
      .Op(Opcode::FORINIT, x).Label("L").Op(Opcode::FORNEXT).Jump("exit")
      .Op(Opcode::LOAD, acc).Op(Opcode::LOAD, x).Op(Opcode::FN2TO1, COLC).Op(Opcode::STORE, acc, 0).Op(Opcode::POP, 1)
      .Jump("L").Label("exit").Op(Opcode::FOREXIT)
      .Op(Opcode::END);
  Run();
  ASSERT_FALSE(control::ErrorFlag);
  EXPECT_EQ(Reals(Var(acc)), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(Reals(Var(x)), (std::vector<double>{4}));

  const int y = Global("y", Real(1, 2, {7, 7}));
  Assembler(0).Op(Opcode::PUSHEMPTY).Op(Opcode::FORINIT, y).Label("L").Op(Opcode::FORNEXT).Jump("exit")
      .Op(Opcode::PUSHEMPTY).Op(Opcode::STORE, y, 0).Op(Opcode::POP, 1).Jump("L")
      .Label("exit").Op(Opcode::FOREXIT).Op(Opcode::END);
  Run();
  ASSERT_FALSE(control::ErrorFlag);
  EXPECT_EQ(Var(y).rows, 1);
  EXPECT_EQ(Reals(Var(y)), (std::vector<double>{0}));
}

// A body that empties the loop variable makes the next FORNEXT fail, and
// the loop values are released with the stack.
TEST_F(InterpreterTest, LoopVariableEmptiedByTheBody) {
  const int x = Global("x");
  Assembler(0).RowLiteral({1, 2, 3}).Op(Opcode::FORINIT, x).Label("L").Op(Opcode::FORNEXT).Jump("exit")
      .Op(Opcode::PUSHEMPTY).Op(Opcode::STORE, x, 0).Op(Opcode::POP, 1).Jump("L")
      .Label("exit").Op(Opcode::FOREXIT).Op(Opcode::END);
  Run();
  EXPECT_TRUE(Reported(1));
}

// WHILE i < 3, i = i + 1; with TEST skipping the exit JUMP while the
// condition holds.
TEST_F(InterpreterTest, WhileLoopRunsUntilTheTestFails) {
  const int i = Global("i", Scalar(0));
  Assembler(0).Label("L").Op(Opcode::LOAD, i).Num(3).Op(Opcode::BINOP, LES).Op(Opcode::TEST).Jump("exit")
      .Op(Opcode::LOAD, i).Num(1).Op(Opcode::BINOP, ADD).Op(Opcode::STORE, i, 0).Op(Opcode::POP, 1)
      .Jump("L").Label("exit").Op(Opcode::END);
  Run();
  ASSERT_FALSE(control::ErrorFlag);
  EXPECT_EQ(Reals(Var(i)), (std::vector<double>{3}));
}

// IF [] takes the THEN branch (no element is zero); IF [1 0] does not.
TEST_F(InterpreterTest, TestOfEmptyAndOfAZeroElement) {
  struct Case { bool empty; double want; } cases[] = {{true, 1}, {false, 2}};
  for (const Case& c : cases) {
    const int r = Global("r", Scalar(0));
    Assembler a(0);
    if (c.empty)
      a.Op(Opcode::PUSHEMPTY);
    else
      a.RowLiteral({1, 0});
    a.Op(Opcode::TEST).Jump("else").Num(1).Op(Opcode::STORE, r, 0).Op(Opcode::POP, 1).Jump("end")
        .Label("else").Num(2).Op(Opcode::STORE, r, 0).Op(Opcode::POP, 1).Label("end").Op(Opcode::END);
    Run();
    ASSERT_FALSE(control::ErrorFlag);
    EXPECT_EQ(Reals(Var(r)), (std::vector<double>{c.want})) << (c.empty ? "IF []" : "IF [1 0]");
  }
}

// The subscripted reads, each as LOAD form with its index values on the
// stack; the result is stored into r.
struct LoadCase {
  const char* what;
  Opcode load;
  std::vector<std::vector<double>> indices;  // rows of index values, pushed in order
  unsigned rows, cols;
  std::vector<double> want;
  int error;
};

TEST_F(InterpreterTest, SubscriptedReads) {
  const LoadCase cases[] = {
      {"B(2) reads row by row", Opcode::LOADLIN, {{2}}, 1, 1, {2}, 0},
      {"B(:) is column by column", Opcode::LOADCOL, {}, 4, 1, {1, 3, 2, 4}, 0},
      {"B(:,:)", Opcode::LOADALL, {}, 2, 2, {1, 2, 3, 4}, 0},
      {"B([1 4]) has the index's shape", Opcode::LOADLIN, {{1, 4}}, 1, 2, {1, 4}, 0},
      {"B(:,[2 1])", Opcode::LOADCOLS, {{2, 1}}, 2, 2, {2, 1, 4, 3}, 0},
      {"B(2,:)", Opcode::LOADROWS, {{2}}, 1, 2, {3, 4}, 0},
      {"B([2 1],2)", Opcode::LOADSUB, {{2, 1}, {2}}, 2, 1, {4, 2}, 0},
      {"B(1.5,:) rounds up", Opcode::LOADROWS, {{1.5}}, 1, 2, {3, 4}, 0},
      {"B(5)", Opcode::LOADLIN, {{5}}, 0, 0, {}, 1},
      {"B(:,3)", Opcode::LOADCOLS, {{3}}, 0, 0, {}, 1},
      {"B(0.4,1)", Opcode::LOADSUB, {{0.4}, {1}}, 0, 0, {}, 4},
      {"B(5000)", Opcode::LOADLIN, {{5000}}, 0, 0, {}, 3},
  };
  for (const LoadCase& c : cases) {
    control::ErrorFlag = false;
    const int b = Global("B", Real(2, 2, {1, 2, 3, 4}));
    const int r = Global("r");
    Assembler a(0);
    for (const auto& idx : c.indices) {
      int n = 0;
      for (double x : idx) {
        a.Num(x);
        if (++n >= 2) a.Op(Opcode::FN2TO1, COLC);
      }
    }
    a.Op(c.load, b).Op(Opcode::STORE, r, 0).Op(Opcode::POP, 1).Op(Opcode::END);
    Run();
    if (c.error) {
      EXPECT_TRUE(Reported(c.error)) << c.what;
      EXPECT_EQ(Var(r).elems, nullptr) << c.what;
    } else {
      ASSERT_FALSE(control::ErrorFlag) << c.what;
      EXPECT_EQ(Var(r).rows, c.rows) << c.what;
      EXPECT_EQ(Var(r).cols, c.cols) << c.what;
      EXPECT_EQ(Reals(Var(r)), c.want) << c.what;
    }
    EXPECT_EQ(Reals(Var(b)), (std::vector<double>{1, 2, 3, 4})) << c.what << ": B is only read";
  }
}

// s([1 1 1]) of a scalar is a column, because s has one column; A([]) is
// empty.
TEST_F(InterpreterTest, LinearReadOfAOneColumnMatrixIsAColumn) {
  const int sv = Global("s", Scalar(7));
  const int r = Global("r");
  Assembler(0).RowLiteral({1, 1, 1}).Op(Opcode::LOADLIN, sv).Op(Opcode::STORE, r, 0).Op(Opcode::POP, 1)
      .Op(Opcode::END);
  Run();
  ASSERT_FALSE(control::ErrorFlag);
  EXPECT_EQ(Var(r).rows, 3);
  EXPECT_EQ(Var(r).cols, 1);
  Assembler(0).Op(Opcode::PUSHEMPTY).Op(Opcode::LOADLIN, sv).Op(Opcode::STORE, r, 0).Op(Opcode::POP, 1)
      .Op(Opcode::END);
  Run();
  EXPECT_EQ(values::Count(Var(r)), 0);
}

// The subscripted stores write in place; on an error the elements before
// the failing one stay written.
struct StoreCase {
  const char* what;
  std::vector<double> target;  // 1-by-3 when 3 values, else 2-by-2
  Opcode store;
  std::vector<std::vector<double>> indices;
  unsigned xr, xc;
  std::vector<double> x;
  std::vector<double> after;
  int error;
};

TEST_F(InterpreterTest, SubscriptedStores) {
  const StoreCase cases[] = {
      {"A(2) = 7", {1, 2, 3}, Opcode::STORELIN, {{2}}, 1, 1, {7}, {1, 7, 3}, 0},
      {"A(5) = 1", {1, 2, 3}, Opcode::STORELIN, {{5}}, 1, 1, {1}, {1, 2, 3}, 1},
      {"A([1 5]) = [8 9] writes the first", {1, 2, 3}, Opcode::STORELIN, {{1, 5}}, 1, 2, {8, 9}, {8, 2, 3}, 1},
      {"A([1 2]) = 0 is not expanded", {1, 2, 3}, Opcode::STORELIN, {{1, 2}}, 1, 1, {0}, {1, 2, 3}, 45},
      {"B(2) = 0 on a matrix", {1, 2, 3, 4}, Opcode::STORELIN, {{2}}, 1, 1, {0}, {1, 2, 3, 4}, 45},
      {"B(:,1) = 0", {1, 2, 3, 4}, Opcode::STORECOLS, {{1}}, 1, 1, {0}, {1, 2, 3, 4}, 44},
      {"B(:,1) = [5; 6]", {1, 2, 3, 4}, Opcode::STORECOLS, {{1}}, 2, 1, {5, 6}, {5, 2, 6, 4}, 0},
      {"B(2,:) = [8 9]", {1, 2, 3, 4}, Opcode::STOREROWS, {{2}}, 1, 2, {8, 9}, {1, 2, 8, 9}, 0},
      {"B(2,:) = 8", {1, 2, 3, 4}, Opcode::STOREROWS, {{2}}, 1, 1, {8}, {1, 2, 3, 4}, 46},
      {"B([2 1],2) = [8; 9]", {1, 2, 3, 4}, Opcode::STORESUB, {{2, 1}, {2}}, 2, 1, {8, 9}, {1, 9, 3, 8}, 0},
      {"B(1,[1 2]) = 5", {1, 2, 3, 4}, Opcode::STORESUB, {{1}, {1, 2}}, 1, 1, {5}, {1, 2, 3, 4}, 47},
      {"B(1,[2 3]) = [5 6]", {1, 2, 3, 4}, Opcode::STORESUB, {{1}, {2, 3}}, 1, 2, {5, 6}, {1, 5, 3, 4}, 1},
  };
  for (const StoreCase& c : cases) {
    control::ErrorFlag = false;
    const bool row = c.target.size() == 3;
    const int v = Global("A", row ? Real(1, 3, {c.target[0], c.target[1], c.target[2]})
                                  : Real(2, 2, {c.target[0], c.target[1], c.target[2], c.target[3]}));
    Assembler a(0);
    // The value X lies below the subscripts, as the code generator lays an
    // assignment out.
    for (unsigned i = 0; i < c.xr; ++i) {
      for (unsigned j = 0; j < c.xc; ++j) {
        a.Num(c.x[i * c.xc + j]);
        if (j > 0) a.Op(Opcode::FN2TO1, COLC);
      }
      if (i > 0) a.Op(Opcode::FN2TO1, ROWC);
    }
    for (const auto& idx : c.indices) {
      int n = 0;
      for (double x : idx) {
        a.Num(x);
        if (++n >= 2) a.Op(Opcode::FN2TO1, COLC);
      }
    }
    const int nsub = static_cast<int>(c.indices.size());
    a.Op(c.store, v, nsub, nsub - 1).Op(Opcode::POP, nsub + 1).Op(Opcode::END);
    Run();
    if (c.error)
      EXPECT_TRUE(Reported(c.error)) << c.what;
    else
      EXPECT_FALSE(control::ErrorFlag) << c.what;
    EXPECT_EQ(Reals(Var(v)), c.after) << c.what;
  }
}

// FUNCTION [a, b] = F(x): a = x; b = -x. Called with one output, b is
// released on RETURN; G never assigns its output and returns it empty.
TEST_F(InterpreterTest, CallsPassInputsAndReturnTheOutputsAskedFor) {
  const int r = Global("r"), q = Global("q", Scalar(9));
  // slots: 0 loc_ans, 1 a, 2 b, 3 x
  const int f = Function("F", 1, 2, 4, 6000);
  Assembler(6000).Op(Opcode::LOAD, 3).Op(Opcode::STORE, 1, 0).Op(Opcode::POP, 1)
      .Op(Opcode::LOAD, 3).Op(Opcode::UNOP, UMNS).Op(Opcode::STORE, 2, 0).Op(Opcode::POP, 1)
      .Op(Opcode::RETURN).Op(Opcode::END);
  const int g = Function("G", 0, 1, 2, 7000);
  Assembler(7000).Num(5).Op(Opcode::STORE, 0, 0).Op(Opcode::POP, 1).Op(Opcode::RETURN).Op(Opcode::END);
  Assembler(0).Num(4).Op(Opcode::CALL, f, 1, 1).Op(Opcode::STORE, r, 0).Op(Opcode::POP, 1)
      .Op(Opcode::CALL, g, 1, 0).Op(Opcode::STORE, q, 0).Op(Opcode::POP, 1).Op(Opcode::END);
  Run();
  ASSERT_FALSE(control::ErrorFlag);
  EXPECT_EQ(Reals(Var(r)), (std::vector<double>{4}));
  EXPECT_EQ(values::Count(Var(q)), 0);
  // Only r's block is left on the heap: b, x and G's loc_ans were released.
  EXPECT_EQ(platform::HeapAllocated() - start_, sizeof(values::Complex));
  for (int k = language::VarCount; k <= exec::LastSlot; ++k) EXPECT_EQ(Var(k).elems, nullptr) << k;
}

// [a, b] = F(x) pushes output 1 first; NARGIN and NARGOUT see the call.
TEST_F(InterpreterTest, TwoOutputsAndTheArgumentCounts) {
  const int a = Global("a"), b = Global("b");
  const int f = Function("F", 1, 2, 4, 6000);
  Assembler(6000).Op(Opcode::PUSHNARGIN).Op(Opcode::STORE, 1, 0).Op(Opcode::POP, 1)
      .Op(Opcode::PUSHNARGOUT).Op(Opcode::STORE, 2, 0).Op(Opcode::POP, 1).Op(Opcode::RETURN).Op(Opcode::END);
  Assembler(0).Num(4).Op(Opcode::CALL, f, 2, 1).Op(Opcode::STORE, a, 1).Op(Opcode::STORE, b, 0)
      .Op(Opcode::POP, 2).Op(Opcode::END);
  Run();
  ASSERT_FALSE(control::ErrorFlag);
  EXPECT_EQ(Reals(Var(a)), (std::vector<double>{1}));
  EXPECT_EQ(Reals(Var(b)), (std::vector<double>{2}));
}

// FUNCTION y = F(y): the input is moved into the output slot.
TEST_F(InterpreterTest, MoveMakesAnInputTheOutput) {
  const int r = Global("r");
  const int f = Function("F", 1, 1, 3, 6000);
  Assembler(6000).Op(Opcode::MOVE, 2, 1).Op(Opcode::RETURN).Op(Opcode::END);
  Assembler(0).Num(8).Op(Opcode::CALL, f, 1, 1).Op(Opcode::STORE, r, 0).Op(Opcode::POP, 1).Op(Opcode::END);
  Run();
  ASSERT_FALSE(control::ErrorFlag);
  EXPECT_EQ(Reals(Var(r)), (std::vector<double>{8}));
}

// F(n) calls itself through a chain: depth 9 works, the 10th call fails
// with "Too many calls" and the trace names every level, innermost last.
// F: FOR-free body  "loc_ans = x; CALL F if x < limit" built as
//   LOAD x; PUSHNUM limit; LES; TEST; JUMP done; LOAD x; PUSHNUM 1; ADD;
//   CALL F 1 1; STORE 0; POP 1; done: RETURN
TEST_F(InterpreterTest, NineNestedCallsWorkAndTheTenthFails) {
  for (int limit : {9, 10}) {
    control::ErrorFlag = false;
    language::FnCount = 0;
    const int r = Global("r");
    const int f = Function("CHAIN", 1, 1, 3, 6000);
    Assembler fa(6000);
    fa.Op(Opcode::LOAD, 2).Op(Opcode::STORE, 1, 0).Op(Opcode::POP, 1)
        .Op(Opcode::LOAD, 2).Num(limit).Op(Opcode::BINOP, LES).Op(Opcode::TEST).Jump("done")
        .Op(Opcode::LOAD, 2).Num(1).Op(Opcode::BINOP, ADD).Op(Opcode::CALL, f, 1, 1);
    const int callEnd = fa.Offset();
    fa.Op(Opcode::STORE, 0, 0).Op(Opcode::POP, 1).Label("done").Op(Opcode::RETURN).Op(Opcode::END);
    Assembler top(0);
    top.Num(1).Op(Opcode::CALL, f, 1, 1);
    const int topCallEnd = top.Offset();
    top.Op(Opcode::STORE, r, 0).Op(Opcode::POP, 1).Op(Opcode::END);
    Run();
    if (limit == 9) {
      ASSERT_FALSE(control::ErrorFlag);
      EXPECT_EQ(Reals(Var(r)), (std::vector<double>{1}));
    } else {
      EXPECT_TRUE(Reported(42));
      EXPECT_EQ(control::CallTrace.depth, 9);
      for (int level = 1; level <= 9; ++level) {
        EXPECT_STREQ(control::CallTrace.names[level], "CHAIN");
        EXPECT_EQ(control::CallTrace.offsets[level], callEnd) << level;
      }
      EXPECT_EQ(control::CallTrace.offsets[0], topCallEnd);
    }
    EXPECT_EQ(platform::HeapAllocated(), start_ + (limit == 9 ? sizeof(values::Complex) : 0));
    values::DisposeMatrix(Var(r));
    language::VarCount = 1;
  }
}

// An error deep inside a function with FOR loops and locals releases
// everything: stack, loop values of every frame, locals; the trace points
// just past the failing instruction.
TEST_F(InterpreterTest, AnErrorUnwindsFramesLoopsAndLocals) {
  const int x = Global("x");
  // slots: 0 loc_ans, 1 y, 2 a, 3 i, 4 t
  const int f = Function("INNER", 1, 1, 5, 6000);
  Assembler fa(6000);
  fa.RowLiteral({1, 2}).Op(Opcode::FORINIT, 3).Label("L").Op(Opcode::FORNEXT).Jump("exit")
      .RowLiteral({5, 6, 7}).Op(Opcode::STORE, 4, 0).Op(Opcode::POP, 1)
      .Op(Opcode::LOAD, 4).Num(1).Op(Opcode::BINOP, ADD);  // [5 6 7] + 1: sizes differ
  const int failEnd = fa.Offset();
  fa.Op(Opcode::POP, 1).Jump("L").Label("exit").Op(Opcode::FOREXIT).Op(Opcode::RETURN).Op(Opcode::END);
  Assembler top(0);
  top.RowLiteral({3, 4}).Op(Opcode::FORINIT, x).Label("L").Op(Opcode::FORNEXT).Jump("exit")
      .Num(1).Num(2).Op(Opcode::CALL, f, 1, 1);
  const int callEnd = top.Offset();
  top.Op(Opcode::POP, 2).Jump("L").Label("exit").Op(Opcode::FOREXIT).Op(Opcode::END);
  Run();
  EXPECT_TRUE(Reported(11));
  EXPECT_EQ(control::CallTrace.depth, 1);
  EXPECT_STREQ(control::CallTrace.names[1], "INNER");
  EXPECT_EQ(control::CallTrace.offsets[1], failEnd);
  EXPECT_EQ(control::CallTrace.offsets[0], callEnd);
  // x keeps its scalar; nothing else is left.
  EXPECT_EQ(platform::HeapAllocated() - start_, sizeof(values::Complex));
  for (int k = language::VarCount; k <= exec::LastSlot; ++k) EXPECT_EQ(Var(k).elems, nullptr) << k;
}

TEST_F(InterpreterTest, StackOverflowOnTheEleventhValue) {
  Assembler a(0);
  for (int k = 0; k < 11; ++k) a.Num(k);
  a.Op(Opcode::END);
  Run();
  EXPECT_TRUE(Reported(41));
  EXPECT_EQ(control::CallTrace.offsets[0], 11 * 9);
  EXPECT_EQ(platform::HeapAllocated(), start_);
}

TEST_F(InterpreterTest, TooManyForLoops) {
  int slots[11];
  for (int& s : slots) s = Global("i");
  for (int loops : {10, 11}) {
    control::ErrorFlag = false;
    Assembler a(0);
    for (int k = 0; k < loops; ++k) a.Num(1).Op(Opcode::FORINIT, slots[k]);
    for (int k = 0; k < loops; ++k) a.Op(Opcode::FOREXIT);
    a.Op(Opcode::END);
    Run();
    if (loops == 10)
      EXPECT_FALSE(control::ErrorFlag);
    else
      EXPECT_TRUE(Reported(43));
  }
}

// A frame whose locals would reach past slot 99 is refused.
TEST_F(InterpreterTest, TooManyLocalVariables) {
  for (int nlocals : {98, 99}) {
    control::ErrorFlag = false;
    language::FnCount = 0;
    const int f = Function("BIG", 1, 0, nlocals, 6000);
    Assembler(6000).Op(Opcode::RETURN).Op(Opcode::END);
    Assembler(0).Num(1).Op(Opcode::CALL, f, 0, 1).Op(Opcode::END);
    Run();  // VarCount is 1: the frame starts at slot 1
    if (nlocals == 98) {
      EXPECT_FALSE(control::ErrorFlag);
    } else {
      EXPECT_TRUE(Reported(49));
      EXPECT_EQ(control::CallTrace.offsets[1], 0);
    }
    EXPECT_EQ(platform::HeapAllocated(), start_);
  }
}

// A user break is reported with no function trace.
TEST_F(InterpreterTest, UserBreakHasNoTraceback) {
  const int f = Function("SPIN", 0, 0, 1, 6000);
  Assembler(6000).Label("L").Num(1).Op(Opcode::POP, 1).Jump("L");
  Assembler(0).Op(Opcode::CALL, f, 0, 0).Op(Opcode::END);
  env::MarkUserBreak();
  Run();
  EXPECT_TRUE(Reported(48));
  EXPECT_EQ(control::CallTrace.depth, 0);
  EXPECT_EQ(platform::HeapAllocated(), start_);
}

// The text buffer holds 81 characters; a longer text is cut there.
TEST_F(InterpreterTest, TheTextBufferFeedsShowText) {
  Assembler(0).Text("hello").Op(Opcode::SHOWTEXT).Op(Opcode::END);
  Run();
  EXPECT_FALSE(control::ErrorFlag);
  EXPECT_NE(qvtest::TranscriptFrom(mark_).find("hello"), std::string::npos);
  const std::string longText = std::string(81, 'a') + "bcdef";
  Assembler(0).Text(longText.c_str()).Op(Opcode::SHOWTEXT).Op(Opcode::END);
  Run();
  const std::string out = qvtest::TranscriptFrom(mark_);
  EXPECT_NE(out.find(std::string(81, 'a')), std::string::npos);
  EXPECT_EQ(out.find("ab"), std::string::npos);
}

}  // namespace

namespace {

// Internal failures stop the statement without an error, releasing what
// the stack held; a bad opcode also names the place.
TEST_F(InterpreterTest, InternalFailuresStopTheStatement) {
  struct Case { const char* what; int byte; int bomb; } cases[] = {
      {"RETURN at top level", language::OpCode(Opcode::RETURN), 4},
      {"FORNEXT without a loop", language::OpCode(Opcode::FORNEXT), 5},
      {"FOREXIT without a loop", language::OpCode(Opcode::FOREXIT), 6},
      {"opcode 47", 47, 7},
  };
  for (const Case& c : cases) {
    const int bombs = control::BombCount();
    Assembler(0).Num(1).Num(2).Byte(c.byte).Op(Opcode::END);
    Run();
    EXPECT_EQ(control::BombCount(), bombs + 1) << c.what;
    EXPECT_FALSE(control::ErrorFlag) << c.what;
    EXPECT_EQ(platform::HeapAllocated(), start_) << c.what;
  }
  EXPECT_NE(qvtest::TranscriptFrom(mark_).find("s.pc: 18 opcode: 47"), std::string::npos);
}

}  // namespace
