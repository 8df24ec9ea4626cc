// ERRORS: load and DOS error families, Bomb, the version text, and the
// follow-up reports after a failed parse or execution.
#include "control/errors.h"

#include <cstdio>
#include <cstdlib>

#include "console/dialog.h"
#include "console/keyboard.h"
#include "console/rw.h"
#include "console/textstyl.h"
#include "console/topandbo.h"
#include "console/user.h"
#include "language/parser.h"
#include "language/scanner.h"
#include "language/tables.h"
#include "platform/screen.h"
#include "control/globals.h"
#include "control/qverrors.h"
#include "control/qvstring.h"

namespace control {

namespace {

int bombCount = 0;

struct CodeText {
  int code;
  const char* text;
};

constexpr CodeText DosTexts[] = {
    {0, "Operation Successful"},
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid handle"},
    {7, "Control blocks destroyed"},
    {8, "Insufficient memory"},
    {9, "Invalid block address"},
    {10, "Invalid environment"},
    {11, "Invalid format"},
    {12, "Invalid access code"},
    {13, "Invalid data"},
    {14, "Error 14?"},
    {15, "Invalid drive"},
    {16, "Can't remove current directory "},
    {17, "Not same devices"},
    {18, "No more files"},
    {111, "DOS Version > 3.0 Required"},
    {112, "Disk is full"},
    {113, " Disk write protected or improperly inserted "},
    {114, "             Drive not ready                 "},
    {115, "          Printer out of paper               "},
    {116, "              Disk error                     "},
};

struct BombRange {
  int from, to;
  const char* module;
};

constexpr BombRange BombModules[] = {
    {1, 3, "MathLibR"},   {4, 7, "Interpreter"}, {8, 11, "Globals"}, {13, 17, "CodeGen"},
    {18, 19, "Commands"}, {20, 27, "Matops"},    {28, 28, "mfiles"}, {29, 30, "parser"},
    {31, 43, "scanner"},  {44, 44, "Tables"},    {45, 55, "User"},   {56, 59, "Matrices"},
    {60, 60, "QORVELD"},
};

}  // namespace

namespace {
int failureCount = 0;
}  // namespace

int FailureCount() { return failureCount; }
void NoteFailure() { ++failureCount; }

void LoadError(int code, const char* name) {
  NoteFailure();
  console::StartErrorHeader("<", code + 20, ">");
  switch (code) {
    case 1: case 2:
      // Shown in a message box by the lister and editor; the transcript keeps
      // the header line.
      console::WriteS(code == 1 ? "File too long" : "Not enough Memory");
      break;
    case 3: case 9:
      console::WriteS(name);
      console::WriteS(" not found");
      break;
    case 4: case 5: case 10: case 11: console::WriteS("Trouble opening file"); break;
    case 6: case 12: console::WriteS("No memory left"); break;
    case 7: case 8: console::WriteS("File to long"); break;
    default: console::WriteS("Unknown LoadError (This should not happen.)"); break;
  }
  console::WriteL();
}

void DOSErrorText(int code, char* out) {
  for (const CodeText& t : DosTexts)
    if (t.code == code) { StrAssign(out, ArgCap, t.text); return; }
  StrAssign(out, ArgCap, "Unknown DOSError (This should not happen.)");
}

void ReportDOSError(int code) {
  NoteFailure();
  char text[ArgCap + 1];
  DOSErrorText(code, text);
  console::StartErrorHeader("<", code, ">");
  console::WriteS(text);
}

const char* BombModuleName(int position) {
  for (const BombRange& r : BombModules)
    if (position >= r.from && position <= r.to) return r.module;
  return "Unrecognized Bomb number";
}

void Bomb(int position) {
  ++bombCount;
  // Written straight to the screen, outside the transcript; where nobody
  // sees the screen (line mode, tests) the plain console gets it too.
  bool haveScreen = platform::Backend() != nullptr;
  bool mirror = !haveScreen || !console::ScreenShown();
  auto text = [&](const char* t) {
    if (haveScreen) platform::WriteString(t);
    if (mirror) console::ConsoleWriteString(t);
  };
  auto newLine = [&] {
    if (haveScreen) platform::WriteLn();
    if (mirror) console::ConsoleWriteLn();
  };
  auto style = [&](int n) {
    if (haveScreen) console::SetStyle(n);
  };
  style(2);
  newLine();
  text("BUG IN PROGRAM (not your fault).");
  newLine();
  text("Please report the following message: ");
  style(5);
  newLine();
  newLine();
  char line[80];
  std::snprintf(line, sizeof line, "       %s: position of Bomb = %4d", BombModuleName(position), position);
  text(line);
  newLine();
  style(2);
  newLine();
  text("It will help if you can remember the last input.");
  text("Press any key (Esc to HALT): ");
  if (!haveScreen) {
    newLine();
    return;  // before the console is open there is no key to ask for
  }
  if (console::GetKey() == console::KeyEsc) {
    newLine();
    console::CloseConsole();
    std::exit(1);
  }
  newLine();
  ShowVersion();
  style(1);
  console::WriteL();
}

int BombCount() { return bombCount; }

void ShowVersion() {
  console::WriteS("QORVELD matrix calculator, version " QV_VERSION ", built " QV_BUILD_DATE);
  console::WriteL();
  console::WriteS("Complex matrices, user functions and scripts; F1 for help, F10 for the menu.");
  console::WriteL();
  console::WriteL();
}

void WriteErrorPlace(int fileIndex, int position) {
  const language::OpenFileEntry& file = language::FileTable[fileIndex];
  const TextRange& t = file.text;
  long line = 1, column = 1;
  if (position >= t.TxMin) {
    int lineStart = t.TxMin;
    for (int p = t.TxMin; p < position && p <= t.TxMax; ++p)
      if (t.text[p] == '\n') { ++line; lineStart = p + 1; }
    column = 1 + (position - lineStart);
  }
  console::WriteS(file.path);
  console::WriteS(" at line ");
  console::WriteN(static_cast<unsigned long>(line), 0);
  console::WriteS(" column ");
  console::WriteN(static_cast<unsigned long>(column), 0);
  console::WriteS(".");
  console::WriteL();
}

namespace {
// Ends the transcript's last line when something stands on it (a table
// error leaves its line open), so that a report starts on a line of its own.
void EndOpenLine() {
  const console::EditorState& e = console::Editor();
  if (e.btx - 2 > e.atx && e.text[e.btx - 2] != '\n') console::WriteL();
}
}  // namespace

void ReportSyntaxError() {
  // A parse can fail without a syntax error (a table overflow while a name
  // is entered); the place is then the token at which the parse stopped,
  // never one left over from an earlier statement.
  language::SyncErrorPlace();
  const TokenPlace& place = ErrorPlace;
  if (place.fromConsole) {
    console::MarkErrorSpan(place.first, place.last);
    console::UserBuffer.Tx = place.last;
    return;
  }
  EndOpenLine();
  console::WriteS("Syntax error in ");
  WriteErrorPlace(place.fileIndex, place.last);
  Str<5 + PathCap> question = "Edit ";
  question += language::FileTable[place.fileIndex].path;
  if (console::AskYesNo(question.c_str())) {
    console::RequestFile = language::FileTable[place.fileIndex].path;
    console::RequestPos = place.last;
    console::EditRequest = true;
  }
}

void ReportExecutionError() {
  console::WriteL();
  const CallTraceRecord trace = CallTrace;  // the search recompiles and may overwrite it
  if (trace.depth == 0) return;
  if (!console::AskYesNo("Find execution error (clears user functions)")) return;
  console::WriteS("Execution error occurred  in: ");
  for (int level = trace.depth; level >= 1; --level) {
    language::ClearUserFunctions();
    ErrorFlag = false;
    int fileIndex = 0;
    if (!language::FindMFile(trace.names[level], fileIndex)) {
      ErrorFlag = false;
      console::WriteS(trace.names[level]);
      console::WriteS(" (file not found)");
      console::WriteL();
    } else {
      language::LocateError(trace.offsets[level], fileIndex);
      if (ErrorFlag) {
        WriteErrorPlace(fileIndex, ErrorPlace.first);
      } else {
        console::WriteS(trace.names[level]);
        console::WriteS(" (error not found)");
        console::WriteL();
      }
    }
    if (level > 1) console::WriteS("Called from .m function file: ");
  }
  ErrorFlag = true;
}

}  // namespace control
