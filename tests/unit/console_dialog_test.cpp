// The pop-ups and menus on the headless screen: window corners and sizes,
// the styles of text, frame and selection, the navigation of the menu
// engine, and the command every menu path returns.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/dialog.h"
#include "console/keyboard.h"
#include "console/textstyl.h"
#include "console/topandbo.h"
#include "console/user.h"
#include "env/diaryhan.h"
#include "env/qvdos.h"
#include "platform/screen.h"
#include "snapshot_backend.h"

namespace {

using console::KeyDown;
using console::KeyEnter;
using console::KeyEsc;
using console::KeyF10;
using console::KeyUp;

// Each test runs on a fresh headless screen. A test queues its keys before it calls a dialog,
// because the call does not return until the dialog has its answer. The backend stores one
// snapshot per key read, showing the screen as it was just before that key took effect, so
// snaps[n] belongs to the n-th key, counted from 0.
class Dialogs : public ::testing::Test {
 protected:
  // The console holds a pointer to this member from SetUp to TearDown. Google Test destroys the
  // fixture only after TearDown, so the backend outlives the console that uses it.
  SnapshotBackend screen;
  void SetUp() override {
    // A failed assertion here skips the test body, so no dialog runs without a console. The diary
    // globals are set again for each test because they outlive the fixture, and the name is the
    // default text of the diary input box.
    ASSERT_TRUE(console::OpenConsole(false, &screen));
    env::DiaryOpen = false;
    env::DiaryName = "diary.";
  }
  void TearDown() override {
    env::DiaryOpen = false;
    console::CloseConsole();
  }
  // Takes int codes rather than characters so that special keys such as the arrows can be mixed
  // with letters in one list.
  void Keys(std::initializer_list<int> codes) {
    for (int k : codes) screen.QueueKey(k);
  }
  void Type(const char* s) { screen.QueueText(s); }
  // The whole screen, characters and attributes, for before/after checks.
  static std::string Cells() {
    // Two bytes per cell, character then attribute, row by row, so comparing two results also
    // catches a dialog that restores the text but not the colours. ScreenCell takes the column
    // first, while the snapshot arrays are indexed by row first.
    std::string s;
    for (int r = 0; r < platform::ScreenRows; ++r)
      for (int c = 0; c < platform::ScreenCols; ++c) {
        s.push_back(static_cast<char>(platform::ScreenCell(c, r).ch));
        s.push_back(static_cast<char>(platform::ScreenCell(c, r).attr));
      }
    return s;
  }
  // The command the main menu returns for the queued keys.
  std::string MainMenu() {
    // The buffer starts with a text no menu returns. A test that expects "" therefore proves that
    // F10Menu really wrote an empty command and did not just leave the buffer alone.
    char command[console::CommandCap + 1] = "unchanged";
    console::F10Menu(2, command);
    return command;
  }
  // Checks a double frame with corners (x1, y1), (x2, y2) in the snapshot.
  static void ExpectFrame(const Snapshot& s, int x1, int y1, int x2, int y2, int frameStyle) {
    // These are the code page 437 double-line characters: 201, 187, 200 and 188 are the corners,
    // 205 the horizontal and 186 the vertical line. One cell of the top and left edge stands for
    // the whole side, and the cell past the right corner shows that the frame is not wider than
    // expected.
    EXPECT_EQ(s.Ch(x1, y1), 201) << x1 << "," << y1;
    EXPECT_EQ(s.Ch(x2, y1), 187) << x2 << "," << y1;
    EXPECT_EQ(s.Ch(x1, y2), 200) << x1 << "," << y2;
    EXPECT_EQ(s.Ch(x2, y2), 188) << x2 << "," << y2;
    EXPECT_EQ(s.Ch(x1 + 1, y1), 205);
    EXPECT_EQ(s.Ch(x1, y1 + 1), 186);
    EXPECT_NE(s.Ch(x2 + 1, y1), 205);  // nothing beyond the corner
    EXPECT_EQ(s.attr[y1][x1], StyleAttr(frameStyle));
  }
};

// ---- Window definitions, message boxes, questions, input boxes --------------

TEST_F(Dialogs, DialogWindowDefPlacesTheInteriorWidthPlusOne) {
  // The arguments are row, column, lines, width, text style and frame style, so the row comes
  // before the column. The right edge is 5 + 20 + 2 = 27, which leaves columns 6 to 26 inside, one
  // more than the width. The bottom edge is 10 + 3 + 1 = 14.
  platform::WindowDef d = console::DialogWindowDef(10, 5, 3, 20, 10, 11);
  EXPECT_EQ(d.x1, 5);
  EXPECT_EQ(d.y1, 10);
  EXPECT_EQ(d.x2, 27);
  EXPECT_EQ(d.y2, 14);
  EXPECT_EQ(platform::MakeAttr(d.fore, d.back), StyleAttr(10));
  EXPECT_EQ(platform::MakeAttr(d.frameFore, d.frameBack), StyleAttr(11));
  EXPECT_TRUE(d.frameOn);
  EXPECT_TRUE(d.cursorOn);
  EXPECT_FALSE(d.wrapOn);
  EXPECT_EQ(std::memcmp(d.frame, platform::DoubleFrame, 8), 0);
}

// Screen content and current style are both recorded first, because a pop-up has to give back
// both. The prompt has 12 characters, so the right edge is 10 + 12 + 3 + 2 = 27 and the interior
// has 16 columns.
TEST_F(Dialogs, MessageBoxShowsTextAndRestoresTheScreen) {
  const std::string before = Cells();
  const int style = console::CurrentStyle();
  Type("k");
  EXPECT_EQ(console::MessageBox("Hello there:"), 'k');
  ASSERT_EQ(screen.snaps.size(), 1u);
  const Snapshot& s = screen.snaps[0];
  ExpectFrame(s, 10, 10, 10 + 12 + 3 + 2, 12, 11);
  EXPECT_EQ(s.rows[11].substr(11, 13), "Hello there: ");
  EXPECT_EQ(s.attr[11][11], StyleAttr(10));
  EXPECT_EQ(Cells(), before);
  EXPECT_EQ(console::CurrentStyle(), style);
}

TEST_F(Dialogs, ShowMessageAddsPressAKeyCutAt79) {
  Type("x");
  console::ShowMessage("Buffer full, can't add any more text.");
  EXPECT_EQ(screen.snaps[0].rows[11].substr(11, 52),
            "Buffer full, can't add any more text. Press a key:  ");
  // A long text: the box shows 79 characters of text and " Press a key: ".
  Type("x");
  // The 68 cells compared run from column 11 to column 78 and hold nothing but the message, so the
  // appended prompt is out of view for a text this long.
  console::ShowMessage(std::string(100, 'm').c_str());
  EXPECT_EQ(screen.snaps[1].rows[11].substr(11, 68), std::string(68, 'm'));
}

// Two keys are queued per case: the first is the answer, the second ends the pause. The first
// snapshot therefore shows the bare question and the second shows it with the echo. The frame adds
// 12 columns to the question, 9 for "?  (Y/N) " and 3 for the longer echo, "YES".
TEST_F(Dialogs, AskYesNoEchoesTheAnswerAndAKeyEndsThePause) {
  screen.shown = true;  // the 900 ms pause runs; the next key ends it
  struct Case {
    int key;
    bool yes;
    const char* echo;
  } cases[] = {{'y', true, "YES"}, {'Y', true, "YES"}, {'n', false, "NO"}, {KeyEsc, false, "NO"}};
  for (const Case& c : cases) {
    screen.snaps.clear();
    Keys({c.key, 'z'});
    EXPECT_EQ(console::AskYesNo("Close Diary"), c.yes);
    EXPECT_FALSE(screen.KeyWaiting()) << "the pause did not consume its key";
    ASSERT_EQ(screen.snaps.size(), 2u);
    ExpectFrame(screen.snaps[0], 10, 10, 10 + 11 + 12 + 2, 12, 11);
    EXPECT_EQ(screen.snaps[0].rows[11].substr(11, 21), "Close Diary?  (Y/N)  ");
    EXPECT_EQ(screen.snaps[1].rows[11].substr(11, 20 + std::strlen(c.echo)),
              std::string("Close Diary?  (Y/N) ") + c.echo);
  }
}

// The first key decides what happens to the default: a printable character clears it, an editing
// key keeps it. The cursor starts on the first character, so Right followed by q turns "diary."
// into "dqiary.". Esc is reported in the text itself, as a string holding only character 27.
TEST_F(Dialogs, InputBoxEditing) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    const char* result;
  } cases[] = {
      {"Enter keeps the default", {KeyEnter}, "diary."},
      {"a letter replaces the default", {'x', KeyEnter}, "x"},
      {"End keeps it and appends", {console::KeyEnd, 'x', KeyEnter}, "diary.x"},
      {"an arrow key ends like Enter", {'a', 'b', KeyDown}, "ab"},
      {"an editing key first keeps the default", {console::KeyRight, 'q', KeyUp}, "dqiary."},
      {"Esc is the one-character answer", {'a', KeyEsc}, "\x1b"},
  };
  for (const Case& c : cases) {
    screen.snaps.clear();
    for (int k : c.keys) screen.QueueKey(k);
    // One byte more than the capacity of 51 passed below, for the terminator.
    char text[52] = "diary.";
    console::InputBox("Name your Diary File: ", text, 51);
    EXPECT_STREQ(text, c.result) << c.name;
    ASSERT_FALSE(screen.snaps.empty());
    // Interior: prompt length + capacity columns; the widest box reaches 79.
    ExpectFrame(screen.snaps[0], 5, 10, 79, 12, 3);
    // The first snapshot is taken before any key acts, so the default is visible in every case,
    // whatever the keys do to it later. The prompt has 22 characters and the field starts one
    // blank after it. By the usual rule the right edge would be 5 + 22 + 51 + 2 = 80, and it is
    // held at 79.
    EXPECT_EQ(screen.snaps[0].rows[11].substr(6, 29), "Name your Diary File:  diary.");
  }
  char text[52] = "old";
  Keys({KeyEsc});
  // This variant turns Esc into an empty string, so its caller cannot tell a cancelled box from
  // one left empty.
  console::InputBoxOrEmpty("File to list: ", text, 51);
  EXPECT_STREQ(text, "");
}

