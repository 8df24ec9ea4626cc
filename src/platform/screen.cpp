// screen: the virtual screen, its windows and the headless backend.
#include "platform/screen.h"

#include <cstring>
#include <vector>

namespace platform {

// A Window handle is a bare pointer to this record. OpenScreen and OpenWindow allocate it,
// CloseWindow and CloseScreen delete it, so a handle is dead after either.
struct WindowRec {
  WindowDef def;
  int ix1 = 0, iy1 = 0, ix2 = 0, iy2 = 0;  // interior, absolute
  // curX may stand one past the last column (81 in an 80-column window) once a row has been
  // filled; see WriteChar.
  int curX = 1, curY = 1;                  // interior cursor, 1-based
  int fore = 7, back = 0;
  // Empty for the window OpenScreen makes, so CloseWindow needs a window that came from
  // OpenWindow.
  std::vector<Cell> saved;                 // the covered cells, row by row
  Window previous = nullptr;               // in use when this one was opened
};

namespace {

Cell cells[ScreenRows][ScreenCols];
ScreenBackend* backend = nullptr;
std::vector<Window> windows;  // open windows, oldest first
Window current = nullptr;

void Changed(int row) {
  if (backend != nullptr && row >= 0 && row < ScreenRows) backend->RowChanged(row);
}

int Clip(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// To be called again whenever the corners in def change. A framed window with x1 = 10 and x2 = 30
// gets interior columns 11..29, a width of 19.
void SetInterior(Window w) {
  const WindowDef& d = w->def;
  int inset = d.frameOn ? 1 : 0;
  w->ix1 = d.x1 + inset;
  w->iy1 = d.y1 + inset;
  w->ix2 = d.x2 - inset;
  w->iy2 = d.y2 - inset;
}

// Does not report the row: callers call Changed themselves after a run of cells, so the backend is
// not called for each cell.
void PutCell(int col, int row, unsigned char ch, unsigned char attr) {
  if (col < 0 || col >= ScreenCols || row < 0 || row >= ScreenRows) return;
  cells[row][col].ch = ch;
  cells[row][col].attr = attr;
}

// Works byte by byte, so a two-byte UTF-8 character shows as two blanks.
unsigned char Shown(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 32 && u <= 126) ? u : ' ';
}

void DrawFrame(Window w) {
  const WindowDef& d = w->def;
  unsigned char a = MakeAttr(d.frameFore, d.frameBack);
  for (int x = d.x1 + 1; x < d.x2; ++x) {
    PutCell(x, d.y1, d.frame[1], a);
    PutCell(x, d.y2, d.frame[6], a);
  }
  for (int y = d.y1 + 1; y < d.y2; ++y) {
    PutCell(d.x1, y, d.frame[3], a);
    PutCell(d.x2, y, d.frame[4], a);
    Changed(y);
  }
  PutCell(d.x1, d.y1, d.frame[0], a);
  PutCell(d.x2, d.y1, d.frame[2], a);
  PutCell(d.x1, d.y2, d.frame[5], a);
  PutCell(d.x2, d.y2, d.frame[7], a);
  Changed(d.y1);
  Changed(d.y2);
}

// y and fromX are 1-based interior positions: with ix1 = 11, fromX = 3 starts at absolute column
// 13. The colours are the window's present ones, not those in def.
void BlankRow(Window w, int y, int fromX) {
  unsigned char a = MakeAttr(w->fore, w->back);
  for (int x = w->ix1 + fromX - 1; x <= w->ix2; ++x) PutCell(x, w->iy1 + y - 1, ' ', a);
  Changed(w->iy1 + y - 1);
}

void ScrollUp(Window w) {
  // Runs from the top down so that a row is copied up before it is itself overwritten. Colours
  // move with their characters.
  for (int y = w->iy1; y < w->iy2; ++y) {
    for (int x = w->ix1; x <= w->ix2; ++x) cells[y][x] = cells[y + 1][x];
    Changed(y);
  }
  BlankRow(w, w->iy2 - w->iy1 + 1, 1);
}

// Leaves curX alone, so a line feed by itself goes straight down; WriteLn sends a carriage return
// first.
void NextRow(Window w) {
  if (w->curY < w->iy2 - w->iy1 + 1) {
    ++w->curY;
  } else {
    ScrollUp(w);
  }
}

}  // namespace

// ---- Headless backend -----------------------------------------------------

void HeadlessBackend::RowChanged(int row) {
  if (row >= 0 && row < ScreenRows) ++rowCounts[row];
}

int HeadlessBackend::ReadKey() {
  // The first typed key; pasted text before it stays in its place.
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (it->pasted) continue;
    int k = it->code;
    keys.erase(it);
    return k;
  }
  if (inputEnds) return EndOfKeys;
  ++starved;
  return 27;
}

