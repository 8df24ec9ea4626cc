// KEYBOARD: key reading, EditLine, line-mode input.
#include "console/keyboard.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/topandbo.h"
#include "console/user.h"
#include "env/diaryhan.h"
#include "env/qvdos.h"
#include "platform/screen.h"

namespace console {

namespace {
bool lineMode = false;
std::FILE* input = nullptr;
bool inputIsTerminal = false;
// Latches the end of input: GetKey and ReadInputTextLine set it, and only SetLineMode clears it.
bool ended = false;
}  // namespace

namespace {

int KeyOf(bool text, char* ch) {
  // The working notice belongs to work that no longer runs once a key is
  // awaited; the time of work counts from the key read.
  EndWorkingNotice();
  int k = lineMode ? PopupKey() : ended ? KeyEsc : text ? platform::ReadTextKey() : platform::ReadKey();
  WorkStarts();
  if (k == platform::EndOfKeys) {
    // The terminal has gone: every key read from now on is Esc.
    ended = true;
    k = KeyEsc;
  }
  // Shift+Enter is still the Enter character; other keys above 255 have none.
  if (ch != nullptr) *ch = k == KeyShiftEnter ? '\r' : (k >= 1 && k <= 255) ? static_cast<char>(k) : 0;
  return k;
}

}  // namespace

int GetKey(char* ch) { return KeyOf(false, ch); }

int GetTextKey(char* ch) { return KeyOf(true, ch); }

bool KeyPressed() { return !lineMode && !ended && platform::KeyWaiting(); }

int EditLine(char* s, int cap) {
  int x0 = platform::CursorColumn();
  int y0 = platform::CursorRow();
  // The field shows at most cap characters: a longer default (a long path)
  // is shown cut, kept whole by Enter or a key that ends the edit, and
  // replaced by an empty field when the first key would edit it, so that
  // its unseen rest is never cut off.
  auto show = [&](int p) {
    platform::SetCursor(x0, y0);
    platform::ClearToEndOfLine();
    for (int i = 0; i < cap && s[i] != 0; ++i) platform::WriteChar(s[i]);
    platform::SetCursor(x0 + p, y0);
  };
  show(0);
  int p = 0;
  int key = GetKey();
  if (key == KeyEnter) return key;
  const bool editing = key == KeyEnd || key == KeyHome || key == KeyDel || key == KeyBackspace ||
                       key == KeyRight || key == KeyLeft;
  if (IsPrintableKey(key) || (editing && static_cast<int>(std::strlen(s)) > cap)) s[0] = 0;
  for (;;) {
    int len = static_cast<int>(std::strlen(s));
    if (key == KeyEnd) {
      p = len;
    } else if (key == KeyHome) {
      p = 0;
    } else if (key == KeyDel) {
      if (p < len) std::memmove(s + p, s + p + 1, static_cast<std::size_t>(len - p));
    } else if (key == KeyBackspace) {
      if (p > 0) {
        --p;
        std::memmove(s + p, s + p + 1, static_cast<std::size_t>(len - p));
      }
    } else if (key == KeyRight) {
      if (p < len) ++p;
    } else if (key == KeyLeft) {
      if (p > 0) --p;
    } else if (IsPrintableKey(key)) {
      // The string keeps its capacity: the last character falls off when full.
      if (len >= cap) len = cap - 1;
      if (p < cap) {
        std::memmove(s + p + 1, s + p, static_cast<std::size_t>(len - p));
        s[p] = static_cast<char>(key);
        s[len + 1] = 0;
        ++p;
      }
    } else {
      return key;
    }
    show(p);
    if (p >= cap) return key;
    key = GetKey();
  }
}

void SetLineMode(bool on, std::FILE* in) {
  lineMode = on;
  input = in;
  inputIsTerminal = on && in != nullptr && ::isatty(::fileno(in)) != 0;
  ended = false;
}

bool LineMode() { return lineMode; }

bool InputEnded() { return ended; }

bool InputIsTerminal() { return lineMode && inputIsTerminal; }

bool ReadInputTextLine(std::string& line, InputLineKind kind) {
  line.clear();
  HandOutBeforeWait();
  if (ended || input == nullptr) {
    ended = true;
    return false;
  }
  const bool prompted = inputIsTerminal && kind != InputLineKind::Popup;
  if (kind == InputLineKind::Statement && inputIsTerminal) {
    // A Ctrl-C that came after the last statement's polls has nothing left
    // to stop.
    env::ClearUserBreak();
  }
  if (prompted) env::ShowLineModePrompt();
  int c;
  bool any = false;
  for (;;) {
    errno = 0;
    c = std::getc(input);
    if (c == EOF && std::ferror(input) && errno == EINTR) {
      // SIGINT while waiting. Piped input ends there (the run then ends
      // with status 130); at a terminal the driver has dropped the line
      // being typed: a statement's prompt comes again, any other line is
      // answered with Esc and the break stays marked.
      std::clearerr(input);
      if (!inputIsTerminal) {
        ended = true;
        return false;
      }
      if (kind != InputLineKind::Statement) return false;
      env::ClearUserBreak();
      line.clear();
      any = false;
      env::ShowLineModePrompt(true);
      continue;
    }
    if (c == EOF) break;
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (c == EOF && !any) {
    ended = true;
    if (prompted) env::EndLineModePrompt();
    return false;
  }
  if (prompted) env::LineModeLineTyped();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool PopupLine(std::string& line) {
  line.clear();
  return inputIsTerminal && ReadInputTextLine(line, InputLineKind::Popup);
}

int PopupKey() {
  std::string line;
  if (!PopupLine(line)) return KeyEsc;
  if (line.empty()) return KeyEnter;
  // The cast keeps bytes above 127 positive, within the 1..255 range of character codes.
  return static_cast<unsigned char>(line[0]);
}

}  // namespace console
