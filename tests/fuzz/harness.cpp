// The session harness of the fuzz targets.
#include "fuzz/harness.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/keyboard.h"
#include "console/topandbo.h"
#include "console/user.h"
#include "control/globals.h"
#include "control/qorveld.h"
#include "control/qverrors.h"
#include "env/qvdos.h"
#include "language/tables.h"
#include "numeric/mathlibr.h"
#include "platform/arith.h"
#include "platform/heap.h"
#include "platform/options.h"

namespace fuzz {

namespace {

std::filesystem::path sandbox;
std::filesystem::path library;  // copies of the golden cases' .m files: the search path
std::filesystem::path home;  // libFuzzer's directory: its corpus paths are relative to it
std::FILE* discard = nullptr;
bool echo = false;
// True while a session runs: the process-spawning calls below refuse then.
std::atomic<bool> inSession{false};

// ---- Watchdog ---------------------------------------------------------------
// After 10 ms of CPU time in one session, a user break is marked every
// 5 ms until the session ends, so a loop without end stops at its next poll
// as it would for Ctrl-C. (SIGVTALRM: libFuzzer's own timeout uses SIGALRM.)

extern "C" void OnWatchdog(int) { env::MarkUserBreak(); }

void ArmWatchdog(bool on) {
  itimerval t{};
  if (on) {
    t.it_value.tv_usec = 10 * 1000;
    t.it_interval.tv_usec = 5 * 1000;
  }
  setitimer(ITIMER_VIRTUAL, &t, nullptr);
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz harness: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

void RemoveSandboxFiles() {
  std::error_code ec;
  std::filesystem::current_path(sandbox, ec);
  if (ec) Fail("cannot enter the sandbox directory");
  for (const auto& entry : std::filesystem::directory_iterator(sandbox, ec))
    std::filesystem::remove_all(entry.path(), ec);
}

// The sandbox holds only what the target wrote for this input (EndSession
// empties it).
void BeginSession(bool lineMode, platform::ScreenBackend* backend, std::FILE* in,
                  const SessionOptions& session = {}) {
  std::error_code ec;
  std::filesystem::current_path(sandbox, ec);
  if (ec) Fail("cannot enter the sandbox directory");
  if (platform::HeapAllocated() != 0) Fail("heap blocks left over before a session");
  platform::Options options;
  options.heap = session.heap;
  options.searchPath = library.string();
  inSession = true;
  control::InitModules(options, lineMode, backend, in, discard);
  if (platform::TrapRequested() && fegetexcept() != (FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID))
    Fail("the floating-point traps are not on");
  numeric::RandomSeed = 0;  // rand as in every other run of this input
  // A break marked late in the last session must not reach this one (the
  // keys already queued are held, so the poll reads none).
  env::UserBreakRequested();
  control::ErrorFlag = false;
  ArmWatchdog(session.watchdog);
}

void EndSession() {
  ArmWatchdog(false);
  if (echo && !console::LineMode()) {
    for (int row = 0; row < platform::ScreenRows; ++row) {
      char text[platform::ScreenCols + 1];
      platform::ScreenRowText(row, 0, platform::ScreenCols - 1, text);
      std::printf("|%s|\n", text);
    }
  }
  if (console::InvariantFailures() != 0) Fail("the transcript's invariants failed");
  console::CloseConsole();
  // What the program holds until it exits: the variables' values, the
  // compiled functions and loaded texts.
  for (auto& v : language::VariableTable) values::DisposeMatrix(v.value);
  language::VarCount = 0;
  language::ClearUserFunctions();
  language::ReleaseMFiles();
  if (platform::HeapAllocated() != 0) {
    std::fprintf(stderr, "fuzz harness: %zu heap bytes not released after the session\n",
                 platform::HeapAllocated());
    Fail("heap leak");
  }
  platform::ReleaseSmallBlocks();
  inSession = false;
  // libFuzzer's own code runs under the host's default arithmetic.
  fedisableexcept(FE_ALL_EXCEPT);
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
  RemoveSandboxFiles();
  std::error_code ec;
  std::filesystem::current_path(home, ec);
  if (ec) Fail("cannot go back to the starting directory");
}

void RemoveSandbox() {
  std::error_code ec;
  if (!sandbox.empty()) std::filesystem::remove_all(sandbox, ec);
  if (!library.empty()) std::filesystem::remove_all(library, ec);
}

// Keys without a character, reached by the bytes E0..FF.
constexpr int SpecialKeys[32] = {
    console::KeyF1,       console::KeyF2,        console::KeyF3,      console::KeyF4,
    console::KeyF5,       console::KeyF6,        console::KeyF7,      console::KeyF8,
    console::KeyF9,       console::KeyF10,       console::KeyHome,    console::KeyUp,
    console::KeyPgUp,     console::KeyLeft,      console::KeyRight,   console::KeyEnd,
    console::KeyDown,     console::KeyPgDn,      console::KeyIns,     console::KeyDel,
    console::KeyCtrlLeft, console::KeyCtrlRight, console::KeyCtrlEnd, console::KeyCtrlPgDn,
    console::KeyCtrlHome, console::KeyCtrlPgUp,  console::KeyAltQ,    console::KeyAltA,
    console::KeyAltS,     console::KeyAltF,      console::KeyAltX,    console::KeyShiftEnter,
};

// The dry round: yes to a question, then Enter, Esc, Alt-X and no.
constexpr int DryRound[] = {'Y', console::KeyEnter, console::KeyEsc, console::KeyAltX, 'N'};

// A reader that keeps asking after this many dry keys within one session
// does not end by itself.
constexpr int DryLimit = 20000;

}  // namespace

bool InSandbox(const char* path) {
  if (path == nullptr || sandbox.empty()) return false;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return false;
  // The session cannot make links, so the name's own spelling decides.
  const std::filesystem::path p = (std::filesystem::path(cwd) / path).lexically_normal();
  auto rel = p.lexically_relative(sandbox);
  return !rel.empty() && *rel.begin() != "..";
}

int KeyFeed::ReadKey() {
  if (!queue_.empty()) {
    int k = queue_.front();
    queue_.pop_front();
    return k;
  }
  if (breakWhenDry) env::MarkUserBreak();
  if (++dryReads > DryLimit) Fail("a key reader keeps waiting after the keys ran out");
  return DryRound[(dryReads - 1) % (sizeof DryRound / sizeof DryRound[0])];
}

void KeyFeed::Text(const std::string& s) {
  for (char c : s) queue_.push_back(static_cast<unsigned char>(c));
}

void KeyFeed::Bytes(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t b = data[i];
    queue_.push_back(b == 0 ? console::KeyEnter : b >= 0xE0 ? SpecialKeys[b - 0xE0] : b);
  }
}

void Initialize() {
  if (!sandbox.empty()) return;
  // Under $TMPDIR when set: libFuzzer may end the process without running
  // exit handlers, and run.sh removes its own TMPDIR afterwards.
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = (tmp != nullptr && *tmp != 0) ? tmp : "/tmp";
  std::string pattern = base + "/qv_fuzz_XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make the sandbox directory");
  sandbox = std::filesystem::canonical(pattern);
  home = std::filesystem::current_path();
  // Statements may call the golden cases' functions and scripts. Copies in
  // a directory of their own keep the look-ups cheap (a directory listing
  // is read for every name tried) and the originals out of reach.
  std::string libPattern = base + "/qv_fuzzlib_XXXXXX";
  if (::mkdtemp(libPattern.data()) == nullptr) Fail("cannot make the library directory");
  library = libPattern;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(QV_FUZZ_MDIR, ec))
    if (entry.path().extension() == ".m")
      std::filesystem::copy_file(entry.path(), library / entry.path().filename(), ec);
  std::atexit(RemoveSandbox);
  // The traps are on unless QV_TRAP_FP=0 asks otherwise.
  ::setenv("QV_TRAP_FP", "1", 0);
  // QV_FUZZ_ECHO=1 shows what an input does (when reproducing one): line
  // mode's output goes to standard output, and the screen is printed at the
  // end of a full-screen session.
  echo = std::getenv("QV_FUZZ_ECHO") != nullptr;
  discard = echo ? stdout : std::fopen("/dev/null", "w");
  if (discard == nullptr) Fail("cannot open /dev/null");
  std::signal(SIGVTALRM, OnWatchdog);
}

