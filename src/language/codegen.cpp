// CODEGEN: emission of stack code into the code table, capacity checks,
// jump patching and the move of a compiled function to the function area.
#include "language/codegen.h"

#include <cstring>

#include "control/errors.h"
#include "control/globals.h"
#include "control/qverrors.h"
#include "exec/builtin_table.h"
#include "language/scanner.h"
#include "language/tables.h"

namespace language {

using control::CodeLimit;
using control::CodeTable;
using control::EmitPos;
using control::ErrorFlag;

namespace {

// Bomb positions of this module.
constexpr int BombOneByteOp = 13;
constexpr int BombOperandRange = 14;
constexpr int BombTwoByteOp = 15;
constexpr int BombStoreForm = 16;
constexpr int BombPatchNotJump = 17;

// "Codetable overflow" codes, one per emission operation.
constexpr int OverflowOp = 21;
constexpr int OverflowNumber = 22;
constexpr int OverflowBuiltin = 23;
constexpr int OverflowCall = 24;
constexpr int OverflowJump = 25;
constexpr int OverflowText = 26;
constexpr int OverflowByteOp = 27;
constexpr int OverflowStore = 28;
constexpr int OverflowMove = 29;

// Capacity failures are syntax errors at the token consumed last.
void CapacityError(int code) { SynError(true, code); }

// True when `length` more bytes keep EmitPos + length below CodeLimit;
// otherwise raises the overflow error `code`.
bool Fits(int length, int code) {
  // The test is strict: with CodeLimit at 9000 and EmitPos at 8990, 9 bytes pass (8999) and 10 are
  // refused, so at least one byte stays free below the function area.
  if (EmitPos + length < CodeLimit) return true;
  CapacityError(code);
  return false;
}

// Checks nothing itself: callers run Fits first, and test operands with ByteOperand, because the
// cast would silently keep only the low 8 bits of a larger value.
void Put(int b) { CodeTable[EmitPos++] = static_cast<std::uint8_t>(b); }

bool ByteOperand(int v) { return v >= 0 && v <= MaxByteOperand; }

}  // namespace

int InstructionLength(int pos) {
  // Answering 1 here and for bytes that are no opcode lets a caller stepping through the table
  // move on rather than stall.
  if (pos < 0 || pos > control::CodeTableTop) return 1;
  int op = CodeTable[pos];
  if (op >= OpcodeCount) return 1;
  if (op == OpCode(Opcode::SETTEXT)) {
    int n = pos + 1 <= control::CodeTableTop ? CodeTable[pos + 1] : 0;
    return 2 + n;
  }
  return OpcodeTable[op].length;
}

void EmitOp(Opcode op) {
  if (ErrorFlag) return;
  switch (op) {
    case Opcode::RETURN: case Opcode::FORNEXT: case Opcode::FOREXIT: case Opcode::TEST:
    case Opcode::PUSHNARGIN: case Opcode::PUSHNARGOUT: case Opcode::PUSHEMPTY:
    case Opcode::SETFORMAT: case Opcode::INPUTNUM: case Opcode::SHOWTEXT: case Opcode::END:
      break;
    default:
      control::Bomb(BombOneByteOp);
      return;
  }
  if (!Fits(1, OverflowOp)) return;
  Put(OpCode(op));
}

void EmitNumber(double x) {
  if (ErrorFlag) return;
  if (!Fits(9, OverflowNumber)) return;
  Put(OpCode(Opcode::PUSHNUM));
  // Put has already stepped past the opcode, so the real starts at EmitPos. PutReal is only told a
  // position; the advance by 8 completes the 9 bytes reserved above.
  control::PutReal(EmitPos, x);
  EmitPos += 8;
}

void EmitBuiltin(int index) {
  if (ErrorFlag) return;
  if (index < 0 || index > exec::BuiltinCount) { control::Bomb(BombOperandRange); return; }
  if (!Fits(2, OverflowBuiltin)) return;
  // The kind is itself the opcode byte, so no separate opcode is written before the pair.
  Put(exec::BuiltinTable[index].kind);
  Put(exec::BuiltinTable[index].code);
}

void EmitCall(int fn, int nargout, int nargin) {
  if (ErrorFlag) return;
  // All three operands are tested before the first Put, so a refused call leaves no partial
  // instruction in the table.
  if (!ByteOperand(fn) || !ByteOperand(nargout) || !ByteOperand(nargin)) {
    control::Bomb(BombOperandRange);
    return;
  }
  if (!Fits(4, OverflowCall)) return;
  Put(OpCode(Opcode::CALL));
  Put(fn);
  Put(nargout);
  Put(nargin);
}

void EmitJump(int target) {
  if (ErrorFlag) return;
  if (!Fits(3, OverflowJump)) return;
  Put(OpCode(Opcode::JUMP));
  // The target is stored as given, without a check, so a forward jump can be emitted with a
  // provisional value that PatchJump overwrites later.
  control::PutWord(EmitPos, static_cast<std::uint16_t>(target));
  EmitPos += 2;
}

void EmitText(const char* text) {
  if (ErrorFlag) return;
  int n = static_cast<int>(std::strlen(text));
  if (n > MaxTextLength) { control::Bomb(BombOperandRange); return; }
  // A text may end exactly at CodeLimit.
  if (EmitPos + 2 + n > CodeLimit) { CapacityError(OverflowText); return; }
  Put(OpCode(Opcode::SETTEXT));
  Put(n);
  // No terminating zero is copied; the length byte alone marks the end of the text, and
  // InstructionLength relies on it to find the next instruction.
  std::memcpy(&CodeTable[EmitPos], text, static_cast<std::size_t>(n));
  EmitPos += n;
}

void EmitByteOp(Opcode op, int operand) {
  if (ErrorFlag) return;
  // Reference forms are numbered by their load opcodes, so the range FormA to FormASub admits
  // exactly LOAD to LOADSUB.
  bool allowed = op == Opcode::POP || op == Opcode::FORINIT || op == Opcode::SHOWVAR ||
                 (OpCode(op) >= FormA && OpCode(op) <= FormASub);
  if (!allowed) { control::Bomb(BombTwoByteOp); return; }
  if (!ByteOperand(operand)) { control::Bomb(BombOperandRange); return; }
  if (!Fits(2, OverflowByteOp)) return;
  Put(OpCode(op));
  Put(operand);
}

void EmitStore(int form, int slot, int d, int dS) {
  if (ErrorFlag) return;
  if (form < FormA || form > FormASub) { control::Bomb(BombStoreForm); return; }
  // For the forms without subscripts dS is neither checked nor written, so its value does not
  // matter there.
  bool subscripted = form >= FormAColumns;
  if (!ByteOperand(slot) || !ByteOperand(d) || (subscripted && !ByteOperand(dS))) {
    control::Bomb(BombOperandRange);
    return;
  }
  if (!Fits(4, OverflowStore)) return;  // 4 also for the 3-byte forms
  // Turns the load opcode into its store: form 27, A(K), gives 27 + 7 = 34, STORELIN.
  Put(form + StoreOffset);
  Put(slot);
  Put(d);
  if (subscripted) Put(dS);
}

void EmitMove(int from, int to) {
  if (ErrorFlag) return;
  if (!ByteOperand(from) || !ByteOperand(to)) { control::Bomb(BombOperandRange); return; }
  if (!Fits(3, OverflowMove)) return;
  Put(OpCode(Opcode::MOVE));
  Put(from);
  Put(to);
}

void PatchJump(int position, int target) {
  if (ErrorFlag) return;
  // The target word occupies position + 1 and position + 2, so both must lie inside the table.
  if (position < 0 || position + 2 > control::CodeTableTop ||
      CodeTable[position] != OpCode(Opcode::JUMP)) {
    control::Bomb(BombPatchNotJump);
    return;
  }
  control::PutWord(position + 1, static_cast<std::uint16_t>(target));
}

void EmitLabel(const char* prefix, int varIndex) {
  if (ErrorFlag) return;
  char label[LabelCapacity + 1] = {};
  auto append = [&label](const char* s) {
    std::size_t have = std::strlen(label);
    std::size_t n = std::strlen(s);
    // Cuts a piece that would overrun the buffer: with 78 characters present, " = " is shortened
    // to its first two. The label therefore stays within the text length EmitText accepts.
    if (have + n > LabelCapacity) n = LabelCapacity - have;
    std::memcpy(label + have, s, n);
    label[have + n] = '\0';
  };
  if (prefix != nullptr && prefix[0] != '\0') {
    append(prefix);
    append(":");
  }
  if (varIndex < 0 || varIndex > MaxVariables) { control::Bomb(BombOperandRange); return; }
  // The ninth byte stays zero and ends the string even when a name fills all eight copied
  // characters.
  char name[9] = {};
  std::memcpy(name, VariableTable[varIndex].name, 8);
  append(name);
  append(" = ");
  EmitText(label);
  // SHOWTEXT prints the text buffer that the preceding SETTEXT loads, so the two must be emitted
  // in this order.
  EmitOp(Opcode::SHOWTEXT);
}

void MoveFunctionToTop(int fnIndex) {
  if (ErrorFlag) return;
  int length = EmitPos - control::UnitStart;
  if (length < 0) length = 0;
  // The function area lies above everything emitted so far, and every
  // emission left EmitPos below CodeLimit, so copying from the last byte
  // down never overwrites bytes still to be copied.
  for (int i = length - 1; i >= 0; --i)
    CodeTable[CodeLimit - length + i] = CodeTable[control::UnitStart + i];
  // With UnitStart 200, EmitPos 500 and CodeLimit 10000, the 300 bytes land at 9700..9999 and
  // CodeLimit becomes 9700. It must be lowered before the next line, which records it as the
  // function's first byte.
  CodeLimit -= length;
  if (fnIndex >= 0 && fnIndex <= MaxUserFunctions) FunctionTable[fnIndex].codeStart = CodeLimit;
}

}  // namespace language
