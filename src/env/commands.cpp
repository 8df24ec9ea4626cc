// COMMANDS: the command table, its lookup and the actions of the commands.
#include "env/commands.h"

#include <cstring>
#include <string>

#include "console/dialog.h"
#include "console/textstyl.h"
#include "console/user.h"
#include "control/errors.h"
#include "control/globals.h"
#include "env/diaryhan.h"
#include "env/qvdos.h"
#include "platform/files.h"
#include "platform/wholefile.h"
#include "language/tables.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "values/matrices.h"

namespace env {

CommandEntry CommandTable[CommandCount + 1];
bool QuitFlag = false;
bool EchoOn = false;
std::string CommandArgument;

namespace {

// Command codes.
enum Code : std::uint8_t {
  // A code is not a table position: HELP stands at index 11 but has code 12. IsCommand hands out
  // positions, and ExecuteCommand translates them through the table.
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

// Number of rows seen by InitCommands, including rows that found no room in the table. While it is
// 0, IsCommand matches nothing.
int EntryCount = 0;


void WriteNumber(unsigned long n) { console::WriteN(n, 0); }

// DIR and WHAT: the listing of `argument` (blanks removed), five names of
// 16 characters a line, directories in style 5, then the count.
void DirectoryListing(const std::string& argument) {
  constexpr int Room = 501;
  static DirEntry entries[Room];
  std::string pattern = WithoutBlanks(argument);
  console::StartNormalOutput();
  int count = 0;
  ListDirectory(pattern, entries, Room, count);
  if (DosResult != 0) {
    console::WriteS("Trouble listing directory of ");
    console::WriteS(pattern.c_str());
    console::WriteL();
    control::ReportDOSError(DosResult);
    console::WriteL();
    return;
  }
  if (count > Room) {
    console::ShowMessage("To many files to show them all");
    count = Room;
  }
  console::WriteS("Directory of ");
  console::WriteS(pattern.c_str());
  console::WriteL();
  for (int i = 0; i < count; ++i) {
    char cell[DirEntryCap + 2];
    control::StrAssign(cell, DirEntryCap, entries[i]);
    int n = static_cast<int>(std::strlen(cell));
    // A name too long for its column keeps one blank after it.
    const int width = n < 16 ? 16 : n + 1;
    while (n < width) cell[n++] = ' ';
    cell[n] = 0;
    const std::size_t len = std::strlen(entries[i]);
    console::PushStyle();
    if (len > 0 && entries[i][len - 1] == '/') console::SetStyle(5);
    console::WriteS(cell);
    console::PopStyle();
    if ((i + 1) % 5 == 0) console::WriteL();
  }
  console::WriteS("(");
  WriteNumber(static_cast<unsigned long>(count));
  console::WriteS(" files.)");
  console::WriteL();
}

// WHAT: the .m files of the current directory, then of each directory of
// the search path.
void What() {
  std::string dir;
  int pos = 0;
  do {
    CommandArgument = dir + "*.m";
    DirectoryListing(CommandArgument);
    NextPathElement(dir, pos);
  } while (!dir.empty());
}

void ChangeDirectory(const std::string& argument) {
  const std::string dir = WithoutBlanks(argument);
  ChangeDir(dir.empty() ? StartDirectory.c_str() : dir.c_str());
  if (DosResult == 0) {
    std::string now;
    GetCurrentDir(now);
    console::WriteS("Current Directory = ");
    console::WriteS(now.c_str());
    console::WriteL();
    return;
  }
  console::WriteS("Failed to change directory to ");
  console::WriteS(dir.c_str());
  console::WriteL();
  control::ReportDOSError(DosResult);
  console::WriteL();
  console::WriteL();
}

void Diary(const std::string& argument) {
  const std::string arg = WithoutBlanks(argument);
  if (arg == "?") {
    ShowDiaryStatus();
  } else if (control::StrCompareCaseBlind(arg.c_str(), "OFF") == 0) {
    CloseDiary(false);
  } else {
    OpenDiary(arg.c_str());
  }
}

// Finds a file for EDIT and TYPE: a name without "." as a .m file, then as
// the name without extension; a name with "." as it stands. A name found
// nowhere stays as typed.
void ResolveFileName(std::string& name) {
  std::string candidate;
  if (name.find('.') == std::string::npos) {
    for (const char* ext : {".m", "."}) {
      candidate = name + ext;
      if (FindOnPath(candidate)) {
        name = candidate;
        return;
      }
    }
    return;
  }
  candidate = name;
  if (FindOnPath(candidate)) name = candidate;
}

// EDIT and TYPE: the first word names the file, the second is the text to
// find first; an empty argument asks for the name.
void EditOrType(bool edit, const std::string& argument) {
  // The name is taken whole; the text to find is cut at 16 characters.
  std::string name, find;
  std::size_t p = argument.find_first_not_of(' ');
  if (p != std::string::npos) {
    std::size_t end = argument.find(' ', p);
    name = argument.substr(p, end == std::string::npos ? std::string::npos : end - p);
    p = end == std::string::npos ? end : argument.find_first_not_of(' ', end);
    if (p != std::string::npos) find = argument.substr(p, argument.find(' ', p) - p).substr(0, control::SearchCap);
  }
  if (name.empty()) {
    char answer[control::PathCap + 1] = "";
    console::InputBoxOrEmpty(edit ? "File to edit: " : "File to type: ", answer, control::ShownNameCap,
                             control::PathCap);
    if (answer[0] == 0) return;
    name = answer;
  }
  ResolveFileName(name);
  console::FlushDiary();
  if (edit) {
    std::string probe = name;
    // A name too long for the host can be neither found nor made: the
    // editor reports the file it cannot load.
    if (!FindOnPath(probe) && !control::PathTooLong(name.c_str())) {
      std::string question = name + " does not exist. Create";
      if (!console::AskYesNo(question.c_str())) return;
      // A file that cannot be made shows when the editor cannot load it.
      platform::NormalizePath(name);
      platform::WriteWholeFile(name.c_str(), "", 0);
    }
    language::ClearUserFunctions();
    console::EditRequest = true;
    console::RequestFile = name.c_str();
    console::RequestFind = find.c_str();
    console::RequestPos = 0;
  } else {
    console::ListRequest = true;
    console::RequestFile = name.c_str();
    console::RequestFind = find.c_str();
  }
}

void Help(const std::string& argument) {
  const std::string arg = WithoutBlanks(argument);
  char name[control::PathCap + 1] = "QORVELD.HLP";
  if (!FindOnPath(name)) {
    console::StartErrorOutput();
    console::WriteS("Can't find  ");
    console::WriteS("QORVELD.HLP");
    control::NoteFailure();
    return;
  }
  console::RequestFile = name;
  console::ListRequest = true;
  console::RequestFind = arg.substr(0, control::SearchCap).c_str();
  console::WriteL();
}

// WHO: the variables with their sizes, then the user functions, six a line.
void Who() {
  console::WriteS("Variables are: ");
  console::WriteL();
  // An empty variable table is passed to Bomb instead of being shown as an empty list.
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
    // A single test covers a full line and the last entry, so 12 variables end with one line
    // break, not two.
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
  // The Count values are added unscaled, each unit standing for one paragraph, while the byte
  // figures below are divided by 16: 4096 free bytes show as 256.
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
  // The space in use is the distance from CodeLimit up to CodeTableTop, so it grows as CodeLimit
  // falls.
  WriteNumber(static_cast<unsigned long>(control::CodeTableTop - control::CodeLimit));
  console::WriteS(" bytes out of ");
  WriteNumber(static_cast<unsigned long>(control::CodeTableTop));
  console::WriteL();
}

}  // namespace

void InitCommands() {
  EntryCount = 0;
  for (const CommandEntry& e : CommandRows) {
    // Entries start at index 1. A surplus row is counted but not stored, so the check after the
    // loop notices it without a write past the table.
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
  // Only the first 8 characters take part, the length of the longest name, WINDINFO.
  control::StrAssignN(key, 8, word, 8);
  control::StrFoldUpper(key);
  int low = 1, high = EntryCount < CommandCount ? EntryCount : CommandCount;
  // WHO is found by probing 11 (HELP), 16 (SNOW), 19 (WHAT) and 20. On a miss index is left
  // untouched. A row out of order could make the search pass over existing names.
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
  std::string arg;
  switch (CommandTable[index].code) {
    case cECHO:
      arg = WithoutBlanks(CommandArgument);
      EchoOn = control::StrCompareCaseBlind(arg.c_str(), "ON") == 0;
      break;
    case cEXIT:
      Quit();
      break;
    case cCHDIR:
      ChangeDirectory(CommandArgument);
      break;
    case cDIR:
      DirectoryListing(CommandArgument);
      break;
    case cWHAT:
      What();
      break;
    case cDIARY:
      Diary(CommandArgument);
      break;
    case cEDIT:
    case cTYPE:
      EditOrType(CommandTable[index].code == cEDIT, CommandArgument);
      break;
    case cHELP:
      Help(CommandArgument);
      break;
    case cCLEAR:
      arg = WithoutBlanks(CommandArgument);
      if (arg.empty()) {
        // Every variable's value goes (ans stays, empty); the emptied
        // variables leave the table after the statement.
        if (console::AskYesNo("Clear all variables and .m functions? ")) {
          language::ClearUserFunctions();
          for (int i = 0; i < language::VarCount; ++i) values::DisposeMatrix(language::VariableTable[i].value);
        }
      } else if (control::StrCompareCaseBlind(arg.c_str(), "FUNCTIONS") == 0 ||
                 control::StrCompareCaseBlind(arg.c_str(), "FUNCTION") == 0) {
        language::ClearUserFunctions();
      } else {
        console::ShowMessage("Delete specific variables via the command  \"v=[]\"");
      }
      break;
    case cCLA:
      console::ClearScreen();
      break;
    case cCOLORS: {
      arg = WithoutBlanks(CommandArgument);
      char letter = arg.empty() ? 0 : arg[0];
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
      // The search path is taken whole: no entry is cut.
      arg = WithoutBlanks(CommandArgument);
      if (arg.empty() || arg[0] != '?') SearchPath = arg;
      console::StartNormalOutput();
      console::WriteL();
      console::WriteS("QVPATH=");
      console::WriteS(SearchPath.c_str());
      console::WriteL();
      console::WriteL();
      break;
    case cSAVEAS:
      arg = WithoutBlanks(CommandArgument);
      if (arg.empty()) arg = "DIARY.";
      console::SaveTranscript(arg.c_str());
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
    case cDUMP:
    case cWINDINFO:
    default:
      break;
  }
}

void Quit() {
  // The quiet form gives no message when no diary is open. An open one gets its closing banner
  // written out before QuitFlag is set.
  CloseDiary(true);
  ChangeDir(StartDirectory.c_str());
  QuitFlag = true;
}

void ExecuteShellLine(const char* program, const char* arguments) {
  console::FlushDiary();
  // The program's name and its arguments are handed on whole.
  Execute(program, arguments);
  if (DosResult != 0) {
    console::StartErrorOutput();
    console::WriteS("Failed to execute ");
    console::WriteS(program);
    console::WriteL();
    control::ReportDOSError(DosResult);
    console::WriteL();
  }
}

}  // namespace env
