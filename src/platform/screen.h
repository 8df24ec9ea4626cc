// screen: the virtual 80x25 character screen and its windows.
//
// Owns the cells (a character and a colour attribute each), the stack of
// open windows with the cells each one covers, the window in use and the
// backend that shows the cells and reads the keys. Every console module
// draws through these operations; nothing else touches the cells.
//
// Coordinates: window corners are absolute, columns 0..79 and rows 0..24,
// frame included. Inside a window positions are 1-based: (1, 1) is the
// top-left interior cell. Cell characters are 32..126, except the frame
// characters, which are stored as their code page 437 values (201 205 187
// 186 200 188) and drawn by the terminal backend as box characters.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>

namespace platform {

constexpr int ScreenCols = 80;
constexpr int ScreenRows = 25;

struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 0x07;  // foreground in the low nibble, background in the high
};

inline unsigned char MakeAttr(int fore, int back) {
  return static_cast<unsigned char>((fore & 15) | ((back & 15) << 4));
}

// The double-line frame: top-left, top, top-right, left, right,
// bottom-left, bottom, bottom-right.
constexpr unsigned char DoubleFrame[8] = {201, 205, 187, 186, 186, 200, 205, 188};

struct WindowDef {
  int x1 = 0, y1 = 0, x2 = 79, y2 = 24;  // absolute corners, frame included
  int fore = 7, back = 0;                // text colours
  bool cursorOn = true;
  bool wrapOn = false;
  bool hidden = false;
  bool frameOn = false;
  unsigned char frame[8] = {201, 205, 187, 186, 186, 200, 205, 188};
  int frameFore = 7, frameBack = 0;
};

// What ReadKey answers when no key can ever come again.
constexpr int EndOfKeys = -1;

struct WindowRec;
using Window = WindowRec*;

// What shows the screen and supplies the keys.
class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  // The cells of `row` changed (called once per row per drawing operation).
  virtual void RowChanged(int row) = 0;
  // Brings the host display up to date with the cells and the cursor.
  virtual void Present() = 0;
  // Waits for one key and returns its key code (see console/keyboard.h), or
  // EndOfKeys once the input has ended for good (the terminal has gone).
  virtual int ReadKey() = 0;
  // As ReadKey, for a reader of typed text (statement entry, the input line,
  // the editor): text pasted into the terminal comes first, a key code per
  // character and Enter per line end. ReadKey and KeyWaiting leave pasted
  // text waiting for such a reader (it never answers a pop-up nor reaches
  // the break poll).
  virtual int ReadTextKey() { return ReadKey(); }
  // Whether a typed key is waiting.
  virtual bool KeyWaiting() = 0;
  // Whether anybody sees the screen (pauses meant for the eye are skipped
  // when nobody does).
  virtual bool Visible() const = 0;
  // Sounds the bell (the terminal's, where it has one).
  virtual void Bell() {}
};

// The backend of tests and of line mode: nothing is shown; tests read the
// cells, attributes and cursor through the functions below, queue key codes,
// and read how often each row was drawn.
class HeadlessBackend : public ScreenBackend {
 public:
  void RowChanged(int row) override;
  void Present() override {}
  // Takes the next queued key; an empty queue answers Esc (27) and counts
  // the starvation, so that a test that queued too few keys ends; with
  // `inputEnds` set it answers EndOfKeys instead, as a terminal that has gone.
  int ReadKey() override;
  int ReadTextKey() override;
  bool KeyWaiting() override;  // a typed key (not pasted text) is queued
  bool Visible() const override { return false; }
  void Bell() override { ++bells; }

  void QueueKey(int code);  // raises the key hint, as QueueText does
  void QueueText(const char* s);  // one key per character
  // Text pasted, queued after the keys before it: each character a key for
  // ReadTextKey, a line feed Enter; ReadKey and KeyWaiting pass over it.
  void QueuePaste(const char* s);
  void ResetRowCounts();
  // The counts run for as long as the backend lives (a whole line-mode run,
  // or many test sessions): 64 bits, so that they never overflow.
  std::int64_t RowCount(int row) const { return (row >= 0 && row < ScreenRows) ? rowCounts[row] : 0; }
  std::int64_t starved = 0;
  std::int64_t bells = 0;  // how often the bell sounded
  bool inputEnds = false;

