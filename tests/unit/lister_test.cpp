// The lister and the editor on the transcript's editor: loading, their keys,
// Find and find Again, saving (also when it fails), and the transcript
// restored exactly afterwards.
#include <sys/stat.h>

#include <cstring>

#include "lister_fixture.h"

namespace {

using namespace console;
using lister_test::ListerTest;
using lister_test::Snap;
using lister_test::StyleAttr;

// Sixty numbered lines; line 40 holds the word Marker.
std::string LongFile() {
  std::string s;
  for (int i = 1; i <= 60; ++i) {
    s += "line " + std::to_string(i);
    if (i == 40) s += " with the Marker";
    s += "\r\n";
  }
  return s;
}

bool RowHasAttr(const Snap& s, int row, unsigned char attr) {
  for (int col = 0; col < platform::ScreenCols; ++col)
    if (s.attrs[row][col] == attr) return true;
  return false;
}

TEST_F(ListerTest, ListingOpensAtTheFoundLineUnhighlightedAndRestoresTheTranscript) {
  StartNormalOutput();
  WriteS("some output");
  WriteL();
  const EditorState before = Editor();
  const std::string transcript = Transcript();
  const Snap screenBefore = lister_test::TakeSnap();
  Write("long.txt", LongFile());
  Keys({KeyAltX});
  List("long.txt", "MARKER");
  ASSERT_EQ(screen.snaps.size(), 1u);
  const Snap& shown = screen.snaps[0];
  EXPECT_EQ(shown.rows[1].substr(0, 24), "line 40 with the Marker ");
  EXPECT_FALSE(RowHasAttr(shown, 1, StyleAttr(5))) << "the first search's match is not highlighted";
  EXPECT_EQ(shown.attrs[1][0], StyleAttr(6));
  EXPECT_NE(shown.rows[24].find("Listing long.txt"), std::string::npos) << shown.rows[24];
  EXPECT_NE(shown.rows[0].find("[Alt-X] Exit"), std::string::npos) << shown.rows[0];
  EXPECT_EQ(shown.editor.doing, Listing);
  EXPECT_EQ(std::string(SearchPattern.c_str()), "MARKER");

  // Back in the transcript exactly as it was, window position included.
  const EditorState& after = Editor();
  EXPECT_EQ(after.text, before.text);
  EXPECT_EQ(after.doing, Getting);
  for (auto [a, b] : {std::pair{after.atx, before.atx}, {after.btx, before.btx}, {after.arx, before.arx},
                      {after.alx, before.alx}, {after.cx, before.cx}, {after.edx, before.edx},
                      {after.dyx, before.dyx}, {after.c0, before.c0}, {after.r0, before.r0},
                      {after.vrow, before.vrow}, {after.vcol, before.vcol}})
    EXPECT_EQ(a, b);
  EXPECT_EQ(Transcript(), transcript);
  const Snap back = lister_test::TakeSnap();
  for (int row = 1; row <= MainRows; ++row) EXPECT_EQ(back.rows[row], screenBefore.rows[row]) << row;
}

TEST_F(ListerTest, FindHighlightsAndFindAgainGoesToTheNextMatch) {
  Write("f.txt", "one abc\r\ntwo\r\nABC three\r\n");
  Keys({KeyAltF});
  Type("abc");
  Keys({KeyEnter, KeyAltA, KeyAltA, KeyEsc, KeyEsc});
  List("f.txt");
  // Reads: the lister's key, the Find box's three letters and Enter, then
  // the lister again before each of Alt-A, Alt-A, Esc (the message box),
  // Esc (leave).
  ASSERT_EQ(screen.snaps.size(), 9u);
  const Snap& first = screen.snaps[5];
  EXPECT_EQ(first.editor.cx, 1 + 7) << "just after the first match";
  for (int col = 4; col <= 6; ++col) EXPECT_EQ(first.attrs[1][col], StyleAttr(5)) << col;
  const Snap& second = screen.snaps[6];
  EXPECT_EQ(second.editor.vrow, 3);
  EXPECT_EQ(second.editor.vcol, 4) << "the next occurrence, not the same";
  for (int col = 0; col <= 2; ++col) EXPECT_EQ(second.attrs[3][col], StyleAttr(5)) << col;
  // A third search finds nothing: the message, and the cursor stays.
  const Snap& none = screen.snaps[7];
  EXPECT_TRUE(none.Shows("\"abc\" not found. Press a key:")) << none.rows[10];
  EXPECT_EQ(none.editor.cx, second.editor.cx);
  EXPECT_EQ(screen.starved, 0);
}

TEST_F(ListerTest, EscInTheFindBoxSearchesNothing) {
  Write("f.txt", "abc abc\r\n");
  SearchPattern = "abc";
  Keys({KeyAltF, KeyEsc, KeyAltA, KeyEsc});
  List("f.txt");
  EXPECT_EQ(std::string(SearchPattern.c_str()), "");
  ASSERT_EQ(screen.snaps.size(), 4u);
  EXPECT_EQ(screen.snaps[2].editor.cx, 1) << "no search after Esc";
  EXPECT_EQ(screen.snaps[3].editor.cx, 1) << "find Again with an empty pattern does nothing";
  EXPECT_FALSE(screen.snaps[3].Shows("not found"));
}

TEST_F(ListerTest, AMissingFileGivesTheLoadErrorAndNoListing) {
  List("nosuch.txt");
  EXPECT_TRUE(screen.snaps.empty()) << "no key was read";
  EXPECT_NE(Transcript().find("<23>\x04: nosuch.txt not found"), std::string::npos);
  EXPECT_EQ(Editor().doing, Getting);
}

TEST_F(ListerTest, FilesThatDoNotFitAreReportedAndNotShown) {
  // One byte more than a loaded text may hold: the message box, then the
  // load error in the transcript.
  Write("huge.txt", std::string(59999, 'a'));
  Keys({KeyEsc});
  List("huge.txt");
  ASSERT_EQ(screen.snaps.size(), 1u);
  EXPECT_TRUE(screen.snaps[0].Shows("File too long Press a key:"));
  EXPECT_NE(Transcript().find("<21>\x04: File too long"), std::string::npos);
  // The editor needs 30000 bytes of room even for a small file.
  Write("small.txt", "abc");
  const std::size_t budget = platform::HeapBudget();
  platform::SetHeapBudget(platform::HeapAllocated() + 20000);
  Edit("small.txt");
  platform::SetHeapBudget(budget);
  EXPECT_TRUE(screen.snaps.empty());
  EXPECT_NE(Transcript().find("<26>\x04: No memory left"), std::string::npos);
  EXPECT_EQ(Editor().doing, Getting);
}

TEST_F(ListerTest, ListerIgnoresTypingEnterAndDel) {
  Write("f.txt", "abc\r\ndef\r\n");
  Keys({'a', 'b', KeyEnter, KeyDel, KeyBackspace, KeyCtrlY, KeyShiftEnter, KeyEsc});
  List("f.txt");
  ASSERT_EQ(screen.snaps.size(), 8u);
  const Snap& last = screen.snaps.back();
  EXPECT_EQ(last.text, "abc\r\ndef\r\n");
  EXPECT_EQ(last.editor.cx, 1);
  EXPECT_FALSE(last.editor.modified);
}

TEST_F(ListerTest, ListerLeavesOnEveryLeavingKey) {
  Write("f.txt", "abc\r\n");
  for (int key : {KeyEsc, int('q'), int('Q'), int('x'), int('X'), KeyAltQ, KeyAltX}) {
    Keys({key});
    List("f.txt");
    EXPECT_EQ(screen.snaps.size(), 1u) << key;
    EXPECT_EQ(Editor().doing, Getting) << key;
  }
  // The listing menu's "X" leaves too.
  Keys({KeyF10, 'x'});
  List("f.txt");
  EXPECT_EQ(screen.snaps.size(), 2u);
  EXPECT_EQ(screen.starved, 0);
}

TEST_F(ListerTest, ListerMovesOverTheText) {
  Write("long.txt", LongFile());
  struct Case {
    std::initializer_list<int> keys;
    int vrow, vcol;
  };
  const Case cases[] = {
      {{KeyCtrlEnd}, 61, 1},              // the end sentinel's empty last line
      {{KeyPgDn}, 24, 1},
      {{KeyPgDn, KeyPgUp}, 1, 1},
      {{KeyDown, KeyDown, KeyUp}, 2, 1},
      {{KeyCtrlX, KeyCtrlE, KeyCtrlX}, 2, 1},
      {{KeyEnd}, 1, 8},                   // on the line feed
      {{KeyRight, KeyRight, KeyHome}, 1, 1},
      {{KeyCtrlD, KeyCtrlD, KeyCtrlS}, 1, 2},
      {{KeyCtrlEnd, KeyCtrlHome}, 1, 1},
  };
  for (const Case& c : cases) {
    Keys(c.keys);
    Keys({KeyEsc});
    List("long.txt");
    const Snap& last = screen.snaps.back();
    EXPECT_EQ(last.editor.vrow, c.vrow);
    EXPECT_EQ(last.editor.vcol, c.vcol);
  }
}

TEST_F(ListerTest, KeyHelpAndTheMenusOfBothWindows) {
  Write("f.txt", "abc\r\n");
  screen.typeAhead = false;
  Keys({KeyF1, 'k', KeyF10, 'h', 'k', KeyF10, KeyEsc, KeyEsc});
  List("f.txt");
  ASSERT_EQ(screen.snaps.size(), 8u);
  EXPECT_TRUE(screen.snaps[1].Shows(" Help With  Listing "));
  EXPECT_TRUE(screen.snaps[3].Shows("[R]epeat last find"));
  EXPECT_TRUE(screen.snaps[4].Shows(" Help With  Listing "));
  EXPECT_NE(screen.snaps[5].rows[24].find("Listing f.txt"), std::string::npos) << "shown again after the help";
  EXPECT_NE(screen.snaps[5].rows[0].find("[Alt-F] Find"), std::string::npos);
  // The edit menu saves; F2 is the editing key help.
  Keys({'w', KeyF10, 's', KeyF2, 'k', KeyF10, 'x'});
  Edit("f.txt");
  EXPECT_EQ(Read("f.txt"), "wabc\r\n");
  ASSERT_EQ(screen.snaps.size(), 7u);
  EXPECT_TRUE(screen.snaps[2].Shows("[S]ave file"));
  EXPECT_TRUE(screen.snaps[4].Shows(" Help With  Editing "));
  EXPECT_NE(screen.snaps[5].rows[0].find("[Alt-S] Save"), std::string::npos);
  EXPECT_EQ(screen.starved, 0);
}

// ---- The editor ---------------------------------------------------------------

TEST_F(ListerTest, EditorEditsAndSavesExactlyWhatItShows) {
  Write("e.txt", "zap\r\nalpha\r\nbeta   \r\ngamma\r\n");
  Keys({KeyCtrlY});           // "zap" goes
  Type("qx");                 // q and x are ordinary characters
  Keys({KeyEnter});           // a carriage return and a line feed
  Keys({KeyDown, KeyEnd});    // trailing blanks of "beta   " go
  Keys({KeyDown, KeyHome, KeyBackspace});  // "gamma" joins "beta"
  Keys({KeyEsc, KeyShiftEnter, 9});        // nothing
  Keys({KeyAltS, KeyAltX});
  Edit("e.txt");
  EXPECT_EQ(Read("e.txt"), "qx\r\nalpha\r\nbetagamma\r\n");
  EXPECT_EQ(screen.starved, 0) << "saved, so leaving asked nothing";
  const Snap& last = screen.snaps.back();
  EXPECT_EQ(last.editor.doing, Editing);
  EXPECT_EQ(last.editor.size, 30000) << "room to grow";
  EXPECT_FALSE(last.editor.modified);
  EXPECT_NE(last.rows[24].find("Editing e.txt"), std::string::npos);
  EXPECT_EQ(last.attrs[1][0], StyleAttr(7));
  // Reloaded, the editor shows the saved text.
  Keys({KeyAltQ});
  Edit("e.txt");
  EXPECT_EQ(screen.snaps[0].text, "qx\r\nalpha\r\nbetagamma\r\n");
}

TEST_F(ListerTest, LeavingAsksOnlyAfterAChange) {
  Write("e.txt", "abc\r\n");
  Keys({KeyAltX});
  Edit("e.txt");
  EXPECT_EQ(screen.snaps.size(), 1u) << "no question without a change";
  // A change undone by hand still counts; "n" keeps the file as it was.
  Keys({'z', KeyBackspace, KeyAltX, 'n'});
  Edit("e.txt");
  ASSERT_EQ(screen.snaps.size(), 4u);
  EXPECT_TRUE(screen.snaps[3].Shows("Save text?  (Y/N) "));
  EXPECT_EQ(Read("e.txt"), "abc\r\n");
  // "y" saves.
  Keys({'w', KeyAltX, 'y'});
  Edit("e.txt");
  EXPECT_EQ(Read("e.txt"), "wabc\r\n");
  EXPECT_EQ(screen.starved, 0);
}

TEST_F(ListerTest, AFileWithoutAFinalLineFeedIsSavedWithoutOne) {
  Write("e.txt", "abc");
  Keys({KeyEnd, 'd', KeyAltS, KeyAltX});
  Edit("e.txt");
  EXPECT_EQ(Read("e.txt"), "abcd");
  Write("empty.txt", "");
  Keys({'h', 'i', KeyAltS, KeyAltX});
  Edit("empty.txt");
  EXPECT_EQ(Read("empty.txt"), "hi");
}

TEST_F(ListerTest, SavingKeepsThePermissionBits) {
  Write("e.txt", "abc\r\n");
  ::chmod("e.txt", 0640);
  Keys({'x', KeyAltS, KeyAltX});
  Edit("e.txt");
  EXPECT_EQ(Read("e.txt"), "xabc\r\n");
  struct stat st;
  ASSERT_EQ(::stat("e.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().filename().string().find(".qvsave"), std::string::npos) << "no temporary file is left behind";
}

TEST_F(ListerTest, AFailedSaveLeavesTheFileAndAsksAgain) {
  const std::string original = "keep\r\nthis\r\n";
  Write("e.txt", original);
  // A read-only file: the save is refused, even for a user whom permission
  // bits do not stop.
  ::chmod("e.txt", 0444);
  Keys({'z', KeyAltS});        // fails
  Keys({KeyAltX, 'y'});        // asks, fails again: the editor stays open
  Keys({KeyAltX, 'n'});        // asks again; no leaves
  Edit("e.txt");
  EXPECT_EQ(Read("e.txt"), original) << "the file on disk stays byte for byte";
  ASSERT_EQ(screen.snaps.size(), 6u);
  const Snap& afterSave = screen.snaps[2];
  EXPECT_TRUE(afterSave.editor.modified);
  EXPECT_NE(afterSave.rows[24].find("Not saved: Access denied"), std::string::npos) << afterSave.rows[24];
  EXPECT_TRUE(screen.snaps[3].Shows("Save text?  (Y/N) "));
  EXPECT_EQ(screen.snaps[4].editor.doing, Editing) << "still editing after the failed save";
  EXPECT_TRUE(screen.snaps[5].Shows("Save text?  (Y/N) "));
  EXPECT_EQ(screen.starved, 0);
  EXPECT_EQ(Editor().doing, Getting);
}

TEST_F(ListerTest, ASaveIntoProcFails) {
  // A target whose directory the host refuses to write: the failure is
  // reported and the text stays modified.
  Keys({'q', KeyAltS, KeyAltX, 'n'});
  Edit("/proc/version");
  ASSERT_EQ(screen.snaps.size(), 4u);
  EXPECT_TRUE(screen.snaps[2].editor.modified);
  EXPECT_NE(screen.snaps[2].rows[24].find("Not saved"), std::string::npos) << screen.snaps[2].rows[24];
  EXPECT_EQ(screen.starved, 0);
}

TEST_F(ListerTest, RequestPosIsClippedToTheText) {
  Write("e.txt", "abc\r\ndef\r\n");
  struct Case {
    int pos, cx;
  } cases[] = {{0, 1}, {-7, 1}, {6, 6}, {11, 11}, {60000, 11}};
  for (const Case& c : cases) {
    Keys({KeyAltX});
    Edit("e.txt", c.pos);
    ASSERT_EQ(screen.snaps.size(), 1u);
    EXPECT_EQ(screen.snaps[0].editor.cx, c.cx) << c.pos;
  }
}

TEST_F(ListerTest, EditorKeysMoveAndFindLikeTheTables) {
  Write("e.txt", "0123456789abcdef\r\nsecond line\r\n");
  Keys({KeyCtrlRight, KeyCtrlF, KeyCtrlLeft});  // five right, five right, five left
  Keys({KeyCtrlC});                             // PgDn
  Keys({KeyCtrlHome, KeyAltF});
  Type("LINE");
  Keys({KeyEnter, KeyAltX});
  Edit("e.txt");
  ASSERT_EQ(screen.snaps.size(), 12u);
  EXPECT_EQ(screen.snaps[1].editor.vcol, 6);
  EXPECT_EQ(screen.snaps[2].editor.vcol, 11);
  EXPECT_EQ(screen.snaps[3].editor.vcol, 6);
  EXPECT_EQ(screen.snaps[4].editor.vrow, 3) << "PgDn goes to the last line";
  const Snap& found = screen.snaps.back();
  EXPECT_EQ(found.editor.vrow, 2);
  EXPECT_EQ(found.editor.vcol, 12);
  EXPECT_FALSE(found.editor.modified) << "moving and finding change nothing";
}

TEST_F(ListerTest, TheEditorsRoomIsItsBuffer) {
  // A file of 29998 bytes or more has no room to grow: typing is refused
  // with the buffer-full message and the text stays as it was.
  std::string big(29998, 'a');
  Write("big.txt", big);
  Keys({'b', KeyEsc, KeyAltX, 'n'});
  Edit("big.txt");
  ASSERT_EQ(screen.snaps.size(), 4u);
  EXPECT_TRUE(screen.snaps[1].Shows("Buffer full, can't add any more text."));
  EXPECT_EQ(screen.snaps[2].text, big);
  EXPECT_EQ(Read("big.txt"), big);
  EXPECT_EQ(screen.starved, 0);
}

}  // namespace
