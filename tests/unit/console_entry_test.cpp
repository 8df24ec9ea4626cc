// Statement entry on the headless screen: typing, the editing keys,
// scrolling, recall and the invariants through scripted runs of keys.
#include <string>

#include "console_fixture.h"
#include "control/errors.h"

using namespace console;

namespace {

class Entry : public ConsoleTest {};

TEST_F(Entry, TypedStatementIsHandedOutAfterThePromptMarker) {
  Enter("x = 3");
  EXPECT_EQ(Statement(), "x = 3\r\n");
  EXPECT_EQ(UserBuffer.text[UserBuffer.TxMin - 1], '\x07');
  EXPECT_EQ(UserBuffer.TxMax, UserBuffer.Tx);
  EXPECT_EQ(UserBuffer.text[UserBuffer.TxMax], '\n');
  EXPECT_EQ(Content(), "\x03\r\n\x01#>\x07x = 3\r\n");
}

struct KeyCase {
  const char* what;
  const char* typed;
  std::initializer_list<int> keys;  // after the typed text
  const char* statement;
};

TEST_F(Entry, EditingKeys) {
  const KeyCase cases[] = {
      {"Enter in mid-line splits", "x = 3", {KeyLeft, KeyLeft, KeyEnter}, "x =\r\n 3"},
      {"Shift+Enter submits unsplit", "x = 3", {KeyLeft, KeyLeft, KeyShiftEnter}, "x = 3\r\n"},
      {"Backspace", "abc", {KeyBackspace, KeyEnter}, "ab\r\n"},
      {"Del under the cursor", "abc", {KeyLeft, KeyLeft, KeyDel, KeyShiftEnter}, "ac\r\n"},
      {"Home then type", "bc", {KeyHome, 'a', KeyShiftEnter}, "abc\r\n"},
      {"typing beyond the end pads", "ab", {KeyRight, KeyRight, KeyRight, 'c', KeyEnter}, "ab   c\r\n"},
      {"End drops trailing blanks", "ab", {KeyRight, KeyRight, 'c', KeyBackspace, KeyEnd, 'd', KeyEnter},
       "abd\r\n"},
      {"Ctrl-Y empties the prompt line", "abc", {KeyCtrlY, 'z', KeyEnter}, "z\r\n"},
      {"Backspace at the statement start does nothing", "", {KeyBackspace, 'q', KeyEnter}, "q\r\n"},
      {"keys without an action change nothing", "ab",
       {0, 9, 10, 127, 128, 200, 255, 256, KeyIns, KeyF4, KeyAltQ, 400, 65535, KeyEnter}, "ab\r\n"},
      {"Left stops at column 1", "a", {KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyLeft, 'b', KeyShiftEnter},
       "ba\r\n"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    InitUser();
    StartUserInput(true);
    Type(c.typed);
    for (int k : c.keys) screen.QueueKey(k);
    GetUserBuffer("");
    EXPECT_EQ(Statement(), c.statement);
    EXPECT_EQ(screen.starved, 0);
  }
}

TEST_F(Entry, EscSubmitsAnEmptyStatementAndEmptiesThePromptLine) {
  StartUserInput(true);
  Type("abc");
  Keys({KeyEnter});
  GetUserBuffer("");
  Keys({'d', 'e', KeyEsc});
  GetUserBuffer("END");  // continuation: Esc cancels the whole statement
  EXPECT_EQ(UserBuffer.TxMax, UserBuffer.TxMin - 1);
  Enter("q");
  Keys({KeyEsc});
  StartUserInput(true);
  Type("zzz");
  Keys({KeyEsc});
  GetUserBuffer("");
  EXPECT_EQ(UserBuffer.TxMax, UserBuffer.TxMin - 1);
  EXPECT_EQ(Content().substr(Content().size() - 4), "\x01#>\x07");
}

TEST_F(Entry, ContinuationIsReadAgainFromTheFirstLine) {
  Enter("for i=1:3");
  EXPECT_EQ(Statement(), "for i=1:3\r\n");
  int first = UserBuffer.TxMin;
  Type("end");
  Keys({KeyEnter});
  GetUserBuffer("END");
  EXPECT_EQ(UserBuffer.TxMin, first);
  EXPECT_EQ(Statement(), "for i=1:3\r\nend\r\n");
  EXPECT_NE(Row(24).find(" Need END to complete statement (Esc to cancel)."), std::string::npos);
}

TEST_F(Entry, BackspaceAtALineStartJoinsTheLines) {
  Enter("ab");
  Keys({KeyBackspace, 'c', KeyEnter});
  GetUserBuffer("expression");
  EXPECT_EQ(Statement(), "abc\r\n");
}

TEST_F(Entry, TypingAboveThePromptInsertsAtTheStatementStart) {
  Enter("first");
  StartUserInput(true);
  Type("yz");
  Keys({KeyUp, KeyUp, 'a', KeyShiftEnter});
  GetUserBuffer("");
  EXPECT_EQ(Statement(), "ayz\r\n");
  Keys({KeyUp, KeyDel, KeyEsc});  // a deletion up there only moves to the end
  StartUserInput(true);
  GetUserBuffer("");
  EXPECT_NE(Content().find("#>\x07" "first\r\n"), std::string::npos);
}

TEST_F(Entry, LongLineScrollsHorizontallyAtColumn78) {
  std::string typed(80, 'w');
  StartUserInput(true);
  for (char c : typed) insertChar(c);
  UpdateScreen();
  // Kind byte, "#>", marker, 80 characters: the cursor is in column 85.
  EXPECT_EQ(Editor().vcol, 85);
  EXPECT_EQ(Editor().c0, 85 - 78);
  int col, row;
  bool shown;
  platform::ScreenCursor(col, row, shown);
  EXPECT_EQ(col, 77);  // window column 78
  EXPECT_EQ(Row(Editor().vrow - Editor().r0)[77], ' ');
  EXPECT_EQ(Row(Editor().vrow - Editor().r0)[76], 'w');
  go(Editor().edx + 1);  // Home: left of the scrolled part
  UpdateScreen();
  EXPECT_EQ(Editor().c0, 0);
  EXPECT_EQ(Row(Editor().vrow - Editor().r0).substr(0, 6), " #> ww");
  EXPECT_EQ(Row(Editor().vrow - Editor().r0)[79], ' ');  // column 80 never written
}

TEST_F(Entry, WindowMovesKeepTheCursorInside) {
  for (int i = 0; i < 40; ++i) {
    StartNormalOutput();
    WriteN(static_cast<unsigned long>(i), 1);
  }
  StartUserInput(true);
  Keys({KeyPgUp, KeyPgUp, KeyCtrlPgUp, KeyCtrlPgDn, KeyCtrlPgDn, KeyDown, KeyCtrlRight, KeyCtrlRight,
        KeyCtrlLeft, KeyCtrlHome, KeyPgDn, KeyCtrlEnd, KeyUp, KeyCtrlZ, KeyCtrlW, KeyEsc});
  GetUserBuffer("");
  EXPECT_EQ(screen.starved, 0);
  // ClearScreen leaves the last line on the top row.
  ClearScreen();
  EXPECT_EQ(Editor().vrow - Editor().r0, 1);
  EXPECT_EQ(Row(1).substr(0, 3), " #>");
  EXPECT_EQ(Row(2).substr(0, 3), "   ");
}

// ---- Recall -------------------------------------------------------------------

class Recall : public ConsoleTest {
 protected:
  // x = 3 typed and displayed, an error line, a DISP line, a fresh prompt.
  void SetUp() override {
    ConsoleTest::SetUp();
    Enter("x = 3");
    ShowScalar("x", "        3.000");
    StartErrorHeader("[", 48, "]");
    WriteS("User break in interpreter");
    WriteL();
    StartNormalOutput();
    WriteS("hello");
    WriteL();
    StartUserInput(true);
  }
  // Moves up n lines from the prompt and presses F3.
  void RecallFrom(int up, std::initializer_list<int> after) {
    for (int i = 0; i < up; ++i) screen.QueueKey(KeyUp);
    screen.QueueKey(KeyF3);
    for (int k : after) screen.QueueKey(k);
    GetUserBuffer("");
  }
  std::string Status() { return Row(24); }
};

TEST_F(Recall, F3OnAnEmptyPromptRecallsThePreviousStatement) {
  RecallFrom(0, {KeyShiftEnter});
  EXPECT_EQ(Statement(), "x = 3\r\n");
}

TEST_F(Recall, F3OnAMatrixRecallsItForEditing) {
  // Lines from the prompt up: empty, "hello", empty, error, empty, matrix row.
  RecallFrom(6, {KeyShiftEnter});
  EXPECT_EQ(Statement(), "x = \r\n [        3.000     ]\r\n");
}

TEST_F(Recall, F3BelowTheLastMatrixRowDoesNothing) {
  const std::string before = Content();
  RecallFrom(5, {KeyShiftEnter});  // the blank line below x's matrix
  EXPECT_EQ(Statement(), "\r\n") << "nothing was recalled";
  EXPECT_EQ(Content().substr(0, before.size() - 1), before.substr(0, before.size() - 1));
}

TEST_F(Recall, F3OnAnErrorLineSubmitsTheExplanationAtOnce) {
  RecallFrom(4, {});
  std::string s = Statement();
  EXPECT_EQ(s.substr(0, 5), "TYPE ");
  EXPECT_NE(s.find("QORVELD.ERR [48]\r\n"), std::string::npos) << s;
  EXPECT_EQ(screen.starved, 0);
}

TEST_F(Recall, HintsNameWhatF3Would) {
  struct HintCase {
    int up;
    const char* hint;
  };
  const HintCase cases[] = {
      {0, " Enter a new statement/ [F3] to edit the last"},
      {2, " [F3] " " does nothing "},  // the DISP line: no matrix follows
      {4, " [F3] explains error number [48]"},
      {5, " [F3] " " does nothing "},  // below the last matrix row
      {6, " [F3] edits matrix x = "},
      {9, " [F3] recalls statement x = 3"},
      {10, " [F3] " " does nothing "},  // the first line: no matrix follows closely
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.up);
    InitUser();
    SetUp();
    // The hint is shown after a vertical move.
    for (int i = 0; i < c.up - 1; ++i) moveCursorUp(1);
    screen.QueueKey(c.up > 0 ? KeyUp : KeyDown);
    screen.QueueKey(KeyEsc);
    GetUserBuffer("");
    EXPECT_NE(Status().find(c.hint), std::string::npos) << Status();
  }
}

// On the prompt line, left of where the statement begins, F3 still recalls
// the last statement, and the hint says so rather than naming the
// statement being typed.
TEST_F(Recall, HintOnThePromptLineNamesTheLastStatement) {
  Type("abc");
  Keys({KeyUp, KeyHome, KeyDown, KeyF3, KeyShiftEnter});
  GetUserBuffer("");
  EXPECT_EQ(Statement(), "x = 3\r\n");
  StartUserInput(true);
  Type("abc");
  Keys({KeyUp, KeyHome, KeyDown, KeyEsc});
  GetUserBuffer("");
  EXPECT_NE(Status().find(" Enter a new statement/ [F3] to edit the last"), std::string::npos) << Status();
}

// With the statement being typed at its longest, the explanation request
// still takes its place and is submitted (the statement cannot grow into
// the room the request needs).
TEST(RecallWhenFull, ExplanationReplacesTheLongestStatement) {
  platform::HeadlessBackend screen;
  ASSERT_TRUE(OpenConsole(false, &screen));
  StartErrorHeader("[", 48, "]");
  WriteS("User break in interpreter");
  WriteL();
  StartUserInput(true);
  while (insertChar('q')) {
  }
  screen.QueueKey(KeyUp);  // the line below the error header
  screen.QueueKey(KeyF3);
  GetUserBuffer("");
  std::string s(UserBuffer.text + UserBuffer.TxMin,
                static_cast<std::size_t>(UserBuffer.TxMax - UserBuffer.TxMin + 1));
  EXPECT_EQ(s.substr(0, 5), "TYPE ");
  EXPECT_NE(s.find("[48]"), std::string::npos);
  // The request names the explanation file by its path, which may hold a q
  // of its own: what must be gone is the typed run of them.
  EXPECT_EQ(s.find("qqqq"), std::string::npos) << s;
  EXPECT_EQ(screen.starved, 0);
  EXPECT_EQ(InvariantFailures(), 0);
  CloseConsole();
}

TEST_F(Recall, F3WhereNothingIsRecalledChangesNothing) {
  std::string before = Content();
  for (int i = 0; i < 2; ++i) moveCursorUp(1);  // the DISP line
  Keys({KeyF3});
  screen.QueueKey(KeyEsc);
  GetUserBuffer("");
  EXPECT_EQ(Content(), before);
  InitUser();
  StartUserInput(true);
  Keys({KeyF3, KeyEsc});  // no earlier statement at all
  before = Content();
  GetUserBuffer("");
  EXPECT_EQ(Content(), before);
}

// A long pseudo-random run of keys over a transcript with statements, a
// matrix, an error header, a long line and more lines than the window
// holds, growing until old text is discarded: the invariants hold after
// every operation (the fixture counts the failed checks), no internal
// failure is reported, and every statement handed out lies after its
// prompt and holds only characters that can be typed, carriage returns and
// line feeds.
TEST_F(Entry, InvariantsHoldThroughARandomRunOfKeys) {
  Enter("x = 3");
  ShowScalar("x", "        3.000");
  StartErrorHeader("[", 48, "]");
  WriteS("User break in interpreter");
  WriteL();
  Enter(std::string(120, 'w').c_str());
  for (int i = 0; i < 30; ++i) {
    StartNormalOutput();
    WriteN(static_cast<unsigned long>(i), 3);
  }
  const int keys[] = {'a', 'b', ' ', '1', '=', KeyEnter, KeyShiftEnter, KeyEsc, KeyBackspace, KeyDel,
                      KeyCtrlY, KeyEnd, KeyHome, KeyLeft, KeyRight, KeyUp, KeyDown, KeyPgUp, KeyPgDn,
                      KeyCtrlHome, KeyCtrlEnd, KeyCtrlPgUp, KeyCtrlPgDn, KeyCtrlLeft, KeyCtrlRight,
                      KeyCtrlS, KeyCtrlD, KeyCtrlE, KeyCtrlX, KeyCtrlR, KeyCtrlC, KeyCtrlW, KeyCtrlZ,
                      KeyCtrlA, KeyCtrlF, KeyF1, KeyF2, KeyF3, KeyF10, 0, 9, 127, 200, 255, 256, KeyIns, 400};
  const int count = static_cast<int>(sizeof keys / sizeof keys[0]);
  const int bombs = control::BombCount();
  unsigned seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<unsigned>(count));
  };
  bool scrolled = false;
  int discards = 0;
  for (int statement = 0; statement < 2000; ++statement) {
    SCOPED_TRACE(statement);
    StartUserInput(true);
    for (int i = 0; i < 20; ++i) {
      int k = keys[next()];
      // Long runs of right moves and typing reach the horizontal scroll.
      for (int r = (k == KeyRight || k == 'a') ? 30 : 1; r > 0; --r) screen.QueueKey(k);
    }
    screen.QueueKey(KeyShiftEnter);
    GetUserBuffer("");
    const EditorState& e = Editor();
    ASSERT_EQ(UserBuffer.TxMin, e.edx + 1);
    ASSERT_EQ(UserBuffer.TxMax, e.btx - 1);
    for (char c : Statement()) {
      unsigned char u = static_cast<unsigned char>(c);
      ASSERT_TRUE((u >= 32 && u <= 126) || u == '\r' || u == '\n') << int(u);
    }
    ASSERT_EQ(InvariantFailures(), 0);
    scrolled = scrolled || e.c0 > 0;
    if (e.text[e.atx + 1] == '\x02') ++discards;
    if (statement % 7 == 0) ShowScalar("ans", "        1.000");
    while (screen.KeyWaiting()) screen.ReadKey();  // what a submit left over
  }
  EXPECT_EQ(control::BombCount(), bombs);
  EXPECT_TRUE(scrolled);
  EXPECT_GT(discards, 0);
}

