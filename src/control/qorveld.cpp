// QORVELD: start-up, the main statement loop and shut-down.
#include "control/qorveld.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "console/lister.h"
#include "console/topandbo.h"
#include "console/user.h"
#include "control/errors.h"
#include "control/globals.h"
#include "control/qverrors.h"
#include "env/commands.h"
#include "env/critical.h"
#include "env/diaryhan.h"
#include "env/lastsession.h"
#include "env/qvdos.h"
#include "display/matrixio.h"
#include "exec/builtin_table.h"
#include "exec/interpre.h"
#include "language/parser.h"
#include "language/scanner.h"
#include "language/streamha.h"
#include "language/tables.h"
#include "numeric/mathlibc.h"
#include "numeric/mathlibr.h"
#include "platform/arith.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/terminal.h"
#include "platform/termtype.h"

namespace control {

namespace {

// Set by SIGINT: with the statements not coming from a terminal, the run
// ends after the statement it broke, with status 130.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
  interrupted = 1;
  env::MarkUserBreak();
}

// Whether the run ends now: SIGINT with piped statements, or standard
// output that can no longer be written.
bool EndOfRun() {
  if (!console::LineMode()) return false;
  return (interrupted != 0 && !console::InputIsTerminal()) || env::LineModeOutputFailed();
}

// In line mode SIGINT also ends a wait for input (the read is not
// restarted): at a terminal the line being typed is dropped, piped input
// ends. On the full screen Ctrl-C is a key; SIGINT from elsewhere marks a
// break.
void CatchInterrupt(bool lineMode) {
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = lineMode ? 0 : SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
}

// A hang-up ends the keys (the terminal backend sees to that); long work
// stops at its next poll as after Ctrl-C, so the program soon ends as
// QUIT does and keeps its transcript on the way out.
extern "C" void BreakOnHangUp() { env::MarkUserBreak(); }

}  // namespace

void InitModules(const platform::Options& options, bool lineMode, platform::ScreenBackend* backend,
                 std::FILE* in, std::FILE* out) {
  // Host first, then every module after those it uses.
  if (options.heap != 0) platform::SetHeapBudget(options.heap);
  platform::SetupArithmetic(platform::TrapRequested());
  InitGlobals();
  env::InitDosServices(options.searchPath.c_str());
  env::InitCritical();
  if (!console::OpenConsole(lineMode, backend, in, out)) {
    // No full-screen terminal backend in this build: line mode on the terminal.
    std::fputs("qorveld: full-screen mode is not available; using line mode\n", stderr);
    console::OpenConsole(true, nullptr, in, out);
  }
  numeric::InitMathLibR();
  numeric::InitMathLibC();
  display::InitMatrixIO();
  exec::InitBuiltinTable();
  language::InitScanner();
  env::InitCommands();
}

void StatementCycle(bool fromConsole) {
  // Files may have come and gone since the last statement.
  platform::ForgetDirectoryListings();
  language::StatementRecord record;
  TextRange range;
  language::NextStatement(fromConsole, record, range);
  switch (record.kind) {
    case language::skShell:
      env::ExecuteShellLine(record.program.c_str(), record.argument.c_str());
      break;
    case language::skCommand:
      env::ExecuteCommand(record.command, record.argument.c_str());
      break;
    case language::skScript:
      RunScript(record.fileIndex);
      break;
    case language::skIncomplete:
      // The stream reported "Unexpected end of file"; the statement failed.
      break;
    case language::skOrdinary:
      language::ParseStatement(range);
      if (ErrorFlag) {
        ReportSyntaxError();
      } else {
        exec::Interpret();
        if (ErrorFlag) ReportExecutionError();
      }
      break;
  }
  language::RemoveEmptyVariables();
}

void RunScript(int fileIndex) {
  console::WriteL();
  TextRange saved = language::ScriptStream;
  language::OpenScriptStream(fileIndex);
  language::PushFile(fileIndex);  // "Too much nesting of .m files" beyond 10 levels
  if (!ErrorFlag) {
    while (language::ScriptTextLeft() && !ErrorFlag) StatementCycle(false);
    language::PopFile();
  }
  language::ScriptStream = saved;
}

bool RunSession(bool (*keepGoing)()) {
  // Set when a top-level statement (with everything it ran) reported an
  // error, or a command reported a failure (commands do not set
  // ErrorFlag); gives exit status 1 in line mode with piped input.
  bool anyStatementFailed = false;
  const int failuresBefore = FailureCount();
  platform::KeepDirectoryListings(true);
  language::InitTables();

  // The start-up script: looked up like any script name, always run as one.
  int fileIndex = 0;
  if (language::FindMFile("qvlogin", fileIndex)) RunScript(fileIndex);
  language::RemoveEmptyVariables();
  language::ReleaseMFiles();
  if (ErrorFlag) anyStatementFailed = true;

  while (!env::QuitFlag && !EndOfRun() && (keepGoing == nullptr || keepGoing())) {
    ErrorFlag = false;
    console::EditRequest = false;
    console::ListRequest = false;
    // In line mode the diary gets the text before the program waits
    // again, so that a diary write that fails is reported now rather than
    // when the diary is closed.
    if (console::LineMode()) console::FlushDiary();
    StatementCycle(true);
    if (ErrorFlag) anyStatementFailed = true;
    language::ReleaseMFiles();
    console::RunFileRequests();
    // The end of input, or the end of the run, ends it as QUIT does.
    if ((console::InputEnded() || EndOfRun()) && !env::QuitFlag) env::Quit();
  }
  // Listings are kept only while statements run: what comes after the
  // session (and a session run again in the same process) reads afresh.
  platform::KeepDirectoryListings(false);
  return anyStatementFailed || FailureCount() != failuresBefore;
}

int RunProgram(const platform::Options& options) {
  std::FILE* in = stdin;
  if (!options.script.empty()) {
    in = std::fopen(options.script.c_str(), "rb");
    if (in == nullptr) {
      std::fprintf(stderr, "qorveld: cannot open script %s: %s\n%s\n", options.script.c_str(),
                   std::strerror(errno), platform::UsageLine);
      return 2;
    }
  }
  const bool pipedInput = ::isatty(::fileno(in)) == 0;
  bool lineMode = options.plain || pipedInput;
  std::string why;
  if (!lineMode && !platform::TerminalTypeKnown(why)) {
    std::fprintf(stderr, "qorveld: %s; using line mode\n", why.c_str());
    lineMode = true;
  }
  // Only the full-screen program keeps its transcript between sessions.
  if (!lineMode) env::StartKeeping(!options.fresh);

  InitModules(options, lineMode, nullptr, in, stdout);
  // After the console opened: it may have fallen back to line mode.
  CatchInterrupt(console::LineMode());
  if (!console::LineMode()) platform::EndKeysOnHangUp(BreakOnHangUp);
  const bool anyStatementFailed = RunSession();
  env::TakeLastSession();
  console::CloseConsole();
  env::SaveLastSession();
  if (in != stdin) std::fclose(in);
  if (platform::HungUp()) {
    // The way out is done: the program ends of the hang-up after all.
    ::alarm(0);
    std::signal(SIGHUP, SIG_DFL);
    std::raise(SIGHUP);
  }
  if (env::LineModeOutputFailed()) return 1;
  if (pipedInput && interrupted != 0) return 130;
  return (pipedInput && anyStatementFailed) ? 1 : 0;
}

}  // namespace control
