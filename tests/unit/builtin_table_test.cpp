// The built-in table: its order and lookup, the operator indices and the
// checks of input and output counts with their variants.
#include <gtest/gtest.h>

#include <cstring>

#include "control/qvstring.h"
#include "exec/builtin_table.h"
#include "language/scanner.h"

namespace {

using exec::BuiltinTable;
using exec::CheckBuiltinCall;
using exec::LookupBuiltin;
using exec::OperatorIndex;

// Checks the built-in table from three sides: by position, by the name a user types, and by
// operator code. SetUp fills the table before each test, so no test depends on another having run.
// The call checks then start from an entry found by name and follow the index as the check moves
// it to a variant such as SIZ2 for a SIZE with two outputs.
class BuiltinTableTest : public ::testing::Test {
 protected:
  void SetUp() override { exec::InitBuiltinTable(); }
  // Searches the whole table by exact, case-sensitive name, so it also finds entries that
  // LookupBuiltin refuses, such as EIG2. Entry 0 is skipped because it holds only the "...."
  // filler.
  static std::uint16_t Index(const char* name) {
    for (int i = 1; i <= exec::BuiltinCount; ++i)
      if (std::strcmp(BuiltinTable[i].name, name) == 0) return static_cast<std::uint16_t>(i);
    ADD_FAILURE() << name;
    // ADD_FAILURE doesn't stop the test, so a missing name goes on with the filler entry.
    return 0;
  }
};

TEST_F(BuiltinTableTest, PublicNamesStandInOrder) {
  EXPECT_STREQ(BuiltinTable[0].name, "....");
  EXPECT_STREQ(BuiltinTable[1].name, "ABS");
  EXPECT_STREQ(BuiltinTable[28].name, "PLOT");
  EXPECT_STREQ(BuiltinTable[42].name, "ZEROS");
  EXPECT_STREQ(BuiltinTable[43].name, "EIG2");
  EXPECT_STREQ(BuiltinTable[77].name, "COMM");
  // Strictly rising names also rule out duplicates. The order holds for the public names only:
  // entry 43, EIG2, sorts before entry 42, ZEROS.
  for (int i = 2; i <= exec::PublicBuiltins; ++i)
    EXPECT_LT(control::StrCompare(BuiltinTable[i - 1].name, BuiltinTable[i].name), 0) << i;
}

TEST_F(BuiltinTableTest, Lookup) {
  struct Case {
    const char* name;
    bool found;
    int index;
    bool noValue;
  };
  const Case cases[] = {
      {"abs", true, 1, false},    {"ZEROS", true, 42, false}, {"Pause", true, 26, true},
      {"pi", true, 27, false},    {"plot", true, 28, true},    {"shortE", true, 34, false},
      {"SIN", true, 36, false},   {"sinx", false, 0, false},
      {"EIG2", false, 0, false},  {"PLT2", false, 0, false},   // variants have no public name
      {"ADD", false, 0, false},   {"", false, 0, false},       {"....", false, 0, false},
      {"zerosabcd", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 99 is no expected index, so a successful lookup that forgets to set it shows up.
    std::uint16_t index = 99;
    bool noValue = true;
    EXPECT_EQ(LookupBuiltin(c.name, index, noValue), c.found);
    // After a failed lookup the two outputs are left unchecked.
    if (c.found) {
      EXPECT_EQ(index, c.index);
      EXPECT_EQ(noValue, c.noValue);
    }
  }
}

TEST_F(BuiltinTableTest, OperatorIndexReachesTheOperatorEntries) {
  using namespace language;
  struct Case {
    int code;
    const char* name;
  };
  const Case cases[] = {
      {op::NEG, "NEG"},   {op::UMNS, "UMNS"}, {op::EPOW, "EPOW"}, {op::ADD, "ADD"},
      {op::ERDV, "ERDV"}, {op::EQU, "EQU"},   {op::NEQ, "NEQ"},   {op::OR, "OR"},
      {op::GTR, "GTR"},   {op::GEQ, "GEQ"},   {op::LEQ, "LEQ"},   {op::LES, "LES"},
      {op::TRPO, "TRPO"}, {op::CNPO, "CNPO"}, {op::MPOW, "MPOW"}, {op::MRDV, "MRDV"},
      {op::COLC, "COLC"}, {op::ROWC, "ROWC"}, {op::RAN3, "RAN3"}, {op::COMM, "COMM"},
  };
  for (const Case& c : cases) EXPECT_STREQ(BuiltinTable[OperatorIndex[c.code]].name, c.name);
  EXPECT_EQ(OperatorIndex[op::None], 0);
  // Operator codes and table positions are separate numberings: code 28 leads to MAX, while entry
  // 28 itself is PLOT.
  EXPECT_STREQ(BuiltinTable[OperatorIndex[28]].name, "MAX");
  EXPECT_STREQ(BuiltinTable[OperatorIndex[42]].name, "SVD1");
  EXPECT_STREQ(BuiltinTable[OperatorIndex[44]].name, "PLT2");
}

TEST_F(BuiltinTableTest, CallChecksAndVariants) {
  struct Case {
    const char* name;
    unsigned nin, nout;
    int result;
    const char* chosen;
  };
  // Result 0 accepts the call; other values tell which count was refused, as INV gives 3 for two
  // inputs but 9 for two outputs.
  const Case cases[] = {
      {"INV", 1, 1, 0, "INV"},     {"INV", 2, 1, 3, "INV"},     {"INV", 1, 2, 9, "INV"},
      {"SIZE", 1, 2, 0, "SIZ2"},   {"SIZE", 1, 1, 0, "SIZE"},   {"MAX", 1, 2, 0, "MAX2"},
      {"MIN", 1, 2, 0, "MIN2"},    {"EIG", 1, 2, 0, "EIG2"},    {"LU", 1, 1, 0, "LU1"},
      {"LU", 1, 2, 0, "LU"},       {"QR", 1, 1, 0, "QR1"},      {"SVD", 1, 1, 0, "SVD1"},
      {"SVD", 1, 3, 0, "SVD"},     {"SVD", 1, 2, 11, "SVD"},    {"MAX", 4, 1, 1, "MAX"},
      {"SUM", 5, 1, 1, "SUM"},     {"MAX", 2, 1, 3, "MAX"},     {"PI", 0, 1, 0, "PI"},
      {"PI", 1, 1, 2, "PI"},       {"ATAN2", 2, 1, 0, "ATAN2"}, {"ATAN2", 1, 1, 4, "ATAN2"},
      {"ONES", 2, 1, 0, "ONES"},   {"PAUSE", 0, 0, 0, "PAUSE"}, {"PAUSE", 1, 0, 5, "PAUSE"},
      {"PAUSE", 0, 1, 12, "PAUSE"}, {"ABS", 1, 0, 9, "ABS"},    {"EIG", 1, 3, 9, "EIG"},
      // PLOT takes one input or two (its variant PLT2), and gives nothing.
      {"PLOT", 1, 0, 0, "PLOT"},   {"PLOT", 2, 0, 0, "PLT2"},   {"PLOT", 0, 0, 6, "PLOT"},
      {"PLOT", 3, 0, 6, "PLOT"},   {"PLOT", 1, 1, 12, "PLOT"},  {"PLOT", 2, 1, 12, "PLT2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.nin << " " << c.nout);
    // Looked up afresh for each case, since the check may change it.
    std::uint16_t index = Index(c.name);
    EXPECT_EQ(CheckBuiltinCall(index, c.nin, c.nout), c.result);
    // Compared after refusals too: PLOT with two inputs and one output gives 12, yet the index has
    // already moved to PLT2.
    EXPECT_STREQ(BuiltinTable[index].name, c.chosen);
  }
}

}  // namespace
