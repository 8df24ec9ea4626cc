// TABLES: variables, user functions and the .m files of the statement.
#include "language/tables.h"

#include <cstring>

#include "control/errors.h"
#include "control/qverrors.h"
#include "control/qvstring.h"
#include "env/qvdos.h"
#include "env/textbuff.h"
#include "language/scanner.h"

namespace language {

VariableEntry VariableTable[MaxVariables + 1];
int VarCount = 0;
int ScopeBase = 0;

UserFunctionEntry FunctionTable[MaxUserFunctions + 1];
int FnCount = 0;

OpenFileEntry FileTable[MaxOpenFiles + 1];
int FileCount = 0;

namespace {

// Names are kept NUL-padded to 8 characters, so that comparing all 8
// characters is one memcmp.
void SetName(char* dst, const char* src, bool upper) {
  int i = 0;
  if (src != nullptr)
    for (; i < 8 && src[i] != 0; ++i) dst[i] = upper ? control::FoldUpper(src[i]) : src[i];
  for (; i < 9; ++i) dst[i] = 0;
}

bool SameName(const char* a, const char* b) { return std::memcmp(a, b, 8) == 0; }

void ClearFileEntry(OpenFileEntry& e) {
  std::memset(e.name, 0, sizeof e.name);
  std::memset(e.path, 0, sizeof e.path);
  e.text = control::TextRange{};
  e.text.text = nullptr;
  e.text.TxMin = 1;
  e.text.TxMax = 0;
  e.text.Tx = 0;
  e.text.size = 0;
}

// A table error is no syntax error, but the syntax report reads the place
// of the token at which the parse stopped: take it now, while the scanner
// is still on that token (the parser unwinds without scanning further).
void TableFailure(int code) {
  control::TableError(code);
  SyncErrorPlace();
}

}  // namespace

void InitTables() {
  FnCount = 0;
  VarCount = 0;
  ScopeBase = 0;
  FileCount = 0;
  for (OpenFileEntry& e : FileTable) ClearFileEntry(e);
  control::ErrorFlag = false;
  EnterVariable("ans");
}

bool FindVariable(const char* name, int& index) {
  SetName(VariableTable[VarCount].name, name, false);  // the sentinel
  int i = ScopeBase < VarCount ? ScopeBase : VarCount;
  while (!SameName(VariableTable[i].name, VariableTable[VarCount].name)) ++i;
  index = i;
  return i < VarCount;
}

void EnterVariable(const char* name) {
  if (control::ErrorFlag) return;
  if (VarCount >= MaxVariables) {
    TableFailure(32);
    return;
  }
  SetName(VariableTable[VarCount].name, name, false);
  VariableTable[VarCount].value = values::EmptyMatrix;
  ++VarCount;
}

void RemoveEmptyVariables() {
  int i = 1;
  while (i < VarCount) {
    const values::Matrix& m = VariableTable[i].value;
    if (m.rows == 0 && m.cols == 0) {
      if (m.elems != nullptr) {
        // Storage behind an empty matrix: leave the entry alone rather
        // than lose or free a block whose owner is unclear.
        control::Bomb(44);
        ++i;
        continue;
      }
      for (int j = i; j + 1 < VarCount; ++j) VariableTable[j] = VariableTable[j + 1];
      --VarCount;
      VariableTable[VarCount] = VariableEntry{};
    } else {
      ++i;
    }
  }
}

bool FindUserFunction(const char* name, int& index, bool& noOutputs) {
  SetName(FunctionTable[FnCount].name, name, true);  // the sentinel
  int i = 0;
  while (!SameName(FunctionTable[i].name, FunctionTable[FnCount].name)) ++i;
  index = i;
  noOutputs = i < FnCount && FunctionTable[i].nout == 0;
  return i < FnCount;
}

void EnterUserFunction(const char* name) {
  if (control::ErrorFlag) return;
  if (FnCount >= MaxUserFunctions) {
    TableFailure(33);
    return;
  }
  UserFunctionEntry& f = FunctionTable[FnCount];
  SetName(f.name, name, true);
  f.nin = f.nout = f.nlocals = f.codeStart = 0;
  ++FnCount;
}

void ClearUserFunctions() {
  FnCount = 0;
  control::CodeLimit = control::CodeTableTop;
}

bool FindMFile(const char* name, int& fileIndex) {
  int index = 0;
  bool noOutputs = false;
  if (FindVariable(name, index)) return false;
  if (FindUserFunction(name, index, noOutputs)) return false;
  char upper[9];
  SetName(upper, name, true);
  for (int i = 0; i < FileCount; ++i) {
    if (SameName(FileTable[i].name, upper)) {
      fileIndex = i;
      return true;
    }
  }
  char path[control::PathCap + 1];
  control::StrAssign(path, control::PathCap, upper);
  control::StrAppend(path, control::PathCap, ".m");
  if (!env::FindOnPath(path)) return false;
  if (FileCount >= MaxOpenFiles) {
    TableFailure(34);
    return false;
  }
  control::TextRange text;
  int result = 0;
  env::LoadText(path, 0, text, result);
  if (result != 0) {
    control::LoadError(result + 6, path);
    TableFailure(35);
    return false;
  }
  OpenFileEntry& e = FileTable[FileCount];
  SetName(e.name, upper, false);
  std::memset(e.path, 0, sizeof e.path);
  control::StrAssign(e.path, control::PathCap, path);
  e.text = text;
  e.text.TxMin = text.TxMin + 1;
  e.text.TxMax = text.TxMax - 1;
  e.text.Tx = e.text.TxMin;
  fileIndex = FileCount;
  ++FileCount;
  return true;
}

void ReleaseMFiles() {
  for (int i = 0; i < FileCount; ++i) {
    env::FreeText(FileTable[i].text);
    ClearFileEntry(FileTable[i]);
  }
  FileCount = 0;
}

}  // namespace language
