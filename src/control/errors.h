// ERRORS: the load and DOS error families, the internal-error report Bomb,
// the version text and the two follow-up reports that run after a failed
// parse or execution.
#pragma once

namespace control {

// Header <code+20>, message (+ name for "not found"), line ended.
// Does not set ErrorFlag; callers that must stop add a TableError.
void LoadError(int code, const char* name);

// The text of a DOS error code (at most 80 characters) into `out`.
void DOSErrorText(int code, char* out);
// Header <code> and DOSErrorText; the caller ends the line.
void ReportDOSError(int code);

// How many load, DOS and file failures were reported since start: a
// command reports its failure in its own words without setting ErrorFlag,
// yet in line mode it counts for the exit status as a statement error
// does. LoadError and ReportDOSError count themselves; a command whose
// report has neither calls NoteFailure.
int FailureCount();
void NoteFailure();

// Internal inconsistency: a report written straight to the screen that names
// the module by the position's range and lets the user continue (any key)
// or halt (Esc). Does not set ErrorFlag; the caller carries on after it.
void Bomb(int position);
const char* BombModuleName(int position);
// How many Bombs were reported since start (for tests).
int BombCount();

// Version line (product name, version number, build date), a notice line and
// an empty line, into the transcript.
void ShowVersion();

// After a failed parse: mark the error in the statement, or for an error in
// a .m file write its place and offer to edit it.
void ReportSyntaxError();
// After a failed execution: offer to find the source place of the error in
// the user functions that were running, by recompiling them.
void ReportExecutionError();

// Writes the file's path, " at line ", line, " column ", column, "." and
// ends the line. Line and column are counted over the file's text.
void WriteErrorPlace(int fileIndex, int position);

}  // namespace control
