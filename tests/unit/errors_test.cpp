// Error families: the exact bytes each writes into the transcript, the
// first-error-only rule, the unknown-code texts, Bomb's module names and
// the place of an error in a file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console_fixture.h"
#include "control/errors.h"
#include "control/globals.h"
#include "control/qverrors.h"
#include "language/tables.h"

namespace {

// Each test reads the transcript as a stream of increments: the mark is set once the base fixture
// is ready, and each call of Written moves it on. The error flag is global and silences later
// reports, so it is cleared before and after every test.
class ErrorReports : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    control::ErrorFlag = false;
    mark_ = Content().size();
  }
  void TearDown() override {
    control::ErrorFlag = false;
    ConsoleTest::TearDown();
  }
  // What was written since SetUp (or the last call).
  std::string Written() {
    // Reading consumes: a second call with nothing new gives an empty string. The transcript may
    // only grow in between, since substr throws when the mark lies past the end.
    std::string all = Content();
    std::string w = all.substr(mark_);
    mark_ = all.size();
    return w;
  }
  static control::TokenPlace Token(const char* text) {
    control::TokenPlace p;
    // At most eight characters are kept, so "undefinedthing" becomes "undefine"; shorter names are
    // padded with zero bytes.
    std::strncpy(p.text, text, 8);
    p.first = 3;
    p.last = 10;
    return p;
  }
  std::size_t mark_ = 0;
};

// Error lines open with CR LF and the error kind byte 2; the header ends in
// the marker byte 4 and ": ".
TEST_F(ErrorReports, FamilyHeadersAndLineEnds) {
  control::ExecutionError(22);
  EXPECT_EQ(Written(), "\r\n\x02[22]\x04: Division by zero\r\n \r\n ");
  EXPECT_TRUE(control::ErrorFlag);

  // ExecutionError has set the flag, and TableError would write nothing while it stands.
  control::ErrorFlag = false;
  control::TableError(32);
  EXPECT_EQ(Written(), "\r\n\x02<32>\x04: Table overflow (too many variables)") << "the line stays open";
  EXPECT_TRUE(control::ErrorFlag);

  control::ErrorFlag = false;
  // The number shown is the code plus 20: 9 appears as <29>, and 13 further down as <33>.
  control::LoadError(9, "PROG.M");
  EXPECT_EQ(Written(), "\r\n\x02<29>\x04: PROG.M not found\r\n ");
  EXPECT_FALSE(control::ErrorFlag) << "load errors leave the flag to the caller";

  control::ReportDOSError(2);
  EXPECT_EQ(Written(), "\r\n\x02<2>\x04: File not found");
}

TEST_F(ErrorReports, SyntaxMessagesCarryTheToken) {
  struct Case { int code; const char* token; const char* text; };
  // The code decides what becomes of the token: 62, 2 and 4 append it, 127 and 128 put "expected:
  // not" before it, 77 and 12 leave it out. 128 has no text of its own and still names the token.
  const Case cases[] = {
      {62, "undefinedthing", "{62}\x04: Unrecognized identifier: undefine\r\n "},
      {127, "<", "{127}\x04: End_of_text expected: not <\r\n "},
      {2, "x", "{2}\x04: \")\" expected" "x\r\n "},
      {4, "y", "{4}\x04: \" (\" expected" "y\r\n "},
      {77, "z", "{77}\x04: \"FOR\"  without \"END\"\r\n "},
      {128, "q", "{128}\x04: Unknown SynError (should not happen). expected: not q\r\n "},
      {12, "q", "{12}\x04: Unknown SynError (should not happen).\r\n "},
  };
  for (const Case& c : cases) {
    control::ErrorFlag = false;
    control::SynErrorAt(Token(c.token), c.code, true);
    EXPECT_EQ(Written(), std::string("\r\n\x02") + c.text) << c.code;
    EXPECT_STREQ(control::ErrorPlace.text, std::string(c.token).substr(0, 8).c_str());
  }
  control::ErrorFlag = false;
  control::SynErrorAt(Token("quiet"), 62, false);
  EXPECT_EQ(Written(), "") << "reporting off: the place is kept, nothing written";
  EXPECT_TRUE(control::ErrorFlag);
}

