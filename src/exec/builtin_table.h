// The built-in table: every built-in function the user can name and every
// operator the parser can produce, each with the call kind (the interpreter
// instruction that runs it) and its code within that kind. The scanner looks
// names up here, the parser checks input and output counts and picks the
// variants by output count, the code generator copies an entry's two bytes
// into the code, and the interpreter dispatches on them (matops).
//
// Index 0 is a sentinel, 1..42 the public names in alphabetical order (the
// binary search depends on it), 43..77 the variants and the operators.
#pragma once
#include <cstdint>

namespace exec {

// Call kinds = instruction codes 0..13 of the interpreter (kept in their
// own namespace so that the instruction set's names stay free).
namespace kind {
enum CallKind : std::uint8_t {
  UNOP = 0,    // 1 input, result over it
  BINOP = 1,   // 2 inputs, result over the first
  FN0TO1 = 2,
  FN1TO1 = 3,
  FN1TO2 = 4,
  FN1TO3 = 5,
  FN2TO1 = 6,
  FN2TO2 = 7,  // no entry
  FN2TO3 = 8,  // no entry
  FN3TO1 = 9,
  FN0TO0 = 10,
  FN1TO0 = 11, // PLOT(Y)
  FN2TO0 = 12, // PLOT(X, Y)
  FN3TO0 = 13, // no entry
};
}  // namespace kind

struct BuiltinEntry {
  char name[9];       // upper case
  std::uint8_t kind;  // call kind
  std::uint8_t code;  // the operation's number within its kind
};

constexpr int BuiltinCount = 77;     // highest index; index 0 is the sentinel
constexpr int PublicBuiltins = 42;   // indices 1..42 are the names the user can use
extern BuiltinEntry BuiltinTable[BuiltinCount + 1];

// Indexed by the operator codes 0..26 (language::op), 0 for code 27; then
// the indices of MAX, MAX2, MIN, MIN2, SUM, SIZE, SIZ2, QR, QR1, LU, LU1,
// EIG, EIG2, SVD, SVD1, PLOT, PLT2.
constexpr int OperatorIndexCount = 28 + 17;
extern std::uint16_t OperatorIndex[OperatorIndexCount];

// Fills BuiltinTable and OperatorIndex; Bomb 22 if the public names are not
// 42, Bomb 23 if the table does not end at 77.
void InitBuiltinTable();

// TRUE and the index when the name (first 8 characters, case ignored) is one
// of the 42 public names; noValue TRUE for kinds 10 and above (PAUSE, PLOT).
bool LookupBuiltin(const char* name, std::uint16_t& index, bool& noValue);

// 0 when a call with nin inputs and nout outputs is acceptable; `index` may
// then name the output-count variant (MAX2, SIZ2, LU1, ...) or, for PLOT
// with two inputs, PLT2. Otherwise:
// 1 too many inputs to MAX/MIN/SUM (the F([a b ...]) hint), 2..8 a wrong
// input count by kind, 9..12 a wrong output count by kind.
int CheckBuiltinCall(std::uint16_t& index, unsigned nin, unsigned nout);

}  // namespace exec
