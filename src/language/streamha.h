// STREAMHA: delivers statements to the statement cycle, from the console
// (typed into the transcript) or from the .m file being run as a script.
// It collects enough text for one complete statement, asking for more lines
// while brackets or blocks are open, and classifies it as a shell escape, a
// command word, a script call, an incomplete or an ordinary statement.
//
// It owns the current script stream. The statement cycle saves it before a
// nested script and restores it afterwards (ScriptStream is plain data).
#pragma once
#include <string>

#include "control/globals.h"
#include "control/qvstring.h"
#include "language/scanner.h"

namespace language {

enum StatementKind : int {
  skShell = 0,       // "!" program arguments
  skCommand = 1,     // a command word and its argument text
  skScript = 2,      // the name of a .m script
  skIncomplete = 3,  // still lacks `missing` (after the file ended inside it)
  skOrdinary = 4,    // for the parser; the text range is returned beside the record
};

struct StatementRecord {
  StatementKind kind = skOrdinary;
  std::string program;         // skShell: the program name, whole
  std::string argument;        // skShell, skCommand: the argument text, whole
  int command = 0;             // skCommand: index 1..21 into the command table
  int fileIndex = 0;           // skScript: index into the open-file table
  TokenKind missing = EndOfText;  // skIncomplete: the token still lacking
};

// The text of the .m file being run; Tx is the last character consumed
// (the line feed that ended the previous line).
extern control::TextRange ScriptStream;

// The next statement, classified; `range` is its text. From the console the
// statement is read with StartUserInput/GetUserBuffer (asking again, with a
// hint, while it is incomplete); from the script stream one line at a time,
// echoed while EchoOn.
void NextStatement(bool fromConsole, StatementRecord& record, control::TextRange& range);

// The script stream becomes the open file's text, positioned just before
// its first character.
void OpenScriptStream(int fileIndex);

// True while the script stream has text left to read.
bool ScriptTextLeft();

// The console hint for a missing token ("END", ")", "]", "}", "expression"
// for a continuation at the end, else "").
const char* MissingHint(TokenKind missing);

// Classifies the statement text range (exposed for tests).
void ClassifyStatement(const control::TextRange& range, StatementRecord& record);

}  // namespace language
