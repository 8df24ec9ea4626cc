// COMMANDS: the command table, its lookup and the commands carried out so
// far.
#include "env/commands.h"

#include <cstring>

#include "console/dialog.h"
#include "console/textstyl.h"
#include "console/user.h"
#include "control/errors.h"
#include "control/globals.h"
#include "env/qvdos.h"
#include "language/tables.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "values/matrices.h"

namespace env {

CommandEntry CommandTable[CommandCount + 1];
bool QuitFlag = false;
bool EchoOn = false;
control::Str<129> CommandArgument;

namespace {

// Command codes.
enum Code : std::uint8_t {
  cCHDIR = 0, cCLA = 1, cCLEAR = 2, cCOLORS = 3, cDIARY = 4, cDIR = 5, cDUMP = 6, cECHO = 7,
  cEDIT = 8, cEXIT = 9, cSAVEAS = 10, cSNOW = 11, cHELP = 12, cHOW = 13, cQVPATH = 14,
  cTYPE = 15, cVERSION = 16, cWHAT = 17, cWHO = 18, cWINDINFO = 19,
};

// ORDER COMMAND: sorted by name for the search by halving.
constexpr CommandEntry CommandRows[] = {
    {"CHDIR", cCHDIR},   {"CLA", cCLA},         {"CLEAR", cCLEAR}, {"COLORS", cCOLORS},
    {"DIARY", cDIARY},   {"DIR", cDIR},         {"DUMP", cDUMP},   {"ECHO", cECHO},
    {"EDIT", cEDIT},     {"EXIT", cEXIT},       {"HELP", cHELP},   {"HOW", cHOW},
    {"QUIT", cEXIT},     {"QVPATH", cQVPATH},   {"SAVEAS", cSAVEAS}, {"SNOW", cSNOW},
    {"TYPE", cTYPE},     {"VERSION", cVERSION}, {"WHAT", cWHAT},   {"WHO", cWHO},
    {"WINDINFO", cWINDINFO},
};

int EntryCount = 0;

// The argument with every blank removed.
void WithoutBlanks(char* out, int cap, const char* in) {
  int n = 0;
  for (const char* p = in; *p && n < cap; ++p)
    if (*p != ' ') out[n++] = *p;
  out[n] = 0;
}

void NotAvailable(int index) {
  console::WriteS(CommandTable[index].name);
  console::WriteS(" is not available yet.");
  console::WriteL();
}

void WriteNumber(unsigned long n) { console::WriteN(n, 0); }

// WHO: the variables with their sizes, then the user functions, six a line.
void Who() {
  console::WriteS("Variables are: ");
  console::WriteL();
  if (language::VarCount == 0) {
    control::Bomb(18);
    return;
  }
  for (int i = 0; i < language::VarCount; ++i) {
    const language::VariableEntry& v = language::VariableTable[i];
    console::WriteS(v.name);
    console::WriteS("(");
    WriteNumber(v.value.rows);
    console::WriteS(",");
    WriteNumber(v.value.cols);
    console::WriteS(")  ");
    if ((i + 1) % 6 == 0 || i + 1 == language::VarCount) console::WriteL();
  }
  console::WriteL();
  if (language::FnCount == 0) {
    console::WriteS("No user functions in memory.");
    console::WriteL();
    return;
  }
  console::WriteS("User functions in memory are: ");
  console::WriteL();
  for (int i = 0; i < language::FnCount; ++i) {
    console::WriteS(language::FunctionTable[i].name);
    console::WriteS("   ");
    if ((i + 1) % 6 == 0 || i + 1 == language::FnCount) console::WriteL();
  }
}

// HOW: the memory report, in paragraphs of 16 bytes.
void How() {
  unsigned long total = 0;
  for (int i = 0; i < language::VarCount; ++i) total += static_cast<unsigned long>(values::Count(language::VariableTable[i].value));
  console::WriteL();
  console::WriteS("Total memory claimed = ");
  WriteNumber(total);
  console::WriteL();
  console::WriteS("Largest available block of memory = ");
  console::WriteN(static_cast<unsigned long>(platform::LargestFreeBlock() / 16), 5);
  console::WriteL();
  console::WriteS("Total available memory = ");
  console::WriteN(static_cast<unsigned long>(platform::TotalFreeMemory() / 16), 5);
  console::WriteL();
  console::WriteS("(Amounts are in paragraphs; one paragraph = 16 bytes.)");
  console::WriteL();
  console::WriteS("User function table is using ");
  WriteNumber(static_cast<unsigned long>(control::CodeTableTop - control::CodeLimit));
  console::WriteS(" bytes out of ");
  WriteNumber(static_cast<unsigned long>(control::CodeTableTop));
  console::WriteL();
}

// ResolveFileName: a name without "." is tried with ".m", then with "."
// alone (the name without extension), along the search path; a name with
// "." is tried as it is. The path found replaces the name; otherwise it
// stays as typed.
void ResolveFileName(char* name) {
  char candidate[control::PathCap + 1];
  auto tryName = [&](const char* suffix) {
    control::StrAssign(candidate, control::PathCap, name);
    control::StrAppend(candidate, control::PathCap, suffix);
    if (!FindOnPath(candidate)) return false;
    control::StrAssign(name, control::PathCap, candidate);
    return true;
  };
  if (std::strchr(name, '.') == nullptr) {
    if (tryName(".m") || tryName(".")) return;
  } else {
    tryName("");
  }
}

// EDIT and TYPE: the file to edit or list and, for TYPE, the text to look
// for first; the request is left for the main loop.
void EditOrType(bool edit) {
  const char* a = CommandArgument.c_str();
  char words[2][control::PathCap + 1] = {};
  for (int w = 0; w < 2; ++w) {
    while (*a == ' ') ++a;
    int n = 0;
    for (; *a != 0 && *a != ' '; ++a)
      if (n < control::PathCap) words[w][n++] = *a;
    words[w][n] = 0;
  }
  char name[control::PathCap + 1];
  control::StrAssign(name, control::PathCap, words[0]);
  console::RequestFind = words[1];
  if (name[0] == 0) {
    console::InputBoxOrEmpty(edit ? "File to edit: " : "File to type: ", name, control::PathCap);
    if (name[0] == 0) return;
  }
  ResolveFileName(name);
  console::FlushDiary();
  if (edit) {
    char found[control::PathCap + 1];
    control::StrAssign(found, control::PathCap, name);
    if (!FindOnPath(found)) {
      char question[control::PathCap + 32];
      control::StrAssign(question, sizeof question - 1, name);
      control::StrAppend(question, sizeof question - 1, " does not exist. Create");
      if (!console::AskYesNo(question)) return;
      platform::File f;
      if (platform::FileCreate(f, name) == 0) platform::FileClose(f);
    }
    language::ClearUserFunctions();
    console::EditRequest = true;
    console::RequestFile = name;
    console::RequestPos = 0;
  } else {
    console::ListRequest = true;
    console::RequestFile = name;
  }
}

// HELP: the help file, listed from the first occurrence of the argument.
void Help() {
  char arg[130];
  WithoutBlanks(arg, 129, CommandArgument.c_str());
  char name[control::PathCap + 1];
  control::StrAssign(name, control::PathCap, "QORVELD.HLP");
  if (!FindOnPath(name)) {
    console::StartErrorOutput();
    console::WriteS("Can't find  ");
    console::WriteS("QORVELD.HLP");
    return;
  }
  console::RequestFile = name;
  arg[control::SearchCap] = 0;
  console::RequestFind = arg;
  console::ListRequest = true;
  console::WriteL();
}

}  // namespace

void InitCommands() {
  EntryCount = 0;
  for (const CommandEntry& e : CommandRows) {
    if (EntryCount < CommandCount) CommandTable[EntryCount + 1] = e;
    ++EntryCount;
  }
  if (EntryCount != CommandCount) control::Bomb(19);
  QuitFlag = false;
  EchoOn = false;
  CommandArgument = "";
}

bool IsCommand(const char* word, int& index) {
  char key[9];
  control::StrAssignN(key, 8, word, 8);
  control::StrFoldUpper(key);
  int low = 1, high = EntryCount < CommandCount ? EntryCount : CommandCount;
  while (low <= high) {
    int middle = (low + high) / 2;
    int c = control::StrCompare(key, CommandTable[middle].name);
    if (c == 0) {
      index = middle;
      return true;
    }
    if (c < 0) high = middle - 1;
    else low = middle + 1;
  }
  return false;
}

void ExecuteCommand(int index, const char* argument) {
  if (index < 1 || index > CommandCount) return;
  console::StartNormalOutput();
  CommandArgument = argument;
  char arg[130];
  switch (CommandTable[index].code) {
    case cECHO:
      WithoutBlanks(arg, 129, CommandArgument.c_str());
      EchoOn = control::StrCompareCaseBlind(arg, "ON") == 0;
      break;
    case cEXIT:
      QuitFlag = true;
      break;
    case cCLEAR:
      WithoutBlanks(arg, 129, CommandArgument.c_str());
      if (arg[0] == 0) {
        // Every variable's value goes (ans stays, empty); the emptied
        // variables leave the table after the statement.
        if (console::AskYesNo("Clear all variables and .m functions? ")) {
          language::ClearUserFunctions();
          for (int i = 0; i < language::VarCount; ++i) values::DisposeMatrix(language::VariableTable[i].value);
        }
      } else if (control::StrCompareCaseBlind(arg, "FUNCTIONS") == 0 ||
                 control::StrCompareCaseBlind(arg, "FUNCTION") == 0) {
        language::ClearUserFunctions();
      } else {
        console::ShowMessage("Delete specific variables via the command  \"v=[]\"");
      }
      break;
    case cCLA:
      console::ClearScreen();
      break;
    case cCOLORS: {
      WithoutBlanks(arg, 129, CommandArgument.c_str());
      char letter = arg[0];
      if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
      console::SetPalette(letter);
      console::RequestRedraw();
      break;
    }
    case cSNOW:
      if (console::ToggleSnow()) console::WriteS(" Removing screen snow (causing slower response).");
      else console::WriteS(" Ignoring screen snow (causing faster response).");
      console::WriteL();
      break;
    case cQVPATH:
      WithoutBlanks(arg, 129, CommandArgument.c_str());
      if (arg[0] != '?') {
        arg[control::PathCap] = 0;
        SearchPath = arg;
      }
      console::StartNormalOutput();
      console::WriteL();
      console::WriteS("QVPATH=");
      console::WriteS(SearchPath.c_str());
      console::WriteL();
      console::WriteL();
      break;
    case cSAVEAS:
      WithoutBlanks(arg, 129, CommandArgument.c_str());
      if (arg[0] == 0) control::StrAssign(arg, 129, "DIARY.");
      arg[control::PathCap] = 0;
      console::SaveTranscript(arg);
      break;
    case cVERSION:
      control::ShowVersion();
      break;
    case cWHO:
      Who();
      break;
    case cHOW:
      How();
      break;
    case cEDIT:
      EditOrType(true);
      break;
    case cTYPE:
      EditOrType(false);
      break;
    case cHELP:
      Help();
      break;
    case cDUMP:
    case cWINDINFO:
      break;
    default:
      NotAvailable(index);
      break;
  }
}

void ExecuteShellLine(const char* program, const char* /*arguments*/) {
  console::StartNormalOutput();
  console::WriteS("The shell escape is not available yet");
  if (program[0] != 0) {
    console::WriteS(": ");
    console::WriteS(program);
  }
  console::WriteS(".");
  console::WriteL();
}

}  // namespace env
