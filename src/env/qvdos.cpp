// QVDOS: search path, start-up directory, file search, paths and
// directories, directory listings, programs, clock, pauses and the
// user-break poll.
#include "env/qvdos.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "console/dialog.h"
#include "console/keyboard.h"
#include "console/topandbo.h"
#include "console/rw.h"
#include "console/user.h"
#include "control/errors.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace env {

int DosResult = 0;
std::string SearchPath;
std::string StartDirectory;
std::string InstallDataDirectory = QV_INSTALL_DATA_DIR;
control::PathName CommandProcessor;

namespace {

std::atomic<bool> breakMarked{false};

void RemoveBlanks(char* s) {
  char* d = s;
  for (char* p = s; *p != 0; ++p)
    if (*p != ' ') *d++ = *p;
  *d = 0;
}

// Set by Try when it asked the host whether a name is a directory: a miss
// then did not rest on the directory listings alone.
bool askedHost = false;

bool Try(char* name, std::string candidate) {
  platform::NormalizePath(candidate);
  // A candidate too long for the host names no file it could reach; cut,
  // it would name another file.
  if (control::PathTooLong(candidate.c_str())) return false;
  char buf[control::PathCap + 1];
  control::StrAssign(buf, control::PathCap, candidate.c_str());
  if (!platform::ResolveName(buf, control::HostPathMax)) return false;
  askedHost = true;
  if (platform::IsDirectory(buf)) return false;
  control::StrAssign(name, control::PathCap, buf);
  return true;
}

// The names FindOnPath failed to find while the kept directory listings
// stayed as they were (one statement looks each built-in name up as a .m
// file, often several times). A miss found only in the listings is the
// same miss as long as the listing stamp, the search path and the start-up
// directory are unchanged; anything else forgets them.
struct MissCache {
  static constexpr int Size = 16;  // distinct names of one statement, typically
  std::uint64_t stamp = ~std::uint64_t(0);
  std::string searchPath;
  std::string startDirectory;
  char names[Size][control::PathCap + 1] = {};
  int count = 0;
  int next = 0;  // the entry to overwrite when full
};
MissCache misses;

bool MissCacheValid() {
  return misses.stamp == platform::ListingStamp() && misses.searchPath == SearchPath &&
         misses.startDirectory == StartDirectory;
}

bool KnownMiss(const char* name) {
  if (misses.count == 0 || !MissCacheValid()) return false;
  for (int i = 0; i < misses.count; ++i)
    if (std::strcmp(misses.names[i], name) == 0) return true;
  return false;
}

void NoteMiss(const char* name, std::uint64_t stampBefore) {
  if (platform::ListingStamp() != stampBefore) return;  // the host was asked
  if (!MissCacheValid()) {
    misses.stamp = stampBefore;
    misses.searchPath = SearchPath;
    misses.startDirectory = StartDirectory;
    misses.count = misses.next = 0;
  }
  int at = misses.count < MissCache::Size ? misses.count++ : misses.next;
  if (misses.count == MissCache::Size) misses.next = (at + 1) % MissCache::Size;
  control::StrAssign(misses.names[at], control::PathCap, name);
}

bool IsShippedDataFile(const char* name) {
  return control::StrCompareCaseBlind(name, "QORVELD.HLP") == 0 ||
         control::StrCompareCaseBlind(name, "QORVELD.ERR") == 0;
}

bool Search(char* name);

// The data folder of an installed program that was moved: share/qorveld
// beside the bin/ that holds the executable ("" when there is none).
std::string DataBesideProgram;

std::string FindDataBesideProgram() {
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = 0;
  std::string dir(exe);
  const std::size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return "";
  dir.resize(slash);
  char resolved[PATH_MAX];
  if (::realpath((dir + "/../share/qorveld").c_str(), resolved) == nullptr) return "";
  return resolved;
}

}  // namespace

