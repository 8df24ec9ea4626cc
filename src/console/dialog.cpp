// DIALOG: pop-ups and the menu engine.
#include "console/dialog.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "console/keyboard.h"
#include "console/textstyl.h"
#include "console/topandbo.h"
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
// Minimal forms until these dialogs are built: each answers as its cancel.

int DiskWriteProblem(int /*code*/, char* /*name*/) { return 3; }

bool AskNewDiaryName(char* /*name*/) { return false; }

char CriticalErrorBox(int /*code*/) { return 'A'; }

}  // namespace console
