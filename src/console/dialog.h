// DIALOG: the pop-up windows of the system: message boxes, the yes/no
// question, the pick-list menu engine and the menus behind F10.
//
// Every pop-up opens exactly one framed window and closes it before it
// returns, restoring what it covered; it takes its colours from its own
// window definition and leaves the current style alone. In line mode a
// pop-up writes its text to standard error and takes its key as the
// keyboard's line mode says (console/keyboard.h).
#pragma once
#include "control/qvstring.h"
#include "platform/screen.h"

namespace console {

constexpr int MenuItemCap = 71;  // item texts fit the 80-column screen
constexpr int MaxMenuItems = 13;
// The menus' command texts hold a command word and a whole path; the
// input fields in which the menus ask for a name hold 51 characters.
constexpr int CommandCap = control::PathCap + 16;
constexpr int CommandFieldCap = 51;

struct MenuItem {
  char key;          // ' ' marks a title, 27 (Esc) the cancel item
  const char* text;  // at most 71 characters are shown
};

// Menu placements: top-left row and column, style of the item texts.
struct MenuPlacement {
  int row, column, itemStyle;
};
constexpr MenuPlacement PlacementA{4, 4, 9};
constexpr MenuPlacement PlacementB{8, 20, 10};
constexpr MenuPlacement PlacementC{12, 30, 9};

// The window definition of a pop-up: interior width + 1 columns by rows
// rows at (row, column), double frame, cursor on, no wrap.
platform::WindowDef DialogWindowDef(int row, int column, int rows, int width, int textStyle,
                                    int frameStyle);

// Shows text and a blank; returns the character of the key pressed.
char MessageBox(const char* text);
// MessageBox of text + " Press a key: " (cut at 79 characters).
void ShowMessage(const char* text);
// Shows prompt and a blank and edits text (capacity cap) with EditLine:
// the default text is replaced by the first printable key; Enter or any
// key that EditLine does not handle (an arrow key) ends it keeping the
// text; Esc makes the text the single character Esc (27). `room` (at
// least cap) is the text's capacity: in line mode the answer is the whole
// next line, and a line longer than room is refused as Esc, never cut.
void InputBox(const char* prompt, char* text, int cap, int room = 0);
// As InputBox, but an Esc answer becomes the empty text.
void InputBoxOrEmpty(const char* prompt, char* text, int cap, int room = 0);
// Shows question + "?  (Y/N) "; y or Y answers TRUE ("YES"), any other key
// FALSE ("NO"); the answer stays visible for 0.9 s on a shown screen.
bool AskYesNo(const char* question);
// The chosen item's key in capitals, or Esc.
char MenuChoice(const MenuPlacement& placement, const MenuItem* items, int count);
// The menus behind F10: mode 1 listing, 2 statement entry, 3 editing.
// `command` (capacity CommandCap) receives the command to submit. The
// listing and editing menus answer with the chosen key as a one-character
// command (Esc included); the main menu and its sub-menus answer with the
// command of the chosen item ("" when nothing is to be submitted).
void F10Menu(int mode, char* command);
// kind 0 diary, 1 transcript, 2 other file: 'A' append, 'O' overwrite,
// anything else cancels.
char FileExistsChoice(int kind, const char* name);
// The dialog after a failed diary write with DOS result `code`: 1 try
// again, 2 a new file (name, capacity control::PathCap, may be replaced;
// typed in a field of 65 characters), 3 cancel.
int DiskWriteProblem(int code, char* name);
// The cannot-open dialog of the diary: FALSE when the user gave up (name
// unchanged), else TRUE with name (capacity control::PathCap) replaced by
// the answer (typed in a field of 65 characters).
bool AskNewDiaryName(char* name);
// The critical-error box for critical code `code`: 'A' abort, 'R' retry,
// 'I' ignore.
char CriticalErrorBox(int code);

}  // namespace console
