// QVERRORS: ErrorFlag and the message tables of the execution, table and
// syntax error families.
//
// Errors are recorded, not thrown: a routine that detects an error calls its
// family's operation, which writes a numbered message into the transcript
// (only while ErrorFlag is clear) and sets ErrorFlag; the routine returns
// and every caller tests ErrorFlag in turn. Headers: ExecutionError [n],
// SynError {n}, TableError <n>, each followed by the marker byte 4 and ": ".
#pragma once
#include "control/globals.h"

namespace control {

extern bool ErrorFlag;

// If ErrorFlag is clear: header, message, WriteL, WriteL; sets ErrorFlag.
void ExecutionError(int code);
// If ErrorFlag is clear: header, message (line left open); sets ErrorFlag.
void TableError(int code);

// The syntax family. The scanner's SynError(atPrevious, code) picks the
// token and calls SynErrorAt: if ErrorFlag is clear it is set, `place` is
// copied into ErrorPlace and, when `report` is true (syntax-error reporting
// on), the message is written with WriteSynErrorMessage.
void SynErrorAt(const TokenPlace& place, int code, bool report);
// Header with { }, message (with ErrorPlace's token text where the table
// says so), for codes 101..150 " expected: not " and the token text, WriteL.
// Neither reads nor sets ErrorFlag.
void WriteSynErrorMessage(int code);

// The message texts, exposed for tests and for the explanation lookup.
const char* ExecutionMessage(int code);
const char* TableMessage(int code);
const char* SynMessage(int code, bool* addsToken);

}  // namespace control
