// DIALOG: pop-ups and the menu engine.
#include "console/dialog.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

#include "console/keyboard.h"
#include "console/textstyl.h"
#include "console/topandbo.h"
#include "control/errors.h"
#include "control/qvstring.h"

namespace console {

namespace {

void ToStandardError(const char* text, bool lineEnd) {
  std::fputs(text, stderr);
  if (lineEnd) std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Opens a pop-up and keeps the current style of the caller.
platform::Window OpenPopup(const platform::WindowDef& d) { return platform::OpenWindow(d); }

void ClosePopup(platform::Window w, int savedStyle) {
  platform::CloseWindow(w);
  // The window below gets the caller's style back.
  SetStyle(savedStyle);
}

// Waits ms milliseconds on a shown screen; a key ends it early and is consumed.
void VisiblePause(int ms) {
  if (!ScreenShown()) return;
  for (int t = 0; t < ms && !KeyPressed(); t += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (KeyPressed()) GetKey();
}

char Upper(int k) {
  return (k >= 'a' && k <= 'z') ? static_cast<char>(k - 32) : static_cast<char>(k);
}

}  // namespace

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

char MessageBox(const char* text) {
  char ch = 0;
  if (LineMode()) {
    ToStandardError(text, true);
    GetKey(&ch);
    return ch;
  }
  int saved = CurrentStyle();
  int len = static_cast<int>(std::strlen(text));
  platform::Window w = OpenPopup(DialogWindowDef(10, 10, 1, len + 3, 10, 11));
  platform::WriteString(text);
  platform::WriteChar(' ');
  GetKey(&ch);
  ClosePopup(w, saved);
  return ch;
}

void ShowMessage(const char* text) {
  char s[80];
  control::StrAssign(s, 79, text);
  control::StrAppend(s, 79, " Press a key: ");
  MessageBox(s);
}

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
  int len = static_cast<int>(std::strlen(question));
  platform::Window w = OpenPopup(DialogWindowDef(10, 10, 1, len + 12, 10, 11));
  platform::WriteString(question);
  platform::WriteString("?  (Y/N) ");
  int k = GetKey();
  bool yes = k == 'y' || k == 'Y';
  platform::WriteString(yes ? "YES" : "NO");
  VisiblePause(900);
  ClosePopup(w, saved);
  return yes;
}

char MenuChoice(const MenuPlacement& placement, const MenuItem* items, int count) {
  if (count > MaxMenuItems) count = MaxMenuItems;
  if (count <= 0) return 27;
  int width = 0;
  for (int i = 0; i < count; ++i) {
    int n = static_cast<int>(std::strlen(items[i].text));
    if (n > MenuItemCap) n = MenuItemCap;
    if (n > width) width = n;
  }
  int selected = count - 1;
  for (int i = 0; i < count; ++i) {
    if (items[i].key != ' ') {
      selected = i;
      break;
    }
  }
  auto answerFor = [&](int k, char* answer) {
    if (k == KeyEnter) {
      *answer = Upper(static_cast<unsigned char>(items[selected].key));
      return true;
    }
    if (k == KeyEsc) {
      *answer = 27;
      return true;
    }
    if (k >= 1 && k <= 255) {
      for (int i = 0; i < count; ++i) {
        if (Upper(k) == Upper(static_cast<unsigned char>(items[i].key))) {
          *answer = Upper(k);
          return true;
        }
      }
    }
    return false;
  };
  char answer = 27;
  if (LineMode()) {
    for (int i = 0; i < count; ++i) {
      std::string t(items[i].text, static_cast<std::size_t>(
                                       std::min<std::size_t>(std::strlen(items[i].text), MenuItemCap)));
      ToStandardError(t.c_str(), true);
    }
    // One key per input line; a key that chooses nothing waits for the next.
    for (;;) {
      int k = GetKey();
      if (answerFor(k, &answer)) return answer;
      if (InputEnded()) return 27;
    }
  }
  int saved = CurrentStyle();
  platform::Window w = OpenPopup(DialogWindowDef(placement.row, placement.column, count,
                                                 width, 9, 3));
  auto drawItem = [&](int i, int style) {
    SetStyle(style);
    std::string t(items[i].text);
    if (static_cast<int>(t.size()) > MenuItemCap) t.resize(MenuItemCap);
    t.resize(static_cast<std::size_t>(platform::WindowWidth()), ' ');
    platform::WriteAt(1, i + 1, t.c_str(), static_cast<int>(t.size()));
  };
  for (int i = 0; i < count; ++i) drawItem(i, placement.itemStyle);
  for (;;) {
    drawItem(selected, 5);
    platform::SetCursor(1, selected + 1);
    int k = GetKey();
    drawItem(selected, placement.itemStyle);
    if (k == KeyDown) {
      selected = (selected + 1) % count;
    } else if (k == KeyUp) {
      selected = (selected + count - 1) % count;
    } else if (answerFor(k, &answer)) {
      break;
    }
  }
  ClosePopup(w, saved);
  return answer;
}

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
  KeyAsCommand(MenuChoice(PlacementA, items, 5), command);
}

void EditMenu(char* command) {
  static const MenuItem items[] = {{'F', "[F]ind"},          {'R', "[R]epeat last find"},
                                   {'S', "[S]ave file"},     {'X', "e[X]it to QORVELD"},
                                   {'H', "[H]elp"},          {27, "[Esc] to cancel"}};
  KeyAsCommand(MenuChoice(PlacementA, items, 6), command);
}

}  // namespace

