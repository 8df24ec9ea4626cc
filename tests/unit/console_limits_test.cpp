// Key sequences found by fuzzing the full-screen transcript: each one once
// broke an invariant of the editor state. The fixture's tear-down checks
// that no invariant failed.
#include "console_fixture.h"

using namespace console;

namespace {

using Limits = ConsoleTest;

TEST_F(Limits, CursorPastTheWindowAfterScrollingFarRight) {
  // The window may be scrolled right without limit (Ctrl-F); a cursor then
  // put at column 80 must bring the window back so that it shows.
  StartUserInput(true);
  Type("x = 1234567890123456789012345678901234567890123456789012345678901234567890123456789");
  for (int i = 0; i < 120; ++i) screen.QueueKey(KeyCtrlF);
  screen.QueueKey(KeyEnter);
  GetUserBuffer("");
  const EditorState& e = Editor();
  EXPECT_LT(e.c0, e.vcol);
  EXPECT_LE(e.vcol, e.c0 + 79);

  StartUserInput(true);
  for (int i = 0; i < 100; ++i) screen.QueueKey(KeyCtrlF);
  screen.QueueKey(KeyEsc);
  GetUserBuffer("");
  // A line of 82 characters, the window far to the right, then the cursor
  // to column 80 of it.
  const int lineStart = Editor().alx;
  insertString("y = 123456789012345678901234567890123456789012345678901234567890123456789012345678");
  for (int i = 0; i < 200; ++i) moveWindowRight();
  go(lineStart + 80);
  EXPECT_EQ(Editor().vcol, 80);
  EXPECT_LT(Editor().c0, Editor().vcol);
  EXPECT_LE(Editor().vcol, Editor().c0 + 79);
}

}  // namespace
