// USER: the transcript buffer and statement entry.
//
// One 30000-byte text holds every statement typed, every echoed script line
// and all output, shown in the 23-row main window. Every other part of the
// system writes to the screen through the output operations below; the
// diary receives the transcript's text from here in 512-byte blocks and at
// FlushDiary.
#pragma once
#include "control/globals.h"

namespace console {

constexpr int TranscriptSize = 30000;

// The transcript as a TextRange: after GetUserBuffer, TxMin is the first
// character of the submitted statement, TxMax = Tx its last (a line feed).
extern control::TextRange UserBuffer;

// Allocates and installs the transcript (halts with "Insufficient Memory"
// when the heap cannot supply it).
void InitUser();

// ---- Output operations ----------------------------------------------------
void WriteS(const char* s);             // append to the last line, no translation
void WriteL();                          // end the line: CR, LF, blank kind byte
void WriteN(unsigned long n, int width);  // decimal, right-aligned in width
void StartUserInput(bool fresh);        // open a prompt line ("#>" or "@>")
void StartNormalOutput();
void StartErrorOutput();
void StartErrorHeader(const char* open, long number, const char* close);
void StartMatrixRow(bool first);
void EndMatrixRow(bool last);
void MarkErrorSpan(int from, int to);
void ClearScreen();
void RequestRedraw();
void FlushDiary();
void SaveTranscript(const char* name);

// ---- Input operations -----------------------------------------------------
// Lets the user type or complete a statement; returns when it is submitted.
// `need` is "" for a fresh statement or the text the statement still lacks.
void GetUserBuffer(const char* need);
// Reads one line typed after a prompt the caller wrote; the result starts
// with Esc (27) when the user pressed Esc. `cap` is the capacity of s
// (characters, without the NUL).
void ReadInputLine(char* s, int cap);

}  // namespace console
