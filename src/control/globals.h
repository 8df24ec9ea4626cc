// GLOBALS: state shared by the front end, the interpreter and the numerical
// modules: the code table with its word and real accessors, the character
// classes of the scanner, the three real constants, the place of the first
// syntax error of a statement and the call trace of the last execution error.
//
// Also home of the shared record types TextRange and TokenPlace, which
// several subsystems pass between them.
#pragma once
#include <cstdint>

namespace control {

// ---- Shared records -------------------------------------------------------

// A stretch of text in a character buffer. Positions index `text` directly;
// TxMax is the last character, inclusive. Positions never exceed 60000.
struct TextRange {
  char* text = nullptr;
  int TxMin = 0;   // first character
  int TxMax = -1;  // last character, inclusive
  int Tx = 0;      // current position
  int size = 0;    // capacity of the buffer in bytes
};

// The scanner's token record as kept for error reports: the first 8
// characters of the token as typed, its first and last text position,
// whether it came from the console, and its .m file (open-file index).
struct TokenPlace {
  char text[9] = {};
  int first = 0;
  int last = 0;
  bool fromConsole = true;
  int fileIndex = 0;
};

// ---- Code table -----------------------------------------------------------

constexpr int CodeTableTop = 10000;  // bytes 0..10000; 16-bit offsets suffice

extern std::uint8_t CodeTable[CodeTableTop + 1];
extern int EmitPos;    // next free byte of the unit being compiled
extern int UnitStart;  // first byte of the unit being compiled
extern int CodeLimit;  // top of the free code area, initially 10000

// Word (16 bits, low byte first) and real (IEEE double, little-endian)
// accessors at any byte index. Each checks that the last byte touched lies
// in 0..10000; a bad index reports Bomb 8..11 and the store does nothing
// (a fetch gives 0).
void PutWord(int at, std::uint16_t w);
std::uint16_t GetWord(int at);
void PutReal(int at, double x);
double GetReal(int at);

// ---- Character classes ----------------------------------------------------

inline bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// ---- Real constants bounding every numerical result -----------------------

constexpr double Negligible = 1.0E-20;
constexpr double Tiny = 1.0E-99;
constexpr double Huge = 1.0E99;

// ---- Error places ---------------------------------------------------------

extern TokenPlace ErrorPlace;  // the token of the first syntax error

constexpr int MaxCallDepth = 9;
struct CallTraceRecord {
  TextRange statement;                    // the top-level statement's text
  int depth = 0;                          // user-function calls active (0..9)
  char names[MaxCallDepth + 1][9] = {};   // [1..depth], innermost at depth
  int offsets[MaxCallDepth + 1] = {};     // [0..depth] code offsets
};
extern CallTraceRecord CallTrace;

void InitGlobals();

}  // namespace control