 private:
  struct QueuedKey {
    int code;
    bool pasted;
  };
  std::deque<QueuedKey> keys;
  std::int64_t rowCounts[ScreenRows] = {};
};

// ---- Screen lifecycle -----------------------------------------------------

// Blanks the screen and opens the full-screen window (no frame, light grey
// on black) as the window in use. `backend` must outlive the screen.
void OpenScreen(ScreenBackend* backend);
// Closes every window and forgets the backend.
void CloseScreen();
ScreenBackend* Backend();
// Sounds the bell of the backend (nothing without a screen).
void Bell();

// ---- Windows --------------------------------------------------------------

// Saves the covered cells, draws the frame and clears the interior in the
// window colours, makes the window current. Corners beyond the screen are
// clipped (x2 to 79, y2 to 24).
Window OpenWindow(const WindowDef& def);
// Restores the cells the window covered; the window that was in use when
// it was opened is used again. REQUIRES: w is the most recently opened
// window still open (pop-ups are strictly nested).
void CloseWindow(Window w);
void UseWindow(Window w);
Window CurrentWindow();
// Moves or resizes; x2 above 79 becomes 79, y2 above 24 becomes 24. The
// cells are not redrawn.
void ChangeWindow(Window w, int x1, int y1, int x2, int y2);
// Shows `text` centred in the top frame line (nothing without a frame).
void SetWindowTitle(Window w, const char* text);
int WindowWidth();   // interior columns of the window in use
int WindowHeight();  // interior rows of the window in use

// ---- Output into the window in use ----------------------------------------

void ClearWindow();        // interior blank in the current colours; cursor (1, 1)
void ClearToEndOfLine();   // blanks from the cursor to the right edge
void SetCursor(int x, int y);
int CursorColumn();
int CursorRow();
void SetColors(int fore, int back);
int CurrentFore();
int CurrentBack();
// n characters at (x, y) in the current colours; the cursor does not move;
// nothing wraps (characters beyond the right edge are dropped).
void WriteAt(int x, int y, const char* chars, int n);
// At the cursor, advancing it. Carriage return goes to column 1, line feed
// to the next row (the window scrolls up at its bottom row). Beyond the
// right edge a character wraps when the window wraps, else it is dropped.
void WriteChar(char c);
void WriteString(const char* s);
void WriteLn();
void WriteNumber(unsigned long n, int width);  // right-justified in at least width
void WritePadded(const char* s, int width);    // s, then blanks up to width

// ---- Keys -----------------------------------------------------------------

// The key hint of the break poll: raised when a key may be waiting (a key
// queued on the headless screen; input or the refresh interval of the
// terminal, seen by its watcher thread), lowered by the poll that then asks
// the backend. Reading it is one relaxed atomic load, so long work can test
// it after every instruction without a system call. Raised at start.
inline std::atomic<bool> keyHint{true};
inline bool KeyHintSet() { return keyHint.load(std::memory_order_relaxed); }
void SetKeyHint();
void ClearKeyHint();
// Blocks while the hint is raised (the terminal's watcher thread).
void WaitForKeyHintCleared();

bool KeyWaiting();
int ReadKey();  // shows the screen first, then waits for a key
int ReadTextKey();  // the same for a reader of typed text (pasted text first)

// ---- Reading the screen (tests, backends) ---------------------------------

const Cell& ScreenCell(int col, int row);
// Absolute position of the hardware cursor (that of the window in use) and
// whether it is shown.
void ScreenCursor(int& col, int& row, bool& visible);
// The characters of a screen row from column `from` to `to` inclusive.
void ScreenRowText(int row, int from, int to, char* out);

}  // namespace platform
