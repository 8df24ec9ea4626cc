// terminal: the full-screen backend on ncursesw.
//
// Shows the virtual 80x25 screen at the top-left corner of the terminal
// (a smaller terminal shows a one-line notice until it is resized), maps
// the 16 PC colours to the terminal's colours (bright ones as bold where
// only 8 exist), draws the code page 437 frame characters as Unicode box
// characters (the terminal's line drawing where the locale cannot encode
// them), and decodes the host's keys into the system's key codes. Keys typed
// while the terminal is too small are dropped. While the terminal is open a
// watcher thread keeps the key hint of the break poll (screen.h).
// The terminal runs raw (no signals from Ctrl-C, Ctrl-Z, Ctrl-S, no flow
// control, no echo) and is restored on every way out: Close, normal exit,
// SIGTERM, SIGHUP and fatal signals (restored, then the signal is raised
// again).
#pragma once
#include "platform/screen.h"

namespace platform {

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

 private:
  int Decode(bool wait);   // -1 when no key is waiting (wait false)
  int NextKey(bool wait);  // Decode, dropping keys while the terminal is too small
  int AfterEscape();
  bool TooSmall() const;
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
