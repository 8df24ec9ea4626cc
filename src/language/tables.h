// TABLES: the three tables of named things of the language: the variables
// (globals and, while a function is compiled or run, its locals above them),
// the compiled user functions, and the .m files whose text was loaded during
// the current top-level statement. Names are found with the sentinel search
// (the sought name goes into the entry just past the last one in use), new
// names are entered within fixed capacities, .m files are found along the
// search path and loaded once per statement, and the tables are tidied
// after each statement.
//
// The variable table owns the value of every entry. EnterVariable and
// EnterUserFunction do nothing while ErrorFlag is set.
#pragma once
#include "control/globals.h"
#include "control/qvstring.h"
#include "values/matrices.h"

namespace language {

constexpr int MaxVariables = 99;      // globals and all active locals, ans included; entry 99 is the sentinel
constexpr int MaxUserFunctions = 50;  // compiled functions; entry 50 is the sentinel
constexpr int MaxOpenFiles = 50;      // .m files loaded during one top-level statement

struct VariableEntry {
  char name[9] = {};  // as typed (letter case kept), first 8 characters
  values::Matrix value = values::EmptyMatrix;
};

struct UserFunctionEntry {
  char name[9] = {};  // upper case
  int nin = 0;        // declared inputs
  int nout = 0;       // declared outputs (0: the name is a UserProc)
  int nlocals = 0;    // local slots: loc_ans, outputs, inputs and the body's locals
  int codeStart = 0;  // position of the function's code in the code table
};

struct OpenFileEntry {
  char name[9] = {};   // upper case, as looked up
  char path[control::PathCap + 1] = {};  // where it was found, whole
  // The loaded text: TxMin its first character, TxMax its last; the line
  // feeds that frame it lie at TxMin - 1 and TxMax + 1.
  control::TextRange text;
};

extern VariableEntry VariableTable[MaxVariables + 1];
extern int VarCount;   // entries in use
extern int ScopeBase;  // first entry seen by FindVariable (0 at top level)

extern UserFunctionEntry FunctionTable[MaxUserFunctions + 1];
extern int FnCount;

extern OpenFileEntry FileTable[MaxOpenFiles + 1];
extern int FileCount;

// FnCount, VarCount, ScopeBase, FileCount := 0; ErrorFlag := false; enters
// "ans". Releases nothing: call once at start-up.
void InitTables();

// Exact 8-character search over ScopeBase..VarCount-1.
bool FindVariable(const char* name, int& index);
// Appends the name (first 8 characters) with the empty matrix; TableError 32
// when 99 variables are in use.
void EnterVariable(const char* name);
// Removes every variable after ans whose value is 0-by-0, keeping the order
// of the others (Bomb 44 for a 0-by-0 value with storage). A matrix empty in
// one dimension only keeps its variable.
void RemoveEmptyVariables();

// Case-blind search; noOutputs tells that the function has no outputs.
bool FindUserFunction(const char* name, int& index, bool& noOutputs);
// Appends the upper-cased name with all counts 0; TableError 33 when 50
// functions are compiled.
void EnterUserFunction(const char* name);
// FnCount := 0 and CodeLimit := 10000: all compiled code is gone.
void ClearUserFunctions();

// Finds the .m file of this name (8 characters): false when a variable (in
// this letter case) or a user function has the name, or no file is found;
// a file already loaded in this statement is used again; otherwise it is
// looked up (current directory, search path, start-up directory, each with
// the host's letter-case fallback) and loaded (TableError 34 beyond 50
// files; LoadError r + 6 and TableError 35 when it cannot be loaded).
bool FindMFile(const char* name, int& fileIndex);
// Releases every loaded text; FileCount := 0.
void ReleaseMFiles();

}  // namespace language