// ---- The menu engine ------------------------------------------------------

const console::MenuItem TestItems[] = {
    {' ', "Title"}, {'A', "[A]lpha"}, {'B', "[B]eta longest"}, {27, "[Esc] cancel"}};

// The same four items are opened at each placement, so only position and item style may differ.
// Column and row name the top left corner of the frame, and the first item is one cell further in
// on both axes.
TEST_F(Dialogs, MenuPlacementsSizesAndStyles) {
  struct Case {
    console::MenuPlacement at;
  } cases[] = {{console::PlacementA}, {console::PlacementB}, {console::PlacementC}};
  for (const Case& c : cases) {
    screen.snaps.clear();
    const std::string before = Cells();
    Keys({KeyEsc});
    EXPECT_EQ(console::MenuChoice(c.at, TestItems, 4), 27);
    const Snapshot& s = screen.snaps.at(0);
    const int width = 14;  // "[B]eta longest"
    ExpectFrame(s, c.at.column, c.at.row, c.at.column + width + 2, c.at.row + 4 + 1, 3);
    // Items padded to the interior (width + 1), in the placement's style;
    // the selection (the first item that is not a title) in style 5.
    EXPECT_EQ(s.rows[c.at.row + 1].substr(c.at.column + 1, 15), "Title          ");
    EXPECT_EQ(s.attr[c.at.row + 1][c.at.column + 15], StyleAttr(c.at.itemStyle));
    EXPECT_EQ(s.rows[c.at.row + 2].substr(c.at.column + 1, 15), "[A]lpha        ");
    EXPECT_EQ(s.attr[c.at.row + 2][c.at.column + 1], StyleAttr(5));
    EXPECT_EQ(s.attr[c.at.row + 2][c.at.column + 15], StyleAttr(5));
    EXPECT_EQ(s.attr[c.at.row + 3][c.at.column + 1], StyleAttr(c.at.itemStyle));
    EXPECT_EQ(Cells(), before);
  }
}