// Pasted text is answered only when it is at the front, which keeps the order of arrival: after
// QueueKey(13) and QueuePaste("a") the answers are 13, then 'a'.
int HeadlessBackend::ReadTextKey() {
  if (keys.empty() || !keys.front().pasted) return ReadKey();
  int k = keys.front().code;
  keys.pop_front();
  return k;
}

bool HeadlessBackend::KeyWaiting() {
  for (const QueuedKey& k : keys)
    if (!k.pasted) return true;
  return false;
}

// Raises no key hint, since the poll it would wake passes over pasted text. The unsigned cast
// keeps byte 0xFF at 255 instead of -1, which is EndOfKeys.
void HeadlessBackend::QueuePaste(const char* s) {
  for (; *s != 0; ++s) keys.push_back({*s == '\n' ? 13 : static_cast<unsigned char>(*s), true});
}

void HeadlessBackend::QueueKey(int code) {
  keys.push_back({code, false});
  SetKeyHint();
}

void HeadlessBackend::QueueText(const char* s) {
  for (; *s != 0; ++s) keys.push_back({static_cast<unsigned char>(*s), false});
  SetKeyHint();
}

void HeadlessBackend::ResetRowCounts() {
  for (auto& c : rowCounts) c = 0;
}

// ---- Lifecycle ------------------------------------------------------------

void OpenScreen(ScreenBackend* b) {
  // Must come before backend is set, because CloseScreen resets it to nullptr; it also frees the
  // windows of an earlier screen.
  CloseScreen();
  backend = b;
  for (auto& row : cells)
    for (Cell& c : row) c = Cell{};
  WindowDef full;
  Window w = new WindowRec;
  w->def = full;
  w->fore = full.fore;
  w->back = full.back;
  SetInterior(w);
  windows.push_back(w);
  current = w;
  for (int y = 0; y < ScreenRows; ++y) Changed(y);
}

// Restores no covered cells: the last picture stays readable through ScreenCell until OpenScreen
// blanks it.
void CloseScreen() {
  for (Window w : windows) delete w;
  windows.clear();
  current = nullptr;
  backend = nullptr;
}

ScreenBackend* Backend() { return backend; }

void Bell() {
  if (backend != nullptr) backend->Bell();
}

// ---- Windows --------------------------------------------------------------

Window OpenWindow(const WindowDef& def) {
  Window w = new WindowRec;
  w->def = def;
  WindowDef& d = w->def;
  d.x1 = Clip(d.x1, 0, ScreenCols - 1);
  d.y1 = Clip(d.y1, 0, ScreenRows - 1);
  // The lower limit is the x1 already clipped, so the order matters: x1 = 90, x2 = 85 becomes 79
  // and 79, a window one column wide.
  d.x2 = Clip(d.x2, d.x1, ScreenCols - 1);
  d.y2 = Clip(d.y2, d.y1, ScreenRows - 1);
  SetInterior(w);
  w->fore = d.fore;
  w->back = d.back;
  // Taken before the frame and the blank interior overwrite these cells, row by row as CloseWindow
  // reads them back.
  for (int y = d.y1; y <= d.y2; ++y)
    for (int x = d.x1; x <= d.x2; ++x) w->saved.push_back(cells[y][x]);
  w->previous = current;
  windows.push_back(w);
  current = w;
  if (d.frameOn) DrawFrame(w);
  // Works on the window in use, so w has to be current by now.
  ClearWindow();
  return w;
}