void WriteFile(const char* name, const std::uint8_t* data, std::size_t size, const char* prefix) {
  std::ofstream f(sandbox / name, std::ios::binary);
  f << prefix;
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void RunLineMode(const std::uint8_t* text, std::size_t size) {
  // fmemopen refuses an empty buffer; an empty input is one empty read.
  static const char nothing[1] = {0};
  std::FILE* in = size == 0 ? fmemopen(const_cast<char*>(nothing), 1, "r")
                            : fmemopen(const_cast<std::uint8_t*>(text), size, "r");
  if (in == nullptr) Fail("fmemopen failed");
  if (size == 0) std::fgetc(in);
  BeginSession(true, nullptr, in);
  control::RunSession();
  EndSession();
  std::fclose(in);
}

void RunFullScreen(KeyFeed& feed, bool (*next)(), const SessionOptions& session) {
  feed.dryReads = 0;
  feed.held = true;
  BeginSession(false, &feed, stdin, session);
  if (!session.earlier.empty() &&
      !console::PlaceEarlierText(session.earlier.data(), static_cast<int>(session.earlier.size())))
    Fail("the earlier text was not placed");
  feed.held = false;
  control::RunSession(next);
  EndSession();
}

namespace {

KeyFeed* keySessionFeed = nullptr;
int keyStatements = 0;
int dryStatements = 0;
constexpr int MaxKeyStatements = 200;

bool NextKeyStatement() {
  if (++keyStatements > MaxKeyStatements) return false;
  return !keySessionFeed->Dry() || ++dryStatements <= 2;
}

}  // namespace

void RunKeySession(KeyFeed& feed, const SessionOptions& session) {
  keySessionFeed = &feed;
  keyStatements = dryStatements = 0;
  feed.breakWhenDry = true;
  RunFullScreen(feed, NextKeyStatement, session);
  keySessionFeed = nullptr;
}

}  // namespace fuzz