// The snapshot checked is the one taken as the last key arrives, so it shows where the earlier
// keys left the selection. In the case Down, 'A' the answer is 'A' while item 2 is still
// highlighted, because a letter answers without moving the bar. Only the preselection skips
// titles; the arrows stop on them, so Down three times goes 1, 2, 3, 0.
TEST_F(Dialogs, MenuNavigation) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    char answer;
    int selectedRowAtEnd;  // item index highlighted when the last key was read
  } cases[] = {
      {"Enter takes the preselected item", {KeyEnter}, 'A', 1},
      {"Down moves, Enter takes", {KeyDown, KeyEnter}, 'B', 2},
      {"Down wraps from the last to the first", {KeyDown, KeyDown, KeyDown, KeyEnter}, ' ', 0},
      {"Up from the first goes to the last", {KeyUp, KeyUp, KeyEnter}, 27, 3},
      {"a title is selectable and Enter answers a blank", {KeyUp, KeyEnter}, ' ', 0},
      {"a lower-case letter chooses at once", {'b'}, 'B', 1},
      {"an upper-case letter too, without moving", {KeyDown, 'A'}, 'A', 2},
      {"other keys are ignored", {'z', console::KeyF1, '7', KeyEsc}, 27, 1},
  };
  for (const Case& c : cases) {
    screen.snaps.clear();
    for (int k : c.keys) screen.QueueKey(k);
    EXPECT_EQ(console::MenuChoice(console::PlacementA, TestItems, 4), c.answer) << c.name;
    EXPECT_FALSE(screen.KeyWaiting()) << c.name;
    // Placement A has its corner at column 4, row 4, so item i is on row 5 + i from column 5.
    // Testing equality against the index for all four rows also proves that no second row is
    // highlighted.
    const Snapshot& s = screen.snaps.back();
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(s.attr[5 + i][5] == StyleAttr(5), i == c.selectedRowAtEnd) << c.name << " item " << i;
  }
}

