// INTERPRE: the stack-code interpreter.
#include "exec/interpre.h"

#include <cstdint>
#include <cstring>

#include "console/user.h"
#include "control/errors.h"
#include "control/globals.h"
#include "control/qverrors.h"
#include "display/matrixio.h"
#include "env/qvdos.h"
#include "exec/matops.h"
#include "language/codegen.h"
#include "language/tables.h"
#include "numeric/mathlibc.h"
#include "platform/heap.h"
#include "values/matrices.h"

namespace exec {

using language::Opcode;
using values::EmptyMatrix;
using values::Matrix;

namespace {

// ---- Interpreter state -----------------------------------------------------

struct ForRecord {
  std::uint16_t counter;  // elements used so far
  std::uint16_t count;    // elements of the loop values
  std::uint16_t slot;     // absolute slot of the loop variable
  Matrix values;          // owned; reshaped to one row
};

struct ExecState {
  std::uint16_t fn;         // running user function; TopLevelFunction at top level
  std::uint16_t nargin;     // inputs the caller passed
  std::uint16_t nargout;    // outputs the caller asked for
  std::uint16_t nfor;       // active FOR loops, 0..10
  std::uint16_t top;        // first slot above this frame
  std::uint16_t base;       // first slot of this frame
  std::uint16_t pc;         // position of the next instruction
  std::uint16_t codeStart;  // start of this frame's code unit
  ForRecord loops[MaxForLoops];  // 1..nfor used as loops[0..nfor-1]
};

// Value stack, entries 1..StackSize; sp is the top index (0 = empty).
Matrix stack[StackSize + 1];
int sp = 0;

ExecState s;                         // the running frame
ExecState frames[MaxCalls + 1];      // frames[d]: the caller saved by the call to depth d
int depth = 0;

char text[TextBufferSize + 1];       // SETTEXT's text, NUL-terminated

inline Matrix& Slot(int k) { return language::VariableTable[s.base + k].value; }
inline std::uint8_t Byte(int at) { return control::CodeTable[at]; }

// ---- Stack operations ------------------------------------------------------

// Reports "Stack overflow" and answers TRUE when one more value would not fit.
bool StackFull() {
  if (sp < StackSize) return false;
  control::ExecutionError(41);
  return true;
}

// Pushes M, moving it onto the stack; when the stack is full the value is
// released instead.
void Push(Matrix& M) {
  if (StackFull()) {
    values::DisposeMatrix(M);
    return;
  }
  stack[++sp] = M;
  M = EmptyMatrix;
}

void Pop(int n) {
  while (n-- > 0 && sp > 0) Release(stack[sp--]);
}

// The value at depth d below the top (0 = the top value).
inline Matrix& At(int d) { return stack[sp - d]; }

// An index value read in storage order: the same block seen as one row.
inline Matrix RowView(const Matrix& M) {
  Matrix v = M;
  values::MakeRow(v);
  return v;
}

// ---- Subscripted loads ------------------------------------------------------

// A(:,J): R(i, j) := V(i, J(j)), i row by row and j within i.
void LoadColumns(const Matrix& V, const Matrix& Jv, Matrix& R) {
  const Matrix J = RowView(Jv);
  values::NewMatrix(R, V.rows, J.cols);
  if (control::ErrorFlag) return;
  for (unsigned i = 1; i <= R.rows; ++i)
    for (unsigned j = 1; j <= R.cols; ++j) {
      const unsigned c = values::SubscriptValue(J, 1, j);
      values::CopyElement(R, i, j, V, i, c);
      if (control::ErrorFlag) return;
    }
}

// A(K): V read as one row in storage order; R has K's shape, or is one
// column when V has one column.
void LoadLinear(const Matrix& V, const Matrix& K, Matrix& R) {
  const Matrix Kr = RowView(K);
  const Matrix Vr = RowView(V);
  values::NewMatrix(R, K.rows, K.cols);
  if (control::ErrorFlag) return;
  const Matrix Rr = RowView(R);
  for (unsigned k = 1; k <= Rr.cols; ++k) {
    const unsigned at = values::SubscriptValue(Kr, 1, k);
    values::CopyElement(Rr, 1, k, Vr, 1, at);
    if (control::ErrorFlag) return;
  }
  if (V.cols == 1) {
    R.rows = static_cast<std::uint16_t>(R.rows * R.cols);
    R.cols = 1;
  }
}

// A(I,:): R(i, j) := V(I(i), j).
void LoadRows(const Matrix& V, const Matrix& Iv, Matrix& R) {
  const Matrix I = RowView(Iv);
  values::NewMatrix(R, I.cols, V.cols);
  if (control::ErrorFlag) return;
  for (unsigned i = 1; i <= R.rows; ++i)
    for (unsigned j = 1; j <= R.cols; ++j) {
      const unsigned r = values::SubscriptValue(I, 1, i);
      values::CopyElement(R, i, j, V, r, j);
      if (control::ErrorFlag) return;
    }
}

// A(I,J): R(i, j) := V(I(i), J(j)).
void LoadSub(const Matrix& V, const Matrix& Iv, const Matrix& Jv, Matrix& R) {
  const Matrix I = RowView(Iv);
  const Matrix J = RowView(Jv);
  values::NewMatrix(R, I.cols, J.cols);
  if (control::ErrorFlag) return;
  for (unsigned i = 1; i <= R.rows; ++i)
    for (unsigned j = 1; j <= R.cols; ++j) {
      const unsigned r = values::SubscriptValue(I, 1, i);
      const unsigned c = values::SubscriptValue(J, 1, j);
      values::CopyElement(R, i, j, V, r, c);
      if (control::ErrorFlag) return;
    }
}

// ---- Subscripted stores -----------------------------------------------------
//
// They write into V in place: no variable is created, grown or shrunk, and
// X is not expanded from a scalar. A failing subscript stops the store with
// the elements before it already written.

// A(:,J) = X.
void StoreColumns(const Matrix& V, const Matrix& X, const Matrix& Jv) {
  const Matrix J = RowView(Jv);
  if (V.rows != X.rows || J.cols != X.cols) {
    control::ExecutionError(44);
    return;
  }
  for (unsigned i = 1; i <= X.rows; ++i)
    for (unsigned j = 1; j <= X.cols; ++j) {
      const unsigned c = values::SubscriptValue(J, 1, j);
      values::CopyElement(V, i, c, X, i, j);
      if (control::ErrorFlag) return;
    }
}

// A(K) = X, V a vector; X read in storage order.
void StoreLinear(const Matrix& V, const Matrix& X, const Matrix& K) {
  const Matrix Kr = RowView(K);
  const Matrix Xr = RowView(X);
  if ((V.rows != 1 && V.cols != 1) || Kr.cols != Xr.cols) {
    control::ExecutionError(45);
    return;
  }
  const bool row = V.rows == 1;
  for (unsigned j = 1; j <= Xr.cols; ++j) {
    const unsigned at = values::SubscriptValue(Kr, 1, j);
    if (row)
      values::CopyElement(V, 1, at, Xr, 1, j);
    else
      values::CopyElement(V, at, 1, Xr, 1, j);
    if (control::ErrorFlag) return;
  }
}

// A(I,:) = X.
void StoreRows(const Matrix& V, const Matrix& X, const Matrix& Iv) {
  const Matrix I = RowView(Iv);
  if (I.cols != X.rows || V.cols != X.cols) {
    control::ExecutionError(46);
    return;
  }
  for (unsigned i = 1; i <= X.rows; ++i)
    for (unsigned j = 1; j <= X.cols; ++j) {
      const unsigned r = values::SubscriptValue(I, 1, i);
      values::CopyElement(V, r, j, X, i, j);
      if (control::ErrorFlag) return;
    }
}

// A(I,J) = X.
void StoreSub(const Matrix& V, const Matrix& X, const Matrix& Iv, const Matrix& Jv) {
  const Matrix I = RowView(Iv);
  const Matrix J = RowView(Jv);
  if (I.cols != X.rows || J.cols != X.cols) {
    control::ExecutionError(47);
    return;
  }
  for (unsigned i = 1; i <= X.rows; ++i)
    for (unsigned j = 1; j <= X.cols; ++j) {
      const unsigned r = values::SubscriptValue(I, 1, i);
      const unsigned c = values::SubscriptValue(J, 1, j);
      values::CopyElement(V, r, c, X, i, j);
      if (control::ErrorFlag) return;
    }
}

// Slot := an independent copy of X. A slot that already has X's shape keeps
// its block and receives X's elements, which saves a release and an
// allocation in the common x = x + 1.
void StoreCopy(Matrix& slot, const Matrix& X) {
  if (slot.rows == X.rows && slot.cols == X.cols && slot.elems != nullptr) {
    std::memcpy(slot.elems, X.elems, sizeof(values::Complex) * values::Count(X));
    return;
  }
  values::DisposeMatrix(slot);
  values::CopyMatrix(slot, X);
}

// ---- Calls ------------------------------------------------------------------

void Call(int fn, int nargout, int nargin) {
  if (depth == MaxCalls) {
    control::ExecutionError(42);
    return;
  }
  const language::UserFunctionEntry& f = language::FunctionTable[fn];
  ++depth;
  frames[depth] = s;  // s.pc is already past the CALL
  const int D = s.top;
  s.fn = static_cast<std::uint16_t>(fn);
  s.nargout = static_cast<std::uint16_t>(nargout);
  s.nargin = static_cast<std::uint16_t>(nargin);
  s.nfor = 0;
  s.base = static_cast<std::uint16_t>(D);
  s.codeStart = static_cast<std::uint16_t>(f.codeStart);
  s.pc = s.codeStart;
  if (D + f.nlocals > LastSlot) {
    // The frame gets no slots; the inputs stay on the stack and are
    // released with it.
    s.top = static_cast<std::uint16_t>(D);
    control::ExecutionError(49);
    return;
  }
  s.top = static_cast<std::uint16_t>(D + f.nlocals);
  // Slots above the running frame's top hold no owned matrix: what an
  // earlier frame left there was released or moved.
  language::VariableEntry* v = language::VariableTable;
  for (int k = D; k <= D + f.nout; ++k) v[k].value = EmptyMatrix;
  for (int k = 0; k < nargin; ++k) {
    Matrix& in = stack[sp - nargin + 1 + k];
    v[D + f.nout + 1 + k].value = in;
    in = EmptyMatrix;
  }
  sp -= nargin;
  for (int k = D + f.nout + nargin + 1; k < D + f.nlocals; ++k) v[k].value = EmptyMatrix;
}

// Releases the FOR records of a frame.
void ReleaseLoops(ExecState& st) {
  for (int k = 0; k < st.nfor; ++k) values::DisposeMatrix(st.loops[k].values);
  st.nfor = 0;
}

// Releases the local slots of a user-function frame.
void ReleaseLocals(const ExecState& st) {
  for (int k = st.base; k < st.top && k <= LastSlot; ++k) values::DisposeMatrix(language::VariableTable[k].value);
}

// FALSE after Bomb 4 (RETURN at top level).
bool Return() {
  if (depth == 0) {
    control::Bomb(4);
    return false;
  }
  values::DisposeMatrix(Slot(0));
  for (int k = 1; k <= s.nargout; ++k) Push(Slot(k));
  for (int k = s.base + s.nargout + 1; k < s.top; ++k) values::DisposeMatrix(language::VariableTable[k].value);
  ReleaseLoops(s);
  s = frames[depth];
  --depth;
  return true;
}

// ---- FOR loops ----------------------------------------------------------------

void ForInit(int k) {
  if (s.nfor == MaxForLoops) {
    control::ExecutionError(43);
    return;
  }
  ForRecord& r = s.loops[s.nfor++];
  r.values = stack[sp];
  stack[sp--] = EmptyMatrix;
  values::MakeRow(r.values);
  r.counter = 0;
  r.count = static_cast<std::uint16_t>(values::Count(r.values));
  r.slot = static_cast<std::uint16_t>(s.base + k);
  Matrix& var = language::VariableTable[r.slot].value;
  values::DisposeMatrix(var);
  values::NewMatrix(var, 1, 1);
  if (!control::ErrorFlag) var.elems[0].re = 0.0;
}

// ---- Unwinding ----------------------------------------------------------------

// Fills the call trace: the frame running at level L is s for L = depth and
// frames[L + 1] for L < depth.
void RecordCallTrace(bool userBreak) {
  control::CallTrace.depth = userBreak ? 0 : depth;
  for (int level = 0; level <= depth; ++level) {
    const ExecState& st = level == depth ? s : frames[level + 1];
    control::CallTrace.offsets[level] = st.pc - st.codeStart;
    if (level > 0) {
      std::memcpy(control::CallTrace.names[level], language::FunctionTable[st.fn].name, 8);
      control::CallTrace.names[level][8] = '\0';
    }
  }
}

// Releases the stack, the FOR records of every frame and the locals of every
// user-function frame, and returns to the top-level frame.
void Unwind() {
  Pop(sp);
  while (depth > 0) {
    ReleaseLoops(s);
    ReleaseLocals(s);
    s = frames[depth];
    --depth;
  }
  ReleaseLoops(s);
}

// Lengths of the instructions by opcode byte (SETTEXT: its fixed part);
// 0 for a byte that is no opcode.
struct LengthTable {
  std::uint8_t of[256];
};
constexpr LengthTable MakeLengths() {
  LengthTable t{};
  for (int k = 0; k < language::OpcodeCount; ++k) t.of[k] = static_cast<std::uint8_t>(language::OpcodeTable[k].length);
  return t;
}
constexpr LengthTable Lengths = MakeLengths();

constexpr int OpBINOP = language::OpCode(Opcode::BINOP);
constexpr int OpFN2TO1 = language::OpCode(Opcode::FN2TO1);
constexpr int OpPOP = language::OpCode(Opcode::POP);
constexpr int OpPUSHNUM = language::OpCode(Opcode::PUSHNUM);
constexpr int OpTEST = language::OpCode(Opcode::TEST);
constexpr int OpSTORE = language::OpCode(Opcode::STORE);
constexpr int OpJUMP = language::OpCode(Opcode::JUMP);
constexpr int OpUNOP = language::OpCode(Opcode::UNOP);
constexpr int OpLOAD = language::OpCode(Opcode::LOAD);
constexpr int OpLOADALL = language::OpCode(Opcode::LOADALL);
constexpr int OpSTOREALL = language::OpCode(Opcode::STOREALL);

// ---- Scalar runs ------------------------------------------------------------
//
// Most statements of a loop body work on scalars only: x = x + 1,
// s = s + i*2, the test of while i < n. A scalar run carries out such
// statements with the values held in local variables instead of heap
// blocks. A run is a sequence of segments, each the code of one statement
// or condition: loads of variables, numbers, elementwise operators, UNOP
// functions and products, ending in STORE k 0; POP 1 (the assignment) or in
// TEST. The first time a run is met in a statement its code is translated
// into a list of steps (a load or number that is the upper operand of the
// next operator becomes that operator's operand); after that the steps run
// without decoding. A segment changes nothing outside its values until its
// last instruction, so when it meets a variable that is no scalar, a stack
// too full or a heap too full for its values, it is given up and the
// interpreter runs it instruction by instruction.
//
// The outcome is that of the single instructions:
//   - every value of a segment would be a 16-byte block, and a segment is
//     begun only when the heap has room for a full stack of them and one
//     more, so no allocation the instructions would make could fail, and
//     none made by an operation is observed: the only operations called
//     (the scalar library's, on 1-by-1 values) allocate nothing;
//   - a run is begun only when the stack has room for every value any of
//     its segments holds at once, counting a number or variable that the
//     single instructions would read in place;
//   - after a store the slot holds a 1-by-1 block with the value, and the
//     heap's count of bytes is what the moves and releases would leave;
//   - an error inside a segment is reported by the same routine, and pc is
//     left just after the failing instruction, where the single
//     instructions would leave it; the values of the segment were not yet
//     on the stack, so unwinding releases exactly the same blocks.
// A run ends before a JUMP. When that JUMP leads back to the run's start
// (the body of a WHILE loop, its condition included), the run polls for a
// break there as the interpreter would after it, and repeats in place;
// otherwise the interpreter polls. Either way every turn of a loop polls
// once.
constexpr std::size_t RunHeapRoom = (StackSize + 2) * ScalarBytes;

enum StepKind {
  sRun,            // head of the run: k = values its segments hold at most
  sPushSlot,       // LOAD k
  sPushNumber,     // PUSHNUM x
  sOpSlot,         // LOAD k; BINOP code
  sOpNumber,       // PUSHNUM x; BINOP code
  sOp,             // BINOP code
  sUnary,          // UNOP code
  sProduct,        // FN2TO1 MMUL
  sProductSlot,    // LOAD k; FN2TO1 MMUL
  sProductNumber,  // PUSHNUM x; FN2TO1 MMUL
  sSlotOpNumber,   // LOAD k; PUSHNUM x; BINOP code
  sSlotProductNumber,  // LOAD k; PUSHNUM x; FN2TO1 MMUL
  sTest,           // TEST: at = position of the JUMP that follows
  sStore,          // STORE k 0; POP 1
  sEnd,            // end of the run: at = where the interpreter goes on
  sLoop,           // end of a run followed by a JUMP back to its start: at = the JUMP
  StepKinds
};

// Where an operator step's result goes: into its value, or straight to the
// TEST or the assignment that follows it.
enum ResultKind { rValue, rTest, rStore, ResultKinds };

// A run's steps have two forms: the tested form reads a slot only after
// finding a scalar block there (and else gives up), and notes the block;
// the known form uses the noted block. A run that repeats in place takes the
// known form after its first turn: a complete turn ran every step, so every
// slot it reads held a scalar block and still does (only the run's own
// stores write to the slots, into the block itself), and no block moved.
enum StepForm { Tested, Known };

struct Step {
  const void* label[2];   // the step's code in RunScalars, by StepForm
  const void* operation;  // an operator step's operation in RunScalars
  const void* then[2];    // an operator step's result in RunScalars (ResultKind), by StepForm
  Complex* elems;         // the block of slot k, noted by the tested form
  double x;               // the number of the steps with a number
  std::uint16_t k;        // slot relative to the frame's base; see sRun
  std::uint16_t at;       // position just after the instruction; see sTest, sEnd, sLoop
  std::uint16_t from;     // position of the step's segment (sEnd, sLoop: at)
  std::uint8_t kind;      // StepKind
  std::uint8_t code;      // the operator's code
  std::uint8_t v;         // the value the step makes (its lower operand; the upper one is v + 1)
  std::uint8_t result;    // ResultKind
};

constexpr int MaxSteps = 1024;
constexpr int MaxRuns = 128;
constexpr std::uint16_t NoRun = 0xFFFF;
Step steps[MaxSteps];
int stepCount = 0;
// runAt[p]: 0 when no run was looked for at code position p in this
// statement, NoRun when none can start there, else 1 + its head step.
std::uint16_t runAt[control::CodeTableTop + 1];
std::uint16_t runStarts[MaxRuns];  // the positions with a runAt entry
int runCount = 0;

void ForgetRuns() {
  while (runCount > 0) runAt[runStarts[--runCount]] = 0;
  stepCount = 0;
}

inline bool StartsSegment(int op) { return op == OpLOAD || op == OpLOADALL || op == OpPUSHNUM; }

// TRUE for a step that ends in an operation (not a load or a number).
inline bool IsOperatorStep(int kind) {
  return kind != sPushSlot && kind != sPushNumber && kind != sRun && kind != sTest && kind != sStore;
}

// What RunScalars did.
enum RunOutcome {
  RunNothing,  // nothing: the instruction at pc runs on its own
  RunDone,     // pc is where the interpreter goes on (after an error: just after the failing instruction)
  RunBreak,    // a user break was asked for at the poll before the JUMP at pc
};

// Labels of RunScalars.
struct RunLabels {
  const void* const* tested;     // by StepKind
  const void* const* known;      // by StepKind
  const void* const* operation;  // by BINOP code, 0..bOR
  const void* const* result;     // by ResultKind, tested form
  const void* const* knownResult;  // by ResultKind, known form
};

// Translates the run at `start` into steps; the head step's index, or -1
// when not even one segment can be translated.
int Translate(int start, const RunLabels& labels) {
  const int first = stepCount;
  if (first + 3 > MaxSteps) return -1;
  const auto from = [](int p) { return static_cast<std::uint16_t>(p); };
  steps[stepCount++] = Step{{}, nullptr, {}, nullptr, 0.0, 0, from(start), from(start), sRun, 0, 0, rValue};
  int most = 0;  // values a segment holds at most
  int p = start;
  while (StartsSegment(Byte(p))) {
    const int head = stepCount;
    if (head + 2 > MaxSteps) break;
    int d = 0;  // values held
    int q = p;
    bool complete = false;
    bool tested = false;
    while (!complete && stepCount + 2 <= MaxSteps) {
      const int op = Byte(q);
      const int b = Byte(q + 1);
      Step st{{}, nullptr, {}, nullptr, 0.0, static_cast<std::uint16_t>(b), 0, from(p), sRun, 0, 0, rValue};
      int len;
      if ((op == OpLOAD || op == OpLOADALL) && Byte(q + 2) == OpPUSHNUM &&
          ((Byte(q + 11) == OpBINOP && Byte(q + 12) <= bOR) || (Byte(q + 11) == OpFN2TO1 && Byte(q + 12) == MatMulCode))) {
        // A variable and a number as the operands of an operator: one step.
        std::memcpy(&st.x, &control::CodeTable[q + 3], sizeof st.x);
        if (d + 2 > most) most = d + 2;
        ++d;
        if (Byte(q + 11) == OpBINOP) {
          st.kind = sSlotOpNumber;
          st.code = static_cast<std::uint8_t>(Byte(q + 12));
        } else {
          st.kind = sSlotProductNumber;
        }
        len = 13;
      } else if (StartsSegment(op)) {
        const bool number = op == OpPUSHNUM;
        len = number ? 9 : 2;
        if (number) std::memcpy(&st.x, &control::CodeTable[q + 1], sizeof st.x);
        if (++d > most) most = d;
        const int next = Byte(q + len);
        const int code = Byte(q + len + 1);
        if (d >= 2 && next == OpBINOP && code <= bOR) {
          st.kind = number ? sOpNumber : sOpSlot;
          st.code = static_cast<std::uint8_t>(code);
          len += 2;
          --d;
        } else if (d >= 2 && next == OpFN2TO1 && code == MatMulCode) {
          st.kind = number ? sProductNumber : sProductSlot;
          len += 2;
          --d;
        } else {
          st.kind = number ? sPushNumber : sPushSlot;
        }
      } else if (op == OpBINOP && d >= 2 && b <= bOR) {
        st.kind = sOp;
        st.code = static_cast<std::uint8_t>(b);
        len = 2;
        --d;
      } else if (op == OpUNOP && d >= 1 && b <= LastUnaryCode) {
        st.kind = sUnary;
        st.code = static_cast<std::uint8_t>(b);
        len = 2;
      } else if (op == OpFN2TO1 && d >= 2 && b == MatMulCode) {
        st.kind = sProduct;
        len = 2;
        --d;
      } else if (op == OpTEST && d == 1) {
        st.kind = sTest;
        len = 1;
        complete = tested = true;
      } else if ((op == OpSTORE || op == OpSTOREALL) && d == 1 && Byte(q + 2) == 0 && Byte(q + 3) == OpPOP &&
                 Byte(q + 4) == 1) {
        st.kind = sStore;
        len = 5;
        complete = true;
      } else {
        break;
      }
      if (complete && IsOperatorStep(steps[stepCount - 1].kind)) steps[stepCount - 1].result = tested ? rTest : rStore;
      st.v = static_cast<std::uint8_t>(d);
      q += len;
      st.at = static_cast<std::uint16_t>(q);
      steps[stepCount++] = st;
    }
    if (!complete) {
      stepCount = head;
      break;
    }
    // After a TEST that holds the run goes on past the JUMP that follows.
    p = tested ? q + 3 : q;
  }
  if (stepCount == first + 1) {
    stepCount = first;
    return -1;
  }
  steps[first].k = static_cast<std::uint16_t>(most);
  // A run that the JUMP after it enters again from its start repeats in
  // place (see sLoop).
  const bool loops = Byte(p) == OpJUMP && s.codeStart + (Byte(p + 1) | (Byte(p + 2) << 8)) == start;
  const auto last = static_cast<std::uint8_t>(loops ? sLoop : sEnd);
  steps[stepCount++] = Step{{}, nullptr, {}, nullptr, 0.0, 0, from(p), from(p), last, 0, 0, rValue};
  for (int k = first; k < stepCount; ++k) {
    Step& st = steps[k];
    st.label[Tested] = labels.tested[st.kind];
    st.label[Known] = labels.known[st.kind];
    const bool binary = st.kind == sOpSlot || st.kind == sOpNumber || st.kind == sOp || st.kind == sSlotOpNumber;
    st.operation = binary ? labels.operation[st.code] : nullptr;  // a UNOP's code is no BINOP code
    st.then[Tested] = labels.result[st.result];
    st.then[Known] = labels.knownResult[st.result];
  }
  return first;
}

// The bits of a double: 0 for +0 only.
inline std::uint64_t Bits(double z) {
  std::uint64_t b;
  std::memcpy(&b, &z, sizeof b);
  return b;
}

// Runs the run at pc, translating it first if need be; pc is then where the
// interpreter goes on (see RunOutcome).
//
// The operands xr, xi, yr, yi are set by each step before it uses them. They
// are left without a first value on purpose: the compiler takes every label
// as a target of every computed jump, so a first value would keep all four
// live (and moved about) across every jump, which made the loop 1.25 times
// slower; it also sees uses without a value on those paths, hence the
// warning switched off here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
int RunScalars(int& pc) {
  static const void* const testedLabels[StepKinds] = {
      &&run, &&pushSlot, &&pushNumber, &&opSlot, &&opNumber, &&op, &&unary, &&product, &&productSlot,
      &&productNumber, &&slotOpNumber, &&slotProductNumber, &&test, &&store, &&end, &&loop};
  static const void* const knownLabels[StepKinds] = {
      &&run, &&pushKnown, &&pushNumber, &&opKnown, &&opNumber, &&op, &&unary, &&product, &&productKnown,
      &&productNumber, &&knownOpNumber, &&knownProductNumber, &&test, &&storeKnown, &&end, &&loop};
  // By code: + - .* .\ ./ atan2 == > >= ~= <= < & |.
  static const void* const operationLabels[bOR + 1] = {
      &&add, &&subtract, &&general, &&general, &&general, &&general, &&equal,
      &&greater, &&greaterOrEqual, &&notEqual, &&lessOrEqual, &&less, &&and_, &&or_};
  static const void* const resultLabels[ResultKinds] = {&&result, &&resultTest, &&resultStore};
  static const void* const knownResultLabels[ResultKinds] = {&&result, &&resultTest, &&resultStoreKnown};
  if (runAt[pc] == 0) {
    if (runCount == MaxRuns) return RunNothing;
    const int first = Translate(pc, RunLabels{testedLabels, knownLabels, operationLabels, resultLabels, knownResultLabels});
    runAt[pc] = first < 0 ? NoRun : static_cast<std::uint16_t>(first + 1);
    runStarts[runCount++] = static_cast<std::uint16_t>(pc);
  }
  if (runAt[pc] == NoRun || platform::LargestFreeBlock() < RunHeapRoom) return RunNothing;

  language::VariableEntry* const vars = language::VariableTable + s.base;
  Step* const head = &steps[runAt[pc] - 1];
  Step* st = head;
  int form = Tested;
  // The segment's values 1..n, real and imaginary parts apart: blocks are
  // read and written a part at a time, so every load is served by the
  // store before it. Step v makes value v.
  double re[StackSize + 2];
  double im[StackSize + 2];
  bool ran = false;
  // An operator's lower operand (then its result) and its upper operand,
  // parts apart so that they can stay in registers.
  double xr, xi, yr, yi;

#define STEP() goto* (++st)->label[form]
#define READ_SLOT(z)                      \
  do {                                    \
    const Matrix& V = vars[st->k].value;  \
    if (!IsScalarBlock(V)) goto give_up;  \
    st->elems = V.elems;                  \
    z##r = V.elems->re;                   \
    z##i = V.elems->im;                   \
  } while (0)
#define READ_KNOWN(z)    \
  do {                   \
    z##r = st->elems->re; \
    z##i = st->elems->im; \
  } while (0)
#define LOWER() (xr = re[st->v], xi = im[st->v])
#define NUMBER() (yr = st->x, yi = 0.0)
// SimpleBinary of the code, then on to the result.
#define BINARY(code)                        \
  do {                                      \
    Complex a{xr, xi};                      \
    SimpleBinary(code, a, Complex{yr, yi}); \
    xr = a.re;                              \
    xi = a.im;                              \
    goto* st->then[form];                   \
  } while (0)

  goto* st->label[Tested];

run:
  // The stack does not change during the run: one test covers every
  // segment.
  if (sp + st->k > StackSize) return RunNothing;
  STEP();
pushSlot:
  READ_SLOT(x);
  goto pushed;
pushKnown:
  READ_KNOWN(x);
pushed:
  re[st->v] = xr;
  im[st->v] = xi;
  STEP();
pushNumber:
  re[st->v] = st->x;
  im[st->v] = 0.0;
  STEP();
slotOpNumber:
  READ_SLOT(x);
  NUMBER();
  goto* st->operation;
knownOpNumber:
  READ_KNOWN(x);
  NUMBER();
  goto* st->operation;
slotProductNumber:
  READ_SLOT(x);
  NUMBER();
  goto multiply;
knownProductNumber:
  READ_KNOWN(x);
  NUMBER();
  goto multiply;
opSlot:
  READ_SLOT(y);
  LOWER();
  goto* st->operation;
opKnown:
  READ_KNOWN(y);
  LOWER();
  goto* st->operation;
opNumber:
  LOWER();
  NUMBER();
  goto* st->operation;
op:
  LOWER();
  yr = re[st->v + 1];
  yi = im[st->v + 1];
  goto* st->operation;

  // The operations, each SimpleBinary of its own code. A sum or difference
  // of two parts +0 is +0 under toward-zero rounding, the imaginary part
  // that x already holds.
add:
  xr = element::Sum(xr, yr);
  if ((Bits(xi) | Bits(yi)) != 0) xi = element::Sum(xi, yi);
  goto* st->then[form];
subtract:
  xr = element::Difference(xr, yr);
  if ((Bits(xi) | Bits(yi)) != 0) xi = element::Difference(xi, yi);
  goto* st->then[form];
equal:
  BINARY(bEQU);
notEqual:
  BINARY(bNEQ);
greater:
  BINARY(bGTR);
greaterOrEqual:
  BINARY(bGEQ);
lessOrEqual:
  BINARY(bLEQ);
less:
  BINARY(bLES);
and_:
  BINARY(bAND);
or_:
  BINARY(bOR);
general: {
  Complex a{xr, xi};
  Complex b{yr, yi};
  Matrix A{1, 1, &a};
  const Matrix B{1, 1, &b};
  ApplyBinary(st->code, A, B);
  if (control::ErrorFlag) goto failed;
  xr = a.re;
  xi = a.im;
  goto* st->then[form];
}
unary: {
  Complex a{re[st->v], im[st->v]};
  Matrix M{1, 1, &a};
  ApplyUnary(st->code, M);
  if (control::ErrorFlag) goto failed;
  xr = a.re;
  xi = a.im;
  goto* st->then[form];
}
productSlot:
  READ_SLOT(y);
  LOWER();
  goto multiply;
productKnown:
  READ_KNOWN(y);
  LOWER();
  goto multiply;
productNumber:
  LOWER();
  NUMBER();
  goto multiply;
product:
  LOWER();
  yr = re[st->v + 1];
  yi = im[st->v + 1];
multiply: {
  Complex r;
  ScalarProduct(r, Complex{xr, xi}, Complex{yr, yi});
  if (control::ErrorFlag) goto failed;
  xr = r.re;
  xi = r.im;
  goto* st->then[form];
}
result:
  re[st->v] = xr;
  im[st->v] = xi;
  STEP();
resultTest:
  ++st;
  goto tested;
resultStore:
  ++st;
  goto stored;
resultStoreKnown:
  ++st;
  goto storedKnown;
test:
  xr = re[1];
  xi = im[1];
tested:
  ran = true;
  if (xr == 0.0 && xi == 0.0) {
    pc = st->at;  // the JUMP taken on failure
    return RunDone;
  }
  STEP();
store:
  xr = re[1];
  xi = im[1];
stored: {
  Matrix& slot = vars[st->k].value;
  if (!IsScalarBlock(slot)) {
    Release(slot);
    NewScalar(slot);
    if (control::ErrorFlag) goto failed;
    if (platform::LargestFreeBlock() < RunHeapRoom) {
      // Only a store into a slot that held no scalar changes the heap's count.
      slot.elems->re = xr;
      slot.elems->im = xi;
      pc = st[1].from;
      return RunDone;
    }
  }
  st->elems = slot.elems;
  slot.elems->re = xr;
  slot.elems->im = xi;
  ran = true;
  STEP();
}
storeKnown:
  xr = re[1];
  xi = im[1];
storedKnown:
  st->elems->re = xr;
  st->elems->im = xi;
  STEP();
end:
  pc = st->at;
  return RunDone;
loop:
  // The poll the interpreter makes after the run, then the JUMP and the
  // run again. Nothing the run did changed the stack, and the heap still
  // has the room tested at its start (a store that took a block tested it
  // again), so the run's tests need not be made again.
  if (env::UserBreakRequested()) {
    pc = st->at;
    return RunBreak;
  }
  form = Known;
  st = head;
  STEP();
give_up:
  pc = st->from;
  return ran ? RunDone : RunNothing;
failed:
  pc = st->at;
  return RunDone;
#undef BINARY
#undef NUMBER
#undef LOWER
#undef READ_KNOWN
#undef READ_SLOT
#undef STEP
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
}  // namespace

// The main cycle is threaded: every instruction ends with its own copy of
// the cycle's tail (error test, break poll, fetch, dispatch through the
// table of labels), which keeps the dispatch jumps predictable.
//
// A few groups of instructions that the code generator emits together run
// as one turn of the cycle (one break poll) where that is exactly
// equivalent to running them one by one:
//   - a number or a variable as the upper operand of a BINOP, or as an
//     operand of an FN2TO1, is read in place instead of being copied onto
//     the stack and released again;
//   - LOAD k; PUSHNUM x; BINOP op on a scalar k followed by TEST, or by
//     STORE k 0; POP 1 (the statement k = k op x), is computed on the
//     element itself;
//   - STORE k 0 followed by POP moves the top value into the slot;
//   - a TEST right after a comparison, and the instruction a JUMP leads to
//     (unless it is another JUMP), run in the same turn;
//   - a scalar run (see above) runs in one turn: the statements on scalars
//     between two jumps; a run that its JUMP enters again from the start
//     makes the turns of the loop itself, one poll each.
// They skip only copies that would be released at once; results, errors
// and the place recorded for an error are those of the single
// instructions.
void Interpret() {
  sp = 0;
  depth = 0;
  s.fn = TopLevelFunction;
  s.nargin = 0;
  s.nargout = 0;
  s.nfor = 0;
  s.top = static_cast<std::uint16_t>(language::VarCount);
  s.base = 0;
  s.pc = 0;
  s.codeStart = 0;
  text[0] = '\0';

  static void* dispatch[256];
  static bool dispatchReady = false;
  if (!dispatchReady) {
    for (void*& d : dispatch) d = &&L_BAD;
#define QV_OPCODE_LABEL(name, code, length, operands, effect, synopsis) dispatch[code] = &&L_##name;
    QV_OPCODES(QV_OPCODE_LABEL)
#undef QV_OPCODE_LABEL
    dispatchReady = true;
  }

  bool userBreak = false;
  int at = 0;   // position of the running instruction
  int op = 0;   // its opcode
  int b1 = 0;   // its first operand byte
  int pc = 0;   // the running frame's pc, kept here and stored back into s
                // where calls, returns and the call trace need it

  // pc moves past the instruction before it runs, so an error leaves it
  // just after the failing instruction; jumps and calls set it again.
#define QV_FETCH()                                                   \
  do {                                                               \
    at = pc;                                                         \
    op = Byte(at);                                                   \
    pc = at + Lengths.of[op];                                        \
    b1 = Byte(at + 1);                                               \
    goto* dispatch[op];                                              \
  } while (0)
#define NEXT()                                         \
  do {                                                 \
    if (control::ErrorFlag) goto finish;               \
    if (env::UserBreakRequested()) goto user_break;    \
    QV_FETCH();                                        \
  } while (0)

  // A scalar run that starts at the instruction runs in its place.
#define RUN_SCALARS()                          \
  do {                                         \
    if (runAt[at] != NoRun) {                  \
      int p = at;                              \
      if (const int ran = RunScalars(p)) {     \
        pc = p;                                \
        if (ran == RunBreak) goto user_break;  \
        NEXT();                                \
      }                                        \
    }                                          \
  } while (0)

  // A TEST right after a comparison runs in the same turn of the cycle.
#define CHAIN_TEST()                                       \
  do {                                                     \
    if (!control::ErrorFlag && Byte(pc) == OpTEST) {       \
      pc += 1;                                             \
      goto L_TEST;                                         \
    }                                                      \
  } while (0)

  QV_FETCH();

L_UNOP:
  ApplyUnary(b1, At(0));
  NEXT();
L_BINOP:
  ApplyBinaryFast(b1, At(1), At(0));
  Pop(1);
  CHAIN_TEST();
  NEXT();
L_FN0TO1: {
  Matrix R;
  BuiltinConstant(b1, R);
  Push(R);
  NEXT();
}
L_FN1TO1: {
  Matrix R;
  Fn1To1(b1, At(0), R);
  Pop(1);
  Push(R);
  NEXT();
}
L_FN1TO2: {
  Matrix R1, R2;
  Fn1To2(b1, At(0), R1, R2);
  Pop(1);
  Push(R1);
  Push(R2);
  NEXT();
}
L_FN1TO3: {
  Matrix R1, R2, R3;
  Fn1To3(b1, At(0), R1, R2, R3);
  Pop(1);
  Push(R1);
  Push(R2);
  Push(R3);
  NEXT();
}
L_FN2TO1: {
  Matrix R;
  Fn2To1(b1, At(1), At(0), R);
  Pop(2);
  Push(R);
  NEXT();
}
L_FN2TO2: {
  Matrix R1, R2;
  Fn2To2(b1, At(1), At(0), R1, R2);
  Pop(2);
  Push(R1);
  Push(R2);
  NEXT();
}
L_FN2TO3: {
  Matrix R1, R2, R3;
  Fn2To3(b1, At(1), At(0), R1, R2, R3);
  Pop(2);
  Push(R1);
  Push(R2);
  Push(R3);
  NEXT();
}
L_FN3TO1: {
  Matrix R;
  Fn3To1(b1, At(2), At(1), At(0), R);
  Pop(3);
  Push(R);
  NEXT();
}
L_FN0TO0:
  Fn0To0(b1);
  NEXT();
L_FN1TO0:
  Fn1To0(b1, At(0));
  Pop(1);
  NEXT();
L_FN2TO0:
  Fn2To0(b1, At(1), At(0));
  Pop(2);
  NEXT();
L_FN3TO0:
  Fn3To0(b1, At(2), At(1), At(0));
  Pop(3);
  NEXT();
L_CALL:
  s.pc = static_cast<std::uint16_t>(pc);
  Call(b1, Byte(at + 2), Byte(at + 3));
  pc = s.pc;
  NEXT();
L_RETURN:
  s.pc = static_cast<std::uint16_t>(pc);
  if (!Return()) goto finish;
  pc = s.pc;
  NEXT();
L_POP:
  Pop(b1);
  NEXT();
L_MOVE: {
  Matrix& from = Slot(b1);
  Slot(Byte(at + 2)) = from;
  from = EmptyMatrix;
  NEXT();
}
L_FORINIT:
  ForInit(b1);
  NEXT();
L_FORNEXT: {
  if (s.nfor == 0) {
    control::Bomb(5);
    goto finish;
  }
  ForRecord& r = s.loops[s.nfor - 1];
  ++r.counter;
  if (r.counter <= r.count) {
    values::CopyElement(language::VariableTable[r.slot].value, 1, 1, r.values, 1, r.counter);
    if (!control::ErrorFlag) pc = (pc + 3);  // skip the JUMP out
  }
  NEXT();
}
L_FOREXIT:
  if (s.nfor == 0) {
    control::Bomb(6);
    goto finish;
  }
  --s.nfor;
  values::DisposeMatrix(s.loops[s.nfor].values);
  NEXT();
L_TEST: {
  const Matrix& top = At(0);
  const bool holds = IsScalarBlock(top) ? (top.elems->re != 0.0 || top.elems->im != 0.0) : values::NoZeroElement(top);
  Pop(1);
  if (holds) pc = (pc + 3);  // skip the JUMP taken on failure
  NEXT();
}
L_JUMP:
  pc = (s.codeStart + (b1 | (Byte(at + 2) << 8)));
  // A jump runs in one turn with the instruction it leads to, unless that
  // is another jump (so no cycle of jumps can go unpolled).
  if (Byte(pc) != OpJUMP) QV_FETCH();
  NEXT();
L_LOAD:
L_LOADALL: {
  RUN_SCALARS();
  const int next = Byte(pc);
  if (next == OpBINOP && sp >= 1 && sp < StackSize) {
    // LOAD k; BINOP op: slot k is the upper operand, read in place.
    const int code = Byte(pc + 1);
    pc += 2;
    ApplyBinaryFast(code, At(0), Slot(b1));
    CHAIN_TEST();
    NEXT();
  }
  if (next == OpPUSHNUM && sp + 2 <= StackSize) {
    const int after = Byte(pc + 9);
    const int code = Byte(pc + 10);
    values::Complex z{0.0, 0.0};
    std::memcpy(&z.re, &control::CodeTable[pc + 1], sizeof z.re);
    const Matrix number{1, 1, &z};
    Matrix& V = Slot(b1);
    if (after == OpFN2TO1) {
      // LOAD k; PUSHNUM x; FN2TO1 op: both operands read in place.
      pc += 11;
      Matrix& R = stack[++sp];
      Fn2To1(code, V, number, R);
      NEXT();
    }
    if (after == OpBINOP) {
      Complex t;
      if (Byte(pc + 11) == OpSTORE && Byte(pc + 12) == b1 && Byte(pc + 13) == 0 && Byte(pc + 14) == OpPOP &&
          Byte(pc + 15) == 1 && IsScalarBlock(V) && (t = *V.elems, SimpleBinary(code, t, z))) {
        // LOAD k; PUSHNUM x; BINOP op; STORE k 0; POP 1 on a scalar, the
        // statement x = x op c: the slot's element takes the result.
        *V.elems = t;
        pc += 16;
        NEXT();
      }
      if (Byte(pc + 11) == OpTEST && IsScalarBlock(V) && (t = *V.elems, SimpleBinary(code, t, z))) {
        // LOAD k; PUSHNUM x; BINOP op; TEST of a scalar: the comparison
        // is made and tested without a matrix.
        pc += 12;
        if (t.re != 0.0 || t.im != 0.0) pc += 3;  // skip the JUMP taken on failure
        NEXT();
      }
      // LOAD k; PUSHNUM x; BINOP op: the copy of slot k takes the result.
      CopyValue(stack[sp + 1], V);
      ++sp;
      if (control::ErrorFlag) NEXT();
      pc += 11;
      ApplyBinaryFast(code, At(0), number);
      CHAIN_TEST();
      NEXT();
    }
  }
  if (StackFull()) NEXT();
  CopyValue(stack[sp + 1], Slot(b1));
  ++sp;
  NEXT();
}
L_LOADCOL: {
  Matrix R;
  values::StackColumns(R, Slot(b1));
  Push(R);
  NEXT();
}
L_LOADCOLS: {
  Matrix R = EmptyMatrix;
  LoadColumns(Slot(b1), At(0), R);
  Pop(1);
  Push(R);
  NEXT();
}
L_LOADLIN: {
  Matrix R = EmptyMatrix;
  LoadLinear(Slot(b1), At(0), R);
  Pop(1);
  Push(R);
  NEXT();
}
L_LOADROWS: {
  Matrix R = EmptyMatrix;
  LoadRows(Slot(b1), At(0), R);
  Pop(1);
  Push(R);
  NEXT();
}
L_LOADSUB: {
  Matrix R = EmptyMatrix;
  LoadSub(Slot(b1), At(1), At(0), R);
  Pop(2);
  Push(R);
  NEXT();
}
L_STORE:
L_STOREALL: {
  const int d = Byte(at + 2);
  if (d == 0 && Byte(pc) == OpPOP && Byte(pc + 1) >= 1 && sp >= 1) {
    // STORE k 0; POP n: the top value moves into the slot.
    Matrix& slot = Slot(b1);
    Release(slot);
    slot = stack[sp];
    stack[sp--] = EmptyMatrix;
    Pop(Byte(pc + 1) - 1);
    pc = (pc + 2);
    NEXT();
  }
  StoreCopy(Slot(b1), At(d));
  NEXT();
}
L_STORECOL: {
  Matrix& slot = Slot(b1);
  values::DisposeMatrix(slot);
  values::StackColumns(slot, At(Byte(at + 2)));
  NEXT();
}
L_STORECOLS:
  StoreColumns(Slot(b1), At(Byte(at + 2)), At(Byte(at + 3)));
  NEXT();
L_STORELIN:
  StoreLinear(Slot(b1), At(Byte(at + 2)), At(Byte(at + 3)));
  NEXT();
L_STOREROWS:
  StoreRows(Slot(b1), At(Byte(at + 2)), At(Byte(at + 3)));
  NEXT();
L_STORESUB: {
  const int dI = Byte(at + 3);
  StoreSub(Slot(b1), At(Byte(at + 2)), At(dI), At(dI - 1));
  NEXT();
}
L_PUSHNARGIN: {
  Matrix R;
  values::MakeScalar(R, s.nargin);
  Push(R);
  NEXT();
}
L_PUSHNARGOUT: {
  Matrix R;
  values::MakeScalar(R, s.nargout);
  Push(R);
  NEXT();
}
L_PUSHEMPTY: {
  Matrix R = EmptyMatrix;
  Push(R);
  NEXT();
}
L_SHOWVAR:
  display::ShowMatrix(Slot(b1));
  NEXT();
L_SETFORMAT:
  display::SetFormat(At(0));
  Pop(1);
  NEXT();
L_PUSHNUM: {
  RUN_SCALARS();
  if (StackFull()) NEXT();
  double x;
  std::memcpy(&x, &control::CodeTable[at + 1], sizeof x);
  const int next = Byte(pc);
  if ((next == OpBINOP || next == OpFN2TO1) && sp >= 1) {
    // PUSHNUM x; BINOP op or FN2TO1 op: the number is the upper operand,
    // read in place.
    values::Complex z{x, 0.0};
    const Matrix number{1, 1, &z};
    const int code = Byte(pc + 1);
    pc = (pc + 2);
    if (next == OpBINOP) {
      ApplyBinaryFast(code, At(0), number);
      CHAIN_TEST();
    } else {
      Matrix R;
      Fn2To1(code, At(0), number, R);
      Pop(1);
      Push(R);
    }
    NEXT();
  }
  NewScalar(stack[sp + 1]);
  if (stack[sp + 1].elems != nullptr) stack[sp + 1].elems->re = x;
  ++sp;
  NEXT();
}
L_SETTEXT: {
  pc = (pc + b1);
  if (StackFull()) NEXT();
  const int n = b1 < TextBufferSize ? b1 : TextBufferSize;
  std::memcpy(text, &control::CodeTable[at + 2], n);
  text[n] = '\0';
  NEXT();
}
L_INPUTNUM: {
  Matrix R;
  display::InputNumber(text, R);
  Push(R);
  NEXT();
}
L_SHOWTEXT:
  display::ShowText(text);
  NEXT();
L_END:
  goto finish;
L_BAD:
  control::Bomb(7);
  console::StartNormalOutput();
  console::WriteS("s.pc: ");
  console::WriteN(static_cast<unsigned long>(at), 0);
  console::WriteS(" opcode: ");
  console::WriteN(static_cast<unsigned long>(op), 0);
  console::WriteL();
  goto finish;

user_break:
  control::ExecutionError(48);
  userBreak = control::ErrorFlag;
finish:
#undef CHAIN_TEST
#undef RUN_SCALARS
#undef NEXT
#undef QV_FETCH
  s.pc = static_cast<std::uint16_t>(pc);
  if (control::ErrorFlag) RecordCallTrace(userBreak);
  Unwind();
  ForgetRuns();
}

}  // namespace exec