// ---- No process is started during a session ---------------------------------
// A statement may ask for a shell escape or a program; inside the fuzzer that
// would run whatever the mutated bytes name. These definitions take the place
// of the C library's while a session runs and refuse, as a host without the
// program would; outside a session (libFuzzer's own merge and fork modes)
// they pass the call on.

namespace {
template <class F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {

int system(const char* command) {
  if (fuzz::inSession) {
    errno = EPERM;
    return command == nullptr ? 0 : -1;  // no command processor
  }
  return Real<int (*)(const char*)>("system")(command);
}

// A session works inside the sandbox: CHDIR to a directory outside it, and
// creating, changing, renaming or removing a file outside it, are refused
// as a host would refuse them without the rights.

int chdir(const char* path) {
  if (fuzz::inSession && !fuzz::InSandbox(path)) {
    errno = EACCES;
    return -1;
  }
  return Real<int (*)(const char*)>("chdir")(path);
}

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
  if (fuzz::inSession && writes && !fuzz::InSandbox(path)) {
    errno = EACCES;
    return -1;
  }
  return Real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int rename(const char* from, const char* to) {
  if (fuzz::inSession && !(fuzz::InSandbox(from) && fuzz::InSandbox(to))) {
    errno = EACCES;
    return -1;
  }
  return Real<int (*)(const char*, const char*)>("rename")(from, to);
}

int unlink(const char* path) {
  if (fuzz::inSession && !fuzz::InSandbox(path)) {
    errno = EACCES;
    return -1;
  }
  return Real<int (*)(const char*)>("unlink")(path);
}

int truncate(const char* path, off_t length) {
  if (fuzz::inSession && !fuzz::InSandbox(path)) {
    errno = EACCES;
    return -1;
  }
  return Real<int (*)(const char*, off_t)>("truncate")(path, length);
}

int chmod(const char* path, mode_t mode) {
  if (fuzz::inSession && !fuzz::InSandbox(path)) {
    errno = EACCES;
    return -1;
  }
  return Real<int (*)(const char*, mode_t)>("chmod")(path, mode);
}

FILE* popen(const char* command, const char* type) {
  if (fuzz::inSession) {
    errno = EPERM;
    return nullptr;
  }
  return Real<FILE* (*)(const char*, const char*)>("popen")(command, type);
}

pid_t fork() {
  if (fuzz::inSession) {
    errno = EPERM;
    return -1;
  }
  return Real<pid_t (*)()>("fork")();
}

int execve(const char* path, char* const argv[], char* const envp[]) {
  if (fuzz::inSession) {
    errno = EPERM;
    return -1;
  }
  return Real<int (*)(const char*, char* const[], char* const[])>("execve")(path, argv, envp);
}

int execv(const char* path, char* const argv[]) {
  if (fuzz::inSession) {
    errno = EPERM;
    return -1;
  }
  return Real<int (*)(const char*, char* const[])>("execv")(path, argv);
}

int execvp(const char* file, char* const argv[]) {
  if (fuzz::inSession) {
    errno = EPERM;
    return -1;
  }
  return Real<int (*)(const char*, char* const[])>("execvp")(file, argv);
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
  if (fuzz::inSession) return EPERM;
  return Real<int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                      char* const[], char* const[])>("posix_spawn")(pid, path, actions, attr, argv, envp);
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
  if (fuzz::inSession) return EPERM;
  return Real<int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                      char* const[], char* const[])>("posix_spawnp")(pid, file, actions, attr, argv, envp);
}

}  // extern "C"