// The search for a first item that is not a title finds none here and ends on the last one.
// Placement B puts the items on rows 9 and 10, so row 10 carries the selection style.
TEST_F(Dialogs, AllTitlesSelectsTheLastItem) {
  const console::MenuItem titles[] = {{' ', "one"}, {' ', "two"}};
  Keys({KeyEnter});
  EXPECT_EQ(console::MenuChoice(console::PlacementB, titles, 2), ' ');
  EXPECT_EQ(screen.snaps[0].attr[10][21], StyleAttr(5));
  EXPECT_EQ(screen.snaps[0].attr[9][21], StyleAttr(10));
}

// ---- The main menu and its sub-menus ----------------------------------------

TEST_F(Dialogs, MainMenuShowsAllItemsAtPlacementA) {
  Keys({KeyEsc});
  EXPECT_EQ(MainMenu(), "");
  const Snapshot& s = screen.snaps.at(0);
  const char* texts[] = {"[H]elp", "[L]ist", "[D]iary", "sa[V]e transcript",
                         "[S]hell escape to DOS", "[E]xecute", "[F]ormat for numbers",
                         "[I]nformation", "[C]hange defaults", "clea[R] screen", "edi[T]",
                         "[Q]uit to DOS", "[Esc] to cancel"};
  // This menu has no title line, so "[H]elp" on row 5 is preselected. That is why the item style
  // is checked on row 6, the first row without the selection.
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(s.rows[5 + i].substr(5, std::strlen(texts[i])), texts[i]) << i;
  ExpectFrame(s, 4, 4, 4 + 21 + 2, 4 + 13 + 1, 3);  // longest text: 21 characters
  EXPECT_EQ(s.attr[6][5], StyleAttr(9));
}

