// At the console an incomplete statement asks for more, and the status
// line names what is missing.
#include <string>

#include "console_fixture.h"
#include "control/qverrors.h"
#include "env/commands.h"
#include "exec/builtin_table.h"
#include "language/scanner.h"
#include "language/streamha.h"
#include "language/tables.h"

namespace {

// Feeds keystrokes to the console and reads the resulting statement back through NextStatement.
// The console comes up first in SetUp, then the built-in, scanner, command and symbol tables.
class NeedHint : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    exec::InitBuiltinTable();
    language::InitScanner();
    env::InitCommands();
    language::InitTables();
  }
  void TearDown() override {
    ConsoleTest::TearDown();
    console::InitUser();  // the transcript that the other front-end tests share
  }
};

TEST_F(NeedHint, TheStatusLineNamesTheMissingPiece) {
  struct Case {
    const char* first;
    const char* rest;
    const char* need;
  };
  const Case cases[] = {
      {"for i=1:3", "end", "END"},
      {"x = [1 2", "3 4]", "]"},
      {"y = f(1,", "2)", ")"},
      {"z = {a,", "b}", "}"},
      {"w = 1 + ..", "2", "expression"},
      {"v = 2 *", "3", "expression"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    Type(c.first);
    Keys({console::KeyEnter});
    // Both lines are typed before NextStatement runs, so the call finds the continuation waiting
    // and can return a finished statement.
    Type(c.rest);
    Keys({console::KeyEnter});
    language::StatementRecord r;
    control::TextRange range;
    language::NextStatement(true, r, range);
    EXPECT_EQ(r.kind, language::skOrdinary);
    // Each Enter leaves a carriage return and line feed in the text, so the first case reads "for
    // i=1:3\r\nend\r\n".
    EXPECT_EQ(Statement(), std::string(c.first) + "\r\n" + c.rest + "\r\n");
    // Searched for as a substring, so whatever else stands on row 24 does not matter.
    EXPECT_NE(Row(24).find(std::string(" Need ") + c.need + " to complete statement (Esc to cancel)."),
              std::string::npos)
        << Row(24);
  }
}

TEST_F(NeedHint, EscCancelsTheStatement) {
  Type("if 1");
  // The Enter leaves the IF open; only then does Esc have an unfinished statement to cancel.
  Keys({console::KeyEnter, console::KeyEsc});
  language::StatementRecord r;
  control::TextRange range;
  language::NextStatement(true, r, range);
  EXPECT_EQ(r.kind, language::skOrdinary);  // the emptied statement
  EXPECT_FALSE(control::ErrorFlag);
}

}  // namespace
