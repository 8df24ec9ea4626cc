// The diary and disk-error dialogs on the headless screen: their windows'
// texts, the answers of the disk-problem dialog, the cannot-open dialog,
// and the critical-error box, which waits for A, R or I in either case.
#include "console/dialog.h"
#include "snapshot_fixture.h"

namespace {

using snapshot_test::SnapshotTest;
using console::KeyEnter;
using console::KeyEsc;

class DiskDialogs : public SnapshotTest {};

TEST_F(DiskDialogs, DiskWriteProblemAnswers) {
  struct Case {
    int code;
    std::vector<int> keys;
    int answer;
    const char* name;  // afterwards
  };
  const Case cases[] = {
      {5, {KeyEsc}, 3, "d.txt"},
      {5, {'a'}, 1, "d.txt"},
      {5, {'A'}, 1, "d.txt"},
      {112, {'a'}, 2, "d.txt"},  // a new diskette: the same name opened anew
      {5, {'x', '7', 'A'}, 1, "d.txt"},
      {5, {'n', 'n', 'e', 'w', KeyEnter}, 2, "new"},
      {112, {'N', KeyEnter}, 2, ""},  // the name typed may be empty
      {5, {'n', 'x', KeyEsc}, 2, "d.txt"},  // Esc in the name keeps the old one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    SCOPED_TRACE(c.answer);
    for (int k : c.keys) screen.QueueKey(k);
    char name[control::PathCap + 1] = "d.txt";
    EXPECT_EQ(console::DiskWriteProblem(c.code, name), c.answer);
    EXPECT_STREQ(name, c.name);
    EXPECT_FALSE(screen.KeyWaiting());
  }
  EXPECT_EQ(screen.starved, 0);
}

TEST_F(DiskDialogs, DiskWriteProblemTexts) {
  char name[control::PathCap + 1] = "/tmp/some/diary.txt";
  Keys({'q', KeyEsc});
  console::DiskWriteProblem(116, name);
  ASSERT_EQ(screen.shots.size(), 2u);
  EXPECT_EQ(screen.bells, 1);  // the wrong key q
  const std::string& s = screen.shots[1];
  for (const char* line :
       {"We have a little problem here. I'm trying to write to", "the disk file /tmp/some/diary.txt",
        // (the window's 57 columns show the line's start)
        "DOS reports the following error: 116:               Disk ",
        "(Look it up in your DOS manual if you need more details.)",
        "Maybe you removed a diskette or deleted the diary during", "a shell escape.  Here's what we can do:",
        "   [A] try Again (after you've replaced the diskette)",
        "   [N] Open a New file (I'll prompt you for a name)", "   [Escape key] Cancel writing ",
        "Your choice ([A], [N], or [Esc]): q", "Press  A, N, or Esc: Your choice ([A], [N], or [Esc]):"}) {
    EXPECT_NE(s.find(line), std::string::npos) << line << "\n" << s;
  }
  // The window is closed again: the screen as before.
  EXPECT_EQ(Transcript().find("We have"), std::string::npos);
  char row[81];
  platform::ScreenRowText(4, 0, 79, row);
  EXPECT_EQ(std::string(row).find("little problem"), std::string::npos);

  Keys({KeyEsc});
  console::DiskWriteProblem(112, name);
  for (const char* line : {"The disk is full. Here's what we can do:",
                           "if you want to try again, put in a new diskette",
                           "and select [A] or [N] below, otherwise press [Escape]."})
    EXPECT_TRUE(Shown(line, 2)) << line;
  // A code without a text of its own.
  Keys({KeyEsc});
  console::DiskWriteProblem(77, name);
  EXPECT_TRUE(Shown("DOS reports the following error: 77: Unknown DOSError", 3));
}

TEST_F(DiskDialogs, AskNewDiaryName) {
  char name[control::PathCap + 1] = "bad/name";
  Keys({KeyEsc});
  EXPECT_FALSE(console::AskNewDiaryName(name));
  EXPECT_STREQ(name, "bad/name");
  EXPECT_TRUE(Shown(" New diary file name (or [Esc]): bad/name"));
  EXPECT_TRUE(Shown("(You can use the SaveAs command command later)"));

  Type("ok.txt");  // the first printable key replaces the default
  Keys({KeyEnter});
  EXPECT_TRUE(console::AskNewDiaryName(name));
  EXPECT_STREQ(name, "ok.txt");

  Keys({console::KeyEnd});
  Type("2");
  Keys({KeyEnter});
  EXPECT_TRUE(console::AskNewDiaryName(name));  // End keeps the default and adds to it
  EXPECT_STREQ(name, "ok.txt2");
  EXPECT_EQ(screen.starved, 0);
}

TEST_F(DiskDialogs, CriticalErrorBoxWaitsForAbortRetryOrIgnore) {
  struct Case {
    std::vector<int> keys;
    char answer;
  };
  const Case cases[] = {{{'a'}, 'A'}, {{'R'}, 'R'}, {{'i'}, 'I'},
                        {{'x', KeyEsc, KeyEnter, '1', 'r'}, 'R'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    for (int k : c.keys) screen.QueueKey(k);
    EXPECT_EQ(console::CriticalErrorBox(113), c.answer);
    EXPECT_FALSE(screen.KeyWaiting());
  }
  const std::string& s = screen.shots.back();
  EXPECT_NE(s.find("              CRITICAL ERROR!               "), std::string::npos) << s;
  EXPECT_NE(s.find(" Disk write protected or improperly inserted "), std::string::npos) << s;
  EXPECT_NE(s.find("       [A]bort, [R]etry, [I]gnore?          "), std::string::npos) << s;
  // The window at (25, 10): its interior starts at column 26 of row 11.
  EXPECT_EQ(s.substr(12 * 81 + 26, 44), "              CRITICAL ERROR!               ");
}

}  // namespace