void NextPathElement(std::string& element, int& pos) {
  const std::string& p = SearchPath;
  const int n = static_cast<int>(p.size());
  element.clear();
  while (pos < n && p[pos] == ';') ++pos;
  while (pos < n && p[pos] != ';') {
    element.push_back(p[pos] == '\\' ? '/' : p[pos]);
    ++pos;
  }
  if (!element.empty() && element.back() != '/') element += '/';
}

void InitDosServices(const char* searchPathArg) {
  const char* comspec = std::getenv("COMSPEC");
  const char* shell = std::getenv("SHELL");
  CommandProcessor = (comspec && *comspec) ? comspec : (shell && *shell) ? shell : "/bin/sh";
  GetCurrentDir(StartDirectory);
  SearchPath = WithoutBlanks(searchPathArg ? searchPathArg : "");
  DosResult = 0;
  DataBesideProgram = FindDataBesideProgram();
}

bool FindOnPath(char* name) {
  RemoveBlanks(name);
  if (name[0] == 0) return false;
  if (KnownMiss(name)) return false;
  const std::uint64_t stamp = platform::ListingStamp();
  askedHost = false;
  const bool found = Search(name);
  if (!found && !askedHost) NoteMiss(name, stamp);
  return found;
}

bool FindOnPath(std::string& name) {
  if (control::PathTooLong(name.c_str())) return false;
  char buf[control::PathCap + 1];
  control::StrAssign(buf, control::PathCap, name.c_str());
  const bool found = FindOnPath(buf);
  name = buf;
  return found;
}

namespace {

bool Search(char* name) {
  const std::string original = name;
  if (Try(name, original)) return true;
  int pos = 0;
  std::string element;
  for (;;) {
    NextPathElement(element, pos);
    if (element.empty()) break;
    if (Try(name, element + original)) return true;
  }
  if (Try(name, StartDirectory + "/" + original)) return true;
  if (IsShippedDataFile(original.c_str())) {
    for (const std::string& dir : {DataBesideProgram, InstallDataDirectory, std::string(QV_DATA_DIR)})
      if (!dir.empty() && Try(name, dir + "/" + original)) return true;
  }
  return false;
}

}  // namespace

// ---- Paths and directories ------------------------------------------------

namespace {

// The host's current directory, whole at any depth (the C library grows
// its buffer as needed); FALSE when the host cannot say.
bool HostCurrentDir(std::string& dir) {
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return false;
  dir = cwd;
  std::free(cwd);
  return true;
}

}  // namespace

