// Front end: scanning and compiling one typical statement of 60 characters
// with a matrix literal and a call.
//
// A name that is not a variable or a compiled function is looked up as a
// .m file every time it is compiled (a file may redefine a built-in), so
// the built-in case includes the file search of the current directory and
// the search path; a call of a compiled user function does not search.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "control/globals.h"
#include "control/qverrors.h"
#include "exec/builtin_table.h"
#include "language/parser.h"
#include "language/scanner.h"
#include "language/tables.h"
#include "platform/files.h"

namespace {

char BuiltinCall[] = "x = [1 2 3; 4 5 6]' * inv([2 0; 0 2]) + ones(3, 2) - 7.25e1;\n";
char UserCall[] = "x = [1 2 3; 4 5 6]' * ff([2 0; 0 2]) + gg(3, 2) - 7.250e+01;\n";
static_assert(sizeof BuiltinCall == 62 && sizeof UserCall == 62);

control::TextRange RangeOf(char* text) {
  control::TextRange range;
  range.text = text;
  range.TxMin = 0;
  range.TxMax = static_cast<int>(std::strlen(text)) - 1;
  range.size = range.TxMax + 1;
  return range;
}

void Init() {
  control::InitGlobals();
  exec::InitBuiltinTable();
  language::InitScanner();
  language::InitTables();
  language::ReportSynErrors = false;
}

void Run(benchmark::State& state, char* text, bool freshListings = false) {
  control::TextRange range = RangeOf(text);
  int vars = language::VarCount;
  for (auto _ : state) {
    if (freshListings) platform::ForgetDirectoryListings();
    control::ErrorFlag = false;
    language::VarCount = vars;  // x is new every time
    language::ParseStatement(range);
    language::ReleaseMFiles();
    benchmark::DoNotOptimize(control::EmitPos);
  }
  if (control::ErrorFlag) state.SkipWithError("the statement did not compile");
  state.counters["code bytes"] = control::EmitPos;
}

void BM_CompileWithBuiltinCalls(benchmark::State& state) {
  Init();
  Run(state, BuiltinCall);
}
BENCHMARK(BM_CompileWithBuiltinCalls);

// As the program runs: directory listings are kept within a statement and
// read afresh at the start of the next one.
void BM_CompileWithBuiltinCallsKeptListings(benchmark::State& state) {
  Init();
  platform::KeepDirectoryListings(true);
  Run(state, BuiltinCall);
  platform::KeepDirectoryListings(false);
}
BENCHMARK(BM_CompileWithBuiltinCallsKeptListings);

void BM_CompileWithBuiltinCallsListingsPerStatement(benchmark::State& state) {
  Init();
  platform::KeepDirectoryListings(true);
  Run(state, BuiltinCall, true);
  platform::KeepDirectoryListings(false);
}
BENCHMARK(BM_CompileWithBuiltinCallsListingsPerStatement);

void BM_CompileWithUserCalls(benchmark::State& state) {
  Init();
  // Two user functions, compiled once from a temporary directory.
  char dir[] = "/tmp/qv_bench_XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::ofstream("ff.m") << "function y = ff(x)\ny = x;\n";
  std::ofstream("gg.m") << "function y = gg(m, n)\ny = m + n;\n";
  char warm[] = "ff(1); gg(1, 2);\n";
  control::ErrorFlag = false;
  language::ParseStatement(RangeOf(warm));
  language::ReleaseMFiles();
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
  if (control::ErrorFlag || language::FnCount != 2) {
    state.SkipWithError("the functions did not compile");
    return;
  }
  Run(state, UserCall);
}
BENCHMARK(BM_CompileWithUserCalls);

}  // namespace

BENCHMARK_MAIN();
