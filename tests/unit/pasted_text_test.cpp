// Text pasted into the terminal is typed text: each pasted line is a
// statement at its own prompt, a paste that arrives while a statement runs
// neither reaches the break poll nor answers a pop-up, and it waits for the
// next prompt. Whole sessions on the headless screen, whose queue keeps
// typed keys and pasted text in the order they came.
#include <fstream>
#include <string>

#include "session_fixture.h"

namespace {

class PastedText : public session_test::ScreenSession {};

TEST_F(PastedText, EachPastedLineIsAStatementAtItsOwnPrompt) {
  screen.QueuePaste("p1 = 11\np2 = 22\np3 = 33\n");
  for (int i = 0; i < 3; ++i) session_test::TopLevelStatement();
  const std::string t = Transcript();
  for (const char* s : {"#>\x07p1 = 11\n", "#>\x07p2 = 22\n", "#>\x07p3 = 33\n", "33.000"})
    EXPECT_NE(t.find(s), std::string::npos) << s;
  EXPECT_EQ(screen.starved, 0);
}

TEST_F(PastedText, APasteWaitsForThePromptPastTheBreakPollAndPopUps) {
  // Pasted while a loop runs: the poll sees no key, so nothing is asked.
  screen.QueueText("i = 0; while i < 2000, i = i + 1; end");
  screen.QueueKey(console::KeyEnter);
  screen.QueuePaste("a = 1;\nb = 2;\n");
  session_test::TopLevelStatement();
  EXPECT_EQ(screen.starved, 0) << "no Abort question took a key";
  // Pasted before a pop-up asks: the typed key answers it (Esc cancels the
  // diary), and the pasted line is the next statement.
  session_test::TopLevelStatement();
  session_test::TopLevelStatement();
  screen.QueueText("c = a + b");
  screen.QueueKey(console::KeyEnter);
  session_test::TopLevelStatement();
  std::ofstream("DIARY.") << "old\r\n";
  screen.QueueText("diary");
  screen.QueueKey(console::KeyEnter);
  screen.QueuePaste("o\nd = c\n");
  screen.QueueKey(console::KeyEsc);
  for (int i = 0; i < 3; ++i) session_test::TopLevelStatement();
  const std::string t = Transcript();
  EXPECT_NE(t.find("Request to open diary is cancelled."), std::string::npos);
  EXPECT_FALSE(env::DiaryOpen);
  EXPECT_NE(t.find("#>\x07o\n"), std::string::npos) << "the pasted line came after the pop-up";
  EXPECT_NE(t.find("#>\x07" "d = c\n"), std::string::npos);
  EXPECT_NE(t.find("3.000"), std::string::npos) << "a and b were pasted and ran";
  EXPECT_EQ(screen.starved, 0);
}

}  // namespace
