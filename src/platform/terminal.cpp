// terminal: ncursesw backend, key decoding, terminal restore.
#include "platform/terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <ncursesw/curses.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
constexpr int MinErasedRun = 8;       // shorter runs of blanks are cheaper written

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

// The Unicode box character of a code page 437 frame character, or 0.
wchar_t BoxCharacter(unsigned char ch) {
  switch (ch) {
    case 201: return L'\u2554';
    case 205: return L'\u2550';
    case 187: return L'\u2557';
    case 186: return L'\u2551';
    case 200: return L'\u255A';
    case 188: return L'\u255D';
    default: return 0;
  }
}

// The terminal's own line-drawing character for a frame character, where
// the locale cannot encode the box characters: the single lines of its
// alternate character set (ncurses gives ASCII where the terminal has none).
chtype LineDrawing(unsigned char ch) {
  switch (ch) {
    case 201: return ACS_ULCORNER;
    case 205: return ACS_HLINE;
    case 187: return ACS_URCORNER;
    case 186: return ACS_VLINE;
    case 200: return ACS_LLCORNER;
    case 188: return ACS_LRCORNER;
    default: return 0;
  }
}

// A terminfo string capability, or nullptr when the terminal has none.
const char* Capability(const char* name) {
  char* s = tigetstr(name);
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? nullptr : s;
}

// The terminal's "exit attribute mode", kept for the fatal-signal handler.
const char* attributesOff = nullptr;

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
  // A hang-up must interrupt the key read of the main thread, not this
  // thread's wait.
  sigset_t hangUp;
  sigemptyset(&hangUp);
  sigaddset(&hangUp, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &hangUp, nullptr);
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
  if (attributesOff != nullptr && ::write(1, attributesOff, std::strlen(attributesOff)) < 0) {
  }
  if (!isendwin()) endwin();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// A hang-up taken as the end of the keys (EndKeysOnHangUp). The way out
// that follows gets HangUpGraceSeconds; after that the alarm ends the
// program as the hang-up would have.
constexpr unsigned HangUpGraceSeconds = 5;
volatile std::sig_atomic_t hungUp = 0;
void (*onHangUp)() = nullptr;

extern "C" void OnHangUpSignal(int) {
  hungUp = 1;
  if (onHangUp != nullptr) onHangUp();
  ::alarm(HangUpGraceSeconds);
}

extern "C" void OnHangUpOverdue(int) { OnFatalSignal(SIGHUP); }

}  // namespace

// From <term.h>, whose capability macros would clash with ordinary names.
extern "C" int tputs(const char* str, int affcnt, int (*putc)(int));