void GetCurrentDir(std::string& dir) {
  if (!HostCurrentDir(dir)) dir.assign(1, '/');  // (assign: GCC 12 warns falsely of an overlap on = "/")
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

bool ExpandPath(const char* name, char* path) {
  std::string rest = WithoutBlanks(name);
  platform::NormalizePath(rest);
  std::string full;
  if (!rest.empty() && rest[0] == '/') {
    full = rest;
  } else {
    if (!HostCurrentDir(full)) {
      path[0] = 0;
      return false;
    }
    if (full.empty() || full.back() != '/') full += '/';
    full += rest;
  }
  if (control::PathTooLong(full.c_str())) {
    path[0] = 0;
    return false;
  }
  control::StrAssign(path, control::PathCap, full.c_str());
  return true;
}

namespace {

// The system's code for a failed directory call: a missing directory is
// "path not found".
int DirectoryError(int err) {
  if (err == ENOENT || err == ENOTDIR) return 3;
  return platform::MapHostError(err);
}

}  // namespace

void ChangeDir(const char* dir) {
  std::string d = WithoutBlanks(dir);
  platform::NormalizePath(d);
  if (d.empty()) {
    DosResult = 0;
    return;
  }
  DosResult = ::chdir(d.c_str()) == 0 ? 0 : DirectoryError(errno);
  // The kept listings are keyed by relative names.
  platform::ForgetDirectoryListings();
}

bool MatchesPattern(const char* pattern, const char* name) {
  // Greedy matching with one point to come back to: the last "*" seen.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != 0) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern != 0 && (*pattern == '?' || control::FoldUpper(*pattern) == control::FoldUpper(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

void ListDirectory(std::string& pattern, DirEntry* entries, int capacity, int& count) {
  count = 0;
  DosResult = 0;
  char full[control::PathCap + 1];
  if (!ExpandPath(pattern.c_str(), full)) {
    DosResult = 3;  // too long for the host to name a directory
    return;
  }
  std::string pat = full;
  if (pat.find_first_of("*?") == std::string::npos) {
    if (pat.back() == '/') pat += "*";
    else if (platform::IsDirectory(pat.c_str())) pat += "/*";
  }
  pattern = pat;
  const std::size_t slash = pat.rfind('/');
  const std::string dir = slash == 0 ? "/" : pat.substr(0, slash);
  const std::string base = pat.substr(slash + 1);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    DosResult = DirectoryError(errno);
    return;
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;  // hidden, and the . and .. entries
    if (!MatchesPattern(base.c_str(), e->d_name)) continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (count < capacity) {
      std::string shown = name;
      for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
      std::string path = dir + "/" + name;
      if (platform::IsDirectory(path.c_str())) shown += "/";
      control::StrAssign(entries[count], DirEntryCap, shown.c_str());
    }
    ++count;
  }
}

std::uint64_t FreeDiskSpace(const char* path) { return platform::FreeSpace(path); }

// ---- Programs -------------------------------------------------------------

namespace {

// Whether `name` is an executable regular file.
bool IsProgram(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(name.c_str(), X_OK) == 0;
}

// The program file for a name: a name with "/" as it stands; else each
// directory of the search path, then of PATH.
bool FindProgram(const char* program, std::string& found) {
  std::string name = program;
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.find('/') != std::string::npos) {
    if (!IsProgram(name)) return false;
    found = name;
    return true;
  }
  int pos = 0;
  std::string element;
  for (;;) {
    NextPathElement(element, pos);
    if (element.empty()) break;
    if (IsProgram(element + name)) {
      found = element + name;
      return true;
    }
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t from = 0;
  while (from <= dirs.size()) {
    std::size_t colon = dirs.find(':', from);
    // An empty entry is the current directory.
    std::string candidate = dirs.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    candidate += candidate.empty() ? "./" : "/";
    candidate += name;
    if (IsProgram(candidate)) {
      found = candidate;
      return true;
    }
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  return false;
}

// The system's code for a program that could not be started.
int StartError(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOEXEC: return 11;  // invalid format
    case ENOMEM: case E2BIG: case EAGAIN: return 8;
    default: return platform::MapHostError(err);
  }
}

}  // namespace

int RunChild(const std::vector<std::string>& args, int* status) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A close-on-exec pipe tells the parent why exec failed.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return 4;
  std::fflush(nullptr);
  const bool quietInput = console::LineMode() && !console::InputIsTerminal();
  // The child may leave the terminal in any state (an editor killed by
  // SIGKILL leaves it without echo): it gets back what it had.
  termios saved{};
  const bool tty = ::tcgetattr(0, &saved) == 0;
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return 8;
  }
  if (pid == 0) {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGQUIT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);  // ignored by this program only
    if (quietInput) {
      int null = ::open("/dev/null", O_RDONLY);
      if (null >= 0) {
        ::dup2(null, 0);
        ::close(null);
      }
    }
    ::execv(argv[0], argv.data());
    int err = errno;
    ssize_t w = ::write(report[1], &err, sizeof err);
    (void)w;
    ::_exit(127);
  }
  ::close(report[1]);
  // The keys the user types go to the program; the program's own Ctrl-C
  // is not a break of ours.
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  int err = 0;
  ssize_t got;
  do got = ::read(report[0], &err, sizeof err);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  int waited = 0;
  while (::waitpid(pid, &waited, 0) < 0 && errno == EINTR) {
  }
  if (tty) {
    while (::tcsetattr(0, TCSADRAIN, &saved) < 0 && errno == EINTR) {
    }
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  if (status != nullptr) *status = waited;
  return got == static_cast<ssize_t>(sizeof err) ? StartError(err) : 0;
}

