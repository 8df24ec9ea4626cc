// PARSER: a single pass of recursive descent from scanner tokens straight to
// stack code; there is no syntax tree. Each rule below starts with the
// grammar line it parses. Code is emitted as soon as its operands are
// compiled, so an operator follows its operands, the subscript values of a
// reference come before its load or store, and forward jumps are patched
// when their target is reached.
//
// Every rule returns quickly once ErrorFlag is set: the scanner then gives
// ErrorToken, Accept and Expect do nothing and emissions write nothing.
#include "language/parser.h"

#include <cstring>

#include "control/errors.h"
#include "control/globals.h"
#include "control/qverrors.h"
#include "exec/builtin_table.h"
#include "language/codegen.h"
#include "language/scanner.h"
#include "language/tables.h"

namespace language {

using control::EmitPos;
using control::ErrorFlag;
using control::UnitStart;

namespace {

constexpr int MaxParameters = 16;    // inputs, outputs and targets of one call
constexpr int TooMuchNesting = 11;   // the scanner's "Too much nesting"
constexpr int BombVariableOutput = 30;
// Name of the function compiled by LocateError: no built-in has it, so the
// redefinition check of EndFunctionFile never fires there.
constexpr const char* LocatePlaceholder = "(LOCATE)";

// ---- Parser state ----------------------------------------------------------

char FunctionPrefix[9] = {};  // the function being compiled; empty at top level
int LoopExit = 0;             // offset of the innermost loop's exit JUMP; 0 outside loops
bool InFunction = false;      // a function body is being compiled
int Nesting = 0;              // depth of nested statements and brackets

// The error search recompiles one function with an artificial CodeLimit.
// The functions it calls are compiled for it again (the search cleared
// them) under the real limit, so that only the searched function's own
// code meets the artificial one.
bool Locating = false;        // LocateError is running
bool LocateLifted = false;    // a function called by the searched one is being compiled
int RealCodeLimit = 0;        // the function area's limit meanwhile

// An assignment target: its reference form and either the variable's table
// index or, for a new variable, the name to enter after the right-hand side.
struct Target {
  int form = FormA;
  bool isNew = false;
  int index = 0;
  char name[9] = {};
};

// ---- Small helpers -----------------------------------------------------------

TokenKind Cur() { return CurrentToken(); }

int Here() { return EmitPos - UnitStart; }

void SkipEndOfLines() {
  while (Accept(EndOfLine)) {
  }
}

// Accepts one optional Semicolon or Comma.
void OptionalSeparator() {
  if (!Accept(Semicolon)) Accept(Comma);
}

// Header end: after a FOR range, a WHILE, IF or ELSEIF condition, ELSE and
// the FUNCTION header.
void HeaderEnd() {
  OptionalSeparator();
  SkipEndOfLines();
}

void EmitOperator(int opCode) { EmitBuiltin(exec::OperatorIndex[opCode]); }

int Slot(int index) { return index - ScopeBase; }

bool IsName(TokenKind k) {
  return k == Unknown || k == UserFn || k == UserProc || k == BuiltinFn || k == BuiltinProc;
}

bool CanStartExpression(TokenKind k) {
  switch (k) {
    case LParen: case LBracket: case AddOp: case NotOp: case KwInput:
    case Variable: case BuiltinFn: case UserFn: case Unknown: case Number:
      return true;
    default:
      return false;
  }
}

bool CanStartStatement(TokenKind k) {
  switch (k) {
    case LParen: case LBracket: case AddOp: case NotOp: case KwIf: case KwFor:
    case KwFormat: case KwWhile: case KwBreak: case KwReturn: case KwDisp: case KwInput:
    case Variable: case BuiltinFn: case BuiltinProc: case UserFn: case UserProc: case Unknown:
    case Number:
      return true;
    default:
      return false;
  }
}

void CopyName(char* dest, const char* src) {
  std::memset(dest, 0, 9);
  for (int i = 0; i < 8 && src[i] != '\0'; ++i) dest[i] = src[i];
}

bool SameName(const char* a, const char* b) { return std::strncmp(a, b, 8) == 0; }

// Enters a new variable (unless an earlier target of the same statement
// entered it already) and gives its table index.
int EnterNew(const char* name) {
  int index = 0;
  if (FindVariable(name, index)) return index;
  EnterVariable(name);
  return VarCount - 1;
}

// Bounds the recursion of the parser whatever the text (a function file
// is not checked for nesting before it is compiled).
struct NestingGuard {
  NestingGuard() {
    if (++Nesting > MaxParseDepth) SynError(false, TooMuchNesting);
  }
  ~NestingGuard() { --Nesting; }
};

void Statement();
void Block();
void Expression();

// ---- Expressions -------------------------------------------------------------

// arguments -> [ "(" { expression [","] } ")" ]     (count returned)
int Arguments() {
  if (!Accept(LParen)) return 0;
  int n = 0;
  while (!ErrorFlag && CanStartExpression(Cur())) {
    Expression();
    ++n;
    if (Cur() != RParen) Expect(ArgSep, 105);
  }
  Expect(RParen, 106);
  return n;
}

// builtincall -> BuiltinFn arguments | BuiltinProc arguments
// The call of the current built-in with `outputs` results wanted, checked
// against its numbers of inputs and outputs. The errors are the context's:
// `vectorCode` when separate inputs stand where one vector belongs,
// `countCode` for a count the built-in does not take.
void BuiltinCall(unsigned outputs, int vectorCode, int countCode) {
  Advance();
  std::uint16_t index = static_cast<std::uint16_t>(LastToken.value);
  int n = Arguments();
  if (ErrorFlag) return;
  int check = exec::CheckBuiltinCall(index, static_cast<unsigned>(n), outputs);
  if (check == 0)
    EmitBuiltin(index);
  else
    SynError(true, check == 1 ? vectorCode : countCode);
}

// subscripts -> [ "(" ( ":" | ":" "," ":" | ":" "," expr | expr
//                     | expr "," ":" | expr "," expr ) ")" ]   (form returned)
int Subscripts() {
  if (!Accept(LParen)) return FormA;
  if (Accept(Colon)) {
    if (Accept(RParen)) return FormAColon;
    Expect(ArgSep, 101);
    if (Accept(Colon)) {
      Expect(RParen, 102);
      return FormAColons;
    }
    Expression();
    Expect(RParen, 102);
    return FormAColumns;
  }
  Expression();
  if (Accept(RParen)) return FormALinear;
  Expect(ArgSep, 103);
  if (Accept(Colon)) {
    Expect(RParen, 104);
    return FormARows;
  }
  Expression();
  Expect(RParen, 104);
  return FormASub;
}

// matrix -> "[" "]" | "[" row { RowSep row } "]"     row -> expr { ElemSep expr }
void MatrixLiteral() {
  NestingGuard guard;
  Advance();  // "["
  if (Accept(RBracket)) {
    EmitOp(Opcode::PUSHEMPTY);
    return;
  }
  int rows = 0;
  do {
    int cols = 0;
    do {
      Expression();
      if (++cols >= 2) EmitOperator(op::COLC);
    } while (!ErrorFlag && Accept(ElemSep));
    if (++rows >= 2) EmitOperator(op::ROWC);
  } while (!ErrorFlag && Accept(RowSep));
  Expect(RBracket, 107);
}

// primary -> Number | "(" expr ")" | matrix | "{" expr "," expr "}"
//          | INPUT String | NARGIN | NARGOUT | Variable subscripts
//          | UserFn arguments | BuiltinFn arguments
void Primary() {
  CompileOnDemand();
  if (ErrorFlag) return;
  switch (Cur()) {
    case Number:
      Advance();
      EmitNumber(LastToken.number);
      return;
    case LParen: {
      NestingGuard guard;
      Advance();
      Expression();
      Expect(RParen, 111);
      return;
    }
    case LBracket:
      MatrixLiteral();
      return;
    case LBrace: {
      NestingGuard guard;
      Advance();
      Expression();
      Expect(ArgSep, 109);
      Expression();
      Expect(RBrace, 110);
      EmitOperator(op::COMM);
      return;
    }
    case KwInput:
      Advance();
      Expect(String, 108);
      EmitText(LastToken.string);
      EmitOp(Opcode::INPUTNUM);
      return;
    case KwNargin:
      Advance();
      EmitOp(Opcode::PUSHNARGIN);
      return;
    case KwNargout:
      Advance();
      EmitOp(Opcode::PUSHNARGOUT);
      return;
    case Variable: {
      Advance();
      int slot = Slot(LastToken.value);
      int form = Subscripts();
      EmitByteOp(static_cast<Opcode>(form), slot);
      return;
    }
    case UserFn: {
      Advance();
      int fn = LastToken.value;
      int n = Arguments();
      if (ErrorFlag) return;
      if (n > FunctionTable[fn].nin) {
        SynError(true, 61);
        return;
      }
      EmitCall(fn, 1, n);
      return;
    }
    case BuiltinFn:
      BuiltinCall(1, 41, 31);
      return;
    case Unknown:
      Advance();
      SynError(true, 62);
      return;
    case EndOfLine:
    case EndOfText:
      SynError(false, 63);
      return;
    default:
      SynError(false, 64);
      return;
  }
}

// power -> primary { PostfixOp } [ PowerOp primary { PostfixOp } ]
void Power() {
  Primary();
  while (!ErrorFlag && Cur() == PostfixOp) {
    int code = CurrentTokenRecord().opCode;
    Advance();
    EmitOperator(code);
  }
  if (ErrorFlag || Cur() != PowerOp) return;
  int code = CurrentTokenRecord().opCode;
  Advance();
  Primary();  // no sign here: 2^-1 is refused
  EmitOperator(code);
  while (!ErrorFlag && Cur() == PostfixOp) {
    int post = CurrentTokenRecord().opCode;
    Advance();
    EmitOperator(post);
  }
}

// term -> power { MulOp power }
void Term() {
  Power();
  while (!ErrorFlag && Cur() == MulOp) {
    int code = CurrentTokenRecord().opCode;
    Advance();
    Power();
    EmitOperator(code);
  }
}

// additive -> [ AddOp ] term { AddOp term }
void Additive() {
  int sign = op::None;
  if (Cur() == AddOp) {
    sign = CurrentTokenRecord().opCode;
    Advance();
  }
  Term();
  if (sign == op::SUB) EmitOperator(op::UMNS);
  while (!ErrorFlag && Cur() == AddOp) {
    int code = CurrentTokenRecord().opCode;
    Advance();
    Term();
    EmitOperator(code);
  }
}

// range -> additive [ ":" additive [ ":" additive ] ]
void Range() {
  Additive();
  if (!Accept(Colon)) return;
  Additive();
  if (Accept(Colon)) {
    Additive();
    EmitOperator(op::RAN3);
  } else {
    EmitOperator(op::RAN2);
  }
}

// relation -> range [ RelOp range ]
void Relation() {
  Range();
  if (ErrorFlag || Cur() != RelOp) return;
  int code = CurrentTokenRecord().opCode;
  Advance();
  Range();
  EmitOperator(code);
}

// expression -> { NotOp } relation { LogicOp { NotOp } relation }
void Expression() {
  int nots = 0;
  while (Accept(NotOp)) ++nots;
  Relation();
  for (int i = 0; i < nots; ++i) EmitOperator(op::NEG);
  while (!ErrorFlag && Cur() == LogicOp) {
    int code = CurrentTokenRecord().opCode;
    Advance();
    nots = 0;
    while (Accept(NotOp)) ++nots;
    Relation();
    for (int i = 0; i < nots; ++i) EmitOperator(op::NEG);
    EmitOperator(code);
  }
}

// ---- Assignments -------------------------------------------------------------

// target -> Variable subscripts | Unknown | BuiltinFn | BuiltinProc (not PAUSE)
void ParseTarget(Target& t) {
  t = Target{};
  switch (Cur()) {
    case Variable:
      Advance();
      t.index = LastToken.value;
      t.form = Subscripts();
      return;
    case Unknown:
      Advance();
      t.isNew = true;
      CopyName(t.name, LastToken.text);
      if (Cur() == LParen) SynError(true, 65);
      return;
    case UserFn:
      SynError(false, 66);
      return;
    case BuiltinProc:
      // PAUSE names no variable; PLOT, like the functions, may.
      if (exec::BuiltinTable[CurrentTokenRecord().value].kind == exec::kind::FN0TO0) {
        SynError(false, 68);
        return;
      }
      [[fallthrough]];
    case BuiltinFn:
      // A new variable that hides the built-in in this letter case.
      Advance();
      t.isNew = true;
      CopyName(t.name, LastToken.text);
      if (Cur() == LParen) SynError(true, 67);
      return;
    default:
      SynError(false, 68);
      return;
  }
}

// Enters a new target; its table index.
int Resolve(Target& t) {
  if (t.isNew) {
    t.index = EnterNew(t.name);
    t.isNew = false;
  }
  return t.index;
}

void ShowResult(int index) {
  EmitLabel(FunctionPrefix, index);
  EmitByteOp(Opcode::SHOWVAR, Slot(index));
}

// assignment -> target "=" expression
void Assignment() {
  Target t;
  ParseTarget(t);
  Expect(Assign, 112);
  Expression();
  if (ErrorFlag) return;
  int index = Resolve(t);  // only now: x = x + 1 with x new is refused
  if (ErrorFlag) return;
  int subs = SubscriptCount(t.form);
  EmitStore(t.form, Slot(index), 0, subs);
  if (Cur() != Semicolon) ShowResult(index);
  EmitByteOp(Opcode::POP, subs + 1);
}

// multiple -> "[" target { ElemSep target } "]" "=" ( UserFn | BuiltinFn ) arguments
void MultipleAssignment() {
  Target targets[MaxParameters];
  int n = 0;
  Expect(LBracket, 113);
  do {
    if (n == MaxParameters) {
      Target extra;
      ParseTarget(extra);
      SynError(true, 70);
      return;
    }
    ParseTarget(targets[n++]);
  } while (!ErrorFlag && Accept(ElemSep));
  Expect(RBracket, 114);
  Expect(Assign, 115);
  CompileOnDemand();
  if (ErrorFlag) return;
  switch (Cur()) {
    case UserFn: {
      Advance();
      int fn = LastToken.value;
      int nargs = Arguments();
      if (ErrorFlag) return;
      if (nargs > FunctionTable[fn].nin) { SynError(true, 71); return; }
      if (n > FunctionTable[fn].nout) { SynError(true, 72); return; }
      EmitCall(fn, n, nargs);
      break;
    }
    case Unknown:
      SynError(false, 73);
      return;
    case BuiltinFn:
      BuiltinCall(static_cast<unsigned>(n), 43, 33);
      if (ErrorFlag) return;
      break;
    case Variable:
      SynError(false, 74);
      return;
    default:
      SynError(false, 75);
      return;
  }
  // Stack: the subscripts of targets 1..n in order, then outputs 1..n
  // (output 1 deepest).
  int total = n;
  for (int i = 0; i < n; ++i) total += SubscriptCount(targets[i].form);
  int below = 0;  // subscript values of the targets before this one
  for (int i = 0; i < n; ++i) {
    int index = Resolve(targets[i]);
    if (ErrorFlag) return;
    EmitStore(targets[i].form, Slot(index), n - 1 - i, total - 1 - below);
    below += SubscriptCount(targets[i].form);
  }
  if (Cur() != Semicolon)
    for (int i = 0; i < n; ++i) ShowResult(targets[i].index);
  EmitByteOp(Opcode::POP, total);
}

// exprstat -> BuiltinProc arguments | UserProc arguments | expression
void ExpressionStatement() {
  CompileOnDemand();
  if (ErrorFlag) return;
  switch (Cur()) {
    case BuiltinProc:
      BuiltinCall(0, 42, 32);
      return;
    case UserProc: {
      Advance();
      int fn = LastToken.value;
      int n = Arguments();
      if (ErrorFlag) return;
      if (n > FunctionTable[fn].nin) { SynError(true, 69); return; }
      EmitCall(fn, 0, n);
      return;
    }
    default:
      Expression();
      // The value goes to slot 0: ans, or loc_ans in a function; the label
      // names table entry 0, ans, in both.
      EmitStore(FormA, 0, 0, 0);
      if (Cur() != Semicolon) {
        EmitLabel(FunctionPrefix, 0);
        EmitByteOp(Opcode::SHOWVAR, 0);
      }
      EmitByteOp(Opcode::POP, 1);
      return;
  }
}

// ---- Control statements --------------------------------------------------------

// loopbody -> block END
// The body of a FOR or WHILE loop and the jump back to `head`. A BREAK in
// the body leaves through the exit jump at `exitJump`, patched to follow
// the loop. `eofCode` is the error for a text that ends inside the body,
// `endCode` the one for anything else where END belongs.
void LoopBody(int exitJump, int head, int eofCode, int endCode) {
  int savedExit = LoopExit;
  LoopExit = exitJump - UnitStart;
  Block();
  LoopExit = savedExit;
  if (ErrorFlag) return;
  if (Cur() == EndOfText)
    SynError(true, eofCode);
  else
    Expect(KwEnd, endCode);
  EmitJump(head);
  PatchJump(exitJump, Here());
}

// for -> FOR ( Variable | Unknown ) "=" expression block END
void ForStatement() {
  Expect(KwFor, 116);
  int index = 0;
  if (Cur() == Variable) {
    Advance();
    index = LastToken.value;
  } else if (Cur() == Unknown) {
    Advance();
    index = EnterNew(LastToken.text);  // entered before the range
  } else {
    SynError(false, 76);
    return;
  }
  Expect(Assign, 117);
  Expression();
  HeaderEnd();
  if (ErrorFlag) return;
  EmitByteOp(Opcode::FORINIT, Slot(index));
  int head = Here();
  EmitOp(Opcode::FORNEXT);
  int exitJump = EmitPos;
  EmitJump(0);
  LoopBody(exitJump, head, 77, 118);
  EmitOp(Opcode::FOREXIT);
}

// while -> WHILE expression block END
void WhileStatement() {
  Expect(KwWhile, 119);
  int head = Here();
  Expression();
  HeaderEnd();
  EmitOp(Opcode::TEST);
  int exitJump = EmitPos;
  EmitJump(0);
  if (ErrorFlag) return;
  LoopBody(exitJump, head, 78, 120);
}

// if -> IF expression block { ELSEIF expression block } [ ELSE block ] END
//
// Code: JUMP L0; E: JUMP end; L0: condition; TEST; JUMP F1; block; JUMP E;
// F1: ... Every branch leaves through the one JUMP at E.
void IfStatement() {
  Expect(KwIf, 121);
  int skipExit = EmitPos;
  EmitJump(0);
  int exitJump = EmitPos;  // E
  EmitJump(0);
  PatchJump(skipExit, Here());
  Expression();
  HeaderEnd();
  EmitOp(Opcode::TEST);
  int failJump = EmitPos;
  EmitJump(0);
  bool elseSeen = false;
  while (!ErrorFlag) {
    Block();
    if (ErrorFlag) return;
    TokenKind k = Cur();
    if (k == KwElseif) {
      Advance();
      if (elseSeen) { SynError(true, 79); return; }
      EmitJump(exitJump - UnitStart);
      PatchJump(failJump, Here());
      Expression();
      HeaderEnd();
      EmitOp(Opcode::TEST);
      failJump = EmitPos;
      EmitJump(0);
    } else if (k == KwElse && !elseSeen) {
      Advance();
      EmitJump(exitJump - UnitStart);
      PatchJump(failJump, Here());
      HeaderEnd();
      elseSeen = true;
    } else if (k == KwEnd) {
      Advance();
      EmitJump(exitJump - UnitStart);
      if (!elseSeen) PatchJump(failJump, Here());
      PatchJump(exitJump, Here());
      return;
    } else {
      SynError(false, 80);  // also a second ELSE
      return;
    }
  }
}

// statement -> assignment | multiple | exprstat | for | while | if
//            | BREAK | RETURN | FORMAT expression | DISP String
void Statement() {
  NestingGuard guard;
  if (ErrorFlag) return;
  switch (Cur()) {
    case Variable: case BuiltinFn: case BuiltinProc: case UserFn: case UserProc: case Unknown:
      if (IsAssignment())
        Assignment();
      else
        ExpressionStatement();
      return;
    case LBracket:
      if (IsAssignment())
        MultipleAssignment();
      else
        ExpressionStatement();
      return;
    case KwDisp:
      Expect(KwDisp, 125);
      Expect(String, 126);
      EmitText(LastToken.string);
      EmitOp(Opcode::SHOWTEXT);
      return;
    case KwFormat:
      Expect(KwFormat, 124);
      Expression();
      EmitOp(Opcode::SETFORMAT);
      return;
    case KwReturn:
      Expect(KwReturn, 122);
      if (InFunction)
        EmitOp(Opcode::RETURN);
      else
        SynError(true, 81);
      return;
    case KwBreak:
      Expect(KwBreak, 123);
      if (LoopExit > 0)
        EmitJump(LoopExit);
      else
        SynError(true, 82);
      return;
    case KwIf:
      IfStatement();
      return;
    case KwWhile:
      WhileStatement();
      return;
    case KwFor:
      ForStatement();
      return;
    default:
      ExpressionStatement();
      return;
  }
}

// block -> { statement [ ";" | "," ] }   (line ends between statements)
void Block() {
  SkipEndOfLines();
  while (!ErrorFlag && CanStartStatement(Cur())) {
    Statement();
    if (ErrorFlag) return;
    OptionalSeparator();
    SkipEndOfLines();
  }
}

// ---- Function files ------------------------------------------------------------

struct Header {
  char outputs[MaxParameters][9] = {};
  int nout = 0;
  char name[9] = {};
  char inputs[MaxParameters][9] = {};
  int nin = 0;
};

// Takes one parameter name consumed last into list[count]; error `tooMany`
// for a 17th and `duplicate` for a repeated name (both at that name).
void AddParameter(char (*list)[9], int& count, int tooMany, int duplicate) {
  if (count == MaxParameters) { SynError(true, tooMany); return; }
  for (int i = 0; i < count; ++i)
    if (SameName(list[i], LastToken.text)) { SynError(true, duplicate); return; }
  CopyName(list[count++], LastToken.text);
}

// header -> [ "[" name { ElemSep name } "]" "=" | name "=" ] name [ "(" name { "," name } ")" ]
void FunctionHeader(Header& h) {
  // Outputs.
  if (Accept(LBracket)) {
      while (!ErrorFlag && Cur() != RBracket) {
      TokenKind k = Cur();
      if (k == Variable) {
        control::Bomb(BombVariableOutput);  // the locals start empty
      } else if (!IsName(k)) {
        break;  // "]" expected
      }
      Advance();
      AddParameter(h.outputs, h.nout, 85, 86);
      if (Cur() != RBracket) Expect(ElemSep, 131);
    }
    Expect(RBracket, 132);
    Expect(Assign, 133);
  } else if (IsAssignment()) {
    if (!IsName(Cur())) {
      SynError(false, 134);
      return;
    }
    Advance();
    AddParameter(h.outputs, h.nout, 85, 86);
    Expect(Assign, 135);
  }
  if (ErrorFlag) return;

  // The function's name.
  switch (Cur()) {
    case UserFn: case UserProc:
      Advance();
      SynError(true, 87);
      return;
    case Variable:
      Advance();
      SynError(true, 88);
      return;
    case BuiltinFn: case BuiltinProc:
      Advance();
      SynError(true, 93);
      return;
    default:
      Expect(Unknown, 136);
      break;
  }
  if (ErrorFlag) return;
  CopyName(h.name, LastToken.text);
  for (int i = 0; i < h.nout; ++i)
    if (SameName(h.outputs[i], h.name)) { SynError(true, 89); return; }

  // Inputs.
  if (Accept(LParen)) {
    while (!ErrorFlag && IsName(Cur())) {
      Advance();
      if (h.nin < MaxParameters && SameName(LastToken.text, h.name)) { SynError(true, 91); return; }
      AddParameter(h.inputs, h.nin, 90, 92);
      if (Cur() != RParen) Expect(ArgSep, 137);
    }
    Expect(RParen, 138);
  }
}

// function -> FUNCTION header block EndOfText
void CompileFunctionBody(int fn) {
  Header h;
  SkipEndOfLines();
  Expect(KwFunction, 141);
  FunctionHeader(h);
  if (ErrorFlag) return;
  EnterUserFunction(h.name);
  if (ErrorFlag) return;
  FunctionTable[fn].nin = h.nin;
  FunctionTable[fn].nout = h.nout;
  CopyName(FunctionPrefix, FunctionTable[fn].name);

  // Local slots: loc_ans 0, the outputs 1..nout, then the inputs. An input
  // that is also an output gets a name no statement can write, and its
  // value is moved to the output at entry.
  EnterVariable("loc_ans");
  for (int i = 0; i < h.nout; ++i) EnterVariable(h.outputs[i]);
  for (int i = 0; i < h.nin; ++i) {
    int output = -1;
    for (int j = 0; j < h.nout; ++j)
      if (SameName(h.inputs[i], h.outputs[j])) output = j;
    if (output < 0) {
      EnterVariable(h.inputs[i]);
      continue;
    }
    char hidden[9];
    CopyName(hidden, h.inputs[i]);
    hidden[0] = '?';
    EnterVariable(hidden);
    EmitMove(1 + h.nout + i, 1 + output);
  }
  if (ErrorFlag) return;

  HeaderEnd();
  Block();
  if (ErrorFlag) return;
  Expect(EndOfText, 142);  // the body runs to the end of the file
  if (ErrorFlag) return;
  FunctionTable[fn].nlocals = VarCount - ScopeBase;
  EmitOp(Opcode::RETURN);
  EmitOp(Opcode::END);
  if (ErrorFlag) return;
  MoveFunctionToTop(fn);
}

}  // namespace

// ---- Public operations -----------------------------------------------------------

void CompileFunction(int& fnIndex) {
  char savedPrefix[9];
  std::memcpy(savedPrefix, FunctionPrefix, 9);
  int savedUnitStart = UnitStart, savedEmitPos = EmitPos;
  int savedScopeBase = ScopeBase, savedVarCount = VarCount;
  int savedLoopExit = LoopExit;
  bool savedInFunction = InFunction;
  int savedFnCount = FnCount;
  int savedCodeLimit = control::CodeLimit;

  fnIndex = FnCount;
  ScopeBase = VarCount;
  UnitStart = EmitPos;
  LoopExit = 0;
  InFunction = true;
  FunctionPrefix[0] = '\0';

  CompileFunctionBody(fnIndex);

  std::memcpy(FunctionPrefix, savedPrefix, 9);
  UnitStart = savedUnitStart;
  EmitPos = savedEmitPos;
  ScopeBase = savedScopeBase;
  VarCount = savedVarCount;  // the locals leave the table (their values are empty)
  LoopExit = savedLoopExit;
  InFunction = savedInFunction;
  // A failed function leaves nothing behind: neither its entry nor those
  // of the functions compiled for it, whose code then is unreachable and
  // gives its room back.
  if (ErrorFlag) {
    FnCount = savedFnCount;
    control::CodeLimit = savedCodeLimit;
  }
}

void CompileOnDemand() {
  if (ErrorFlag) return;
  TokenKind k = Cur();
  if (k != Unknown && k != BuiltinFn && k != BuiltinProc) return;  // the only names with files
  char name[9] = {};
  int file = 0;
  if (!NeedsCompile(name, file)) return;
  bool lift = Locating && !LocateLifted;
  int artificialLimit = control::CodeLimit;
  if (lift) {
    LocateLifted = true;
    control::CodeLimit = RealCodeLimit;
  }
  StartFunctionFile(file);
  int fn = 0;
  if (!ErrorFlag) CompileFunction(fn);
  EndFunctionFile(name, fn);
  if (lift) {
    RealCodeLimit = control::CodeLimit;
    control::CodeLimit = artificialLimit;
    LocateLifted = false;
  }
}

// statements -> { EndOfLine } [ statement ] { ( ";" | "," | EndOfLine ) ... } EndOfText
void ParseStatement(const control::TextRange& range) {
  if (ErrorFlag) return;
  StartScan(range);
  EmitPos = 0;
  UnitStart = 0;
  FunctionPrefix[0] = '\0';
  LoopExit = 0;
  ScopeBase = 0;
  InFunction = false;
  Nesting = 0;
  for (;;) {
    SkipEndOfLines();
    if (Cur() != EndOfText) Statement();
    if (ErrorFlag) break;
    if (Accept(Semicolon) || Accept(Comma) || Accept(EndOfLine)) continue;
    break;
  }
  Expect(EndOfText, 127);
  EmitOp(Opcode::END);
  SaveStatementRange();
}

void LocateError(int offset, int fileIndex) {
  ReportSynErrors = false;
  ErrorFlag = false;
  // The limit never lies past the table, whatever the offset.
  int limit = EmitPos + offset;
  if (limit > control::CodeTableTop) limit = control::CodeTableTop;
  if (limit < EmitPos) limit = EmitPos;
  RealCodeLimit = control::CodeLimit;
  control::CodeLimit = limit;
  Locating = true;
  LocateLifted = false;
  StartFunctionFile(fileIndex);
  int fn = 0;
  if (!ErrorFlag) CompileFunction(fn);
  EndFunctionFile(LocatePlaceholder, fn);
  Locating = false;
  ClearUserFunctions();
  ReportSynErrors = true;
}

}  // namespace language