TEST_F(ErrorReports, OnlyTheFirstErrorOfAStatement) {
  control::SynErrorAt(Token("first"), 62, true);
  // Discards the first error's message, so that the check below sees only what the three later
  // calls write.
  Written();
  control::ExecutionError(22);
  control::TableError(33);
  control::SynErrorAt(Token("second"), 65, true);
  EXPECT_EQ(Written(), "");
  EXPECT_STREQ(control::ErrorPlace.text, "first") << "the first error's place stands";
}

TEST_F(ErrorReports, UnknownCodes) {
  control::ExecutionError(5);
  EXPECT_EQ(Written(), "\r\n\x02[5]\x04: Unknown Execution Error (should not happen).\r\n \r\n ");
  control::ErrorFlag = false;
  control::TableError(31);
  EXPECT_EQ(Written(), "\r\n\x02<31>\x04: Unknown Table Error");
  control::LoadError(13, "X");
  EXPECT_EQ(Written(), "\r\n\x02<33>\x04: Unknown LoadError (This should not happen.)\r\n ");
  char text[81];
  control::DOSErrorText(19, text);
  EXPECT_STREQ(text, "Unknown DOSError (This should not happen.)");
  // These four texts share one width, blanks included; the one for 116 starts with a run of
  // blanks.
  for (int code = 113; code <= 116; ++code) {
    control::DOSErrorText(code, text);
    EXPECT_EQ(std::strlen(text), 45u) << code;
  }
}

TEST_F(ErrorReports, BombNamesTheModuleAndGoesOn) {
  struct Case { int position; const char* module; };
  // 0 and 61 lie just outside the known positions, and 12 is a gap between them.
  const Case cases[] = {{0, "Unrecognized Bomb number"}, {1, "MathLibR"}, {7, "Interpreter"},
                        {12, "Unrecognized Bomb number"}, {28, "mfiles"}, {44, "Tables"},
                        {57, "Matrices"}, {60, "QORVELD"}, {61, "Unrecognized Bomb number"}};
  for (const Case& c : cases) EXPECT_STREQ(control::BombModuleName(c.position), c.module) << c.position;

  int before = control::BombCount();
  // The key must be queued before the call, because Bomb waits for one.
  screen.QueueKey(' ');  // any key but Esc continues
  control::Bomb(56);
  EXPECT_EQ(control::BombCount(), before + 1);
  EXPECT_FALSE(control::ErrorFlag) << "a Bomb does not set the error flag";
  EXPECT_NE(Written().find("QORVELD"), std::string::npos) << "the version goes into the transcript";
}

TEST_F(ErrorReports, PlaceInAFileCountsLinesAndColumns) {
  static char text[] = "\nab\ncd\n\nefg\n";
  language::OpenFileEntry& f = language::FileTable[1];
  std::strcpy(f.path, "/tmp/demo.m");
  f.text.text = text;
  f.text.TxMin = 1;
  f.text.TxMax = 10;
  struct Case { int position; const char* place; };
  const Case cases[] = {{0, "line 1 column 1"}, {1, "line 1 column 1"}, {2, "line 1 column 2"},
                        {4, "line 2 column 1"}, {7, "line 3 column 1"}, {10, "line 4 column 3"}};
  for (const Case& c : cases) {
    control::WriteErrorPlace(1, c.position);
    EXPECT_EQ(Written(), std::string("/tmp/demo.m at ") + c.place + ".\r\n ") << c.position;
  }
  // The table is global, so the entry is reset and no longer points at this test's text.
  f = language::OpenFileEntry{};
}

}  // namespace
