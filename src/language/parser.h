// PARSER: the compiler of the statement language.
//
// A single pass of recursive descent that pulls tokens from the scanner and
// emits stack code through CODEGEN as it goes: there is no syntax tree. A
// statement text (one or more statements) becomes one code unit at the
// bottom of the code table, ending in END, which the interpreter runs only
// if the parse raised no error. A name that is not yet compiled but has a
// .m file is compiled on the spot into the user function area (a nested
// compilation that saves and restores the parser's state) before the call
// is compiled. The module also provides the recompilation with which the
// error search finds the source place of an execution error.
//
// Errors: the first syntax error stops the parse; from then on the scanner
// gives ErrorToken and the emissions write nothing, so every rule returns
// at once. No operation here throws.
#pragma once
#include "control/globals.h"

namespace language {

// Nesting of blocks and brackets the parser follows: the scanner's mode
// stack and the statement collector bound what reaches it; this bound
// keeps the recursion of the parser itself finite whatever the text.
constexpr int MaxParseDepth = 100;

// Compiles the statement text `range` into the code table from position 0
// (EmitPos, UnitStart := 0), ending the unit with END, and records the
// range for error reports. Does nothing while ErrorFlag is set. After an
// error the code is incomplete and must not be run.
void ParseStatement(const control::TextRange& range);

// The recompilation of the error search: with syntax-error reports off and
// CodeLimit := EmitPos + offset, recompiles the function file `fileIndex`
// (an open-file index), so that "Codetable overflow" falls on the token
// whose code reached that offset; ErrorPlace then names it. Clears the user
// functions afterwards, and turns reports back on.
void LocateError(int offset, int fileIndex);

// Compiles the .m file on the current file level (after StartFunctionFile)
// into a user function and sets `fnIndex` to its index in the user function
// table. On error no function is left behind and fnIndex is undefined.
void CompileFunction(int& fnIndex);

// The compile-on-demand step: if the current token names a .m file that is
// not yet compiled (NeedsCompile), compiles it and makes the current token
// the function's UserFn or UserProc. Does nothing otherwise.
void CompileOnDemand();

}  // namespace language