void CloseWindow(Window w) {
  if (w == nullptr) return;
  const WindowDef& d = w->def;
  std::size_t i = 0;
  for (int y = d.y1; y <= d.y2; ++y) {
    for (int x = d.x1; x <= d.x2; ++x) cells[y][x] = w->saved[i++];
    Changed(y);
  }
  for (std::size_t k = 0; k < windows.size(); ++k) {
    if (windows[k] == w) {
      windows.erase(windows.begin() + static_cast<long>(k));
      break;
    }
  }
  // If UseWindow has chosen another window meanwhile, that one stays in use.
  if (current == w) current = w->previous;
  // Windows opened from w now lead back to its predecessor; otherwise closing one later would make
  // a deleted window current.
  for (Window o : windows)
    if (o->previous == w) o->previous = w->previous;
  delete w;
}

void UseWindow(Window w) {
  if (w != nullptr) current = w;
}

Window CurrentWindow() { return current; }

void ChangeWindow(Window w, int x1, int y1, int x2, int y2) {
  if (w == nullptr) return;
  w->def.x1 = Clip(x1, 0, ScreenCols - 1);
  w->def.y1 = Clip(y1, 0, ScreenRows - 1);
  w->def.x2 = Clip(x2, w->def.x1, ScreenCols - 1);
  w->def.y2 = Clip(y2, w->def.y1, ScreenRows - 1);
  SetInterior(w);
  // The old position may lie outside the new interior, so the cursor goes home.
  w->curX = 1;
  w->curY = 1;
}

void SetWindowTitle(Window w, const char* text) {
  if (w == nullptr || !w->def.frameOn) return;
  const WindowDef& d = w->def;
  int span = d.x2 - d.x1 - 1;
  int n = static_cast<int>(std::strlen(text));
  if (n > span) n = span;
  // With x1 = 10, x2 = 30 and "Help": span 19, n 4, start 11 + 7 = 18. An odd spare cell falls to
  // the right of the title.
  int start = d.x1 + 1 + (span - n) / 2;
  unsigned char a = MakeAttr(d.frameFore, d.frameBack);
  for (int i = 0; i < n; ++i) PutCell(start + i, d.y1, Shown(text[i]), a);
  Changed(d.y1);
}

int WindowWidth() { return current ? current->ix2 - current->ix1 + 1 : 0; }
int WindowHeight() { return current ? current->iy2 - current->iy1 + 1 : 0; }

// ---- Output ---------------------------------------------------------------

void ClearWindow() {
  if (current == nullptr) return;
  for (int y = 1; y <= WindowHeight(); ++y) BlankRow(current, y, 1);
  current->curX = 1;
  current->curY = 1;
}

void ClearToEndOfLine() {
  if (current == nullptr || current->curX > WindowWidth()) return;
  BlankRow(current, current->curY, current->curX);
}

void SetCursor(int x, int y) {
  if (current == nullptr) return;
  // Allows one past the right edge, so that the position after a filled row can be set again.
  current->curX = Clip(x, 1, WindowWidth() + 1);
  current->curY = Clip(y, 1, WindowHeight());
}

int CursorColumn() { return current ? current->curX : 1; }
int CursorRow() { return current ? current->curY : 1; }

void SetColors(int fore, int back) {
  if (current == nullptr) return;
  current->fore = fore & 15;
  current->back = back & 15;
}

int CurrentFore() { return current ? current->fore : 7; }
int CurrentBack() { return current ? current->back : 0; }

