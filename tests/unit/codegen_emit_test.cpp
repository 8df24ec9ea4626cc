// Code generator: byte encoding, capacity tests at their boundaries, jump
// patching, labels, the move of a function to the top of the table, and
// the internal checks.
#include <functional>

#include "control/errors.h"

#include "front_end_fixture.h"

namespace {

using namespace language;
using control::CodeLimit;
using control::CodeTable;
using control::EmitPos;
using control::ErrorFlag;
using frontend_test::FrontEnd;
using frontend_test::LastWrittenError;

std::vector<int> Bytes(int from, int to) {
  std::vector<int> v;
  for (int i = from; i < to; ++i) v.push_back(CodeTable[i]);
  return v;
}

TEST(OpcodeTable, OperandLayoutsMatchLengths) {
  for (const OpcodeInfo& op : OpcodeTable) {
    int operandBytes = 0;
    switch (op.operands) {
      case Operands::None: operandBytes = 0; break;
      case Operands::B: operandBytes = 1; break;
      case Operands::BB: operandBytes = 2; break;
      case Operands::BBB: operandBytes = 3; break;
      case Operands::W: operandBytes = 2; break;
      case Operands::R: operandBytes = 8; break;
      case Operands::T: operandBytes = 1; break;  // the length byte; the text follows
    }
    EXPECT_EQ(op.length, 1 + operandBytes) << op.name;
  }
  // Loads and stores pair up by form: store = load + 7, with the store one
  // byte longer (the depth), two for the subscripted forms.
  for (int form = FormA; form <= FormASub; ++form) {
    EXPECT_EQ(OpcodeTable[form].length, 2);
    EXPECT_EQ(OpcodeTable[form + StoreOffset].length, form >= FormAColumns ? 4 : 3) << form;
  }
}

class Emit : public FrontEnd {};

// Each emission operation against its bytes.
TEST_F(Emit, Encoding) {
  struct Case {
    const char* what;
    std::function<void()> emit;
    std::vector<int> bytes;
  };
  std::uint16_t add = exec::OperatorIndex[op::ADD];
  std::uint16_t inv = 18;  // INV
  std::vector<Case> cases = {
      {"END", [] { EmitOp(Opcode::END); }, {46}},
      {"TEST", [] { EmitOp(Opcode::TEST); }, {21}},
      {"ADD", [add] { EmitBuiltin(add); }, {1, 0}},
      {"INV", [inv] { EmitBuiltin(inv); }, {3, 8}},
      {"CALL", [] { EmitCall(3, 2, 1); }, {14, 3, 2, 1}},
      {"JUMP", [] { EmitJump(0x1234); }, {22, 0x34, 0x12}},
      {"SETTEXT", [] { EmitText("ab"); }, {43, 2, 'a', 'b'}},
      {"empty text", [] { EmitText(""); }, {43, 0}},
      {"POP", [] { EmitByteOp(Opcode::POP, 3); }, {16, 3}},
      {"LOADSUB", [] { EmitByteOp(Opcode::LOADSUB, 255); }, {29, 255}},
      {"STORE", [] { EmitStore(FormA, 5, 1, 0); }, {30, 5, 1}},
      {"STOREALL", [] { EmitStore(FormAColons, 5, 0, 9); }, {32, 5, 0}},
      {"STORECOLS", [] { EmitStore(FormAColumns, 5, 0, 1); }, {33, 5, 0, 1}},
      {"STORESUB", [] { EmitStore(FormASub, 7, 1, 3); }, {36, 7, 1, 3}},
      {"MOVE", [] { EmitMove(3, 1); }, {17, 3, 1}},
  };
  for (const Case& c : cases) {
    EmitPos = 10;
    c.emit();
    EXPECT_FALSE(ErrorFlag) << c.what;
    EXPECT_EQ(Bytes(10, EmitPos), c.bytes) << c.what;
  }
  // A real: opcode and the 8 bytes of the double, least significant first.
  EmitPos = 0;
  EmitNumber(-0.1);
  ASSERT_EQ(EmitPos, 9);
  EXPECT_EQ(CodeTable[0], 42);
  double x = -0.1;
  std::uint64_t bits;
  std::memcpy(&bits, &x, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(CodeTable[1 + i], (bits >> (8 * i)) & 0xFF) << i;
  EXPECT_EQ(control::GetReal(1), -0.1);
}

// Each capacity test at its boundary: the last position at which the
// instruction still fits, and the next one, which fails with its code and
// writes nothing.
TEST_F(Emit, CapacityBoundaries) {
  struct Case {
    const char* what;
    std::function<void()> emit;
    int room;  // the instruction fits while EmitPos + room < CodeLimit
    int code;
  };
  std::vector<Case> cases = {
      {"EmitOp", [] { EmitOp(Opcode::END); }, 1, 21},
      {"EmitNumber", [] { EmitNumber(1.0); }, 9, 22},
      {"EmitBuiltin", [] { EmitBuiltin(1); }, 2, 23},
      {"EmitCall", [] { EmitCall(0, 1, 1); }, 4, 24},
      {"EmitJump", [] { EmitJump(0); }, 3, 25},
      // A text may end exactly at CodeLimit: EmitPos + 2 + n <= CodeLimit.
      {"EmitText", [] { EmitText("abc"); }, 4, 26},
      {"EmitByteOp", [] { EmitByteOp(Opcode::POP, 1); }, 2, 27},
      // The 3-byte stores are tested for 4 bytes like the others.
      {"EmitStore 3 bytes", [] { EmitStore(FormA, 1, 0, 0); }, 4, 28},
      {"EmitStore 4 bytes", [] { EmitStore(FormASub, 1, 0, 2); }, 4, 28},
      {"EmitMove", [] { EmitMove(1, 2); }, 3, 29},
  };
  for (int limit : {100, control::CodeTableTop}) {
    for (const Case& c : cases) {
      CodeLimit = limit;
      ErrorFlag = false;
      EmitPos = limit - c.room - 1;
      c.emit();
      EXPECT_FALSE(ErrorFlag) << c.what << " fits at CodeLimit - " << c.room + 1;

      ErrorFlag = false;
      EmitPos = limit - c.room;
      std::memset(&CodeTable[EmitPos], 0xEE, static_cast<std::size_t>(c.room));
      c.emit();
      EXPECT_TRUE(ErrorFlag) << c.what;
      EXPECT_EQ(LastWrittenError().code, c.code) << c.what;
      EXPECT_EQ(LastWrittenError().message, "Codetable overflow") << c.what;
      EXPECT_EQ(EmitPos, limit - c.room) << c.what;
      EXPECT_EQ(CodeTable[limit - c.room], 0xEE) << c.what << " wrote after failing";
    }
  }
}

TEST_F(Emit, NothingIsWrittenWhileAnErrorIsPending) {
  ErrorFlag = true;
  EmitPos = 0;
  EmitOp(Opcode::END);
  EmitNumber(1.0);
  EmitBuiltin(1);
  EmitCall(0, 0, 0);
  EmitJump(0);
  EmitText("x");
  EmitByteOp(Opcode::POP, 1);
  EmitStore(FormA, 0, 0, 0);
  EmitMove(0, 1);
  EmitLabel("", 0);
  EXPECT_EQ(EmitPos, 0);
}

TEST_F(Emit, PatchJumpFillsTheTargetOfAJumpOnly) {
  EmitPos = 5;
  EmitJump(0);
  PatchJump(5, 0x0203);
  EXPECT_EQ(Bytes(5, 8), (std::vector<int>{22, 0x03, 0x02}));

  // Not a JUMP: Bomb 17, nothing written.
  EmitPos = 20;
  EmitByteOp(Opcode::POP, 1);
  screen_.QueueKey(' ');  // the Bomb report waits for a key
  testing::internal::CaptureStderr();
  PatchJump(20, 7);
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("CodeGen: position of Bomb =   17"), std::string::npos) << report;
  EXPECT_EQ(Bytes(20, 22), (std::vector<int>{16, 1}));
  EXPECT_FALSE(ErrorFlag);  // a Bomb is no error of the statement
}

// Calls the parser never makes are Bombs that write nothing.
TEST_F(Emit, InternalChecks) {
  struct Case {
    const char* what;
    std::function<void()> emit;
    int bomb;
  };
  std::vector<Case> cases = {
      {"EmitOp with a two-byte opcode", [] { EmitOp(Opcode::POP); }, 13},
      {"EmitOp with JUMP", [] { EmitOp(Opcode::JUMP); }, 13},
      {"operand above 255", [] { EmitByteOp(Opcode::LOAD, 256); }, 14},
      {"call operand above 255", [] { EmitCall(0, 1, 300); }, 14},
      {"EmitByteOp with END", [] { EmitByteOp(Opcode::END, 1); }, 15},
      {"EmitByteOp with STORE", [] { EmitByteOp(Opcode::STORE, 1); }, 15},
      {"store form 30", [] { EmitStore(30, 0, 0, 0); }, 16},
      {"store form 22", [] { EmitStore(22, 0, 0, 0); }, 16},
  };
  for (const Case& c : cases) {
    EmitPos = 0;
    screen_.QueueKey(' ');  // the Bomb report waits for a key
    int bombs = control::BombCount();
    testing::internal::CaptureStderr();
    c.emit();
    std::string report = testing::internal::GetCapturedStderr();
    char expect[64];
    std::snprintf(expect, sizeof expect, "CodeGen: position of Bomb = %4d", c.bomb);
    EXPECT_EQ(control::BombCount(), bombs + 1) << c.what;
    EXPECT_NE(report.find(expect), std::string::npos) << c.what << ": " << report;
    EXPECT_EQ(EmitPos, 0) << c.what;
    EXPECT_FALSE(ErrorFlag) << c.what;
  }
}

TEST_F(Emit, LabelsNameTheVariableWithTheFunctionPrefix) {
  Variables({"alpha"});  // entry 1, after ans
  EmitPos = 0;
  EmitLabel("", 1);
  EmitLabel("FN", 0);
  EXPECT_EQ(ListCode(0, EmitPos), frontend_test::Lines({"SETTEXT 'alpha = '", "SHOWTEXT", "SETTEXT 'FN:ans = '", "SHOWTEXT"}));
}

// The function area grows downwards from 10000; the statement's code below
// the moved function stays as it was.
TEST_F(Emit, MoveFunctionToTopKeepsTheStatementCode) {
  EmitPos = 0;
  EmitNumber(1.0);
  int statementEnd = EmitPos;
  for (int fn = 0; fn < 2; ++fn) {
    EnterUserFunction(fn == 0 ? "F" : "G");
    control::UnitStart = EmitPos;
    EmitByteOp(Opcode::LOAD, fn);
    EmitOp(Opcode::RETURN);
    EmitOp(Opcode::END);
    MoveFunctionToTop(fn);
    control::UnitStart = 0;
    EmitPos = statementEnd;
  }
  EXPECT_EQ(CodeLimit, control::CodeTableTop - 8);
  EXPECT_EQ(FunctionTable[0].codeStart, control::CodeTableTop - 4);
  EXPECT_EQ(FunctionTable[1].codeStart, control::CodeTableTop - 8);
  EXPECT_EQ(ListCode(FunctionTable[1].codeStart, FunctionTable[0].codeStart),
            frontend_test::Lines({"LOAD 1", "RETURN", "END"}));
  EXPECT_EQ(ListCode(FunctionTable[0].codeStart, control::CodeTableTop),
            frontend_test::Lines({"LOAD 0", "RETURN", "END"}));
  EXPECT_EQ(ListCode(0, statementEnd), frontend_test::Lines({"PUSHNUM 1"}));
  // The functions' room is gone for statements.
  EmitPos = CodeLimit - 1;
  EmitOp(Opcode::END);
  EXPECT_TRUE(ErrorFlag);
}

TEST_F(Emit, ListingShowsEveryOperandKind) {
  EmitPos = 0;
  EmitBuiltin(exec::OperatorIndex[op::MPOW]);
  EmitNumber(0.1);
  EmitNumber(-2.5e-300);
  EmitText("it's");
  EmitJump(513);
  EmitStore(FormARows, 2, 0, 1);
  EmitCall(1, 2, 3);
  CodeTable[EmitPos++] = 47;  // no opcode
  EXPECT_EQ(ListCode(0, EmitPos, true),
            frontend_test::Lines({"0: FN2TO1 MPOW", "2: PUSHNUM 0.1", "11: PUSHNUM -2.5e-300", "20: SETTEXT 'it's'",
                                  "26: JUMP 513", "29: STOREROWS 2 0 1", "33: CALL 1 2 3", "37: ? 47"}));
}

}  // namespace
