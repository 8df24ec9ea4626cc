// terminal: the full-screen backend on ncursesw.
//
// Shows the virtual 80x25 screen at the top-left corner of the terminal
// (a smaller terminal shows a notice, fitted to its width, until it is
// resized). curses reads the keys, clears the screen and supplies the
// terminfo strings; the backend diffs the cells against what the terminal
// shows and writes only the changed ones, keeping the colours set from one
// update to the next, so that a typed key costs a few dozen bytes. It maps
// the 16 PC colours to the terminal's colours (bright ones as bold where
// only 8 exist), draws the code page 437 frame characters as Unicode box
// characters (the terminal's line drawing where the locale cannot encode
// them), and decodes the host's keys into the system's key codes. Keys typed
// while the terminal is too small are dropped. While the terminal is open a
// watcher thread keeps the key hint of the break poll (screen.h).
// The terminal runs raw (no signals from Ctrl-C, Ctrl-Z, Ctrl-S, no flow
// control, no echo) and is restored on every way out: Close, normal exit,
// SIGTERM, SIGHUP and fatal signals (restored, then the signal is raised
// again). When standard input ends without a hang-up signal, ReadKey
// answers EndOfKeys (the console then ends the program as QUIT does).
#pragma once
#include <string>

#include "platform/screen.h"

namespace platform {

// Instead of ending the program, a hang-up (SIGHUP) after this call ends
// the keys: ReadKey answers EndOfKeys from then on, so that the console
// ends the program as QUIT does, and `hook` (async-signal-safe; may be
// null) runs in the handler. The program then raises SIGHUP again itself
// (HungUp tells it to); if it has not within a few seconds, an alarm
// restores the terminal and raises it. Call after the terminal is open.
void EndKeysOnHangUp(void (*hook)());
bool HungUp();

class TerminalBackend : public ScreenBackend {
 public:
  // Takes over the terminal; false (nothing changed) when standard input
  // or output is not a terminal or the terminal cannot be set up.
  bool Open();
  // Restores the terminal. Safe to call more than once.
  void Close();
  // Whether the terminal shows colours (a terminal without them starts
  // with the Monochrome palette).
  bool HasColours() const { return colours_ > 0; }
  // Gives the terminal back to line output for a while (text written to
  // standard error lands on the normal screen); the next Present takes it
  // again and repaints.
  void Suspend();

  void RowChanged(int row) override;
  void Present() override;
  int ReadKey() override;
  bool KeyWaiting() override;
  bool Visible() const override { return true; }
  void Bell() override;

 private:
  // Output (see terminal.cpp): what the terminal shows, cell by cell
  // (character << 8 | attribute, -1 unknown), and the state of its cursor
  // and attributes.
  void Put(const char* capability);
  void Flush();
  void Normalize();   // attributes back to normal, as curses assumes
  void Invalidate();  // nothing of the terminal's content is known
  void MoveTo(int row, int col);
  void SetAttr(int attr);
  void PutGlyph(unsigned char ch);
  struct Capabilities {
    const char *cup = nullptr, *setaf = nullptr, *setab = nullptr, *sgr0 = nullptr;
    const char *bold = nullptr, *rev = nullptr, *smacs = nullptr, *rmacs = nullptr;
    const char *civis = nullptr, *cnorm = nullptr, *ech = nullptr;
  } cap_;
  std::string out_;
  int shown_[ScreenRows][ScreenCols] = {};
  int termAttr_ = -1;  // the cell attribute the terminal is set to, -1 unknown
  int fg_ = -1, bg_ = -1;
  bool bold_ = false, rev_ = false, acs_ = false;
  int curRow_ = -1, curCol_ = -1;
  int cursorShown_ = -1;
  bool needClear_ = true;
  bool wrapsAtOnce_ = false;

  int Decode(bool wait);   // -1 when no key is waiting (wait false)
  int NextKey(bool wait);  // Decode, dropping keys while the terminal is too small
  int AfterEscape();
  bool TooSmall() const;
  static bool InputGone();   // standard input hung up or closed
  bool inputGone_ = false;   // ReadKey answers EndOfKeys from then on
  int crashAfterKeys_ = 0;   // the terminal tests' crash (terminal.cpp)
  bool open_ = false;
  bool boxCharacters_ = true;  // the locale encodes the box characters
  bool suspended_ = false;
  int colours_ = 0;        // 16, 8 or 0
  bool dirty_[ScreenRows] = {};
  int pending_ = -1;       // a key read by KeyWaiting
  long lastPresent_ = 0;   // milliseconds, for the throttled present of KeyWaiting
};

// The terminal backend in use, if any (for the plain console stream).
TerminalBackend* ActiveTerminal();

// The key code of an escape sequence that curses did not decode, given
// without its ESC ("[1~", "OH", "[1;5D"); 256 for one the system does not
// act on.
int KeyOfEscapeSequence(const char* seq);

}  // namespace platform
