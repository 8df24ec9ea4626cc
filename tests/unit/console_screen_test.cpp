// The virtual screen's windows, the style palettes and the field editor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "console/textstyl.h"
#include "platform/screen.h"

namespace {

// The backend is a member because OpenScreen gets its address: gtest runs TearDown before it
// destroys the fixture, so CloseScreen still finds it alive. Each test gets a new backend with an
// empty key queue.
class Screen : public ::testing::Test {
 protected:
  platform::HeadlessBackend backend;
  void SetUp() override {
    platform::OpenScreen(&backend);
    console::InitTextStyles();
  }
  void TearDown() override { platform::CloseScreen(); }
  // Columns count from 0 and both ends are included, so the default 0 to 79 gives 80 characters
  // and buf needs one more for the terminator.
  static std::string Row(int row, int from = 0, int to = 79) {
    char buf[81];
    platform::ScreenRowText(row, from, to, buf);
    return buf;
  }
};

TEST_F(Screen, FramedWindowDrawsAndRestores) {
  platform::WriteAt(2, 4, "underneath", 10);  // window (2, 4) is screen column 1, row 3
  platform::Window full = platform::CurrentWindow();
  platform::WindowDef d;
  // The corners are inclusive screen cells and the frame lies inside them: columns 0 to 11 make
  // 12, less two for the frame leaves a width of 10. Window cell (1, 1) is then screen column 1,
  // row 3.
  d.x1 = 0;
  d.y1 = 2;
  d.x2 = 11;
  d.y2 = 4;
  d.frameOn = true;
  d.fore = 15;
  d.back = 2;
  d.frameFore = 0;
  d.frameBack = 15;
  platform::Window w = platform::OpenWindow(d);
  EXPECT_EQ(platform::CurrentWindow(), w);
  EXPECT_EQ(platform::WindowWidth(), 10);
  EXPECT_EQ(platform::ScreenCell(0, 2).ch, 201);
  EXPECT_EQ(platform::ScreenCell(5, 2).ch, 205);
  EXPECT_EQ(platform::ScreenCell(11, 2).ch, 187);
  EXPECT_EQ(platform::ScreenCell(0, 3).ch, 186);
  EXPECT_EQ(platform::ScreenCell(11, 3).ch, 186);
  EXPECT_EQ(platform::ScreenCell(0, 4).ch, 200);
  EXPECT_EQ(platform::ScreenCell(11, 4).ch, 188);
  EXPECT_EQ(platform::ScreenCell(0, 2).attr, platform::MakeAttr(0, 15));
  EXPECT_EQ(Row(3, 1, 10), "          ");  // interior cleared
  EXPECT_EQ(platform::ScreenCell(1, 3).attr, platform::MakeAttr(15, 2));
  platform::SetWindowTitle(w, " T ");
  // The title is centred over the 10 inner columns. Its 3 characters leave 7, split 3 on the left
  // and 4 on the right.
  EXPECT_EQ(Row(2, 0, 11), std::string("\xC9\xCD\xCD\xCD T \xCD\xCD\xCD\xCD\xBB"));
  // WriteAt does not wrap and does not move the cursor.
  platform::SetCursor(2, 1);
  platform::WriteAt(8, 1, "abcdef", 6);
  EXPECT_EQ(Row(3, 1, 10), "       abc");
  EXPECT_EQ(platform::CursorColumn(), 2);
  // A window without wrap drops what passes its edge.
  platform::SetCursor(9, 1);
  platform::WriteString("xyz");
  // Window columns 9 and 10 take x and y; z would land on the frame at screen column 11, which
  // must still hold character 186.
  EXPECT_EQ(Row(3, 9, 11), std::string("xy\xBA"));
  platform::CloseWindow(w);
  EXPECT_EQ(platform::CurrentWindow(), full);
  EXPECT_EQ(Row(3, 0, 11), " underneath ");
  EXPECT_EQ(platform::ScreenCell(0, 2).ch, ' ');
}

TEST_F(Screen, ChangeWindowClipsAndClearToEndOfLine) {
  platform::Window w = platform::CurrentWindow();
  // The far corner is cut to the screen's last cell, column 79 and row 24, so rows 1 to 24 give a
  // height of 24.
  platform::ChangeWindow(w, 0, 1, 120, 40);
  EXPECT_EQ(platform::WindowWidth(), 80);
  EXPECT_EQ(platform::WindowHeight(), 24);
  platform::WriteAt(1, 1, "0123456789", 10);
  platform::SetCursor(4, 1);
  platform::ClearToEndOfLine();
  EXPECT_EQ(Row(1, 0, 9), "012       ");
  platform::SetCursor(1, 24);
  // Each write moves the cursor on: 42 right-aligned in 5 columns, ab filled to 4, then the bar in
  // column 10.
  platform::WriteNumber(42, 5);
  platform::WritePadded("ab", 4);
  platform::WriteChar('|');
  EXPECT_EQ(Row(24, 0, 9), "   42ab  |");
}

TEST_F(Screen, PalettesAndStyleStack) {
  using console::StyleOf;
  EXPECT_EQ(StyleOf(3).fore, 10);
  EXPECT_EQ(StyleOf(3).back, 4);
  console::SetPalette('B');
  for (int s = 0; s < console::StyleCount; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(StyleOf(s).fore, s == 11 ? 0 : 15);
    EXPECT_EQ(StyleOf(s).back, s == 11 ? 15 : 0);
  }
  console::SetPalette('x');  // unknown letters change nothing
  EXPECT_EQ(StyleOf(0).fore, 15);
  console::SetPalette('M');
  EXPECT_EQ(StyleOf(4).fore, 8);
  EXPECT_EQ(StyleOf(11).back, 15);
  console::SetPalette(0);
  EXPECT_EQ(StyleOf(0).fore, 14);
  // Style 2 is current during the pushes, so it is what the pops must bring back after
  // SetStyle(5).
  console::SetStyle(2);
  EXPECT_EQ(platform::CurrentFore(), 12);
  for (int i = 0; i < console::StyleStackCap; ++i) console::PushStyle();
  console::PushStyle();  // a sixth push is refused
  EXPECT_EQ(console::StyleDepth(), console::StyleStackCap);
  console::SetStyle(5);
  for (int i = 0; i < console::StyleStackCap; ++i) console::PopStyle();
  console::PopStyle();  // nothing left: refused
  EXPECT_EQ(console::CurrentStyle(), 2);
  EXPECT_FALSE(console::SnowCheck());
  // ToggleSnow returns the new setting. The second call switches it off again, as the test found
  // it.
  EXPECT_TRUE(console::ToggleSnow());
  EXPECT_FALSE(console::ToggleSnow());
}

struct EditCase {
  const char* what;
  const char* offered;
  // The list does not own its keys. Their array lives as long as the EditCase it directly
  // initialises, so a copy that outlives cases would dangle.
  std::initializer_list<int> keys;
  int cap;
  int returned;
  const char* result;
};

TEST_F(Screen, EditLine) {
  using namespace console;
  // In the editing row, Home and Del leave bcd, Right and Backspace remove the b, and X gives Xcd.
  // In the last row c fills the field and ends the edit, leaving d queued; a row added after it
  // would read that d first.
  const EditCase cases[] = {
      {"a letter replaces the default", "diary.", {'x', KeyEnter}, 20, KeyEnter, "x"},
      {"End keeps it", "diary.", {KeyEnd, 'x', KeyEnter}, 20, KeyEnter, "diary.x"},
      {"Esc at once", "diary.", {KeyEsc}, 20, KeyEsc, "diary."},
      {"Enter at once", "diary.", {KeyEnter}, 20, KeyEnter, "diary."},
      {"editing keys", "abcd", {KeyHome, KeyDel, KeyRight, KeyBackspace, 'X', KeyUp}, 20, KeyUp, "Xcd"},
      {"full string ends the edit", "", {'a', 'b', 'c', 'd'}, 3, 'c', "abc"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    char s[24];
    std::strcpy(s, c.offered);
    for (int k : c.keys) backend.QueueKey(k);
    platform::SetCursor(3, 2);
    EXPECT_EQ(EditLine(s, c.cap), c.returned);
    EXPECT_STREQ(s, c.result);
    EXPECT_EQ(Row(1, 2, 2 + static_cast<int>(std::strlen(c.result)) - 1), c.result);
  }
}

// A default longer than the field (a long path): shown cut to the field,
// kept whole by Enter, replaced when the first key would edit it.
TEST_F(Screen, EditLineKeepsALongDefaultWhole) {
  using namespace console;
  // Unlike in a field that fits, End does not keep the default here: it is dropped, and only the x
  // typed next remains.
  const struct {
    int first;
    const char* result;
  } longCases[] = {{KeyEnter, "/a/long/path"}, {KeyEnd, "x"}, {KeyBackspace, "x"}, {'y', "yx"}};
  for (const auto& c : longCases) {
    SCOPED_TRACE(c.result);
    char s[24] = "/a/long/path";
    backend.QueueKey(c.first);
    // Enter ends the edit by itself; further keys would stay queued for the next case.
    if (c.first != KeyEnter) {
      backend.QueueKey('x');
      backend.QueueKey(KeyEnter);
    }
    platform::SetCursor(3, 2);
    EditLine(s, 4);
    EXPECT_STREQ(s, c.result);
  }
  char s[24] = "/a/long/path";
  backend.QueueKey(KeyEnter);
  platform::SetCursor(3, 2);
  EditLine(s, 4);
  // The field covers screen columns 2 to 5; columns 6 and 7 show that nothing spills past it.
  EXPECT_EQ(Row(1, 2, 7), "/a/l  ");
}

TEST_F(Screen, GetKeyHandsBackTheCharacter) {
  using namespace console;
  // Enter and Shift-Enter both give character 13, so only the returned code tells them apart. Keys
  // without a character give 0.
  const struct {
    int key;
    char ch;
  } cases[] = {{'a', 'a'}, {KeyCtrlY, 25}, {KeyEnter, 13}, {KeyShiftEnter, 13}, {KeyF10, 0}, {KeyAltX, 0},
               {KeyCtrlPgUp, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    backend.QueueKey(c.key);
    // No case expects z, so a GetKey that left ch unwritten would fail, even where 0 is expected.
    char ch = 'z';
    EXPECT_EQ(GetKey(&ch), c.key);
    EXPECT_EQ(ch, c.ch);
  }
}

}  // namespace