// A syntax error's span is shown in the highlight style before every key of
// statement entry, until normal output clears it.
TEST(ErrorMark, ShownBeforeEveryKeyUntilNormalOutput) {
  // Notes the colour of one cell whenever statement entry waits for a key.
  struct Watching : platform::HeadlessBackend {
    int col = 0, row = 0;
    std::string seen;
    int ReadKey() override {
      seen.push_back(static_cast<char>(platform::ScreenCell(col, row).attr));
      return HeadlessBackend::ReadKey();
    }
  } screen;
  ASSERT_TRUE(OpenConsole(false, &screen));
  StartUserInput(true);
  screen.QueueText("x = 3 +");
  screen.QueueKey(KeyEnter);
  GetUserBuffer("");
  const int plus = UserBuffer.TxMin + 6;
  StartErrorHeader("{", 3, "}");
  WriteS("Expression expected");
  MarkErrorSpan(plus, plus);
  StartUserInput(true);
  screen.row = 2;  // the statement's screen row (the start-up line is row 1)
  char text[81];
  platform::ScreenRowText(screen.row, 0, 79, text);
  screen.col = static_cast<int>(std::string(text).find('+'));
  ASSERT_EQ(std::string(text).substr(0, static_cast<std::size_t>(screen.col) + 1), " #> x = 3 +");
  const char marked = static_cast<char>(platform::MakeAttr(10, 5));     // style 5
  const char statement = static_cast<char>(platform::MakeAttr(14, 0));  // style 0
  screen.seen.clear();
  screen.QueueText("yy");
  screen.QueueKey(KeyF1);   // the topic menu reads a key too
  screen.QueueKey(KeyEsc);  // no topic chosen: the window is repainted
  screen.QueueKey(KeyShiftEnter);
  GetUserBuffer("");
  EXPECT_EQ(screen.seen, std::string(5, marked));
  StartNormalOutput();
  StartUserInput(true);
  screen.seen.clear();
  screen.QueueKey(KeyCtrlHome);
  screen.QueueKey(KeyShiftEnter);
  GetUserBuffer("");
  EXPECT_EQ(screen.seen, std::string(2, statement));
  EXPECT_EQ(InvariantFailures(), 0);
  CloseConsole();
}

