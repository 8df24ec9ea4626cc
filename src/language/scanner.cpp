// SCANNER: tokens of one statement text, the lookahead services and the
// .m file levels.
#include "language/scanner.h"

#include <cstring>

#include "control/errors.h"
#include "control/qverrors.h"
#include "control/qvstring.h"
#include "display/convert.h"
#include "env/textbuff.h"
#include "exec/builtin_table.h"
#include "language/tables.h"

namespace language {

LastTokenRecord LastToken;
bool ReportSynErrors = true;

namespace scan_state {
ScannerState S;
bool PlaceRecorded = false;
}  // namespace scan_state

namespace {

using control::ErrorFlag;

constexpr int EndChar = -1;  // what Ch gives past the end of the text

struct KeywordEntry {
  char name[9];
  TokenKind kind;
};

// ORDER KEYWORD: sorted by name for the binary search.
constexpr KeywordEntry KeywordRows[] = {
    {"BREAK", KwBreak},   {"DISP", KwDisp},       {"ELSE", KwElse},       {"ELSEIF", KwElseif},
    {"END", KwEnd},       {"FOR", KwFor},         {"FORMAT", KwFormat},   {"FUNCTION", KwFunction},
    {"IF", KwIf},         {"INPUT", KwInput},     {"NARGIN", KwNargin},   {"NARGOUT", KwNargout},
    {"RETURN", KwReturn}, {"WHILE", KwWhile},
};
KeywordEntry KeywordTable[KeywordCount];
int KeywordEntries = 0;

using scan_state::ScannerState;
using scan_state::S;
using scan_state::PlaceRecorded;

ScannerState FileLevels[MaxFileLevels];
int FileLevelDepth = 0;

// Set by the skippers for PreScan: the last continuation stepped over, or
// the last line feed stepped over after an operator, left the position past
// the end of the text.
bool ContinuationAtEnd = false;

// While the script test looks a name up, a table error belongs to the
// statement's first word (the input stream records it), not to a token.
bool SyncSuppressed = false;

// StartFunctionFile calls whose PushFile failed (nesting too deep): their
// EndFunctionFile must not pop a level that belongs to someone else.
int UnpushedFunctionFiles = 0;

// ---- Characters -------------------------------------------------------------

int Ch(int p) {
  if (S.text == nullptr || p < S.start || p > S.end) return EndChar;
  return static_cast<unsigned char>(env::MapChar(S.text[p]));
}

bool IsWordChar(int c) { return c >= 0 && (control::IsLetter(c) || control::IsDigit(c)); }
bool IsDigitCh(int c) { return c >= 0 && control::IsDigit(c); }

// ---- Error state ------------------------------------------------------------

// Called by the parser-facing operations: forgets a recorded place once the
// flag is clear again, and gives a pending error without a place one.
void Observe() {
  if (!ErrorFlag) PlaceRecorded = false;
  else SyncErrorPlace();
}

// ---- Making tokens ------------------------------------------------------------

void Make(TokenKind kind, int opCode, int length) {
  Token& t = S.cur;
  t.kind = kind;
  t.opCode = opCode;
  t.value = 0;
  t.unclassified = false;
  t.length = length;
  t.start = S.pos;
  int first = S.pos;
  if (first > S.end) first = S.end;
  if (first < S.start) first = S.start;
  int last = first + length - 1;
  if (last > S.end) last = S.end;
  if (last < first) last = first;
  std::memset(t.place.text, 0, sizeof t.place.text);
  // The first 8 characters of the token, mapped as Ch maps them; nothing
  // of a token of length 0 or outside the text.
  if (length > 0 && S.text != nullptr && first <= S.end) {
    int n = last - first + 1;
    if (n > 8) n = 8;
    const char* from = S.text + first;
    for (int i = 0; i < n; ++i) t.place.text[i] = env::MapChar(from[i]);
  }
  t.place.first = first;
  t.place.last = last;
  t.place.fromConsole = S.fromConsole;
  t.place.fileIndex = S.fileIndex;
  S.pos += length;
}

// An error token of `length` characters and the syntax error for it.
void MakeError(int length, int code) {
  Make(ErrorToken, op::None, length);
  SynError(false, code);
}

// ---- Skippers -----------------------------------------------------------------

struct Skipped {
  bool blank = false;  // a blank (or a continuation, which joins two lines like a blank)
  bool line = false;   // a line feed or a comment
};

// Skips blanks, comments and continuations, and line feeds when asked.
// afterOperator: the skipper used after operators, which also notes for
// PreScan whether a line feed it steps over was the last of the text.
Skipped Skip(bool lineFeeds, bool afterOperator) {
  Skipped k;
  for (;;) {
    int c = Ch(S.pos);
    if (c == ' ') {
      ++S.pos;
      k.blank = true;
    } else if (c == '%') {
      while (Ch(S.pos) != EndChar && Ch(S.pos) != '\n') ++S.pos;
      k.line = true;
    } else if (c == '.' && Ch(S.pos + 1) == '.') {
      while (Ch(S.pos) != EndChar && Ch(S.pos) != '\n') ++S.pos;
      if (Ch(S.pos) == '\n') ++S.pos;
      ContinuationAtEnd = S.pos > S.end;
      k.blank = true;
    } else if (c == '\n' && lineFeeds) {
      ++S.pos;
      k.line = true;
      if (afterOperator) ContinuationAtEnd = S.pos > S.end;
    } else {
      return k;
    }
  }
}

void SkipAfterOperator() { Skip(true, true); }

// ---- Modes ----------------------------------------------------------------------

ScanMode Mode() { return S.modes[S.depth]; }

// False when the stack is full (the caller raises SynError 3).
bool PushMode(ScanMode m) {
  if (S.depth >= MaxModeDepth) return false;
  S.modes[++S.depth] = m;
  return true;
}

void PopMode() {
  if (S.depth > 0) --S.depth;
}

// ---- Names and numbers ------------------------------------------------------------

// A name of up to 8 characters, NUL-padded, as one word whose byte order
// is the order of the characters, so that equal names give equal keys.
std::uint64_t NameKey(const char* padded9) {
  std::uint64_t k = 0;
  for (int i = 0; i < 8; ++i) k = (k << 8) | static_cast<unsigned char>(padded9[i]);
  return k;
}

std::uint64_t KeywordKeys[KeywordCount];

TokenKind KeywordKind(std::uint64_t key) {
  for (int i = 0; i < KeywordEntries; ++i)
    if (KeywordKeys[i] == key) return KeywordTable[i].kind;
  return Unknown;
}

void ScanName() {
  const int from = S.pos;
  int p = from;
  // Word characters are never mapped (only control and non-ASCII bytes are).
  while (p <= S.end && IsWordChar(static_cast<unsigned char>(S.text[p]))) ++p;
  Make(Unknown, op::None, p - from);
  char upper[9];
  for (int i = 0; i < 9; ++i) upper[i] = control::FoldUpper(S.cur.place.text[i]);
  TokenKind k = KeywordKind(NameKey(upper));
  if (k != Unknown) {
    S.cur.kind = k;
    if (k == KwDisp || k == KwInput) {
      if (!PushMode(QuoteMode)) {
        S.pos = S.cur.start;
        MakeError(S.cur.length, 3);
      }
    }
  } else {
    S.cur.unclassified = true;
  }
}

// A number: digits, optionally "." and digits, optionally E or e with an
// optional sign and digits; or "." and digits. A point followed by an
// operator character stays an operator (1./x, 1.^2, 1.' and a continuation).
void ScanNumber() {
  int p = S.pos;
  while (IsDigitCh(Ch(p))) ++p;
  if (Ch(p) == '.') {
    int n = Ch(p + 1);
    if (!(n == '*' || n == '/' || n == '^' || n == '\'' || n == '.')) {
      ++p;
      while (IsDigitCh(Ch(p))) ++p;
    }
  }
  if (Ch(p) == 'E' || Ch(p) == 'e') {
    int q = p + 1;
    if (Ch(q) == '+' || Ch(q) == '-') ++q;
    if (IsDigitCh(Ch(q))) {
      p = q;
      while (IsDigitCh(Ch(p))) ++p;
    }
  }
  if (control::IsLetter(Ch(p) < 0 ? 0 : Ch(p))) {
    MakeError(p - S.pos + 1, 8);
    return;
  }
  Make(Number, op::None, p - S.pos);
}

// ---- The quoted string of DISP and INPUT ----------------------------------------

void ScanQuoted() {
  Skip(true, false);
  if (Ch(S.pos) != '(') {
    MakeError(Ch(S.pos) == EndChar ? 0 : 1, 4);
    return;
  }
  ++S.pos;
  Skip(true, false);
  if (Ch(S.pos) != '\'') {
    MakeError(Ch(S.pos) == EndChar ? 0 : 1, 5);
    return;
  }
  ++S.pos;
  int p = S.pos;
  while (Ch(p) != '\'') {
    if (Ch(p) == '\n' || Ch(p) == EndChar) {
      MakeError(p - S.pos, 6);
      return;
    }
    ++p;
  }
  Token str;
  Make(String, op::None, p - S.pos);
  str = S.cur;
  S.pos = p + 1;  // over the closing quote
  Skip(true, false);
  if (Ch(S.pos) != ')') {
    MakeError(Ch(S.pos) == EndChar ? 0 : 1, 7);
    return;
  }
  PopMode();
  ++S.pos;
  S.cur = str;
}

// ---- Operators ------------------------------------------------------------------

void ScanOperator() {
  int c = Ch(S.pos);
  int n = Ch(S.pos + 1);
  switch (c) {
    case '(':
    case '{':
      if (S.depth >= MaxModeDepth) { MakeError(1, 3); return; }
      Make(c == '(' ? LParen : LBrace, op::None, 1);
      PushMode(ParenMode);
      return;
    case '[':
      if (S.depth >= MaxModeDepth) { MakeError(1, 3); return; }
      Make(LBracket, op::None, 1);
      PushMode(BracketMode);
      // What follows "[" directly starts the first element: blanks, line
      // ends and comments here separate nothing.
      Skip(true, false);
      return;
    case ')': Make(RParen, op::None, 1); PopMode(); return;
    case ']': Make(RBracket, op::None, 1); PopMode(); return;
    case '}': Make(RBrace, op::None, 1); PopMode(); return;
    case '\'': Make(PostfixOp, op::CNPO, 1); return;
    case '.':
      if (IsDigitCh(n)) { ScanNumber(); return; }
      if (n == '\'') { Make(PostfixOp, op::TRPO, 2); return; }
      if (n == '*') Make(MulOp, op::EMUL, 2);
      else if (n == '/') Make(MulOp, op::ERDV, 2);
      else if (n == '^') Make(PowerOp, op::EPOW, 2);
      else { MakeError(n == EndChar || n == '\n' ? 1 : 2, 9); return; }
      break;
    case '^': Make(PowerOp, op::MPOW, 1); break;
    case '*': Make(MulOp, op::MMUL, 1); break;
    case '/': Make(MulOp, op::MRDV, 1); break;
    case '+': Make(AddOp, op::ADD, 1); break;
    case '-': Make(AddOp, op::SUB, 1); break;
    case ':': Make(Colon, op::None, 1); break;
    case '=':
      if (n == '=') Make(RelOp, op::EQU, 2);
      else Make(Assign, op::None, 1);
      break;
    case '<':
      if (n == '=') Make(RelOp, op::LEQ, 2);
      else if (n == '>') Make(RelOp, op::NEQ, 2);
      else Make(RelOp, op::LES, 1);
      break;
    case '>':
      if (n == '=') Make(RelOp, op::GEQ, 2);
      else Make(RelOp, op::GTR, 1);
      break;
    case '~':
      if (n == '=') Make(RelOp, op::NEQ, 2);
      else Make(NotOp, op::NEG, 1);
      break;
    case '&': Make(LogicOp, op::AND, 1); break;
    case '|': Make(LogicOp, op::OR, 1); break;
    default: MakeError(1, 10); return;
  }
  SkipAfterOperator();
}

// ---- Scan ---------------------------------------------------------------------

// Makes the next token (raw: names are not classified).
void Scan() {
  if (ErrorFlag) {
    Make(ErrorToken, op::None, 0);
    return;
  }
  if (S.pos > S.end || S.text == nullptr) {
    Make(EndOfText, op::None, 0);
    return;
  }
  switch (Mode()) {
    case NormalMode: {
      Skip(false, false);
      int c = Ch(S.pos);
      if (c == EndChar) { Make(EndOfText, op::None, 0); return; }
      if (c == ',') { Make(Comma, op::None, 1); return; }
      if (c == ';') { Make(Semicolon, op::None, 1); return; }
      if (c == '\n') { Make(EndOfLine, op::None, 1); return; }
      break;
    }
    case ParenMode: {
      Skip(true, false);
      int c = Ch(S.pos);
      if (c == EndChar) { Make(EndOfText, op::None, 0); return; }
      if (c == ',') { Make(ArgSep, op::None, 1); return; }
      if (c == ';') { MakeError(1, 2); return; }
      break;
    }
    case BracketMode: {
      Skipped k = Skip(true, false);
      int c = Ch(S.pos);
      if (c == EndChar) { Make(EndOfText, op::None, 0); return; }
      if (c == ',' || c == ';') {
        Make(c == ',' ? ElemSep : RowSep, op::None, 1);
        Skip(true, false);
        return;
      }
      if (c == ']' || c == ')') break;
      if (k.line) { Make(RowSep, op::None, 0); return; }
      if (k.blank) { Make(ElemSep, op::None, 0); return; }
      break;
    }
    case QuoteMode:
      ScanQuoted();
      return;
  }
  int c = Ch(S.pos);
  if (control::IsLetter(c)) ScanName();
  else if (IsDigitCh(c)) ScanNumber();
  else ScanOperator();
}

void Classify() {
  Token& t = S.cur;
  if (!t.unclassified) return;
  t.unclassified = false;
  int index = 0;
  bool flag = false;
  if (FindVariable(t.place.text, index)) {
    t.kind = Variable;
    t.value = index;
    return;
  }
  if (FindUserFunction(t.place.text, index, flag)) {
    t.kind = flag ? UserProc : UserFn;
    t.value = index;
    return;
  }
  std::uint16_t b = 0;
  if (exec::LookupBuiltin(t.place.text, b, flag)) {
    t.kind = flag ? BuiltinProc : BuiltinFn;
    t.value = b;
    return;
  }
  t.kind = Unknown;
}

// StartScan without touching the error bookkeeping (used by the lookahead
// services as well).
void StartRaw(const control::TextRange& range) {
  S.text = range.text;
  S.start = range.TxMin;
  S.end = range.TxMax;
  S.size = range.size;
  if (S.text == nullptr) S.end = S.start - 1;
  if (S.size > 0 && S.end > S.size - 1) S.end = S.size - 1;
  if (S.start < 0) S.start = 0;
  S.pos = S.start;
  S.depth = 0;
  S.modes[0] = NormalMode;
  S.fromConsole = FileLevelDepth == 0;
  S.prev = TokenRecord{};
  S.prev.fromConsole = S.fromConsole;
  S.prev.fileIndex = S.fileIndex;
  Scan();
}

// Every failure of the number reader is a bad number here.
bool ConvertNumber(const char* s, int length, double& x) {
  display::StringToReal(s, length, x);
  return display::ConvStatus == 0;
}

}  // namespace

// ---- Public operations --------------------------------------------------------

void InitScanner() {
  KeywordEntries = 0;
  for (const KeywordEntry& k : KeywordRows) {
    if (KeywordEntries < KeywordCount) KeywordTable[KeywordEntries] = k;
    ++KeywordEntries;
  }
  if (KeywordEntries != KeywordCount) {
    control::Bomb(43);
    if (KeywordEntries > KeywordCount) KeywordEntries = KeywordCount;
  }
  for (int i = 0; i < KeywordEntries; ++i) KeywordKeys[i] = NameKey(KeywordTable[i].name);
  ReportSynErrors = true;
  FileLevelDepth = 0;
  UnpushedFunctionFiles = 0;
  S = ScannerState{};
}

void StartScan(const control::TextRange& range) {
  Observe();
  StartRaw(range);
}

TokenKind scan_state::CurrentTokenSlow() {
  Observe();
  if (ErrorFlag) return ErrorToken;
  Classify();
  return S.cur.kind;
}

const TokenRecord& PreviousToken() { return S.prev; }

void Advance() {
  Observe();
  if (ErrorFlag) {
    S.cur.kind = ErrorToken;
    return;
  }
  Classify();
  Token& t = S.cur;
  std::memcpy(LastToken.text, t.place.text, sizeof LastToken.text);
  LastToken.kind = t.kind;
  LastToken.value = 0;
  switch (t.kind) {
    case String: {
      int n = t.length < MaxStringText ? t.length : MaxStringText;
      for (int i = 0; i < n; ++i) LastToken.string[i] = static_cast<char>(Ch(t.start + i));
      LastToken.string[n] = 0;
      break;
    }
    case Number: {
      if (t.length > MaxNumberText) {
        SynError(false, 14);
        return;
      }
      // A Number lies wholly inside the text, and its characters (digits,
      // ".", "E", signs) are never mapped.
      char digits[MaxNumberText + 1];
      std::memcpy(digits, S.text + t.start, static_cast<std::size_t>(t.length));
      digits[t.length] = 0;
      double x = 0.0;
      if (!ConvertNumber(digits, t.length, x)) {
        SynError(false, 15);
        return;
      }
      LastToken.number = x;
      break;
    }
    case Variable:
    case BuiltinFn:
    case BuiltinProc:
    case UserFn:
    case UserProc:
      LastToken.value = t.value;
      break;
    default:
      if (t.kind >= PostfixOp && t.kind <= LogicOp) LastToken.value = t.opCode;
      break;
  }
  S.prev = t.place;
  Scan();
}

void Expect(TokenKind kind, int code) {
  TokenKind k = CurrentToken();
  if (ErrorFlag) return;
  if (k == kind) Advance();
  else SynError(false, code);
}

void SynError(bool atPrevious, int code) {
  if (!ErrorFlag) {
    control::SynErrorAt(atPrevious ? S.prev : S.cur.place, code, ReportSynErrors);
    PlaceRecorded = true;
  }
  S.cur.kind = ErrorToken;
  S.cur.unclassified = false;
}

namespace {
control::TokenPlace SpanPlace(const control::TextRange& range, int first, int last) {
  control::TokenPlace place;
  if (last < first) last = first;
  int n = 0;
  for (int p = first; p <= last && n < 8; ++p) {
    if (range.text == nullptr || p < range.TxMin || p > range.TxMax) break;
    place.text[n++] = env::MapChar(range.text[p]);
  }
  place.first = first;
  place.last = last;
  place.fromConsole = FileLevelDepth == 0;
  place.fileIndex = FileLevelDepth == 0 ? 0 : S.fileIndex;
  return place;
}
}  // namespace

void SynErrorAtEnd(const control::TextRange& range, int code) {
  Observe();
  if (ErrorFlag) return;
  int at = range.TxMax < range.TxMin ? range.TxMin : range.TxMax;
  control::TokenPlace place = SpanPlace(range, at, at);
  place.text[0] = 0;
  control::SynErrorAt(place, code, ReportSynErrors);
  PlaceRecorded = true;
}

void RecordErrorSpan(const control::TextRange& range, int first, int last) {
  if (!ErrorFlag || PlaceRecorded) return;
  control::ErrorPlace = SpanPlace(range, first, last);
  PlaceRecorded = true;
}

void SaveStatementRange() {
  control::TextRange& r = control::CallTrace.statement;
  r.text = const_cast<char*>(S.text);
  r.TxMin = S.start;
  r.TxMax = S.end;
  r.Tx = S.start;
  r.size = S.size;
}

void SyncErrorPlace() {
  if (!ErrorFlag || PlaceRecorded || SyncSuppressed) return;
  control::ErrorPlace = S.cur.place;
  PlaceRecorded = true;
}

bool ErrorPlaceRecorded() { return ErrorFlag && PlaceRecorded; }

void PushFile(int fileIndex) {
  if (FileLevelDepth >= MaxFileLevels) {
    SynError(false, 1);
    return;
  }
  FileLevels[FileLevelDepth++] = S;
  S.fromConsole = false;
  S.fileIndex = fileIndex;
  S.cur.place.fromConsole = false;
  S.cur.place.fileIndex = fileIndex;
}

void PopFile() {
  if (FileLevelDepth == 0) return;
  S = FileLevels[--FileLevelDepth];
}

int FileDepth() { return FileLevelDepth; }

bool IsAssignment() {
  Observe();
  if (ErrorFlag) return false;
  ScannerState saved = S;
  bool found = false;
  for (;;) {
    TokenKind k = S.cur.kind;
    if (k == Assign) { found = true; break; }
    if (k == ErrorToken || k == EndOfLine || k == EndOfText || k == Comma || k == Semicolon) break;
    Scan();
  }
  S = saved;
  return found;
}

bool IsScript(const char* name, int& fileIndex) {
  Observe();
  if (ErrorFlag) return false;
  SyncSuppressed = true;
  const bool found = FindMFile(name, fileIndex);
  SyncSuppressed = false;
  if (!found) return false;
  // A peek at the file's first token: an error in the file is not an error
  // of this statement (it is reported when the line is run).
  ScannerState saved = S;
  control::TokenPlace savedPlace = control::ErrorPlace;
  const bool savedReport = ReportSynErrors;
  ReportSynErrors = false;
  StartRaw(FileTable[fileIndex].text);
  while (S.cur.kind == EndOfLine) Scan();
  bool isFunction = S.cur.kind == KwFunction;
  ReportSynErrors = savedReport;
  if (ErrorFlag) {
    ErrorFlag = false;
    control::ErrorPlace = savedPlace;
    PlaceRecorded = false;
  }
  S = saved;
  return !isFunction;
}

bool PreScan(const control::TextRange& range, TokenKind& missing) {
  missing = EndOfText;
  Observe();
  if (ErrorFlag) return true;
  ScannerState saved = S;
  StartRaw(range);
  ContinuationAtEnd = false;
  TokenKind stack[MaxPreScanNesting];
  int n = 0;
  bool complete = true;
  for (;;) {
    if (ErrorFlag) break;
    TokenKind k = S.cur.kind;
    TokenKind closer = EndOfText;
    switch (k) {
      case LParen: closer = RParen; break;
      case LBracket: closer = RBracket; break;
      case LBrace: closer = RBrace; break;
      case KwIf:
      case KwFor:
      case KwWhile: closer = KwEnd; break;
      default: break;
    }
    if (closer != EndOfText) {
      if (n >= MaxPreScanNesting) {
        SynError(false, 11);
        break;
      }
      stack[n++] = closer;
    } else if (k == RParen || k == RBracket || k == RBrace || k == KwEnd) {
      if (n == 0 || stack[n - 1] != k) break;
      --n;
    } else if (k == ErrorToken) {
      break;
    } else if (k == EndOfText) {
      if (ContinuationAtEnd) {
        complete = false;
        missing = EndOfLine;
      } else if (n > 0) {
        complete = false;
        missing = stack[n - 1];
      }
      break;
    }
    Scan();
  }
  S = saved;
  return complete;
}

bool NeedsCompile(char* name, int& fileIndex) {
  TokenKind k = CurrentToken();
  if (ErrorFlag) return false;
  if (k != Unknown && k != BuiltinFn && k != BuiltinProc) return false;
  control::StrAssign(name, 8, S.cur.place.text);
  control::StrFoldUpper(name);
  return FindMFile(name, fileIndex);
}

void StartFunctionFile(int fileIndex) {
  const int depth = FileLevelDepth;
  PushFile(fileIndex);
  if (FileLevelDepth == depth) ++UnpushedFunctionFiles;
  if (ErrorFlag) return;
  if (fileIndex < 0 || fileIndex >= FileCount) return;
  StartScan(FileTable[fileIndex].text);
}

void EndFunctionFile(const char* fileName, int functionIndex) {
  if (UnpushedFunctionFiles > 0) --UnpushedFunctionFiles;
  else PopFile();
  if (ErrorFlag) {
    S.cur.kind = ErrorToken;
    return;
  }
  if (functionIndex < 0 || functionIndex >= FnCount) return;
  UserFunctionEntry& f = FunctionTable[functionIndex];
  char upper[9];
  control::StrAssign(upper, 8, fileName);
  control::StrFoldUpper(upper);
  if (control::StrCompare(f.name, upper) != 0) {
    std::memset(f.name, 0, sizeof f.name);
    control::StrAssign(f.name, 8, upper);
    if (ReportSynErrors) control::WriteSynErrorMessage(16);
  }
  std::uint16_t b = 0;
  bool noValue = false;
  if (exec::LookupBuiltin(upper, b, noValue)) {
    SynError(false, 17);
    return;
  }
  S.cur.kind = f.nout == 0 ? UserProc : UserFn;
  S.cur.value = functionIndex;
  S.cur.unclassified = false;
}

}  // namespace language
