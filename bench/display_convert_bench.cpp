// Number conversion speed: the system's own readers and writers beside the
// host's, for short literals (the common case), long digit strings (the
// exact multi-word path) and the display of one element.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/convert.h"
#include "platform/arith.h"

namespace {

const char* const ShortTexts[] = {"3.5", "0.1", "12345.678", "1e5", "2.718281828459045", "-0.00123"};
// At 63 significant digits this runs far past the 17 that always suffice to identify a double,
// which is what makes it the long case.
const std::string LongText = "3.14159265358979323846264338327950288419716939937510582097494459e-20";

// One iteration converts all six texts, so the reported time covers six conversions; the host's
// loop does the same, and the two figures compare directly.
void BM_StringToRealShort(benchmark::State& state) {
  platform::SetupArithmetic(false);
  double x;
  for (auto _ : state)
    for (const char* t : ShortTexts) {
      display::StringToReal(t, x);
      // Makes the compiler treat x as used; without it the conversion's result would be dead and
      // the work could be dropped.
      benchmark::DoNotOptimize(x);
    }
}
void BM_HostStrtodShort(benchmark::State& state) {
  for (auto _ : state)
    for (const char* t : ShortTexts) benchmark::DoNotOptimize(std::strtod(t, nullptr));
}
void BM_StringToRealLong(benchmark::State& state) {
  platform::SetupArithmetic(false);
  double x;
  for (auto _ : state) {
    display::StringToReal(LongText.c_str(), x);
    benchmark::DoNotOptimize(x);
  }
}
void BM_HostStrtodLong(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::strtod(LongText.c_str(), nullptr));
}
void BM_RealToFixed(benchmark::State& state) {
  platform::SetupArithmetic(false);
  char s[41];
  for (auto _ : state) {
    display::RealToFixed(123.4567, 8, 3, s, 40);
    benchmark::DoNotOptimize(s);
  }
}
void BM_HostSnprintfFixed(benchmark::State& state) {
  char s[41];
  for (auto _ : state) {
    // The same width of 8 and three decimals as in BM_RealToFixed: seven characters of number
    // after one leading blank.
    std::snprintf(s, sizeof s, "%8.3f", 123.4567);
    benchmark::DoNotOptimize(s);
  }
}

// Benchmarks run in the order of registration, so each host figure prints right below the system's
// own.
BENCHMARK(BM_StringToRealShort);
BENCHMARK(BM_HostStrtodShort);
BENCHMARK(BM_StringToRealLong);
BENCHMARK(BM_HostStrtodLong);
BENCHMARK(BM_RealToFixed);
BENCHMARK(BM_HostSnprintfFixed);

}  // namespace

BENCHMARK_MAIN();
