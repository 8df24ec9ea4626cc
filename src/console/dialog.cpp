// DIALOG: pop-ups, the menu engine and the menus behind F10.
#include "console/dialog.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/helper.h"
#include "console/keyboard.h"
#include "console/textstyl.h"
#include "console/topandbo.h"
#include "control/errors.h"
#include "control/qvstring.h"
#include "env/diaryhan.h"
#include "env/qvdos.h"

namespace console {

namespace {

// The flush matters for prompts written without a line end: the text has to be out before the
// caller goes on to wait for a key.
void ToStandardError(const char* text, bool lineEnd) {
  std::fputs(text, stderr);
  if (lineEnd) std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Closes a pop-up; the window below gets the caller's style back.
void ClosePopup(platform::Window w, int savedStyle) {
  platform::CloseWindow(w);
  SetStyle(savedStyle);
}

char Upper(int k) {
  // Changes the letters a to z only ('a' is 97, less 32 gives 65, 'A') and narrows anything else
  // to char unchanged. Callers holding a char convert it to unsigned char first, so bytes above
  // 127 do not come in as negative numbers.
  return (k >= 'a' && k <= 'z') ? static_cast<char>(k - 32) : static_cast<char>(k);
}

int Length(const char* s) { return static_cast<int>(std::strlen(s)); }

// Recognizes the mark InputBox leaves for a cancelled entry: a string of the single character 27.
// Both characters are tested, so a longer text that merely starts with 27 does not count; an empty
// string fails the first test and text[1] is not read.
bool IsEscAnswer(const char* text) { return text[0] == 27 && text[1] == 0; }

// The command of a menu: first + second (CommandCap holds a command word
// and a whole name).
void SetCommand(char* command, const char* first, const char* second = "") {
  control::StrAssign(command, CommandCap, first);
  control::StrAppend(command, CommandCap, second);
}

}  // namespace

// `rows` and `width` measure the text area, and the corners are placed outside it for the frame.
// One text row at row 10 gives y1 = 10 and y2 = 12; width 20 at column 10 gives x2 = 32, one
// column more than the same sum would give downwards.
platform::WindowDef DialogWindowDef(int row, int column, int rows, int width, int textStyle,
                                    int frameStyle) {
  platform::WindowDef d;
  d.x1 = column;
  d.y1 = row;
  d.x2 = column + width + 2;
  d.y2 = row + rows + 1;
  StyleColors t = StyleOf(textStyle), f = StyleOf(frameStyle);
  d.fore = t.fore;
  d.back = t.back;
  d.frameFore = f.fore;
  d.frameBack = f.back;
  d.cursorOn = true;
  d.wrapOn = false;
  d.hidden = false;
  d.frameOn = true;
  return d;
}

// Returns the character of the key, not its key code; it stays 0 if GetKey stores none.
// DefaultsMenu relies on this and uses the box as a one-letter prompt.
char MessageBox(const char* text) {
  char ch = 0;
  if (LineMode()) {
    ToStandardError(text, true);
    GetKey(&ch);
    return ch;
  }
  int saved = CurrentStyle();
  platform::Window w = platform::OpenWindow(DialogWindowDef(10, 10, 1, Length(text) + 3, 10, 11));
  platform::WriteString(text);
  platform::WriteChar(' ');
  GetKey(&ch);
  ClosePopup(w, saved);
  return ch;
}

// Text and prompt share 79 characters plus the terminator. The prompt takes 14 of them, so a
// message longer than 65 characters leaves too little room for all of it.
void ShowMessage(const char* text) {
  char s[80];
  control::StrAssign(s, 79, text);
  control::StrAppend(s, 79, " Press a key: ");
  MessageBox(s);
}

// Only y or Y is a yes; every other key, Esc and Enter included, is a no. The question is passed
// without its question mark, which is added here.
bool AskYesNo(const char* question) {
  if (LineMode()) {
    ToStandardError(question, false);
    ToStandardError("?  (Y/N) ", false);
    int k = GetKey();
    bool yes = k == 'y' || k == 'Y';
    ToStandardError(yes ? "YES" : "NO", true);
    return yes;
  }
  int saved = CurrentStyle();
  // The 12 extra columns are the nine characters of "?  (Y/N) " and the three of "YES", so the
  // echoed answer still fits: "Close Diary" (11) gives a width of 23.
  platform::Window w =
      platform::OpenWindow(DialogWindowDef(10, 10, 1, Length(question) + 12, 10, 11));
  platform::WriteString(question);
  platform::WriteString("?  (Y/N) ");
  int k = GetKey();
  bool yes = k == 'y' || k == 'Y';
  platform::WriteString(yes ? "YES" : "NO");
  env::Pause(900);  // the answer stays visible; a key ends the pause and is consumed
  ClosePopup(w, saved);
  return yes;
}

// Returns the upper-case key of the chosen item, or 27 for Esc. An item whose key is a blank is a
// heading, but the arrow keys can still reach it and the space bar matches it, so a menu with a
// heading can also answer ' '. The callers below that have headings compare with the keys they
// know and treat everything else as no choice.
char MenuChoice(const MenuPlacement& placement, const MenuItem* items, int count) {
  // `texts` has MaxMenuItems places, so items beyond that are dropped here, before any loop uses
  // count.
  count = std::min(count, MaxMenuItems);
  // Past this point count is at least 1, which `count - 1` and the remainders by count below
  // depend on.
  if (count <= 0) return 27;
  std::string texts[MaxMenuItems];
  int width = 0;
  for (int i = 0; i < count; ++i) {
    // The width is taken from the cut copies, so one overlong text cannot widen the window beyond
    // MenuItemCap.
    texts[i].assign(items[i].text, static_cast<std::size_t>(std::min(Length(items[i].text), MenuItemCap)));
    width = std::max(width, static_cast<int>(texts[i].size()));
  }
  // The bar starts on the first item that is not a heading; the last item is the fallback if all
  // are. In FormatMenu item 0 is the heading, so the bar starts at 1 and pressing Enter at once
  // answers '1'.
  int selected = count - 1;
  for (int i = 0; i < count; ++i) {
    if (items[i].key != ' ') {
      selected = i;
      break;
    }
  }
  // The answer a key gives, or -1 for a key the menu ignores.
  auto answerFor = [&](int k) -> int {
    // In line mode the selection does not move, so Enter there means the item selected at the
    // start.
    if (k == KeyEnter) return Upper(static_cast<unsigned char>(items[selected].key));
    if (k == KeyEsc) return 27;
    // Codes above 255 are no characters and must not reach Upper, which narrows to char: 321 would
    // become 65 and choose an item with the key 'A'.
    if (k < 1 || k > 255) return -1;
    for (int i = 0; i < count; ++i)
      if (Upper(k) == Upper(static_cast<unsigned char>(items[i].key))) return Upper(k);
    return -1;
  };
  if (LineMode()) {
    for (int i = 0; i < count; ++i) ToStandardError(texts[i].c_str(), true);
    // One key per input line; a key that chooses nothing waits for the next.
    for (;;) {
      int answer = answerFor(GetKey());
      if (answer >= 0) return static_cast<char>(answer);
      // Tested after the answer, so a valid last key still counts. Without this exit the loop
      // would go on asking once the input is used up.
      if (InputEnded()) return 27;
    }
  }
  int saved = CurrentStyle();
  platform::Window w = platform::OpenWindow(
      DialogWindowDef(placement.row, placement.column, count, width, 9, 3));
  // The width is asked of the open window, because the interior need not equal the width requested
  // from DialogWindowDef.
  const int interior = platform::WindowWidth();
  auto drawItem = [&](int i, int style) {
    SetStyle(style);
    std::string t = texts[i];
    // Padding to the full interior makes the highlight a bar across the whole row and gives
    // WriteAt exactly the `interior` characters it is told to write.
    t.resize(static_cast<std::size_t>(interior), ' ');
    platform::WriteAt(1, i + 1, t.c_str(), interior);
  };
  for (int i = 0; i < count; ++i) drawItem(i, placement.itemStyle);
  int answer = -1;
  while (answer < 0) {
    // The bar exists only while a key is awaited: the item is drawn in style 5 before GetKey and
    // in its normal style right after. `selected` can then change without leaving a second
    // highlighted row behind.
    drawItem(selected, 5);
    platform::SetCursor(1, selected + 1);
    int k = GetKey();
    drawItem(selected, placement.itemStyle);
    if (k == KeyDown) {
      // Both directions wrap around. With 6 items, Down from 5 gives 6 % 6 = 0, and Up from 0
      // gives (0 + 5) % 6 = 5; adding count first keeps the remainder from going negative.
      selected = (selected + 1) % count;
    } else if (k == KeyUp) {
      selected = (selected + count - 1) % count;
    } else {
      answer = answerFor(k);
    }
  }
  ClosePopup(w, saved);
  return static_cast<char>(answer);
}

// `text` carries the default in and the answer out. `cap` is the size of the edit field and `room`
// the longest text the buffer may hold, so the buffer needs room + 1 characters. A cancelled entry
// comes back in the same buffer as the single character 27, which callers must test for before
// using it as a name.
void InputBox(const char* prompt, char* text, int cap, int room) {
  // The buffer must therefore hold at least cap + 1 characters, whatever room is passed.
  if (room < cap) room = cap;
  if (LineMode()) {
    // On a terminal the whole next input line is the answer (an empty line
    // keeps the default, as Enter would; a line starting with Esc is Esc);
    // otherwise the answer is Esc at once.
    ToStandardError(prompt, false);
    ToStandardError(" ", false);
    std::string line;
    // A line longer than the text's room is refused as Esc: cut, a name
    // would name another file.
    if (!PopupLine(line) || (!line.empty() && line[0] == 27) || static_cast<int>(line.size()) > room) {
      text[0] = 27;
      text[1] = 0;
    } else if (!line.empty()) {
      // An empty line skips both branches, which is how the default survives.
      control::StrAssign(text, room, line.c_str());
    }
    ToStandardError("", true);
    return;
  }
  int saved = CurrentStyle();
  platform::Window w =
      platform::OpenWindow(DialogWindowDef(10, 5, 1, Length(prompt) - 1 + cap, 10, 3));
  platform::WriteString(prompt);
  platform::WriteChar(' ');
  if (EditLine(text, cap) == KeyEsc) {
    text[0] = 27;
    text[1] = 0;
  }
  ClosePopup(w, saved);
}

// For callers to whom cancelling and entering nothing mean the same. Those that must tell them
// apart, such as the diary and transcript prompts, call InputBox and test for Esc themselves.
void InputBoxOrEmpty(const char* prompt, char* text, int cap, int room) {
  InputBox(prompt, text, cap, room);
  if (IsEscAnswer(text)) text[0] = 0;
}

// ---- The menus behind F10 ---------------------------------------------------

namespace {

// The menus of the listing and editing windows answer with the chosen key
// itself as a one-character command (Esc included).
void KeyAsCommand(char key, char* command) {
  command[0] = key;
  command[1] = 0;
}

void ListingMenu(char* command) {
  static const MenuItem items[] = {{'F', "[F]ind"},
                                   {'R', "[R]epeat last find"},
                                   {'X', "e[X]it to QORVELD"},
                                   {'H', "[H]elp"},
                                   {27, "[Esc] to cancel"}};
  // The count is written by hand here and in the other menus: an item added to the table needs it
  // raised too, or the last item is left off.
  KeyAsCommand(MenuChoice(PlacementA, items, 5), command);
}

void EditMenu(char* command) {
  static const MenuItem items[] = {{'F', "[F]ind"},          {'R', "[R]epeat last find"},
                                   {'S', "[S]ave file"},     {'X', "e[X]it to QORVELD"},
                                   {'H', "[H]elp"},          {27, "[Esc] to cancel"}};
  KeyAsCommand(MenuChoice(PlacementA, items, 6), command);
}

// An input box whose answer, when it is a name (neither empty nor Esc),
// becomes `verb` + answer.
void AskName(const char* prompt, const char* verb, const char* initial, char* command) {
  // The default (the current directory, the search path) is held whole:
  // the field shows its first 51 characters and Enter keeps all of it.
  char text[CommandCap + 1];
  control::StrAssign(text, CommandCap, initial);
  // The 8 characters held back are for the verb. The longest one used is "QVPATH  " with its two
  // blanks, exactly 8, so an answer of CommandCap - 8 characters still fits behind it.
  InputBox(prompt, text, CommandFieldCap, CommandCap - 8);
  // Cleared first, so an empty or cancelled entry leaves an empty command.
  command[0] = 0;
  if (text[0] != 0 && !IsEscAnswer(text)) SetCommand(command, verb, text);
}

void FormatMenu(char* command) {
  static const MenuItem items[] = {{' ', "Select a format"},
                                   {'1', "[1] width=8,  accuracy=3,  decimal"},
                                   {'2', "[2] width=22, accuracy=15, decimal"},
                                   {'3', "[3] width=13, accuracy=5,  scientific"},
                                   {'4', "[4] width=23, accuracy=15, scientific"},
                                   {27, "[Esc] to cancel"}};
  static const char* const formats[] = {"FORMAT short", "FORMAT long", "FORMAT shorte",
                                        "FORMAT longe"};
  char c = MenuChoice(PlacementB, items, 6);
  command[0] = 0;
  // The digit is the index, so `formats` must stay in the order of the menu: '2' - '1' = 1 gives
  // "FORMAT long". Esc and the heading's blank fall outside the range and leave the command empty.
  if (c >= '1' && c <= '4') SetCommand(command, formats[c - '1']);
}

void PaletteMenu(char* command) {
  static const MenuItem items[] = {{' ', "Select a palette:"},
                                   {'D', "[D]efault Colors"},
                                   {'M', "[M]onochrome"},
                                   {'B', "[B]land"},
                                   {27, "[Esc] to cancel"}};
  char c = MenuChoice(PlacementC, items, 5);
  command[0] = 0;
  if (c == 'D' || c == 'M' || c == 'B') {
    // SetCommand takes strings, so the key is wrapped in one: 'M' gives "colors M".
    const char letter[2] = {c, 0};
    SetCommand(command, "colors ", letter);
  }
}

void InformationMenu(char* command) {
  static const MenuItem items[] = {{'V', "[V]ariables"}, {'F', ".m [F]unctions"},
                                   {'M', "[M]emory"},    {'D', "[D]iary"},
                                   {'P', "qv[P]ath"},    {'R', "ve[R]sion"},
                                   {27, "[Esc] to cancel"}};
  // `keys` and `commands` run in parallel and must be changed together: 'D' stands at index 3 and
  // gives "DIARY ?".
  static const char keys[] = "VFMDPR";
  static const char* const commands[] = {"WHO", "WHAT", "HOW", "DIARY ?", "QVPATH ?", "VERSION"};
  char c = MenuChoice(PlacementB, items, 7);
  command[0] = 0;
  // strchr also finds the terminator, so a key of 0 would give index 6, one past the last command.
  // Esc is not in `keys` and gives a null pointer, hence no command.
  const char* at = c != 0 ? std::strchr(keys, c) : nullptr;
  if (at != nullptr) SetCommand(command, commands[at - keys]);
}

void DefaultsMenu(char* command) {
  static const MenuItem items[] = {{' ', "Select a default"}, {'1', "[1] Disk"},
                                   {'2', "[2] Directory"},    {'3', "[3] QVPATH"},
                                   {'4', "[4] Colors"},       {'5', "[5] Snow"},
                                   {27, "[Esc] to cancel"}};
  // Cleared before the switch, so Esc, the heading and a drive answer that is no letter all end
  // with an empty command.
  command[0] = 0;
  switch (MenuChoice(PlacementB, items, 7)) {
    case '1': {
      char c = MessageBox("Give new drive  letter (a, b,...): ");
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        // The key 'b' becomes "CHDIR b:"; its case is kept as typed.
        const char drive[3] = {c, ':', 0};
        SetCommand(command, "CHDIR ", drive);
      }
      break;
    }
    case '2': {
      std::string dir;
      env::GetCurrentDir(dir);
      AskName("New Directory: ", "CHDIR ", dir.c_str(), command);
      break;
    }
    case '3': AskName("New QVPATH: ", "QVPATH  ", env::SearchPath.c_str(), command); break;
    case '4': PaletteMenu(command); break;
    case '5': SetCommand(command, "SNOW"); break;
    default: break;
  }
}

// Turns a choice into the text of a command and runs nothing itself. `command` must hold
// CommandCap + 1 characters, as the last line writes its final place; an empty string means that
// nothing was chosen.
void MainMenu(char* command) {
  static const MenuItem items[] = {{'H', "[H]elp"},
                                   {'L', "[L]ist"},
                                   {'D', "[D]iary"},
                                   {'V', "sa[V]e transcript"},
                                   {'S', "[S]hell escape to DOS"},
                                   {'E', "[E]xecute"},
                                   {'F', "[F]ormat for numbers"},
                                   {'I', "[I]nformation"},
                                   {'C', "[C]hange defaults"},
                                   {'R', "clea[R] screen"},
                                   {'T', "edi[T]"},
                                   {'Q', "[Q]uit to DOS"},
                                   {27, "[Esc] to cancel"}};
  char text[CommandCap + 1] = "";
  command[0] = 0;
  switch (MenuChoice(PlacementA, items, 13)) {
    case 'H': HelpTopicMenu(command); break;
    case 'L':
      InputBoxOrEmpty("File to list: ", text, CommandFieldCap, CommandCap - 8);
      if (text[0] != 0) SetCommand(command, "TYPE ", text);
      break;
    case 'D':
      // One menu entry serves both states: with a diary open it offers to close it, otherwise it
      // asks for a name with DiaryName as the default.
      if (env::DiaryOpen) {
        if (AskYesNo("Close Diary")) SetCommand(command, "DIARY OFF");
      } else {
        control::StrAssign(text, CommandCap, env::DiaryName.c_str());
        InputBox("Name your Diary File: ", text, CommandFieldCap, CommandCap - 8);
        // Only Esc cancels here. An empty answer goes through as "DIARY " with no name behind it,
        // unlike the list and edit entries, which drop it.
        if (!IsEscAnswer(text)) SetCommand(command, "DIARY ", text);
      }
      break;
    case 'V':
      InputBox("Save transcript as: ", text, CommandFieldCap, CommandCap - 8);
      if (!IsEscAnswer(text)) SetCommand(command, "SAVEAS ", text);
      break;
    case 'S': SetCommand(command, "!"); break;
    // "!" alone is the command of the shell escape above. AskName gives no command for an empty
    // name, so Enter on an empty field does not turn this entry into a shell escape.
    case 'E': AskName("File to execute: ", "!", "", command); break;
    case 'F': FormatMenu(command); break;
    case 'I': InformationMenu(command); break;
    case 'C': DefaultsMenu(command); break;
    case 'R': SetCommand(command, "CLA"); break;
    case 'T':
      InputBoxOrEmpty("File to edit: ", text, CommandFieldCap, CommandCap - 8);
      if (text[0] != 0) SetCommand(command, "EDIT ", text);
      break;
    case 'Q':
      if (AskYesNo("Exit to DOS")) SetCommand(command, "QUIT");
      break;
    default: break;
  }
  command[CommandCap] = 0;
}

}  // namespace

// Mode 1 is the listing window, 2 the main menu and 3 the editor. Modes 1 and 3 answer with a bare
// key, mode 2 with a whole command, so the caller must read the result according to the mode it
// passed. Any other mode leaves `command` untouched.
void F10Menu(int mode, char* command) {
  switch (mode) {
    case 1: ListingMenu(command); break;
    case 2: MainMenu(command); break;
    case 3: EditMenu(command); break;
    default: break;
  }
}

char FileExistsChoice(int kind, const char* name) {
  // The texts are kept in named strings because the menu items are built from their c_str()
  // pointers, which must stay valid until MenuChoice returns.
  std::string exists = std::string("   ") + name + " already exists. What to do?";
  std::string append = std::string("   [A]ppend to ") + name + " (It will get longer.)";
  std::string over = std::string("   [O]verWrite ") + name + " (Present contents will be destroyed.)";
  const char* cancel = kind == 0   ? "   [Esc]  Cancel: Do not open a diary at this time. "
                       : kind == 1 ? "   [Esc]  Cancel: Do not save transcript at this time. "
                                   : "   [Esc]  Cancel: Do not open a file at this time. ";
  // MenuChoice cuts every text at MenuItemCap.
  MenuItem items[4] = {{' ', exists.c_str()}, {'A', append.c_str()}, {'O', over.c_str()},
                       {27, cancel}};
  // The first item with a key is Append, so Enter pressed at once appends and does not destroy the
  // present contents.
  return MenuChoice(PlacementA, items, 4);
}

// ---- Diary and disk-error dialogs ------------------------------------------

namespace {

// Line mode writes the dialog's lines to standard error and takes its keys
// as every pop-up does; without a terminal that is Esc at once.
bool InteractiveLineMode() { return !InputEnded() && InputIsTerminal(); }

void Line(const char* text) {
  if (LineMode()) {
    ToStandardError(text, true);
    return;
  }
  platform::WriteString(text);
  platform::WriteLn();
}

void Text(const char* text) {
  if (LineMode()) ToStandardError(text, false);
  else platform::WriteString(text);
}

// One answer character of the disk-problem dialog, echoed, then a line end.
int ChoiceKey() {
  char ch = 0;
  int k = GetKey(&ch);
  if (k == KeyEsc) {
    Line("");
    return KeyEsc;
  }
  // The echo is only for show: a key that cannot be printed appears as a blank, while the caller
  // still gets its real code.
  char shown[2] = {IsPrintableKey(k) ? static_cast<char>(k) : ' ', 0};
  Text(shown);
  Line("");
  return k;
}

}  // namespace

// Returns 1 to try the write again, 2 to open the file under `name`, 3 to give up. `name` is read
// for the message and may be overwritten with a new one, so it must hold PathCap + 1 characters.
// For code 112 the answer 1 does not occur, because it is turned into 2 at the end.
int DiskWriteProblem(int code, char* name) {
  int saved = CurrentStyle();
  platform::Window w = nullptr;
  // In line mode the handle stays null. Line and Text pick their output themselves, and the null
  // handle later tells that there is no window to close.
  if (!LineMode()) w = platform::OpenWindow(DialogWindowDef(3, 7, 13, 56, 6, 11));
  Line("We have a little problem here. I'm trying to write to");
  std::string file = std::string("the disk file ") + name;
  Line(file.c_str());
  if (code == 112) {
    Line("The disk is full. Here's what we can do:");
    Line("if you want to try again, put in a new diskette");
    Line("and select [A] or [N] below, otherwise press [Escape].");
  } else {
    char text[control::ArgCap + 1];
    control::DOSErrorText(code, text);
    // Limits the error line: 33 characters of introduction, a two-digit number, ": " and 41
    // characters of text make 78.
    text[41] = 0;
    char number[16];
    std::snprintf(number, sizeof number, "%2d", code);
    std::string line = std::string("DOS reports the following error: ") + number + ": " + text;
    Line(line.c_str());
    Line("(Look it up in your DOS manual if you need more details.)");
    Line("Maybe you removed a diskette or deleted the diary during");
    Line("a shell escape.  Here's what we can do:");
  }
  Line("");
  Line("   [A] try Again (after you've replaced the diskette)");
  Line("   [N] Open a New file (I'll prompt you for a name)");
  Line("   [Escape key] Cancel writing ");
  Line("");
  Text("Your choice ([A], [N], or [Esc]): ");
  // 0 stands for "not answered yet"; only the branches for a valid answer, or for the end of
  // input, set it and so end the loop.
  int answer = 0;
  while (answer == 0) {
    int k = ChoiceKey();
    if (k == KeyEsc) {
      answer = 3;
    } else if (k == 'n' || k == 'N') {
      Text("Choose a file name: ");
      if (LineMode()) {
        Line("");  // the name stays: no line of its own can be read here
      } else {
        // Esc leaves the name as it was.
        char typed[control::PathCap + 1] = "";
        if (EditLine(typed, control::ShownNameCap) != KeyEsc) control::StrAssign(name, control::PathCap, typed);
        platform::WriteLn();
      }
      answer = 2;
    } else if (k == 'a' || k == 'A') {
      answer = 1;
    } else if (LineMode() && !InteractiveLineMode()) {
      answer = 3;  // no more keys to come
    } else {
      // A wrong key: the bell, and the question again on the same line.
      if (LineMode()) ToStandardError("\a", false);
      else platform::Bell();
      Text("Press  A, N, or Esc: ");
      Text("Your choice ([A], [N], or [Esc]): ");
    }
  }
  // After a new diskette the file is opened anew under the same name.
  if (answer == 1 && code == 112) answer = 2;
  if (w != nullptr) ClosePopup(w, saved);
  return answer;
}

// Returns true if the open should be tried again with `name`, false if the diary is given up.
// Editing works on a copy, so Esc leaves the caller's name as it was.
bool AskNewDiaryName(char* name) {
  int saved = CurrentStyle();
  platform::Window w = nullptr;
  if (!LineMode()) w = platform::OpenWindow(DialogWindowDef(5, 15, 5, 60, 10, 11));
  std::string first = std::string("I can't open the file ") + name;
  Line(first.c_str());
  Line("Maybe this is an illegal path name.");
  Line("Type a new file name (I'll try again) or ");
  Line("press [Esc]  (I'll abandon the diary)");
  Line("(You can use the SaveAs command command later)");
  Text(" New diary file name (or [Esc]): ");
  char copy[control::PathCap + 1];
  control::StrAssign(copy, control::PathCap, name);
  bool given;
  if (LineMode()) {
    // As every line-mode input box: the first character of the next line.
    int k = PopupKey();
    given = k != KeyEsc;
    // Enter keeps the copy, so the same name is tried once more.
    if (given && k != KeyEnter) {
      copy[0] = static_cast<char>(k);
      copy[1] = 0;
    }
    Line("");
  } else {
    given = EditLine(copy, control::ShownNameCap) != KeyEsc;
  }
  if (given) control::StrAssign(name, control::PathCap, copy);
  if (w != nullptr) ClosePopup(w, saved);
  return given;
}

// Returns only 'A', 'R' or 'I' and keeps reading until it has one of them. Esc is normally
// ignored; it counts as Abort only when the input has ended, or in line mode without a terminal,
// where the loop could otherwise never finish.
char CriticalErrorBox(int code) {
  char text[control::ArgCap + 1];
  control::DOSErrorText(code, text);
  if (LineMode()) {
    ToStandardError("CRITICAL ERROR!", true);
    ToStandardError(text, true);
    ToStandardError("[A]bort, [R]etry, [I]gnore? ", false);
  }
  int saved = CurrentStyle();
  platform::Window w = nullptr;
  if (!LineMode()) {
    w = platform::OpenWindow(DialogWindowDef(10, 25, 7, 45, 10, 3));
    platform::WriteAt(1, 2, "              CRITICAL ERROR!               ", 44);
    platform::WriteAt(1, 4, text, static_cast<int>(std::strlen(text)));
    platform::WriteAt(1, 6, "       [A]bort, [R]etry, [I]gnore?          ", 44);
    // The question mark of the line above stands in column 34, so the cursor waits one blank after
    // it, in column 36.
    platform::SetCursor(36, 6);
  }
  char answer = 0;
  while (answer == 0) {
    char ch = 0;
    int k = GetKey(&ch);
    // The letters are read from the character and Esc from the key code, so both results of GetKey
    // are needed.
    char c = Upper(static_cast<unsigned char>(ch));
    if (c == 'A' || c == 'R' || c == 'I') answer = c;
    else if (k == KeyEsc && (LineMode() || InputEnded()) && !InteractiveLineMode()) answer = 'A';  // no keys to come
  }
  if (LineMode()) ToStandardError(std::string(1, answer).c_str(), true);
  if (w != nullptr) ClosePopup(w, saved);
  return answer;
}

}  // namespace console