// ---- Internal failures ------------------------------------------------------

TEST_F(Entry, FailedInvariantIsReportedWithTheStateDump) {
  EditorState broken = SaveEditorState();
  broken.vrow = 0;
  RestoreEditorState(broken);
  screen.QueueKey('k');  // "Press a key: " of the dump
  ::testing::internal::CaptureStderr();
  moveCursorLeft();
  std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(InvariantFailures(), 1);
  EXPECT_NE(report.find("invariance fails at moveCursorLeft. Bad relations are:   8 13\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("atx =0   arx=0  alx=0  cx=1 btx=2\nvrow=0 vcol=1   c0=0  r0=0\n\ntext^[cx]=3  \n"
                        "redraw=false\ndoing= getting \n dyx=0 edx=1\n"
                        "  UserBuffer.TxMin=0  UserBuffer.Tx=2  UserBuffer.TxMax=2\nPress a key: k"),
            std::string::npos)
      << report;
  EXPECT_TRUE(Editor().redraw);
  InitUser();  // a fresh transcript for the fixture's own check
}

TEST_F(Entry, GoOutsideTheTextIsRefused) {
  screen.QueueKey('c');  // continue after the internal-failure report
  screen.QueueKey('k');  // the state dump's key
  ::testing::internal::CaptureStderr();
  go(0);
  std::string report = ::testing::internal::GetCapturedStderr();
  // The report names the module by the position; the dump follows. The
  // fixture checks that the state is still sound.
  std::string screenText;
  for (int row = 0; row < 25; ++row) screenText += Row(row) + "\n";
  EXPECT_NE((report + screenText).find("User: position of Bomb =   48"), std::string::npos)
      << report << screenText;
  EXPECT_NE(report.find("atx =0"), std::string::npos) << report;
}

// ---- Input line ---------------------------------------------------------------

TEST_F(Entry, ReadInputLineReturnsTheTypedTextOrEsc) {
  StartNormalOutput();
  WriteS("x? ");
  Type("42");
  Keys({KeyLeft, KeyBackspace, KeyHome, '-', KeyEnter});
  char s[81];
  ReadInputLine(s, 80);
  EXPECT_STREQ(s, "-2");
  WriteS("y? ");
  Keys({KeyEsc});
  ReadInputLine(s, 80);
  EXPECT_EQ(s[0], 27);
  EXPECT_EQ(s[1], 0);
  WriteS("z? ");
  Type("abcdef");
  Keys({KeyEnter});
  char small[4];
  ReadInputLine(small, 3);
  EXPECT_STREQ(small, "abc");
}

}  // namespace