namespace {

// The arguments split on blanks.
void SplitWords(const char* text, std::vector<std::string>& words) {
  std::string w;
  for (const char* p = text;; ++p) {
    if (*p == ' ' || *p == 0) {
      if (!w.empty()) words.push_back(w);
      w.clear();
      if (*p == 0) break;
    } else {
      w += *p;
    }
  }
}

// The rest of a key that began with `first`, read from the suspended
// terminal and dropped: an escape sequence up to its final byte, or the
// continuation bytes of a UTF-8 character. A byte that does not come
// within SequenceByteMs ends it.
void DropRestOfKey(unsigned char first) {
  constexpr int SequenceByteMs = 30;
  auto next = [](unsigned char& c) {
    pollfd pfd{0, POLLIN, 0};
    int r;
    do r = ::poll(&pfd, 1, SequenceByteMs);
    while (r < 0 && errno == EINTR);
    return r > 0 && ::read(0, &c, 1) == 1;
  };
  unsigned char c = 0;
  if (first >= 0xC0) {
    for (int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : 1; more > 0 && next(c); --more) {
    }
    return;
  }
  if (first != 27 || !next(c)) return;
  if (c == 'O') {
    next(c);  // SS3 and one character
  } else if (c == '[') {
    // Parameters up to the final byte; the Linux console's F1..F5 are
    // ESC [ [ and a letter.
    for (int n = 0; next(c); ++n) {
      if (n == 0 && c == '[') continue;
      if (c >= 0x40 && c <= 0x7E) break;
    }
  }
}

// One key read from the suspended terminal without echo, waiting at most
// ms milliseconds (for ever when ms < 0); FALSE when none came. A function
// or arrow key is one key: its whole sequence is read (`key` gets its
// first byte, Esc).
bool SuspendedTerminalKey(int ms, char* key) {
  termios saved{};
  const bool tty = ::tcgetattr(0, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(0, TCSANOW, &raw);
  }
  pollfd pfd{0, POLLIN, 0};
  bool got = false;
  int r;
  do r = ::poll(&pfd, 1, ms);
  while (r < 0 && errno == EINTR);
  if (r > 0) {
    char c = 0;
    got = ::read(0, &c, 1) == 1;
    if (got) DropRestOfKey(static_cast<unsigned char>(c));
    if (key != nullptr) *key = c;
  }
  if (tty) ::tcsetattr(0, TCSANOW, &saved);
  return got;
}

// The pause after a program: TRUE when no key came within 4.9 seconds.
bool PauseAfterProgram() {
  if (platform::ActiveTerminal() == nullptr) return Pause(5000);
  return !SuspendedTerminalKey(4900, nullptr);
}

// The key that answers the return prompt, without echo.
char ReturnKey() {
  char c = 0;
  if (platform::ActiveTerminal() == nullptr) return console::ConsoleRead();
  if (!SuspendedTerminalKey(-1, &c)) c = 27;
  return c;
}

}  // namespace

