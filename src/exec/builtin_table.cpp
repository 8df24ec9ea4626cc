// The built-in table and the checks of a built-in call's input and output
// counts.
#include "exec/builtin_table.h"

#include <cstring>

#include "console/user.h"
#include "control/errors.h"
#include "control/qvstring.h"
#include "language/scanner.h"

namespace exec {

// Both tables hold zeros until InitBuiltinTable runs, so it must run before LookupBuiltin or
// CheckBuiltinCall is used.
BuiltinEntry BuiltinTable[BuiltinCount + 1];
std::uint16_t OperatorIndex[OperatorIndexCount];

namespace {

// ORDER BUILTIN: indices 1..42 must stay in ascending order of name.
struct Row {
  // At most 8 characters: Enter copies no more, and a longer name would no longer equal its
  // spelling in OperatorNames or VariantNames.
  const char* name;
  std::uint8_t kind;
  std::uint8_t code;
};
// A row's position fixes its index: ABS is 1, LU 22, ZEROS 42. Inserting a row shifts all that
// follow and needs new values for PublicBuiltins and BuiltinCount.
constexpr Row PublicRows[] = {
    {"ABS", 0, 0},    {"ACOS", 0, 1},  {"ALL", 3, 1},    {"ANY", 3, 0},    {"ASIN", 0, 2},
    {"ATAN", 0, 3},   {"ATAN2", 1, 5}, {"CONJ", 0, 4},   {"COS", 0, 5},    {"DET", 3, 2},
    {"DIAG", 3, 3},   {"EIG", 3, 4},   {"EXP", 0, 6},    {"EXPM", 3, 5},   {"EYE", 3, 6},
    {"FIX", 0, 7},    {"IMAG", 0, 8},  {"INV", 3, 8},    {"LOG", 0, 9},    {"LONG", 2, 3},
    {"LONGE", 2, 4},  {"LU", 4, 0},    {"MAX", 3, 10},   {"MIN", 3, 11},   {"ONES", 6, 0},
    {"PAUSE", 10, 0}, {"PI", 2, 0},    {"PLOT", 11, 0},  {"QR", 4, 1},     {"RAND", 6, 1},
    {"REAL", 0, 10},  {"ROUND", 0, 11}, {"SHORT", 2, 1}, {"SHORTE", 2, 2}, {"SIGN", 0, 12},
    {"SIN", 0, 13},   {"SIZE", 3, 16},  {"SQRT", 0, 14}, {"SUM", 3, 17},   {"SVD", 5, 0},
    {"TAN", 0, 15},   {"ZEROS", 6, 2},
};
// Indices 43..77: the variants by output count, PLOT's two-input form,
// then the operators in the order of their operator codes (NEG .. COMM).
constexpr Row HiddenRows[] = {
    {"EIG2", 4, 2},  {"LU1", 3, 9},   {"MAX2", 4, 3},  {"MIN2", 4, 4},  {"QR1", 3, 15},
    {"SIZ2", 4, 5},  {"SVD1", 3, 18}, {"PLT2", 12, 0}, {"NEG", 0, 16},  {"UMNS", 0, 17}, {"EPOW", 6, 7},
    {"ADD", 1, 0},   {"SUB", 1, 1},   {"EMUL", 1, 2},  {"ELDV", 1, 3},  {"ERDV", 1, 4},
    {"EQU", 1, 6},   {"GTR", 1, 7},   {"GEQ", 1, 8},   {"NEQ", 1, 9},   {"LEQ", 1, 10},
    {"LES", 1, 11},  {"AND", 1, 12},  {"OR", 1, 13},   {"TRPO", 3, 19}, {"CNPO", 3, 20},
    {"MPOW", 6, 6},  {"MMUL", 6, 3},  {"MLDV", 6, 4},  {"MRDV", 6, 5},  {"COLC", 6, 8},
    {"ROWC", 6, 9},  {"RAN2", 6, 10}, {"RAN3", 9, 0},  {"COMM", 6, 11},
};

// ORDER OP: the entries of the operator codes 0..26.
constexpr const char* OperatorNames[] = {
    "NEG",  "UMNS", "EPOW", "ADD",  "SUB",  "EMUL", "ELDV", "ERDV", "EQU",
    "GTR",  "GEQ",  "LEQ",  "LES",  "NEQ",  "AND",  "OR",   "TRPO", "CNPO",
    "MPOW", "MMUL", "MLDV", "MRDV", "COLC", "ROWC", "RAN2", "RAN3", "COMM"};
// Pins only the length (None is 27). The order has to be kept in step with the operator codes by
// hand.
static_assert(sizeof(OperatorNames) / sizeof(OperatorNames[0]) == language::op::None);

// The entries named by OperatorIndex after the operator codes.
constexpr const char* VariantNames[] = {"MAX", "MAX2", "MIN", "MIN2", "SUM",  "SIZE", "SIZ2", "QR", "QR1",
                                        "LU",  "LU1",  "EIG", "EIG2", "SVD", "SVD1", "PLOT", "PLT2"};
static_assert(28 + sizeof(VariantNames) / sizeof(VariantNames[0]) == OperatorIndexCount);

// Where OperatorIndex keeps the variant indices (after the 28 operator codes).
enum Variant {
  // Same order as VariantNames, which fills these places: vSIZE is 33, and VariantNames[33 - 28]
  // is "SIZE".
  vMAX = 28, vMAX2, vMIN, vMIN2, vSUM, vSIZE, vSIZ2, vQR, vQR1, vLU, vLU1, vEIG, vEIG2, vSVD, vSVD1,
  vPLOT, vPLT2
};

// Rows entered so far. It goes on counting past BuiltinCount, so it can exceed the highest filled
// index.
int EntryCount = 0;

// Appends a row at the next index. Counting before storing leaves index 0 to the sentinel, and
// counting a row that does not fit lets InitBuiltinTable notice the surplus.
void Enter(const Row& r) {
  if (EntryCount >= BuiltinCount) {  // one more than fits: counted but not stored
    ++EntryCount;
    return;
  }
  ++EntryCount;
  BuiltinEntry& e = BuiltinTable[EntryCount];
  std::memset(e.name, 0, sizeof e.name);
  control::StrAssign(e.name, 8, r.name);
  e.kind = r.kind;
  e.code = r.code;
}

// Index of a named entry anywhere in the table (0 when absent).
int IndexOf(const char* name) {
  // A linear search, because the entries from 43 on are not sorted by name.
  for (int i = 1; i <= BuiltinCount; ++i)
    if (control::StrCompare(BuiltinTable[i].name, name) == 0) return i;
  return 0;
}

void ReportCount(const char* what, int expected) {
  console::StartErrorOutput();
  console::WriteS("ox = ");
  console::WriteN(static_cast<unsigned long>(EntryCount), 0);
  console::WriteL();
  console::WriteS(what);
  console::WriteN(static_cast<unsigned long>(expected), 0);
  console::WriteL();
}

}  // namespace

// Fills the table in index order, public rows first, then resolves the names in OperatorIndex,
// which needs the finished table. For example NEQ has operator code 13 and table index 62, while
// LEQ has code 11 and index 63. A name that is not found would get index 0.
void InitBuiltinTable() {
  EntryCount = 0;
  // Kind 46 is no call kind, so index 0 ends in Bomb 21 if it reaches CheckBuiltinCall.
  BuiltinTable[0] = BuiltinEntry{"....", 46, 0};
  for (const Row& r : PublicRows) Enter(r);
  if (EntryCount != PublicBuiltins) {
    ReportCount("nopwords = ", PublicBuiltins);
    control::Bomb(22);
  }
  for (const Row& r : HiddenRows) Enter(r);
  if (EntryCount != BuiltinCount) {
    ReportCount("MAX(OpIndex) = ", BuiltinCount);
    control::Bomb(23);
  }
  // By name: the table keeps the comparisons in another order than their
  // operator codes (NEQ stands before LEQ and LES).
  for (int c = 0; c < language::op::None; ++c)
    OperatorIndex[c] = static_cast<std::uint16_t>(IndexOf(OperatorNames[c]));
  OperatorIndex[language::op::None] = 0;
  for (int v = 0; v < OperatorIndexCount - 28; ++v)
    OperatorIndex[28 + v] = static_cast<std::uint16_t>(IndexOf(VariantNames[v]));
}

// Binary search over the public names. "sin" becomes SIN and is compared with entries 21, 32, 37,
// 34, 35 and 36, where it matches. A null or empty name sorts before every entry and is not found.
bool LookupBuiltin(const char* name, std::uint16_t& index, bool& noValue) {
  // Cutting to 8 characters cannot produce a false match, since the longest public name, SHORTE,
  // has 6.
  char key[9];
  int n = 0;
  if (name != nullptr)
    for (; n < 8 && name[n] != 0; ++n) key[n] = control::FoldUpper(name[n]);
  key[n] = 0;
  int low = 1, high = PublicBuiltins;
  while (low <= high) {
    int middle = (low + high) / 2;
    const char* entry = BuiltinTable[middle].name;
    // The first characters decide most comparisons.
    int c = static_cast<unsigned char>(key[0]) - static_cast<unsigned char>(entry[0]);
    // An empty key has nothing set after its terminator, so key + 1 must not be read then.
    if (c == 0 && key[0] != 0) c = control::StrCompare(key + 1, entry + 1);
    c = c < 0 ? -1 : c > 0 ? 1 : 0;
    if (c == 0) {
      index = static_cast<std::uint16_t>(middle);
      // Relies on the kinds without a result having the highest numbers.
      noValue = BuiltinTable[middle].kind >= kind::FN0TO0;
      return true;
    }
    if (c < 0) high = middle - 1;
    else low = middle + 1;
  }
  index = 0;
  noValue = false;
  return false;
}

// First swaps index for the variant that fits the counts, then checks nin and nout against that
// entry's kind. LU with one input and one output becomes LU1 (FN1TO1) and passes; with two outputs
// it stays LU (FN1TO2) and passes too.
int CheckBuiltinCall(std::uint16_t& index, unsigned nin, unsigned nout) {
  // Reads index afresh at each use, so tests after a swap see the variant.
  auto is = [&](int v) { return index == OperatorIndex[v]; };
  if (nout == 2) {
    if (is(vMAX)) index = OperatorIndex[vMAX2];
    else if (is(vMIN)) index = OperatorIndex[vMIN2];
    else if (is(vSIZE)) index = OperatorIndex[vSIZ2];
    else if (is(vEIG)) index = OperatorIndex[vEIG2];
  } else if (nout == 1) {
    if (is(vSVD)) index = OperatorIndex[vSVD1];
    else if (is(vLU)) index = OperatorIndex[vLU1];
    else if (is(vQR)) index = OperatorIndex[vQR1];
  }
  // The one variant by input count: PLOT(X, Y).
  if (nin == 2 && is(vPLOT)) index = OperatorIndex[vPLT2];
  // With one output, MAX of four inputs gives 1 here, while two or three inputs go on to the kind
  // check and give 3.
  if ((is(vMAX) || is(vMIN) || is(vSUM)) && nin > 3) return 1;
  // Must precede the table access below; index is unsigned, so only the upper end needs a test.
  if (index > BuiltinCount) {
    control::Bomb(21);
    return 2;
  }
  const int k = BuiltinTable[index].kind;
  switch (k) {
    case kind::FN0TO1: if (nin != 0) return 2; break;
    case kind::UNOP:
    case kind::FN1TO1:
    case kind::FN1TO2:
    case kind::FN1TO3: if (nin != 1) return 3; break;
    case kind::BINOP:
    case kind::FN2TO1:
    case kind::FN2TO2:
    case kind::FN2TO3: if (nin != 2) return 4; break;
    case kind::FN0TO0: if (nin != 0) return 5; break;
    case kind::FN1TO0: if (nin != 1) return 6; break;
    case kind::FN2TO0: if (nin != 2) return 7; break;
    case kind::FN3TO0: if (nin != 3) return 8; break;
    // RAN3 is the one entry of this kind, and it is not accepted through this check.
    case kind::FN3TO1: control::Bomb(20); return 8;
    default: control::Bomb(21); return 8;
  }
  switch (k) {
    case kind::UNOP:
    case kind::BINOP:
    case kind::FN0TO1:
    case kind::FN1TO1:
    case kind::FN2TO1:
    case kind::FN3TO1: if (nout != 1) return 9; break;
    case kind::FN1TO2:
    case kind::FN2TO2: if (nout != 2) return 10; break;
    case kind::FN1TO3:
    case kind::FN2TO3: if (nout != 3) return 11; break;
    // Only kinds 10 to 13 get here, because the first switch has already returned for unknown
    // kinds.
    default: if (nout != 0) return 12; break;
  }
  return 0;
}

}  // namespace exec
