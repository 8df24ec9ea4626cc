// SCANNER: cuts one statement text into tokens for the parser, one token of
// lookahead at a time, and remembers the token consumed last with its value.
//
// It decides by context what blanks, commas, semicolons and line ends mean
// (inside [ ] a blank separates elements and a line end separates rows),
// reads numbers and quoted strings, recognises the fourteen keywords and
// classifies names lazily against the symbol tables and the built-in table.
// Every syntax error of the front end is raised here (SynError), so that the
// place of the offending token is recorded. Beside the token stream it owns
// the completeness test of the input stream (PreScan), the assignment
// lookahead (IsAssignment), the script test (IsScript), the stack of .m file
// levels and the compile-on-demand hooks for user functions.
//
// Nothing here does anything while control::ErrorFlag is set: scans return
// ErrorToken, Accept answers false and Expect is silent.
#pragma once
#include <cstdint>

#include "control/globals.h"
#include "control/qverrors.h"

namespace language {

// ---- Token kinds ------------------------------------------------------------
// The numbers are internal but fixed; the parser and the input stream use
// the names.
enum TokenKind : int {
  LParen = 0,     // (
  LBracket = 1,   // [
  LBrace = 2,     // {
  RParen = 3,     // )
  RBracket = 4,   // ]
  RBrace = 5,     // }
  ElemSep = 6,    // inside [ ]: "," or, implicitly, blanks
  RowSep = 7,     // inside [ ]: ";" or, implicitly, a line end or comment
  ArgSep = 8,     // "," inside ( ) or { }
  Comma = 9,      // "," at statement level
  Semicolon = 10, // ";" at statement level
  PostfixOp = 11, // ' (CNPO), .' (TRPO)
  PowerOp = 12,   // ^ (MPOW), .^ (EPOW)
  MulOp = 13,     // * (MMUL), / (MRDV), .* (EMUL), ./ (ERDV)
  AddOp = 14,     // + (ADD), - (SUB)
  Colon = 15,     // :
  RelOp = 16,     // == > >= <= < ~= <>
  NotOp = 17,     // ~ (NEG)
  LogicOp = 18,   // & (AND), | (OR)
  Assign = 19,    // = not followed by =
  KwIf = 20,
  KwFor = 21,
  KwFormat = 22,
  KwWhile = 23,
  KwElse = 24,
  KwElseif = 25,
  KwEnd = 26,
  KwFunction = 27,
  KwBreak = 28,
  KwReturn = 29,
  KwDisp = 30,
  KwInput = 31,
  Variable = 32,    // a name found in the variable table (current scope)
  BuiltinFn = 33,   // a built-in that yields a value
  BuiltinProc = 34, // a built-in that yields no value (PAUSE)
  UserFn = 35,      // a compiled user function with at least one output
  UserProc = 36,    // a compiled user function without outputs
  Unknown = 37,     // a name not (or not yet) classified
  Number = 38,
  String = 39,      // the text of the quoted argument of DISP and INPUT
  KwNargin = 40,
  KwNargout = 41,
  ErrorToken = 42,  // what every scan gives once ErrorFlag is set
  EndOfLine = 43,   // a line feed at statement level
  EndOfText = 44,   // the end of the statement text
};
constexpr int TokenKindCount = 45;

// ---- Operator codes -----------------------------------------------------------
// Every operator token carries one; they index exec::OperatorIndex. The
// scanner never produces UMNS, ELDV, MLDV or COLC..COMM: the parser uses
// UMNS and COLC..COMM directly, and no character sequence stands for the
// left divisions ("\" is an illegal character).
namespace op {
enum Code : int {
  NEG = 0, UMNS = 1, EPOW = 2, ADD = 3, SUB = 4, EMUL = 5, ELDV = 6, ERDV = 7,
  EQU = 8, GTR = 9, GEQ = 10, LEQ = 11, LES = 12, NEQ = 13, AND = 14, OR = 15,
  TRPO = 16, CNPO = 17, MPOW = 18, MMUL = 19, MLDV = 20, MRDV = 21,
  COLC = 22, ROWC = 23, RAN2 = 24, RAN3 = 25, COMM = 26,
  None = 27,  // carried by every token that is not an operator
};
}  // namespace op
constexpr int OperatorCodeCount = 28;

// ---- Scanner modes ------------------------------------------------------------
enum ScanMode : std::uint8_t {
  NormalMode = 0,   // statement level
  ParenMode = 1,    // inside ( ) and { }
  BracketMode = 2,  // inside [ ]
  QuoteMode = 3,    // the quoted argument after DISP and INPUT
};

constexpr int MaxModeDepth = 5;     // six mode bytes, depth 0..5
constexpr int MaxFileLevels = 10;   // nested .m files (scripts and function compilations)
constexpr int KeywordCount = 14;
constexpr int MaxNumberText = 31;   // longer number literals are "Number too long"
constexpr int MaxStringText = 80;   // characters kept of a quoted string
constexpr int MaxPreScanNesting = 10;  // open brackets or blocks in one statement

// The token record: the same layout as control::ErrorPlace.
using TokenRecord = control::TokenPlace;

// The lookahead token.
struct Token {
  TokenKind kind = EndOfText;
  int opCode = op::None;
  int value = 0;             // table index of a classified name
  bool unclassified = false; // a name whose classification is still due
  int length = 0;            // characters the token covers (a String: between the quotes)
  int start = 0;             // position of its first character (a String: after the quote)
  TokenRecord place;
};

// The token consumed last (by Advance) and its value.
struct LastTokenRecord {
  char text[9] = {};           // first 8 characters as typed
  TokenKind kind = EndOfText;
  int value = 0;               // table index of a name, operator code of kinds 11..18
  double number = 0.0;         // value of a Number
  char string[MaxStringText + 1] = {};  // characters of a String
};
extern LastTokenRecord LastToken;

// While false, SynError records and sets ErrorFlag but writes nothing.
// True at start; off only inside IsScript and the error search of the
// execution-error report.
extern bool ReportSynErrors;

// Fills the keyword table (Bomb 43 if it does not hold 14 entries).
void InitScanner();

// ---- Scanner state ---------------------------------------------------------
// Exposed only for the inline fast paths of CurrentToken and Accept below,
// which the parser calls several times per token; nothing else may touch it.
namespace scan_state {
struct ScannerState {
  const char* text = nullptr;
  int start = 0;  // TxMin of the range being scanned
  int end = -1;   // TxMax
  int pos = 0;    // next character to look at
  int size = 0;
  int depth = 0;
  ScanMode modes[MaxModeDepth + 1] = {NormalMode};
  bool fromConsole = true;
  int fileIndex = 0;
  Token cur;
  TokenRecord prev;
};
extern ScannerState S;
// ErrorPlace describes the pending error (meaningful while ErrorFlag is set).
extern bool PlaceRecorded;
// CurrentToken for a name still to be classified or a pending error.
TokenKind CurrentTokenSlow();
}  // namespace scan_state

// ---- The token stream ---------------------------------------------------------

// Scan range.TxMin..range.TxMax; mode stack empty; fromConsole := no file
// level pushed; reads the first token.
void StartScan(const control::TextRange& range);
// The current token's kind after classifying a name; ErrorToken while
// ErrorFlag is set.
inline TokenKind CurrentToken() {
  if (!control::ErrorFlag && !scan_state::S.cur.unclassified) {
    scan_state::PlaceRecorded = false;
    return scan_state::S.cur.kind;
  }
  return scan_state::CurrentTokenSlow();
}
// The current token itself (classified), for its operator code and place.
inline const Token& CurrentTokenRecord() {
  CurrentToken();
  return scan_state::S.cur;
}
// The record of the token consumed before the current one.
const TokenRecord& PreviousToken();
// Like Accept, but SynError(current token, code) when the kind differs.
void Expect(TokenKind kind, int code);
// Consumes the current token: classifies it, fills LastToken (converting a
// Number, with SynError 14/15), remembers its record as PreviousToken and
// scans the next one.
void Advance();
// Consumes the current token if it has this kind; false while ErrorFlag is
// set or when consuming raised an error.
inline bool Accept(TokenKind kind) {
  if (CurrentToken() != kind || control::ErrorFlag) return false;
  Advance();
  return !control::ErrorFlag;
}
// If ErrorFlag is clear: sets it, records the current token (or, with
// atPrevious, the previous one) in ErrorPlace and writes the message while
// ReportSynErrors is on. The current token becomes ErrorToken.
// Every syntax error of the front end must be raised through here.
void SynError(bool atPrevious, int code);
// CallTrace.statement := the range being scanned (current := its start).
void SaveStatementRange();

// When ErrorFlag was set by something other than SynError (a TableError
// while a variable or function is entered, a failed .m file load), copies
// the current token's record into ErrorPlace, so that the syntax report
// never reads the place of an earlier statement. Idempotent; the scanner
// calls it itself whenever it meets ErrorFlag set in CurrentToken, Accept,
// Expect and Advance, so a parse that stops on such an error has its place.
void SyncErrorPlace();
// True when ErrorPlace describes the error now pending (set by SynError or
// SyncErrorPlace since ErrorFlag was last seen clear).
bool ErrorPlaceRecorded();
// Records the span first..last of `range` (with the current file level) in
// ErrorPlace for the error pending in ErrorFlag, unless a place was already
// recorded for it.
void RecordErrorSpan(const control::TextRange& range, int first, int last);
// SynError at the end of the text range (a token of length 0 at TxMax),
// for the input stream's "Unexpected end of file".
void SynErrorAtEnd(const control::TextRange& range, int code);

// ---- File levels ----------------------------------------------------------------

// At depth 10: SynError 1 "Too much nesting of .m files". Otherwise saves
// the whole scanner state; the current token's record then carries
// fromConsole false and the file index.
void PushFile(int fileIndex);
// Restores the state pushed last (nothing at depth 0).
void PopFile();
int FileDepth();

// ---- Lookahead services (the scanner state is unchanged afterwards) --------------

// True if an Assign token follows before the statement part ends (at
// ErrorToken, EndOfLine, EndOfText, Comma or Semicolon at statement level).
bool IsAssignment();
// A .m file of this name (8 characters) exists along the search path, is
// not hidden by a variable or a user function, and its first token is not
// FUNCTION. fileIndex is its open-file index when true.
bool IsScript(const char* name, int& fileIndex);
// Is the statement complete? True: complete (also after an error, which is
// then pending in ErrorFlag). False: `missing` names the closer lacking
// (RParen, RBracket, RBrace, KwEnd) or EndOfLine for a continuation at the
// end of the text.
bool PreScan(const control::TextRange& range, TokenKind& missing);

// ---- Compile on demand ----------------------------------------------------------

// If the current token is Unknown, BuiltinFn or BuiltinProc and a .m file of
// that name is found: true, `name` (capacity 8, storage 9) the name in upper
// case, fileIndex its open-file index.
bool NeedsCompile(char* name, int& fileIndex);
// PushFile, then StartScan over the file's text.
void StartFunctionFile(int fileIndex);
// After compiling the function in the file on top: PopFile; the name-clash
// warning (16) and the built-in redefinition error (17); the current token
// becomes UserFn/UserProc with the function's index. While ErrorFlag is
// set (the compilation failed) only PopFile is done.
void EndFunctionFile(const char* fileName, int functionIndex);

}  // namespace language