void Execute(const char* program, const char* arguments) {
  DosResult = 0;  // the system version test always passes on this host
  while (console::KeyPressed()) console::GetKey();
  console::ClearForProgram();
  // The program starts on a cleared screen, the cursor at the top left of
  // where the main window was (the row below the key line).
  if (platform::TerminalBackend* t = platform::ActiveTerminal()) t->Suspend(true, 1);
  std::vector<std::string> argv;
  if (program[0] == 0) {
    console::ConsoleWriteString("Executing secondary command processor: ");
    console::ConsoleWriteString(CommandProcessor.c_str());
    console::ConsoleWriteLn();
    console::ConsoleWriteString("Type EXIT to return to QORVELD");
    console::ConsoleWriteLn();
    console::ConsoleWriteLn();
    argv.push_back(CommandProcessor.c_str());
    DosResult = RunChild(argv);
    console::ClearAndRepaint();
    return;
  }
  std::string found;
  const bool foundProgram = FindProgram(program, found);
  if (foundProgram) {
    console::ConsoleWriteString("Executing ");
    console::ConsoleWriteString(found.c_str());
    console::ConsoleWriteString("  ");
    console::ConsoleWriteString(arguments);
    argv.push_back(found);
    SplitWords(arguments, argv);
  } else {
    // The command processor gets the line as the user typed it.
    std::string line = program;
    if (arguments[0] != 0) line = line + " " + arguments;
    console::ConsoleWriteString("Executing ");
    console::ConsoleWriteString(CommandProcessor.c_str());
    console::ConsoleWriteString(" -c ");
    console::ConsoleWriteString(line.c_str());
    argv.push_back(CommandProcessor.c_str());
    argv.push_back("-c");
    argv.push_back(line);
  }
  console::ConsoleWriteLn();
  console::ConsoleWriteLn();
  int status = 0;
  DosResult = RunChild(argv, &status);
  // The command processor's own "not found" (127) or "cannot run" (126):
  // it reported the failure; it still counts for line mode's exit status.
  if (DosResult == 0 && !foundProgram && WIFEXITED(status) &&
      (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127))
    control::NoteFailure();
  // The user has 4.9 seconds to come back with a key before being asked.
  if (PauseAfterProgram()) {
    console::ConsoleWriteLn();
    console::ConsoleWriteString("Press a key to return to QORVELD: ");
    char c = ReturnKey();
    if (c >= 32 && c <= 126) console::ConsoleWrite(c);
    console::ConsoleWriteLn();
  }
  console::ClearAndRepaint();
}

// ---- Clock ----------------------------------------------------------------

void ReadClock(ClockReading& reading) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  reading.date = static_cast<std::uint16_t>(tm.tm_year * 512 + (tm.tm_mon + 1) * 32 + tm.tm_mday);
  reading.minutes = static_cast<std::uint16_t>(tm.tm_hour * 60 + tm.tm_min);
  reading.millis = static_cast<std::uint16_t>(tm.tm_sec * 1000 + (ts.tv_nsec / 10000000) * 10);
}

void FormatTimeStamp(const ClockReading& r, char* text) {
  const unsigned year = (r.date / 512 + 1900) % 100, month = (r.date / 32) % 16, day = r.date % 32;
  const unsigned hours = r.minutes / 60, minutes = r.minutes % 60, seconds = r.millis / 1000;
  std::snprintf(text, 18, "%02u-%02u-%02u %02u:%02u:%02u", year % 100, month % 100, day % 100,
                hours % 100, minutes % 100, seconds % 100);
}

void TimeStamp(char* text) {
  ClockReading r;
  ReadClock(r);
  FormatTimeStamp(r, text);
}

unsigned Milliseconds() {
  ClockReading r;
  ReadClock(r);
  return r.millis % 1000u;
}

void MarkUserBreak() { breakMarked.store(true, std::memory_order_relaxed); }

void ClearUserBreak() { breakMarked.store(false, std::memory_order_relaxed); }

bool UserBreakRequested() {
  if (breakMarked.load(std::memory_order_relaxed)) {
    breakMarked.store(false, std::memory_order_relaxed);
    return true;
  }
  // The backend is asked only when its hint says a key may be waiting.
  if (!platform::KeyHintSet()) return false;
  platform::ClearKeyHint();
  if (!console::KeyPressed()) {
    console::WorkingTick();
    return false;
  }
  char ch = 0;
  console::GetKey(&ch);
  if (ch >= 32 && ch <= 126) platform::WriteChar(ch);
  return console::AskYesNo("Abort");
}

bool Pause(unsigned ms) {
  // The delays are for the eye (the flash of an error mark, the pause after
  // a program); with no screen shown there is nothing to wait for.
  if (!console::ScreenShown()) return true;
  for (unsigned i = 1; 100 * i < ms; ++i) {
    if (console::KeyPressed()) {
      console::GetKey();
      return false;
    }
    timespec ts{0, 100 * 1000000L};
    nanosleep(&ts, nullptr);
  }
  return true;
}

}  // namespace env