void F10Menu(int mode, char* command) {
  if (mode == 1) {
    ListingMenu(command);
  } else if (mode == 3) {
    EditMenu(command);
  } else if (mode == 2) {
    command[0] = 0;
  }
}

void InputBox(const char* prompt, char* text, int cap) {
  if (LineMode()) {
    // The answer is the next input line on a terminal; otherwise Esc.
    ToStandardError(prompt, false);
    ToStandardError(" ", false);
    int k = PopupKey();
    if (k == KeyEsc) {
      text[0] = 27;
      text[1] = 0;
    } else if (k != KeyEnter) {
      // PopupKey took the whole line; its first character is all that
      // the line gives here.
      text[0] = static_cast<char>(k);
      text[1] = 0;
    }
    ToStandardError("", true);
    return;
  }
  int saved = CurrentStyle();
  int plen = static_cast<int>(std::strlen(prompt));
  platform::Window w = OpenPopup(DialogWindowDef(10, 5, 1, plen - 1 + cap, 10, 3));
  platform::WriteString(prompt);
  platform::WriteChar(' ');
  if (EditLine(text, cap) == KeyEsc) {
    text[0] = 27;
    text[1] = 0;
  }
  ClosePopup(w, saved);
}

void InputBoxOrEmpty(const char* prompt, char* text, int cap) {
  InputBox(prompt, text, cap);
  if (text[0] == 27 && text[1] == 0) text[0] = 0;
}

char FileExistsChoice(int kind, const char* name) {
  std::string exists = std::string("   ") + name + " already exists. What to do?";
  std::string append = std::string("   [A]ppend to ") + name + " (It will get longer.)";
  std::string over = std::string("   [O]verWrite ") + name + " (Present contents will be destroyed.)";
  const char* cancel = kind == 0   ? "   [Esc]  Cancel: Do not open a diary at this time. "
                       : kind == 1 ? "   [Esc]  Cancel: Do not save transcript at this time. "
                                   : "   [Esc]  Cancel: Do not open a file at this time. ";
  for (std::string* s : {&exists, &append, &over})
    if (s->size() > MenuItemCap) s->resize(MenuItemCap);
  MenuItem items[4] = {{' ', exists.c_str()}, {'A', append.c_str()}, {'O', over.c_str()},
                       {27, cancel}};
  return MenuChoice(PlacementA, items, 4);
}

// ---- Diary and disk-error dialogs ------------------------------------------

namespace {

// Line mode writes the dialog's lines to standard error and takes its keys
// as every pop-up does; without a terminal that is Esc at once.
bool InteractiveLineMode() { return !InputEnded() && ::isatty(0); }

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
  char shown[2] = {IsPrintableKey(k) ? static_cast<char>(k) : ' ', 0};
  Text(shown);
  Line("");
  return k;
}

}  // namespace

int DiskWriteProblem(int code, char* name) {
  int saved = CurrentStyle();
  platform::Window w = nullptr;
  if (!LineMode()) w = OpenPopup(DialogWindowDef(3, 7, 13, 56, 6, 11));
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
        if (EditLine(typed, control::PathCap) != KeyEsc) control::StrAssign(name, control::PathCap, typed);
        platform::WriteLn();
      }
      answer = 2;
    } else if (k == 'a' || k == 'A') {
      answer = 1;
    } else if (LineMode() && !InteractiveLineMode()) {
      answer = 3;  // no more keys to come
    } else {
      Text("Press  A, N, or Esc: ");
      Text("Your choice ([A], [N], or [Esc]): ");
    }
  }
  // After a new diskette the file is opened anew under the same name.
  if (answer == 1 && code == 112) answer = 2;
  if (w != nullptr) ClosePopup(w, saved);
  return answer;
}

bool AskNewDiaryName(char* name) {
  int saved = CurrentStyle();
  platform::Window w = nullptr;
  if (!LineMode()) w = OpenPopup(DialogWindowDef(5, 15, 5, 60, 10, 11));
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
    if (given && k != KeyEnter) {
      copy[0] = static_cast<char>(k);
      copy[1] = 0;
    }
    Line("");
  } else {
    given = EditLine(copy, control::PathCap) != KeyEsc;
  }
  if (given) control::StrAssign(name, control::PathCap, copy);
  if (w != nullptr) ClosePopup(w, saved);
  return given;
}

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
    w = OpenPopup(DialogWindowDef(10, 25, 7, 45, 10, 3));
    platform::WriteAt(1, 2, "              CRITICAL ERROR!               ", 44);
    platform::WriteAt(1, 4, text, static_cast<int>(std::strlen(text)));
    platform::WriteAt(1, 6, "       [A]bort, [R]etry, [I]gnore?          ", 44);
    platform::SetCursor(36, 6);
  }
  char answer = 0;
  while (answer == 0) {
    char ch = 0;
    int k = GetKey(&ch);
    char c = Upper(static_cast<unsigned char>(ch));
    if (c == 'A' || c == 'R' || c == 'I') answer = c;
    else if (LineMode() && k == KeyEsc && !InteractiveLineMode()) answer = 'A';  // no keys to come
  }
  if (LineMode()) ToStandardError(std::string(1, answer).c_str(), true);
  if (w != nullptr) ClosePopup(w, saved);
  return answer;
}

}  // namespace console