void WriteAt(int x, int y, const char* chars, int n) {
  if (current == nullptr || y < 1 || y > WindowHeight()) return;
  unsigned char a = MakeAttr(current->fore, current->back);
  int row = current->iy1 + y - 1;
  for (int i = 0; i < n; ++i) {
    int col = x + i;
    // Characters left of the interior are skipped, not shifted: x = -1 with n = 4 puts chars[2]
    // and chars[3] in columns 1 and 2.
    if (col < 1) continue;
    if (col > WindowWidth()) break;
    PutCell(current->ix1 + col - 1, row, Shown(chars[i]), a);
  }
  Changed(row);
}

void WriteChar(char c) {
  Window w = current;
  if (w == nullptr) return;
  if (c == '\r') {
    w->curX = 1;
    return;
  }
  if (c == '\n') {
    NextRow(w);
    return;
  }
  // The wrap waits for the next printable character. A line that exactly fills the row, followed
  // by WriteLn, therefore takes one row, not two.
  if (w->curX > WindowWidth()) {
    if (!w->def.wrapOn) return;
    w->curX = 1;
    NextRow(w);
  }
  PutCell(w->ix1 + w->curX - 1, w->iy1 + w->curY - 1, Shown(c), MakeAttr(w->fore, w->back));
  Changed(w->iy1 + w->curY - 1);
  ++w->curX;
}

void WriteString(const char* s) {
  for (; *s != 0; ++s) WriteChar(*s);
}

void WriteLn() {
  WriteChar('\r');
  WriteChar('\n');
}

void WriteNumber(unsigned long n, int width) {
  char digits[24];
  int len = 0;
  // Digits come out lowest first and are written back to front. The body runs at least once so
  // that 0 prints as "0"; 42 with width 5 gets three blanks before it.
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  for (int i = len; i < width; ++i) WriteChar(' ');
  while (len > 0) WriteChar(digits[--len]);
}

void WritePadded(const char* s, int width) {
  int n = 0;
  for (; s[n] != 0; ++n) WriteChar(s[n]);
  for (; n < width; ++n) WriteChar(' ');
}

// ---- Keys -----------------------------------------------------------------

void SetKeyHint() {
  keyHint.store(true, std::memory_order_relaxed);
  keyHint.notify_all();
}

void ClearKeyHint() {
  keyHint.store(false, std::memory_order_relaxed);
  // Must follow the store: a waiter woken while the hint was still true would go back to sleep.
  keyHint.notify_all();
}

void WaitForKeyHintCleared() { keyHint.wait(true, std::memory_order_relaxed); }

bool KeyWaiting() { return backend != nullptr && backend->KeyWaiting(); }

int ReadKey() {
  if (backend == nullptr) return 27;
  backend->Present();
  return backend->ReadKey();
}

int ReadTextKey() {
  if (backend == nullptr) return 27;
  backend->Present();
  return backend->ReadTextKey();
}

// ---- Reading the screen ---------------------------------------------------

const Cell& ScreenCell(int col, int row) {
  // Static because a reference is returned. For a position on the screen the reference is to the
  // live cell, which later drawing changes.
  static const Cell outside;
  if (col < 0 || col >= ScreenCols || row < 0 || row >= ScreenRows) return outside;
  return cells[row][col];
}

void ScreenCursor(int& col, int& row, bool& visible) {
  if (current == nullptr) {
    col = row = 0;
    visible = false;
    return;
  }
  col = current->ix1 + current->curX - 1;
  row = current->iy1 + current->curY - 1;
  // After a filled 80-column row curX is 81, which gives column 80; the cursor is shown on column
  // 79 instead.
  if (col > ScreenCols - 1) col = ScreenCols - 1;
  visible = current->def.cursorOn;
}

// out needs room for to - from + 2 bytes, the ending zero included. Columns off the screen read as
// blanks, and frame characters keep their stored values.
void ScreenRowText(int row, int from, int to, char* out) {
  int n = 0;
  for (int c = from; c <= to; ++c) out[n++] = static_cast<char>(ScreenCell(c, row).ch);
  out[n] = 0;
}

}  // namespace platform
