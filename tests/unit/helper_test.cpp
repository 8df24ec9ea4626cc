// The key help windows and the help topic menu.
#include "console/dialog.h"
#include "console/helper.h"
#include "lister_fixture.h"

namespace {

using namespace console;
using lister_test::ListerTest;
using lister_test::Snap;
using lister_test::StyleAttr;

using HelpTest = ListerTest;

// Interior rows of the key help window on the screen: 3..21.
constexpr int FirstRow = 3, LastRow = 21;

// Cuts 73 characters starting at column 4, so text position n of a row sits at screen column 4 +
// n; the attribute checks use the same offset.
std::string Interior(const Snap& s, int row) { return s.rows[row].substr(4, 73); }

// The key is queued before the call because KeyHelp returns after a key closes its window, and the
// snapshot it leaves in screen.snaps shows the window while it was open.
TEST_F(HelpTest, StatementEntryHelpFillsItsNineteenRowsExactly) {
  const Snap before = lister_test::TakeSnap();
  Keys({'k'});
  KeyHelp(0);
  ASSERT_EQ(screen.snaps.size(), 1u);
  const Snap& s = screen.snaps[0];
  EXPECT_NE(s.rows[2].find(" Help With  Keystrokes "), std::string::npos) << s.rows[2];
  EXPECT_EQ(Interior(s, FirstRow).substr(0, 13), "CURSOR KEYS: ");
  // The text is 64 characters long, so 9 blanks fill the row to its 73 columns; comparing the
  // whole row also shows that nothing is left over at its right end.
  EXPECT_EQ(Interior(s, 4), std::string("  Page up:         PgUp                |  Page down:      PgDn  ") +
                                std::string(73 - 64, ' '));
  // The two halves are 40 and 33 characters, exactly 73 together, so this row needs no padding and
  // one more character would be cut.
  EXPECT_EQ(Interior(s, 9), std::string("  New line:        Enter               |") +
                                " \" + New line: Shift Enter/Ctrl-J");
  EXPECT_EQ(Interior(s, 10).substr(0, 56), "  UpArr/DnArr/LArr/Rarr  move cursor Up/Down/Left/Right ");
  EXPECT_EQ(Interior(s, 11), std::string(73, ' '));
  EXPECT_EQ(Interior(s, 12).substr(0, 14), "EDITING KEYS: ");
  EXPECT_EQ(Interior(s, 16).substr(0, 51), "[F3] recalls the nearest line for editing (or info)");
  EXPECT_EQ(Interior(s, 17).substr(0, 47), "Esc cancels (and erases) the current statement ");
  EXPECT_EQ(Interior(s, 19).substr(0, 41), "To return to DOS from QORVELD type  QUIT ");
  EXPECT_EQ(Interior(s, LastRow).substr(0, 28), "Press any key to quit help: ");
  // Headings and the keys to type in style 5, the rest in style 8.
  EXPECT_EQ(s.attrs[FirstRow][4], StyleAttr(5));
  EXPECT_EQ(s.attrs[4][4], StyleAttr(8));
  // QUIT starts at position 36 of its row, after "To return to DOS from QORVELD type" and two
  // blanks, which is screen column 40.
  EXPECT_EQ(s.attrs[19][4 + 36], StyleAttr(5)) << "QUIT";
  EXPECT_EQ(s.attrs[19][4], StyleAttr(8));
  EXPECT_EQ(s.attrs[LastRow][4], StyleAttr(5));
  // Closed, the screen is as it was.
  const Snap after = lister_test::TakeSnap();
  // This compares the characters of the screen and leaves the attributes out.
  for (int row = 0; row < platform::ScreenRows; ++row) EXPECT_EQ(after.rows[row], before.rows[row]) << row;
}

TEST_F(HelpTest, EditingHelpAlsoUsesNineteenRows) {
  Keys({'k'});
  KeyHelp(2);
  ASSERT_EQ(screen.snaps.size(), 1u);
  const Snap& s = screen.snaps[0];
  EXPECT_NE(s.rows[2].find(" Help With  Editing "), std::string::npos);
  const char* lines[] = {
      "CURSOR KEYS: ",
      "  Page up:         PgUp                |  Page down:      PgDn  ",
      "  Scroll up:       ctrl-PgUp           |  Scroll down:    ctrl-PgDn   ",
      "  Five left:       ctrl-LeftArrow      |  Five right:     ctrl-RightArrow ",
      "  Start of line:   Home                |  End of line:    End ",
      "  Top of file:     ctrl-Home           |  End of file:    ctrl-End ",
      "  UpArr/DnArr/LArr/Rarr  move cursor Up/Down/Left/Right",
      "EDITING KEYS: ",
      "Delete key  deletes character under cursor. ",
      "Backspace key  deletes character before cursor.",
      "Ctrl-Y  deletes the current line.",
      "SEARCH:",
      "  Find:                               Alt-F",
      "  find Again (repeat last search):    Alt-A",
      "",
      "To save file type  Alt-S ",
      "To return to QORVELD from Editing type  Alt-X ",
      "",
      "Press any key to quit help: ",
  };
  // The 19 strings land on screen rows 3 to 21, FirstRow to LastRow, so a line added to or dropped
  // from the help shifts the later rows and fails here.
  for (int i = 0; i < 19; ++i) {
    std::string want = lines[i];
    // The resize works both ways: shorter lines gain the blanks that Interior returns, and the
    // "Five right" line loses its one trailing blank.
    want.resize(73, ' ');  // the interior cuts the one row of 74 characters
    EXPECT_EQ(Interior(s, FirstRow + i), want) << "row " << i + 1;
  }
}

// Both windows are opened before anything is checked, so snaps[0] belongs to KeyHelp(1) and
// snaps[1] to KeyHelp(3).
TEST_F(HelpTest, ListingHelpAndTheBarePrompt) {
  Keys({'k'});
  KeyHelp(1);
  Keys({'k'});
  KeyHelp(3);
  ASSERT_EQ(screen.snaps.size(), 2u);
  const Snap& listing = screen.snaps[0];
  EXPECT_NE(listing.rows[2].find(" Help With  Listing "), std::string::npos);
  // On this row the editing help has "Five left" for the same key; in a listing the key scrolls
  // instead.
  EXPECT_EQ(Interior(listing, 6).substr(0, 40), "  Scroll left:     ctrl-LeftArrow      |");
  EXPECT_EQ(Interior(listing, 11).substr(0, 7), "SEARCH:");
  EXPECT_EQ(Interior(listing, 16).substr(0, 46), "To return to QORVELD from Listing type  Alt-X ");
  EXPECT_EQ(Interior(listing, 18).substr(0, 28), "Press any key to quit help: ");
  const Snap& bare = screen.snaps[1];
  // Topic 3 has no key text: rows 3 to 5 stay blank and the closing prompt follows on row 6.
  for (int row = FirstRow; row < 6; ++row) EXPECT_EQ(Interior(bare, row), std::string(73, ' ')) << row;
  EXPECT_EQ(Interior(bare, 6).substr(0, 28), "Press any key to quit help: ");
}

// KeyUp closes the window, so a key that is not a character will do. The three keys behind it must
// be dropped too, or they would reach whatever reads the keyboard next.
TEST_F(HelpTest, TheClosingKeyAndEverythingTypedAheadAreConsumed) {
  Keys({KeyUp, 'a', 'b', KeyF3});
  KeyHelp(0);
  EXPECT_FALSE(screen.KeyWaiting());
  EXPECT_EQ(screen.starved, 0);
}

// Each case gives the keys typed and the command left in the buffer. Letters choose at once in
// either case, as 'O' and 'k' show, while 'z' matches no topic and the menu stays open until Esc.
// KeyUp from "B" reaches the title, where Enter chooses nothing.
TEST_F(HelpTest, TopicMenuGivesTheHelpCommand) {
  struct Case {
    std::initializer_list<int> keys;
    const char* command;
  } cases[] = {
      {{KeyEnter}, "HELP "},  // "B" is preselected
      {{'b'}, "HELP "},
      {{'k'}, "HELP .KEY"},
      {{'O'}, "HELP .OPERAT"},
      {{'f'}, "HELP .BUILT"},
      {{'c'}, "HELP .COMMANDS"},
      {{'d'}, "HELP .EXE"},
      {{'n'}, "HELP .FORMAT"},
      {{'t'}, "HELP .TRANSCRIPT"},
      {{'m'}, "HELP .MISC"},
      {{'r'}, "HELP .RECALL"},
      {{KeyDown, KeyEnter}, "HELP .KEY"},
      {{KeyUp, KeyEnter}, ""},  // the title
      {{KeyEsc}, ""},
      {{'z', KeyEsc}, ""},
  };
  for (const Case& c : cases) {
    Keys(c.keys);
    // The buffer starts with "junk" so that the empty results show that the menu clears it when
    // nothing is chosen.
    char command[CommandCap + 1] = "junk";
    HelpTopicMenu(command);
    EXPECT_STREQ(command, c.command);
  }
  EXPECT_EQ(screen.starved, 0);
  ASSERT_FALSE(screen.snaps.empty());
  // The first snapshot comes from the case that presses just Enter, so it shows the menu before
  // any key has moved the selection.
  const Snap& menu = screen.snaps[0];
  EXPECT_EQ(menu.rows[9].substr(21, 16), "Select a topic: ");
  EXPECT_EQ(menu.rows[10].substr(21, 12), " [B]eginner ");
  EXPECT_EQ(menu.attrs[10][21], StyleAttr(5)) << "B preselected";
}

}  // namespace
