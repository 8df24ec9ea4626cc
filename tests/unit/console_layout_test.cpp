// The fixed layout of the screen on the headless backend: the key line of
// every mode with its label styles, the status line with Line and Col and
// its messages, the welcome window, clearing the windows, and the mended
// faults of the transcript's drawing at column 80.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/textstyl.h"
#include "console/topandbo.h"
#include "console/user.h"
#include "platform/screen.h"
#include "snapshot_backend.h"

namespace {

class Layout : public ::testing::Test {
 protected:
  SnapshotBackend screen;
  void SetUp() override { ASSERT_TRUE(console::OpenConsole(false, &screen)); }
  void TearDown() override {
    EXPECT_EQ(console::InvariantFailures(), 0);
    console::CloseConsole();
  }
  static std::string Row(int row) {
    char buf[81];
    platform::ScreenRowText(row, 0, 79, buf);
    return buf;
  }
  static unsigned char Attr(int col, int row) { return platform::ScreenCell(col, row).attr; }
  // The style of every column of a row, as one letter per column: the
  // style's number in hex, or '?' for an attribute of no style.
  static std::string Styles(int row) {
    std::string s;
    for (int c = 0; c < 80; ++c) {
      char k = '?';
      for (int st = 11; st >= 0; --st)
        if (StyleAttr(st) == Attr(c, row)) k = "0123456789ab"[st];
      s.push_back(k);
    }
    return s;
  }
  static std::string Pad(std::string s) {
    s.resize(80, ' ');
    return s;
  }
};

TEST_F(Layout, KeyLineOfEveryMode) {
  // The texts of each mode in parts; parts in brackets are labels (style 3).
  const std::vector<std::string> entry = {"  ", "[F1]", " Help Menu  ", "[F2]", " Help with keys  ",
                                          "[F10]", " Main Menu    ", "[F3]", " Recall  "};
  struct Case {
    int mode;
    std::vector<std::string> parts;
    char lineStyle;
  } cases[] = {
      {0, {}, '4'},
      {1, {"  ", "[F1]", " Help with keys  ", "[Alt-X]", " Exit   ", "[Alt-F]", " Find  ",
           "[Alt-A]", " find Again "}, '4'},
      {2, entry, '4'},
      {3, entry, '4'},
      {4, entry, '4'},
      {5, {"[F2]", " Help  with editor   ", "[Alt-S]", " Save  ", "[Alt-X]", " Exit  ", "[F10]",
           " Edit Menu "}, '4'},
      {6, {"                      SAVING"}, 'b'},
      {7, {"                      SEARCHING"}, 'b'},
      {8, {}, 'b'},
      {12, {}, 'b'},
  };
  for (const Case& c : cases) {
    std::string text, styles;
    for (const std::string& part : c.parts) {
      text += part;
      styles += std::string(part.size(), part[0] == '[' ? '3' : c.lineStyle);
    }
    styles.resize(80, c.lineStyle);
    console::SetStyle(7);
    console::ShowKeyLine(c.mode);
    EXPECT_EQ(Row(0), Pad(text)) << c.mode;
    EXPECT_EQ(Styles(0), styles) << c.mode;
    // The main window is in use again, with the caller's style.
    EXPECT_EQ(platform::CurrentWindow(), console::MainWindow()) << c.mode;
    EXPECT_EQ(console::CurrentStyle(), 7) << c.mode;
  }
}

TEST_F(Layout, StatusLineNumbersAndMessages) {
  console::ShowLineCol(1234, 56);
  EXPECT_EQ(Row(24).substr(0, 24), "  Line  1234  Col  56   ");
  EXPECT_EQ(Styles(24), std::string(80, '4'));
  console::ShowStatusMessage("Press a key to abort");
  EXPECT_EQ(Row(24), Pad("  Line        Col       Press a key to abort"));
  console::ShowLineCol(7, 3);  // only the numbers change
  EXPECT_EQ(Row(24), Pad("  Line     7  Col   3   Press a key to abort"));
  console::ShowNeed("END");
  EXPECT_EQ(Row(24), Pad("  Line        Col        Need END to complete statement (Esc to cancel)."));
  EXPECT_EQ(Styles(24).substr(24, 15), "444444333444444");
  console::ShowRecallHint("recalls statement x");
  EXPECT_EQ(Row(24), Pad("  Line        Col        [F3] recalls statement x"));
  EXPECT_EQ(Styles(24).substr(22, 12), "443333334444");
  EXPECT_EQ(platform::CurrentWindow(), console::MainWindow());
}

// Numbers too long for their fields widen over the blanks after them and
// no further: "Col" and a message stay where they are, and a shorter number
// leaves none of the longer one's digits behind.
TEST_F(Layout, LongLineAndColNumbersKeepTheRestOfTheStatusLine) {
  console::ShowStatusMessage("msg");
  struct Case {
    int line, col;
    const char* shown;
  } cases[] = {
      {1, 1000, "  Line     1  Col 1000  msg"},
      {1, 10005, "  Line     1  Col 10005 msg"},
      {1, 999, "  Line     1  Col 999   msg"},
      {1, 123456, "  Line     1  Col 123456msg"},
      {1, 1234567, "  Line     1  Col ******msg"},
      {12345, 7, "  Line  12345 Col   7   msg"},
      {99, 7, "  Line    99  Col   7   msg"},
      {1234567, 7, "  Line  ******Col   7   msg"},
  };
  for (const Case& c : cases) {
    console::ShowLineCol(c.line, c.col);
    EXPECT_EQ(Row(24), Pad(c.shown)) << c.line << " " << c.col;
  }
  EXPECT_EQ(Styles(24), std::string(80, '4'));
}

// At the console: the cursor taken to column 1001 and back to 999 leaves
// no stale digit.
TEST_F(Layout, ColumnBeyond999AtTheConsole) {
  console::StartUserInput(true);  // the statement starts in column 5
  for (int i = 0; i < 996; ++i) screen.QueueKey(console::KeyRight);
  screen.QueueKey(console::KeyLeft);
  screen.QueueKey(console::KeyLeft);
  screen.QueueKey(console::KeyEsc);
  console::GetUserBuffer("");
  ASSERT_EQ(screen.snaps.size(), 999u);  // one at every key read
  EXPECT_EQ(screen.snaps[996].rows[24].substr(0, 24), "  Line     2  Col 1001  ");
  EXPECT_EQ(screen.snaps[997].rows[24].substr(0, 24), "  Line     2  Col 1000  ");
  EXPECT_EQ(screen.snaps[998].rows[24].substr(0, 24), "  Line     2  Col 999   ");
}

// After an output line of any length the next line shows from column 1:
// one of 78 characters (kind byte included) used to leave the whole window
// scrolled by one column (the SAVEAS banner is such a line).
TEST_F(Layout, AnOutputLineLeavesTheWindowUnscrolled) {
  for (int length : {76, 77, 78, 79, 100}) {
    console::StartNormalOutput();
    console::WriteS(std::string(static_cast<std::size_t>(length), 'a').c_str());
    console::WriteL();
    console::WriteS("next");
    console::UpdateScreen();
    EXPECT_EQ(console::Editor().c0, 0) << length;
    int cursorCol, cursorRow;
    bool visible;
    platform::ScreenCursor(cursorCol, cursorRow, visible);
    EXPECT_EQ(Row(cursorRow).substr(0, 5), " next") << length;
  }
}

// A status message stands in place of the Line and Col numbers; the next
// update, which every key of statement entry brings, shows them again.
TEST_F(Layout, StatusMessageHidesTheNumbersUntilTheNextKey) {
  console::StartUserInput(true);
  console::ShowStatusMessage(" Edit this statement, then [Enter] to execute");
  EXPECT_EQ(Row(24).substr(0, 24), "  Line        Col       ");
  screen.QueueText("ab");
  screen.QueueKey(console::KeyEnter);
  console::GetUserBuffer("");
  ASSERT_EQ(screen.snaps.size(), 3u);
  EXPECT_EQ(screen.snaps[1].rows[24].substr(0, 24), "  Line     2  Col   6   ");
  EXPECT_EQ(screen.snaps[2].rows[24].substr(0, 24), "  Line     2  Col   7   ");
  EXPECT_NE(screen.snaps[2].rows[24].find("Edit this statement"), std::string::npos);
}

TEST_F(Layout, WelcomeWindowAndTheKeyThatEndsIt) {
  console::CloseConsole();
  screen.shown = true;
  screen.QueueKey('w');  // ends the pause at once and is consumed
  ASSERT_TRUE(console::OpenConsole(false, &screen));
  EXPECT_FALSE(screen.KeyWaiting());
  ASSERT_EQ(screen.snaps.size(), 1u);
  const Snapshot& s = screen.snaps[0];
  EXPECT_EQ(s.Ch(20, 8), 201);
  EXPECT_EQ(s.Ch(60, 8), 187);
  EXPECT_EQ(s.Ch(20, 14), 200);
  EXPECT_EQ(s.Ch(60, 14), 188);
  EXPECT_EQ(s.attr[8][20], StyleAttr(4));
  EXPECT_EQ(s.rows[10].substr(30, 18), "WELCOME TO QORVELD");
  EXPECT_EQ(s.attr[10][30], StyleAttr(10));
  EXPECT_NE(s.rows[12].substr(24, 36).find_first_not_of(' '), std::string::npos);
  // Closed again: the main window shows the empty transcript.
  EXPECT_EQ(Row(10), std::string(80, ' '));
  EXPECT_EQ(Row(24).substr(0, 24), "  Line     1  Col   1   ");
  screen.shown = false;
}

TEST_F(Layout, ClearAllWindowsLeavesABlankScreenAndTheMainWindow) {
  console::ShowKeyLine(2);
  console::StartNormalOutput();
  console::WriteS("output");
  console::ClearForProgram();
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(Row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(Styles(r), std::string(80, '1')) << r;
  }
  EXPECT_EQ(platform::CurrentWindow(), console::MainWindow());
  int col, row;
  bool visible;
  platform::ScreenCursor(col, row, visible);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(row, 1);
  console::ClearAndRepaint();
  console::UpdateScreen();
  EXPECT_NE(Row(2).find("output"), std::string::npos);
}

// An error mark on a statement longer than the window: the highlight stops
// at column 79, and a full repaint blanks column 80 of every row, so no
// style-5 cell stays behind to drift onto other lines.
TEST_F(Layout, HighlightNeverReachesColumn80) {
  console::StartUserInput(true);
  std::string statement(120, 'x');
  for (char c : statement) console::insertChar(c);
  const console::EditorState& e = console::Editor();
  console::go(e.edx + 1);  // back to the start: the line shows from column 1
  console::UpdateScreen();
  const int row = e.vrow - e.r0;  // screen row of the statement (window row 1 is row 1)
  console::Highlight(e.edx + 60, e.edx + 110, 5);
  EXPECT_EQ(Attr(78, row), StyleAttr(5));
  EXPECT_NE(Attr(79, row), StyleAttr(5));
  EXPECT_EQ(platform::ScreenCell(79, row).ch, ' ');
  // Column 80 written by someone else is gone after a repaint.
  platform::WriteAt(80, row, "#", 1);
  console::SetStyle(5);
  platform::WriteAt(80, row + 1, "#", 1);
  console::SetStyle(0);
  console::RequestRedraw();
  console::UpdateScreen();
  for (int r = 1; r <= 23; ++r) {
    EXPECT_EQ(platform::ScreenCell(79, r).ch, ' ') << r;
    EXPECT_NE(Attr(79, r), StyleAttr(5)) << r;
  }
}

}  // namespace
