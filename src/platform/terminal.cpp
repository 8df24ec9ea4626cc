// terminal: ncursesw backend, key decoding, terminal restore.
#include "platform/terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <ncursesw/curses.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>

namespace platform {

namespace {

TerminalBackend* active = nullptr;

constexpr int EscapeDelayMs = 60;     // how long a lone Esc waits for a sequence
constexpr int PresentEveryMs = 50;    // screen refresh while work polls the keyboard

// PC colour number -> curses colour number (without the bright bit).
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

long NowMs() {
  using namespace std::chrono;
  return static_cast<long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Scan codes of the letters, for Alt+letter.
int LetterScanCode(int c) {
  static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int first[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c += 32;
  for (int r = 0; r < 3; ++r) {
    const char* p = std::strchr(rows[r], c);
    if (p != nullptr && c != 0) return first[r] + static_cast<int>(p - rows[r]);
  }
  return 0;
}

// The colour pair of a foreground and background among n colours.
int Pair(int fore, int back, int n) { return 1 + fore + n * back; }

wchar_t Glyph(unsigned char ch) {
  switch (ch) {
    case 201: return L'\u2554';
    case 205: return L'\u2550';
    case 187: return L'\u2557';
    case 186: return L'\u2551';
    case 200: return L'\u255A';
    case 188: return L'\u255D';
    default: return (ch >= 32 && ch <= 126) ? static_cast<wchar_t>(ch) : L' ';
  }
}

// The terminal's own line-drawing character for a frame character, where
// the locale cannot encode the box characters: the single lines of the
// terminal's alternate character set (ncurses falls back to ASCII where the
// terminal has none; its double lines would always be ASCII here).
const cchar_t* LineDrawing(unsigned char ch) {
  switch (ch) {
    case 201: return WACS_ULCORNER;
    case 205: return WACS_HLINE;
    case 187: return WACS_URCORNER;
    case 186: return WACS_VLINE;
    case 200: return WACS_LLCORNER;
    case 188: return WACS_LRCORNER;
    default: return nullptr;
  }
}

// Whether the locale can encode the box characters (not so under LANG=C).
bool LocaleHasBoxCharacters() {
  char out[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(out, L'\u2554', &state) != static_cast<std::size_t>(-1);
}

// The notice of a terminal too small for the screen, broken between words
// to fit `width` columns (a word longer than the width is cut).
void ShowTooSmallNotice(int width, int height) {
  static const char notice[] =
      "QORVELD needs a terminal of 80 columns and 25 rows; please enlarge it.";
  erase();
  int row = 0;
  std::string line;
  const char* p = notice;
  while (*p != 0 && row < height) {
    const char* end = p;
    while (*end != 0 && *end != ' ') ++end;
    std::string word(p, static_cast<std::size_t>(end - p));
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      mvaddnstr(row++, 0, line.c_str(), width);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    p = *end == ' ' ? end + 1 : end;
  }
  if (!line.empty() && row < height) mvaddnstr(row, 0, line.c_str(), width);
  curs_set(0);
  refresh();
}

// The watcher of the break poll: while long work runs it raises the key
// hint as soon as standard input has something to read, and at least every
// PresentEveryMs so that the screen is brought up to date meanwhile. It
// waits for the poll to lower the hint before it looks again, so it costs
// nothing while the program waits for keys.
std::atomic<bool> watching{false};
std::thread watcher;

void Watch() {
  while (watching.load(std::memory_order_relaxed)) {
    WaitForKeyHintCleared();
    if (!watching.load(std::memory_order_relaxed)) break;
    pollfd in{0, POLLIN, 0};
    ::poll(&in, 1, PresentEveryMs);
    SetKeyHint();
  }
}

void StartWatcher() {
  if (watching.exchange(true)) return;
  watcher = std::thread(Watch);
}

void StopWatcher() {
  if (!watching.exchange(false)) return;
  ClearKeyHint();  // wakes the watcher, which then sees that it is to stop
  watcher.join();
  SetKeyHint();
}

void RestoreTerminal() {
  if (active != nullptr) active->Close();
}

extern "C" void OnFatalSignal(int sig) {
  if (!isendwin()) endwin();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

TerminalBackend* ActiveTerminal() { return active; }

bool TerminalBackend::Open() {
  if (open_) return true;
  if (::isatty(0) == 0 || ::isatty(1) == 0) return false;
  std::setlocale(LC_ALL, "");
  set_escdelay(EscapeDelayMs);
  if (initscr() == nullptr) return false;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    colours_ = (COLORS >= 16 && COLOR_PAIRS >= 257) ? 16 : 8;
    // Pair 1 + fore + n * back for the n colours in use (pair 0 is the
    // terminal's default); with 8 colours a terminal has at least 64 pairs,
    // which leaves out only light grey on light grey, a pair no style uses.
    for (int back = 0; back < colours_; ++back) {
      for (int fore = 0; fore < colours_; ++fore) {
        int pair = Pair(fore, back, colours_);
        if (pair >= COLOR_PAIRS) continue;
        short f = CursesColour[fore & 7], b = CursesColour[back & 7];
        if (fore & 8) f = static_cast<short>(f + 8);
        if (back & 8) b = static_cast<short>(b + 8);
        init_pair(static_cast<short>(pair), f, b);
      }
    }
  }
  boxCharacters_ = LocaleHasBoxCharacters();
  open_ = true;
  active = this;
  StartWatcher();
  static bool hooked = false;
  if (!hooked) {
    std::atexit(RestoreTerminal);
    for (int sig : {SIGTERM, SIGHUP, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT})
      std::signal(sig, OnFatalSignal);
    hooked = true;
  }
  for (bool& d : dirty_) d = true;
  return true;
}

void TerminalBackend::Close() {
  if (!open_) return;
  StopWatcher();
  if (!isendwin()) endwin();
  open_ = false;
  if (active == this) active = nullptr;
}

void TerminalBackend::Suspend() {
  if (!open_ || suspended_) return;
  def_prog_mode();
  endwin();
  suspended_ = true;
}

void TerminalBackend::RowChanged(int row) {
  if (row >= 0 && row < ScreenRows) dirty_[row] = true;
}

void TerminalBackend::Present() {
  if (!open_) return;
  lastPresent_ = NowMs();
  if (suspended_) {
    reset_prog_mode();
    suspended_ = false;
    clearok(curscr, TRUE);
    for (bool& d : dirty_) d = true;
  }
  if (TooSmall()) {
    ShowTooSmallNotice(COLS, LINES);
    for (bool& d : dirty_) d = true;  // everything again once it fits
    return;
  }
  for (int row = 0; row < ScreenRows; ++row) {
    if (!dirty_[row]) continue;
    dirty_[row] = false;
    for (int col = 0; col < ScreenCols; ++col) {
      const Cell& c = ScreenCell(col, row);
      int fore = c.attr & 15, back = (c.attr >> 4) & 15;
      attr_t a = A_NORMAL;
      short pair = 0;
      if (colours_ == 16) {
        pair = static_cast<short>(Pair(fore, back, 16));
      } else if (colours_ == 8) {
        pair = static_cast<short>(Pair(fore & 7, back & 7, 8));
        if (pair >= COLOR_PAIRS) pair = 0;
        if (fore & 8) a |= A_BOLD;
      } else {
        // No colours: a light background shows reversed, bright text bold.
        if (back == 7 || back == 15) a |= A_REVERSE;
        if (fore == 15) a |= A_BOLD;
      }
      wchar_t text[CCHARW_MAX + 1] = {Glyph(c.ch), 0};
      const cchar_t* line = boxCharacters_ ? nullptr : LineDrawing(c.ch);
      if (line != nullptr) {
        attr_t lineAttr;
        short linePair;
        getcchar(line, text, &lineAttr, &linePair, nullptr);
        a |= lineAttr & A_ALTCHARSET;
      }
      cchar_t cc;
      setcchar(&cc, text, a, pair, nullptr);
      mvadd_wch(row, col, &cc);
    }
  }
  int col, row;
  bool visible;
  ScreenCursor(col, row, visible);
  curs_set(visible ? 1 : 0);
  move(row, col);
  refresh();
}

int TerminalBackend::AfterEscape() {
  // Esc alone, Alt+key, or a sequence curses did not decode.
  timeout(EscapeDelayMs);
  wint_t w;
  int r = get_wch(&w);
  if (r == ERR) return 27;
  if (r == OK && (w == '\r' || w == '\n')) return 269;  // Alt+Enter
  if (r != OK) return 256;
  if (w == '[') {
    // A control sequence: parameters up to its final byte.
    char seq[32] = "[";
    int n = 1;
    for (;;) {
      r = get_wch(&w);
      if (r != OK) break;
      if (n < 31) seq[n++] = static_cast<char>(w);
      // The Linux console's F1..F5 are ESC [ [ A .. E.
      if (n == 2 && w == '[') continue;
      if (w >= 0x40 && w <= 0x7E) break;
    }
    seq[n] = 0;
    return KeyOfEscapeSequence(seq);
  }
  if (w == 'O') {
    // SS3 and one character (Home, End, arrows, F1..F4), or Alt-O alone.
    r = get_wch(&w);
    if (r == ERR) return 256 + LetterScanCode('O');
    const char seq[3] = {'O', static_cast<char>(w), 0};
    return r == OK ? KeyOfEscapeSequence(seq) : 256;
  }
  return 256 + LetterScanCode(static_cast<int>(w));
}

int KeyOfEscapeSequence(const char* seq) {
  struct Sequence {
    const char* text;
    int code;
  };
  // Home and End in every common form (xterm, VT220 and rxvt, tmux, PuTTY,
  // the Linux console), the other movement and function keys, Shift+Enter,
  // and the xterm Ctrl forms of the movement keys.
  static const Sequence known[] = {
      {"[1~", 327},   {"[7~", 327},   {"[H", 327},    {"OH", 327},    {"[4~", 335},
      {"[8~", 335},   {"[F", 335},    {"OF", 335},    {"[A", 328},    {"OA", 328},
      {"[B", 336},    {"OB", 336},    {"[C", 333},    {"OC", 333},    {"[D", 331},
      {"OD", 331},    {"[5~", 329},   {"[6~", 337},   {"[2~", 338},   {"[3~", 339},
      {"OP", 315},    {"OQ", 316},    {"OR", 317},    {"OS", 318},    {"[11~", 315},
      {"[12~", 316},  {"[13~", 317},  {"[14~", 318},  {"[15~", 319},  {"[17~", 320},
      {"[18~", 321},  {"[19~", 322},  {"[20~", 323},  {"[21~", 324},  {"[[A", 315},
      {"[[B", 316},   {"[[C", 317},   {"[[D", 318},   {"[[E", 319},   {"[13;2u", 269},
      {"[27;2;13~", 269}, {"[1;5D", 371}, {"[1;5C", 372}, {"[1;5F", 373}, {"[4;5~", 373},
      {"[8;5~", 373}, {"[6;5~", 374}, {"[1;5H", 375}, {"[1;5~", 375}, {"[7;5~", 375},
      {"[5;5~", 388}};
  for (const Sequence& k : known)
    if (std::strcmp(seq, k.text) == 0) return k.code;
  return 256;  // a key the system does not act on
}

int TerminalBackend::Decode(bool wait) {
  for (;;) {
    timeout(wait ? -1 : 0);
    wint_t w;
    int r = get_wch(&w);
    if (r == ERR) {
      if (!wait) return -1;
      continue;
    }
    if (r == KEY_CODE_YES) {
      switch (w) {
        case KEY_RESIZE:
          clearok(curscr, TRUE);
          for (bool& d : dirty_) d = true;
          Present();
          if (!wait) return -1;
          continue;
        case KEY_ENTER: return 13;
        case KEY_BACKSPACE: return 8;
        case KEY_HOME: return 327;
        case KEY_UP: return 328;
        case KEY_PPAGE: return 329;
        case KEY_LEFT: return 331;
        case KEY_RIGHT: return 333;
        case KEY_END: return 335;
        case KEY_DOWN: return 336;
        case KEY_NPAGE: return 337;
        case KEY_IC: return 338;
        case KEY_DC: return 339;
        default: break;
      }
      if (w >= KEY_F(1) && w <= KEY_F(10)) return 315 + static_cast<int>(w - KEY_F(1));
      const char* name = keyname(static_cast<int>(w));
      if (name != nullptr) {
        struct Named {
          const char* name;
          int code;
        };
        static const Named named[] = {{"kLFT5", 371}, {"kRIT5", 372}, {"kEND5", 373},
                                      {"kNXT5", 374}, {"kHOM5", 375}, {"kPRV5", 388}};
        for (const Named& k : named)
          if (std::strcmp(name, k.name) == 0) return k.code;
      }
      return 256;
    }
    // A character.
    if (w == '\r') return 13;
    if (w == '\n') return 269;  // Ctrl-J: the host's Shift+Enter
    if (w == 127 || w == 8) return 8;
    if (w == 27) return AfterEscape();
    if (w <= 126) return static_cast<int>(w);
    return 256;  // characters beyond ASCII are not typed into the system
  }
}

bool TerminalBackend::TooSmall() const { return LINES < ScreenRows || COLS < ScreenCols; }

// A key typed while the screen cannot be shown would act unseen: it is
// dropped, with the bell, until the terminal is large enough again.
int TerminalBackend::NextKey(bool wait) {
  for (;;) {
    int k = Decode(wait);
    if (k < 0 || !TooSmall()) return k;
    beep();
  }
}

int TerminalBackend::ReadKey() {
  if (pending_ >= 0) {
    int k = pending_;
    pending_ = -1;
    return k;
  }
  return NextKey(true);
}

bool TerminalBackend::KeyWaiting() {
  if (!open_) return false;
  if (pending_ >= 0) return true;
  if (NowMs() - lastPresent_ >= PresentEveryMs) Present();
  pending_ = NextKey(false);
  return pending_ >= 0;
}

}  // namespace platform
