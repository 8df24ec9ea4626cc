// terminal: ncursesw backend, key decoding, terminal restore.
#include "platform/terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <ncursesw/curses.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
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

// How long a lone Esc waits for the rest of a sequence (curses' escape
// delay; ESCDELAY in the environment overrides it). Once curses has given
// the Esc the rest of a sequence is already read, so nothing waits again.
constexpr int EscapeDelayMs = 20;
constexpr int SequenceByteMs = 25;    // a byte within a sequence that is late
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

// What the fatal-signal handler writes before curses ends (see Open).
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
  clearok(curscr, TRUE);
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

// The watcher runs with every signal blocked, so that a signal (SIGCONT,
// SIGWINCH) interrupts the main thread's wait for a key.
void StartWatcher() {
  if (watching.exchange(true)) return;
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  watcher = std::thread(Watch);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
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

// What gives the terminal back and takes it again around a stop (SIGTSTP,
// SIGCONT), prepared at Open since a signal handler can only write bytes
// and set the terminal's modes: the modes found at start and those of the
// program, and the strings that reset and set again every mode the
// program sets (bracketed paste, meta, keypad, the alternate screen, the
// attributes and the cursor).
termios shellModes{}, programModes{};
std::string leaveStrings, enterStrings;
std::atomic<bool> terminalTaken{false};  // the program has the terminal now
std::atomic<bool> resumed{false};        // continued after a stop: redraw

void WriteAll(const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(1, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

extern "C" void OnStop(int) {
  const int savedErrno = errno;
  const bool taken = terminalTaken.load();
  if (taken) {
    WriteAll(leaveStrings);
    ::tcsetattr(0, TCSADRAIN, &shellModes);
  }
  struct sigaction dfl {}, ours {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGTSTP, &dfl, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  ::kill(::getpid(), SIGTSTP);
  // Continued.
  ::sigaction(SIGTSTP, &ours, nullptr);
  if (taken) {
    ::tcsetattr(0, TCSADRAIN, &programModes);
    WriteAll(enterStrings);
    resumed.store(true);
  }
  errno = savedErrno;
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

// A capability appended to `to` through tputs (nothing when it is missing).
void Append(std::string& to, const char* capability) {
  if (capability == nullptr) return;
  putTarget = &to;
  tputs(capability, 1, PutByte);
}

// Bracketed paste on and off: the terminal's own strings where terminfo
// has them, else the common ones (a terminal that lacks the mode ignores
// them).
const char* PasteOn() {
  const char* s = Capability("BE");
  return s != nullptr ? s : "\033[?2004h";
}
const char* PasteOff() {
  const char* s = Capability("BD");
  return s != nullptr ? s : "\033[?2004l";
}

// Key codes of the marks around pasted text (internal to the backend).
constexpr int PasteStartKey = -10, PasteEndKey = -11;
}  // namespace

TerminalBackend* ActiveTerminal() { return active; }

bool TerminalBackend::Open() {
  if (open_) return true;
  if (::isatty(0) == 0 || ::isatty(1) == 0) return false;
  std::setlocale(LC_ALL, "");
  ::tcgetattr(0, &shellModes);
  if (initscr() == nullptr) return false;
  if (const char* d = std::getenv("ESCDELAY"); d == nullptr || d[0] == 0) set_escdelay(EscapeDelayMs);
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
  // Ready for the fatal-signal handler, which cannot use tputs: bracketed
  // paste and meta mode off, the attributes normal, the cursor shown.
  static std::string off;
  off.clear();
  Append(off, PasteOff());
  Append(off, Capability("rmm"));
  Append(off, cap_.sgr0);
  Append(off, cap_.cnorm);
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
  // The modes that a stop gives back (what the fatal-signal handler resets,
  // then the keypad and the alternate screen) and a continuation sets
  // again; meta mode was set above (meta), bracketed paste is set here.
  leaveStrings = off;
  Append(leaveStrings, Capability("rmkx"));
  Append(leaveStrings, Capability("rmcup"));
  enterStrings.clear();
  Append(enterStrings, Capability("smcup"));
  Append(enterStrings, Capability("smkx"));
  Append(enterStrings, Capability("smm"));
  Append(enterStrings, PasteOn());
  Put(PasteOn());
  Flush();
  ::tcgetattr(0, &programModes);
  terminalTaken.store(true);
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
  // In place of curses' own handler, which would redraw only what curses
  // knows of the screen (nothing: the backend writes the cells itself).
  // Without SA_RESTART, so that the wait for a key ends and the screen is
  // redrawn at once.
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = 0;
  ::sigaction(SIGTSTP, &stop, nullptr);
  for (bool& d : dirty_) d = true;
  return true;
}

void TerminalBackend::Close() {
  if (!open_) return;
  StopWatcher();
  terminalTaken.store(false);
  if (!suspended_) {
    Put(PasteOff());
    Put(Capability("rmm"));
  }
  Normalize();
  if (!isendwin()) endwin();
  open_ = false;
  if (active == this) active = nullptr;
}

void TerminalBackend::Suspend(bool clear, int row) {
  if (!open_ || suspended_) return;
  terminalTaken.store(false);
  Put(PasteOff());
  Put(Capability("rmm"));
  Normalize();
  def_prog_mode();
  endwin();
  if (clear) {
    Put(Capability("clear"));
    if (row > 0 && row < LINES) Put(tiparm(cap_.cup, row, 0));
    Flush();
  }
  suspended_ = true;
}

void TerminalBackend::Redraw() {
  needClear_ = true;
  noticeShown_ = false;
  Present();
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
  WriteAll(out_);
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
    Put(Capability("smm"));
    Put(PasteOn());
    Flush();
    terminalTaken.store(true);
    suspended_ = false;
    needClear_ = true;
    noticeShown_ = false;
  }
  if (TooSmall()) {
    // Drawn once for each size, on a cleared screen (curses does not know
    // the cells the backend wrote, so it would leave some of them).
    if (!noticeShown_) {
      Normalize();
      ShowTooSmallNotice(COLS, LINES);
      noticeShown_ = true;
    }
    needClear_ = true;  // everything again once it fits
    return;
  }
  noticeShown_ = false;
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
  // Esc alone, Alt+key, or a sequence curses did not decode. curses has
  // waited its escape delay for the byte after the Esc already: what
  // follows is read at once, and only a late byte within a sequence is
  // waited for.
  timeout(0);
  wint_t w;
  int r = get_wch(&w);
  if (r == ERR) return 27;
  timeout(SequenceByteMs);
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
      {"[5;5~", 388}, {"[200~", PasteStartKey}, {"[201~", PasteEndKey}};
  for (const Sequence& k : known)
    if (std::strcmp(seq, k.text) == 0) return k.code;
  return 256;  // a key the system does not act on
}

namespace {

// The key code of a key curses decoded (KEY_CODE_YES), 256 for one the
// system does not act on.
int CursesKeyCode(wint_t w) {
  switch (w) {
    case KEY_ENTER: return 13;
    case KEY_BACKSPACE: return 8;
    // Home and End of terminals that call them Find and Select (rxvt, and
    // the VT220 keypad that its terminfo describes) and of the keypad.
    case KEY_HOME: case KEY_FIND: case KEY_A1: return 327;
    case KEY_END: case KEY_SELECT: case KEY_C1: return 335;
    case KEY_UP: return 328;
    case KEY_PPAGE: return 329;
    case KEY_LEFT: return 331;
    case KEY_RIGHT: return 333;
    case KEY_DOWN: return 336;
    case KEY_NPAGE: return 337;
    case KEY_IC: return 338;
    case KEY_DC: return 339;
    default: break;
  }
  if (w >= KEY_F(1) && w <= KEY_F(10)) return 315 + static_cast<int>(w - KEY_F(1));
  if (const char* name = keyname(static_cast<int>(w))) {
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

constexpr int CtrlL = 12;

}  // namespace

// Pasted text is typed text: printable characters as themselves, a tab as
// a blank, each line end (CR, LF or CR LF) as Enter; other bytes are left
// out.
void TerminalBackend::Paste(unsigned w) {
  const bool lf = w == '\n';
  if (lf && pastedCR_) {
    pastedCR_ = false;
    return;
  }
  pastedCR_ = w == '\r';
  if (w == '\r' || lf) pasted_.push_back(13);
  else if (w == '\t') pasted_.push_back(' ');
  else if (w >= 32 && w <= 126) pasted_.push_back(static_cast<int>(w));
}

int TerminalBackend::Decode(bool wait, bool text) {
  for (;;) {
    if (resumed.exchange(false)) Redraw();  // continued after a stop
    if (text && !pasted_.empty()) {
      int k = pasted_.front();
      pasted_.pop_front();
      return k;
    }
    timeout(wait ? -1 : 0);
    wint_t w;
    int r = get_wch(&w);
    if (r == ERR) {
      if (resumed.load()) continue;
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
    if (r == KEY_CODE_YES && w == KEY_RESIZE) {
      Redraw();
      if (!wait) return -1;
      continue;
    }
    int k;
    if (r == KEY_CODE_YES) k = CursesKeyCode(w);
    else if (w == 27) k = AfterEscape();
    else k = 0;  // a character: below
    if (k == PasteStartKey || k == PasteEndKey) {
      inPaste_ = k == PasteStartKey;
      pastedCR_ = false;
      continue;
    }
    if (inPaste_) {
      // Keys inside a paste (an escape sequence in the pasted text) are
      // left out.
      if (r != KEY_CODE_YES && w != 27) Paste(static_cast<unsigned>(w));
      continue;
    }
    if (r == KEY_CODE_YES || w == 27) return k;
    if (w == CtrlL) {
      Redraw();
      continue;
    }
    if (w == '\r') return 13;
    if (w == '\n') return 269;  // Ctrl-J: the host's Shift+Enter
    if (w == 127 || w == 8) return 8;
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
int TerminalBackend::NextKey(bool wait, bool text) {
  for (;;) {
    int k = Decode(wait, text);
    if (k < 0 || !TooSmall()) return k;
    beep();
  }
}

int TerminalBackend::ReadKey() { return ReadKeyOf(false); }

int TerminalBackend::ReadTextKey() { return ReadKeyOf(true); }

int TerminalBackend::ReadKeyOf(bool text) {
  if (hungUp != 0) inputGone_ = true;
  if (inputGone_) return EndOfKeys;
  int k;
  if (text && !pasted_.empty()) {
    // Pasted text came before a key that KeyWaiting has read ahead.
    k = NextKey(true, true);
  } else if (pending_ >= 0) {
    k = pending_;
    pending_ = -1;
  } else {
    k = NextKey(true, text);
  }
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
  pending_ = NextKey(false, false);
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
