// GLOBALS: code table storage and accessors, error places.
#include "control/globals.h"

#include <cstring>

#include "control/errors.h"

namespace control {

// Stores compiled code as bytes and reads or writes 16-bit words and doubles in it at any byte
// index. Each accessor checks its whole span first and reports a Bomb under its own number instead
// of touching memory outside the array.
std::uint8_t CodeTable[CodeTableTop + 1];
int EmitPos = 0;
int UnitStart = 0;
int CodeLimit = CodeTableTop;
TokenPlace ErrorPlace;
CallTraceRecord CallTrace;

namespace {
// The last byte touched is at + width - 1, so a word fits at 9999 at the latest and a real at
// 9993.
bool InRange(int at, int width) { return at >= 0 && at + width - 1 <= CodeTableTop; }
}  // namespace

void PutWord(int at, std::uint16_t w) {
  if (!InRange(at, 2)) { Bomb(8); return; }
  CodeTable[at] = static_cast<std::uint8_t>(w & 0xFF);
  CodeTable[at + 1] = static_cast<std::uint8_t>(w >> 8);
}

std::uint16_t GetWord(int at) {
  if (!InRange(at, 2)) { Bomb(9); return 0; }
  return static_cast<std::uint16_t>(CodeTable[at] | (CodeTable[at + 1] << 8));
}

void PutReal(int at, double x) {
  if (!InRange(at, 8)) { Bomb(10); return; }
  std::memcpy(&CodeTable[at], &x, 8);  // the host is little-endian
}

double GetReal(int at) {
  if (!InRange(at, 8)) { Bomb(11); return 0.0; }
  double x;
  std::memcpy(&x, &CodeTable[at], 8);
  return x;
}

void InitGlobals() {
  std::memset(CodeTable, 0, sizeof CodeTable);
  EmitPos = 0;
  UnitStart = 0;
  CodeLimit = CodeTableTop;
  ErrorPlace = TokenPlace{};
  CallTrace = CallTraceRecord{};
}

}  // namespace control
