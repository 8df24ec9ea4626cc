// MATRIXIO: matrix display, the display format and numeric input.
//
// The system's only way of showing values and of reading numbers while a
// statement runs. Owns the display format set by FORMAT. A matrix is laid
// out in the transcript as bracketed rows of right-justified numbers, in a
// complex layout when some element has a visible imaginary part. All output
// goes through the transcript operations of console/user.h; numbers become
// text through display/convert.h.
#pragma once
#include "values/matrices.h"

namespace display {

// The display format; the initial one is that of FORMAT SHORT.
extern int DisplayWidth;        // field width of a number (at most 23)
extern int DisplayDigits;       // decimals shown, 0..15
extern bool DisplayScientific;  // d.ddd...E+ee instead of fixed notation

constexpr int MaxDisplayWidth = 23;  // widest field the format allows
constexpr int MaxDisplayDigits = 15; // a double holds about 15 decimal digits
constexpr int RowCapacity = 601;     // characters of one assembled row line
constexpr int MaxShowText = 81;      // DISP texts and variable headers
constexpr int MaxInputLine = 80;     // characters of an INPUT reply

// The format code of an empty FORMAT argument: width 7, 2 decimals, fixed.
constexpr double EmptyFormatCode = 7.02;

// Sets the initial format (width 8, 3 decimals, fixed).
void InitMatrixIO();

// FORMAT: the real part c of M's first element (7.02 when M is empty)
// chooses the format: width trunc(|c|) (at most 23), decimals the first two
// decimals of |c| (at most 15), c < 0 scientific. The width is raised to
// decimals + 3 (fixed) or decimals + 8 (scientific) when smaller. Writes
// the report line "Width = wwww  Digits = dddd". M is only read.
void SetFormat(const values::Matrix& M);

// Writes M as rows; a matrix with no rows writes nothing. Polls for a user
// break before each element: on a break reports ExecutionError 51 and stops,
// the rows already written staying in the transcript. Rows longer than
// RowCapacity are cut, marked " . ... ", and a warning line follows the
// matrix. M is only read.
void ShowMatrix(const values::Matrix& M);

// Writes s (up to MaxShowText characters) as one normal output line.
void ShowText(const char* s);

// Writes the prompt, then reads reply lines until one holds a single real
// number, asking again after each bad one. M := the 1-by-1 matrix of the
// number. A reply starting with Esc reports ExecutionError 52 and leaves M
// empty. M is overwritten (set to EmptyMatrix first).
void InputNumber(const char* prompt, values::Matrix& M);

// PAUSE: asks for a key; Esc or Ctrl-C reports ExecutionError 53.
void PauseForKey();

}  // namespace display