namespace {
std::string* putTarget = nullptr;
extern "C" int PutByte(int c) {
  putTarget->push_back(static_cast<char>(c));
  return c;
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
  cap_.cup = Capability("cup");
  cap_.setaf = Capability("setaf");
  cap_.setab = Capability("setab");
  cap_.sgr0 = Capability("sgr0");
  cap_.bold = Capability("bold");
  cap_.rev = Capability("rev");
  cap_.smacs = Capability("smacs");
  cap_.rmacs = Capability("rmacs");
  cap_.civis = Capability("civis");
  cap_.cnorm = Capability("cnorm");
  if (tigetflag("bce") > 0) cap_.ech = Capability("ech");
  // Without padding, for the fatal-signal handler, which cannot use tputs.
  static std::string off;
  off.clear();
  putTarget = &off;
  if (cap_.sgr0 != nullptr) tputs(cap_.sgr0, 1, PutByte);
  if (cap_.cnorm != nullptr) tputs(cap_.cnorm, 1, PutByte);
  attributesOff = off.c_str();
  // The bottom-right cell of a terminal of exactly 80x25 would scroll a
  // terminal that wraps at once; such a cell is left out.
  wrapsAtOnce_ = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  if (has_colors() && cap_.setaf != nullptr && cap_.setab != nullptr && start_color() == OK) {
    colours_ = COLORS >= 16 ? 16 : 8;
  }
  if (cap_.cup == nullptr) {
    endwin();
    return false;
  }
  boxCharacters_ = LocaleHasBoxCharacters();
  // Read by the terminal tests (tests/tmux): the program raises SIGSEGV
  // when it has read this many keys. Not meant for users.
  if (const char* n = std::getenv("QORVELD_TEST_SIGSEGV_AFTER_KEYS")) crashAfterKeys_ = std::atoi(n);
  needClear_ = true;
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
  Normalize();
  if (!isendwin()) endwin();
  open_ = false;
  if (active == this) active = nullptr;
}

void TerminalBackend::Suspend() {
  if (!open_ || suspended_) return;
  Normalize();
  def_prog_mode();
  endwin();
  suspended_ = true;
}

void TerminalBackend::RowChanged(int row) {
  if (row >= 0 && row < ScreenRows) dirty_[row] = true;
}

// ---- Output -----------------------------------------------------------------
//
// The backend keeps what the terminal shows and writes only the cells that
// differ, each update in one write. The colours stay set from one update to
// the next (curses would put them back to normal after every update and set
// them again at the next), so a typed character costs its colours only when
// they differ from those of the last cell written. curses clears the screen
// when it must be drawn anew (at the start, after a resize or a suspension)
// and draws the notice of a small terminal; before it does, the attributes
// are put back to normal, which is what curses assumes.

// Through tputs, which carries out the padding a capability asks for.
void TerminalBackend::Put(const char* capability) {
  if (capability == nullptr) return;
  putTarget = &out_;
  tputs(capability, 1, PutByte);
}

void TerminalBackend::Normalize() {
  if (acs_) Put(cap_.rmacs);
  if (termAttr_ >= 0 || acs_) Put(cap_.sgr0);
  // curses does not know that the cursor was hidden, so it would not show
  // it again at the end.
  if (cursorShown_ == 0) Put(cap_.cnorm);
  acs_ = false;
  termAttr_ = -1;
  cursorShown_ = -1;
  Flush();
}

void TerminalBackend::Flush() {
  std::size_t done = 0;
  while (done < out_.size()) {
    ssize_t n = ::write(1, out_.data() + done, out_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  out_.clear();
}

void TerminalBackend::Invalidate() {
  for (auto& row : shown_)
    for (int& c : row) c = -1;
  for (bool& d : dirty_) d = true;
  termAttr_ = -1;
  curRow_ = curCol_ = -1;
  cursorShown_ = -1;
  acs_ = false;
}

void TerminalBackend::MoveTo(int row, int col) {
  if (row == curRow_ && col == curCol_) return;
  Put(tiparm(cap_.cup, row, col));
  curRow_ = row;
  curCol_ = col;
}

void TerminalBackend::SetAttr(int attr) {
  if (attr == termAttr_) return;
  const int fore = attr & 15, back = (attr >> 4) & 15;
  auto ansi = [](int pc) { return CursesColour[pc & 7] + ((pc & 8) != 0 ? 8 : 0); };
  int fg = -1, bg = -1;
  bool bold = false, rev = false;
  if (colours_ == 16) {
    fg = ansi(fore);
    bg = ansi(back);
  } else if (colours_ == 8) {
    fg = ansi(fore & 7);
    bg = ansi(back & 7);
    bold = (fore & 8) != 0;
  } else {
    // No colours: a light background shows reversed, bright text bold.
    rev = back == 7 || back == 15;
    bold = fore == 15;
  }
  if (termAttr_ < 0 || (bold_ && !bold) || (rev_ && !rev)) {
    if (acs_) Put(cap_.rmacs);
    acs_ = false;
    Put(cap_.sgr0);
    fg_ = bg_ = -1;
    bold_ = rev_ = false;
  }
  if (bold && !bold_) Put(cap_.bold);
  if (rev && !rev_) Put(cap_.rev);
  if (fg >= 0 && fg != fg_) Put(tiparm(cap_.setaf, fg));
  if (bg >= 0 && bg != bg_) Put(tiparm(cap_.setab, bg));
  fg_ = fg;
  bg_ = bg;
  bold_ = bold;
  rev_ = rev;
  termAttr_ = attr;
}

void TerminalBackend::PutGlyph(unsigned char ch) {
  char text[MB_LEN_MAX + 1];
  int n = 1;
  bool alternate = false;
  text[0] = (ch >= 32 && ch <= 126) ? static_cast<char>(ch) : ' ';
  if (wchar_t box = BoxCharacter(ch); box != 0) {
    if (boxCharacters_) {
      std::mbstate_t state{};
      n = static_cast<int>(std::wcrtomb(text, box, &state));
    } else {
      chtype line = LineDrawing(ch);
      text[0] = static_cast<char>(line & A_CHARTEXT);
      alternate = (line & A_ALTCHARSET) != 0 && cap_.smacs != nullptr;
    }
  }
  if (alternate != acs_) {
    Put(alternate ? cap_.smacs : cap_.rmacs);
    acs_ = alternate;
  }
  out_.append(text, static_cast<std::size_t>(n));
  if (++curCol_ >= COLS) curCol_ = -1;  // where the cursor stands after the margin is unsure
}

void TerminalBackend::Present() {
  if (!open_) return;
  lastPresent_ = NowMs();
  if (suspended_) {
    reset_prog_mode();
    suspended_ = false;
    needClear_ = true;
  }
  if (TooSmall()) {
    Normalize();
    ShowTooSmallNotice(COLS, LINES);
    needClear_ = true;  // everything again once it fits
    return;
  }
  if (needClear_) {
    Normalize();
    erase();
    clearok(curscr, TRUE);
    refresh();
    Invalidate();
    needClear_ = false;
  }
  for (int row = 0; row < ScreenRows; ++row) {
    if (!dirty_[row]) continue;
    dirty_[row] = false;
    for (int col = 0; col < ScreenCols; ++col) {
      const Cell& c = ScreenCell(col, row);
      const int value = c.ch << 8 | c.attr;
      if (shown_[row][col] == value) continue;
      if (wrapsAtOnce_ && row == LINES - 1 && col == COLS - 1) continue;
      MoveTo(row, col);
      SetAttr(c.attr);
      // A run of changed blanks of one colour: erased in one go where the
      // terminal erases in the current background colour.
      int run = 0;
      if (c.ch == ' ' && cap_.ech != nullptr) {
        while (col + run < ScreenCols && shown_[row][col + run] != value &&
               ScreenCell(col + run, row).ch == ' ' && ScreenCell(col + run, row).attr == c.attr)
          ++run;
      }
      if (run >= MinErasedRun && !(wrapsAtOnce_ && row == LINES - 1 && col + run == COLS)) {
        if (acs_) Put(cap_.rmacs);
        acs_ = false;
        Put(tiparm(cap_.ech, run));
        for (int i = 0; i < run; ++i) shown_[row][col + i] = value;
        col += run - 1;
        curCol_ = -1;  // ECH leaves the cursor where it was
        continue;
      }
      PutGlyph(c.ch);
      shown_[row][col] = value;
    }
  }
  int col, row;
  bool visible;
  ScreenCursor(col, row, visible);
  if (cursorShown_ != (visible ? 1 : 0)) {
    Put(visible ? cap_.cnorm : cap_.civis);
    cursorShown_ = visible ? 1 : 0;
  }
  MoveTo(row, col);
  Flush();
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
      // A blocking read fails at once, again and again, when the terminal
      // has gone (hung up, closed under the program without a SIGHUP):
      // that is the end of the keys, not a reason to read again.
      if (hungUp != 0 || InputGone()) {
        inputGone_ = true;
        return EndOfKeys;
      }
      continue;
    }
    if (r == KEY_CODE_YES) {
      switch (w) {
        case KEY_RESIZE:
          needClear_ = true;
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

bool TerminalBackend::InputGone() {
  pollfd in{0, POLLIN, 0};
  int r;
  do r = ::poll(&in, 1, 0);
  while (r < 0 && errno == EINTR);
  return r < 0 || (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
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
  if (hungUp != 0) inputGone_ = true;
  if (inputGone_) return EndOfKeys;
  int k = pending_;
  pending_ = -1;
  if (k < 0) k = NextKey(true);
  // For the terminal tests only: a crash at a chosen key, to show that a
  // fatal signal gives the terminal back.
  if (crashAfterKeys_ > 0 && --crashAfterKeys_ == 0) std::raise(SIGSEGV);
  return k;
}

void TerminalBackend::Bell() { beep(); }

bool TerminalBackend::KeyWaiting() {
  if (!open_ || inputGone_ || hungUp != 0) return false;
  if (pending_ >= 0) return true;
  if (NowMs() - lastPresent_ >= PresentEveryMs) Present();
  pending_ = NextKey(false);
  return pending_ >= 0;
}

void EndKeysOnHangUp(void (*hook)()) {
  onHangUp = hook;
  // Without SA_RESTART, so that a key read waiting for the terminal returns.
  struct sigaction action {};
  action.sa_handler = OnHangUpSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGHUP, &action, nullptr);
  std::signal(SIGALRM, OnHangUpOverdue);
}

bool HungUp() { return hungUp != 0; }

}  // namespace platform
