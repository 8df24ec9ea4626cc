// STREAMHA: statement collection from the console and from script files,
// and the classification of a statement.
#include "language/streamha.h"

#include "console/keyboard.h"
#include "console/user.h"
#include "control/qverrors.h"
#include "env/commands.h"
#include "env/textbuff.h"
#include "language/tables.h"

namespace language {

control::TextRange ScriptStream;

namespace {

bool IsWordChar(int c) { return control::IsLetter(c) || control::IsDigit(c); }

// Reads the statement text through the character map, never past TxMax.
struct Reader {
  const control::TextRange& r;
  int p;
  int Ch() const {
    if (r.text == nullptr || p < r.TxMin || p > r.TxMax) return -1;
    return static_cast<unsigned char>(env::MapChar(r.text[p]));
  }
  void SkipBlanks() {
    while (Ch() == ' ') ++p;
  }
  // Up to the line feed (or the end), whole: a file name in it is never cut.
  void RestOfLine(std::string& out) {
    out.clear();
    while (Ch() != -1 && Ch() != '\n') {
      out.push_back(static_cast<char>(Ch()));
      ++p;
    }
  }
};

void Echo(int c) {
  char s[2] = {static_cast<char>(c), 0};
  console::WriteS(s);
}

// Advances the script stream over one line from Tx + 1: to the first line
// feed, or to one past TxMax (the loader's framing line feed).
void ReadScriptLine() {
  control::TextRange& s = ScriptStream;
  int p = s.Tx + 1;
  while (s.text != nullptr && p <= s.TxMax && s.text[p] != '\n') {
    if (env::EchoOn) Echo(static_cast<unsigned char>(env::MapChar(s.text[p])));
    ++p;
  }
  if (p > s.TxMax + 1) p = s.TxMax + 1;
  s.Tx = p;
  if (env::EchoOn) console::WriteL();
}

// The statement range handed out for the console: the statement just
// entered in the transcript.
void ConsoleRange(control::TextRange& range) {
  range = console::UserBuffer;
  range.Tx = range.TxMin;
}

}  // namespace

const char* MissingHint(TokenKind missing) {
  switch (missing) {
    case KwEnd: return "END";
    case RParen: return ")";
    case RBracket: return "]";
    case RBrace: return "}";
    case EndOfLine: return "expression";
    default: return "";
  }
}

void ClassifyStatement(const control::TextRange& range, StatementRecord& record) {
  record = StatementRecord{};
  Reader rd{range, range.TxMin};

  // 1. Shell escape.
  rd.SkipBlanks();
  if (rd.Ch() == '!') {
    record.kind = skShell;
    ++rd.p;
    rd.SkipBlanks();
    while (rd.Ch() != -1 && rd.Ch() != ' ' && rd.Ch() != '\n') {
      record.program.push_back(static_cast<char>(rd.Ch()));
      ++rd.p;
    }
    rd.SkipBlanks();
    rd.RestOfLine(record.argument);
    return;
  }

  // 2. Command word.
  const int wordFirst = rd.p;
  char word[9];
  int n = 0;
  while (rd.Ch() != -1 && IsWordChar(rd.Ch())) {
    if (n < 8) word[n++] = static_cast<char>(rd.Ch());
    ++rd.p;
  }
  word[n] = 0;
  const int wordEnd = rd.p;
  int index = 0;
  if (n > 0 && env::IsCommand(word, index)) {
    record.kind = skCommand;
    record.command = index;
    rd.SkipBlanks();
    rd.RestOfLine(record.argument);
    return;
  }

  // 3. Script name: a word not followed by "=".
  rd.SkipBlanks();
  if (n > 0 && rd.Ch() != '=') {
    int fileIndex = 0;
    if (IsScript(word, fileIndex)) {
      record.kind = skScript;
      record.fileIndex = fileIndex;
      return;
    }
    if (control::ErrorFlag && !ErrorPlaceRecorded()) {
      // The file could not be loaded: the error belongs to the word.
      RecordErrorSpan(range, wordFirst, wordEnd - 1);
    }
  }

  // 4. Ordinary, or still incomplete.
  TokenKind missing = EndOfText;
  if (PreScan(range, missing)) {
    record.kind = skOrdinary;
  } else {
    record.kind = skIncomplete;
    record.missing = missing;
  }
}

void NextStatement(bool fromConsole, StatementRecord& record, control::TextRange& range) {
  if (fromConsole) {
    console::StartUserInput(true);
    console::GetUserBuffer("");
    ConsoleRange(range);
    ClassifyStatement(range, record);
    while (record.kind == skIncomplete && !control::ErrorFlag) {
      const int before = range.TxMax;
      console::GetUserBuffer(MissingHint(record.missing));
      ConsoleRange(range);
      if (console::InputEnded() || range.TxMax == before) {
        // The input has ended inside the statement: it stays incomplete.
        SynErrorAtEnd(range, 13);
        return;
      }
      ClassifyStatement(range, record);
    }
    return;
  }

  if (env::EchoOn) console::StartUserInput(false);
  range = ScriptStream;
  range.TxMin = ScriptStream.Tx + 1;
  range.Tx = range.TxMin;
  ReadScriptLine();
  range.TxMax = ScriptStream.Tx;
  ClassifyStatement(range, record);
  while (record.kind == skIncomplete && !control::ErrorFlag) {
    if (ScriptStream.Tx < ScriptStream.TxMax) {
      if (env::EchoOn) console::WriteS("   ");
      ReadScriptLine();
      range.TxMax = ScriptStream.Tx;
      ClassifyStatement(range, record);
    } else {
      SynErrorAtEnd(range, 13);
      return;
    }
  }
}

void OpenScriptStream(int fileIndex) {
  if (fileIndex < 0 || fileIndex >= FileCount) return;
  ScriptStream = FileTable[fileIndex].text;
  ScriptStream.Tx = ScriptStream.TxMin - 1;
}

bool ScriptTextLeft() { return ScriptStream.text != nullptr && ScriptStream.Tx < ScriptStream.TxMax; }

}  // namespace language
