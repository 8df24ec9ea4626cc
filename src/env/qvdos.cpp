// QVDOS: search path, start-up directory, file search, clock, pauses and the
// user-break poll.
#include "env/qvdos.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/dialog.h"
#include "console/keyboard.h"
#include "console/topandbo.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace env {

int DosResult = 0;
control::Str<255> SearchPath;
control::PathName StartDirectory;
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

bool Try(char* name, const char* candidate) {
  char buf[control::PathCap + 1];
  control::StrAssign(buf, control::PathCap, candidate);
  platform::NormalizePath(buf);
  if (!platform::ResolveName(buf, control::PathCap)) return false;
  askedHost = true;
  if (platform::IsDirectory(buf)) return false;
  control::StrAssign(name, control::PathCap, buf);
  return true;
}

// The next directory of SearchPath from `pos`, with a final "/" ("" when
// the path is exhausted).
void NextPathElement(char* element, int& pos) {
  const char* p = SearchPath.c_str();
  int n = SearchPath.length();
  while (pos < n && p[pos] == ';') ++pos;
  int len = 0;
  while (pos < n && p[pos] != ';') {
    if (len < control::PathCap) element[len++] = p[pos] == '\\' ? '/' : p[pos];
    ++pos;
  }
  element[len] = 0;
  if (len > 0 && element[len - 1] != '/') control::StrAppend(element, control::PathCap, "/");
}

// The names FindOnPath failed to find while the kept directory listings
// stayed as they were (one statement looks each built-in name up as a .m
// file, often several times). A miss found only in the listings is the
// same miss as long as the listing stamp, the search path and the start-up
// directory are unchanged; anything else forgets them.
struct MissCache {
  static constexpr int Size = 16;  // distinct names of one statement, typically
  std::uint64_t stamp = ~std::uint64_t(0);
  control::Str<255> searchPath;
  control::PathName startDirectory;
  char names[Size][control::PathCap + 1] = {};
  int count = 0;
  int next = 0;  // the entry to overwrite when full
};
MissCache misses;

bool MissCacheValid() {
  return misses.stamp == platform::ListingStamp() &&
         std::strcmp(misses.searchPath.c_str(), SearchPath.c_str()) == 0 &&
         std::strcmp(misses.startDirectory.c_str(), StartDirectory.c_str()) == 0;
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
    misses.searchPath = SearchPath.c_str();
    misses.startDirectory = StartDirectory.c_str();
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

}  // namespace

void InitDosServices(const char* searchPathArg) {
  const char* comspec = std::getenv("COMSPEC");
  const char* shell = std::getenv("SHELL");
  CommandProcessor = (comspec && *comspec) ? comspec : (shell && *shell) ? shell : "/bin/sh";
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) != nullptr) StartDirectory = cwd;
  else StartDirectory = ".";
  SearchPath = searchPathArg ? searchPathArg : "";
  DosResult = 0;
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

namespace {

bool Search(char* name) {
  char original[control::PathCap + 1];
  control::StrAssign(original, control::PathCap, name);
  char candidate[2 * control::PathCap + 2];
  if (Try(name, original)) return true;
  int pos = 0;
  for (;;) {
    char element[control::PathCap + 2];
    NextPathElement(element, pos);
    if (element[0] == 0) break;
    control::StrAssign(candidate, 2 * control::PathCap + 1, element);
    control::StrAppend(candidate, 2 * control::PathCap + 1, original);
    if (Try(name, candidate)) return true;
  }
  control::StrAssign(candidate, 2 * control::PathCap + 1, StartDirectory.c_str());
  control::StrAppend(candidate, 2 * control::PathCap + 1, "/");
  control::StrAppend(candidate, 2 * control::PathCap + 1, original);
  if (Try(name, candidate)) return true;
  if (IsShippedDataFile(original)) {
    for (const char* dir : {QV_INSTALL_DATA_DIR, QV_DATA_DIR}) {
      control::StrAssign(candidate, 2 * control::PathCap + 1, dir);
      control::StrAppend(candidate, 2 * control::PathCap + 1, "/");
      control::StrAppend(candidate, 2 * control::PathCap + 1, original);
      if (Try(name, candidate)) return true;
    }
  }
  return false;
}

}  // namespace

unsigned Milliseconds() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<unsigned>(ts.tv_nsec / 1000000);
}

void MarkUserBreak() { breakMarked.store(true, std::memory_order_relaxed); }

void SetBreakPollInterval(int /*polls*/) {}

bool UserBreakRequested() {
  if (breakMarked.load(std::memory_order_relaxed)) {
    breakMarked.store(false, std::memory_order_relaxed);
    return true;
  }
  // The backend is asked only when its hint says a key may be waiting.
  if (!platform::KeyHintSet()) return false;
  platform::ClearKeyHint();
  if (!console::KeyPressed()) return false;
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