TEST_F(Dialogs, MenuCommands) {
  // The search path and the working directory are the defaults of two input boxes under "[C]hange
  // defaults", so both must be known to write down the expected commands.
  env::SearchPath = "/opt/m;lib";
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // Keys pass from menu to sub-menu to input box in one run: 'C', '4', Down, Down, Enter opens the
  // defaults, then the palettes, and moves from the first palette to the third, "B". A drive
  // letter keeps its case and a digit is refused. An empty name gives no command for TYPE and "!",
  // but "SAVEAS " for the transcript.
  struct Case {
    std::vector<int> keys;
    std::string command;
  } cases[] = {
      {{'Q', 'n'}, ""},
      {{'q', 'y'}, "QUIT"},
      {{'D', KeyEnter}, "DIARY diary."},
      {{'D', 'l', 'o', 'g', KeyEnter}, "DIARY log"},
      {{'D', KeyEsc}, ""},
      {{'C', '1', 'b'}, "CHDIR b:"},
      {{'C', '1', 'Q'}, "CHDIR Q:"},
      {{'C', '1', '5'}, ""},
      {{'C', '2', KeyEnter}, std::string("CHDIR ") + cwd},
      {{'C', '2', 's', 'u', 'b', KeyEnter}, "CHDIR sub"},
      {{'C', '2', KeyEsc}, ""},
      {{'C', '3', KeyEnter}, "QVPATH  /opt/m;lib"},
      {{'C', '3', KeyEsc}, ""},
      {{'C', '4', 'm'}, "colors M"},
      {{'C', '4', KeyDown, KeyDown, KeyEnter}, "colors B"},
      {{'C', '4', KeyEsc}, ""},
      {{'C', '5'}, "SNOW"},
      {{'C', KeyEsc}, ""},
      {{'F', '1'}, "FORMAT short"},
      {{'F', '2'}, "FORMAT long"},
      {{'f', '3'}, "FORMAT shorte"},
      {{'F', '4'}, "FORMAT longe"},
      {{'F', KeyUp, KeyEnter}, ""},  // Up from "[1]" selects the title: a blank answer
      {{'I', 'V'}, "WHO"},
      {{'I', 'f'}, "WHAT"},
      {{'I', 'M'}, "HOW"},
      {{'I', 'D'}, "DIARY ?"},
      {{'I', 'P'}, "QVPATH ?"},
      {{'I', 'R'}, "VERSION"},
      {{'I', KeyEsc}, ""},
      {{'L', 'a', '.', 'm', KeyEnter}, "TYPE a.m"},
      {{'L', KeyEnter}, ""},
      {{'L', KeyEsc}, ""},
      {{'T', 'b', '.', 'm', KeyEnter}, "EDIT b.m"},
      {{'T', KeyEsc}, ""},
      {{'V', KeyEnter}, "SAVEAS "},
      {{'V', 't', '.', 't', KeyEnter}, "SAVEAS t.t"},
      {{'V', KeyEsc}, ""},
      {{'E', 'l', 's', KeyEnter}, "!ls"},
      {{'E', KeyEnter}, ""},
      {{'E', KeyEsc}, ""},
      {{'S'}, "!"},
      {{'R'}, "CLA"},
      {{KeyEsc}, ""},
      {{KeyEnter}, ""},  // "[H]elp": the help topic menu gives its own command
  };
  for (const Case& c : cases) {
    for (int k : c.keys) screen.QueueKey(k);
    // Builds a readable label for failure messages: codes 32 to 255 appear as characters, others
    // as numbers, so 27 is shown as <27>.
    std::string what;
    for (int k : c.keys) {
      if (k < 256 && k >= 32) {
        what += static_cast<char>(k);
      } else {
        what += '<';
        what += std::to_string(k);
        what += '>';
      }
    }
    // The working directory can be longer than the command buffer, so the expected text is cut to
    // the same capacity.
    EXPECT_EQ(MainMenu(), c.command.substr(0, console::CommandCap)) << what;
    // A key left over means that a dialog ended too early. The loop below discards such keys,
    // since they would otherwise answer the menu of the next case.
    EXPECT_FALSE(screen.KeyWaiting()) << what;
    while (screen.KeyWaiting()) screen.ReadKey();
  }
}

TEST_F(Dialogs, CloseDiaryQuestionWhenADiaryIsOpen) {
  // With a diary open, the same "[D]iary" item asks to close it instead of asking for a name.
  // Answering no gives an empty command, so nothing is run.
  env::DiaryOpen = true;
  Keys({'D', 'y'});
  EXPECT_EQ(MainMenu(), "DIARY OFF");
  EXPECT_NE(screen.snaps.back().rows[11].find("Close Diary?  (Y/N) "), std::string::npos);
  Keys({'D', 'n'});
  EXPECT_EQ(MainMenu(), "");
}

TEST_F(Dialogs, DiaryInputBoxShowsTheCurrentName) {
  env::DiaryName = "notes.txt";
  Keys({'D', KeyEnter});
  EXPECT_EQ(MainMenu(), "DIARY notes.txt");
  EXPECT_NE(screen.snaps.back().rows[11].find("Name your Diary File:  notes.txt"), std::string::npos);
}

