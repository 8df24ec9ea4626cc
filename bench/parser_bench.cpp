// Front end: scanning and compiling one typical statement.
#include <benchmark/benchmark.h>

#include <cstring>

#include "control/globals.h"
#include "control/qverrors.h"
#include "exec/builtin_table.h"
#include "language/parser.h"
#include "language/scanner.h"
#include "language/tables.h"

namespace {

// 60 characters: a matrix literal, a transpose, two built-in calls.
char Statement[] = "x = [1 2 3; 4 5 6]' * inv([2 0; 0 2]) + ones(3, 2) - 7.25e1;\n";

void BM_CompileStatement(benchmark::State& state) {
  control::InitGlobals();
  exec::InitBuiltinTable();
  language::InitScanner();
  language::InitTables();
  control::TextRange range;
  range.text = Statement;
  range.TxMin = 0;
  range.TxMax = static_cast<int>(std::strlen(Statement)) - 1;
  range.size = range.TxMax + 1;
  for (auto _ : state) {
    control::ErrorFlag = false;
    language::VarCount = 1;  // x is new every time
    language::ParseStatement(range);
    benchmark::DoNotOptimize(control::EmitPos);
  }
  if (control::ErrorFlag) state.SkipWithError("the statement did not compile");
  state.counters["code bytes"] = control::EmitPos;
}
BENCHMARK(BM_CompileStatement);

}  // namespace

BENCHMARK_MAIN();
