// CODEGEN: the opcode set of the stack code and the emission operations.
//
// Statements and user functions are compiled into one byte array, the code
// table of GLOBALS (CodeTable, EmitPos, UnitStart, CodeLimit). This module
// appends instructions for the parser, checks that every instruction fits
// below CodeLimit, patches forward jumps, and moves the code of a compiled
// user function from the working area at the bottom of the table to the
// function area at its top, where it stays until the functions are cleared.
//
// Layout of the table: 0 .. EmitPos-1 hold the statement being compiled
// (and, while a function is compiled on first use, that function's code
// right after it); CodeLimit .. 9999 hold the compiled functions, one
// contiguous block each, the most recent lowest.
//
// Encoding: an instruction is its opcode byte followed by its operands.
// Words are 16 bits, low byte first; reals are the 8 bytes of an IEEE
// double, least significant first; either may start at any byte. Jump
// targets are offsets from the start of the code unit that holds the jump,
// so a function's code can be moved as one block. Slot operands are
// relative to the running frame's base (slot 0: ans, or loc_ans in a
// function). Depth operands d, dX, dS count from the top of the value
// stack (0 = top).
#pragma once
#include <cstdint>

namespace language {

// ---- The opcode set --------------------------------------------------------
//
// OPCODE(name, code, length, operands, stack effect, synopsis)
//
// length: bytes including the opcode; for SETTEXT the fixed part, the text
//   follows (2 + n bytes in all).
// operands: layout of the bytes after the opcode (see Operands below).
// stack effect: change of the value-stack height; VarEffect where it
//   depends on an operand (CALL: nargout - nargin; POP: -n) or on the text.
//
// The call kinds 0..13 take both bytes from the built-in table entry: the
// kind is the opcode, the second byte the operation's number in that kind.
// Kinds 7, 8 and 13 have no built-in assigned and are never
// emitted. Loads 23..29 and stores 30..36 follow the reference forms A,
// A(:), A(:,:), A(:,J), A(K), A(I,:), A(I,J) in that order: a store of a
// form is the form's load + 7.
//
// Irregular ones:
//   FORNEXT and TEST are always followed by a JUMP, taken when the loop is
//     done or the test fails; otherwise the interpreter skips the JUMP.
//   STORE* do not pop: the stores of an assignment are followed by POP.
//   STORESUB: J lies one place above I, at depth dS - 1.
//   SETTEXT: a length byte n and n characters.
//
// ORDER OP: the codes are the instruction bytes; never renumber.
#define QV_OPCODES(OPCODE)                                                                    \
  OPCODE(UNOP, 0, 2, B, 0, "fn: elementwise one-input built-in on the top value, in place")   \
  OPCODE(BINOP, 1, 2, B, -1, "fn: elementwise two-input built-in; result over the lower")     \
  OPCODE(FN0TO1, 2, 2, B, 1, "fn: push the result of a no-input built-in")                    \
  OPCODE(FN1TO1, 3, 2, B, 0, "fn: one input, one output")                                     \
  OPCODE(FN1TO2, 4, 2, B, 1, "fn: one input, push outputs 1 and 2")                           \
  OPCODE(FN1TO3, 5, 2, B, 2, "fn: one input, push outputs 1, 2 and 3")                        \
  OPCODE(FN2TO1, 6, 2, B, -1, "fn: two inputs (lower first), one output")                     \
  OPCODE(FN2TO2, 7, 2, B, 0, "fn: two inputs, two outputs (no built-in)")                     \
  OPCODE(FN2TO3, 8, 2, B, 1, "fn: two inputs, three outputs (no built-in)")                   \
  OPCODE(FN3TO1, 9, 2, B, -2, "fn: three inputs (lowest first), one output")                  \
  OPCODE(FN0TO0, 10, 2, B, 0, "fn: built-in with no values (PAUSE)")                          \
  OPCODE(FN1TO0, 11, 2, B, -1, "fn: one input, no output (PLOT)")                             \
  OPCODE(FN2TO0, 12, 2, B, -2, "fn: two inputs, no output (PLOT of two)")                     \
  OPCODE(FN3TO0, 13, 2, B, -3, "fn: three inputs, no output (no built-in)")                   \
  OPCODE(CALL, 14, 4, BBB, VarEffect, "fn nargout nargin: call a user function")              \
  OPCODE(RETURN, 15, 1, None, VarEffect, "return from a user function, pushing its outputs")  \
  OPCODE(POP, 16, 2, B, VarEffect, "n: discard the n top values")                             \
  OPCODE(MOVE, 17, 3, BB, 0, "from to: move slot from into slot to (input that is an output)") \
  OPCODE(FORINIT, 18, 2, B, -1, "k: start a FOR loop over the top value, variable in slot k") \
  OPCODE(FORNEXT, 19, 1, None, 0, "next loop element; skips the following JUMP unless done")  \
  OPCODE(FOREXIT, 20, 1, None, 0, "end the innermost FOR loop")                               \
  OPCODE(TEST, 21, 1, None, -1, "pop; skip the following JUMP if no element is zero")         \
  OPCODE(JUMP, 22, 3, W, 0, "w: continue at unit start + w")                                  \
  OPCODE(LOAD, 23, 2, B, 1, "k: push a copy of slot k (A)")                                   \
  OPCODE(LOADCOL, 24, 2, B, 1, "k: push slot k as one column (A(:))")                         \
  OPCODE(LOADALL, 25, 2, B, 1, "k: push a copy of slot k (A(:,:))")                           \
  OPCODE(LOADCOLS, 26, 2, B, 0, "k: A(:,J), J on top")                                        \
  OPCODE(LOADLIN, 27, 2, B, 0, "k: A(K), K on top")                                           \
  OPCODE(LOADROWS, 28, 2, B, 0, "k: A(I,:), I on top")                                        \
  OPCODE(LOADSUB, 29, 2, B, -1, "k: A(I,J), J on top, I below it")                            \
  OPCODE(STORE, 30, 3, BB, 0, "k d: slot k := copy of the value at depth d (A = X)")          \
  OPCODE(STORECOL, 31, 3, BB, 0, "k d: slot k := value at depth d as a column (A(:) = X)")    \
  OPCODE(STOREALL, 32, 3, BB, 0, "k d: as STORE (A(:,:) = X)")                                \
  OPCODE(STORECOLS, 33, 4, BBB, 0, "k dX dS: A(:,J) = X, J at depth dS")                      \
  OPCODE(STORELIN, 34, 4, BBB, 0, "k dX dS: A(K) = X, K at depth dS")                         \
  OPCODE(STOREROWS, 35, 4, BBB, 0, "k dX dS: A(I,:) = X, I at depth dS")                      \
  OPCODE(STORESUB, 36, 4, BBB, 0, "k dX dS: A(I,J) = X, I at depth dS, J at dS - 1")          \
  OPCODE(PUSHNARGIN, 37, 1, None, 1, "push the caller's number of inputs")                    \
  OPCODE(PUSHNARGOUT, 38, 1, None, 1, "push the caller's number of outputs")                  \
  OPCODE(PUSHEMPTY, 39, 1, None, 1, "push the empty matrix")                                  \
  OPCODE(SHOWVAR, 40, 2, B, 0, "k: display slot k")                                           \
  OPCODE(SETFORMAT, 41, 1, None, -1, "set the display format from the top value; pop")        \
  OPCODE(PUSHNUM, 42, 9, R, 1, "x: push the real x")                                          \
  OPCODE(SETTEXT, 43, 2, T, 0, "n chars: load the text buffer")                               \
  OPCODE(INPUTNUM, 44, 1, None, 1, "read a number, the text buffer as prompt; push it")       \
  OPCODE(SHOWTEXT, 45, 1, None, 0, "print the text buffer as an output line")                 \
  OPCODE(END, 46, 1, None, 0, "end of a statement's or a function's code")

// Operand layouts after the opcode byte.
enum class Operands : std::uint8_t {
  None,  // no operand
  B,     // one byte
  BB,    // two bytes
  BBB,   // three bytes
  W,     // one 16-bit word
  R,     // one 8-byte real
  T,     // a length byte n, then n characters
};

constexpr int VarEffect = 100;  // stack effect that depends on an operand

enum class Opcode : std::uint8_t {
#define QV_OPCODE_ENUM(name, code, length, operands, effect, synopsis) name = code,
  QV_OPCODES(QV_OPCODE_ENUM)
#undef QV_OPCODE_ENUM
};

struct OpcodeInfo {
  const char* name;
  int code;
  int length;  // fixed bytes, opcode included (SETTEXT: 2, plus its text)
  Operands operands;
  int stackEffect;  // VarEffect when it depends on an operand
  const char* synopsis;
};

inline constexpr OpcodeInfo OpcodeTable[] = {
#define QV_OPCODE_INFO(name, code, length, operands, effect, synopsis) \
  {#name, code, length, Operands::operands, effect, synopsis},
    QV_OPCODES(QV_OPCODE_INFO)
#undef QV_OPCODE_INFO
};

constexpr int OpcodeCount = static_cast<int>(sizeof OpcodeTable / sizeof OpcodeTable[0]);
static_assert(OpcodeCount == 47, "the opcode set has 47 instructions, 0..46");

constexpr bool OpcodesNumberedInOrder() {
  for (int i = 0; i < OpcodeCount; ++i)
    if (OpcodeTable[i].code != i) return false;
  return true;
}
static_assert(OpcodesNumberedInOrder(), "OpcodeTable[i] must describe opcode i");

constexpr int OpCode(Opcode op) { return static_cast<int>(op); }

// Length in bytes of the instruction starting at code-table position `pos`
// (SETTEXT: 2 + its length byte). REQUIRES: the byte at pos is below 47.
int InstructionLength(int pos);

// ---- Reference forms -------------------------------------------------------
//
// The parser numbers the reference forms by their load opcode; the store of
// a form is the form + 7. SubscriptCount gives the subscript values a form
// takes from the stack.
constexpr int FormA = 23;          // A
constexpr int FormAColon = 24;     // A(:)
constexpr int FormAColons = 25;    // A(:,:)
constexpr int FormAColumns = 26;   // A(:,J)
constexpr int FormALinear = 27;    // A(K)
constexpr int FormARows = 28;      // A(I,:)
constexpr int FormASub = 29;       // A(I,J)
constexpr int StoreOffset = 7;
inline int SubscriptCount(int form) {
  return form == FormASub ? 2 : (form >= FormAColumns && form <= FormARows ? 1 : 0);
}

// ---- Emission --------------------------------------------------------------
//
// Every operation writes nothing while ErrorFlag is set. An instruction that
// would not fit below CodeLimit raises the syntax error "Codetable overflow"
// at the token consumed last, with the operation's code (21..29 below), and
// writes nothing. A call the parser never makes (wrong opcode, operand out
// of range) is a Bomb and writes nothing.

constexpr int MaxByteOperand = 255;  // operands are single bytes
constexpr int MaxTextLength = 255;   // SETTEXT's length is one byte
constexpr int LabelCapacity = 80;    // the text of a result label

// One-byte instruction: RETURN, FORNEXT, FOREXIT, TEST, PUSHNARGIN,
// PUSHNARGOUT, PUSHEMPTY, SETFORMAT, INPUTNUM, SHOWTEXT or END (else Bomb 13).
// Needs EmitPos + 1 < CodeLimit (code 21).
void EmitOp(Opcode op);

// PUSHNUM x, 9 bytes (code 22).
void EmitNumber(double x);

// The two bytes of the built-in table entry `index` (its kind and code),
// 2 bytes (code 23).
void EmitBuiltin(int index);

// CALL fn nargout nargin, 4 bytes (code 24); an operand above 255 is Bomb 14.
void EmitCall(int fn, int nargout, int nargin);

// JUMP target, 3 bytes (code 25). Callers that patch the jump later read
// EmitPos before the call; targets are EmitPos - UnitStart.
void EmitJump(int target);

// SETTEXT n chars, 2 + n bytes; needs EmitPos + 2 + n <= CodeLimit (code
// 26). A text longer than 255 characters is Bomb 14.
void EmitText(const char* text);

// Two-byte instruction: POP, FORINIT, LOAD..LOADSUB or SHOWVAR (else Bomb
// 15) with its operand (above 255: Bomb 14). Code 27.
void EmitByteOp(Opcode op, int operand);

// The store of a reference form 23..29 (else Bomb 16) into `slot`, the value
// at depth d, the first subscript at depth dS (forms 26..29 only). 3 bytes
// for forms 23..25, 4 for 26..29; needs EmitPos + 4 < CodeLimit in both
// cases (code 28). An operand above 255 is Bomb 14.
void EmitStore(int form, int slot, int d, int dS);

// MOVE from to, 3 bytes (code 29).
void EmitMove(int from, int to);

// Fills in the target of the JUMP at code-table position `position`. The
// byte there must be JUMP, else Bomb 17 and nothing is written; like the
// emissions it does nothing while ErrorFlag is set.
void PatchJump(int position, int target);

// The label of a result display: SETTEXT with "prefix:" (when the prefix is
// not empty), the name of variable table entry `varIndex`, " = " (built in
// an 80-character buffer), then SHOWTEXT.
void EmitLabel(const char* prefix, int varIndex);

// Moves the unit UnitStart .. EmitPos-1 to just below CodeLimit, lowers
// CodeLimit by its length and makes it the code start of user function
// `fnIndex`. The caller then restores EmitPos and UnitStart to what they
// were before the function was compiled.
void MoveFunctionToTop(int fnIndex);

}  // namespace language
