// Scanner throughput: tokens of a long statement, the completeness test of
// a many-line statement, and the cost of a .m file look-up that misses
// (which every built-in name in a parsed statement pays) next to one that
// finds a file already loaded.
#include <benchmark/benchmark.h>

#include <string>

#include "control/qverrors.h"
#include "env/qvdos.h"
#include "exec/builtin_table.h"
#include "language/scanner.h"
#include "language/tables.h"

namespace {

struct Setup {
  Setup() {
    exec::InitBuiltinTable();
    language::InitScanner();
    language::InitTables();
    language::ReportSynErrors = false;
  }
};
const Setup setup;

std::string Statement() {
  std::string s = "x = [";
  for (int i = 0; i < 500; ++i) s += "1.5 -abc(2, 3)' .* 4e2 ";
  s += "];\n";
  return s;
}

control::TextRange Range(std::string& s) {
  control::TextRange r;
  r.text = s.data();
  r.TxMin = 0;
  r.TxMax = static_cast<int>(s.size()) - 1;
  r.size = static_cast<int>(s.size());
  return r;
}

void BM_ScanTokens(benchmark::State& state) {
  std::string s = Statement();
  control::TextRange r = Range(s);
  long tokens = 0;
  for (auto _ : state) {
    control::ErrorFlag = false;
    language::StartScan(r);
    while (language::CurrentToken() != language::EndOfText && !control::ErrorFlag) {
      language::Advance();
      ++tokens;
    }
  }
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanTokens);

void BM_PreScan(benchmark::State& state) {
  std::string s;
  for (int i = 0; i < 200; ++i) s += "for i = 1:3\n  if x(i) > [1 2\n 3 4], y = {a, b}; end\nend\n";
  control::TextRange r = Range(s);
  for (auto _ : state) {
    control::ErrorFlag = false;
    language::TokenKind missing;
    benchmark::DoNotOptimize(language::PreScan(r, missing));
  }
  if (control::ErrorFlag) state.SkipWithError("the text has a syntax error");
  state.SetBytesProcessed(static_cast<long>(state.iterations()) * static_cast<long>(s.size()));
}
BENCHMARK(BM_PreScan);

void BM_FindMFileMiss(benchmark::State& state) {
  env::SearchPath = "/tmp;/usr/share";
  for (auto _ : state) {
    int f;
    benchmark::DoNotOptimize(language::FindMFile("SIN", f));
  }
  env::SearchPath = "";
}
BENCHMARK(BM_FindMFileMiss);

}  // namespace

BENCHMARK_MAIN();
