// HELPER: key help windows and the help topic menu.
#include "console/helper.h"

#include "console/dialog.h"
#include "console/keyboard.h"
#include "console/textstyl.h"
#include "control/qvstring.h"
#include "platform/screen.h"

namespace console {

namespace {

constexpr int TextStyle = 8;   // help text
constexpr int KeyStyle = 5;    // headings and the key names to type
constexpr int FrameStyle = 3;

// Topic keys and the marker words that the listing searches for first.
struct Topic {
  char key;
  const char* marker;
};
constexpr Topic Topics[] = {
    {'B', ""},          {'K', ".KEY"},        {'O', ".OPERAT"}, {'F', ".BUILT"},
    {'C', ".COMMANDS"}, {'D', ".EXE"},        {'N', ".FORMAT"}, {'T', ".TRANSCRIPT"},
    {'M', ".MISC"},     {'R', ".RECALL"},
};

void Line(const char* text, int style = TextStyle) {
  SetStyle(style);
  platform::WriteString(text);
  SetStyle(TextStyle);
  platform::WriteLn();
}

// A row of two columns: a left part of 40 characters ending in "|" and a
// right part.
void Row(const char* left, const char* right) {
  platform::WriteString(left);
  Line(right);
}

void CursorBlock(int mode) {
  Line("CURSOR KEYS: ", KeyStyle);
  Row("  Page up:         PgUp                |", "  Page down:      PgDn  ");
  Row("  Scroll up:       ctrl-PgUp           |", "  Scroll down:    ctrl-PgDn   ");
  if (mode == 2)
    Row("  Five left:       ctrl-LeftArrow      |", "  Five right:     ctrl-RightArrow ");
  else
    Row("  Scroll left:     ctrl-LeftArrow      |", "  Scroll right:   ctrl-RightArrow ");
  Row("  Start of line:   Home                |", "  End of line:    End ");
  Row("  Top of file:     ctrl-Home           |", "  End of file:    ctrl-End ");
  if (mode == 0)
    // Ctrl-J is the terminal's Shift+Enter; the blanks before it make room.
    Row("  New line:        Enter               |", " \" + New line: Shift Enter/Ctrl-J");
  Line("  UpArr/DnArr/LArr/Rarr  move cursor Up/Down/Left/Right");
}

void EditingBlock() {
  Line("EDITING KEYS: ", KeyStyle);
  Line("Delete key  deletes character under cursor. ");
  Line("Backspace key  deletes character before cursor.");
  Line("Ctrl-Y  deletes the current line.");
}

void RecallBlock() {
  Line("[F3] recalls the nearest line for editing (or info)");
  Line("Esc cancels (and erases) the current statement");
}

void SearchBlock() {
  Line("SEARCH:", KeyStyle);
  Line("  Find:                               Alt-F");
  Line("  find Again (repeat last search):    Alt-A");
}

// Text, then a key name in the key style, on one line.
void TextAndKey(const char* text, const char* key) {
  platform::WriteString(text);
  Line(key, KeyStyle);
}

void ReturnBlock(int mode) {
  platform::WriteLn();
  switch (mode) {
    case 0: TextAndKey("To return to DOS from QORVELD type ", " QUIT "); break;
    case 1: TextAndKey("To return to QORVELD from Listing type ", " Alt-X "); break;
    case 2:
      TextAndKey("To save file type ", " Alt-S ");
      TextAndKey("To return to QORVELD from Editing type ", " Alt-X ");
      break;
    default: platform::WriteLn(); break;
  }
}

void EchoKey(char ch) {
  if (ch >= 32 && ch <= 126) platform::WriteChar(ch);
}

}  // namespace

void HelpTopicMenu(char* command) {
  static const MenuItem items[] = {
      {' ', "Select a topic: "},
      {'B', " [B]eginner "},
      {'K', " [K]eyboard, Scrolling, Cursor "},
      {'O', " [O]perations"},
      {'F', " built-in [F]unctions "},
      {'C', " [C]ommands "},
      {'D', " [D]os execute/shell escape "},
      {'N', " format for [N]umbers "},
      {'T', " [T]ranscript, (Diary, SaveAs)  "},
      {'M', " [M]iscellaneous  "},
      {'R', " [R]ecall key (F3)  "},
      {27, " [Esc] to cancel  "},
  };
  command[0] = 0;
  char answer = MenuChoice(PlacementB, items, static_cast<int>(sizeof items / sizeof items[0]));
  for (const Topic& t : Topics) {
    if (t.key != answer) continue;
    control::StrAssign(command, CommandCap, "HELP ");
    control::StrAppend(command, CommandCap, t.marker);
    return;
  }
}

void KeyHelp(int mode) {
  int saved = CurrentStyle();
  // Corners (3, 2) and (77, 22): 73 columns by 19 rows inside the frame.
  platform::Window w = platform::OpenWindow(DialogWindowDef(2, 3, 19, 72, TextStyle, FrameStyle));
  const char* titles[] = {" Help With  Keystrokes ", " Help With  Listing ", " Help With  Editing "};
  platform::SetWindowTitle(w, mode >= 0 && mode <= 2 ? titles[mode] : " Help With ");
  SetStyle(TextStyle);
  switch (mode) {
    case 0:
      CursorBlock(0);
      platform::WriteLn();
      EditingBlock();
      RecallBlock();
      break;
    case 1:
      CursorBlock(1);
      platform::WriteLn();
      SearchBlock();
      platform::WriteLn();
      break;
    case 2:
      CursorBlock(2);
      EditingBlock();
      SearchBlock();
      break;
    default: break;
  }
  ReturnBlock(mode);
  platform::WriteLn();
  SetStyle(KeyStyle);
  platform::WriteString("Press any key to quit help: ");
  SetStyle(TextStyle);
  // The closing key, the second half of an extended key and anything typed
  // ahead are all read (and echoed), so none reaches the window below.
  char ch = 0;
  GetKey(&ch);
  EchoKey(ch);
  while (KeyPressed()) {
    GetKey(&ch);
    EchoKey(ch);
  }
  platform::CloseWindow(w);
  SetStyle(saved);
}

}  // namespace console