// The field takes 51 characters and the command holds all of them after
// its word; a default longer than the field (a deep current directory) is
// shown cut and submitted whole.
TEST_F(Dialogs, MenuCommandsKeepTheWholeName) {
  // No Enter is queued: the 51st character fills the field and ends the edit by itself. An Enter
  // added here would be left in the queue.
  Keys({'L'});
  Type(std::string(51, 'n').c_str());  // the field is full: the edit ends
  EXPECT_EQ(MainMenu(), "TYPE " + std::string(51, 'n'));

  // The search path is a global that the fixture does not reset, so the test puts the old value
  // back. The long path has 200 + 1 + 100 = 301 characters, and with the 8 characters of "QVPATH
  // " the command needs a capacity of at least 309.
  const std::string saved = env::SearchPath;
  env::SearchPath = std::string(200, 'p') + ";" + std::string(100, 'q');
  Keys({'C', '3', KeyEnter});
  EXPECT_EQ(MainMenu(), "QVPATH  " + env::SearchPath);
  // End keeps a default that fits and appends to it, as in "diary.x". For one longer than the
  // field the same keys give just "x".
  Keys({'C', '3', console::KeyEnd, 'x', KeyEnter});
  EXPECT_EQ(MainMenu(), "QVPATH  x") << "an edit of a default longer than the field starts afresh";
  env::SearchPath = saved;
}

TEST_F(Dialogs, SubMenusSitAtTheirPlacements) {
  Keys({'F', KeyEsc});
  MainMenu();
  // Index 1 is the snapshot for the second key, Esc, read while the format menu was open. The
  // palette menu further down is one level deeper, so its snapshot has index 2.
  const Snapshot& f = screen.snaps.at(1);
  EXPECT_EQ(f.rows[9].substr(21, 15), "Select a format");
  EXPECT_EQ(f.attr[9][21], StyleAttr(10));
  EXPECT_EQ(f.attr[10][21], StyleAttr(5));  // "[1]" preselected, not the title
  screen.snaps.clear();
  Keys({'C', '4', KeyEsc});
  MainMenu();
  const Snapshot& p = screen.snaps.at(2);
  EXPECT_EQ(p.rows[13].substr(31, 17), "Select a palette:");
  EXPECT_EQ(p.attr[14][31], StyleAttr(5));
  EXPECT_EQ(p.attr[15][31], StyleAttr(9));
  // Each menu is closed before the next opens.
  EXPECT_EQ(p.rows[9].substr(21, 16).find("Select a default"), std::string::npos);
}

// F10 at the prompt: the command takes the statement's place, an empty line
// follows it, and it is submitted.
TEST_F(Dialogs, F10CommandIsSubmittedAsIfTyped) {
  // Each entry starts with a fresh buffer. "junk" is typed first to show that the chosen command
  // replaces the statement and is not added to it.
  console::StartUserInput(true);
  Type("junk");
  Keys({KeyF10, 'F', '2'});
  console::GetUserBuffer("");
  // A reference, not a copy, so the check after the second entry reads the new content. TxMin and
  // TxMax are both inclusive, hence the + 1 in the length.
  const auto& u = console::UserBuffer;
  EXPECT_EQ(std::string(u.text + u.TxMin, static_cast<std::size_t>(u.TxMax - u.TxMin + 1)),
            "FORMAT long\r\n\r\n");
  // Nothing chosen: the statement stays and the entry goes on.
  console::StartUserInput(true);
  Type("x");
  // Answering no at the quit question returns an empty command, which leaves the "x" in place. The
  // entry then needs its own Enter to be submitted.
  Keys({KeyF10, 'Q', 'n', KeyEnter});
  console::GetUserBuffer("");
  EXPECT_EQ(std::string(u.text + u.TxMin, static_cast<std::size_t>(u.TxMax - u.TxMin + 1)), "x\r\n");
}

// Modes 1 and 3 return the chosen key as a one-character command in upper case. Esc comes back as
// character 27 here, unlike the main menu in mode 2, where it gives an empty command.
TEST_F(Dialogs, ListingAndEditMenusAnswerWithTheKey) {
  struct Case {
    int mode;
    int key;
    const char* command;
  } cases[] = {{1, 'f', "F"}, {1, 'x', "X"}, {1, KeyEsc, "\x1b"}, {3, 's', "S"}, {3, 'h', "H"},
               {1, 's', nullptr}};
  for (const Case& c : cases) {
    Keys({c.key});
    // A null command marks a key the menu ignores. The menu is then still waiting, so an Esc is
    // needed to end the call.
    if (c.command == nullptr) Keys({KeyEsc});  // "S" is not in the listing menu
    char command[console::CommandCap + 1] = "";
    console::F10Menu(c.mode, command);
    EXPECT_STREQ(command, c.command != nullptr ? c.command : "\x1b");
  }
  // A mode without a menu must leave the caller's buffer as it was, and no key is queued because
  // none may be read.
  char command[console::CommandCap + 1] = "same";
  console::F10Menu(7, command);
  EXPECT_STREQ(command, "same");
}

TEST_F(Dialogs, FileExistsChoice) {
  Keys({KeyEnter});
  // The first argument selects the wording of the cancel line: 0 for a diary, 1 for a transcript,
  // 2 for a file. The title is on row 5 and the cancel line on row 8.
  EXPECT_EQ(console::FileExistsChoice(0, "diary."), 'A');  // "A" preselected
  const Snapshot& s = screen.snaps.at(0);
  EXPECT_EQ(s.rows[5].substr(5, 40), "   diary. already exists. What to do?   ");
  EXPECT_EQ(s.attr[6][5], StyleAttr(5));
  EXPECT_NE(s.rows[8].find("   [Esc]  Cancel: Do not open a diary at this time. "), std::string::npos);
  Keys({'o'});
  EXPECT_EQ(console::FileExistsChoice(1, "t"), 'O');
  EXPECT_NE(screen.snaps.back().rows[8].find("Do not save transcript at this time."), std::string::npos);
  Keys({KeyEsc});
  EXPECT_EQ(console::FileExistsChoice(2, "t"), 27);
  EXPECT_NE(screen.snaps.back().rows[8].find("Do not open a file at this time."), std::string::npos);
  // A long name: every text is cut at 71 characters, the window fits.
  std::string name(70, 'f');
  Keys({KeyEsc});
  console::FileExistsChoice(2, name.c_str());
  const Snapshot& l = screen.snaps.back();
  ExpectFrame(l, 4, 4, 4 + 71 + 2, 4 + 4 + 1, 3);
  // The text before the name has 15 characters, so 71 - 15 = 56 of the 70 letters remain visible.
  EXPECT_EQ(l.rows[6].substr(5, 71), "   [A]ppend to " + std::string(56, 'f'));
}

// ---- Line mode ------------------------------------------------------------

TEST(DialogsInLineMode, PopUpsWriteToStandardErrorAndAnswerEsc) {
  // The input is a regular file and not a terminal, so there is nobody to answer: the menu returns
  // no command, the input box returns Esc and the question counts as no.
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::fputs("never read\n", in);
  std::rewind(in);
  ASSERT_TRUE(console::OpenConsole(true, nullptr, in, out));
  char command[console::CommandCap + 1] = "x";
  console::F10Menu(2, command);
  EXPECT_STREQ(command, "");
  char text[52] = "default";
  console::InputBox("Name: ", text, 51);
  EXPECT_STREQ(text, "\x1b");
  EXPECT_FALSE(console::AskYesNo("Exit to DOS"));
  // The console is closed before the streams it was given; the test opened them and closes them
  // itself.
  console::CloseConsole();
  std::fclose(in);
  std::fclose(out);
}

}  // namespace

// Line mode with standard input a terminal (a pseudo-terminal here): an
// input box takes the whole next line as its answer, an empty line keeps
// the default, and a menu takes the first character of a line.
TEST(DialogsInLineMode, OnATerminalAnInputBoxTakesTheWholeLine) {
  // The slave side can be opened only after grantpt and unlockpt. O_NOCTTY keeps the
  // pseudo-terminal from becoming the controlling terminal of the test process.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  std::FILE* in = ::fdopen(slave, "r");
  std::FILE* out = std::tmpfile();
  // Four lines, one per prompt: a name, an empty line, "f" for the main menu and "2" for the
  // format menu. All 21 bytes are written before the console opens, without the terminating zero,
  // and wait in the terminal's input queue.
  const char typed[] = "notes for today\n\nf\n2\n";
  ASSERT_EQ(::write(master, typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
  ASSERT_TRUE(console::OpenConsole(true, nullptr, in, out));
  char text[52] = "diary.";
  console::InputBox("Name your Diary File: ", text, 51);
  EXPECT_STREQ(text, "notes for today");
  // The text still holds the first answer, which is now the default that the empty line keeps.
  console::InputBox("Name your Diary File: ", text, 51);
  EXPECT_STREQ(text, "notes for today");  // the empty line kept it
  char command[console::CommandCap + 1] = "";
  console::F10Menu(2, command);  // "f": the format menu, then "2"
  EXPECT_STREQ(command, "FORMAT long");
  console::CloseConsole();
  // Closing this stream also closes the slave descriptor that fdopen took over, so only the master
  // needs a close of its own.
  std::fclose(in);
  std::fclose(out);
  ::close(master);
}
